// The online dialogs: the frame that picks one, the new-name and room
// password dialogs, and the create-game and create-room dialogs.
#include "kx/client/online/dialogs.hpp"

#include <algorithm>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/browser.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/online/room_dialog.hpp"
#include "kx/client/online/servers_dialog.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online {

using menu::MenuFrame;
using menu::MenuInteraction;
using menu::OnlineOverlay;
using menu::OnlineScreenState;

namespace {

// What the two buttons of a dialog's bottom row reported this frame. Callers read the left one as
// cancel or leave and the right one as the action that goes ahead.
struct ButtonRow {
    MenuInteraction left;
    MenuInteraction right;
};

ButtonRow button_row(MenuFrame& frame, ui::Rect content, std::string_view left_key, std::string_view left,
                     std::string_view right_key, std::string_view right, float left_from, float right_to,
                     bool right_enabled) {
    // Both buttons fill the lowest 3 units of the content, with a gap of one unit around its
    // centre. left_from and right_to measure from the centre to the outer edges, so 8.5 gives a
    // button 8 units wide and 9.5 one of 9. The left button is passed as enabled whatever
    // right_enabled says, so a dialog can be left while its action is blocked.
    const float u = frame.u;
    const float c = content.center().x;
    const float b = content.max.y;
    ButtonRow out;
    out.left =
        menu::menu_option_row(frame, ui::Id::make(left_key), {{c - left_from * u, b - 3.0f * u}, {c - 0.5f * u, b}},
                              left, look::kLookSecondary, true);
    out.right =
        menu::menu_option_row(frame, ui::Id::make(right_key), {{c + 0.5f * u, b - 3.0f * u}, {c + right_to * u, b}},
                              right, look::kLookLarge, right_enabled);
    return out;
}

// The lobby-service operation a create dialog waits for: hosting or a room.
bool create_operation_in_flight(const OnlineShell& shell) { return shell.pending.has_value(); }

// Ends the dialog after a successful creation and empties the drafts of that kind, leaving those
// of the other kind alone. The cancel path in draw_create_dialog does not come through here, so it
// keeps what was typed.
void close_create_dialog(OnlineScreenState& st, bool room) {
    st.overlay.reset();
    st.waiting = false;
    st.dialog_problem.reset();
    if (room) {
        st.room_name_draft.clear();
        st.room_password_draft.clear();
    } else {
        st.game_name_draft.clear();
        st.game_password_draft.clear();
    }
}

// Settles a finished request by looking at the resulting state, not at what the callback returned:
// a room view must exist, or the session phase must differ from None. A shell without a
// session_phase callback counts as not created.
void create_outcome(OnlineShell& shell, MenuFrame& frame, bool room) {
    OnlineScreenState& st = shell.menu.online;
    st.waiting = false;
    const bool created = room ? room_view(shell).has_value()
                              : (shell.session_phase && shell.session_phase() != game_lobby::SessionPhase::None);
    if (created) {
        close_create_dialog(st, room);
        return;
    }
    frame.cues.push_back(kCueRefusal);
    menu::show_menu_notice(frame, room ? "Room not created" : "Game not created", shell.status);
    // The notice and the dialog show the same reason. This copy is painted in the dialog on later
    // frames, until the next submit clears it.
    st.dialog_problem = shell.status;
}

// The password the shell's action reads for this call only: none for a
// draft of nothing but white space; otherwise trimmed, as a joiner's proof
// is made from the trimmed text.
std::optional<std::string> passed_password(std::string_view draft) {
    const std::string_view t = trim_white(draft);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// Lends the drafts to the shell fields that the callbacks read, makes the call and puts the fields
// back. If an operation is pending afterwards, draw_create_dialog settles the outcome on a later
// frame; otherwise it is settled here at once.
void submit_create(OnlineShell& shell, MenuFrame& frame, bool room) {
    OnlineScreenState& st = shell.menu.online;
    st.dialog_problem.reset();
    if (room) {
        shell.room_name = std::string(trim_white(st.room_name_draft));
        // The entry's earlier text is put back after the call, so the password of a new room does
        // not stay in the field.
        const std::string before = shell.room_password_entry;
        shell.room_password_entry = passed_password(st.room_password_draft).value_or(std::string());
        if (shell.create_room) {
            if (auto refused = shell.create_room()) shell.status = std::move(*refused);
        }
        shell.room_password_entry = before;
    } else {
        // Tab 2 draws no checkbox, so a tick kept from another tab must not count there.
        const bool unlisted = shell.online_tab == 2 ? false : st.unlisted;
        std::optional<std::string> before = shell.game_password;
        shell.game_password = passed_password(st.game_password_draft);
        if (shell.host_game) {
            // An empty draft is passed as no name at all, not as an empty one.
            if (auto refused = shell.host_game(
                    unlisted, st.game_name_draft.empty() ? std::nullopt : std::optional(st.game_name_draft)))
                shell.status = std::move(*refused);
        }
        shell.game_password = std::move(before);
    }
    // A refusal that leaves nothing pending goes straight to create_outcome, which shows the
    // status text stored above.
    st.waiting = create_operation_in_flight(shell);
    st.dialog_busy = st.waiting;
    if (!st.waiting) create_outcome(shell, frame, room);
}

void set_dialog_hints(MenuFrame& frame) { frame.prompts = {{0, "Select"}, {1, "Close"}}; }

}  // namespace

// Clears the back flag when it takes the press, so code that runs later in the frame does not act
// on it again. While another menu overlay is open, the press is left untouched for it.
bool take_back_press(OnlineShell& shell, MenuFrame& frame) {
    if (!frame.focus.back || shell.menu.overlay != menu::kNoOverlay) return false;
    frame.focus.back = false;
    return true;
}

// For example, " Ann " gives "Ann's game".
std::string default_game_name(std::string_view player_name) { return std::string(trim_white(player_name)) + "'s game"; }

void paint_dialog_note(const ui::Painter& painter, ui::Rect rect, std::string_view text, ui::Color32 colour, float u) {
    // The clip cuts a long text at the edge of its rectangle, so it cannot run over the buttons
    // below.
    menu::paint_menu_paragraph(painter.with_clip_rect(rect), text, colour, rect.min.x, rect.min.y, rect.width(),
                               0.85f * u);
}

// The request itself keeps this dialog open: its first part is the refused name, its second the
// address to try again, if there is one. Resetting the request closes the dialog.
void online_name_dialog(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    OnlineScreenState& st = shell.menu.online;
    if (!shell.new_name_request) return;
    const std::string refused = shell.new_name_request->first;
    // Tests for a missing draft, not for an empty one, so a player who clears the field does not
    // get the refused name back on the next frame.
    if (!st.name_draft) st.name_draft = refused;
    const float u = frame.u;
    const ui::Rect c =
        menu::paint_menu_title_card(frame, rect, {34.0f * u, 20.0f * u}, "Choose another name", std::nullopt, 0.0);
    menu::paint_menu_paragraph(frame.ui.painter(),
                               "The host refused the name “" + refused + "”. Choose another to try again.",
                               look::kBodyInk, c.min.x, c.min.y, c.width(), u);
    const FieldReport typed = online_text_field(shell, frame, ui::Id::make("online-name-draft"),
                                                {{c.min.x, c.min.y + 3.4f * u}, {c.max.x, c.min.y + 6.2f * u}},
                                                OnlineSlot::NameDraft, "Player name", 16, false);
    const ButtonRow b =
        button_row(frame, c, "online-name-cancel", "Cancel", "online-name-retry", "Try again", 8.5f, 9.5f, true);
    // Read before the retry branch, so a back press is used up even when the retry wins in the
    // same frame.
    const bool cancel = b.left.activated || take_back_press(shell, frame);
    if (b.right.activated || typed.submitted) {
        std::string draft = st.name_draft.value_or(std::string());
        st.name_draft.reset();
        // A view into the local draft, which must stay unchanged while the view is in use. The
        // draft is moved back into the state just on the blank path, which returns right after.
        const std::string_view trimmed = trim_white(draft);
        if (trimmed.empty()) {
            frame.cues.push_back(kCueRefusal);
            menu::show_menu_notice(frame, "Type a name", {});
            // The request is still set here, so the dialog stays open with the typed text
            // restored.
            st.name_draft = std::move(draft);
            return;
        }
        // Copied first, because the reset on the next line destroys the pair that holds it.
        const std::optional<std::string> address = shell.new_name_request->second;
        shell.new_name_request.reset();
        std::string cleaned = desktop::storable_player_name(trimmed);
        if (cleaned.empty()) return;
        shell.player_name = std::move(cleaned);
        if (shell.save_multiplayer_settings) shell.save_multiplayer_settings();
        // Without an address the new name is stored and no connection is tried.
        if (address && shell.connect_to_game) {
            if (auto failed = shell.connect_to_game(*address)) shell.status = std::move(*failed);
        }
        return;
    }
    if (cancel) {
        // A draft left behind would be taken in place of the refused name when the next request
        // opens this dialog.
        st.name_draft.reset();
        shell.new_name_request.reset();
        frame.cues.push_back(kCueDismiss);
    }
}

// Has no open flag of its own: draw_open_dialog shows it while the room view reports
// password_wait. Neither button closes it directly; it goes away when the room's state changes.
void room_password_dialog(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    const float u = frame.u;
    const ui::Rect c =
        menu::paint_menu_title_card(frame, rect, {34.0f * u, 20.0f * u}, "Room password", std::nullopt, 0.0);
    menu::paint_menu_paragraph(frame.ui.painter(), "This room needs a password to enter.", look::kBodyInk, c.min.x,
                               c.min.y, c.width(), u);
    const FieldReport typed = online_text_field(shell, frame, ui::Id::make("online-room-password"),
                                                {{c.min.x, c.min.y + 2.4f * u}, {c.max.x, c.min.y + 5.2f * u}},
                                                OnlineSlot::RoomPassword, "Password", 64, false);
    const ButtonRow b = button_row(frame, c, "online-room-password-leave", "Leave room", "online-room-password-enter",
                                   "Enter room", 9.5f, 9.5f, true);
    // Submitting the field equals pressing the button, and entering wins over leaving if both
    // happen in one frame.
    if (b.right.activated || typed.submitted) {
        if (shell.retry_password) {
            if (auto failed = shell.retry_password()) shell.status = std::move(*failed);
        }
        return;
    }
    if (b.left.activated || take_back_press(shell, frame)) {
        leave_room(shell);
        frame.cues.push_back(kCueDismiss);
    }
}

// Serves games and rooms alike, and runs once per frame in a fixed order: settle a request that
// has ended, draw the card, then act on the buttons. The st.waiting flag marks this dialog's own
// request, while in_flight covers whatever operation is pending.
void draw_create_dialog(OnlineShell& shell, MenuFrame& frame, ui::Rect rect, bool room) {
    OnlineScreenState& st = shell.menu.online;
    const float u = frame.u;
    const bool local = shell.online_tab == 2;
    const bool in_flight = create_operation_in_flight(shell);
    // The request ended: created, or why not.
    if (st.waiting && !in_flight) create_outcome(shell, frame, room);
    // create_outcome may just have closed the dialog, and then nothing more may be drawn.
    if (!st.overlay) return;

    const std::string_view title = room ? "Create room" : (local ? "Host on your network" : "Host game");
    const ui::Rect c = menu::paint_menu_title_card(frame, rect, {34.0f * u, (room ? 26.0f : 28.0f) * u}, title,
                                                   std::nullopt, st.overlay_opened_at);
    const ui::Painter& painter = frame.ui.painter();
    const auto label_style = menu::MenuTextStyle::body(look::kSecondaryInk);
    menu::paint_menu_text(painter, room ? "Room name" : "Game name", label_style, c.min.x, c.min.y, 0.85f * u);
    menu::paint_menu_text(painter, "Password (optional)", label_style, c.min.x, c.min.y + 5.1f * u, 0.85f * u);
    // The default name is a hint in the empty field and is not written to the draft.
    const std::string name_hint = room ? std::string(kRoomDefaultHint) : default_game_name(shell.player_name);
    (void)online_text_field(shell, frame, ui::Id::make(room ? "online-room-name" : "online-game-name"),
                            {{c.min.x, c.min.y + 1.5f * u}, {c.max.x, c.min.y + 4.3f * u}},
                            room ? OnlineSlot::RoomName : OnlineSlot::GameName, name_hint, 48, false);
    // This field's report is kept because submitting it creates the game or room. The name field's
    // report is dropped, so submitting there does nothing here.
    const FieldReport password =
        online_text_field(shell, frame, ui::Id::make(room ? "online-room-new-password" : "online-game-new-password"),
                          {{c.min.x, c.min.y + 6.6f * u}, {c.max.x, c.min.y + 9.4f * u}},
                          room ? OnlineSlot::RoomPasswordDraft : OnlineSlot::GamePasswordDraft,
                          room ? "Leave empty for an open room" : "Leave empty for an open game", 64, false);
    if (!room && !local)
        (void)menu::menu_checkbox_row(frame, ui::Id::make("online-game-unlisted"),
                                      {{c.min.x, c.min.y + 10.6f * u}, {c.max.x, c.min.y + 13.4f * u}},
                                      "Unlisted (join by invite code only)", st.unlisted, true);
    // Starts below the checkbox, which ends at 13.4 units, or right below the password field for a
    // room. It stops 3.6 units above the bottom, which leaves 0.6 clear over the 3-unit buttons.
    const ui::Rect note{{c.min.x, c.min.y + (room ? 10.4f : 14.2f) * u}, {c.max.x, c.max.y - 3.6f * u}};
    // Needs both flags: some other pending operation blocks the right button but does not bring up
    // the relay message.
    const bool waiting = st.waiting && in_flight;
    if (waiting) {
        paint_dialog_note(painter, note, "Contacting the relay server…", look::kSecondaryInk, u);
        // The end of the request is noticed when this function runs, so frames must keep coming
        // without input.
        frame.ui.ctx().request_repaint();
    } else if (st.dialog_problem) {
        paint_dialog_note(painter, note, *st.dialog_problem, look::kProblemRed, u);
    }
    const ButtonRow b = button_row(frame, c, room ? "online-room-cancel" : "online-game-cancel", "Cancel",
                                   room ? "online-room-create" : "online-game-host",
                                   waiting ? "Waiting…" : (room ? "Create" : "Host"), 8.5f, 8.5f, !in_flight);
    // Explains a blocked Host button. A press gives the refusal cue and the notice; focus alone
    // gives the notice, unless the pointer is hovering over the button.
    if (!room && !b.right.enabled && b.right.focused) {
        const bool activated = b.right.pointer != 0 || frame.focus.activate;
        if (activated) frame.cues.push_back(kCueRefusal);
        if (activated || !b.right.hovered)
            menu::show_menu_notice(frame, "Just a moment", "The lobby service is answering");
    }
    // The field's submit does not pass through the disabled button, so it needs its own test, or a
    // second request could start while one is pending.
    if (b.right.activated || (password.submitted && !in_flight)) {
        submit_create(shell, frame, room);
        return;
    }
    if (b.left.activated || take_back_press(shell, frame)) {
        // Abandons this dialog's own request together with its status text. A pending operation
        // that the dialog did not start is left alone.
        if (waiting) {
            shell.pending.reset();
            shell.status.clear();
        }
        st.waiting = false;
        st.dialog_busy = false;
        st.overlay.reset();
        frame.cues.push_back(kCueDismiss);
    }
}

namespace {

// Draws at most one dialog, by rank: a refused name, then a room password, then the chosen
// overlay. A higher one leaves st.overlay set, so the overlay shows again once the higher one is
// gone.
void draw_open_dialog(OnlineShell& shell, MenuFrame& frame, ui::Rect rect, const std::optional<RoomView>& room) {
    OnlineScreenState& st = shell.menu.online;
    if (shell.new_name_request) {
        online_name_dialog(shell, frame, rect);
        set_dialog_hints(frame);
        return;
    }
    if (room && room->password_wait) {
        room_password_dialog(shell, frame, rect);
        set_dialog_hints(frame);
        return;
    }
    if (!st.overlay) return;
    switch (*st.overlay) {
        case OnlineOverlay::CreateGame: draw_create_dialog(shell, frame, rect, false); break;
        case OnlineOverlay::CreateRoom: draw_create_dialog(shell, frame, rect, true); break;
        case OnlineOverlay::Room: room_dialog(shell, frame, rect); break;
        case OnlineOverlay::Servers: servers_dialog(shell, frame, rect); break;
        case OnlineOverlay::LeaveConfirm: break;
    }
    // The dialog may have closed itself while drawing; the page's own prompts then stay.
    if (!st.overlay) return;
    set_dialog_hints(frame);
}

}  // namespace

void draw_online_dialogs(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    const OnlineScreenState& st = shell.menu.online;
    // A dialog's controls join one focus group above the page's; from the
    // next frame on the page's own controls take no input while it is open.
    const std::uint32_t page_order = frame.focus.order;
    const std::optional<RoomView> room = room_view(shell);
    // Must name the same cases that draw_open_dialog draws. A dialog left out here would share the
    // page's focus order and leave the page's controls active. LeaveConfirm is exempt because
    // nothing is drawn for it here.
    if (shell.new_name_request || (room && room->password_wait) ||
        (st.overlay && *st.overlay != OnlineOverlay::LeaveConfirm)) {
        frame.focus.order += 1;
        // The maximum keeps a higher level that was already asked for: with order 1 and modal_next
        // 2, it stays 2.
        frame.focus.modal_next = std::max(frame.focus.modal_next, frame.focus.order);
    }
    draw_open_dialog(shell, frame, rect, room);
    // Controls drawn after the dialogs belong to the page's group again.
    frame.focus.order = page_order;
}

}  // namespace kx::client::online
