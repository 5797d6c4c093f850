// The new-name, connecting and start-waiting dialogs.
#include "kx/client/multiplayer_pages/screen/join_dialogs.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::multiplayer_pages {

namespace join_dialogs_detail {

constexpr std::uint8_t kOkCue = 0;
// Handed to the name field as its limit: of twenty typed characters sixteen stay.
constexpr std::size_t kNameLimit = 16;
constexpr std::uint16_t kNameFieldString = 206;
constexpr std::uint16_t kWaitingTitleString = 386;
// Control ids by name slot, left to right and then down. 1279 comes before 1278, so an id cannot
// be worked out as 1277 plus the slot; the table has to be used.
constexpr std::array<std::uint32_t, kShownWaitingNames> kWaitingControls = {1277, 1279, 1278, 1280, 1281, 1282, 1283,
                                                                            1284, 1285, 1286, 1287, 1288, 1289};

// What sets one dialog apart from another. The key becomes the ui id of the modal and its
// contents, so it has to stay the same from frame to frame and differ between dialogs. It is a
// view, and the callers pass literals.
struct Dialog {
    std::string_view key;
    std::uint16_t template_id;
    std::int32_t width, height;  // dialog units without the template
};

// Gives a copy of the template, or nothing when the bundle, its dialogs or this id is missing. The
// dialogs then lay themselves out from the sizes and rectangles written in their own code.
std::optional<frontend_menu::DialogTemplate> find_template(const frontend::MenuPanel& panel, std::uint16_t id) {
    if (!panel.bundle || !panel.bundle->dialogs) return std::nullopt;
    const auto it = panel.bundle->dialogs->find(id);
    if (it == panel.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

// Looks through the frame's events without removing any, and counts presses, not releases. It
// knows nothing of focus, so the caller has to check that the right field has it.
bool enter_in_frame(const ui::Ui& ui) {
    bool pressed = false;
    ui.ctx().with_input([&](ui::InputState& in) {
        for (const ui::Event& e : in.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (k && k->pressed && k->key == ui::Key::Enter) pressed = true;
        }
    });
    return pressed;
}

// The id comes from the key and not from the caption, so changing the caption does not change
// which button it is.
ui::Response push_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view caption, bool enabled) {
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::frontend_font(ui);
    spec.enabled = enabled;
    spec.rect = rect;
    spec.caption = std::string(caption);
    return frontend::frontend_ui::caption_button(ui, ui::Id::from_text(key), spec);
}

// One dialog's modal frame with its template laid out inside; `draw` gets
// the contents and the layout, and the frame ends once it returns.
template <typename Draw>
void modal_dialog(HubView& hub, ui::Ui& root, const Dialog& d, Draw&& draw) {
    const ui::Id id = ui::Id::from_text(d.key);
    const frontend::FrontendModal m = frontend::begin_frontend_modal(root, id, 160.0f);
    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, m.layer, m.inner, std::nullopt, false});
    // Looked up before anything is drawn, because the fonts set on the contents come from the
    // template and must be in place when draw adds its labels.
    const std::optional<frontend_menu::DialogTemplate> dialog = find_template(hub.panel, d.template_id);
    frontend::original_template_fonts(contents, dialog ? dialog->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(contents);
    // Has to run before the frame is ended: the bottom edge of what it placed is read afterwards
    // and passed on as the contents' end.
    draw(contents, dialog);
    // Escape and clicks outside are the frontend frame's: the dialog lasts
    // as long as its state does.
    (void)frontend::end_frontend_modal(root.ctx(), m, contents.min_rect().max.y);
}

// The request must be set, which join_dialog_choice ensures. The dialog works on a copy, notes OK
// or Cancel while drawing, and changes the game and the settings only after the modal has ended.
void new_name_dialog(HubView& hub, GameView& game, ui::Ui& root) {
    NewNameRequest request = *game.new_name_request;
    std::string draft = request.first;
    // Judged on the draft as the frame began, so a name typed now changes the button in the next
    // frame. A draft of control characters alone cleans to nothing and keeps OK disabled.
    const bool ok_enabled = !desktop::storable_player_name(draft).empty();
    bool ok = false, cancel = false;
    modal_dialog(hub, root, {"multiplayer-name-221", 221, 253, 71}, [&](ui::Ui& ui, const auto& dialog) {
        (void)ui::Label(ui::WidgetText("Enter New Name")).ui(ui);
        const frontend::Layout layout(dialog, 253, 71, ui);
        // The request's second part is the address to connect to again after a refusal; without
        // one the name is merely asked for.
        const std::string text = request.second ? "The host refused this player name.\nPlease enter a new player name."
                                                : "Please enter a new player name.";
        (void)frontend::sized_label(ui, frontend::dialog_control_rect(layout, 1219, {9, 6, 138, 26}), text);
        const ui::Response field =
            labelled_text_field(ui, frontend::dialog_control_rect(layout, 1109, {9, 37, 236, 27}),
                                "multiplayer-name-draft", "New player name", draft, true, kNameLimit, false);
        // The draft is kept in its stored form while typing, so the field shows the name that will
        // be saved: "Al Bo" turns into "Al.Bo". An untouched draft stays as it was given.
        if (field.changed) draft = desktop::storable_player_name(draft);
        if (const auto name = hub.panel.frontend_string(kNameFieldString))
            frontend::register_original_control(ui, field, *name);
        layout.register_control(1109, field);
        const std::optional<std::uint32_t> default_button = dialog ? dialog->default_button() : std::nullopt;
        // Enter counts only with the focus in the name field, and only if OK, control 1, is the
        // template's default button. Without a template or a default button it counts as OK.
        const bool enter = field.has_focus() && enter_in_frame(ui) && (!default_button || *default_button == 1);
        const ui::Response okr = push_button(ui, frontend::dialog_control_rect(layout, 1, {156, 4, 89, 14}),
                                             "multiplayer-name-ok", "OK", ok_enabled);
        layout.register_control(1, okr);
        const ui::Response cancelr = push_button(ui, frontend::dialog_control_rect(layout, 2, {156, 20, 89, 14}),
                                                 "multiplayer-name-cancel", "Cancel", true);
        layout.register_control(2, cancelr);
        layout.finish(ui);
        frontend::restore_remembered_focus(ui, field);
        // The sound belongs to the press and not to the click, so it is asked for while OK is held
        // down, or at once on Enter. The press is marked only if the cue was accepted.
        const bool held = frontend::response_is_held(ui, okr) && ok_enabled;
        if ((held || (enter && ok_enabled)) && hub.request_cue(kOkCue)) hub.mark_cue_press();
        ok = (okr.clicked && ok_enabled) || (enter && ok_enabled);
        cancel = cancelr.clicked;
    });
    if (ok) {
        // Cleared before connecting: clearing it afterwards would also wipe a new request made
        // during connect_to_game.
        game.new_name_request.reset();
        // Cleaned once more because the draft may never have been edited, and only edits pass
        // through the cleaning above.
        hub.settings.name = desktop::storable_player_name(draft);
        hub.save_settings();
        hub.name_focus_request = true;
        if (request.second) {
            // Only an error replaces the status; a connection that gets under way leaves it as it
            // was.
            if (auto error = game.connect_to_game(*request.second)) hub.status = std::move(*error);
        }
    } else if (cancel) {
        game.new_name_request.reset();
        hub.name_focus_request = true;
    } else {
        // Neither button was used, so the edited draft goes back into the request. Without this
        // each frame would start again from the old text.
        game.new_name_request = NewNameRequest{std::move(draft), std::move(request.second)};
    }
}

void connecting_dialog(HubView& hub, GameView& game, ui::Ui& root) {
    bool cancel = false;
    modal_dialog(hub, root, {"multiplayer-connect-243", 243, 173, 71}, [&](ui::Ui& ui, const auto& dialog) {
        const frontend::Layout layout(dialog, 173, 71, ui);
        (void)frontend::sized_label(ui, frontend::dialog_control_rect(layout, 1244, {8, 3, 158, 23}),
                                    "Connecting to the host\u2026");
        (void)frontend::frontend_ui::default_font_label_owned(
            ui, frontend::dialog_control_rect(layout, 1246, {8, 33, 158, 11}), game.join_address);
        const ui::Response clock = frontend::frontend_ui::default_font_label_owned(
            ui, frontend::dialog_control_rect(layout, 1245, {8, 53, 83, 11}),
            elapsed_clock_text(game.connecting_seconds));
        // The fixed label names the clock for a screen reader, while the running time stays in the
        // node's value.
        ui.ctx().edit_accessible_node(clock.id, [](ui::AccessNode& n) { n.label = "Connection elapsed time"; });
        const ui::Response button = push_button(ui, frontend::dialog_control_rect(layout, 2, {96, 51, 70, 14}),
                                                "multiplayer-connect-cancel", "Cancel connection", true);
        layout.register_control(2, button);
        layout.finish(ui);
        frontend::restore_remembered_focus(ui, button);
        cancel = button.clicked;
    });
    // The session is left only after the modal has ended, so nothing drawn above reads a game that
    // has already changed.
    if (!cancel) return;
    game.leave_network_session();
    hub.status = "Connection cancelled. Your local Setup is retained.";
}

}  // namespace join_dialogs_detail

