// The "More setup options" modal over the local setup page.
#include "kx/client/frontend/setup_host.hpp"

#include <cmath>
#include <utility>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend/classic_text_edit.hpp"
#include "kx/client/frontend/frontend_state.hpp"
#include "kx/client/frontend/modal_frame.hpp"
#include "kx/client/frontend/classic_controls.hpp"
#include "kx/client/frontend/classic_look.hpp"
#include "kx/client/frontend/hint_footer.hpp"
#include "kx/client/frontend/push_buttons.hpp"
#include "kx/client/frontend/setup_page.hpp"
#include "kx/client/frontend/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

constexpr float kDefaultHeight = 240.0f;
constexpr std::uint64_t kSeedCharacters = 32;
constexpr float kSeedWidth = 220.0f;

// The seed of the setup, edited on a copy: the shell keeps a refused text
// with its notice, and the field takes the focus so that it can be mended.
void seed_field(desktop::DesktopShell& shell, ui::Ui& ui) {
    std::string text = shell.shell.seed_text;
    const ui::Response r = original_text_edit(ui, "Seed (optional decimal 32-bit value)", "setup-seed", text,
                                              kSeedCharacters, kSeedWidth, true);
    if (r.changed && !shell.shell.edit_seed(text)) r.request_focus();
    ui::Label(ui::WidgetText("Leave the seed blank for a new random match, or enter a seed to repeat one.")).ui(ui);
    if (shell.shell.seed_error) ui::Label(ui::WidgetText(*shell.shell.seed_error)).ui(ui);
}

void close_modal(desktop::DesktopShell& shell, bool on_setup) {
    shell.frontend.setup.more_options_open = false;
    if (on_setup) shell.frontend.setup.focus_opener = true;
}

constexpr ui::Color32 kFace{212, 212, 212, 255};
constexpr ui::Color32 kCaptionBar{0, 0, 128, 255};
constexpr float kStatusHeight = 20.0f;

