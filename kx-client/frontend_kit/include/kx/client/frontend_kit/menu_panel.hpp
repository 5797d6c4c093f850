// The original frontend's resources as the original-look pages use them: the
// installed menu bundle (string tables, dialog templates, random names and
// the members carried over as they are), the menu bitmaps, icons and video
// previews as named textures, the cells of the three original image lists,
// the CD titles and the menu notice. One installation replaces it all in the
// frame that installs it (`install_menu_panel`).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/ui/context/textures.hpp"
#include "kx/ui/id.hpp"

namespace kx::client::frontend_menu {
struct MenuAssets;
struct MenuImage;
}  // namespace kx::client::frontend_menu
namespace kx::client::language {
struct LanguageDocument;
}

namespace kx::client::frontend {

namespace image_lists {
// One cell of an original image list: the bitmap holding it, its left edge,
// its size and the bitmap's full width, in pixels.
struct Cell {
    std::uint16_t bitmap = 0;
    std::uint16_t x = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bitmap_width = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};
using Cells = std::vector<Cell>;

// The three lists cut from the image-list bitmaps. A list whose bitmaps are
// not each there exactly once, at their size and with all their pixels,
// stays empty.
struct Lists {
    Cells a, b, c;
};
Lists cut(const std::vector<const frontend_menu::MenuImage*>& bitmaps);
}  // namespace image_lists

struct MenuPanel {
    // The installed bundle; none while no artwork is installed.
    std::shared_ptr<const frontend_menu::MenuAssets> bundle;
    // The chosen frontend language, written by the language loader; none: the base table.
    std::shared_ptr<const language::LanguageDocument> language;
    std::vector<std::string> cd_titles;
    // Empty while the original menu artwork is not installed.
    std::map<std::uint16_t, ui::TextureHandle> menu_images;
    std::map<std::uint16_t, ui::TextureHandle> icons;
    std::map<std::uint16_t, ui::TextureHandle> video_previews;
    image_lists::Lists lists;
    std::string notice;
    // The hub's home cards: (widget, card index), written by the cards.
    std::vector<std::pair<ui::Id, std::uint8_t>> hub_cards;

    bool installed() const { return bundle != nullptr; }
    // A frontend text by number: 3500, and every text while no language is
    // chosen, from the bundle's base table; else the language's (an empty
    // one counts as none).
    std::optional<std::string> frontend_string(std::uint16_t id) const;

    // Drops everything the bundle gave; the hub cards and language stay.
    void clear();
};

}  // namespace kx::client::frontend
