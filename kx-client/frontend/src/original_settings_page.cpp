// The original-look settings screen: the settings window drawn over the
// frontend backdrop at the original dialog's 636 × 431 points, centred in
// the window or scrolled in both directions when the window is smaller, and
// under it a strip of four buttons for the pages the original game did not
// have. Entering the screen on the Video options tab asks the window's lists
// to refresh.
#include "kx/client/frontend/original_settings_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/settings/settings_state.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/input_queries.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {

namespace {

constexpr ui::Vec2 kDialogSize{636, 431};
constexpr float kStripHeight = 22.0f;
constexpr ui::Color32 kStripFace{245, 245, 245, 255};

struct Extension {
    std::string_view label;
    float offset;
    std::uint8_t tab;
};
constexpr std::array<Extension, 4> kExtensions = {{
    {"Audio levels and device", 0, kAudioLevelsTab},
    {"Display size and framing", 160, kDisplayTab},
    {"Music order tools", 320, kMusicOrderTab},
    {"Data and controls", 480, kDataTab},
}};
constexpr float kExtensionWidth = 154.0f;

// Entering the page on the first tab, or the window coming back into
// focus, asks the window's lists to load again.
void note_refresh(SettingsState& s, const ui::Context& ctx) {
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    const bool entered = !s.last_drawn_frame || *s.last_drawn_frame + 1 != frame;
    if (s.window_page == 0 && (entered || ui::window_focus_gained(ctx))) s.refresh_requested = true;
    s.last_drawn_frame = frame;
}

void extension_strip(SettingsState& settings, ui::Ui& content, ui::Pos2 dialog) {
    const ui::Rect strip = ui::Rect::from_min_size(dialog + ui::Vec2{0, kDialogSize.y}, {kDialogSize.x, kStripHeight});
    ui::Ui region = frontend::classic_region(content, "original-settings-extensions", strip);
    frontend::paint_classic_bevel(region.painter(), strip, false, kStripFace);
    for (const Extension& e : kExtensions) {
        const ui::Rect rect =
            ui::Rect::from_min_size(strip.min + ui::Vec2{e.offset, 0}, {kExtensionWidth, kStripHeight});
        const ui::Response r = frontend::selectable_button(region, rect, {"original-settings-extension", e.label},
                                                           e.label, true, settings.window_page == e.tab);
        region.ctx().edit_accessible_node(
            r.id, [](ui::AccessNode& n) { n.description = "Additional setting, not part of the original game."; });
        if (r.clicked) settings.window_page = e.tab;
    }
}

}  // namespace

bool original_settings_page(const OriginalSettingsView& view, ui::Ui& root) {
    if (!view.shown) return false;
    const auto backdrop = view.panel.menu_images.find(frontend::kBackdropImage);
    if (backdrop == view.panel.menu_images.end()) return false;
    const ui::Context& ctx = root.ctx();
    note_refresh(view.settings, ctx);

    ui::Ui panel = frontend::black_central_panel(root);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    ui::ScrollArea(scroll).show(panel, [&](ui::Ui& content) {
        const ui::Vec2 size{std::max(content.available_width(), kDialogSize.x),
                            std::max(content.available_height(), kDialogSize.y + kStripHeight)};
        const ui::Rect area = content.reserve(size);
        // Centred, but never so low that the strip leaves the content.
        const float free_y = std::max(size.y - kDialogSize.y, 0.0f);
        const ui::Pos2 dialog{area.min.x + std::floor(std::max(size.x - kDialogSize.x, 0.0f) / 2.0f),
                              area.min.y + std::min(std::floor(free_y / 2.0f), size.y - kDialogSize.y - kStripHeight)};
        frontend::paint_image_pixel_snapped(content, backdrop->second, dialog);
        ui::Ui window =
            frontend::classic_region(content, "original-settings", ui::Rect::from_min_size(dialog, kDialogSize));
        view.settings_tabs(window, dialog);
        extension_strip(view.settings, content, dialog);
    });
    view.release_sample_preview();
    return true;
}

}  // namespace kx::client::desktop
