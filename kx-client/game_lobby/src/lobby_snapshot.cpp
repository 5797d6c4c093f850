// The per-frame snapshot of a game lobby.
#include "kx/client/game_lobby/lobby_snapshot.hpp"

#include <algorithm>
#include <span>

#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_lobby/setup.hpp"

namespace kx::client::game_lobby {
namespace {

// Turns a slot into a pair of state and peer: 0 for open, 1 for fixed, 2 for held. The peer means
// something only with 2; the other states leave it 0.
LobbySeat snapshot_seat(const net::Slot& slot) {
    switch (slot.form) {
        case net::Slot::Form::Open: return {0, 0};
        case net::Slot::Form::Fixed: return {1, 0};
        case net::Slot::Form::Held: return {2, slot.peer};
    }
    // Reached only by a form value outside the enumerators, which then shows as an open seat.
    return {0, 0};
}

// Appends in the given order, so the snapshot must start empty. Seat order matters later, since
// build_lobby_view pairs seat i with team name i.
void snapshot_lobby(LobbySnapshot& s, std::span<const net::Member> members, std::span<const net::Slot> slots) {
    for (const auto& m : members)
        s.players.push_back(
            {.name = m.name, .id = m.peer, .ready = std::uint8_t(m.confirmed ? 1 : 0), .nation = m.nation});
    for (const auto& slot : slots) s.seats.push_back(snapshot_seat(slot));
}

// A saturated serial no longer tells new lines apart, so it is never reused.
std::shared_ptr<const std::vector<network_chat::ChatLine>> snapshot_chat_lines(const LobbySession& session) {
    using Lines = std::vector<network_chat::ChatLine>;
    // Without a chat the result is an empty list and not a null pointer, so readers need no check.
    if (!session.chat) return std::make_shared<const Lines>();
    const std::uint64_t serial = session.chat->serial();
    ChatHistory* history = session.chat_history;
    // An unchanged serial means no new lines, so the frames share one list instead of copying the
    // chat each time.
    if (history && history->lines && history->serial == serial && serial != UINT64_MAX) return history->lines;
    auto lines = std::make_shared<const Lines>(session.chat->lines().begin(), session.chat->lines().end());
    // The history gets a new list and the old one is never altered, so an earlier snapshot keeps
    // the lines it was built with.
    if (history) *history = {serial, lines};
    return lines;
}

}  // namespace

// A host reads its own live lobby, while a joiner sees only the last announcement. Outside the
// Lobby and Starting phases there is no snapshot, so callers must check the result.
std::optional<LobbySnapshot> lobby_snapshot(const LobbySession& session) {
    if (session.phase != SessionPhase::Lobby && session.phase != SessionPhase::Starting) return std::nullopt;
    LobbySnapshot s;
    s.is_host = session.host != nullptr;
    s.started = session.phase == SessionPhase::Starting;
    if (session.host) {
        snapshot_lobby(s, session.host->members, session.host->slots);
        s.start_blocker = network_lobby::lobby_start_blocker(*session.host);
        s.local_player = net::kHostPeer;
        // Relies on the host being the first of its own members; only the lowest bit of ready is
        // tested.
        s.ready = !s.players.empty() && (s.players.front().ready & 1) != 0;
    } else {
        // Before the first announcement the players and seats stay empty, and ready below comes
        // out false.
        if (session.announced) snapshot_lobby(s, session.announced->members, session.announced->slots);
        s.local_player = session.local_peer.value_or(0);
        const auto own = std::find_if(s.players.begin(), s.players.end(),
                                      [&](const LobbyPlayer& p) { return p.id == s.local_player; });
        s.ready = own != s.players.end() && (own->ready & 1) != 0;
    }
    s.chat_lines = snapshot_chat_lines(session);
    // This is the chat's serial, not the size of chat_lines, so the two numbers can differ.
    if (session.chat) s.chat_line_count = session.chat->serial();
    s.setup = session.setup;
    // There may be fewer names than seats, or none without a Setup; the view fills the gaps.
    if (s.setup) s.team_names = s.setup->team_names();
    return s;
}

PlayersPageOutcome players_page_outcome(const LobbySnapshot& snapshot) {
    return {.start_blocker = snapshot.start_blocker,
            .setup = snapshot.setup,
            .is_host = snapshot.is_host,
            .ready = snapshot.ready,
            .started = snapshot.started};
}

}  // namespace kx::client::game_lobby
