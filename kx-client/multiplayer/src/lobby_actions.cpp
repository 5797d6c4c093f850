// The search, quick-join and join workers and the actions that start them.
#include "kx/client/multiplayer/lobby_actions.hpp"

#include <functional>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "kx/base/debug_text.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"
#include "kx/client/network_discovery/nohub_client.hpp"

namespace kx::client::multiplayer {

using network_discovery::LobbyListing;
using network_discovery::NohubClient;

namespace actions_detail {

// Starts `work` on a detached thread that sends its result once. A thread
// that cannot start drops the sending end, which the pump reads as an end.
template <class Result>
base::OneShotReceiver<Result> start_worker(std::string name, std::function<Result()> work) {
    auto [tx, rx] = base::one_shot<Result>();
    // The pointer keeps the lambda below copyable, as std::function and similar holders require,
    // and lets it call send although its own captures are const.
    auto sender = std::make_shared<base::OneShotSender<Result>>(std::move(tx));
    (void)base::spawn_detached(std::move(name), base::kDefaultStackBytes,
                               [sender, work = std::move(work)] { sender->send(work()); });
    // A structured binding is not moved implicitly on return, so the move must be written out.
    return std::move(rx);
}

// Plain ASCII ranges, independent of the locale; every byte of a multi-byte UTF-8 character is
// refused.
bool join_code_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace actions_detail

SearchResult search_games(const std::string& endpoint) {
    auto client = NohubClient::connect(endpoint);
    if (!client) return std::unexpected(SearchFailure{client.error().to_string(), client.error().no_connection});
    auto listed = client->list();
    // `no_connection` keeps its default of false here, because the connection had already been
    // made when the listing failed.
    if (!listed) return std::unexpected(SearchFailure{listed.error().to_string()});
    return std::move(*listed);
}

JoinResult join_game(const std::string& endpoint, const std::string& lobby_id) {
    auto client = NohubClient::connect(endpoint);
    if (!client) return std::unexpected(client.error().to_string());
    auto address = client->join(lobby_id);
    if (!address) return std::unexpected(address.error().to_string());
    return std::move(*address);
}

// Lists and joins over one connection. The choice rests on the list as it was received; if the
// join then fails, its error is returned and no other game is tried.
JoinResult quick_join_game(const std::string& endpoint) {
    auto client = NohubClient::connect(endpoint);
    if (!client) return std::unexpected(client.error().to_string());
    auto listed = client->list();
    if (!listed) return std::unexpected(listed.error().to_string());
    const auto pick = quick_join_choice(*listed);
    // Finding no suitable game travels as error text, the same way as a failed connection.
    if (!pick) return std::unexpected(std::string(kNoOpenGames));
    auto address = client->join((*listed)[*pick].id);
    if (!address) return std::unexpected(address.error().to_string());
    return std::move(*address);
}

std::optional<std::size_t> quick_join_choice(const std::vector<LobbyListing>& listings) {
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < listings.size(); ++i) {
        const LobbyListing& l = listings[i];
        // Both counts must be known before they are compared, so a listing without either is
        // passed over, as is a full one. Protocol and rules must match this program's exactly.
        const bool candidate =
            !l.room && !l.is_protected && !l.locked && l.protocol == network_discovery::kListingProtocol &&
            l.rules == network_discovery::kListingRules && l.players && l.capacity && *l.players < *l.capacity;
        // `pick` only ever holds a candidate, so its player count is known to be present. With
        // candidates of 3, 5 and 5 players, `>=` moves the pick to the third.
        if (candidate && (!pick || *l.players >= *listings[*pick].players)) pick = i;
    }
    return pick;
}

// 3725 seconds gives "1:02:05". Hours are neither padded nor wrapped, so long waits simply show
// more digits.
std::string connecting_text(std::uint64_t elapsed_seconds) {
    return fmt::format("Connecting to the host… {}:{:02}:{:02}", elapsed_seconds / 3600, elapsed_seconds / 60 % 60,
                       elapsed_seconds % 60);
}

std::string starting_text(const std::vector<std::string>& names) {
    std::string text = "Starting the match…";
    if (names.empty()) return text;
    text += " Waiting for: ";
    // With 15 names the first 13 are shown and the other two are left out without a mark.
    for (std::size_t i = 0; i < names.size() && i < kStartingNames; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    return text;
}

void find_games(LobbyActionsView view) {
    // The worker may outlive the text behind the view, so it gets its own copy of the endpoint.
    std::string endpoint(view.endpoint);
    view.pending = PendingOperation{PendingOperation::Search{actions_detail::start_worker<SearchResult>(
        "kx-lobby-search", [endpoint = std::move(endpoint)] { return search_games(endpoint); })}};
    // A search shows no progress text; clearing removes the message of an earlier action.
    view.status.clear();
}

void quick_join(LobbyActionsView view) {
    std::string endpoint(view.endpoint);
    // The room flag is false because quick_join_choice passes over rooms.
    view.pending = PendingOperation{PendingOperation::Join{
        actions_detail::start_worker<JoinResult>(
            "kx-quick-join", [endpoint = std::move(endpoint)] { return quick_join_game(endpoint); }),
        false,
        {}}};
    view.status = kLookingForGame;
}

void join_listing(LobbyActionsView view, std::string lobby_id, bool room, std::string room_name) {
    std::string endpoint(view.endpoint);
    // Assigning here replaces any earlier search or join, whose result is then no longer received.
    // The room name is kept only for a room; for a game it is dropped even if the caller gave one.
    view.pending = PendingOperation{PendingOperation::Join{
        actions_detail::start_worker<JoinResult>(
            "kx-lobby-join",
            [endpoint = std::move(endpoint), lobby_id = std::move(lobby_id)] { return join_game(endpoint, lobby_id); }),
        room, room ? std::move(room_name) : std::string()}};
    view.status = kContactingGame;
}

// Both refusals change only the status, so an operation already pending carries on.
void join_with_code(LobbyActionsView view) {
    const std::string_view code = base::trim_unicode_white_space(view.join_code_entry);
    if (code.empty()) {
        view.status = kTypeJoinCode;
        return;
    }
    // Only the ends were trimmed: " ab-12 " passes as "ab-12", while "ab 12" is refused for its
    // inner space.
    for (const char c : code) {
        if (!actions_detail::join_code_character(c)) {
            view.status = base::debug_quoted(code) + " is not a join code.";
            return;
        }
    }
    // A typed code is always joined as a game, with no room name. The code is copied because it is
    // still a view into the entry.
    join_listing(view, std::string(code), false);
}

}  // namespace kx::client::multiplayer
