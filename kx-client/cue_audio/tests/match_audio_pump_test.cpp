// The match audio pump over a recording output: playlists advancing around
// their end, the results music of this session only, the action replay's own
// audio session, pause keeping the music, the crowd's source, a playlist of
// another session, and the next track once one ended.
#include "kx/client/cue_audio/match_audio_pump.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/match_runtime/music.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/testkit/wav.hpp"

#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

using cue_audio::MusicRequest;
using cue_audio::SourceMusicPlaylist;
using cue_audio::TrackEntry;
using testing::SoundRig;

constexpr std::uint64_t kSession = 5;

struct PumpRuntime final : HotseatRuntime {
    bool action_replay_present() const override { return shown; }
    void presentation_focus(bool) override {}
    std::uint8_t audio_paused() const override { return paused; }
    ActionReplayStatus action_replay_status() const override {
        desktop::ActionReplayStatus status;
        status.shown = shown;
        return status;
    }
    void configure_music(SourceMusicPlaylist playlist) override { music.emplace(std::move(playlist)); }
    std::optional<SourceMusicPlaylist> take_music() override { return std::exchange(music, std::nullopt); }
    bool music_status_requested() override { return std::exchange(next, false); }
    std::optional<std::pair<std::uint64_t, std::uint64_t>> crowd_observation() const override { return crowd; }
    std::vector<PresentationEffect> take_presentation_effects() override { return std::exchange(effects, {}); }
    std::uint8_t paused = 0;
    std::vector<PresentationEffect> effects;
    bool shown = false;
    bool next = false;
    std::optional<SourceMusicPlaylist> music;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> crowd;
};

struct PumpRig {
    SoundRig r;
    PumpRuntime* runtime = nullptr;

    PumpRig() {
        for (const char* track : {"music/Track04.ogg", "music/Track05.ogg", "music/Track11.ogg"})
            r.dir.write(std::string("game/") + track, std::string_view("not decoded by the recording output"));
        r.adopt("game");
        auto owned = std::make_unique<PumpRuntime>();
        runtime = owned.get();
        r.shell->active_match.emplace(std::move(owned), kSession);
        r.shell->audio_scope = AudioScope{kSession};
    }
    DesktopShell& shell() { return *r.shell; }
    SourceMusicPlaylist game_playlist(std::uint64_t owner = kSession) {
        return SourceMusicPlaylist::create(owner, shell().data_directory, 1, {4, 5}, 0,
                                           {{4, "music/Track04.ogg", {}}, {5, "music/Track05.ogg", {}}})
            .value();
    }
    // The music voices the output started, in start order.
    std::size_t music_started() const {
        return static_cast<std::size_t>(std::count(r.backend->categories.begin(), r.backend->categories.end(), 0));
    }
    std::size_t music_sounding() const {
        return static_cast<std::size_t>(std::ranges::count_if(
            r.shell->audio_host.voices, [](const platform::Active& a) { return a.category == 0; }));
    }
    // The playing music voice comes to its end.
    void end_music() {
        for (std::size_t i = 0; i < r.backend->started.size(); ++i)
            if (r.backend->categories[i] == 0) r.backend->started[i]->drained = true;
        platform::poll_audio_output(r.shell->audio_host);
    }
};

TEST(MusicPlaylist, AdvancingWrapsAndResultsRepeatOnlyWhenAsked) {
    std::vector<TrackEntry> tracks{{1, "m/1.ogg", {}}, {2, "m/2.wav", {}}, {3, "m/3.flac", {}}};
    auto playlist = SourceMusicPlaylist::create(1, nullptr, 1, {1, 2, 3}, 2, tracks).value();
    auto first = playlist.begin_current().value().value();
    EXPECT_EQ(first.track, 3u);
    EXPECT_FALSE(playlist.may_advance());  // a request is open
    EXPECT_FALSE(playlist.take_open(MusicRequest{first.serial, first.callback + 1, 2, 3}));
    EXPECT_TRUE(playlist.take_open(first));
    auto next = playlist.advance().value();
    EXPECT_EQ(next, (MusicRequest{playlist.serial(), 2, 0, 1}));

    auto outside = SourceMusicPlaylist::create(1, nullptr, 1, {1, 2, 3}, -5, tracks).value();
    EXPECT_EQ(outside.advance().error(), "Original playlist index -1 is outside its track array.");

    auto once = SourceMusicPlaylist::results(1, nullptr, 11, false, {11, "music/Track11.ogg", {}}).value();
    EXPECT_TRUE(once.is_results());
    EXPECT_EQ(once.order(), std::vector<std::uint32_t>{11});
    once.track_ended();
    EXPECT_FALSE(once.take_restart());
    auto again = SourceMusicPlaylist::results(1, nullptr, 11, true, {11, "music/Track11.ogg", {}}).value();
    EXPECT_FALSE(again.take_restart());  // nothing ended yet
    again.track_ended();
    EXPECT_TRUE(again.take_restart());
    EXPECT_FALSE(again.take_restart());
    EXPECT_EQ(SourceMusicPlaylist::results(1, nullptr, 11, true, {11, "music/Track11.mp3", {}}).error(),
              "Music needs distinct full track identities mapped to checked WAV/OGG files.");
}

