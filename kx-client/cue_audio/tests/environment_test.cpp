// Environment sounds on the dummy output device: the request table, one-shot
// and looping starts, and the crowd and nuke pairs following their level.
#include "kx/client/cue_audio/environment.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/cue_audio/cue_samples.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/platform/sdl_audio.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

namespace kx::client::cue_audio {
namespace {

using platform::OriginalRequest;

// The request context is built from audio, host and outcomes, so those members stand above it;
// moving it up would hand it members not yet constructed. Its source starts as null and is filled
// in by the constructor, and its 5 is the tick that comes back as cue_tick.
struct Rig {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> index;
    platform::AudioHost host{platform::sdl_audio_backend()};
    CueAudio audio;
    std::vector<EnvironmentOutcome> outcomes;
    EnvironmentContext context{audio, host, nullptr, outcomes, 5};

    Rig() {
        const auto bytes = testkit::write_wav(testkit::synth_tone(11025, 200, 440));
        // CursorSelect.wav is left out, so a request that needs it has a table entry but no file
        // in this folder.
        for (const char* f : {"CrowdPart1.wav", "CrowdPart2.wav", "NukePart1.wav", "NukePart2.wav", "KeyClick.wav",
                              "SuddenDeath.wav"})
            dir.write(std::string("Data/Wav/Effects/") + f, bytes);
        index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
        // The context and the cue audio both get the same opened folder; a test that reopens it
        // has to repeat both steps.
        context.source = index;
        audio.bind_source(index);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The driver variable must be set before this call, because SDL reads it when its audio
        // starts.
        host.open();
        // Opening finishes through polling. The loop gives it 2000 rounds of at least 1 ms, about
        // two seconds, and then gives up quietly, which is why tests that need sound first assert
        // that the state is Open.
        for (int i = 0; i < 2000 && host.pending; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            platform::poll_audio_output(host);
        }
    }
    // An outcome that holds a string is an error text; the other alternatives count as success.
    std::size_t failures() const {
        return static_cast<std::size_t>(std::count_if(outcomes.begin(), outcomes.end(), [](const auto& o) {
            return std::holds_alternative<std::string>(o);
        }));
    }
};

TEST(EnvironmentSounds, OnlyTheTableIsSupported) {
    struct Case {
        OriginalRequest request;
        std::optional<std::string_view> file;
    };
    // The whole request decides, not its word alone: 0x3E loses its file when the fourth value
    // drops from 0x10000 to 0x8000, while 0x10001 accepts 0x8000 with 9 as its second value but
    // not with 8.
    for (const Case& c : {Case{{0x3E, 8, 0x10000, 0x10000, 0}, "SuddenDeath.wav"},
                          Case{{0x3E, 8, 0x10000, 0x8000, 0}, std::nullopt},
                          Case{{0x20053, 8, 0x10000, 0x10000, 0}, "CursorSelect.wav"},
                          Case{{0x10001, 9, 0x10000, 0x8000, 0}, "CrowdPart1.wav"},
                          Case{{0x10001, 8, 0x10000, 0x8000, 0}, std::nullopt},
                          Case{{0x10004, 10, 0x10000, 1, 1}, std::nullopt},
                          Case{{0x10005, 10, 0x10000, 1, 0}, std::nullopt}})
        EXPECT_EQ(environment_effect_file(c.request), c.file) << std::hex << c.request.word;
}

TEST(EnvironmentSounds, OneShotsPlayAndLoopsKeepAHandle) {
    Rig rig;
    ASSERT_EQ(rig.host.state, platform::OutputState::Open);
    // SuddenDeath.wav is in the folder, so this refusal comes from the request's values and not
    // from a missing file.
    EXPECT_EQ(start_environment_request(rig.context, {0x3E, 8, 0x10000, 0x8000, 0}).error(),
              "The committed environmental audio request is unsupported.");
    auto click = start_environment_request(rig.context, {0x20050, 8, 0x10000, 0x10000, 0});
    ASSERT_TRUE(click) << click.error();
    EXPECT_EQ(click->kind, EnvironmentPlayback::Kind::Played);
    // A one-shot reports no handle, while the looping crowd start below must return a nonzero one.
    EXPECT_EQ(click->has_handle, 0u);
    EXPECT_EQ(click->path, "Data/Wav/Effects/KeyClick.wav");
    auto crowd = start_environment_request(rig.context, {0x10001, 9, 0x10000, 0x8000, 0});
    ASSERT_TRUE(crowd) << crowd.error();
    EXPECT_EQ(crowd->kind, EnvironmentPlayback::Kind::Presented);
    EXPECT_NE(crowd->handle, 0u);
    EXPECT_EQ(crowd->cue_tick, 5u);
    // A file the folder lacks.
    EXPECT_FALSE(start_environment_request(rig.context, {0x54, 8, 0x10000, 0x10000, 0}));
}

TEST(EnvironmentSounds, PairsStartLowerAndRelease) {
    Rig rig;
    ASSERT_EQ(rig.host.state, platform::OutputState::Open);
    set_environment_pair(rig.context, kNukePair, 10, 0);  // silent: nothing to release
    EXPECT_TRUE(rig.outcomes.empty());
    set_environment_pair(rig.context, kNukePair, 10, 0x8000);
    // One outcome for each sound of the pair.
    ASSERT_EQ(rig.outcomes.size(), 2u);
    EXPECT_EQ(rig.failures(), 0u);
    // A copy, so the handle can still be compared after later calls change the slot. The nuke pair
    // uses slots 0 and 1, the crowd pair 2 and 3.
    const auto first = rig.audio.environment[0];
    EXPECT_EQ(first.active, 1u);
    EXPECT_EQ(rig.audio.environment[1].active, 1u);
    EXPECT_EQ(rig.audio.environment[2].active, 0u);
    // Counted while both loops hold their handles, so releasing the pair must later give exactly
    // two more.
    const std::size_t free_before = rig.audio.voices.free_handles();

    set_environment_pair(rig.context, kNukePair, 10, 0x4000);  // only the volume changes
    // Still two outcomes and the same handle: a new nonzero level must not restart a loop that is
    // running.
    EXPECT_EQ(rig.outcomes.size(), 2u);
    EXPECT_EQ(rig.audio.environment[0].handle, first.handle);
    EXPECT_EQ(rig.audio.voices.free_handles(), free_before);

    set_environment_pair(rig.context, kNukePair, 10, 0);
    EXPECT_EQ(rig.failures(), 0u);
    EXPECT_EQ(rig.audio.environment[0].active, 0u);
    EXPECT_EQ(rig.audio.environment[1].active, 0u);
    EXPECT_EQ(rig.audio.voices.free_handles(), free_before + 2);

    set_environment_pair(rig.context, kCrowdPair, 9, 0x8000);
    EXPECT_EQ(rig.audio.environment[2].active, 1u);
    EXPECT_EQ(rig.audio.environment[3].active, 1u);
}

TEST(EnvironmentSounds, AFailedLoopLeavesItsSlotToTryAgain) {
    Rig rig;
    // The file exists but 64 letters x carry no RIFF header, so the second loop fails on its
    // content. The first file stays good, which shows that one half of a pair can start without
    // the other.
    rig.dir.write("Data/Wav/Effects/NukePart2.wav", std::string(64, 'x'));
    rig.index = assets::NativeDirectory::open(rig.dir.path(), assets::kSourceWorkerLimits).value();
    rig.context.source = rig.index;
    rig.audio.bind_source(rig.index);
    set_environment_pair(rig.context, kNukePair, 10, 0x8000);
    EXPECT_EQ(rig.failures(), 1u);
    EXPECT_EQ(rig.audio.environment[0].active, 1u);
    // The slot must not be marked active after a failure, or a later call would take the loop as
    // already running.
    EXPECT_EQ(rig.audio.environment[1].active, 0u);
}

}  // namespace
}  // namespace kx::client::cue_audio
