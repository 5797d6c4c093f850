// The description drain: the committed description records of a match
// into its log of notices and caption lines.
#include "kx/client/cue_audio/match_descriptions.hpp"

#include <array>

#include <fmt/format.h>

#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/client/match_runtime/match_events.hpp"

namespace kx::client::cue_audio {

namespace {

// The position in this list is the sample identity: sample_file_name turns identity n into entry n
// - 1, so 1 is CrowdPart1.wav, 17 is CowMoo.wav and 86 is TeamBounce.wav. Inserting, removing or
// sorting a name shifts the ones after it onto the wrong sounds.
constexpr std::array<std::string_view, 86> kDescribedEffectFiles{
    "CrowdPart1.wav", "CrowdPart2.wav", "NukePart1.wav", "NukePart2.wav", "NukeAnthem.wav", "KelboDiePart1.wav",
    "KelboDiePart2.wav", "KelboDiePart3.wav", "KelboDiePart4.wav", "KelboDiePart5.wav", "Twang1.wav", "Twang2.wav",
    "Twang3.wav", "Twang4.wav", "Twang5.wav", "Twang6.wav", "CowMoo.wav", "SheepBaa.wav", "PigeonCoo.wav",
    "AirStrike.wav", "BlowTorch.wav", "KelboPop.wav", "Sizzle.wav", "SnotPlop.wav", "Splash.wav", "Splish.wav",
    "Petrol.wav", "KelboBurned.wav", "SalvationArmy.wav", "MagicBullet.wav", "RevivOpring.wav", "VaseSmash.wav",
    "OldWoman.wav", "Fuse.wav", "Teleport.wav", "Communicator.wav", "Explosion1.wav", "Explosion2.wav",
    "Explosion3.wav", "ThrowPowerup.wav", "ThrowRelease.wav", "RocketPowerup.wav", "RocketRelease.wav",
    "SuperSheepRelease.wav", "SuperSheepWhoosh.wav", "UziFire.wav", "MinigunFire.wav", "ShotgunFire.wav",
    "ShotgunReload.wav", "HandgunFire.wav", "Ricochet.wav", "Drill.wav", "DrillImpact.wav", "NinjaRopeFire.wav",
    "NinjaRopeImpact.wav", "MineArm.wav", "MineTick.wav", "MineDud.wav", "WeaponHoming.wav", "PauseTick.wav",
    "TimerTick.wav", "SuddenDeath.wav", "KamikazeRelease.wav", "BaseballBatRelease.wav", "BaseballBatImpact.wav",
    "DragonBallRelease.wav", "DragonBallImpact.wav", "FirePunchImpact.wav", "HolyDonkey.wav", "HolyDonkeyImpact.wav",
    "HolyGrenade.wav", "HolyGrenadeImpact.wav", "MineImpact.wav", "KelboImpact.wav", "CrossImpact.wav",
    "CrateImpact.wav", "BananaImpact.wav", "GirderImpact.wav", "GrenadeImpact.wav", "KeyClick.wav", "KeyErase.wav",
    "RevivOelect.wav", "CursorSelect.wav", "WarningBeep.wav", "TeamDrop.wav", "TeamBounce.wav",
};
// Identities count from 1 here as well, separately from the effects: 20 is Hello.wav as speech,
// while effect 20 is AirStrike.wav.
constexpr std::array<std::string_view, 56> kDescribedSpeechFiles{
    "Amazing.wav", "Boring.wav", "Brilliant.wav", "Bummer.wav", "Bungee.wav", "ByeBye.wav", "Collect.wav",
    "ComeOnThen.wav", "Coward.wav", "DragonPunch.wav", "Drop.wav", "Excellent.wav", "Fatality.wav", "Fire.wav",
    "FireBall.wav", "FirstBlood.wav", "Flawless.wav", "GoAway.wav", "Grenade.wav", "Hello.wav", "Hmm.wav",
    "Hurry.wav", "IllGetYou.wav", "Incoming.wav", "Jump1.wav", "Jump2.wav", "JustYouWait.wav", "Kamikaze.wav",
    "Laugh.wav", "LeaveMeAlone.wav", "Missed.wav", "Nooo.wav", "OhDear.wav", "OiNutter.wav", "ooff1.wav", "ooff2.wav",
    "ooff3.wav", "ow1.wav", "ow2.wav", "ow3.wav", "Oops.wav", "Orders.wav", "Ouch.wav", "Perfect.wav", "Revenge.wav",
    "RunAway.wav", "Stupid.wav", "TakeCover.wav", "Traitor.wav", "Uh-Oh.wav", "Victory.wav", "WatchThis.wav",
    "WhatThe.wav", "Wobble.wav", "YesSir.wav", "YoullRegretThat.wav",
};

bool ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool ascii_upper_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The first `limit` characters of a UTF-8 text.
std::string cut_characters(std::string text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping bytes of the form 10xxxxxx makes count advance once per character, on its first
        // byte, so the cut cannot fall inside a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // a continuation byte
        // The test comes before the increment, so a text of exactly `limit` characters is left
        // whole. With limit 2, the four bytes of "aéb" are cut at index 3, where b starts, leaving
        // "aé".
        if (count == limit) {
            text.resize(i);
            break;
        }
        ++count;
    }
    return text;
}

// An empty result tells describe_commit to go on looking at earlier markers.
std::optional<std::string_view> marker_note(std::uint32_t code) {
    if (code == 663 || code == 664) return " A kelbo landing impact effect was committed.";
    if (code == 665) return " A kelbo skid effect was committed.";
    return std::nullopt;
}

// The meaning of position[0] depends on the kind: it is printed as the kelbo's number for kind 0,
// stored as the appearance for kind 2 and ignored for the others. A kind above 2 counts as
// Environment.
match_ui::CaptionLine caption_line(const hotseat_match::runtime::CaptionEvent& event, std::uint64_t tick) {
    using Speaker = match_ui::CaptionLine::Speaker;
    match_ui::CaptionLine line;
    line.tick = tick;
    line.cue = event.cue;
    std::string subject;
    switch (event.kind) {
        case 0:
            line.speaker = Speaker::Kelbo;
            subject = fmt::format("Team {} kelbo {}", event.team, static_cast<std::uint32_t>(event.position[0]));
            break;
        case 1:
            line.speaker = Speaker::Team;
            subject = fmt::format("Team {}", event.team);
            break;
        case 2:
            line.speaker = Speaker::World;
            line.appearance = static_cast<std::uint32_t>(event.position[0]);
            subject = "World";
            break;
        default:
            line.speaker = Speaker::Environment;
            subject = "Environment";
            break;
    }
    std::optional<std::string_view> file;
    // An event without a sample, or with an identity outside the tables, leaves `file` empty. The
    // line is still written, with described set to false and the text "Undescribed sound".
    if (event.sample) file = sample_file_name(event.sample->speech, event.sample->index);
    line.described = file.has_value();
    const std::string name = file ? sample_caption_name(*file) : std::string("Undescribed sound");
    // The cut applies to the finished line, so a long one loses the end of the sound's name before
    // its subject. Kind 0, team 1, position 3 and effect 37 give "Team 1 kelbo 3 · Sound:
    // Explosion 1". The word Voice or Sound follows event.speech, whereas the table was picked by
    // the sample's own speech flag.
    line.text = cut_characters(fmt::format("{} · {}: {}", subject, event.speech ? "Voice" : "Sound", name),
                               match_ui::kCaptionCharacters);
    return line;
}

}  // namespace

