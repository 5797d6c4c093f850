// What the lobby page's panels share: the inks, the button looks, the
// refusal of a disabled control, and the top row's three panels.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kx/client/game_lobby/lobby_view.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/online/lobby/lobby_act.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::online {
struct OnlineShell;
}

namespace kx::client::online::lobby {

inline constexpr ui::Color32 kHeadingInk{138, 13, 34, 255};
inline constexpr ui::Color32 kBodyInk{58, 26, 8, 255};
inline constexpr ui::Color32 kSecondaryInk{107, 58, 18, 255};
inline constexpr ui::Color32 kRuleInk{183, 141, 72, 255};
inline constexpr ui::Color32 kFocusOutline{208, 33, 60, 255};
inline constexpr ui::Color32 kPaperWhite{255, 250, 240, 255};
inline constexpr ui::Color32 kHighlightFill{255, 255, 255, 0x8C};
inline constexpr ui::Color32 kBoxOutline{156, 116, 61, 255};

// The menu's button looks as the page names them.
inline constexpr std::uint8_t kPrimary = 0;
inline constexpr std::uint8_t kSecondary = 2;
inline constexpr std::uint8_t kSmall = 3;

inline constexpr std::uint8_t kCueToggle = 5;
inline constexpr std::uint8_t kCueRefused = 6;

constexpr ui::Color32 with_alpha(ui::Color32 c, std::uint8_t a) { return {c.r, c.g, c.b, a}; }

// A disabled control activated this frame (pressed, or the activate key
// while focused).
bool activated_while_disabled(const menu::MenuFrame& frame, const menu::MenuInteraction& in);
// Says why: the notice, and the refusal cue when the pointer pressed it
// (the menu sounds it for the key).
void refuse(menu::MenuFrame& frame, const menu::MenuInteraction& in, std::string_view title, std::string_view detail);

// The local member holds a human slot.
bool holds_slot(const game_lobby::LobbyView& view);

void players_panel(menu::MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view, std::vector<Act>& acts);
void chat_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                std::vector<Act>& acts);
void spectators_panel(menu::MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                      std::vector<Act>& acts);

}  // namespace kx::client::online::lobby
