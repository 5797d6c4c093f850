// The modern menu's Online screen: the browser frame (tabs, the left column
// with Host game, Quick join, Join a friend and Servers…, the games and rooms
// browser, the status pill and the online dialogs) while there is no network
// session, and the lobby card with its overlay card in a game lobby. Drawn
// each frame from the shell's multiplayer state; every click is one of the
// shell's actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "kx/client/network_lan/local_address.hpp"
#include "kx/client/online/join_text.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {

// The online text buffers a field can edit.
enum class OnlineSlot : std::uint8_t {
    JoinText,
    GamePassword,  // the lobby face's game password entry
    LobbyChat,
    RoomChat,
    ServerLobby,
    ServerRelay,
    RoomPassword,  // the room password entry the shell sends
    RoomName,
    RoomPasswordDraft,
    GameName,
    GamePasswordDraft,
    NameDraft,
    // The servers dialog's live values.
    GamePort,
    LanInterface,
    LanSearch,
    ReplayPath,
    // The lobby's game settings fields.
    SettingName,
    SettingPassword,
};

// Whether the slot holds a password, shown masked.
bool password_slot(OnlineSlot slot);

// The menu cues the online pages queue.
inline constexpr std::uint8_t kCueBack = 1;
inline constexpr std::uint8_t kCueDismiss = 2;
inline constexpr std::uint8_t kCueTab = 3;
inline constexpr std::uint8_t kCueRefusal = 6;
inline constexpr std::uint8_t kCueOpen = 7;
inline constexpr std::uint8_t kCueSend = 8;

inline constexpr std::string_view kUnavailableAddress = network_lan::kUnavailableAddress;
inline constexpr double kReturnSearchSeconds = 0.5;
inline constexpr double kProbeSeconds = 5.0;
inline constexpr double kShakeSeconds = 0.4;

// One frame of the Online screen into `rect`.
void draw_online_screen(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect);

struct FieldReport {
    bool submitted = false;  // Enter in a field that held focus in the last frame
    bool changed = false;
};
FieldReport online_text_field(OnlineShell& shell, menu::MenuFrame& frame, ui::Id id, ui::Rect rect, OnlineSlot slot,
                              std::string_view hint, std::size_t max_chars, bool dark);

// Cancels the lobby's pending step or leaves the lobby, then says so.
void cancel_lobby_step(OnlineShell& shell);

// Whether the lobby service can be used this frame.
LobbyReachability lobby_reachability(const OnlineShell& shell);

// The refusal of a disabled action while the lobby service works or cannot be
// reached, and the name gate: cue, notice, and the Player card.
bool lobby_operation_in_flight(const OnlineShell& shell);
bool pass_name_gate(OnlineShell& shell, menu::MenuFrame& frame);
// The local-address probe: the address text, the offline flag and its time.
void probe_local_address(OnlineShell& shell, double now);
// Switches the online tab (0 Internet, 2 Local network) as the tabs do.
void switch_online_tab(OnlineShell& shell, std::uint8_t tab);
// The Join a friend panel's horizontal shift at s (0 to 1) of its shake.
float join_panel_shake(double s, float u);
// Opens an online dialog: the open cue, the problem cleared, the time noted.
void open_online_overlay(OnlineShell& shell, menu::MenuFrame& frame, std::uint8_t overlay);

}  // namespace kx::client::online
