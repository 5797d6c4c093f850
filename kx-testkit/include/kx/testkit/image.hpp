// Writes IMG records (1- or 8-bit, with or without a palette) from plain
// values. Fields are written as given, so a test can also build records the
// reader must refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::testkit {

struct ImageSpec {
    std::string name;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    bool eight_bit = true;
    // RGB triples; present writes the palette flag, the count and the entries.
    std::optional<std::vector<std::uint8_t>> palette;
    // Rows as stored, top to bottom; empty writes zero pixels of the right size.
    std::vector<std::uint8_t> pixels;
};

std::size_t image_row_bytes(std::uint16_t width, bool eight_bit);
std::vector<std::uint8_t> write_image(const ImageSpec& spec);

// Overwrites a little-endian u16 at an offset.
void patch_u16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);

}  // namespace kx::testkit
