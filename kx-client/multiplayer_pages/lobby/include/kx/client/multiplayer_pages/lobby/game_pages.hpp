// The hub's game face: the Players and Teams page before the first round,
// the between-round page after one, the Ready footer with the host's Setup
// buttons below either, and the game password dialog a joiner answers
// while the host waits for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/game_lobby/lobby_snapshot.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::multiplayer_pages {

struct HubView;
struct GameView;

inline constexpr std::uint8_t kPasswordOkCue = 0;
inline constexpr std::uint16_t kPasswordTemplate = 206;
inline constexpr std::uint16_t kPasswordImage = 260;
// A game password is as long as any other password field allows.
inline constexpr std::size_t kGamePasswordLimit = 64;

// The frontend text `id` of the active language, else the fallback.
std::string frontend_text_or(const frontend::MenuPanel& panel, std::uint16_t id, std::string_view fallback);

// The page of the game's phase with its footer; the page status for the
// hub's status line.
std::optional<std::string> hub_game_pages(HubView& hub, GameView& game, ui::Ui& ui, ui::Pos2 origin);

// The page status of an outcome: the host's start blocker, else a joiner's
// Setup check or watcher notice.
std::optional<std::string> game_page_status(GameView& game, const game_lobby::PlayersPageOutcome& outcome);
// Whether Ready may be ticked.
bool ready_allowed(const GameView& game, const game_lobby::PlayersPageOutcome& outcome);

// Whether the password dialog shows, and the dialog itself.
bool game_password_wanted(const GameView& game);
void game_password_dialog(HubView& hub, GameView& game, ui::Ui& ui, ui::Pos2 origin);

// The Players and Teams page at the page origin; none outside a lobby.
std::optional<game_lobby::PlayersPageOutcome> players_teams_page(HubView& hub, GameView& game, ui::Ui& ui,
                                                                 ui::Pos2 origin);

}  // namespace kx::client::multiplayer_pages
