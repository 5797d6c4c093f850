// The audio host over a backend that records its voices: capacities counted
// over plain voices only, the byte limit off Music, exclusive starts, the
// closed output, pausing, gains and the sweep of ended and failed voices.
#include "kx/platform/audio_host.hpp"

#include <gtest/gtest.h>

#include "fake_backend.hpp"

namespace kx::platform {
namespace {

using testing::FakeBackend;

struct MenuSoundRig : testing::FakeHost {
    std::uint8_t play(std::uint8_t category, std::uint64_t length = 100, bool exclusive = false) {
        return play_menu_sound(host, category, AudioSource{nullptr, length, AudioFormat::Wav}, exclusive, false);
    }
    VoiceControls& voice(std::size_t i) { return *backend->started[i].controls; }
};

std::string text(std::uint8_t code) { return std::string(audio_error_text(static_cast<AudioError>(code))); }

TEST(AudioHost, CapacitiesCountPlainVoicesOfTheCategory) {
    MenuSoundRig r;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(r.play(2), kNoAudioError);
    r.host.voices.push_back(Active{3, MixerVoice(std::make_shared<VoiceControls>(), 1), 1.0f, false, 2});
    EXPECT_EQ(text(r.play(2)), "Audio channel has reached its bounded voice capacity.");
    EXPECT_EQ(r.host.last_error, 15);
    // Exclusive stops the four and the original Speech voice too, and plays.
    EXPECT_EQ(r.play(2, 100, true), kNoAudioError);
    ASSERT_EQ(r.host.voices.size(), 1u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(r.voice(i).stopped.load());
    for (int i = 0; i < 8; ++i) ASSERT_EQ(r.play(1), kNoAudioError);
    EXPECT_EQ(r.play(1), 15);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(r.play(0), kNoAudioError);  // Music is unbounded
}

TEST(AudioHost, ByteLimitClosedOutputAndPauses) {
    MenuSoundRig r;
    EXPECT_EQ(text(r.play(1, 16'777'217)), "Audio source exceeds the supported byte limit or is empty.");
    EXPECT_EQ(r.play(0, 16'777'217), kNoAudioError);
    r.host.paused = true;
    ASSERT_EQ(r.play(2), kNoAudioError);
    EXPECT_TRUE(r.backend->started.back().controls->paused.load());
    ASSERT_EQ(r.play(0), kNoAudioError);
    EXPECT_FALSE(r.backend->started.back().controls->paused.load());

    AudioHost closed;
    EXPECT_EQ(text(play_menu_sound(closed, 1, AudioSource{}, false, false)),
              "Audio output is unavailable; retry the device explicitly.");
    EXPECT_EQ(closed.last_error, 16);
}

TEST(AudioHost, MutedGainsAndTheSweep) {
    MenuSoundRig r;
    r.host.settings[1] = {true, 80};
    ASSERT_EQ(r.play(1), kNoAudioError);
    EXPECT_EQ(r.voice(0).gain.load(), 0.0f);
    r.host.apply_settings({CategorySetting{}, CategorySetting{false, 50}, CategorySetting{}});
    EXPECT_EQ(r.voice(0).gain.load(), 0.5f);

    ASSERT_EQ(r.play(2), kNoAudioError);
    r.voice(0).drained = true;  // ended normally: leaves without an error
    EXPECT_EQ(poll_audio_output(r.host).voices, (std::array<std::uint64_t, 3>{0, 0, 1}));
    EXPECT_EQ(r.host.last_error, kNoAudioError);
    r.voice(1).status->store(2);
    EXPECT_EQ(poll_audio_output(r.host).last_error, 9);
    EXPECT_TRUE(r.host.voices.empty());

    ASSERT_EQ(r.play(0), kNoAudioError);
    r.backend->is_lost = true;
    const OutputStatus lost = poll_audio_output(r.host);
    EXPECT_EQ(lost.state, OutputState::Lost);
    EXPECT_EQ(lost.last_error, 1);
    EXPECT_TRUE(r.voice(2).stopped.load());
}

}  // namespace
}  // namespace kx::platform
