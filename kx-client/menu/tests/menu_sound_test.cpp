// The menu's cues and lines on a fake monotonic clock, over an audio host
// whose backend records the voices it starts.
#include "kx/client/menu/menu_sound.hpp"

#include <gtest/gtest.h>

#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::menu {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The three vectors grow together, so one index names one started voice in all of them. The tests
// tell samples apart by length alone.
struct Recorder final : platform::AudioBackend {
    std::vector<std::uint8_t> categories;
    std::vector<std::uint64_t> lengths;
    std::vector<std::shared_ptr<platform::VoiceControls>> controls;
    // Succeeds on each call, so a voice that isn't recorded was never asked of the backend. The
    // controls are shared with the returned voice, which lets a test read them after the host has
    // dropped that voice.
    [[nodiscard]] std::expected<platform::MixerVoice, platform::AudioError> start_voice(std::uint8_t category,
                                                                                        platform::AudioSource source,
                                                                                        bool) override {
        categories.push_back(category);
        lengths.push_back(source.length);
        controls.push_back(std::make_shared<platform::VoiceControls>());
        return platform::MixerVoice(controls.back(), 22050);
    }
    // Opening completes at once, so `poll_open` has no result left to report.
    [[nodiscard]] std::expected<Opening, platform::AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, platform::AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

// The size doubles as the sample's name: `bytes(200)` shows up in the recorder as length 200.
desktop::SoundBytes bytes(std::size_t n) { return std::make_shared<const std::vector<std::uint8_t>>(n, 7); }

struct SoundFixture {
    // Borrowed: the host owns the backend, so this pointer is good only while the host keeps it.
    Recorder* recorder = nullptr;
    platform::AudioHost host;
    desktop::MenuAudio audio;
    MenuSoundState state;
    Clock::time_point t0 = Clock::time_point{} + 1000s;

    SoundFixture() {
        auto backend = std::make_unique<Recorder>();
        // Taken before the move, which leaves `backend` empty.
        recorder = backend.get();
        host = platform::AudioHost(std::move(backend));
        host.open();
        desktop::MenuSounds sounds;
        sounds.cues = {{0, bytes(100)}, {2, bytes(200)}, {6, bytes(0)}};
        sounds.lines = {{1, bytes(300)}, {2, bytes(400)}, {3, bytes(0)}};
        audio.adopt(std::move(sounds));
    }
};

TEST(MenuSound, QueuedCuesPlayOnceEachOnTheCueChannel) {
    SoundFixture f;
    std::vector<std::uint8_t> cues{2, 0, 2, 6, 9, 0};  // 6 is empty, 9 has no sample
    // The first 2 and the first 0 play, giving lengths 200 and 100 in queue order; the later 2 and
    // 0 are repeats and add nothing.
    play_queued_menu_cues(f.audio, f.state, f.host, cues);
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(f.recorder->lengths, (std::vector<std::uint64_t>{200, 100}));
    EXPECT_EQ(f.recorder->categories, (std::vector<std::uint8_t>{kCueChannel, kCueChannel}));

    // Silenced, or before any sample arrived, the queue empties quietly.
    f.state.silenced = true;
    cues = {0};
    play_queued_menu_cues(f.audio, f.state, f.host, cues);
    desktop::MenuAudio nothing_yet;
    // A fresh state, because `f.state` is silenced by now and would itself explain the quiet.
    MenuSoundState loud;
    cues = {0};
    play_queued_menu_cues(nothing_yet, loud, f.host, cues);
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(f.recorder->lengths.size(), 2u);
}

TEST(MenuSound, LinesKeepTheirSpacingOnTheMonotonicClock) {
    SoundFixture f;
    struct Step {
        std::uint8_t line;
        Clock::duration at;
        bool plays;
    };
    const std::vector<Step> steps{
        {1, 0ms, true},      // the first line
        {2, 300ms, false},   // too soon after it, whichever line
        {2, 599ms, false},
        {2, 600ms, true},    // spacing reached
        {1, 500ms, false},   // the clock ran backwards
        {3, 2000ms, false},  // an empty sample: dropped, and the spacing untouched
        {9, 2000ms, false},  // a line without a sample
        {1, 2000ms, true},
    };
    std::size_t played = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << int(s.line) << " at " << s.at.count());
        play_menu_cue(f.audio, f.state, f.host, s.line, f.t0 + s.at);
        if (s.plays) ++played;
        // Fatal, since one wrong count would upset the later steps too. Once it passes on a
        // playing step, `categories` has an entry for `back()` to read.
        ASSERT_EQ(f.recorder->lengths.size(), played);
        if (s.plays) {
            EXPECT_EQ(f.recorder->categories.back(), kLineChannel);
        }
    }
    EXPECT_EQ(f.recorder->lengths, (std::vector<std::uint64_t>{300, 400, 300}));
    EXPECT_EQ(f.state.last_line, f.t0 + 2000ms);

    f.state.silenced = true;
    // Eight seconds after the last line, so the spacing can't be what keeps it quiet.
    play_menu_cue(f.audio, f.state, f.host, 1, f.t0 + 10s);
    EXPECT_EQ(f.recorder->lengths.size(), 3u);
}

TEST(MenuSound, AnOversizedSamplePlaysNothing) {
    SoundFixture f;
    desktop::MenuSounds sounds;
    sounds.cues = {{4, bytes(kMenuSampleLimit + 1)}};
    // Reads the cue's sample before `sounds` is moved away; the cue and the line share one buffer.
    sounds.lines = {{0, sounds.cues.at(4)}};
    f.audio.adopt(std::move(sounds));
    std::vector<std::uint8_t> cues{4};
    play_queued_menu_cues(f.audio, f.state, f.host, cues);
    play_menu_cue(f.audio, f.state, f.host, 0, f.t0);
    EXPECT_TRUE(f.recorder->lengths.empty());
    // A refused line leaves the time unset, so it doesn't hold back the next one.
    EXPECT_FALSE(f.state.last_line);
}

// The starts alternate between the channels, so the voices to remove sit at 0 and 2, with
// survivors between and after them. That shows up a removal that skips an element or reorders the
// rest.
TEST(MenuSound, StoppingAChannelKeepsTheOthersInOrder) {
    SoundFixture f;
    std::vector<std::uint8_t> cues{0};
    play_queued_menu_cues(f.audio, f.state, f.host, cues);     // channel 1
    play_menu_cue(f.audio, f.state, f.host, 1, f.t0);          // channel 2
    cues = {2};
    play_queued_menu_cues(f.audio, f.state, f.host, cues);     // channel 1
    // One second later, past the 600 ms spacing, so that this line does start.
    play_menu_cue(f.audio, f.state, f.host, 2, f.t0 + 1s);     // channel 2
    ASSERT_EQ(f.host.voices.size(), 4u);
    stop_cue_voices(f.host, kCueChannel);
    ASSERT_EQ(f.host.voices.size(), 2u);
    // Voices are matched by the address of their controls: the second and fourth started are now
    // first and second.
    EXPECT_EQ(&f.host.voices[0].voice.controls(), f.recorder->controls[1].get());
    EXPECT_EQ(&f.host.voices[1].voice.controls(), f.recorder->controls[3].get());
    EXPECT_TRUE(f.recorder->controls[0]->stopped.load());
    EXPECT_TRUE(f.recorder->controls[2]->stopped.load());
    EXPECT_FALSE(f.recorder->controls[1]->stopped.load());
}

}  // namespace
}  // namespace kx::client::menu
