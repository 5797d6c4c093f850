// Fuzz target: a bitmap resource of the frontend program decoded for the
// menu art. A decoded bitmap has its header's width and height, opaque
// pixels, and is the same image when its rows are stored the other way up
// or when bytes follow its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/client/menu_art/frontend.hpp"

namespace frontend = kx::client::menu_art::frontend;

namespace {

// The same bitmap with the sign of its height and the order of its rows swapped.
std::vector<std::uint8_t> flipped(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    const std::uint32_t header = kx::base::load_u32le(bytes.data());
    const std::uint32_t width = kx::base::load_u32le(bytes.data() + 4);
    const auto height = static_cast<std::int32_t>(kx::base::load_u32le(bytes.data() + 8));
    const std::uint16_t bits = kx::base::load_u16le(bytes.data() + 14);
    std::size_t palette = 0;
    if (bits <= 8) {
        const std::uint32_t used = kx::base::load_u32le(bytes.data() + 32);
        palette = used == 0 ? std::size_t{1} << bits : used;
    }
    const std::size_t start = header + palette * 4;
    const std::size_t row = ((std::size_t{width} * bits + 31) / 8) / 4 * 4;
    const auto rows = static_cast<std::size_t>(std::abs(height));
    for (std::size_t r = 0; r < rows; ++r)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start + r * row), row,
                    out.begin() + static_cast<std::ptrdiff_t>(start + (rows - 1 - r) * row));
    kx::base::store_u32le(out.data() + 8, static_cast<std::uint32_t>(-height));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto image = frontend::decode_dib(bytes);
    if (!image) return 0;
    const std::uint32_t width = kx::base::load_u32le(data + 4);
    const auto height = static_cast<std::int32_t>(kx::base::load_u32le(data + 8));
    KX_CHECK(image->width == width && image->height == static_cast<std::size_t>(std::abs(height)),
             "a bitmap has its header's size");
    KX_CHECK(image->pixels.size() == image->width * image->height * 4, "a bitmap holds four bytes a pixel");
    for (std::size_t p = 3; p < image->pixels.size(); p += 4) KX_CHECK(image->pixels[p] == 255, "a bitmap is opaque");
    const auto other_way = frontend::decode_dib(flipped(bytes));
    KX_CHECK(other_way && *other_way == *image, "a bitmap is the same stored the other way up");
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0xA5);
    const auto padded = frontend::decode_dib(longer);
    KX_CHECK(padded && *padded == *image, "bytes after the rows change nothing");
    return 0;
}
