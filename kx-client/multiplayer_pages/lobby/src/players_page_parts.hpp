// The Players and Teams page's frame as its lower half sees it: the hub,
// the game, the frame's snapshot and request and the template's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/game_lobby/lobby_snapshot.hpp"
#include "kx/client/multiplayer_pages/multiplayer_list.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::multiplayer_pages {

struct HubView;
struct GameView;

struct PlayersFrame {
    HubView& hub;
    GameView& game;
    const game_lobby::LobbySnapshot& snapshot;
    game_lobby::LobbyRequest& request;
    const frontend::Layout& layout;
};

// The Setup's name of seat `index`, else "Team N".
std::string seat_team_name(const game_lobby::LobbySnapshot& snapshot, std::size_t index);
// Whether the local player holds a seat, and the first it holds.
std::optional<std::size_t> first_own_seat(const game_lobby::LobbySnapshot& snapshot);
// One row per seat: "TEAM: OWNER".
std::vector<ListRow> team_slot_rows(const game_lobby::LobbySnapshot& snapshot);
// The joiner's own pool rows.
std::vector<ListRow> own_team_rows(const GameView& game, bool started);

// The tabs below the players and what the chosen one shows.
void lobby_tabs(PlayersFrame& frame, ui::Ui& ui);
// The host's Settings tab.
void host_settings_tab(PlayersFrame& frame, ui::Ui& ui);

// A push button in the frontend's face at `rect` under `key`.
ui::Response lobby_push_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view caption, bool enabled);
// The help text of the frontend's string `id` for the control, when there is one.
void lobby_control_help(const HubView& hub, const ui::Ui& ui, const ui::Response& response, std::uint16_t id);

}  // namespace kx::client::multiplayer_pages
