// The network pump, once a frame on the main thread after the match
// preparation's poll: nothing in network play runs on a timer of its own.
// It answers LAN searches for a hosted game, keeps the local-network view's
// presence and browser, pumps the room, reads the workers' results and the
// join code, and drives the game lobby, the start barrier and the running
// match's end. It never blocks: sockets are non-blocking and every channel
// is read without waiting. Every outcome goes to the status line.
#include <utility>

#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/client/network_match/session_handler.hpp"

namespace kx::client::desktop {

namespace network_pump_detail {

using network_lan::SocketAddress;
using namespace std::chrono_literals;

constexpr std::uint8_t kPlayerJoinedCue = 12;
constexpr std::uint8_t kPlayerLeftCue = 13;
constexpr std::uint8_t kLanOnlineView = 2;
// One interval paces both the presence announcements and the LAN searches. Each keeps its own
// last-sent time, so they need not fall in the same frame.
constexpr auto kLanCadence = 2s;
constexpr std::uint8_t kTeamAcceptedCue = 14;
constexpr std::uint8_t kLanCapacity = 8;
// The status line doubles as state: `keep_connecting_clock` refreshes it only while it still
// begins with this text. What `multiplayer::connecting_text` returns must therefore begin with it
// too, or the clock stops after its first update.
constexpr std::string_view kConnectingText = "Connecting to the host…";

// The text of every end reason, the match's end included.
std::string ended_text(net::EndReason reason) {
    if (const auto text = network_match::end_reason_text(reason)) return std::string(*text);
    return "The match is over.";
}

using Record = std::vector<std::uint8_t>;

// The result is a view into `text`, so the caller's string has to outlive it. For "  Ann " the
// first kept index is 2 and the last is 4, giving length 4 - 2 + 1 = 3. Blank or empty text gives
// an empty view.
std::string_view pump_trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<SocketAddress> ipv4_address(std::string_view text, std::uint16_t port) {
    // A colon would mean the text already carries a port or is IPv6, and appending the port below
    // would then build a different address from the one typed.
    if (text.empty() || text.find(':') != std::string_view::npos) return std::nullopt;
    auto parsed = SocketAddress::parse(fmt::format("{}:{}", text, port));
    if (!parsed || parsed->family != SocketAddress::Family::V4) return std::nullopt;
    return parsed;
}

// A time that was never set counts as due, so the first announcement or search goes out at once.
// After that exactly two seconds is enough, because the comparison includes equality.
bool due(std::optional<network_lan::LanClock::time_point> last, network_lan::LanClock::time_point now) {
    return !last || now - *last >= kLanCadence;
}

}  // namespace network_pump_detail

void ShellServices::pump_network_events(DesktopShell& shell, const ui::Context&) { shell.pump_network_events(); }

// The order matters. Results that can lead to hosting or connecting are read before the lobby
// steps, so those steps look at the session as it stands afterwards. An ended match stops the
// frame here, and a false from `pump_lobby` keeps `pump_starting_session` from running on a
// session that was closed or has no transport.
void DesktopShell::pump_network_events() {
    answer_lan_searches();
    pump_local_network();
    pump_room_relay();
    pump_room();
    pump_join_code();
    pump_pending_operation();
    pump_game_relay();
    if (end_finished_match()) return;
    keep_connecting_clock();
    keep_host_setup_view();
    if (!pump_lobby()) return;
    pump_starting_session();
}

// Answers go out only while a beacon exists and this machine is the host; a guest's session has no
// `LobbyHost` and returns early. The advert is rebuilt from the lobby on every call, so a changed
// name, door or member count shows in the next answer.
void DesktopShell::answer_lan_searches() {
    MultiplayerState& mp = multiplayer;
    if (!mp.lan.beacon || !mp.session) return;
    const network_lobby::LobbyHost* host = session_lobby(*mp.session).host();
    if (!host) return;
    network_lan::LanAdvert advert;
    advert.name =
        host->game_name ? *host->game_name : fmt::format("{}'s game", network_pump_detail::pump_trim(mp.settings.name));
    advert.rules = network_lan::kLanRules;
    advert.port = mp.lan.advertised_port;
    // A started match closes the game to searchers even if the door setting is still open.
    advert.open = host->settings.door_open && !host->match_started;
    advert.password_needed = host->settings.password_needed;
    advert.players = static_cast<std::uint8_t>(host->members.size());
    advert.capacity = network_pump_detail::kLanCapacity;
    mp.lan.beacon->poll(network_lan::kLanProtocol, advert);
}

// Returns true only when it has left the session, which tells the caller to stop for this frame. A
// match that ran to its normal end, `MatchOver`, keeps its session here and the other pumps go on.
bool DesktopShell::end_finished_match() {
    MultiplayerState& mp = multiplayer;
    auto* running = mp.session ? std::get_if<RunningMatch>(&*mp.session) : nullptr;
    if (!running || !running->end_reason) return false;
    const auto reason = network_match::read_cell(running->end_reason);
    if (!reason || *reason == net::EndReason::MatchOver) return false;
    leave_network_session();
    // Set after leaving, so the reason is the text that remains whatever leaving does to the
    // status line.
    mp.status = network_pump_detail::ended_text(*reason);
    return true;
}

void DesktopShell::keep_connecting_clock() {
    using namespace network_pump_detail;
    MultiplayerState& mp = multiplayer;
    if (!mp.connecting_since) return;
    const auto* lobby = mp.session ? std::get_if<GameLobby>(&*mp.session) : nullptr;
    const auto* guest = lobby ? lobby->guest() : nullptr;
    // The clock runs only until the host's first state arrives. It also stops as soon as another
    // message takes the status line, so an error is not overwritten by the next second's count. In
    // UTF-8 the prefix is 22 plain bytes plus a 3-byte ellipsis, 25 in all, which is just above
    // the size tested here.
    if (guest && !guest->last_state && mp.status.size() > 24 && mp.status.starts_with(kConnectingText)) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now() - *mp.connecting_since);
        // A negative elapsed time is raised to 0 first, since the conversion to unsigned would
        // otherwise turn it into a huge count.
        mp.status =
            multiplayer::connecting_text(static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count())));
    } else {
        // The clock stops for good.
        mp.connecting_since.reset();
    }
}

