// The room dialog over the Online screen: the room's messages and members,
// the chat entry with its recipient (everyone, or one member privately) and
// Close. Drawn while the room overlay is open and the player is in a room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kx/client/online/online_shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {

inline constexpr std::string_view kRoomEmptyChatText = "Nobody has said anything yet.";

// Who a room line goes to: the member chosen privately while still in the
// room, else everyone (none).
std::optional<RoomMember> room_recipient(const RoomView& room, bool is_private, std::uint32_t member);
// The recipient row's value: "Everyone" or "Private · NAME".
std::string room_recipient_text(const RoomView& room, bool is_private, std::uint32_t member);
// One step (−1 or +1) through Everyone and the other members in the view's
// order, wrapping; alone in the room nothing changes.
void step_room_recipient(const RoomView& room, std::int32_t step, bool& is_private, std::uint32_t& member);

void room_dialog(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect);

}  // namespace kx::client::online
