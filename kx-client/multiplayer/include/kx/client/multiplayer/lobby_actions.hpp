// Reaching an Internet game through the lobby service: a search, a quick
// join, joining a listing and joining with a code. Each action starts a
// worker thread that owns its connection and sends its one result over a
// channel; the main thread only starts it and later polls the channel. The
// status texts the shell shows while a game is joined or started.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/base/one_shot.hpp"
#include "kx/client/network_discovery/listing.hpp"

namespace kx::client::multiplayer {

inline constexpr std::string_view kNoOpenGames = "No open games right now. Create one, or try again in a moment.";
inline constexpr std::string_view kTypeJoinCode = "Type the join code the host gave you.";
inline constexpr std::string_view kLookingForGame = "Looking for an open game…";
inline constexpr std::string_view kContactingGame = "Contacting the game…";
// starting_text names at most this many waiting players.
inline constexpr std::size_t kStartingNames = 13;

// Why a search found nothing: the error's display text, and whether it came
// from having no connection at all rather than from the service.
struct SearchFailure {
    std::string text;
    bool no_connection = false;
    friend bool operator==(const SearchFailure&, const SearchFailure&) = default;
};
// The listings, or why there are none.
using SearchResult = std::expected<std::vector<network_discovery::LobbyListing>, SearchFailure>;
// The join address the lobby service gave, or the error's display text.
using JoinResult = std::expected<std::string, std::string>;

// The one search or join waiting for its worker. Replacing it drops its
// receiving end: that worker then finishes unheard.
struct PendingOperation {
    struct Search {
        base::OneShotReceiver<SearchResult> result;
    };
    struct Join {
        base::OneShotReceiver<JoinResult> result;
        bool room = false;      // the listing is a room
        std::string room_name;  // a room's listed name, which its lobby never sends
    };
    std::variant<Search, Join> value;
};

// The worker bodies, each on its own connection, on the calling thread.
SearchResult search_games(const std::string& endpoint);
JoinResult join_game(const std::string& endpoint, const std::string& lobby_id);
JoinResult quick_join_game(const std::string& endpoint);

// The open, compatible game quick join takes: the one with the most players,
// the later one on a tie; nothing when no listing qualifies.
std::optional<std::size_t> quick_join_choice(const std::vector<network_discovery::LobbyListing>& listings);

// "Connecting to the host… H:MM:SS".
std::string connecting_text(std::uint64_t elapsed_seconds);
// "Starting the match…", and the first 13 names still awaited.
std::string starting_text(const std::vector<std::string>& names);

// What the actions read and write of the multiplayer state.
struct LobbyActionsView {
    std::string_view endpoint;  // the first of the servers in force
    std::string_view join_code_entry;
    std::string& status;
    std::optional<PendingOperation>& pending;
};

void find_games(LobbyActionsView view);
void quick_join(LobbyActionsView view);
// A room's listed name travels with the join to the room it enters.
void join_listing(LobbyActionsView view, std::string lobby_id, bool room, std::string room_name = {});
// Checks the typed code before any thread starts.
void join_with_code(LobbyActionsView view);

}  // namespace kx::client::multiplayer
