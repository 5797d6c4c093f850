// The modern lobby page's per-frame view: the snapshot with the title, the
// team rows, the Go and Ready blockers, the settings to show, the door
// and the connecting clock, gathered so the page draws from it alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/game_lobby/host_setup_view.hpp"
#include "kx/client/game_lobby/lobby_operations.hpp"
#include "kx/client/game_lobby/lobby_snapshot.hpp"

namespace kx::client::game_lobby {

inline constexpr std::uint8_t kDoorUnknown = 2;

struct TeamRow {
    std::string name{};
    LobbySeat slot{};
    friend bool operator==(const TeamRow&, const TeamRow&) = default;
};

struct LobbyView {
    std::string title{};
    std::vector<TeamRow> team_rows{};
    LobbySnapshot snapshot{};  // members, chat lines, Setup and counter
    std::vector<std::string> waiting_for{};
    std::shared_ptr<const std::vector<std::string>> pool_team_names{};  // never null; empty for the host
    std::vector<std::size_t> offered_teams{};
    std::vector<std::size_t> entered_teams{};
    std::optional<std::string> ready_blocker{};
    std::optional<std::string> invite_code{};  // host only; may be empty
    RoomSettings settings{};
    std::uint8_t series_fixed = 0;
    std::uint64_t connecting_seconds = 0;
    std::int32_t connecting_nanoseconds = -1;  // -1: not connecting
    std::uint8_t door = kDoorUnknown;
    std::uint8_t announced_teams_allowed = 0;
    std::uint8_t announced_teams_per_player = 0;
    std::uint8_t announced_victories_required = 0;
    bool announced_password = false;  // joiner: the host requires a game password
    bool may_ready = false;
    bool changes_pending = false;
    bool settings_draft = false;
    bool unlisted = false;
    bool local_network = false;
    bool relay = false;
    bool password_needed = false;
    bool shared_replay = false;
};

// What the view takes from the shell beside the snapshot.
struct LobbyViewInputs {
    std::string_view player_name{};
    const network_lobby::LobbyHost* host = nullptr;  // the host part
    std::optional<RoomSettings> draft{};
    std::uint8_t teams_allowed = 0;
    const std::optional<std::string>* invite_code = nullptr;
    std::span<const std::string> waiting_for{};
    std::span<const std::size_t> offered_teams{};
    std::span<const std::size_t> entered_teams{};
    // The own pool's names (`pool_team_names`), computed when the pool is stored.
    std::shared_ptr<const std::vector<std::string>> pool_team_names{};
    // The joiner's side: the Setup check's text, else the watching notice,
    // whether the check passed, the host's announcement, the password
    // state and the connection start.
    std::optional<std::string> host_setup_status{};
    std::optional<std::string> spectator_notice{};
    bool setup_usable = false;
    const HostSetupViewCache* announced = nullptr;
    bool password_needed = false;
    std::optional<std::chrono::steady_clock::time_point> connecting_since{};
    std::chrono::steady_clock::time_point now{};
    bool changes_pending = false;  // asked only for the host
    bool unlisted = false;
    bool local_network = false;
    bool relay = false;
    bool shared_replay = false;
};

LobbyView build_lobby_view(LobbySnapshot snapshot, const LobbyViewInputs& in);

}  // namespace kx::client::game_lobby
