// Fuzz target: stored Windows-1252 texts, decoded to UTF-8 and back, and
// UTF-8 input encoded.
#include "kx/formats/legacy_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"

using namespace kx::formats;

// Uses the input in two independent ways: as Windows-1252 to decode and encode back, and as UTF-8
// to encode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    volatile unsigned sink = 0;
    if (auto text = decode_windows1252(input)) {
        auto again = encode_windows1252(*text);
        // The round trip must give back the exact bytes, so two stored bytes may not decode to the
        // same character.
        KX_CHECK(again && std::ranges::equal(*again, input), "every decoded text encodes back to its bytes");
    } else {
        sink = sink + static_cast<unsigned>(to_string(text.error()).size() + debug_form(text.error()).size());
    }
    // The bytes are raw fuzzer input and need not be valid UTF-8, so the encoder has to cope with
    // broken sequences.
    if (auto bytes = encode_windows1252(std::string_view(reinterpret_cast<const char*>(data), size))) {
        sink = sink + static_cast<unsigned>(bytes->size());
    } else {
        sink = sink + static_cast<unsigned>(debug_form(bytes.error()).size());
    }
    return 0;
}
