// Escape, decided once a frame by the router before any page draws. The
// innermost open thing takes the key: a pop-up, a connection attempt, a
// leave-without-saving question, then the editor of the screen or the local
// setup, and last the screen itself.
#include "kx/client/frontend/escape.hpp"

#include <algorithm>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
#include "kx/client/match_ui/mission_result_page.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

using shell::EditorKind;

void consume_escape(const ui::Context& ctx) {
    ctx.with_input(
        [](ui::InputState& input) { (void)input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape); });
}

bool window_focused(const ui::Context& ctx) {
    bool focused = true;
    ctx.with_input([&](ui::InputState& input) { focused = input.focused; });
    return focused;
}

// Step 1: the open pop-up closes and its opener gets the focus back.
bool close_popup(const EscapeView& view, const ui::Context& ctx) {
    const EscapeScreen screen = view.screen();
    const bool popup_screen = screen.home || screen.setup || screen.settings || screen.editor_page();
    if (!popup_screen || !view.frontend.panel.menu_images.contains(kBackdropImage)) return false;
    if (!window_focused(ctx) || !ui::Popup::is_any_open(ctx)) return false;
    std::optional<ui::Id> anchor;
    ctx.with_typed_values([&](ui::TypedValues& v) { anchor = v.get_value<ui::Id>(popup_anchor_key()); });
    ui::Popup::close_all(ctx);
    if (anchor) ctx.set_focus(*anchor);
    return true;
}

// Step 2: a new-name request is dropped, else a connection attempt is
// abandoned; the local setup stays.
bool cancel_connection(const EscapeView& view) {
    if (!view.screen().multiplayer) return false;
    if (view.drop_new_name_request && view.drop_new_name_request()) return true;
    if (!view.connection_attempt_abandonable()) return false;
    view.leave_network_session();
    view.multiplayer_status = "Connection cancelled. Your local Setup is retained.";
    view.frontend.multiplayer_restart = true;
    return true;
}

// Step 4: the editor of the screen, then the local setup.
bool offer_to_editors(const EscapeView& view) {
    const EscapeScreen route = view.screen();
    if (route.shows_editor(EditorKind::Teams) && view.team_editor_escape()) return true;
    if ((route.shows_editor(EditorKind::Options) || route.shows_editor(EditorKind::Weapons)) &&
        view.scheme_editor_escape())
        return true;
    if (route.shows_editor(EditorKind::Terrain) && view.terrain_editor_escape()) return true;
    if (route.shows_editor(EditorKind::SoundBanks) && view.bank_editor_escape()) return true;
    return escape_local_setup(view);
}

}  // namespace

void handle_frontend_escape(const EscapeView& view, ui::Ui& root) {
    const ui::Context& ctx = root.ctx();
    const bool escape = escape_pressed(ctx);
    if (escape && close_popup(view, ctx)) return consume_escape(ctx);
    if (escape && cancel_connection(view)) return consume_escape(ctx);
    // The question keeps the focus until it is answered.
    if (view.options_question || view.weapons_question) return consume_escape(ctx);
    // The mission result dialog over the page decides what its Escape does.
    if (match_ui::mission_result_dialog_shown(ctx)) return;
    if (!escape || view.screen().home) return;
    consume_escape(ctx);
    if (!offer_to_editors(view)) close_editor_or_confirm(view);
}

bool escape_local_setup(const EscapeView& view) {
    view.frontend.home.open_setup_panel = false;
    if (!view.screen().setup) return false;
    if (view.terrain_regeneration_running()) {
        view.cancel_terrain_regeneration();
        return true;
    }
    if (!view.frontend.panel.menu_images.contains(kSetupImage)) return false;
    SetupFlags& setup = view.frontend.setup;
    if (setup.more_options_open) {
        setup.more_options_open = false;
        (setup.overlay_controls ? setup.refocus_controls_tab : setup.focus_opener) = true;
        setup.overlay_controls = false;
        return true;
    }
    view.setup_selection_pending = false;
    view.go_back();
    // Escape from the local setup returns to Home, past Play.
    if (view.screen().play) view.go_back();
    return true;
}

bool scheme_editor_changed(const SchemeDraftsView& drafts, EditorKind kind) {
    if (kind == EditorKind::Weapons) return content::scheme_draft_changed(drafts.schemes, content::SchemeKind::Weapons);
    if (kind == EditorKind::Options) return content::scheme_draft_changed(drafts.schemes, content::SchemeKind::Options);
    return false;
}

void close_editor_or_confirm(const EscapeView& view) {
    if (view.options_question) return;
    const EscapeScreen route = view.screen();
    if (route.shows_editor(EditorKind::Options) && scheme_editor_changed(view.drafts, EditorKind::Options)) {
        view.options_question = true;
        return;
    }
    if (route.shows_editor(EditorKind::Weapons) && scheme_editor_changed(view.drafts, EditorKind::Weapons)) {
        view.weapons_question = true;
        return;
    }
    if (!view.weapons_question) view.go_back();
}

}  // namespace kx::client::frontend
