// The SDL2 output over SDL's dummy driver, which runs the audio callback on
// its own thread without a sound card: a short WAV plays to its end and
// leaves the voice list, and a source that cannot be decoded or looped is
// refused with its AudioError.
#include "kx/platform/sdl_audio.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "kx/testkit/wav.hpp"

namespace kx::platform {
namespace {

AudioSource wav_source(std::size_t frames) {
    std::vector<std::int16_t> samples(frames, 1000);
    auto bytes = testkit::write_wav(samples, testkit::WavFormat{});
    const std::uint64_t length = bytes.size();
    return AudioSource{std::make_shared<MemoryReader>(std::move(bytes)), length, AudioFormat::Wav};
}

TEST(SdlAudio, AShortSoundPlaysToItsEndOnTheDummyDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioHost host(sdl_audio_backend());
    host.open();
    ASSERT_EQ(host.state, OutputState::Open) << int(host.last_error);

    ASSERT_EQ(play_menu_sound(host, 1, wav_source(441), false, false), kNoAudioError);
    ASSERT_EQ(host.voices.size(), 1u);
    EXPECT_FALSE(host.voices[0].voice.controls().paused.load());
    for (int i = 0; i < 300 && !host.voices.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        poll_audio_output(host);
    }
    EXPECT_TRUE(host.voices.empty());
    EXPECT_EQ(host.last_error, kNoAudioError);

    const std::vector<std::uint8_t> junk(64, 0x41);
    EXPECT_EQ(play_menu_sound(host, 1, AudioSource{std::make_shared<MemoryReader>(junk), 64, AudioFormat::Wav}, false,
                              false),
              static_cast<std::uint8_t>(AudioError::Undecodable));
    EXPECT_EQ(play_menu_sound(host, 0, wav_source(441), false, true),
              static_cast<std::uint8_t>(AudioError::UnsupportedRequest));
}

}  // namespace
}  // namespace kx::platform
