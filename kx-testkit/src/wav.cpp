/*
 * Writes 16-bit PCM samples as a WAV file in memory and generates a fading square wave to fill
 * one. synth_tone produces a single channel, and write_wav takes samples in the order they are to
 * be stored.
 */
#include "kx/testkit/wav.hpp"

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::vector<std::uint8_t> write_wav(std::span<const std::int16_t> samples, const WavFormat& format) {
    // Counts the samples of all channels together, two bytes each.
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data_bytes);
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    // Counts what follows this field: 4 bytes of form type, 24 of format chunk and 8 of data
    // header make 36. With 100 samples it is 236.
    base::put_u32le(out, 36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    base::put_u32le(out, 16);
    base::put_u16le(out, 1);  // PCM
    base::put_u16le(out, format.channels);
    base::put_u32le(out, format.sample_rate);
    base::put_u32le(out, format.sample_rate * format.channels * 2);
    base::put_u16le(out, static_cast<std::uint16_t>(format.channels * 2));
    base::put_u16le(out, 16);
    tag("data");
    base::put_u32le(out, data_bytes);
    for (std::int16_t s : samples) base::put_u16le(out, static_cast<std::uint16_t>(s));
    return out;
}

std::vector<std::int16_t> synth_tone(std::uint32_t sample_rate, std::uint32_t milliseconds, std::uint32_t hz,
                                     std::uint32_t second_hz, std::int16_t peak) {
    // Computed in 64 bits so the product cannot overflow: 44100 Hz for 500 ms gives 22050 samples.
    const std::uint64_t count = std::uint64_t{sample_rate} * milliseconds / 1000;
    std::vector<std::int16_t> out;
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // A non-zero second pitch takes over at the halfway point. The sign flips every half
        // period: 1000 Hz at a rate of 8000 gives four high samples, then four low.
        const std::uint64_t pitch = (second_hz != 0 && 2 * i >= count) ? second_hz : hz;
        // Position within the period in units of 1 / sample_rate periods.
        const bool high = pitch != 0 && (i * pitch * 2 / sample_rate) % 2 == 0;
        // Falls in a straight line from peak at the first sample to peak / count at the last. A
        // count of zero never reaches this division.
        const std::int64_t level =
            std::int64_t{peak} * static_cast<std::int64_t>(count - i) / static_cast<std::int64_t>(count);
        out.push_back(static_cast<std::int16_t>(high ? level : -level));
    }
    return out;
}

}  // namespace kx::testkit
