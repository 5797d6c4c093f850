// Painting the menu's artwork by name, fitted and optionally rotated, and the
// hand-drawn edge of paper panels and hub cards: a rounded rectangle whose
// points wander in and out by a repeatable noise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {
class Painter;
}

namespace kx::client::menu {

// Angles below this many degrees paint an upright image.
inline constexpr float kUprightDegrees = 0.01f;

// Fits the named artwork inside the rectangle keeping its aspect, centred
// (an artwork without a positive size fills the rectangle), and paints it
// tinted and turned about its centre; the painted rectangle, or none when the
// art map has no such name.
std::optional<ui::Rect> paint_menu_art(const ui::Painter& painter, const MenuArt& art, std::string_view name,
                                       ui::Rect rect, ui::Color32 tint, float degrees);
// One textured quad turned by `degrees` about the rectangle's centre.
void paint_rotated_image(const ui::Painter& painter, ui::TextureId texture, ui::Rect rect, ui::Rect uv,
                         ui::Color32 tint, float degrees);
// The rounded rectangle's outline, resampled to at most max(1.6a, 3) points
// apart and pushed along the direction from the centre by up to a.
std::vector<ui::Pos2> rough_outline_points(ui::Rect rect, std::uint32_t seed, float radius, float wobble);

// The artwork entry a page shows, chosen by name, with the images the page
// made from it. A new entry counts a new generation, by which work begun for
// the previous one is recognised as stale.
struct MenuArtSelection {
    std::string name;
    std::uint64_t generation = 0;
    std::optional<MenuImage> artwork;  // the entry's artwork, once the page took it
    std::vector<MenuImage> derived;    // images the page made from it
};
// Selects the entry `name` of the art map: its name is stored, a new
// generation counted and the cached artwork with its derived images dropped.
// An unknown name or the current one changes nothing. True when it changed.
bool select_menu_art(MenuArtSelection& selection, const MenuArt& art, std::string_view name);

}  // namespace kx::client::menu