// Transport events are fed to the host or guest, which turns them into lobby events that are then
// taken from its queue. True means the session may be pumped further this frame; false means there
// is no session or transport, or the lobby refused or closed.
bool DesktopShell::pump_lobby() {
    using namespace network_pump_detail;
    using E = network_lobby::LobbyEvent;
    MultiplayerState& mp = multiplayer;
    if (!mp.session || !mp.transport_lease) return false;
    follow_setup_wins();
    {
        GameLobby& lobby = session_lobby(*mp.session);
        std::vector<network_transport::PeerEvent> events;
        // A failed poll is reported but does not end the step: lobby events already queued are
        // still handled below.
        if (auto polled = mp.transport_lease->poll(events); !polled) {
            mp.status = network_transport::LobbyError::from(polled.error()).to_string();
        } else {
            for (const auto& event : events) {
                auto handled = lobby.host() ? lobby.host()->handle_transport_event(event)
                                            : lobby.guest()->handle_transport_event(event);
                if (!handled) mp.status = handled.error().to_string();
            }
        }
    }
    // Refusal, closing and start are only noted during the loop and acted on after it, because
    // each can replace or end `mp.session`, which the loop's branches still dereference.
    bool refused_name = false, start_offered = false;
    std::optional<std::string> closed;
    auto queued = session_lobby(*mp.session).host() ? session_lobby(*mp.session).host()->take_events()
                                                    : session_lobby(*mp.session).guest()->take_events();
    for (auto& event : queued) {
        if (const auto* joined = std::get_if<E::MemberJoined>(&event.value)) {
            listing_advert();
            // Someone joining after the start needs the match so far. While the session is still
            // starting, the host sends the history from here; once the match runs, the runtime has
            // been moved away, so the peer is left in the shared `late_peers` cell instead.
            if (auto* starting = std::get_if<StartingSession>(&*mp.session);
                starting && session_lobby(*mp.session).host()) {
                if (auto sent = network_match::send_history(*starting->session, joined->peer); !sent)
                    mp.status = sent.error().to_string();
            } else if (auto* running = std::get_if<RunningMatch>(&*mp.session); running && running->late_peers) {
                running->late_peers->lock_through_poison()->push_back(joined->peer);
            }
        } else if (std::holds_alternative<E::MemberLeft>(event.value) ||
                   std::holds_alternative<E::OfferedTeamsChanged>(event.value)) {
            listing_advert();
            enter_offered_teams();
        } else if (std::holds_alternative<E::StateChanged>(event.value)) {
            listing_advert();
        } else if (std::holds_alternative<E::SetupReceived>(event.value)) {
            mp.status = "Received the host's Setup.";
        } else if (const auto* refused = std::get_if<E::Refused>(&event.value)) {
            mp.status = fmt::format("Could not join: {}.", net::to_string(refused->reason));
            if (refused->reason == net::Refusal::NameTaken) refused_name = true;
        } else if (std::holds_alternative<E::StartOffered>(event.value)) {
            start_offered = true;
        } else if (std::holds_alternative<E::PasswordRequired>(event.value)) {
            mp.status = "This game needs a password.";
        } else if (auto* closing = std::get_if<E::Closed>(&event.value)) {
            // The first reason is the cause: a host's Leave comes before
            // the disconnect that follows it.
            if (!closed) closed = std::move(closing->text);
        }
    }
    // This dereferences `mp.session`, so it has to come before the branches below that may leave
    // the session.
    bring_offers_in_line();
    if (refused_name) {
        // The name and address are copied before leaving and stored afterwards, so the retry
        // survives whatever leaving resets.
        auto retry = std::pair{mp.settings.name, std::optional<std::string>(mp.direct_address)};
        leave_network_session();
        mp.retry = std::move(retry);
        mp.status = "Choose a different player name before retrying.";
        return false;
    }
    if (closed) {
        // A running match is not left here even though its lobby closed; `end_finished_match` ends
        // it from the end-reason cell. The closing text is shown in either case.
        if (std::holds_alternative<GameLobby>(*mp.session) || std::holds_alternative<StartingSession>(*mp.session))
            leave_network_session();
        mp.status = std::move(*closed);
        return false;
    }
    // An offer counts only for a guest still in the lobby, so one that arrives once the session is
    // starting or running is ignored.
    if (start_offered && std::holds_alternative<GameLobby>(*mp.session) && session_lobby(*mp.session).guest()) {
        if (auto error = start_network_match()) mp.status = std::move(*error);
    }
    return true;
}

