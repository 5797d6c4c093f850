#include "kx/testkit/image.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::size_t image_row_bytes(std::uint16_t width, bool eight_bit) {
    return eight_bit ? width : (static_cast<std::size_t>(width) + 7) / 8;
}

std::vector<std::uint8_t> write_image(const ImageSpec& spec) {
    std::vector<std::uint8_t> out;
    out.reserve(spec.name.size() + 32 + (spec.palette ? spec.palette->size() : 0) +
                std::max(spec.pixels.size(), image_row_bytes(spec.width, spec.eight_bit) * spec.height));
    for (char ch : {'I', 'M', 'G'}) out.push_back(static_cast<std::uint8_t>(ch));
    out.push_back(0x1A);
    base::put_u32le(out, 0);  // record length, patched below
    out.insert(out.end(), spec.name.begin(), spec.name.end());
    out.push_back(0);
    const std::uint16_t depth = static_cast<std::uint16_t>((spec.eight_bit ? 8 : 1) | (spec.palette ? 0x8000 : 0));
    base::put_u16le(out, depth);
    if (spec.palette) {
        base::put_u16le(out, static_cast<std::uint16_t>(spec.palette->size() / 3));
        base::put_bytes(out, *spec.palette);
    }
    base::put_u16le(out, spec.width);
    base::put_u16le(out, spec.height);
    if (spec.pixels.empty())
        out.resize(out.size() + image_row_bytes(spec.width, spec.eight_bit) * spec.height, 0);
    else
        base::put_bytes(out, spec.pixels);
    base::store_u32le(out.data() + 4, static_cast<std::uint32_t>(out.size()));
    return out;
}

void patch_u16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    base::store_u16le(bytes.data() + offset, value);
}

}  // namespace kx::testkit
