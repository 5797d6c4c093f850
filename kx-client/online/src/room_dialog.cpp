// The room dialog: messages on the left with the recipient row and the chat
// entry under them, the members on the right, Close at the bottom.
#include "kx/client/online/room_dialog.hpp"

#include <algorithm>
#include <vector>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/browser.hpp"
#include "kx/client/online/dialogs.hpp"
#include "kx/client/online/join_text.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online {

using menu::MenuFrame;

namespace {

inline constexpr ui::Color32 kRoomHeadingInk{138, 13, 34, 255};

// The members other than the player, in the view's order.
std::vector<const RoomMember*> other_members(const RoomView& room) {
    // The pointers lead into room.members, so they hold only while that view is alive and
    // unchanged. With no local member known, everyone is listed.
    std::vector<const RoomMember*> out;
    for (const RoomMember& m : room.members)
        if (!room.local_member || m.id != *room.local_member) out.push_back(&m);
    return out;
}

void send_room_line(OnlineShell& shell, MenuFrame& frame, const RoomView& room) {
    menu::OnlineScreenState& st = shell.menu.online;
    // Blank ends are cut off first, so a line of spaces alone ends here with no notice and the
    // entry stays as it is.
    const std::string text(trim_white(st.room_chat_line));
    if (text.empty()) return;
    // Worked out against the same view the dialog has just drawn, so the line goes to the
    // recipient that room_recipient_text would name for that view and choice.
    const std::optional<RoomMember> to = room_recipient(room, st.room_private, st.room_recipient);
    // send_chat_line takes the text alone, so the recipients must be set before it. A line for
    // everyone passes false and an empty list, which also replaces a private choice left from an
    // earlier line.
    if (shell.set_room_recipients) {
        std::vector<std::uint32_t> ids;
        if (to) ids.push_back(to->id);
        shell.set_room_recipients(to.has_value(), std::move(ids));
    }
    // An empty optional means the line was sent; a string is the reason it was not. A missing
    // handler is turned into a failure, so the player still gets an answer.
    std::optional<std::string> failed =
        shell.send_chat_line ? shell.send_chat_line(text) : std::optional<std::string>("Enter a room to chat.");
    // The entry is cleared on success only. After a failure the words stay in the field to be sent
    // again.
    if (!failed) {
        st.room_chat_line.clear();
        return;
    }
    // Copied here because the notice below moves the string away.
    shell.status = *failed;
    frame.cues.push_back(kCueRefusal);
    menu::show_menu_notice(frame, "Not sent", std::move(*failed));
}

}  // namespace

// Gives the member a private line goes to, as a copy that outlives the view. No value stands for
// everyone: when the choice is not private, when it names the player, or when that member is no
// longer in the room.
std::optional<RoomMember> room_recipient(const RoomView& room, bool is_private, std::uint32_t member) {
    if (!is_private) return std::nullopt;
    if (room.local_member && member == *room.local_member) return std::nullopt;
    const auto found = std::ranges::find(room.members, member, &RoomMember::id);
    if (found == room.members.end()) return std::nullopt;
    return *found;
}

std::string room_recipient_text(const RoomView& room, bool is_private, std::uint32_t member) {
    const std::optional<RoomMember> to = room_recipient(room, is_private, member);
    return to ? "Private · " + to->name : std::string("Everyone");
}

// Steps round a ring in which 0 is everyone and 1 to n are the other members in view order. A step
// of zero or a room without others leaves the choice untouched.
void step_room_recipient(const RoomView& room, std::int32_t step, bool& is_private, std::uint32_t& member) {
    if (step == 0) return;
    const std::vector<const RoomMember*> others = other_members(room);
    if (others.empty()) return;
    std::int64_t current = 0;
    // The check guarantees that the search below finds its member, since a valid recipient is in
    // the room and is not the player. A stale choice starts from 0, as if it were everyone.
    if (room_recipient(room, is_private, member)) {
        const auto at = std::ranges::find(others, member, [](const RoomMember* m) { return m->id; });
        current = at - others.begin() + 1;
    }
    const auto choices = static_cast<std::int64_t>(others.size()) + 1;
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again. With two others there are three choices: from 0, a step of -1 gives
    // -1, then 2, the last member.
    const std::int64_t next = ((current + step) % choices + choices) % choices;
    // Going back to everyone clears the flag and leaves the old member number, which
    // room_recipient ignores while the flag is off.
    if (next == 0) {
        is_private = false;
        return;
    }
    is_private = true;
    // Position 0 of the ring is everyone, so the list index is one less.
    member = others[static_cast<std::size_t>(next - 1)]->id;
}

