// The lobby pages' shared steps.
#include "lobby_parts.hpp"

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {

// Small steps that the lobby pages repeat: finding a dialog template, applying its fonts and
// style, spotting Enter, and sounding a held button. The template may be missing, and an empty
// result can be passed straight on to lobby_template_style.
std::optional<frontend_menu::DialogTemplate> lobby_template(const frontend::MenuPanel& panel, std::uint16_t id) {
    if (!panel.bundle || !panel.bundle->dialogs) return std::nullopt;
    const auto it = panel.bundle->dialogs->find(id);
    if (it == panel.bundle->dialogs->end()) return std::nullopt;
    // Returns a copy, so the caller does not depend on the bundle staying loaded.
    return it->second;
}

bool lobby_enter_pressed(const ui::Ui& ui) {
    bool pressed = false;
    ui.ctx().with_input([&](ui::InputState& in) {
        // Events are read and left in the queue, so a caller must check for itself that its own
        // field has focus. Releasing Enter does not count.
        for (const ui::Event& e : in.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (k && k->pressed && k->key == ui::Key::Enter) pressed = true;
        }
    });
    return pressed;
}

void lobby_press_cue(HubView& hub, const ui::Ui& ui, const ui::Response& response, std::uint8_t cue) {
    if (frontend::response_is_held(ui, response) && hub.request_cue(cue)) hub.mark_cue_press();
}

void lobby_template_style(ui::Ui& ui, const std::optional<frontend_menu::DialogTemplate>& dialog) {
    // Fonts first, then the classic style; without a template no font is named.
    frontend::original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(ui);
}

}  // namespace kx::client::multiplayer_pages
