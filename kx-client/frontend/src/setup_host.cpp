// The "More setup options" modal over the local setup page.
#include "kx/client/frontend/setup_host.hpp"

#include <utility>

#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/settings/game_controls_page.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

constexpr float kOptionsDefaultHeight = 240.0f;
constexpr std::uint64_t kSeedCharacters = 32;
constexpr float kSeedWidth = 220.0f;

// The seed of the setup, edited on a copy: the shell keeps a refused text
// with its notice, and the field takes the focus so that it can be mended.
void seed_field(shell::Shell& setup, ui::Ui& ui) {
    std::string text = setup.seed_text;
    const ui::Response r = original_text_edit(ui, "Seed (optional decimal 32-bit value)", "setup-seed", text,
                                              kSeedCharacters, kSeedWidth, true);
    if (r.changed && !setup.edit_seed(text)) r.request_focus();
    ui::Label(ui::WidgetText("Leave the seed blank for a new random match, or enter a seed to repeat one.")).ui(ui);
    if (setup.seed_error) ui::Label(ui::WidgetText(*setup.seed_error)).ui(ui);
}

// The control that opened the screen takes the focus back.
void close_modal(SetupFlags& flags, bool on_setup) {
    flags.more_options_open = false;
    if (on_setup) (flags.overlay_controls ? flags.refocus_controls_tab : flags.focus_opener) = true;
    flags.overlay_controls = false;
}

}  // namespace

void more_setup_options_modal(const SetupHostView& view, ui::Ui& root) {
    if (!view.flags.more_options_open) return;
    const bool on_setup = view.on_setup;
    if (!on_setup) {
        close_modal(view.flags, false);
        return;
    }
    const ui::Id id = ui::Id::from_text("original-setup-more-options");
    const FrontendModal m = begin_frontend_modal(root, id, kOptionsDefaultHeight);
    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, m.layer, m.inner, std::nullopt, false});
    const bool controls = view.flags.overlay_controls;
    ui::Label(ui::WidgetText(controls ? "Game controls" : "More setup options")).ui(contents);
    ui::ScrollAreaOptions scroll;
    scroll.max_height = std::max(1.0f, m.inner.height() - 56.0f);
    bool preview = false;
    ui::ScrollArea(scroll).show(contents, [&](ui::Ui& inner) {
        // The setup record page (record import, notes, editors and the
        // preview) draws here once it exists; until then the more-setup
        // choices are its seed field.
        if (controls) {
            (void)desktop::draw_game_controls_page(view.controls, inner);
        } else {
            seed_field(view.setup, inner);
            if (frontend_ui::classic_button(inner, "Preview terrain and kelbo", true).clicked) preview = true;
        }
    });
    const ui::Response back = frontend_ui::classic_button(contents, "Return to game controls", true);
    if (m.frame == m.first_frame) back.request_focus();
    const bool close = end_frontend_modal(root.ctx(), m, contents.min_rect().max.y);
    if (close || back.clicked) close_modal(view.flags, true);
    // The scene preview, whose "Back to setup" returns to the setup page.
    if (preview) {
        close_modal(view.flags, false);
        view.setup.page = shell::ShellPage::SetupRecord;
    }
}

}  // namespace kx::client::frontend
