// The frontend frame router. It decides and the pages draw: the frame-wide
// steps run first, in a fixed order, then the frame goes to exactly one page
// and the first page that says it drew ends the frame. Every screen no page
// took goes to the page host.
#include "kx/client/desktop/frontend_frame.hpp"

#include <cmath>

#include "kx/client/desktop/data_artwork.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/running_match.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/audio_status.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

using desktop::DesktopPage;

constexpr ui::Duration kJobRepaint{0, 100'000'000};

// The page area; without a rectangle it is the rest of the root region and,
// like the root, unbounded below.
ui::Ui page_area(ui::Ui& root, std::optional<ui::Rect> rect) {
    return ui::child_region(root, ui::Id::from_text("central-panel"), rect);
}

bool has_image(const FrontendState& f, std::uint16_t image) { return f.panel.menu_images.contains(image); }

// Step 11: the pages chosen by the screen itself.
bool draw_screen_page(desktop::DesktopShell& shell, ui::Ui& root) {
    FrontendState& f = shell.frontend;
    FramePages& pages = *f.pages;
    const DesktopPage page = shell.route().page;
    if (page == DesktopPage::Setup) {
        if (!has_image(f, kSetupImage)) return false;
        const std::optional<std::uint8_t> ready = pages.restore_last_setup(shell);
        if (!ready || !pages.local_setup_host(shell, root, *ready)) return false;
        more_setup_options_modal(shell, root);
        return true;
    }
    // Leaving Setup closes its modal.
    more_setup_options_modal(shell, root);
    if (page != DesktopPage::Home) return false;
    HomeFlags& home = f.home;
    if (home.help_at_start && !home.about_open) {
        home.help_open = true;
        home.help_first_frame = true;
        home.help_at_start = false;
        home.focus = 255;
    }
    if (home.help_open) return pages.portable_client_help_page(shell, root);
    if (home.about_open) return pages.original_about_page(shell, root);
    if (f.panel.menu_images.empty()) return false;
    return pages.home_host(shell, root);
}

// Steps 12 to 15: the pages that look at the screen themselves.
bool draw_remaining_pages(desktop::DesktopShell& shell, ui::Ui& root) {
    FramePages& pages = *shell.frontend.pages;
    const desktop::PageRoute route = shell.route();
    if (pages.original_team_page(shell, root)) return true;
    const bool scheme_editor =
        route.shows_editor(shell::EditorKind::Options) || route.shows_editor(shell::EditorKind::Weapons);
    if (scheme_editor && has_image(shell.frontend, kBackdropImage) && pages.scheme_editor_host(shell, root))
        return true;
    if (pages.terrain_browser_page(shell, root) || pages.original_bank_page(shell, root) ||
        pages.original_settings_page(shell, root))
        return true;
    return route.page == DesktopPage::Multiplayer && pages.original_multiplayer_team_page(shell, root);
}

// Step 16.
void draw_page_host(desktop::DesktopShell& shell, ui::Ui& root) {
    const DesktopPage page = shell.route().page;
    std::optional<ui::Ui> area;
    if (page != DesktopPage::ScenePreview && page != DesktopPage::ResourceViewer)
        area = draw_menu_backdrop(shell, root);
    if (!area) area = draw_plain_page_area(root);
    shell.frontend.pages->results_summary_page(shell, *area);
    shell.frontend.pages->scheme_back_dialogs(shell, root);
}

}  // namespace

ui::Ui draw_plain_page_area(ui::Ui& root) { return page_area(root, std::nullopt); }

std::optional<ui::Ui> draw_menu_backdrop(desktop::DesktopShell& shell, ui::Ui& root) {
    const auto it = shell.frontend.panel.menu_images.find(kBackdropImage);
    if (it == shell.frontend.panel.menu_images.end()) return std::nullopt;
    const ui::Rect available = root.max_rect();
    const ui::ImageSize size = it->second.size();
    // Centred on whole physical pixels, so that the original pixels stay sharp.
    const float ppp = root.ctx().pixels_per_point();
    const ui::Vec2 extent{static_cast<float>(size.width) / ppp, static_cast<float>(size.height) / ppp};
    const ui::Pos2 centred = available.center() - extent * 0.5f;
    const ui::Pos2 snapped{std::round(centred.x * ppp) / ppp, std::round(centred.y * ppp) / ppp};
    const ui::Rect image = ui::Rect::from_min_size(snapped, extent);
    root.painter().image(it->second.id(), image, ui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}},
                         ui::Color32::from_rgb(255, 255, 255));
    return page_area(root, image.shrink(8.0f));
}

namespace {

void route_frontend_frame(desktop::DesktopShell& shell, ui::Ui& root) {
    const ui::Context& ctx = root.ctx();
    FrontendState& f = shell.frontend;
    ++f.passes;
    f.drawn_screen = kNoScreenDrawn;
    shell.stamp_menu_clock(ctx);
    apply_ui_display_choice(shell.display, ctx);
    apply_comfort_choice(ctx, shell.comfort, shell.text_scale);
    // The match reads reduced flashing per frame, as the comfort record has it.
    hotseat_match::presentation::set_reduce_flashing_setting(shell.comfort.flashing);
    // The root region took the style before the step; this frame's pages
    // already draw with the rescaled one.
    root.set_style(ctx.style());
    frame_audio_status(shell, ctx);
    desktop::save_pending_battle_setup(shell, f.pages->last_setup);
    if (f.pages->automatic_demonstration(shell, root)) return;
    controller_repaint_cadence(shell, ctx);

    const DesktopPage page = shell.route().page;
    // The settings window's samples end with their page and with the folder they came from.
    desktop::release_sample_preview(shell);
    if (page == DesktopPage::Match || page == DesktopPage::Results) {
        draw_running_match(shell, root);
        return;
    }
    frame_data_and_artwork(shell, ctx);
    // Opening the setup, the team pages or the network pages asks for the
    // saved teams once: a joiner offers them before Play was ever opened.
    if (page == DesktopPage::Setup || page == DesktopPage::Multiplayer ||
        shell.route().shows_editor(shell::EditorKind::Teams))
        shell.request_saved_teams();
    if (page == DesktopPage::Setup || shell.route().shows_editor(shell::EditorKind::Teams) ||
        shell.route().shows_editor(shell::EditorKind::SoundBanks))
        shell.request_saved_banks();
    if (shell.data_job_running || !shell.source_worker.idle()) {
        ctx.request_repaint_after(kJobRepaint);
        ctx.set_cursor_wait();
    }
    // The exit confirmation, drawn by the shell after this, keeps the keys.
    const bool confirming = shell.services->exit_confirmation_open(shell);
    if (!confirming) {
        if (f.pages->draw_frontend_pages(shell, root)) return;
        f.pages->handle_escape(shell, root);
    }
    if (draw_screen_page(shell, root) || draw_remaining_pages(shell, root)) return;
    draw_page_host(shell, root);
}

}  // namespace

void draw_frontend_frame(desktop::DesktopShell& shell, ui::Ui& root) {
    route_frontend_frame(shell, root);
    // A job a page started while drawing is looked for again as soon as
    // one that ran when the frame began: its result (and a dialog it holds
    // back) must not wait for the next input.
    if (shell.data_job_running || !shell.source_worker.idle()) root.ctx().request_repaint_after(kJobRepaint);
}

}  // namespace kx::client::frontend
