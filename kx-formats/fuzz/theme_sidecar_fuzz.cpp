// Fuzz target: a theme's friction and water-colour text files.
#include "kx/formats/theme_sidecar.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

// Tries the whole input as a friction file and then again as a water-colour file, whatever the
// first attempt gave, adding either the parsed values or the length of the error text to the sink.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    volatile unsigned sink = 0;
    if (auto friction = theme_sidecar::parse_friction(input))
        sink = sink + static_cast<unsigned>(friction->friction);
    else
        sink = sink + static_cast<unsigned>(to_string(friction.error()).size());
    if (auto colour = theme_sidecar::parse_water_colour(input))
        sink = sink + (*colour)[0] + (*colour)[1] + (*colour)[2];
    else
        sink = sink + static_cast<unsigned>(to_string(colour.error()).size());
    return 0;
}