// A joiner's offer state follows the Setup's teams it holds: each offered
// pool team found among them is accepted, with the team-accepted cue once
// for each newly accepted one.
void DesktopShell::bring_offers_in_line() {
    using namespace network_pump_detail;
    MultiplayerState& mp = multiplayer;
    const network_lobby::LobbyGuest* guest = session_lobby(*mp.session).guest();
    auto held = own_setup_teams(guest);
    if (!guest || !held) return;
    TeamOfferState& offer = mp.team_offer;
    // The joiner's own teams are taken out first, one held record for each, so they cannot pass
    // for accepted offers. With A and B held, A owned and both offered, only B is left to match;
    // with A held twice, one A is left and both offers are accepted.
    for (const Record& own : offer.own_teams)
        if (auto found = std::ranges::find(*held, own); found != held->end()) held->erase(found);
    std::vector<std::size_t> collected;
    const std::optional<std::vector<std::uint8_t>> pool = offerable_team_pool(*this);
    if (pool && !offer.offered.empty()) {
        const std::size_t count = pool->size() / network_lobby::kTeamRecordBytes;
        for (const std::size_t index : offer.offered) {
            // Offered indices can outlast the pool they were chosen from, so one beyond the
            // current pool is skipped before any bytes are read.
            if (index >= count) continue;
            const auto from = pool->begin() + static_cast<std::ptrdiff_t>(index * network_lobby::kTeamRecordBytes);
            const Record record(from, from + static_cast<std::ptrdiff_t>(network_lobby::kTeamRecordBytes));
            if (auto found = std::ranges::find(*held, record); found != held->end()) {
                // A matched record is used up, so two identical offers need two copies in the
                // Setup before both count as accepted.
                held->erase(found);
                collected.push_back(index);
            }
        }
    }
    // The new list is compared with the previous one, so the replacement has to wait until after
    // the cues. A team that has since left the Setup drops out silently, and is cued again if it
    // returns.
    for (const std::size_t index : collected)
        if (std::ranges::find(offer.accepted, index) == offer.accepted.end())
            services->request_frontend_cue(*this, kTeamAcceptedCue);
    offer.accepted = std::move(collected);
}

