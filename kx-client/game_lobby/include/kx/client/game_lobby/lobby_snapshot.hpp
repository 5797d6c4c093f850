// The one view of a game lobby that every lobby page reads at the start of
// its frame, and the one request a page hands back for the shell to carry
// out after drawing. A snapshot only reads; it holds the Setup by shared
// immutable reference, so no frame copies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/network_chat/chat_box.hpp"
#include "kx/net/lobby.hpp"

namespace kx::client::network_lobby {
class LobbyHost;
struct NetworkSetup;
}  // namespace kx::client::network_lobby

namespace kx::client::game_lobby {

// The network session's phase as the lobby pages see it.
enum class SessionPhase : std::uint8_t { None, Lobby, Starting, Match };

// The chat history the frames share until the chat box takes a new line,
// so a frame does not copy 64 lines.
struct ChatHistory {
    std::optional<std::uint64_t> serial{};
    std::shared_ptr<const std::vector<network_chat::ChatLine>> lines{};
};

// What a snapshot reads of the shell's network session: the host part
// (absent for a joiner), the lobby state the host announced to a joiner
// (absent until received), the lobby's chat box, the transport's own peer
// and the Setup of the game.
struct LobbySession {
    SessionPhase phase = SessionPhase::None;
    const network_lobby::LobbyHost* host = nullptr;
    const net::LobbyMessage::State* announced = nullptr;
    const network_chat::ChatBox* chat = nullptr;
    ChatHistory* chat_history = nullptr;  // none: the lines are copied afresh
    std::optional<net::PeerId> local_peer{};
    std::shared_ptr<const network_lobby::NetworkSetup> setup{};
};

struct LobbyPlayer {
    std::string name{};
    net::PeerId id = 0;
    std::uint8_t ready = 0;  // bit 0
    std::uint8_t nation = 0;
    friend bool operator==(const LobbyPlayer&, const LobbyPlayer&) = default;
};

// A team slot: kind 0 open, 1 a computer team, 2 owned by the player `owner`.
struct LobbySeat {
    std::uint32_t kind = 0;
    std::uint32_t owner = 0;
    friend bool operator==(const LobbySeat&, const LobbySeat&) = default;
};

struct LobbySnapshot {
    std::vector<LobbyPlayer> players{};
    std::vector<LobbySeat> seats{};  // in Setup team order
    std::vector<std::string> team_names{};
    std::shared_ptr<const std::vector<network_chat::ChatLine>> chat_lines{};  // oldest first; never null
    std::optional<std::string> start_blocker{};                               // the host's only
    std::shared_ptr<const network_lobby::NetworkSetup> setup{};
    std::uint64_t chat_line_count = 0;  // keeps counting past dropped lines
    net::PeerId local_player = 0;       // the host is 1; 0 without a local peer
    bool is_host = false;
    bool ready = false;
    bool started = false;
};

// What a page asked for this frame; every field starts empty.
struct LobbyRequest {
    std::optional<std::size_t> take_slot{};
    std::optional<std::size_t> give_up_slot{};
    std::optional<net::PeerId> dismiss{};
    bool send_chat = false;
    bool start = false;
    bool leave = false;
    std::optional<bool> ready{};
    bool empty() const { return !take_slot && !give_up_slot && !dismiss && !send_chat && !start && !leave && !ready; }
};

// What the Players and Teams page returns to the hub.
struct PlayersPageOutcome {
    std::optional<std::string> start_blocker{};
    std::shared_ptr<const network_lobby::NetworkSetup> setup{};
    bool is_host = false;
    bool ready = false;
    bool started = false;
};

// None outside the lobby and match-starting phases.
std::optional<LobbySnapshot> lobby_snapshot(const LobbySession& session);
PlayersPageOutcome players_page_outcome(const LobbySnapshot& snapshot);

}  // namespace kx::client::game_lobby
