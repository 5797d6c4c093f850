// The menu panel's installation: cells, CD order, tables, textures, notice
// and, the first time artwork arrives on the home page, the home focus.
#include "kx/client/frontend/menu_panel_install.hpp"

#include <array>

#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/menu_textures.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::frontend {

namespace {

// The home action a hub card stands for.
constexpr std::array<HomeAction, 4> kCardActions{HomeAction::Play, HomeAction::Multiplayer, HomeAction::Library,
                                                 HomeAction::Settings};
constexpr std::uint8_t kNone = 255;

void choose_first_focus(const MenuPanelInstallView& view, const ui::Context& ctx) {
    HomeFlags& home = view.home;
    if (!view.home_page_idle() || home.about_open || home.help_open || home.help_at_start) return;
    if (home.focus_request != kNone || home.focus != kNone) return;
    const std::optional<ui::Id> focused = ctx.focused();
    if (focused) {
        for (const auto& [id, card] : view.panel.hub_cards) {
            if (id != *focused) continue;
            home.focus = static_cast<std::uint8_t>(kCardActions[card & 3u]);
            return;
        }
    }
    home.focus_request = 0;  // Play, or the quick-play item chosen last
}

}  // namespace

void install_menu_panel(const MenuPanelInstallView& view, const ui::Context& ctx,
                        std::shared_ptr<const frontend_menu::MenuAssets> incoming, std::string notice) {
    MenuPanel& panel = view.panel;
    const bool first = panel.menu_images.empty();
    const frontend_menu::MenuAssets empty;
    const frontend_menu::MenuAssets& assets = incoming ? *incoming : empty;

    panel.lists = image_lists::cut(frontend_menu::image_list_bitmaps(assets));
    panel.cd_titles = assets.cd_titles.value_or(std::vector<std::string>{});
    view.cd_titles = panel.cd_titles;
    view.load_cd_order();
    // The tables and carried-over members are read through the bundle.
    panel.bundle = incoming ? std::move(incoming) : std::make_shared<const frontend_menu::MenuAssets>();
    frontend_menu::MenuTextures textures = frontend_menu::make_menu_textures(assets, ctx);
    panel.icons = std::move(textures.icons);
    panel.video_previews = std::move(textures.video_previews);
    panel.menu_images = std::move(textures.menu);
    panel.notice = std::move(notice);
    if (first) choose_first_focus(view, ctx);
}

}  // namespace kx::client::frontend