// The session is advanced first, and its phase, ready peers and events are read afterwards, so
// they reflect this frame's messages. Ending and installing come last because both give up the
// session that `starting` and `session` refer to.
void DesktopShell::pump_starting_session() {
    using namespace network_pump_detail;
    MultiplayerState& mp = multiplayer;
    auto* starting = mp.session ? std::get_if<StartingSession>(&*mp.session) : nullptr;
    if (!starting || !starting->session) return;
    network_match::NetworkHotseatRuntime& session = *starting->session;
    if (auto handled = network_match::handle_session(session); !handled) mp.status = handled.error().to_string();

    // Who the start still waits for.
    std::vector<net::PeerId> ids;
    const std::vector<net::Member>* members = nullptr;
    if (network_lobby::LobbyHost* host = starting->lobby.host()) {
        // Only the ready phase has anyone to wait for; in other phases the list stays empty. With
        // members 1, 2 and 3 and ready peers 1 and 3, the list is just 2.
        if (std::holds_alternative<network_match::ReadyPhase>(session.phase))
            for (const net::PeerId peer : session.members)
                if (std::ranges::find(session.ready_peers, peer) == session.ready_peers.end()) ids.push_back(peer);
        // The list is sent when it changes, not every frame. An unset `last_sent_peers` differs
        // from an empty list, so the first pass counts as a change even when nobody is waited for.
        if (!mp.last_sent_peers || *mp.last_sent_peers != ids) {
            if (host->members.size() >= 2) {
                using Msg = net::LobbyMessage;
                if (auto sent = network_lobby::send(host->transport(), network_transport::Recipient::all(),
                                                    Msg{Msg::Peers{ids}});
                    !sent)
                    mp.status = sent.error().to_string();
            }
            mp.last_sent_peers = ids;
        }
        members = &host->members;
    } else if (network_lobby::LobbyGuest* guest = starting->lobby.guest()) {
        // A guest does not work out the list itself but takes what the host sent. Names can be
        // looked up only once a lobby state has arrived, so until then the waiting list shows
        // empty.
        ids = guest->peers;
        if (guest->last_state) members = &guest->last_state->members;
    }
    std::vector<std::string> names;
    for (const net::PeerId peer : ids) {
        if (!members) break;
        if (auto m = std::ranges::find(*members, peer, &net::Member::peer); m != members->end())
            names.push_back(m->name);
    }
    // Replaced only while the starting text is still shown, so an error set above stays readable.
    // This must precede the next line, which moves the names away.
    if (mp.status.size() > 20 && mp.status.starts_with(kStartingText)) mp.status = multiplayer::starting_text(names);
    mp.waiting_players = std::move(names);

    // The events are moved into a local because leaving the session inside the loop would destroy
    // the vector being walked.
    auto events = std::move(session.events);
    session.events.clear();
    for (const auto& event : events) {
        if (const auto* ended = std::get_if<network_match::SessionEvent::Ended>(&event.value)) {
            const std::string text = ended_text(ended->reason);
            leave_network_session();
            mp.status = text;
            // Nothing may touch `starting` or `session` after leaving, so the function ends at
            // once.
            return;
        }
    }
    if (std::holds_alternative<network_match::LivePhase>(session.phase)) install_network_match();
}

