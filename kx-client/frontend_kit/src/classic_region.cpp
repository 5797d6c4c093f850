// The original-look pages' region and picture placement.
#include "kx/client/frontend_kit/classic_region.hpp"

#include <cmath>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

// Prepares the areas pages draw in, a black child over the root's whole rectangle and clipped
// children that carry the classic style, and places pictures on whole physical pixels.
ui::Ui black_central_panel(ui::Ui& root) {
    const ui::Rect whole = root.max_rect();
    root.painter().rect_filled(whole, ui::CornerRadius{}, ui::Color32::kBlack);
    return ui::child_region(root, ui::Id::from_text("central-panel"), whole);
}

ui::Ui classic_region(ui::Ui& parent, std::string_view id, ui::Rect rect) {
    ui::Ui child = ui::child_region(parent, ui::Id::from_text(id), rect, {.clip = true});
    frontend_ui::apply_classic_style(child);
    return child;
}

void paint_image_pixel_snapped(const ui::Ui& ui, const ui::TextureHandle& texture, ui::Pos2 at) {
    const float ppp = ui.ctx().pixels_per_point();
    const ui::ImageSize s = texture.size();
    // Rounds in physical pixels and converts back to points: at 1.5 pixels per point, x = 10.3 is
    // 15.45 pixels, snaps to 15 and becomes 10. The size below is divided by the same factor, so
    // one texel covers one pixel.
    const ui::Pos2 snapped{std::round(at.x * ppp) / ppp, std::round(at.y * ppp) / ppp};
    ui.painter().image(
        texture.id(),
        ui::Rect::from_min_size(snapped, {static_cast<float>(s.width) / ppp, static_cast<float>(s.height) / ppp}),
        {{0, 0}, {1, 1}}, ui::Color32::from_rgb(255, 255, 255));
}

}  // namespace kx::client::frontend