std::optional<std::string_view> sample_file_name(bool speech, std::uint32_t identity) {
    if (speech) {
        // Zero must be refused before the subtraction below, which would wrap round to a huge
        // index. The views returned point at string literals and so stay valid for the whole run.
        if (identity < 1 || identity > kDescribedSpeechFiles.size()) return std::nullopt;
        return kDescribedSpeechFiles[identity - 1];
    }
    if (identity < 1 || identity > kDescribedEffectFiles.size()) return std::nullopt;
    return kDescribedEffectFiles[identity - 1];
}

std::string sample_caption_name(std::string_view file) {
    if (file.ends_with(".wav")) file.remove_suffix(4);
    std::string out;
    out.reserve(file.size() + 8);
    for (std::size_t i = 0; i < file.size(); ++i) {
        // A space goes in where a lower-case letter is followed by a capital or a digit:
        // "KelboDiePart1.wav" becomes "Kelbo Die Part 1", and "Uh-Oh.wav" stays "Uh-Oh". The test
        // reads the input, not `out`, so added spaces do not affect it.
        if (i > 0 && ascii_lower(file[i - 1]) && ascii_upper_or_digit(file[i])) out += ' ';
        out += file[i];
    }
    return out;
}

void describe_commit(std::uint64_t session, match_ui::CommittedDescriptionLog& log, std::uint64_t data,
                     const hotseat_match::runtime::MatchDescriptionCommit& commit) {
    // The commit, the caller and the log must agree on the session, and the commit and the caller
    // on the data source. A data source of 0 is refused even when both sides hold 0.
    if (!commit.binding || commit.binding->session() != session || data == 0 ||
        commit.binding->data_source() != data || log.session != session)
        return;
    // Ticks must rise strictly, so a commit delivered twice is logged once. After tick 120,
    // commits for 119 and 120 are dropped and 121 is taken; an empty last_tick accepts any first
    // tick.
    if (log.last_tick && commit.tick <= *log.last_tick) return;
    for (const auto& committed : commit.notices) {
        if (auto notice = match_ui::committed_notice(committed)) log.push_notice(commit.tick, std::move(*notice));
    }
    // The note belongs to the newest accepted commit, so one without a described marker clears the
    // note left by an earlier commit.
    log.movement_note.reset();
    // Walking backwards lets the last described marker win: 663, 665, 12 gives the skid note, as
    // 12 has no note and 665 is met before 663.
    for (auto it = commit.markers.rbegin(); it != commit.markers.rend(); ++it) {
        if (const auto note = marker_note(*it)) {
            log.movement_note = std::string(*note);
            break;
        }
    }
    log.last_tick = commit.tick;
    for (const auto& event : commit.events) log.push_caption(caption_line(event, commit.tick));
}

}  // namespace kx::client::cue_audio
