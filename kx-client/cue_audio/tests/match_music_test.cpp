// The match start's audio: the playlist from the CD order (track 3 moved
// last, a repeated track resolved once, a ".flac" file preferred), silence
// with its notice, the demo limit, surviving preview voices, the audio scope's
// release, the labels test by index identity, and the playlist itself.
#include <gtest/gtest.h>

#include "kx/client/match_runtime/music.hpp"
#include "kx/client/frontend_cd/playlist.hpp"
#include "kx/client/language/language_document.hpp"

#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

using testing::SoundRig;

// Each optional stays empty until its call arrives, so a test can tell a call that never came from
// one that passed zero.
struct RecordingRuntime final : HotseatRuntime {
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    void activated(std::uint64_t value) override { activation = value; }
    void configure_music(cue_audio::SourceMusicPlaylist playlist) override { music.emplace(std::move(playlist)); }
    void set_frontend_demo_limit(std::uint32_t seconds) override { demo_limit = seconds; }
    std::shared_ptr<const void> hud() const override { return snapshot; }
    std::optional<std::uint64_t> activation;
    std::optional<cue_audio::SourceMusicPlaylist> music;
    std::optional<std::uint32_t> demo_limit;
    // Not null, so pointer equality with the view's `hud` proves the shell took it from this
    // runtime. The 7 itself is not read.
    std::shared_ptr<const void> snapshot = std::make_shared<const int>(7);
};

// Order words whose bit 31 plays track (word + 3) mod 256.
frontend_cd::OrderWords order_of(std::vector<std::uint8_t> tracks) {
    // Words left at zero have bit 31 clear and play nothing. The cast wraps: track 5 is stored as
    // 2, track 1 as 254, and 254 + 3 = 257 comes back as 1. `tracks` must not be longer than the
    // word array.
    frontend_cd::OrderWords w{};
    for (std::size_t i = 0; i < tracks.size(); ++i) w[i] = 0x8000'0000u | static_cast<std::uint8_t>(tracks[i] - 3);
    return w;
}

// The word 5 has no bit 31 and is skipped. The two marked words give 2 + 3 = 5 and (254 + 3) mod
// 256 = 1. The state is passed by reference and moves on with each draw.
TEST(GamePlaylist, MarkedWordsShuffledWithTheStream) {
    std::uint32_t state = 0;
    // From seed 0 the draws 38, 7719, 21238, 2437 swap the two tracks twice, back as they were.
    EXPECT_EQ(frontend_cd::game_playlist({0x8000'0002u, 5, 0x8000'00FEu, 0, 0, 0, 0, 0}, state),
              (std::vector<std::uint8_t>{5, 1}));
    // Pins the number of draws as well as the result: one draw more or less would leave another
    // state.
    EXPECT_EQ(state, 159'719'620u);
    // With nothing marked there is nothing to shuffle, so no draw is made and the seed stays as it
    // was.
    std::uint32_t untouched = 99;
    EXPECT_TRUE(frontend_cd::game_playlist({}, untouched).empty());
    EXPECT_EQ(untouched, 99u);
}

TEST(MatchMusic, ThePlaylistFromTheCdOrder) {
    struct Case {
        std::vector<std::uint8_t> words;  // in CD order; seed 0 puts [a, b, c] as [c, a, b]
        // The order played, repeats kept; `files` below has one entry for each distinct track, in
        // the order they first appear.
        std::vector<std::uint32_t> order;
        std::vector<std::string> files;
    };
    // First case: the shuffle makes [5, 7, 3] into [3, 5, 7], then track 3 changes places with the
    // last, giving [7, 5, 3]. Taking it out and appending it would give [5, 7, 3] instead. Second
    // case: [4, 6, 4] becomes [4, 4, 6], with track 4 resolved once. Two tracks are swapped back
    // to where they were, so {5, 3} stays.
    const std::vector<Case> cases{
        {{5, 7, 3}, {7, 5, 3}, {"music/Track07.ogg", "music/Track05.flac", "music/Track03.ogg"}},
        {{4, 6, 4}, {4, 4, 6}, {"music/Track04.ogg", "music/Track06.ogg"}},
        {{5, 3}, {5, 3}, {"music/Track05.flac", "music/Track03.ogg"}},
        {{3}, {3}, {"music/Track03.ogg"}},
    };
    for (const Case& c : cases) {
        SoundRig r;
        // Written before `adopt`, so that the folder as indexed there already holds the file.
        r.dir.write("game/music/Track05.flac", std::string_view("f"));
        r.adopt("game");
        r.shell->cd.saved_words = order_of(c.words);
        // The expected orders hold for seed 0 only, and a shuffle moves the state on, so each case
        // sets it again.
        r.shell->frontend_random = 0;
        RecordingRuntime runtime;
        // The first number becomes the view's label, the second the activation and the playlist's
        // owner, and the flag marks a demo match.
        r.shell->prepare_match_music({12, 0xABCD, false}, runtime);
        ASSERT_TRUE(runtime.music) << r.shell->audio_notice;
        EXPECT_EQ(runtime.music->order(), c.order);
        std::vector<std::string> files;
        for (const auto& t : runtime.music->tracks()) files.push_back(t.path);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(runtime.music->owner(), 0xABCDu);
        // Compares the index itself: the playlist must refer to the very one the shell has
        // adopted.
        EXPECT_EQ(runtime.music->folder(), r.shell->data_directory);
    }
}

