// What the hub's game face and the join dialogs read and write of the
// shell: the session's phase, the lobby snapshot of the frame, the page's
// own choices kept between frames (selected player, tabs, settings row,
// chat line, settings draft), the joiner's password, name and connection
// state, and the shell's lobby actions. The desktop shell builds one a
// frame over its multiplayer state; tests build one over their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/game_lobby/lobby_operations.hpp"
#include "kx/client/game_lobby/lobby_snapshot.hpp"
#include "kx/net/config.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
class Layout;
}

namespace kx::client::multiplayer_pages {

// The host's tabs.
inline constexpr std::uint8_t kHostTeamsTab = 0;
inline constexpr std::uint8_t kHostSettingsTab = 1;
// The joiner's tabs.
inline constexpr std::uint8_t kJoinerTeamsTab = 0;
inline constexpr std::uint8_t kJoinerOwnTeamsTab = 1;

// The page's choices, kept by the shell between frames.
struct LobbyPageChoices {
    std::optional<net::PeerId> selected_player{};
    std::uint8_t host_tab = kHostTeamsTab;
    std::uint8_t joiner_tab = kJoinerTeamsTab;
    std::uint8_t settings_row = 0;
};

// A new-name request: the draft name and the game address to try it with.
using NewNameRequest = std::pair<std::string, std::optional<std::string>>;

struct GameView {
    game_lobby::SessionPhase phase = game_lobby::SessionPhase::None;
    bool hosts = false;
    bool between_rounds = false;
    // The frame's snapshot; none outside the lobby and starting phases.
    std::function<std::optional<game_lobby::LobbySnapshot>()> snapshot;
    LobbyPageChoices& choices;
    std::string& chat_text;
    const std::optional<std::string>& join_code;  // the host's
    // The joiner's own teams: the pool's names, those offered and those the
    // host's Setup entered; how many may be offered.
    std::vector<std::string> pool_names{};
    std::vector<std::size_t> offered{};
    std::vector<std::size_t> entered{};
    std::uint8_t offer_limit = 1;
    // The host's room settings.
    std::optional<game_lobby::RoomSettings>& settings_draft;
    game_lobby::RoomSettings current_settings{};
    bool door_open = false;
    bool series_in_progress = false;
    // The kelbo count of each Setup team, in team order.
    std::vector<std::uint8_t> revivo_counts{};
    // The Ready footer: a joiner's Setup check passed; a shared replay waits.
    bool setup_usable = false;
    bool shared_replay = false;
    // The game's password: asked for by the host and not yet admitted.
    bool password_requested = false;
    std::string& password_input;
    // The join dialogs.
    std::optional<NewNameRequest>& new_name_request;
    bool connecting = false;  // a joiner waits for the host's lobby
    std::uint64_t connecting_seconds = 0;
    std::string join_address{};
    std::vector<std::string> waiting_names{};
    // The shell's actions.
    std::function<bool()> has_unapplied_changes;
    std::function<std::optional<std::string>()> apply_room_settings;
    std::function<void()> save_shared_replay;
    std::function<std::optional<std::string>(const network_lobby::NetworkSetup*)> host_setup_status;
    std::function<std::optional<std::string>()> spectator_notice;
    std::function<std::optional<std::string>(std::string_view)> submit_game_password;
    std::function<std::optional<std::string>(bool)> set_door;
    std::function<std::optional<std::string>()> watch_game;
    std::function<std::optional<std::string>(std::vector<std::size_t>)> offer_teams;
    std::function<std::optional<std::string>(std::string_view)> connect_to_game;
    std::function<void()> leave_network_session;
    std::function<void()> refresh_host_setup_view;
    // The joiner's view of the host's Setup on `tab` of the page's layout:
    // true when it drew the tab. None draws Options to Network as empty.
    std::function<bool(ui::Ui&, const frontend::Layout&, std::uint8_t)> host_setup_view{};
    // The page after a round, at the origin; none draws nothing.
    std::function<std::optional<game_lobby::PlayersPageOutcome>(ui::Ui&, ui::Pos2)> between_round_page{};
};

}  // namespace kx::client::multiplayer_pages
