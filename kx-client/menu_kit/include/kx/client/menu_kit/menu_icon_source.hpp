// A player's icon number as something to paint: one of the 49 built-in
// vector icons, or a frame of the artwork's two icon strips ("394" with 30
// frames for the numbers below 30, "395" with 22 from 30 on).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::client::menu {

struct IconPrimitive;

struct VectorIcon {
    std::span<const IconPrimitive> primitives;
};
struct SpriteIcon {
    ui::TextureId texture;
    ui::Rect uv;
};
using MenuIconSource = std::variant<VectorIcon, SpriteIcon>;

// Numbers above 51 give a rectangle at or past the right end of "395"; the
// painter then shows nothing of the strip.
std::optional<MenuIconSource> menu_icon_source(const MenuArt& art, std::uint8_t icon);

}  // namespace kx::client::menu
