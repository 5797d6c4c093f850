// Fuzz target: a user's own sound. The WAV check reads only chunk headers;
// whatever it accepts is decoded once as speech cue input over the bounded
// readers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/platform/audio.hpp"

namespace platform = kx::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto info = kx::client::bank_library::wav::validate_pcm_wav(input);
    if (info) {
        KX_CHECK(info->frames > 0 && info->channels >= 1 && info->channels <= 8, "an accepted WAV has frames");
    }
    // The decoder sees every input, accepted by the check or not.
    std::vector<std::uint8_t> bytes(input.begin(), input.end());
    const std::uint64_t length = bytes.size();
    auto source = platform::AudioSource{std::make_shared<platform::MemoryReader>(std::move(bytes)), length,
                                        platform::AudioFormat::Wav};
    if (auto checked = platform::validate_cue_input(platform::AudioCategory::Speech, source)) {
        auto decoder = platform::open_checked_decoder(platform::AudioCategory::Speech, *checked);
        KX_CHECK(decoder.has_value(), "a checked cue opens again");
        for (int i = 0; i < 4096 && decoder->next(); ++i) {}
    }
    return 0;
}
