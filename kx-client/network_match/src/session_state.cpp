// The network session state: its build, the status line of each session
// event, the local player's turn and the farewell.
#include "kx/client/network_match/session_state.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/overloaded.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/network_lobby/lobby.hpp"

namespace kx::client::network_match {

using Event = SessionEvent;

// Gives no text for MatchOver, and `apply` takes the missing text as its cue to keep the replay.
// The last return covers a value outside the named cases.
std::optional<std::string_view> end_reason_text(net::EndReason reason) {
    switch (reason) {
        case net::EndReason::HostLeft: return "The host left the game.";
        case net::EndReason::HostLost: return "The connection to the host was lost.";
        case net::EndReason::Disagreement: return "The game stopped because the players' games no longer agreed.";
        case net::EndReason::MatchOver: return std::nullopt;
        case net::EndReason::SessionLimit: return "The game stopped because it reached a session limit.";
        case net::EndReason::ReconnectTimeout:
            return "A player could not reconnect in time, so the host ended the game.";
    }
    return std::nullopt;
}

// Writes two lowercase digits for each byte, padded with a zero, so the length is always twice the
// byte count: bytes 10 and 255 give "0aff".
std::string session_hex(const net::SessionId& session) {
    std::string out;
    out.reserve(session.size() * 2);
    for (const std::uint8_t b : session) out += fmt::format("{:02x}", b);
    return out;
}

// Fails only when the transport has no local peer yet; the failure then hands the transport and
// the prepared match back, so the caller still owns both.
std::expected<NetworkHotseatRuntime, SessionBuildFailure> NetworkHotseatRuntime::build(
    network_transport::SharedTransport transport, std::span<const net::Member> members, PreparedNetworkMatch prepared) {
    // Read before the transport is moved into the state, since `transport` must not be asked
    // afterwards.
    const std::optional<net::PeerId> local = transport.local_peer();
    if (!local) {
        return std::unexpected(SessionBuildFailure{network_transport::TransportError::not_connected(),
                                                   std::move(transport), std::move(prepared)});
    }
    NetworkHotseatRuntime state(std::move(transport), std::move(prepared));
    state.local_peer = *local;
    state.started = Clock::now();
    for (const net::Member& m : members) {
        state.members.push_back(m.peer);
        // A peer listed twice keeps its first name here, while `members` records both entries.
        if (std::ranges::find(state.member_names, m.peer, &std::pair<net::PeerId, std::string>::first) ==
            state.member_names.end()) {
            state.member_names.emplace_back(m.peer, network_chat::machine_name(m.name));
        }
    }
    std::ranges::stable_sort(state.member_names, {}, &std::pair<net::PeerId, std::string>::first);
    // The chat box names the match's machines and knows which one is this.
    std::vector<net::ChatMachine> machines;
    for (const auto& [peer, name] : state.member_names) machines.push_back({peer, name});
    state.chat.set_machines(std::move(machines));
    state.chat.set_own_peer(*local);
    return state;
}

// Moving hands the duty of saying farewell to the new object. Without the flag, destroying the
// moved-from one, such as the local `state` that `build` returns, would run `leave` as well.
NetworkHotseatRuntime::NetworkHotseatRuntime(NetworkHotseatRuntime&& other) noexcept : SessionState(std::move(other)) {
    other.farewell_sent = true;
}

NetworkHotseatRuntime::~NetworkHotseatRuntime() { leave(); }

// The pointer leads into `phase`, so it is good only until `phase` is assigned again. An ended
// session has no match, only the runtime that `inner` still finds.
NetworkMatch* NetworkHotseatRuntime::match() {
    if (auto* ready = std::get_if<ReadyPhase>(&phase)) return &ready->match;
    if (auto* live = std::get_if<LivePhase>(&phase)) return &live->match;
    return nullptr;
}

const NetworkMatch* NetworkHotseatRuntime::match() const { return const_cast<NetworkHotseatRuntime*>(this)->match(); }

NormalHotseatRuntime* NetworkHotseatRuntime::inner() {
    if (NetworkMatch* m = match()) return &m->runtime();
    if (auto* ended = std::get_if<EndedPhase>(&phase)) return ended->runtime.get();
    return nullptr;
}

const NormalHotseatRuntime* NetworkHotseatRuntime::inner() const {
    return const_cast<NetworkHotseatRuntime*>(this)->inner();
}

// True only in the live phase, when the active team's seat belongs to this machine's peer. In a
// duel seated host then joiner, team 2 reads seats[1], so it is the joiner's turn and not the
// host's.
bool NetworkHotseatRuntime::on_turn() const {
    const auto* live = std::get_if<LivePhase>(&phase);
    if (live == nullptr) return false;
    const auto owner = live->match.runtime().core().state.turn.active();
    if (!owner) return false;
    const auto& seats = live->match.coordinator().config().seats;
    // Teams count from 1 and seats from 0; a team of 0 would index far outside the list.
    if (owner->team < 1 || owner->team > seats.size()) return false;
    return seats[owner->team - 1] == net::Controller::of_peer(local_peer);
}

void NetworkHotseatRuntime::activated(std::uint64_t instant) {
    // Kept even when no runtime exists yet, because `apply` passes it on again after the local
    // player rejoins.
    activation = instant;
    if (NormalHotseatRuntime* runtime = inner()) runtime->activated(instant);
}

// Turns a ready or live match into an ended one. A second call does nothing, since `match` finds
// none in the ended phase, so the first reason stands.
void NetworkHotseatRuntime::end_session(net::EndReason reason) {
    NetworkMatch* running = match();
    if (running == nullptr) return;
    net::Coordinator& c = running->coordinator();
    if (reason == net::EndReason::HostLost && c.phase() == net::Coordinator::Phase::Running) c.stop_local(reason);
    // The tick, session and revision are copied now because `c` refers into the match that is
    // moved away below.
    const std::uint64_t tick = c.next_tick();
    const net::SessionId session = c.config().session;
    const std::uint64_t revision = c.config().revision;
    std::vector<net::PeerId> participants;
    for (net::PeerId p : c.seated()) {
        // A forfeited peer is left out of the participants handed to the finish presentation.
        if (!c.forfeited().contains(p)) participants.push_back(p);
    }
    // `running` points inside `phase`, so the match is moved out before `phase` is replaced.
    // Neither `running` nor `c` may be used from here on.
    NetworkMatch taken = std::move(*running);
    phase = EndedPhase{NetworkMatch::into_runtime(std::move(taken)), reason, tick, session, revision};
    // Only queued: the status line and the stored end reason change when `apply_events` next runs.
    events.push_back(Event{Event::Ended{reason}});
    finish = network_lobby::session::FinishPresentation::start(local_peer, participants);
    net::Message::PresentationDone done{session, revision, local_peer, tick};
    // The host tells everyone that its presentation is done; any other machine tells the host
    // alone.
    const auto to = local_peer == net::kHostPeer ? network_transport::Recipient::all()
                                                 : network_transport::Recipient::to(net::kHostPeer);
    (void)network_transport::send_message(transport, to, net::Message{done});
}

// Works before or after the phase change, as the session id comes from the running match or from
// the ended phase. Without a recorder it does nothing.
void NetworkHotseatRuntime::keep_shared_replay() {
    if (!recorder) return;
    const NormalHotseatRuntime* runtime = inner();
    std::optional<net::SessionId> session;
    if (const NetworkMatch* running = match()) session = running->coordinator().config().session;
    if (const auto* ended = std::get_if<EndedPhase>(&phase)) session = ended->session;
    if (runtime == nullptr || !session) return;  // nothing ran that a replay could keep
    auto captured = network_replay::SharedReplay::capture(*recorder, *runtime);
    if (!captured) {
        status = fmt::format("{}{}", kReplayNotKeptText, captured.error());
        return;
    }
    KeptReplay kept{session_hex(*session), std::move(*captured)};
    *cells.kept_replay->lock_through_poison() = std::move(kept);
}

// Each event that sets the status overwrites the last, so after a batch the latest text is what
// remains.
void NetworkHotseatRuntime::apply(const SessionEvent& event) {
    std::visit(
        base::Overloaded{
            [&](const Event::Started&) {},
            [&](const Event::ChatLine&) {},
            [&](const Event::Decisions& d) {
                for (const network_session::FrameDecision& f : d.decisions) {
                    // Only this machine's own refused commands are reported; with several in one
                    // batch, the last one's text stays.
                    if (f.sender != local_peer || f.decision.kind != network_session::CommandDecision::Kind::Refused)
                        continue;
                    status = fmt::format("Command not accepted: {}", f.decision.text);
                }
            },
            [&](const Event::PeerLost& e) {
                status = fmt::format("Player {} lost their connection; the match waits for them.", e.peer);
            },
            [&](const Event::Diverged& e) {
                status = fmt::format("Player {}'s game diverged at tick {}; the match waits while it is rebuilt.",
                                     e.peer, e.tick);
            },
            [&](const Event::Rebuilding&) { status = std::string(kRebuildingText); },
            [&](const Event::Rejoined& e) {
                if (e.peer != local_peer) {
                    status = fmt::format("Player {} rejoined the match.", e.peer);
                    return;
                }
                status = std::string(kLocalRejoinedText);
                NormalHotseatRuntime* runtime = inner();
                if (runtime == nullptr) return;
                const std::shared_ptr<const assets::NativeDirectory> folder = read_cell(cells.actor_audio);
                // The runtime held after rejoining needs its actor audio bound again. A failure
                // replaces the rejoined text, but the activation below still happens.
                if (auto bound = hotseat_match::runtime::network::bind_actor_audio(*runtime, folder); !bound) {
                    status = bound.error();
                }
                if (activation) runtime->activated(*activation);
            },
            [&](const Event::Left& e) {
                status = fmt::format("Player {} left the match; their teams surrender on their turns.", e.peer);
            },
            [&](const Event::HostRefused& e) {
                status = fmt::format("The host refused this connection: {}.", net::to_string(e.refusal));
            },
            [&](const Event::Ended& e) {
                if (const auto text = end_reason_text(e.reason)) {
                    status = std::string(*text);
                } else {
                    // Reached only for MatchOver, so a game that stopped for another reason keeps
                    // no replay.
                    keep_shared_replay();
                }
                auto held = cells.end_reason->lock_through_poison();
                // The first reason stored wins; a later end does not replace it.
                if (!*held) *held = e.reason;
            },
        },
        event.value);
}

void NetworkHotseatRuntime::apply_events() {
    // The queue is emptied before the loop, so an event pushed while these are handled waits for
    // the next call and cannot disturb the iteration.
    const std::vector<SessionEvent> taken = std::exchange(events, {});
    for (const SessionEvent& event : taken) apply(event);
}

// Says farewell once, whether called directly or by the destructor; the flag is set first so that
// a repeat returns at once.
void NetworkHotseatRuntime::leave() {
    if (farewell_sent) return;
    farewell_sent = true;
    if (local_peer == net::kHostPeer) {
        if (NetworkMatch* running = match()) {
            const net::Coordinator& c = running->coordinator();
            // The End message needs the next sequence number, 42 after 41. At the maximum, adding
            // one would wrap to 0, so no message is sent.
            if (c.is_host() && c.phase() == net::Coordinator::Phase::Running && c.control_sequence() != UINT64_MAX) {
                net::Message::Control end;
                end.session = c.config().session;
                end.revision = c.config().revision;
                end.sequence = c.control_sequence() + 1;
                end.tick = c.next_tick();
                end.kind = net::control::End{net::EndReason::HostLeft};
                (void)network_transport::send_message(transport, network_transport::Recipient::all(),
                                                      net::Message{end});
            }
        }
        // Follows the End message, so the others are sent the reason before this machine's
        // PresentationDone. It changes nothing if the session has already ended.
        end_session(net::EndReason::HostLeft);
        // Applied here so that the status and the end reason are recorded before the connection
        // goes.
        apply_events();
    } else {
        (void)network_lobby::send(transport, network_transport::Recipient::to(net::kHostPeer),
                                  net::LobbyMessage{net::LobbyMessage::Leave{}});
    }
    // Comes last, because the messages above need the transport still connected.
    transport.disconnect(std::nullopt);
}

}  // namespace kx::client::network_match
