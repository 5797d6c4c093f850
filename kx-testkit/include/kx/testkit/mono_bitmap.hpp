// Writer of one-bit Windows bitmaps with a 40-byte information header and a
// two-entry colour table. Fields can be overridden to build refused files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kx::testkit {

struct MonoBitmapFields {
    std::int32_t width = 4;
    std::int32_t height = 3;  // negative: rows stored top-down
    std::uint16_t bits_per_pixel = 1;
    std::uint32_t colours_used = 2;
    std::uint32_t important_colours = 0;
    std::uint32_t compression = 0;
    std::optional<std::uint32_t> image_size{};  // default: the computed pixel size
    std::uint32_t pixel_offset = 62;
    std::uint8_t pixel_fill = 0xA5;
    std::size_t extra_bytes = 0;  // appended after the pixels, counted in the file size
    // The two colour-table entries as 0x00RRGGBB (black then white by default;
    // swap them for a reversed palette).
    std::array<std::uint32_t, 2> colours = {0x000000, 0xFFFFFF};
    // The stored rows (stride bytes each, in storage order); empty writes
    // pixel_fill throughout.
    std::vector<std::uint8_t> pixels{};
};

std::vector<std::uint8_t> write_mono_bitmap(const MonoBitmapFields& fields = {});

}  // namespace kx::testkit
