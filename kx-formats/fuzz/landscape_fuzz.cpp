// Fuzz target: LND landscapes and their embedded images. Built by
// scripts/fuzz.
#include "kx/formats/landscape.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

// Parses the input as a landscape, then samples its images, both placement lists and the two
// names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile unsigned sink = 0;
    auto landscape = LandscapeRecord::parse(Bytes(data, size));
    if (!landscape) {
        (void)landscape.error().to_string();
        return 0;
    }
    for (const auto& image : landscape->images) {
        // Takes every seventh row and just its two end bytes: height 20 gives rows 0, 7 and 14.
        // This keeps large pictures quick while still touching both ends of a row.
        for (std::uint32_t y = 0; y < image.height; y += 7) {
            const auto row = image.row_at(static_cast<std::uint16_t>(y));
            // An empty row has no front or back to read.
            if (row && !row->empty()) sink = sink + row->front() + row->back();
        }
    }
    for (const auto* list : {&landscape->placements0, &landscape->placements1})
        for (std::size_t i = 0; i < list->count; ++i) sink = sink + list->at(i).first;
    for (std::uint8_t b : landscape->name0) sink = sink + b;
    for (std::uint8_t b : landscape->name1) sink = sink + b;
    return 0;
}