// Presence and the browser exist only while the local network is on view and no session is open.
// Otherwise both are dropped along with the bind error, which lets a later visit try to bind
// again.
void DesktopShell::pump_local_network() {
    using namespace network_pump_detail;
    MultiplayerState& mp = multiplayer;
    LanState& lan = mp.lan;
    // The flag is consumed here, so the hub must set it again before each pump for the local
    // network to stay active.
    const bool hub_lan = std::exchange(mp.hub_lan_shown, false);
    if (mp.session || (mp.online_view != kLanOnlineView && !hub_lan)) {
        lan.browser.reset();
        lan.presence.reset();
        lan.presence_error.reset();
        lan.selected_game.reset();
        lan.presence_log.clear();
        return;
    }
    const auto at = now();
    // A failed bind leaves its error set, which blocks further attempts until the view is left.
    // The browser below can still work without presence.
    if (!lan.presence && !lan.presence_error) {
        auto bound = network_lan::LanPresence::bind(lan.presence_bind);
        if (bound) {
            lan.presence = std::move(*bound);
        } else {
            lan.presence_error = fmt::format("Players on the local network are not listed: {}", bound.error());
        }
    }
    if (lan.presence) {
        if (due(lan.presence->last_announcement(), at))
            (void)lan.presence->announce(mp.settings.name, lan.presence_targets, at);
        const auto changes = lan.presence->poll(at);
        for (const auto& change : changes) lan.log_presence(change);
        if (!changes.empty()) {
            // Several changes in one frame give a single cue, chosen by the last of them: a join
            // followed by a leave plays the leaving cue.
            const bool arrived = std::holds_alternative<network_lan::PresenceChange::Joined>(changes.back().value);
            services->request_frontend_cue(*this, arrived ? kPlayerJoinedCue : kPlayerLeftCue);
        }
    }
    // Unlike presence, a browser that could not be opened is tried again on the next frame, so a
    // corrected interface text takes effect without leaving the view.
    if (!lan.browser) {
        const std::string_view interface = pump_trim(lan.interface_text);
        // An empty interface text keeps this unspecified address; otherwise the typed text must be
        // a plain IPv4 address, with port 0 leaving the port to the system.
        std::optional<SocketAddress> local = SocketAddress::v4(0, 0, 0, 0, 0);
        if (!interface.empty()) local = ipv4_address(interface, 0);
        if (!local) {
            lan.browser_error = fmt::format("\"{}\" is not a local interface address.", lan.interface_text);
            return;
        }
        auto bound = network_lan::LanBrowser::bind(*local, network_lan::kLanProtocol);
        if (!bound) {
            lan.browser_error = network_lan::LanError{bound.error()}.to_string();
            return;
        }
        lan.browser = std::move(*bound);
        lan.browser_error.reset();
    }
    const std::string_view search = pump_trim(lan.search_text);
    std::optional<SocketAddress> target = SocketAddress::parse(search);
    // The text is first read as a complete address with its port. Only if that fails is it taken
    // as a bare IPv4 address and given the default search port.
    if (!target) target = ipv4_address(search, network_lan::kSearchAnswerPort);
    if (!target) {
        lan.browser_error = fmt::format("\"{}\" is not an address to search.", search);
    } else if (due(lan.browser->last_search(), at)) {
        if (auto sent = lan.browser->refresh(std::span(&*target, 1), at); !sent) {
            lan.browser_error = network_lan::LanError{sent.error()}.to_string();
        } else {
            lan.browser_error.reset();
        }
    }
    // Polling goes on even when the search text is invalid or no search is due, so answers to
    // earlier searches still arrive.
    lan.browser->poll(at);
    // The selection is an index, so it is cleared when the list has shrunk past it: index 2 is
    // dropped once only two games remain.
    if (lan.selected_game && *lan.selected_game >= lan.browser->games().size()) lan.selected_game.reset();
}