TEST(MatchAudioPump, ResultsMusicOfThisSessionPlaysAndRepeats) {
    PumpRig p;
    DesktopShell& shell = p.shell();
    // Another session's request, and one without a data folder, are dropped.
    shell.match_audio.results_request = cue_audio::ResultsMusicRequest{kSession + 1, 11, true};
    shell.play_music_track();
    EXPECT_FALSE(shell.match_audio.results_request);
    EXPECT_FALSE(shell.match_audio.playlist);
    const auto folder = shell.data_directory;
    shell.data_directory = nullptr;
    shell.match_audio.results_request = cue_audio::ResultsMusicRequest{kSession, 11, true};
    shell.play_music_track();
    EXPECT_FALSE(shell.match_audio.playlist);
    shell.data_directory = folder;

    // The match's end asks for it: the runtime takes the playlist and offers it back.
    shell.match_audio.results_request = cue_audio::ResultsMusicRequest{kSession, 11, true};
    shell.play_music_track();
    ASSERT_TRUE(shell.match_audio.playlist);
    EXPECT_TRUE(shell.match_audio.playlist->is_results());
    EXPECT_EQ(p.music_started(), 1u);
    shell.play_music_track();
    EXPECT_EQ(p.music_started(), 1u);  // still playing
    p.end_music();
    shell.play_music_track();
    EXPECT_EQ(p.music_started(), 2u);  // repeating: it starts again
    EXPECT_EQ(p.music_sounding(), 1u);

    // A track missing from the folder is silent, with its notice.
    shell.match_audio.results_request = cue_audio::ResultsMusicRequest{kSession, 12, false};
    shell.play_music_track();
    EXPECT_TRUE(shell.audio_notice.starts_with("Game music track is silent: ")) << shell.audio_notice;
    EXPECT_EQ(p.music_sounding(), 1u);  // the track before plays on

    shell.match_audio.results_request = cue_audio::ResultsMusicRequest{kSession, 11, false};
    shell.play_music_track();
    EXPECT_EQ(p.music_started(), 3u);
    p.end_music();
    shell.play_music_track();
    shell.play_music_track();
    EXPECT_EQ(p.music_started(), 3u);  // played once
}

// A game music track that is empty or that its decoder refuses, at the
// match's first track or at a later one, is silent with its notice, and the
// folder's health counts it as damaged and the strip names it; an output
// that cannot play is no fault of the file.
TEST(MatchAudioPump, AGameMusicTrackTheDecoderRefusesIsNamedAsDamaged) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<platform::AudioError> refusal;
        std::string damage;  // empty: not damaged
    };
    for (const Case& c : std::vector<Case>{
             {"undecodable", "ogg!", platform::AudioError::Undecodable,
              "music/Track05.ogg is damaged (Could not decode this file. Choose a supported PCM WAV, OGG Vorbis or "
              "FLAC file). Replace this file from your original installation."},
             {"empty", "", std::nullopt,
              "music/Track05.ogg is damaged (the file is empty). Replace this file from your original installation."},
             {"the output lost", "ogg!", platform::AudioError::OutputLost, ""}}) {
        for (const bool first : {true, false}) {
            SCOPED_TRACE(c.name + (first ? ", the first track" : ", the next track"));
            PumpRig p;
            DesktopShell& shell = p.shell();
            p.r.dir.write("game/music/Track05.ogg", c.bytes);
            p.r.adopt("game");
            shell.data_health = source::DataHealth{};
            p.runtime->music = SourceMusicPlaylist::create(kSession, shell.data_directory, 1, {4, 5}, first ? 1 : 0,
                                                           {{4, "music/Track04.ogg", {}}, {5, "music/Track05.ogg", {}}})
                                   .value();
            if (!first) {  // Track 4 plays and ends; Track 5 is next
                shell.play_music_track();
                ASSERT_EQ(p.music_started(), 1u);
                p.end_music();
            }
            p.r.backend->refusal = c.refusal;
            shell.play_music_track();
            EXPECT_EQ(p.music_sounding(), 0u);
            if (first) {
                EXPECT_TRUE(shell.audio_notice.starts_with("Game music track is silent: ")) << shell.audio_notice;
            }
            EXPECT_EQ(shell.damaged_data_notice, c.damage);
            EXPECT_EQ(source::data_health::file_is_damaged(*shell.data_health, "music/Track05.ogg"), !c.damage.empty());
            EXPECT_FALSE(source::data_health::file_is_damaged(*shell.data_health, "music/Track04.ogg"));
        }
    }
}

