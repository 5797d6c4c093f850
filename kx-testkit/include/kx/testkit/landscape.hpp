// Writes LND landscapes from plain values: header, placement lists, four
// embedded IMG records and the two theme-folder names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kx::testkit {

struct LandscapeSpec {
    std::uint32_t width = 1920;
    std::uint32_t height = 696;
    std::uint32_t border_word = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placements0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placements1;
    std::array<std::vector<std::uint8_t>, 4> images;  // complete IMG records (or any bytes)
    std::string name0;
    std::string name1;
};

std::vector<std::uint8_t> write_landscape(const LandscapeSpec& spec);

// The layout this system's generated landscapes use: an 8-bit 1920 × 696
// picture with a palette, two 1-bit 1920 × 696 images and a 1-bit 240 × 87
// image, with a few placements and both folder names. Pixels follow a simple
// deterministic pattern.
LandscapeSpec generated_landscape();

}  // namespace kx::testkit