std::string elapsed_clock_text(std::uint64_t seconds) {
    // Hours are not wrapped at a day. 3599 gives 0, 59 and 59, so 0:59:59, and 360000 gives
    // 100:00:00.
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The order is the priority. A name request wins even while a start is pending, and the connection
// dialog is only for a player who does not host and is in the lobby phase.
JoinDialog join_dialog_choice(const GameView& game) {
    if (game.new_name_request) return JoinDialog::NewName;
    if (game.phase == game_lobby::SessionPhase::Starting) return JoinDialog::StartWaiting;
    if (game.phase == game_lobby::SessionPhase::Lobby && !game.hosts && game.connecting) return JoinDialog::Connecting;
    return JoinDialog::None;
}

void original_start_waiting_dialog(HubView& hub, GameView& game, ui::Ui& root) {
    using namespace join_dialogs_detail;
    const std::vector<std::string>& names = game.waiting_names;
    bool cancel = false;
    // Host and guest use different templates but one key, so the dialog keeps the same ui id for
    // both. The cast is needed because braces do not allow narrowing from int.
    const Dialog d{"multiplayer-waiting-297-4938", static_cast<std::uint16_t>(game.hosts ? 297 : 4938), 236, 142};
    modal_dialog(hub, root, d, [&](ui::Ui& ui, const auto& dialog) {
        const frontend::Layout layout(dialog, d.width, d.height, ui);
        const std::string title =
            hub.panel.frontend_string(kWaitingTitleString).value_or(std::string("Waiting for players\u2026"));
        const ui::Response t = frontend::frontend_ui::default_font_label_owned(
            ui, frontend::dialog_control_rect(layout, 1276, {7, 7, 222, 15}), title);
        const std::string joined = fmt::format("{}", fmt::join(names, ", "));
        // The value holds all pending names, those past the grid too. As a polite, atomic live
        // region it is read out as a whole when someone confirms, without interrupting other
        // speech.
        ui.ctx().edit_accessible_node(t.id, [&](ui::AccessNode& n) {
            n.label = "Pending player confirmations";
            n.value = joined;
            n.live = ui::Live::Polite;
            n.live_atomic = true;
        });
        for (std::size_t i = 0; i < names.size() && i < kShownWaitingNames; ++i) {
            // Two columns, filled left to right. Slot 0 is at 7, 27, slot 1 at 121, 27 and slot 2
            // at 7, 43; the last, slot 12, is at 7, 123. These positions serve when the template
            // has none.
            const std::int32_t x = i % 2 == 0 ? 7 : 121;
            const std::int32_t y = 27 + 16 * static_cast<std::int32_t>((i / 2) % 8);
            const ui::Response n = frontend::frontend_ui::default_font_label_owned(
                ui, frontend::dialog_control_rect(layout, kWaitingControls[i], {x, y, 108, 11}), names[i]);
            ui.ctx().edit_accessible_node(
                n.id, [&](ui::AccessNode& node) { node.label = fmt::format("Waiting player {}", i + 1); });
        }
        // This check also keeps the start of the range below inside the list. With 14 names the
        // extra line holds just the last one.
        if (names.size() > kShownWaitingNames) {
            const std::vector<std::string> rest(names.begin() + kShownWaitingNames, names.end());
            (void)ui::Label(ui::WidgetText(fmt::format("Additional waiting players: {}", fmt::join(rest, ", "))))
                .ui(ui);
        }
        const ui::Response button = frontend::frontend_ui::classic_button(ui, "Cancel start", true);
        frontend::paint_original_focus_frame(ui, button, ui::Color32::kBlack, true);
        frontend::restore_remembered_focus(ui, button);
        cancel = button.clicked;
    });
    if (!cancel) return;
    game.leave_network_session();
    hub.status = "Start cancelled. Your local Setup is retained.";
}

// The choice is made once per call, so whatever a button changes, such as OK starting a
// connection, shows its own dialog from the next call on.
void original_join_dialogs(HubView& hub, GameView& game, ui::Ui& root) {
    switch (join_dialog_choice(game)) {
        case JoinDialog::NewName: return join_dialogs_detail::new_name_dialog(hub, game, root);
        case JoinDialog::StartWaiting: return original_start_waiting_dialog(hub, game, root);
        case JoinDialog::Connecting: return join_dialogs_detail::connecting_dialog(hub, game, root);
        case JoinDialog::None: return;
    }
}

}  // namespace kx::client::multiplayer_pages
