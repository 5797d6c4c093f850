// The menu panel: the cells of the original image lists, the frontend
// texts by number, and dropping what a bundle gave.
#include "kx/client/frontend_kit/menu_panel.hpp"

#include <array>
#include <span>

#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/menu_textures.hpp"
#include "kx/client/language/language_document.hpp"

namespace kx::client::frontend {

namespace image_lists {

namespace {

constexpr std::uint16_t kListA = 340;
constexpr std::uint16_t kListBWide = 341;
constexpr std::uint16_t kListC1 = 394;
constexpr std::uint16_t kListC2 = 395;
// List B's 52 strips after bitmap 341, in the order the original list holds them.
constexpr std::array<std::uint16_t, 52> kListBStrips{
    393, 342, 392, 354, 365, 376, 386, 389, 390, 391, 343, 344, 345, 346, 347, 348, 349, 350,
    351, 352, 353, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 366, 367, 368, 369, 370,
    371, 372, 373, 374, 375, 377, 378, 379, 380, 381, 382, 383, 384, 385, 387, 388,
};

struct Need {
    std::uint16_t id, width, height;
};

// The bitmap of that number when it is there exactly once, at exactly that
// size and with all its pixels.
bool usable(std::span<const frontend_menu::MenuImage* const> bitmaps, Need need) {
    const frontend_menu::MenuImage* found = nullptr;
    for (const frontend_menu::MenuImage* b : bitmaps) {
        if (b->id != need.id) continue;
        if (found) return false;
        found = b;
    }
    return found && found->width == need.width && found->height == need.height && frontend_menu::image_complete(*found);
}

void strip(Cells& out, std::uint16_t bitmap, std::uint16_t cells, std::uint16_t cell_width, std::uint16_t height,
           std::uint16_t bitmap_width) {
    for (std::uint16_t k = 0; k < cells; ++k)
        out.push_back({bitmap, static_cast<std::uint16_t>(cell_width * k), cell_width, height, bitmap_width});
}

}  // namespace

Lists cut(const std::vector<const frontend_menu::MenuImage*>& bitmaps) {
    Lists lists;
    if (usable(bitmaps, {kListA, 572, 18})) strip(lists.a, kListA, 26, 22, 18, 572);

    bool b_ok = usable(bitmaps, {kListBWide, 968, 18});
    for (std::uint16_t id : kListBStrips) b_ok = b_ok && usable(bitmaps, {id, 572, 18});
    if (b_ok) {
        strip(lists.b, kListBWide, 22, 44, 18, 968);
        for (std::uint16_t id : kListBStrips) strip(lists.b, id, 13, 44, 18, 572);
    }

    if (usable(bitmaps, {kListC1, 1320, 36}) && usable(bitmaps, {kListC2, 970, 36})) {
        strip(lists.c, kListC1, 30, 44, 36, 1320);
        strip(lists.c, kListC2, 22, 44, 36, 970);  // its last two pixel columns belong to no cell
    }
    return lists;
}

}  // namespace image_lists

std::optional<std::string> MenuPanel::frontend_string(std::uint16_t id) const {
    return language::frontend_string(bundle.get(), language.get(), id);
}

void MenuPanel::clear() {
    bundle.reset();
    cd_titles.clear();
    menu_images.clear();
    icons.clear();
    video_previews.clear();
    lists = {};
    notice.clear();
}

}  // namespace kx::client::frontend
