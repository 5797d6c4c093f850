// Fuzz target: one-bit BMP files, with every served pixel byte touched.
#include "kx/formats/mono_bitmap.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile unsigned sink = 0;
    auto bitmap = MonoBitmap::parse(std::span<const std::uint8_t>(data, size));
    if (!bitmap) {
        sink = sink + static_cast<unsigned>(to_string(bitmap.error()).size());
        return 0;
    }
    for (std::uint8_t b : bitmap->pixels) sink = sink + b;
    // The last row ends inside the pixels.
    if (bitmap->height > 0) sink = sink + bitmap->pixels[bitmap->stride * bitmap->height - 1];
    return 0;
}
