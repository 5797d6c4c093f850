// Writers of legacy terrain records, RLE thumbnails and the start-terrain
// library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::testkit {

// One run of a thumbnail: a fill of `count` copies of values[0], or a literal
// run of the bytes in `values` (count is then values.size()).
struct RleRun {
    bool fill = true;
    std::uint8_t count = 0;
    std::vector<std::uint8_t> values;
};

// The runs with the 8-byte header (stream length, decoded length 1160).
std::vector<std::uint8_t> write_rle_thumbnail(const std::vector<RleRun>& runs);
// A thumbnail that decodes to 1160 copies of `value` (ten fills of 116).
std::vector<std::uint8_t> write_uniform_thumbnail(std::uint8_t value);

struct LegacyTerrainFields {
    std::array<std::uint8_t, 2> modes = {1, 0};
    std::array<std::uint32_t, 5> generator_words = {1, 2, 3, 4, 5};
    std::array<std::string, 5> names = {"Alpha", "", "Gamma", "Delta", ""};
    std::uint8_t graphic_flag = 0;
    // Flag 0: the thumbnail block written after its length word. Empty means
    // write_uniform_thumbnail(0).
    std::vector<std::uint8_t> thumbnail;
    // Flag 1: the stated dimensions and the packed mask (filled with
    // mask_fill to 167,040 bytes when left empty).
    std::uint16_t mask_width = 1920;
    std::uint16_t mask_height = 696;
    std::vector<std::uint8_t> mask;
    std::uint8_t mask_fill = 0xF0;
};

std::vector<std::uint8_t> write_legacy_terrain(const LegacyTerrainFields& fields);

// Header word 340, the file length, then the records as given.
std::vector<std::uint8_t> write_start_terrain_library(const std::vector<std::vector<std::uint8_t>>& records);

}  // namespace kx::testkit
