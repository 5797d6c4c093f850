// The icon number's picture.
#include "kx/client/menu_kit/menu_icon_source.hpp"

#include "kx/client/menu_kit/vector_icon.hpp"

namespace kx::client::menu {

// Turns an icon number into a vector icon for 1 to 49, or else into one frame of a horizontal
// strip found in `art`, and returns nullopt when the icon or strip is not there.
std::optional<MenuIconSource> menu_icon_source(const MenuArt& art, std::uint8_t icon) {
    if (icon >= 1 && icon <= 49) {
        if (const IconList* list = nation_icon(icon)) return VectorIcon{*list};
        return std::nullopt;
    }
    const bool first = icon < 30;
    const auto strip = art.find(first ? "394" : "395");
    if (strip == art.end()) return std::nullopt;
    const float frames = first ? 30.0f : 22.0f;
    // Icon 50 becomes frame 20 of 22, so its u runs from 20/22 to 21/22.
    const float frame = static_cast<float>(first ? icon : icon - 30);
    return SpriteIcon{strip->second.texture.id(), {{frame / frames, 0.0f}, {(frame + 1.0f) / frames, 1.0f}}};
}

}  // namespace kx::client::menu
