// The SDL2 output over SDL's dummy driver, which runs the audio callback on
// its own thread without a sound card: a short WAV plays to its end and
// leaves the voice list, a looped one plays again and again until stopped,
// and a source that cannot be decoded or looped is refused with its
// AudioError.
#include "kx/platform/sdl_audio.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "kx/platform/repeated_source.hpp"
#include "kx/testkit/wav.hpp"

namespace kx::platform {
namespace {

std::vector<std::uint8_t> wav_bytes(std::size_t frames) {
    std::vector<std::int16_t> samples(frames, 1000);
    return testkit::write_wav(samples, testkit::WavFormat{});
}

AudioSource wav_source(std::size_t frames) {
    auto bytes = wav_bytes(frames);
    const std::uint64_t length = bytes.size();
    return AudioSource{std::make_shared<MemoryReader>(std::move(bytes)), length, AudioFormat::Wav};
}

// Counts the bytes the output thread has read, so a test sees how often the
// file was decoded from its start.
struct CountingReader final : AudioReader {
    explicit CountingReader(std::vector<std::uint8_t> bytes) : inner(std::move(bytes)) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override {
        auto got = inner.read(buffer);
        if (got) bytes_read.fetch_add(*got, std::memory_order_relaxed);
        return got;
    }
    std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override { return inner.seek(target); }

    MemoryReader inner;
    std::atomic<std::uint64_t> bytes_read{0};
};

// Opens as the frame does: started, then polled until the thread answers.
void open_dummy(AudioHost& host) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    host.open();
    for (int i = 0; i < 2000 && host.pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        poll_audio_output(host);
    }
    ASSERT_EQ(host.state, OutputState::Open) << int(host.last_error);
}

TEST(SdlAudio, AShortSoundPlaysToItsEndOnTheDummyDevice) {
    AudioHost host(sdl_audio_backend());
    open_dummy(host);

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
    EXPECT_EQ(
        play_menu_sound(host, 1, AudioSource{std::make_shared<MemoryReader>(junk), 64, AudioFormat::Wav}, false, false),
        static_cast<std::uint8_t>(AudioError::Undecodable));
}

// A 10 ms sound looped on Music outlives a single play of the same sound,
// is decoded from its start again and again, reports no error while it
// loops, and leaves the list only when an exclusive start stops it.
TEST(SdlAudio, ALoopedSoundRepeatsUntilItIsStopped) {
    AudioHost host(sdl_audio_backend());
    open_dummy(host);

    auto bytes = wav_bytes(441);
    const std::uint64_t length = bytes.size();
    auto reader = std::make_shared<CountingReader>(std::move(bytes));
    ASSERT_EQ(play_menu_sound(host, 0, AudioSource{reader, length, AudioFormat::Wav}, false, true), kNoAudioError);
    ASSERT_EQ(play_menu_sound(host, 0, wav_source(441), false, false), kNoAudioError);
    ASSERT_EQ(host.voices.size(), 2u);
    for (int i = 0; i < 300 && (host.voices.size() > 1 || reader->bytes_read.load() < 5 * length); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        poll_audio_output(host);
    }
    ASSERT_EQ(host.voices.size(), 1u);  // the single play has ended, the loop goes on
    EXPECT_GE(reader->bytes_read.load(), 5 * length);
    EXPECT_EQ(host.voices[0].voice.controls().status->load(), 0);
    EXPECT_FALSE(host.voices[0].voice.controls().drained.load());
    EXPECT_EQ(host.last_error, kNoAudioError);

    ASSERT_EQ(play_menu_sound(host, 0, wav_source(441), true, false), kNoAudioError);
    ASSERT_EQ(host.voices.size(), 1u);
    EXPECT_FALSE(host.voices[0].voice.controls().stopped.load());  // the new, single voice
}

// A looping file is read again from its start, so its declared length must
// lie within 1 byte to 256 MiB; an undecodable one is refused as a single
// play would be.
TEST(SdlAudio, ALoopedSourceOutsideItsBoundsIsRefused) {
    AudioHost host(sdl_audio_backend());
    open_dummy(host);
    const struct {
        std::uint64_t length;
        AudioError error;
    } cases[] = {
        {0, AudioError::ReadFailed}, {kLoopMaxBytes + 1, AudioError::ReadFailed}, {64, AudioError::Undecodable}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> junk(64, 0x41);
        EXPECT_EQ(
            play_menu_sound(host, 0, AudioSource{std::make_shared<MemoryReader>(junk), c.length, AudioFormat::Wav},
                            false, true),
            static_cast<std::uint8_t>(c.error))
            << c.length;
        EXPECT_EQ(host.last_error, static_cast<std::uint8_t>(c.error));
    }
    EXPECT_TRUE(host.voices.empty());
}

// SDL reports a device that went away with an event; the opening that
// holds it is lost, every voice stops and the device must be retried.
TEST(SdlAudio, ARemovedDeviceLosesTheOutput) {
    AudioHost host(sdl_audio_backend());
    open_dummy(host);
    ASSERT_EQ(play_menu_sound(host, 0, wav_source(48000), false, true), kNoAudioError);
    for (Uint32 id = 1; id <= 64; ++id) {  // whichever id the device was given
        SDL_Event removed{};
        removed.type = SDL_AUDIODEVICEREMOVED;
        removed.adevice.which = id;
        removed.adevice.iscapture = 0;
        SDL_PushEvent(&removed);
    }
    const OutputStatus status = poll_audio_output(host);
    EXPECT_EQ(status.state, OutputState::Lost);
    EXPECT_EQ(audio_error_text(static_cast<AudioError>(status.last_error)),
              "Audio output was lost. Retry your device.");
    EXPECT_TRUE(host.voices.empty());
    SDL_FlushEvent(SDL_AUDIODEVICEREMOVED);
}

}  // namespace
}  // namespace kx::platform