TEST(MatchAudioPump, GameMusicAdvancesAndPauseKeepsIt) {
    PumpRig p;
    DesktopShell& shell = p.shell();
    // Another session's playlist is refused; this session's starts its first track.
    p.runtime->music = p.game_playlist(kSession + 1);
    shell.play_music_track();
    EXPECT_EQ(shell.audio_notice, "The playlist belongs to a different session or game data.");
    EXPECT_FALSE(shell.match_audio.playlist);
    p.runtime->music = p.game_playlist();
    shell.play_music_track();
    ASSERT_TRUE(shell.match_audio.playlist);
    EXPECT_EQ(shell.match_audio.playlist->index(), 0);
    EXPECT_EQ(p.music_started(), 1u);

    // The track ends: the next one; the match asks: the next again, wrapping.
    p.end_music();
    shell.play_music_track();
    EXPECT_EQ(shell.match_audio.playlist->index(), 1);
    EXPECT_EQ(p.music_started(), 2u);
    p.runtime->next = true;
    shell.play_music_track();
    EXPECT_EQ(shell.match_audio.playlist->index(), 0);
    EXPECT_EQ(p.music_started(), 3u);
    EXPECT_EQ(p.music_sounding(), 1u);  // each start stops the one before

    // Pause holds effects and speech; the music goes on.
    ASSERT_EQ(platform::play_menu_sound(shell.audio_host, 1, testing::some_source(), false, false),
              platform::kNoAudioError);
    ASSERT_EQ(platform::play_menu_sound(shell.audio_host, 2, testing::some_source(), false, false),
              platform::kNoAudioError);
    const auto paused = [&](std::uint8_t category) {
        for (const auto& a : shell.audio_host.voices)
            if (a.category == category) return a.voice.controls().paused.load();
        return false;
    };
    p.runtime->paused = 1;
    shell.play_music_track();
    EXPECT_TRUE(shell.audio_host.paused);
    EXPECT_TRUE(paused(1) && paused(2));
    EXPECT_FALSE(paused(0));
    p.runtime->paused = 2;  // not known: as it was
    shell.play_music_track();
    EXPECT_TRUE(paused(1));
    p.runtime->paused = 0;
    shell.play_music_track();
    EXPECT_FALSE(shell.audio_host.paused);
    EXPECT_FALSE(paused(1) || paused(2) || paused(0));

    // The next match's session: this match's music ends with it.
    shell.audio_scope = AudioScope{kSession + 1};
    shell.play_music_track();
    EXPECT_FALSE(shell.match_audio.playlist);
    EXPECT_EQ(p.music_sounding(), 0u);
}

TEST(MatchAudioPump, TheReplaySessionAndTheCrowdsSource) {
    PumpRig p;
    DesktopShell& shell = p.shell();
    shell.cue_audio.last_tick = 9;
    shell.play_music_track();
    EXPECT_EQ(shell.cue_audio.last_tick, 9u);  // nothing toggled
    p.runtime->shown = true;
    shell.play_music_track();
    EXPECT_FALSE(shell.cue_audio.last_tick);  // a fresh session for the replay
    shell.cue_audio.last_tick = 4;
    p.runtime->shown = false;
    shell.play_music_track();
    EXPECT_FALSE(shell.cue_audio.last_tick);  // and another one back in the match

    p.runtime->crowd = std::pair<std::uint64_t, std::uint64_t>{12345, 0x8000};
    shell.play_music_track();
    EXPECT_EQ(shell.audio_notice, "The crowd observation belongs to another match resource source.");
}

TEST(MatchAudioPump, QueuedPresentationEffectsPlayOnceEach) {
    PumpRig p;
    p.r.dir.write("game/Data/Wav/Effects/CursorSelect.wav", testkit::write_wav(testkit::synth_tone(11025, 200, 440)));
    p.r.adopt("game");
    DesktopShell& shell = p.shell();
    const std::size_t before = p.r.backend->started.size();
    p.runtime->effects = {PresentationEffect(0x20053), PresentationEffect(0x20054)};
    shell.play_music_track();
    EXPECT_TRUE(p.runtime->effects.empty());
    // The select cue sounds; the beep has no file and says so.
    EXPECT_EQ(p.r.backend->started.size(), before + 1);
    EXPECT_NE(shell.match_audio.problem.find("WarningBeep"), std::string::npos) << shell.match_audio.problem;
    shell.play_music_track();
    EXPECT_EQ(p.r.backend->started.size(), before + 1);  // taken once
}

}  // namespace
}  // namespace kx::client::desktop
