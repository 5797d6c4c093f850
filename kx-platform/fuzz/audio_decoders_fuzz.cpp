// Fuzz target: original and user audio through the checked decoders: WAV,
// Ogg Vorbis and FLAC as cue input of each channel (the frontend's effect
// samples are Effects cues), and as a looping music source. The first byte
// picks the format, the channel, whether the sound loops and the length of
// the reads that drain it (one sample at a time, as a cue's first sample is
// taken, or blocks as the mixer asks for them, which decode whole frames
// straight into the mixer's buffer); the rest is the file. Whatever is
// accepted yields only finite samples within its budget. The decoders tell
// the format from the bytes, so the audio-decoders-ogg target is this entry
// point started from Ogg Vorbis seeds instead of WAV and FLAC ones.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/platform/audio.hpp"
#include "kx/platform/repeated_source.hpp"

namespace platform = kx::platform;

namespace {

// Enough samples to cross a few of the decoders' internal blocks (1,024
// frames each) and a short loop's restarts; every sample costs the checked
// source's checks, so a longer drain mostly slows the campaign down.
constexpr std::size_t kSampleLimit = 4'096;

// The read lengths of a drain: single samples through next(), odd lengths
// that split frames, and the mixer's blocks.
constexpr std::array<std::size_t, 4> kReadLengths{1, 3, 256, 1'024};

template <class Source>
void drain(Source& source, std::size_t length) {
    if (length == 1) {
        for (std::size_t i = 0; i < kSampleLimit; ++i) {
            const auto sample = source.next();
            if (!sample) break;
            KX_CHECK(std::isfinite(*sample), "a decoded sample is finite");
        }
        return;
    }
    std::vector<float> block(length);
    for (std::size_t drained = 0; drained < kSampleLimit;) {
        const std::size_t got = source.read(block);
        KX_CHECK(got <= block.size(), "a read fills at most its buffer");
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) KX_CHECK(std::isfinite(block[i]), "a decoded sample is finite");
        drained += got;
    }
}

void refused(platform::AudioError error) {
    KX_CHECK(!platform::audio_error_text(error).empty(), "a refusal has its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto format = static_cast<platform::AudioFormat>((data[0] & 3) % 3);
    const auto category = static_cast<platform::AudioCategory>(((data[0] >> 2) & 3) % 3);
    const bool loop = (data[0] & 0x10) != 0;
    const std::size_t read_length = kReadLengths[(data[0] >> 5) & 3];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    const std::uint64_t length = bytes.size();
    const platform::AudioSource source{std::make_shared<platform::MemoryReader>(std::move(bytes)), length, format};

    if (loop) {
        auto repeated = platform::RepeatedSource::open(platform::AudioCategory::Music, source);
        if (!repeated) return refused(repeated.error()), 0;
        drain(*repeated, read_length);
        return 0;
    }
    auto checked = platform::validate_cue_input(category, source);
    if (!checked) return refused(checked.error()), 0;
    auto decoder = platform::open_checked_decoder(category, *checked);
    KX_CHECK(decoder.has_value(), "a checked cue opens again");
    drain(*decoder, read_length);
    return 0;
}
