// Fuzz target: the terrain-code parsers (canonical, numeric, typed text and
// the C-locale reading of typed text).
#include "kx/content/terrain_code.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"

using namespace kx::content;

// Gives the same bytes to the four terrain-code parsers and checks their results against one
// another. Accepted values and some error texts feed the sink, while a broken rule fails a
// KX_CHECK.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    volatile unsigned sink = 0;
    const auto canonical = terrain_code::parse_canonical_terrain_code(input);
    if (canonical) {
        KX_CHECK(canonical->roughness_first <= 100 && canonical->roughness_second <= 100, "roughness is 0 to 100");
        sink = sink + canonical->shape;
    } else {
        sink = sink + static_cast<unsigned>(debug_form(canonical.error()).size());
    }
    if (auto numeric = terrain_code::parse_numeric_terrain_code(text)) sink = sink + *numeric;
    const auto typed = terrain_code::parse_text_terrain_code(input);
    if (typed) sink = sink + typed->shape;
    const auto c_locale = terrain_code::parse_c_locale_terrain_code(input);
    // Success passes, and so does an error of another kind, such as Empty or ContainsNul.
    KX_CHECK(c_locale || c_locale.error() != TextCodeError::UnprovedNonAsciiHex,
             "the C-locale reading never leaves a code unproved");
    // The check runs one way only: text that is not canonical may still be accepted as typed,
    // through the hash.
    if (canonical) KX_CHECK(typed && *typed == *canonical, "a canonical code types as itself");
    return 0;
}