// One shell and one runtime go through all four starts, each changing one condition. The notice
// "before" shows whether a start wrote a notice or left the old one alone.
TEST(MatchMusic, SilentMatchesAndTheirNotice) {
    SoundRig r;
    RecordingRuntime runtime;
    r.shell->audio_notice = "before";
    r.shell->prepare_match_music({1, 2, false}, runtime);  // no CD order: no music, no notice
    EXPECT_FALSE(runtime.music);
    EXPECT_EQ(r.shell->audio_notice, "before");

    r.shell->cd.saved_words = frontend_cd::OrderWords{};  // nothing marked: an empty playlist
    r.shell->prepare_match_music({1, 2, false}, runtime);
    EXPECT_EQ(r.shell->audio_notice, "before");

    r.shell->cd.saved_words = order_of({4});
    r.shell->applied_music_pattern = "music/Track{NN}.mp3";
    r.shell->prepare_match_music({1, 2, false}, runtime);
    EXPECT_EQ(r.shell->audio_notice, "Game music is silent: Music files must be .flac, .ogg or .wav.");
    // The .mp3 pattern is still set, so this also shows that a missing folder is reported ahead of
    // an unusable pattern.
    r.shell->data_directory.reset();
    r.shell->prepare_match_music({1, 2, false}, runtime);
    EXPECT_EQ(r.shell->audio_notice, "Game music is silent: no data folder is selected for music files.");
    // The recorder would have kept a playlist from any of the four starts, so one check covers
    // them all.
    EXPECT_FALSE(runtime.music);
    EXPECT_EQ(runtime.activation, 2u);  // the match starts all the same
}

// Fills the shell with leftovers of an earlier match, then starts a new one. No CD order is set,
// so none of these resets depends on the match having music.
TEST(MatchMusic, TheStartResetsTheViewVoicesAndCueSession) {
    SoundRig r;
    RecordingRuntime runtime;
    r.shell->match_view.counters = {1, 2, 3, 4};
    r.shell->match_view.events = {9, 9};
    DesktopVoice kept;
    kept.survives_match = true;
    DesktopVoice dropped;
    // The shell gets copies, but a copy shares its stop flag with the voice it came from. That is
    // why `dropped` can still be asked below, after the shell has removed its own copy.
    r.shell->voices = {dropped, kept};
    // The audio host keeps a list of its own beside the shell's voices, and the start has to prune
    // both.
    r.shell->audio_host.voices.push_back(
        platform::Active{0, platform::MixerVoice(std::make_shared<platform::VoiceControls>(), 1), 1.0f, false, 1});
    r.shell->audio_host.voices.push_back(platform::Active{
        std::nullopt, platform::MixerVoice(std::make_shared<platform::VoiceControls>(), 1), 1.0f, false, 0});
    r.shell->cue_audio.last_tick = 7;

    r.shell->prepare_match_music({42, 5, true}, runtime);
    EXPECT_EQ(r.shell->match_view.label, "42");
    EXPECT_EQ(r.shell->match_view.counters, (std::array<std::uint32_t, 4>{}));
    EXPECT_TRUE(r.shell->match_view.events.empty());
    // Emptying the events must still leave room for 64, so that the first ones of a match are
    // added without reallocating.
    EXPECT_GE(r.shell->match_view.events.capacity(), 64u);
    EXPECT_EQ(r.shell->match_view.hud, runtime.snapshot);
    EXPECT_EQ(r.shell->match_view.runtime, &runtime);
    EXPECT_EQ(runtime.demo_limit, 600u);
    ASSERT_EQ(r.shell->voices.size(), 1u);
    EXPECT_TRUE(r.shell->voices[0].survives_match);
    EXPECT_EQ(dropped.stop->load(), 1);
    EXPECT_EQ(r.shell->audio_host.voices.size(), 1u);  // the original cue's voice stopped, the music plays on
    EXPECT_FALSE(r.shell->cue_audio.last_tick);
    EXPECT_TRUE(r.shell->audio_scope);

    // A fresh recorder, since the first one still holds 600. An ordinary match makes no call at
    // all, rather than passing a limit of zero.
    RecordingRuntime ordinary;
    r.shell->prepare_match_music({43, 6, false}, ordinary);
    EXPECT_FALSE(ordinary.demo_limit);
}

