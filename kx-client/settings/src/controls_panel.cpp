// The game controls group over the shell: the controller's status and
// retry, the bindings page and the save of what it applied.
#include <expected>
#include <string>

#include "kx/client/preferences/storage.hpp"
#include "kx/client/settings/game_controls_page.hpp"
#include "kx/client/settings/settings_views.hpp"
#include "kx/client/settings/settings_widgets.hpp"

namespace kx::client::desktop {

// Loads the saved controls before the page is drawn, then stores c.applied in the frame where the
// page reports an accepted Apply.
void controls_panel(const ControlsPanelView& view, ui::Ui& ui) {
    ControlsState& c = view.controls;
    view.load_saved_controls_once();
    if (c.controls_window_open) {
        settings::label(ui, view.controller_notice);
        if (settings::button(ui, "Retry controller input").clicked) {
            // Held inputs are released before the reopening is requested; the flag only records
            // the request.
            view.release_held_inputs();
            c.reopen_requested = true;
        }
    }
    if (draw_game_controls_page(c, ui)) {
        if (!view.storage) {
            c.input.notice = "Control storage unavailable; applied for this run.";
        } else {
            std::expected<void, std::string> saved;
            if (auto outside = check_outside_game_data(*view.storage, view.original_data_roots()); !outside) {
                saved = std::unexpected(outside.error().text);
            } else {
                saved = c.services->save_controls(*view.storage, c.applied);
            }
            // The page has already drawn its notice line, so this text shows on the next pass. The
            // page set c.applied before returning, so a failed save does not undo the new
            // controls.
            c.input.notice = saved ? "Game controls applied and saved."
                                   : "Game controls applied for this run. Save failed: " + saved.error();
        }
    }
}

}  // namespace kx::client::desktop
