// Fuzz target: the frontend's bitmap and icon decoders, which the menu
// bundle and the frontend program targets reach only through inputs of a
// megabyte (their images have fixed sizes up to 640 × 480). Here the sizes
// come from the input, so the same decoders run on small images. Four bytes
// pick the decoder (menu bitmap, results bitmap, multiplayer bitmap of 4 or
// 8 bits, icon face), the width and the height (1 to 64) and the depth; the
// rest is the body. A decoded image holds four bytes a pixel of the size
// asked for; a refused one says why.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/frontend_menu/menu_bitmaps.hpp"

namespace fm = kx::client::frontend_menu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint16_t width = 1 + data[1] % 64;
    const std::uint16_t height = 1 + data[2] % 64;
    const std::uint16_t depth = (data[3] & 1) != 0 ? 8 : 4;
    const std::span<const std::uint8_t> body(data + 4, size - 4);
    std::expected<fm::MenuImage, std::string> image = std::unexpected(std::string());
    switch (data[0] % 4) {
        case 0: image = fm::menu_bitmap(7, width, height, body); break;
        case 1: image = fm::results_bitmap(7, width, height, body); break;
        case 2: image = fm::multiplayer_bitmap(7, width, height, depth, body); break;
        default:
            if (auto header = fm::icon_header(body)) {
                KX_CHECK(header->width >= 1 && header->width <= 32 && header->height >= 1 && header->height <= 32,
                         "an icon is 1 to 32 pixels a side");
                image = fm::icon_face(7, static_cast<std::uint16_t>(header->width),
                                      static_cast<std::uint16_t>(header->height), body);
            } else {
                KX_CHECK(!header.error().empty(), "a refused icon says why");
                return 0;
            }
            break;
    }
    if (!image) {
        KX_CHECK(!image.error().empty(), "a refused bitmap says why");
        return 0;
    }
    KX_CHECK(image->id == 7, "a bitmap keeps its id");
    KX_CHECK(image->pixels.size() == std::size_t{image->width} * image->height * 4,
             "a bitmap holds four bytes a pixel");
    if (data[0] % 4 != 3)
        KX_CHECK(image->width == width && image->height == height, "a bitmap has the size its profile asks for");
    return 0;
}