void room_dialog(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    menu::OnlineScreenState& st = shell.menu.online;
    const std::optional<RoomView> room = room_view(shell);
    // The room can go away while its dialog is open. The dialog then closes without the dismiss
    // cue, since the player did not close it.
    if (!room) {
        st.overlay.reset();
        st.overlay_opened_at = 0.0;
        return;
    }
    const float u = frame.u;
    const ui::Rect c =
        menu::paint_menu_title_card(frame, rect, {56.0f * u, 38.0f * u}, room->name.empty() ? "Room" : room->name,
                                    std::nullopt, st.overlay_opened_at);
    const float l = c.min.x, t = c.min.y, r = c.max.x, b = c.max.y;
    // The members take 32 per cent of the card but at least 12 u, a floor that applies when the
    // card's inner width is under 37.5 u. Messages get the rest, less a gap of 1.2 u.
    const float column = std::max(0.32f * c.width(), 12.0f * u);
    const float m = r - column - 1.2f * u;
    const float px = m + 1.2f * u;
    const ui::Painter& painter = frame.ui.painter();
    const auto heading = menu::MenuTextStyle::display(kRoomHeadingInk);
    menu::paint_menu_text(painter, "Messages", heading, l, t, u);
    menu::paint_menu_text(painter, "Players", heading, px, t, u);

    std::vector<menu::ChatLine> lines;
    lines.reserve(room->chat_lines.size());
    for (const std::string& line : room->chat_lines) lines.push_back({0, line});
    const ui::Rect log{{l, t + 1.8f * u}, {m, b - 9.8f * u}};
    menu::paint_chat_log(frame.ui, ui::Id::make("online-room-chat-log"), log, lines, kRoomEmptyChatText, u);

    const std::string to = room_recipient_text(*room, st.room_private, st.room_recipient);
    // The label was made before the stepper ran, so a step shows on the next frame. The choice
    // itself changes at once, and a line sent later in this frame already uses it.
    const std::int32_t step = menu::menu_value_stepper(frame, ui::Id::make("online-room-chat-to"),
                                                       {{l, b - 9.3f * u}, {m, b - 6.7f * u}}, "To", to, true);
    step_room_recipient(*room, step, st.room_private, st.room_recipient);

    const FieldReport typed = online_text_field(shell, frame, ui::Id::make("online-room-chat-entry"),
                                                {{l, b - 6.2f * u}, {m - 6.0f * u, b - 3.6f * u}}, OnlineSlot::RoomChat,
                                                "Message the room…", 200, false);
    // Send stays enabled for an empty entry; send_room_line is what turns a blank line away.
    const menu::MenuInteraction send =
        menu::menu_option_row(frame, ui::Id::make("online-room-chat-send"),
                              {{m - 5.4f * u, b - 6.2f * u}, {m, b - 3.6f * u}}, "Send", 3, true);

    // The members, while a whole row fits above the entry's bottom.
    for (std::size_t i = 0; i < room->members.size(); ++i) {
        const float y = t + 1.8f * u + static_cast<float>(i) * 1.8f * u;
        // Rows are 1.8 u apart and 1.6 u high, and one that would pass the entry's bottom ends the
        // list. With an inner height of 30 u, 13 rows fit and later members are not drawn.
        if (y + 1.6f * u > b - 3.6f * u) break;
        const RoomMember& member = room->members[i];
        menu::paint_nation_badge(frame, {{px, y + 0.15f * u}, {px + 1.6f * u, y + 1.45f * u}}, member.nation);
        // With no local member known, no row is marked as the player's.
        const bool own = room->local_member && member.id == *room->local_member;
        menu::paint_menu_text(painter, own ? member.name + " (you)" : member.name,
                              menu::MenuTextStyle::body(look::kBodyInk), px + 2.1f * u, y, u);
    }

    const float cx = c.center().x;
    const menu::MenuInteraction close =
        menu::menu_option_row(frame, ui::Id::make("online-room-chat-close"),
                              {{cx - 4.5f * u, b - 3.0f * u}, {cx + 4.5f * u, b}}, "Close", look::kLookFramed, true);

    // Button and Enter share one path, which runs after the drawing so that everything above shows
    // the same view and entry.
    if (send.activated || typed.submitted) send_room_line(shell, frame, *room);
    // The back press is asked for only when Close was not activated, so a frame that has both does
    // not call take_back_press.
    if (close.activated || take_back_press(shell, frame)) {
        st.overlay.reset();
        frame.cues.push_back(kCueDismiss);
    }
}

}  // namespace kx::client::online