std::optional<frontend_menu::DialogTemplate> setup_template(const desktop::DesktopShell& shell) {
    const auto& bundle = shell.frontend.panel.bundle;
    if (!bundle || !bundle->dialogs) return std::nullopt;
    const auto it = bundle->dialogs->find(kSetupDialog);
    if (it == bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

// The status line: the page's hint, the start notice, the setup status
// message, the terrain operation's progress, then the context help.
std::string status_line(const desktop::DesktopShell& shell, const std::optional<std::string>& hint,
                        const std::optional<std::string>& help) {
    if (hint) return *hint;
    if (!shell.frontend.setup.start_notice.empty()) return shell.frontend.setup.start_notice;
    if (!shell.setup_notice.empty()) return shell.setup_notice;
    if (!shell.terrain.operation.empty() && !shell.terrain.status.empty()) return shell.terrain.status;
    return help.value_or(std::string());
}

}  // namespace

bool original_local_setup_page(desktop::DesktopShell& shell, ui::Ui& root, std::uint8_t ready) {
    if (shell.frontend.panel.menu_images.empty()) return false;
    std::optional<frontend_menu::DialogTemplate> dialog = setup_template(shell);
    const bool found = dialog.has_value();
    const std::int32_t width = found ? static_cast<std::int16_t>(dialog->rect.width) : kSetupDialogWidth;
    const std::int32_t height = found ? static_cast<std::int16_t>(dialog->rect.height) : kSetupDialogHeight;
    const ui::Vec2 content{static_cast<float>(dialog_units_to_points_x(width)),
                           static_cast<float>(dialog_units_to_points_y(height))};
    // The window: a 3-point border, a 22-point caption and the status line below.
    const ui::Vec2 window_size{content.x + 6.0f, content.y + 28.0f + kStatusHeight};
    const ui::Rect whole = root.max_rect();
    root.painter().rect_filled(whole, ui::CornerRadius{}, ui::Color32::kBlack);
    const ui::Pos2 corner{std::floor(whole.center().x - window_size.x / 2.0f),
                          std::floor(whole.center().y - window_size.y / 2.0f)};
    const ui::Rect window = ui::Rect::from_min_size(corner, window_size);
    root.painter().rect_filled(window, ui::CornerRadius{}, kFace);
    paint_classic_bevel(root.painter(), window, false, std::nullopt);
    const ui::Rect caption = ui::Rect::from_min_size(corner + ui::Vec2{3, 3}, {window_size.x - 6.0f, 19.0f});
    root.painter().rect_filled(caption, ui::CornerRadius{}, kCaptionBar);

    ui::UiOptions options;
    options.id = ui::Id::from_text("original-local-setup");
    options.max_rect = window;
    options.disabled = shell.frontend.setup.more_options_open;
    ui::Ui area = root.new_child(options);
    frontend_ui::apply_classic_style(area);
    paint_text_no_wrap(area.painter(), {caption.min.x + 4.0f, caption.center().y}, TextAnchor{0, true},
                       found && !dialog->title.empty() ? dialog->title : "Game controls", frontend_ui::frontend_font(area),
                       ui::Color32::from_rgb(255, 255, 255));
    const ui::Rect more = ui::Rect::from_min_size({caption.max.x - 150.0f, caption.min.y + 1.0f}, {148.0f, 17.0f});
    const ui::Response more_button =
        original_push_button(area, more, "original-setup-more", "More setup options", true,
                             std::exchange(shell.frontend.setup.focus_opener, false));
    if (more_button.clicked) shell.frontend.setup.more_options_open = true;

    const ui::Pos2 dialog_origin = corner + ui::Vec2{3, 25};
    SetupLayout layout{Layout(std::move(dialog), dialog_origin), corner, found};
    std::optional<std::string> hint;
    ui::Ui page = area.new_child(ui::UiOptions{ui::Id::from_text("original-setup-page"), std::nullopt, std::nullopt,
                                               ui::Rect::from_min_size(dialog_origin, content), std::nullopt,
                                               shell.frontend.setup.more_options_open});
    (void)original_setup_page(layout, shell, hint, ready == 1, page);

    const ui::Rect status{{window.min.x + 3.0f, window.max.y - kStatusHeight - 3.0f}, {window.max.x - 3.0f, window.max.y - 3.0f}};
    paint_classic_bevel(area.painter(), status, true, std::nullopt);
    const std::string line = status_line(shell, hint, take_context_help(area.ctx()));
    paint_text_no_wrap(area.painter().with_clip_rect(status.shrink(2.0f)), {status.min.x + 4.0f, status.center().y},
                       TextAnchor{0, true}, line, frontend_ui::frontend_font(area), ui::Color32::kBlack);
    const ui::Id status_id = ui::Id::from_text("original-setup-status");
    (void)area.interact(status, status_id, ui::Sense::hover());
    area.ctx().register_widget(status_id, status, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, line));
    return true;
}

void more_setup_options_modal(desktop::DesktopShell& shell, ui::Ui& root) {
    if (!shell.frontend.setup.more_options_open) return;
    const bool on_setup = shell.route().page == desktop::DesktopPage::Setup;
    if (!on_setup) {
        close_modal(shell, false);
        return;
    }
    const ui::Id id = ui::Id::from_text("original-setup-more-options");
    const FrontendModal m = begin_frontend_modal(root, id, kDefaultHeight);
    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, m.layer, m.inner, std::nullopt, false});
    ui::Label(ui::WidgetText("More setup options")).ui(contents);
    ui::ScrollAreaOptions scroll;
    scroll.max_height = std::max(1.0f, m.inner.height() - 56.0f);
    ui::ScrollArea(scroll).show(contents, [&](ui::Ui& inner) {
        // The setup record page (record import, notes, editors and the
        // preview) draws here once it exists; until then the area holds
        // its seed field.
        seed_field(shell, inner);
    });
    const ui::Response back = frontend_ui::classic_button(contents, "Return to game controls", true);
    if (m.frame == m.first_frame) back.request_focus();
    const bool close = end_frontend_modal(root.ctx(), m, contents.min_rect().max.y);
    if (close || back.clicked) close_modal(shell, true);
}

}  // namespace kx::client::frontend