// The voices sit on channels 0, 1 and 2, of which 0 is the music. The local vector shares its stop
// flags with the shell's copies, so it can show which were stopped.
TEST(MatchMusic, ReleasingTheScopeStopsOnlyMusicVoices) {
    SoundRig r;
    std::vector<DesktopVoice> voices(3);
    for (std::uint8_t ch = 0; ch < 3; ++ch) voices[ch].channel = ch;
    r.shell->voices = voices;
    // Without a scope the release does nothing, not even to the music voice.
    std::optional<AudioScope> none;
    r.shell->release_audio_scope(r.shell->cue_audio, none);
    EXPECT_EQ(r.shell->voices.size(), 3u);

    std::optional<AudioScope> held = AudioScope{1};
    r.shell->release_audio_scope(r.shell->cue_audio, held);
    // The release empties the caller's optional, so releasing it a second time would be the
    // harmless case above.
    EXPECT_FALSE(held);
    ASSERT_EQ(r.shell->voices.size(), 2u);
    EXPECT_EQ(r.shell->voices[0].channel, kEffectsChannel);
    EXPECT_EQ(r.shell->voices[1].channel, kSpeechChannel);
    EXPECT_EQ(voices[0].stop->load(), 1);
    EXPECT_EQ(voices[1].stop->load(), 0);
}

// Reports every string id as held except `missing`. At its default of 0, only id 0 is absent.
struct LabelServices : testing::RecordingServices {
    LabelServices() : RecordingServices(std::make_shared<testing::Calls>()) {}
    bool language_holds_string(const DesktopShell&, std::uint32_t id) const override { return id != missing; }
    std::uint32_t missing = 0;
};

// The labels need three things at once: language resources, a language directory that is the same
// index as the data directory, and the strings themselves. The test takes them away one at a time.
TEST(MatchMusic, OriginalCdLabelsNeedTheLanguageOfThisVeryIndex) {
    auto services = std::make_shared<LabelServices>();
    SoundRig r(services);
    EXPECT_FALSE(r.shell->original_cd_labels_available());  // no language resources
    r.shell->language_resources = std::make_shared<const language::LanguageDocument>();
    r.shell->language_directory = r.shell->data_directory;
    EXPECT_TRUE(r.shell->original_cd_labels_available());
    services->missing = 2135;
    EXPECT_FALSE(r.shell->original_cd_labels_available());
    // Put back, so that the last refusal can come only from the index.
    services->missing = 0;
    r.adopt("game");  // the same folder indexed again is another index
    EXPECT_FALSE(r.shell->original_cd_labels_available());
}

TEST(SourceMusicPlaylist, TracksOrderSerialsAndRequests) {
    using cue_audio::SourceMusicPlaylist;
    using cue_audio::TrackEntry;
    // Makes n tracks with identities 0 to n - 1; identity 2 gets "music/2.ogg".
    auto tracks = [](std::size_t n) {
        std::vector<TrackEntry> t;
        for (std::uint32_t i = 0; i < n; ++i) t.push_back({i, fmt::format("music/{}.ogg", i), {}});
        return t;
    };
    constexpr std::string_view kUnchecked =
        "Music needs distinct full track identities mapped to checked WAV/OGG files.";
    // Each refusal breaks one rule: 33 tracks in the table, an order naming track 5 where only 0
    // and 1 exist, two tracks with identity 0, and an .mp3 path.
    EXPECT_EQ(SourceMusicPlaylist::create(1, nullptr, 1, {0}, 0, tracks(33)).error(), kUnchecked);
    EXPECT_EQ(SourceMusicPlaylist::create(1, nullptr, 1, {5}, 0, tracks(2)).error(), kUnchecked);
    auto twice = tracks(2);
    twice[1].identity = 0;
    EXPECT_EQ(SourceMusicPlaylist::create(1, nullptr, 1, {0}, 0, twice).error(), kUnchecked);
    auto mp3 = tracks(1);
    mp3[0].path = "music/0.mp3";
    EXPECT_EQ(SourceMusicPlaylist::create(1, nullptr, 1, {0}, 0, mp3).error(), kUnchecked);
    // The order has a limit of its own, apart from the table's: 33 repeats of a single track are
    // too many.
    EXPECT_EQ(SourceMusicPlaylist::create(1, nullptr, 1, std::vector<std::uint32_t>(33, 0), 0, tracks(1)).error(),
              "Playlist has 33 tracks; at most 32 are supported.");

    // `create` accepts a start index outside the order; -1 and 3 are refused only when
    // `begin_current` is called.
    auto a = SourceMusicPlaylist::create(1, nullptr, 1, {0, 1, 2}, 2, tracks(3));
    auto b = SourceMusicPlaylist::create(1, nullptr, 1, {0, 1, 2}, -1, tracks(3));
    auto c = SourceMusicPlaylist::create(1, nullptr, 1, {0, 1, 2}, 3, tracks(3));
    ASSERT_TRUE(a && b && c);
    // Serials come from a counter shared by all playlists, so the test compares neighbours instead
    // of expecting a fixed number.
    EXPECT_EQ(b->serial(), a->serial() + 1);
    auto first = a->begin_current();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, (cue_audio::MusicRequest{a->serial(), 1, 2, 2}));
    // A second call while the first request is open succeeds with an empty optional; it is not an
    // error.
    EXPECT_EQ(a->begin_current().value(), std::nullopt);  // one request open at a time
    EXPECT_EQ(b->begin_current().error(), "Original playlist index -1 is outside its track array.");
    EXPECT_EQ(c->begin_current().error(), "Original playlist index 3 is outside its track array.");
}

}  // namespace
}  // namespace kx::client::desktop
