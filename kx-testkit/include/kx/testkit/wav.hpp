// Writer of RIFF WAVE files holding 16-bit PCM, and a short synthetic tone
// to put in them. The tone is integer arithmetic only, so the bytes are the
// same on every machine.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kx::testkit {

struct WavFormat {
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 11025;
};

// "RIFF", the "fmt " chunk (PCM, 16 bits a sample) and the "data" chunk with
// the interleaved samples.
std::vector<std::uint8_t> write_wav(std::span<const std::int16_t> samples, const WavFormat& format = {});

// A square wave of the given pitch that fades out linearly over its length,
// with a second tone of `second_hz` (0 for none) in its second half.
std::vector<std::int16_t> synth_tone(std::uint32_t sample_rate, std::uint32_t milliseconds, std::uint32_t hz,
                                     std::uint32_t second_hz = 0, std::int16_t peak = 8000);

}  // namespace kx::testkit
