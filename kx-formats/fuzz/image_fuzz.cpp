// Fuzz target: IMG records, alone and in sequence.
#include "kx/formats/image.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

namespace {

// Touches every served byte so a view that ran past the input is caught.
unsigned walk(const ImageRecord& image) {
    unsigned sum = 0;
    // Runs one row past the last to ask for a row outside the picture. The 32-bit counter lets the
    // loop end at height 65535, where a 16-bit one would wrap to 0.
    for (std::uint32_t y = 0; y <= image.height; ++y) {
        const auto row = image.row_at(static_cast<std::uint16_t>(y));
        if (!row) continue;
        for (std::uint8_t b : *row) sum += b;
        sum += image.index_at(0, static_cast<std::uint16_t>(y)).value_or(0);
        // At width 0 the cast turns -1 into 65535, a column outside the picture, and value_or
        // makes a refused lookup count as 0.
        sum += image.index_at(static_cast<std::uint16_t>(image.width - 1), static_cast<std::uint16_t>(y)).value_or(0);
    }
    if (image.palette)
        for (std::uint8_t b : *image.palette) sum += b;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    if (auto one = ImageRecord::parse(input))
        sink = sink + walk(*one);
    else
        (void)one.error().to_string();
    Bytes rest = input;
    // Each pass parses what the one before left over; the cap of 64 bounds the work on a long run
    // of tiny records.
    for (int i = 0; i < 64 && !rest.empty(); ++i) {
        auto next = ImageRecord::parse_prefix(rest);
        if (!next) break;
        sink = sink + walk(next->first);
        rest = next->second;
    }
    return 0;
}
