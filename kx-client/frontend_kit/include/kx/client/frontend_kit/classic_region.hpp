// Placing the original-look pages' parts: the black page under a full-window
// page, a classic-styled child region exactly over a rectangle, and an
// original picture at its own pixel size.
#pragma once

#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class TextureHandle;
class Ui;
}  // namespace kx::ui

namespace kx::client::frontend {

// The whole region filled opaque black, and the page's "central-panel"
// child over all of it.
ui::Ui black_central_panel(ui::Ui& root);
// A child region exactly over the rectangle, clipped to its parent, in the
// classic style.
ui::Ui classic_region(ui::Ui& parent, std::string_view id, ui::Rect rect);
// A picture at its own pixel size, its corner on whole physical pixels so
// that the original pixels stay sharp.
void paint_image_pixel_snapped(const ui::Ui& ui, const ui::TextureHandle& texture, ui::Pos2 at);

}  // namespace kx::client::frontend