void DesktopShell::pump_join_code() {
    MultiplayerState& mp = multiplayer;
    if (!mp.join_code_channel) return;
    std::optional<std::string> code;
    const auto state = mp.join_code_channel->try_receive(code);
    // Empty means the worker has not answered yet, so the channel is kept. Any other state, with
    // or without a code, falls through and drops it.
    if (state == base::ReceiveState::Empty) return;
    if (code) {
        mp.status = fmt::format("Your join code is {}. Friends enter it under Join with a code.", *code);
        mp.join_code = std::move(*code);
    }
    // A hosted game receives at most one code.
    mp.join_code_channel.reset();
}

// A hosted game's relay registration continues hosting with it.
void DesktopShell::pump_game_relay() {
    MultiplayerState& mp = multiplayer;
    if (!mp.relay_registration) return;
    std::optional<RelayOutcome> result;
    if (mp.relay_registration->result.try_receive(result) == base::ReceiveState::Empty) return;
    // The parameters are moved out first because the reset on the next line destroys the
    // registration that owns them.
    std::unique_ptr<HostParameters> game = std::move(mp.relay_registration->game);
    mp.relay_registration.reset();
    if (!result || !game) return;
    if (!*result) {
        mp.status = std::move(result->error());
        return;
    }
    if (auto error = start_hosting(std::move(*game), std::move(**result))) mp.status = std::move(*error);
}

// At most one search or join is pending. Its result is received into a local before `mp.pending`
// is reset, since the reset destroys the channel, and a channel that closed without a result ends
// the operation with no message.
void DesktopShell::pump_pending_operation() {
    MultiplayerState& mp = multiplayer;
    if (!mp.pending) return;
    if (auto* search = std::get_if<multiplayer::PendingOperation::Search>(&mp.pending->value)) {
        std::optional<multiplayer::SearchResult> result;
        if (search->result.try_receive(result) == base::ReceiveState::Empty) return;
        mp.pending.reset();
        if (!result) return;
        if (*result) {
            mp.found_games = std::move(**result);
            // The old selection referred to the previous list of games, so it must not carry over
            // to the new one.
            mp.selected_found_game.reset();
            mp.status.clear();
            mp.search_outcome = SearchOutcome{SearchOutcome::Kind::Listed, {}};
        } else {
            const multiplayer::SearchFailure& failure = result->error();
            mp.search_outcome = SearchOutcome{
                failure.no_connection ? SearchOutcome::Kind::Offline : SearchOutcome::Kind::Failed, failure.text};
            mp.status = failure.text;
        }
        return;
    }
    auto& join = std::get<multiplayer::PendingOperation::Join>(mp.pending->value);
    std::optional<multiplayer::JoinResult> result;
    if (join.result.try_receive(result) == base::ReceiveState::Empty) return;
    // `join` refers into `mp.pending`, so the flag and the room name are taken out before the
    // reset leaves it dangling.
    const bool room = join.room;
    std::string room_name = std::move(join.room_name);
    mp.pending.reset();
    if (!result) return;
    if (!*result) {
        mp.status = std::move(result->error());
        return;
    }
    if (room) {
        enter_room(**result, std::move(room_name));
    } else if (auto error = connect_to_game(**result)) {
        mp.status = std::move(*error);
    }
}

}  // namespace kx::client::desktop
