// The sample's sounds: a short synthetic WAV for every effect and every
// speech line of the starter teams' bank (and of the default bank), and the
// bank's cue catalogue "Data/Wav/names.wdb".
#include <array>
#include <string>

#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/wav.hpp"

#include "sample_art.hpp"
#include "sample_parts.hpp"

namespace kx::testkit::sample {

namespace {

// Appends in-memory WAV files and one catalogue to the caller's file list, all of them derived
// from the two name tables below. For each table entry, add_sounds has cue_wav turn the name into
// a tone through its hash, then pairs the bytes with a path built from the same name. Effects
// produce one file each. Speech lines produce two, plus a catalogue record gathered along the way
// and written out last. No state outlives a call except what was appended to the list. This rate
// feeds both the synthesis and the WAV header.
constexpr std::uint32_t kRate = 11025;

// By effect identity 1 to 86.
constexpr std::array<std::string_view, 86> kEffects{"CrowdPart1",
                                                    "CrowdPart2",
                                                    "NukePart1",
                                                    "NukePart2",
                                                    "NukeAnthem",
                                                    "KelboDiePart1",
                                                    "KelboDiePart2",
                                                    "KelboDiePart3",
                                                    "KelboDiePart4",
                                                    "KelboDiePart5",
                                                    "Twang1",
                                                    "Twang2",
                                                    "Twang3",
                                                    "Twang4",
                                                    "Twang5",
                                                    "Twang6",
                                                    "CowMoo",
                                                    "SheepBaa",
                                                    "PigeonCoo",
                                                    "AirStrike",
                                                    "BlowTorch",
                                                    "KelboPop",
                                                    "Sizzle",
                                                    "SnotPlop",
                                                    "Splash",
                                                    "Splish",
                                                    "Petrol",
                                                    "KelboBurned",
                                                    "SalvationArmy",
                                                    "MagicBullet",
                                                    "RevivOpring",
                                                    "VaseSmash",
                                                    "OldWoman",
                                                    "Fuse",
                                                    "Teleport",
                                                    "Communicator",
                                                    "Explosion1",
                                                    "Explosion2",
                                                    "Explosion3",
                                                    "ThrowPowerup",
                                                    "ThrowRelease",
                                                    "RocketPowerup",
                                                    "RocketRelease",
                                                    "SuperSheepRelease",
                                                    "SuperSheepWhoosh",
                                                    "UziFire",
                                                    "MinigunFire",
                                                    "ShotgunFire",
                                                    "ShotgunReload",
                                                    "HandgunFire",
                                                    "Ricochet",
                                                    "Drill",
                                                    "DrillImpact",
                                                    "NinjaRopeFire",
                                                    "NinjaRopeImpact",
                                                    "MineArm",
                                                    "MineTick",
                                                    "MineDud",
                                                    "WeaponHoming",
                                                    "PauseTick",
                                                    "TimerTick",
                                                    "SuddenDeath",
                                                    "KamikazeRelease",
                                                    "BaseballBatRelease",
                                                    "BaseballBatImpact",
                                                    "DragonBallRelease",
                                                    "DragonBallImpact",
                                                    "FirePunchImpact",
                                                    "HolyDonkey",
                                                    "HolyDonkeyImpact",
                                                    "HolyGrenade",
                                                    "HolyGrenadeImpact",
                                                    "MineImpact",
                                                    "KelboImpact",
                                                    "CrossImpact",
                                                    "CrateImpact",
                                                    "BananaImpact",
                                                    "GirderImpact",
                                                    "GrenadeImpact",
                                                    "KeyClick",
                                                    "KeyErase",
                                                    "RevivOelect",
                                                    "CursorSelect",
                                                    "WarningBeep",
                                                    "TeamDrop",
                                                    "TeamBounce"};

// By speech identity 1 to 56.
constexpr std::array<std::string_view, 56> kSpeech{
    "Amazing",  "Boring",      "Brilliant",   "Bummer",    "Bungee",   "ByeBye",       "Collect",   "ComeOnThen",
    "Coward",   "DragonPunch", "Drop",        "Excellent", "Fatality", "Fire",         "FireBall",  "FirstBlood",
    "Flawless", "GoAway",      "Grenade",     "Hello",     "Hmm",      "Hurry",        "IllGetYou", "Incoming",
    "Jump1",    "Jump2",       "JustYouWait", "Kamikaze",  "Laugh",    "LeaveMeAlone", "Missed",    "Nooo",
    "OhDear",   "OiNutter",    "ooff1",       "ooff2",     "ooff3",    "ow1",          "ow2",       "ow3",
    "Oops",     "Orders",      "Ouch",        "Perfect",   "Revenge",  "RunAway",      "Stupid",    "TakeCover",
    "Traitor",  "Uh-Oh",       "Victory",     "WatchThis", "WhatThe",  "Wobble",       "YesSir",    "YoullRegretThat"};

// Each cue its own pitch, from its name; speech rises or falls in its
// second half like a short phrase.
std::vector<std::uint8_t> cue_wav(std::string_view name, bool speech) {
    // The hash is the sole source of variation, so a name keeps its pitch wherever it stands in
    // its table, and reordering entries leaves their audio unchanged.
    const std::uint32_t h = name_hash(name);
    // The base pitch lies in 120 to 819 for effects and 300 to 999 for speech. The remainder can
    // make two names share a pitch, so it is no unique key. With h = 12293, h % 700 is 393, giving
    // 513 for an effect and 693 for a speech line.
    const std::uint32_t hz = (speech ? 300 : 120) + h % 700;
    // Dropping the low twelve bits makes the step depend on other hash bits than a plain h % 200
    // would. The step is 0 to 199, so the second pitch is never below the first and is at most
    // 1198, well under half of kRate, above which a tone would alias. For h = 12293 the shift
    // leaves 3, so speech moves from 693 to 696. Effects pass 0 instead of a second pitch.
    const std::uint32_t second = speech ? hz + (h >> 12) % 200 : 0;
    const auto samples = synth_tone(kRate, speech ? 200 : 120, hz, second);
    // The rate given here must match the one used for synthesis, otherwise the cue would play at
    // the wrong speed and pitch.
    return write_wav(samples, {1, kRate});
}

}  // namespace

// Appends 199 entries: 86 effects, two copies of each of the 56 speech lines, and the catalogue.
// Existing entries are neither removed nor checked for equal paths, so a second call on the same
// list would add every path again.
void add_sounds(Files& files) {
    // The table position is not stored in the path, so the name alone identifies an effect here.
    // The array size is fixed: a missing name would leave an empty last element and produce a file
    // called just ".wav", while a surplus one would not compile.
    for (std::string_view e : kEffects)
        files.push_back({"Data/Wav/Effects/" + std::string(e) + ".wav", cue_wav(e, false)});
    // Collects one record per speech line, in table order. Effects get no record.
    std::vector<BankCueFields> cues;
    for (std::string_view s : kSpeech) {
        // This bare file name is shared by both paths and the catalogue record, which keeps the
        // three in step. "Uh-Oh" gives "Uh-Oh.wav".
        const std::string file = std::string(s) + ".wav";
        // The same audio goes into the named bank's folder and, on the next line, directly under
        // Speech for the default bank. Both calls take the same arguments, so a change to one must
        // be repeated in the other to keep the banks alike.
        files.push_back({"Data/Wav/Speech/" + std::string(kSampleSpeechBank) + "/" + file, cue_wav(s, true)});
        files.push_back({"Data/Wav/Speech/" + file, cue_wav(s, true)});
        // The record holds the file name without a folder, so one catalogue text fits either copy.
        cues.push_back({std::string(s), file, "Sample speech: " + std::string(s)});
    }
    // Must follow the loop, since the catalogue is built from the complete list.
    files.push_back({"Data/Wav/names.wdb", write_bank_names(cues)});
}

}  // namespace kx::testkit::sample
