// Writer of one-bit BMP files.
#include "kx/testkit/mono_bitmap.hpp"

#include <cstdlib>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::vector<std::uint8_t> write_mono_bitmap(const MonoBitmapFields& f) {
    using namespace kx::base;
    const std::uint64_t width = f.width > 0 ? static_cast<std::uint64_t>(f.width) : 0;
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(f.height)));
    const std::uint64_t stride = (width + 31) / 32 * 4;
    const std::uint64_t pixel_size = stride * rows;

    std::vector<std::uint8_t> out;
    put_u8(out, 'B');
    put_u8(out, 'M');
    put_u32le(out, 0);  // file size, patched below
    put_u16le(out, 0);
    put_u16le(out, 0);
    put_u32le(out, f.pixel_offset);
    put_u32le(out, 40);
    put_u32le(out, static_cast<std::uint32_t>(f.width));
    put_u32le(out, static_cast<std::uint32_t>(f.height));
    put_u16le(out, 1);
    put_u16le(out, f.bits_per_pixel);
    put_u32le(out, f.compression);
    put_u32le(out, f.image_size.value_or(static_cast<std::uint32_t>(pixel_size)));
    put_u32le(out, 2835);
    put_u32le(out, 2835);
    put_u32le(out, f.colours_used);
    put_u32le(out, f.important_colours);
    // Colour table: black, white.
    put_u32le(out, f.colours[0]);
    put_u32le(out, f.colours[1]);
    if (f.pixel_offset > out.size()) out.resize(f.pixel_offset, 0);
    if (f.pixels.empty())
        out.insert(out.end(), static_cast<std::size_t>(pixel_size), f.pixel_fill);
    else
        out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    out.insert(out.end(), f.extra_bytes, 0);
    store_u32le(out.data() + 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

}  // namespace kx::testkit
