// The "More setup options" modal over the local setup page.
#include "kx/client/frontend/setup_host.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend/frontend_state.hpp"
#include "kx/client/frontend/modal_frame.hpp"
#include "kx/client/frontend/push_buttons.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

constexpr float kDefaultHeight = 240.0f;

void close_modal(desktop::DesktopShell& shell, bool on_setup) {
    shell.frontend.setup.more_options_open = false;
    if (on_setup) shell.frontend.setup.focus_opener = true;
}

}  // namespace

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
        // The setup record page (seed and setup record import) draws here
        // once it exists; until then the area shows the seed in use.
        ui::Label(ui::WidgetText(shell.shell.seed_text)).ui(inner);
    });
    const ui::Response back = frontend_ui::classic_button(contents, "Return to game controls", true);
    if (m.frame == m.first_frame) back.request_focus();
    const bool close = end_frontend_modal(root.ctx(), m, contents.min_rect().max.y);
    if (close || back.clicked) close_modal(shell, true);
}

}  // namespace kx::client::frontend
