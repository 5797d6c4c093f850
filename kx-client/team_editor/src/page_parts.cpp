// The team pages' shared pieces.
#include "kx/client/team_editor/page_parts.hpp"

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::team_editor {

// The passed flag can only switch the button off: with enabled true inside an already disabled ui,
// the button stays disabled. The previous state goes back before the focus frame is painted, so
// widgets added after this one keep their own state.
ui::Response team_button(ui::Ui& ui, ui::Id id, std::string_view caption, bool enabled) {
    const bool was_enabled = ui.enabled();
    if (!enabled) ui.set_enabled(false);
    ui::Button button{ui::WidgetText(caption)};
    button.id = id;
    const ui::Response r = std::move(button).ui(ui);
    ui.set_enabled(was_enabled);
    frontend::paint_original_focus_frame(ui, r, ui::Color32::kBlack, true);
    return r;
}

// The child's rectangle is read after row has run, because only then does it cover what row added;
// reserving that size claims the space in ui.
void wrapping_row(ui::Ui& ui, const std::function<void(ui::Ui&)>& row) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    ui::Ui child = ui.new_child(options);
    row(child);
    ui.reserve(child.min_rect().size());
}

void wrapping_label(ui::Ui& ui, std::string_view text) {
    ui::Label(ui::WidgetText(text)).ui(ui);  // labels wrap unless told otherwise
}

bool worker_idle(const TeamPageView& view) { return view.worker_idle(); }

}  // namespace kx::client::team_editor
