// The session message handler, the session operations it shares with the
// runtime and the shell, the host's tick driver and the command admission.
#include "kx/client/network_match/session_handler.hpp"

#include <algorithm>
#include <limits>

#include "kx/base/overloaded.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/net/capture.hpp"
#include "kx/net/lobby.hpp"
#include "kx/net/recovery.hpp"

namespace kx::client::network_match {

using network_session::NetworkMatchError;
using network_transport::PeerEvent;
using network_transport::Recipient;
using network_transport::TransportError;
using Event = SessionEvent;

namespace {

using Kind = net::Error::Kind;

template <class T>
bool handler_contains(const std::vector<T>& list, const T& value) {
    return std::ranges::find(list, value) != list.end();
}

template <class T>
void handler_erase(std::vector<T>& list, const T& value) {
    std::erase(list, value);
}

bool is_host(const NetworkHotseatRuntime& rt) { return rt.local_peer == net::kHostPeer; }
bool is_live(const NetworkHotseatRuntime& rt) { return std::holds_alternative<LivePhase>(rt.phase); }

// A live match files the digests of a report tick at the start of the next
// frame, so that a frame catching up never waits for its own hashing.
void enter_live(NetworkHotseatRuntime& rt, NetworkMatch match) {
    match.defer_reports(true);
    rt.phase = LivePhase{std::move(match)};
}
bool has_ended(const NetworkHotseatRuntime& rt) { return std::holds_alternative<EndedPhase>(rt.phase); }
bool is_member(const NetworkHotseatRuntime& rt, net::PeerId peer) { return handler_contains(rt.members, peer); }

// False as well when there is no match to ask.
bool forfeited(const NetworkHotseatRuntime& rt, net::PeerId peer) {
    const NetworkMatch* m = rt.match();
    return m != nullptr && m->coordinator().forfeited().contains(peer);
}

// The waits and pauses a step or a frame gets past quietly.
bool tolerated(const NetworkMatchError& e) {
    if (e.kind != NetworkMatchError::Kind::Net) return false;
    const Kind k = e.net.kind;
    return k == Kind::Paused || k == Kind::OutOfWindow || k == Kind::WaitingFor || k == Kind::Disconnected;
}

SessionResult send_to(NetworkHotseatRuntime& rt, Recipient to, net::Message message) {
    auto sent = network_transport::send_message(rt.transport, to, message);
    if (!sent) return std::unexpected(SessionError::of(sent.error()));
    return {};
}

// Identifies the match a pacing byte belongs to; on_pace drops bytes whose session or revision
// differs from its own.
std::optional<network_transport::PacedSession> paced(const NetworkHotseatRuntime& rt) {
    const NetworkMatch* m = rt.match();
    if (m == nullptr) return std::nullopt;
    return network_transport::PacedSession{m->coordinator().config().session, m->coordinator().config().revision};
}

std::unexpected<SessionError> fail(NetworkMatchError e) { return std::unexpected(SessionError{std::move(e)}); }
std::unexpected<SessionError> fail(net::Error e) { return std::unexpected(SessionError::of(e)); }

// A report of this machine's digests: the host sends it to every peer and
// then the pacing bytes gathered since the last one; a joiner sends it to
// the host; a spectator sends none. A deferred report takes the entries its
// tick closed.
SessionResult send_report(NetworkHotseatRuntime& rt, net::HashReport report, bool deferred) {
    if (rt.observer) return {};
    if (!is_host(rt)) return send_to(rt, Recipient::to(net::kHostPeer), net::Message{std::move(report)});
    if (auto s = send_to(rt, Recipient::all(), net::Message{std::move(report)}); !s) return s;
    std::vector<Slack> flushed;
    // drive_ticks queues one slack list per deferred report tick, so taking the front pairs each
    // report with the stretch it closed. Otherwise the list still being gathered is used and
    // emptied.
    if (deferred && !rt.reported_slack.empty()) {
        flushed = std::move(rt.reported_slack.front());
        rt.reported_slack.pop_front();
    } else {
        flushed = std::exchange(rt.slack, {});
    }
    const auto session = paced(rt);
    for (const Slack& entry : flushed) {
        if (const auto byte = pace_byte(entry)) network_transport::send_pace(rt.transport, session, entry.peer, *byte);
    }
    return {};
}

// Sends the reports that deferred report ticks left, in tick order.
SessionResult send_due_reports(NetworkHotseatRuntime& rt) {
    auto* live = std::get_if<LivePhase>(&rt.phase);
    // Does nothing outside a live match, so callers must run it before end_session.
    if (live == nullptr || !live->match.report_due()) return {};
    auto reports = live->match.take_reports();
    if (!reports) return fail(reports.error());
    for (net::HashReport& report : *reports)
        if (auto sent = send_report(rt, std::move(report), true); !sent) return sent;
    return {};
}

// Lobby and match messages share one transport; this four-byte prefix tells them apart. Anything
// shorter than four bytes is left to the match decoder.
bool lobby_frame(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'K' && bytes[1] == 'X' && bytes[2] == 'L' && bytes[3] == 'B';
}

SessionResult on_connected(NetworkHotseatRuntime& rt, const PeerEvent::Connected& e) {
    if (is_live(rt)) handler_erase(rt.absent, e.peer);
    if (!is_host(rt)) return {};
    // A resumed connection is worth a recovery only if the peer is still on the disconnected list
    // of a live match. One that was given up, and so taken off that list, is refused.
    if (e.resumed) {
        const bool waited =
            std::ranges::find(rt.disconnected, e.peer,
                              &std::pair<net::PeerId, SessionState::Clock::time_point>::first) != rt.disconnected.end();
        if (waited && is_live(rt)) return begin_recovery(rt, e.peer);
        refuse_peer(rt.transport, e.peer);
        return {};
    }
    // Members pass without any action here; a stranger stays connected only while newcomers are
    // admitted.
    if (!is_member(rt, e.peer) && !rt.admit_newcomers) refuse_peer(rt.transport, e.peer);
    return {};
}

SessionResult on_disconnected(NetworkHotseatRuntime& rt, const PeerEvent::Disconnected& e) {
    if (is_member(rt, e.peer) && !handler_contains(rt.absent, e.peer)) rt.absent.push_back(e.peer);
    // Without the host a joiner cannot go on, so the session ends at once. If it has already
    // ended, the first reason stands.
    if (e.peer == net::kHostPeer && !is_host(rt)) {
        if (!has_ended(rt)) rt.end_session(net::EndReason::HostLost);
        return {};
    }
    if (!is_host(rt) || !is_member(rt, e.peer) || forfeited(rt, e.peer) || has_ended(rt)) return {};
    rt.events.push_back(Event{Event::PeerLost{e.peer}});
    // A recovery under way is void with its connection. If the peer resumes, on_connected begins a
    // new one with a fresh snapshot.
    handler_erase(rt.recovering, e.peer);
    // An entry already there keeps its time, so the wait before giving up counts from the first
    // loss and not from the latest.
    if (is_live(rt) &&
        std::ranges::find(rt.disconnected, e.peer, &std::pair<net::PeerId, SessionState::Clock::time_point>::first) ==
            rt.disconnected.end()) {
        rt.disconnected.emplace_back(e.peer, rt.now());
    }
    return issue_control(
        rt, net::control::PeerLost{e.peer, e.reason.kind == network_transport::DisconnectReason::Kind::TimedOut});
}

// Lobby traffic that arrives during a match session. The host answers a stranger's Hello with a
// refusal, and a joiner listens to the host alone. Undecodable bytes are ignored, since an error
// would stop the rest of the poll.
SessionResult on_lobby(NetworkHotseatRuntime& rt, net::PeerId from, std::span<const std::uint8_t> bytes) {
    auto decoded = net::LobbyMessage::decode(bytes);
    if (!decoded) return {};
    if (is_host(rt)) {
        if (is_member(rt, from)) {
            // A member that leaves on purpose is forfeited right away, without the kGiveUpAfter
            // wait that a lost connection gets.
            if (is_live(rt) && std::holds_alternative<net::LobbyMessage::Leave>(decoded->value))
                return give_up_peer(rt, from);
            return {};
        }
        if (std::holds_alternative<net::LobbyMessage::Hello>(decoded->value)) refuse_peer(rt.transport, from);
        return {};
    }
    if (from != net::kHostPeer) return {};
    if (std::holds_alternative<net::LobbyMessage::Leave>(decoded->value)) {
        if (!has_ended(rt)) rt.end_session(net::EndReason::HostLeft);
    } else if (const auto* refused = std::get_if<net::LobbyMessage::Refused>(&decoded->value)) {
        rt.events.push_back(Event{Event::HostRefused{refused->reason}});
    }
    return {};
}

// The host's offer has two uses. The first one turns the prepared match into a joined or observed
// one. A later one, while live or still in the prepared phase, opens a rebuild that on_chunk
// completes.
SessionResult on_config(NetworkHotseatRuntime& rt, net::PeerId from, const net::SessionConfig& config) {
    if (is_host(rt) || from != net::kHostPeer) return {};
    if (config.victories_required != rt.victories_required)
        return fail(NetworkMatchError::text(std::string(kVictoriesMismatchText)));
    // The prepared match is moved out below and can serve once only, so the flag is set before
    // anything can fail.
    if (auto* prepared = std::get_if<PreparedPhase>(&rt.phase); prepared != nullptr && !rt.prepared_used) {
        rt.prepared_used = true;
        rt.offer = config;
        // A peer missing from config.peers becomes a spectator. The binary search relies on that
        // list being sorted.
        rt.observer = !std::ranges::binary_search(config.peers, rt.local_peer);
        if (rt.observer) {
            auto observed = PreparedNetworkMatch::observe(std::move(prepared->prepared), config, rt.local_peer);
            if (!observed) return fail(observed.error());
            if (rt.tick_observer) observed->set_tick_observer(rt.tick_observer);
            // A spectator goes live at once; it sends no ready message and waits for no start.
            enter_live(rt, std::move(*observed));
            rt.events.push_back(Event{Event::Started{}});
            return {};
        }
        auto joined = PreparedNetworkMatch::join(std::move(prepared->prepared), config, rt.local_peer);
        if (!joined) return fail(joined.error());
        if (rt.tick_observer) joined->set_tick_observer(rt.tick_observer);
        auto ready = joined->ready();
        if (!ready) return fail(ready.error());
        // This machine's own ready goes through its coordinator first, so it is sent only if it
        // was accepted locally.
        if (auto accepted = joined->coordinator().accept_ready(rt.local_peer, *ready); !accepted)
            return fail(accepted.error());
        rt.phase = ReadyPhase{std::move(*joined)};
        return send_to(rt, Recipient::all(), net::Message{*ready});
    }
    if (is_live(rt) || std::holds_alternative<PreparedPhase>(rt.phase)) {
        rt.offer = config;
        // The assembler's presence marks a rebuild: network_step makes no frames and on_tick
        // applies no ticks while it exists. A repeated offer keeps the assembler and adds no
        // second Rebuilding event.
        if (!rt.assembler) {
            rt.assembler.emplace();
            rt.events.push_back(Event{Event::Rebuilding{}});
        }
    }
    return {};
}

SessionResult on_ready(NetworkHotseatRuntime& rt, net::PeerId from, const net::Message::Ready& ready) {
    auto* phase = std::get_if<ReadyPhase>(&rt.phase);
    if (!is_host(rt) || phase == nullptr) return {};
    net::Coordinator& c = phase->match.coordinator();
    if (auto accepted = c.accept_ready(from, ready); !accepted) return fail(accepted.error());
    // A peer that repeats its ready is listed once.
    if (!handler_contains(rt.ready_peers, from)) rt.ready_peers.push_back(from);
    // Waits until each member is listed. With members 1, 2 and 3 and readies from 1 and 3, this
    // returns at 2 and the start stays unsent.
    for (net::PeerId m : rt.members) {
        if (!handler_contains(rt.ready_peers, m)) return {};
    }
    auto start = c.start_barrier();
    if (!start) return fail(start.error());
    // The host passes its own barrier before it sends the start, so the peers never get a start
    // the host itself refused.
    if (auto accepted = c.accept_start(net::kHostPeer, *start); !accepted) return fail(accepted.error());
    if (auto sent = send_to(rt, Recipient::all(), net::Message{*start}); !sent) return sent;
    go_live(rt);
    return {};
}

SessionResult on_start(NetworkHotseatRuntime& rt, net::PeerId from, const net::Message::Start& start) {
    auto* phase = std::get_if<ReadyPhase>(&rt.phase);
    if (is_host(rt) || from != net::kHostPeer || phase == nullptr) return {};
    if (auto accepted = phase->match.coordinator().accept_start(net::kHostPeer, start); !accepted)
        return fail(accepted.error());
    go_live(rt);
    return {};
}

// Files a peer's frame on the host and then tries to close ticks, since this frame may be the one
// the match was waiting for.
SessionResult on_frame(NetworkHotseatRuntime& rt, net::PeerId from, const net::PeerFrame& frame) {
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (!is_host(rt) || live == nullptr || forfeited(rt, from)) return {};
    std::expected<void, NetworkMatchError> placed;
    // Frames with commands go through place_input, empty ones through queue_frame. A joiner may
    // send its commands for a tick that one of its empty frames already covers.
    if (!frame.commands.empty()) {
        auto at = live->match.place_input(from, frame);
        if (!at) placed = std::unexpected(at.error());
    } else {
        placed = live->match.queue_frame(from, frame);
    }
    // Errors from a peer under recovery are passed over, because its frames may still come from
    // the match that the snapshot is to replace.
    if (!placed && !tolerated(placed.error()) && !handler_contains(rt.recovering, from)) return fail(placed.error());
    auto driven = drive_ticks(rt);
    if (!driven) return std::unexpected(driven.error());
    return {};
}

SessionResult on_tick(NetworkHotseatRuntime& rt, net::PeerId from, net::TickBatch batch) {
    if (is_host(rt) || from != net::kHostPeer) return {};
    if (rt.assembler) {
        // During a rebuild a spectator keeps the ticks, up to a fixed number, and on_chunk replays
        // them on the new match. A player's ticks are dropped here.
        if (rt.observer && rt.buffered_ticks.size() < kMaxBufferedTicks) rt.buffered_ticks.push_back(std::move(batch));
        return {};
    }
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (live == nullptr) return {};
    auto accepted = live->match.accept_tick(net::kHostPeer, std::move(batch));
    if (!accepted) {
        const NetworkMatchError& e = accepted.error();
        // Not an error for the poll: the host finds the divergence from the hash reports in
        // on_hash and starts the recovery from there.
        if (e.kind == NetworkMatchError::Kind::Net && e.net.kind == Kind::Desynchronized) return {};
        return fail(e);
    }
    // Older deferred reports go out before this tick's own, which keeps tick order. The last tick
    // flushes them too, because send_due_reports does nothing once the match is no longer live.
    if (accepted->report || accepted->ended) {
        if (auto sent = send_due_reports(rt); !sent) return sent;
    }
    if (accepted->report) {
        if (auto sent = send_report(rt, std::move(*accepted->report), false); !sent) return sent;
    }
    rt.events.push_back(Event{Event::Decisions{std::move(accepted->decisions)}});
    if (accepted->ended) rt.end_session(net::EndReason::MatchOver);
    return {};
}

SessionResult on_control(NetworkHotseatRuntime& rt, net::PeerId from, const net::Message::Control& control) {
    if (is_host(rt)) return {};
    NetworkMatch* m = rt.match();
    if (m == nullptr) return {};
    // A diverged match stopped at its own tick while the host went on, so
    // the host's controls no longer apply to it; the match rebuilt from the
    // host's snapshot takes the control state from there. Refusing them
    // here would drop the rest of the poll, the history with it.
    if (m->divergence() && !rt.observer) return {};
    if (auto accepted = m->coordinator().accept_control(from, control); !accepted) return fail(accepted.error());
    // An accepted control may have ended the match, so the coordinator is asked for a reason each
    // time.
    if (const auto reason = m->coordinator().end_reason()) rt.end_session(*reason);
    return {};
}

// Both sides check the other's digests, but only the host acts on a mismatch: it keeps a capture,
// announces the divergence and sends the peer a snapshot. A spectator ignores reports.
SessionResult on_hash(NetworkHotseatRuntime& rt, net::PeerId from, const net::HashReport& report) {
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (live == nullptr) return {};
    if (!is_host(rt) && (from != net::kHostPeer || rt.observer)) return {};
    auto accepted = live->match.accept_hash(from, report);
    if (!accepted) return fail(accepted.error());
    if (!is_host(rt)) return {};
    const std::optional<net::Divergence> divergence = live->match.ledger().divergence_of(from);
    // Later reports from a peer already under recovery would show the same divergence again; this
    // keeps them from adding captures and restarting the recovery.
    if (!divergence || handler_contains(rt.recovering, from)) return {};
    auto capture = live->match.desync_capture(*divergence);
    if (!capture) return fail(capture.error());
    auto encoded = capture->encode();
    if (!encoded) return fail(encoded.error());
    // At the limit the oldest capture gives way, so the list never grows past kMaxKeptCaptures.
    if (rt.captures.size() >= kMaxKeptCaptures) rt.captures.pop_front();
    rt.captures.emplace_back(from, std::move(*encoded));
    rt.events.push_back(Event{Event::Diverged{from, divergence->tick}});
    if (auto issued = issue_control(rt, net::control::PeerDiverged{from, divergence->tick}); !issued) return issued;
    return begin_recovery(rt, from);
}

// Collects the host's snapshot piece by piece and, when it is whole, replaces the match with one
// rebuilt from it. Chunks that arrive without an offer and an assembler are ignored.
SessionResult on_chunk(NetworkHotseatRuntime& rt, net::PeerId from, const net::Message::RecoveryChunk& chunk) {
    if (is_host(rt) || from != net::kHostPeer || !rt.assembler || !rt.offer) return {};
    auto snapshot = rt.assembler->accept(*rt.offer, from, chunk);
    if (!snapshot) return fail(snapshot.error());
    // An empty result means that chunks are still missing.
    if (!*snapshot) return {};
    rt.assembler.reset();
    // The first prepared match was used up by on_config, so a rebuild needs a new base from this
    // callback.
    if (!rt.recovery_base) return fail(NetworkMatchError::text(std::string(kCannotRebuildText)));
    auto base = rt.recovery_base();
    if (!base) return fail(base.error());
    auto rebuilt = PreparedNetworkMatch::recover(std::move(*base), *rt.offer, rt.local_peer, **snapshot);
    if (!rebuilt) return fail(rebuilt.error());
    // Taken before the buffered ticks run, so it confirms the state of the snapshot and not a
    // later one.
    auto confirm = rebuilt->recovery_confirm();
    if (!confirm) return fail(confirm.error());
    if (rt.tick_observer) rebuilt->set_tick_observer(rt.tick_observer);
    // The ticks buffered during the rebuild run with their reports filed at
    // once, and those are not sent; deferring starts after them.
    rt.phase = LivePhase{std::move(*rebuilt)};
    // The old match may have sent frames further ahead. With last frame 110, next tick 100 and
    // delay 2, make_frames would start at 111 and leave out 102 to 110; after the reset it starts
    // at 102.
    rt.last_frame_tick.reset();
    // A base left from a later tick would likewise hold commands back until the rebuilt match had
    // passed it.
    rt.last_command_base.reset();
    if (!rt.observer) {
        if (auto sent = send_to(rt, Recipient::to(net::kHostPeer), net::Message{*confirm}); !sent) return sent;
    }
    rt.events.push_back(Event{Event::Rejoined{rt.local_peer}});
    std::deque<net::TickBatch> kept = std::exchange(rt.buffered_ticks, {});
    for (net::TickBatch& batch : kept) {
        auto* live = std::get_if<LivePhase>(&rt.phase);
        if (live == nullptr) break;
        // The snapshot already contains these ticks. If the next tick is 50, buffered ticks 48 and
        // 49 are skipped and 50 is applied.
        if (batch.tick < live->match.coordinator().next_tick()) continue;
        auto accepted = live->match.accept_tick(net::kHostPeer, std::move(batch));
        if (!accepted) return fail(accepted.error());
        rt.events.push_back(Event{Event::Decisions{std::move(accepted->decisions)}});
        if (accepted->ended) {
            rt.end_session(net::EndReason::MatchOver);
            break;
        }
    }
    if (auto* live = std::get_if<LivePhase>(&rt.phase)) live->match.defer_reports(true);
    return {};
}

// Ends a recovery on the host. A confirm counts only from a peer listed in recovering, so one that
// is late or repeated changes nothing.
SessionResult on_confirm(NetworkHotseatRuntime& rt, net::PeerId from, const net::Message::RecoveryConfirm& confirm) {
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (!is_host(rt) || live == nullptr || !handler_contains(rt.recovering, from)) return {};
    if (auto accepted = live->match.accept_recovery_confirm(from, confirm); !accepted) return fail(accepted.error());
    // Off both lists, the peer's frame errors count again in on_frame, and handle_session no
    // longer gives it up for its earlier absence.
    handler_erase(rt.recovering, from);
    std::erase_if(rt.disconnected, [&](const auto& d) { return d.first == from; });
    if (auto issued = issue_control(rt, net::control::PeerRestored{from}); !issued) return issued;
    if (auto issued = issue_control(rt, net::control::Pause{false}); !issued) return issued;
    rt.events.push_back(Event{Event::Rejoined{from}});
    return {};
}

// Notes that a peer has finished the closing presentation. This matters only after a match that
// ran to its end; the other end reasons are ignored.
SessionResult on_presentation_done(NetworkHotseatRuntime& rt, net::PeerId from,
                                   const net::Message::PresentationDone& done) {
    const auto* ended = std::get_if<EndedPhase>(&rt.phase);
    if (ended == nullptr || ended->reason != net::EndReason::MatchOver || !rt.finish) return {};
    // Session, revision and final tick must all match, so a message about another match or an
    // earlier revision does not count.
    if (done.session != ended->session || done.revision != ended->revision || done.ticks != ended->final_tick)
        return {};
    const auto& f = *rt.finish;
    if (!handler_contains(f.finished_peers, done.peer) &&
        std::ranges::find(f.waiting, done.peer, &network_lobby::session::FinishPresentation::Waiting::peer) ==
            f.waiting.end())
        return {};
    // The host believes each peer about itself only. A joiner takes the news from the host, which
    // relays it for the others.
    if (is_host(rt) ? from != done.peer : from != net::kHostPeer) return {};
    // Relayed only when finished() returns true; a failed relay is ignored and does not stop the
    // poll.
    if (rt.finish->finished(done.peer) && is_host(rt)) {
        (void)network_transport::send_message(rt.transport, Recipient::all(), net::Message{done});
    }
    return {};
}

SessionResult on_pace(NetworkHotseatRuntime& rt, net::PeerId from, const net::Message::Pace& pace) {
    const auto* live = std::get_if<LivePhase>(&rt.phase);
    if (is_host(rt) || from != net::kHostPeer || live == nullptr || !rt.offer) return {};
    const net::SessionConfig& config = live->match.coordinator().config();
    if (pace.session != config.session || pace.revision != config.revision) return {};
    // Only the stored adjustment changes here. The next make_frames uses it through joiner_lead,
    // which also clamps it to what the delay allows.
    rt.lead_adjustment = adjust_lead(rt.lead_adjustment, pace.slack);
    return {};
}

// The lobby check comes first, so a stranger's Hello still gets its refusal although the host
// drops match messages from non-members. Undecodable bytes are ignored without an error.
SessionResult on_message(NetworkHotseatRuntime& rt, net::PeerId from, std::span<const std::uint8_t> bytes) {
    if (lobby_frame(bytes)) return on_lobby(rt, from, bytes);
    auto decoded = net::Message::decode(bytes);
    if (!decoded) return {};
    if (is_host(rt) && !is_member(rt, from)) return {};
    return std::visit(base::Overloaded{
                          [&](const net::SessionConfig& m) { return on_config(rt, from, m); },
                          [&](const net::Message::Ready& m) { return on_ready(rt, from, m); },
                          [&](const net::Message::Start& m) { return on_start(rt, from, m); },
                          [&](const net::PeerFrame& m) { return on_frame(rt, from, m); },
                          [&](net::TickBatch& m) { return on_tick(rt, from, std::move(m)); },
                          [&](const net::Message::Control& m) { return on_control(rt, from, m); },
                          [&](const net::HashReport& m) { return on_hash(rt, from, m); },
                          [&](const net::Message::RecoveryChunk& m) { return on_chunk(rt, from, m); },
                          [&](const net::Message::RecoveryConfirm& m) { return on_confirm(rt, from, m); },
                          [&](const net::ChatRequest& m) -> SessionResult {
                              if (!is_host(rt)) return {};
                              // A joiner's request goes out through the host, and so does the
                              // host's own delivery, which route_chat hands to the local chat.
                              return route_chat(rt, from, m);
                          },
                          [&](const net::ChatDelivery& m) -> SessionResult {
                              if (is_host(rt) || from != net::kHostPeer) return {};
                              rt.chat.receive(m);
                              rt.events.push_back(Event{Event::ChatLine{}});
                              return {};
                          },
                          [&](const net::Message::PresentationDone& m) { return on_presentation_done(rt, from, m); },
                          [&](const net::Message::Pace& m) { return on_pace(rt, from, m); },
                      },
                      decoded->value);
}

}  // namespace

SessionError SessionError::of(const network_transport::MessageSendError& error) {
    // Flattens the send error: a net error goes through the overload for it, a transport error is
    // stored as it is.
    return std::visit(base::Overloaded{[](const net::Error& e) { return SessionError::of(e); },
                                       [](const TransportError& e) { return SessionError{e}; }},
                      error.cause);
}

std::string SessionError::to_string() const {
    return std::visit([](const auto& e) { return e.to_string(); }, cause);
}

SessionResult route_chat(NetworkHotseatRuntime& rt, net::PeerId sender, const net::ChatRequest& request) {
    std::vector<net::PeerId> peers = rt.members;
    // The host is added if it is not among the members, so it receives the lines too. Sorting must
    // come first, since unique removes only neighbouring duplicates.
    if (!handler_contains(peers, net::kHostPeer)) peers.push_back(net::kHostPeer);
    std::ranges::sort(peers);
    const auto last = std::ranges::unique(peers);
    peers.erase(last.begin(), last.end());
    auto routed =
        network_transport::route_match_chat(rt.transport, peers, sender, request, [&](const net::ChatDelivery& d) {
            // The local copy is filed directly, in the same way as on_message files a delivery on
            // a joiner.
            rt.chat.receive(d);
            rt.events.push_back(Event{Event::ChatLine{}});
        });
    if (!routed) return fail(routed.error());
    return {};
}

SessionResult handle_event(NetworkHotseatRuntime& rt, const PeerEvent& event) {
    return std::visit(base::Overloaded{[&](const PeerEvent::Connected& e) { return on_connected(rt, e); },
                                       [&](const PeerEvent::Disconnected& e) { return on_disconnected(rt, e); },
                                       [&](const PeerEvent::Message& e) { return on_message(rt, e.peer, e.bytes); }},
                      event.value);
}

// Start of a frame's network work: due reports, then the polled events in order, then the host's
// check for peers gone too long. The first error ends the call, and the polled events behind it
// are lost.
SessionResult handle_session(NetworkHotseatRuntime& rt) {
    // What the last frame's report ticks left goes out before anything else.
    if (auto sent = send_due_reports(rt); !sent) return sent;
    std::vector<PeerEvent> polled;
    if (auto p = rt.transport.poll(polled); !p) return std::unexpected(SessionError{p.error()});
    for (const PeerEvent& event : polled) {
        if (auto handled = handle_event(rt, event); !handled) return handled;
    }
    if (is_host(rt) && is_live(rt)) {
        const auto now = rt.now();
        // A copy, because give_up_peer erases from rt.disconnected while this loop runs.
        const auto overdue = rt.disconnected;
        for (const auto& [peer, since] : overdue) {
            if (now - since < kGiveUpAfter) continue;
            if (auto given = give_up_peer(rt, peer); !given) return given;
        }
    }
    return {};
}

// The host's way to change the match's control state: build the next control, apply it here, then
// send it to all. Outside a live match it succeeds without doing anything, so callers need not
// check the phase.
SessionResult issue_control(NetworkHotseatRuntime& rt, net::ControlKind kind) {
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (live == nullptr) return {};
    if (!is_host(rt)) return fail(net::Error::of(Kind::HostOnly));
    net::Coordinator& c = live->match.coordinator();
    if (c.phase() == net::Coordinator::Phase::AwaitingStart) return fail(net::Error::of(Kind::NotRunning));
    if (c.phase() == net::Coordinator::Phase::Ended) return fail(net::Error::of(Kind::Ended));
    // The next number is the current one plus 1, which would wrap at the maximum.
    if (c.control_sequence() == std::numeric_limits<std::uint64_t>::max()) return fail(net::Error::of(Kind::Exhausted));
    net::Message::Control control;
    control.session = c.config().session;
    control.revision = c.config().revision;
    control.sequence = c.control_sequence() + 1;
    control.tick = c.next_tick();
    control.kind = std::move(kind);
    // Applied locally first, so a control that the host's coordinator refuses is never sent.
    if (auto accepted = c.accept_control(net::kHostPeer, control); !accepted) return fail(accepted.error());
    return send_to(rt, Recipient::all(), net::Message{control});
}

// Brings a late member up to date; frame_logic calls it for each peer on the late list. Unlike
// begin_recovery it does not mark the peer as recovering, so on_confirm ignores a confirm that
// answers it.
SessionResult send_history(NetworkHotseatRuntime& rt, net::PeerId peer) {
    if (!is_host(rt) || !is_member(rt, peer) || !rt.offer) return {};
    // The offer must precede the chunks: on_config creates the assembler, and on_chunk drops
    // chunks without one. Before the match is live the offer is all there is to send.
    if (auto sent = send_to(rt, Recipient::to(peer), net::Message{*rt.offer}); !sent) return sent;
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (live == nullptr) return {};
    auto snapshot = live->match.recovery_snapshot();
    if (!snapshot) return fail(snapshot.error());
    auto chunks = snapshot->chunks();
    if (!chunks) return fail(chunks.error());
    for (const net::Message::RecoveryChunk& chunk : *chunks) {
        if (auto sent = send_to(rt, Recipient::to(peer), net::Message{chunk}); !sent) return sent;
    }
    return {};
}

// Starts a recovery after a divergence or a resumed connection. It lasts until on_confirm takes
// the peer off the list, or until the peer is lost or given up.
SessionResult begin_recovery(NetworkHotseatRuntime& rt, net::PeerId peer) {
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (!rt.offer || live == nullptr) return {};
    auto snapshot = live->match.recovery_snapshot();
    if (!snapshot) return fail(snapshot.error());
    auto chunks = snapshot->chunks();
    if (!chunks) return fail(chunks.error());
    // Listed only after the snapshot and its chunks exist, so a failure there leaves no recovery
    // open that nobody could confirm.
    if (!handler_contains(rt.recovering, peer)) rt.recovering.push_back(peer);
    if (auto sent = send_to(rt, Recipient::to(peer), net::Message{*rt.offer}); !sent) return sent;
    for (const net::Message::RecoveryChunk& chunk : *chunks) {
        if (auto sent = send_to(rt, Recipient::to(peer), net::Message{chunk}); !sent) return sent;
    }
    return {};
}

SessionResult give_up_peer(NetworkHotseatRuntime& rt, net::PeerId peer) {
    // A peer can be given up for leaving and for being away too long; the second call must not
    // forfeit it again.
    if (forfeited(rt, peer)) return {};
    // Taken off both lists first, because the resume check at the end needs recovering without
    // this peer.
    std::erase_if(rt.disconnected, [&](const auto& d) { return d.first == peer; });
    handler_erase(rt.recovering, peer);
    if (auto issued = issue_control(rt, net::control::PeerForfeited{peer}); !issued) return issued;
    rt.events.push_back(Event{Event::Left{peer}});
    // The pause the lost player caused ends with its forfeit, unless another
    // player is still away or being recovered: without the resume the match
    // would wait for nobody for ever.
    const auto* live = std::get_if<LivePhase>(&rt.phase);
    if (live == nullptr) return {};
    const net::Coordinator& c = live->match.coordinator();
    if (c.phase() == net::Coordinator::Phase::Running && c.paused() && c.interrupted().empty() && rt.recovering.empty())
        return issue_control(rt, net::control::Pause{false});
    return {};
}

void go_live(NetworkHotseatRuntime& rt) {
    auto* ready = std::get_if<ReadyPhase>(&rt.phase);
    if (ready == nullptr) return;
    // Moved into a local first: enter_live assigns rt.phase, which destroys the ReadyPhase that
    // ready points into.
    NetworkMatch m = std::move(ready->match);
    enter_live(rt, std::move(m));
    rt.events.push_back(Event{Event::Started{}});
}

// The refusal is sent before the connection is closed, so the peer can learn the reason. A failed
// send is ignored, as the peer is cut off either way.
void refuse_peer(network_transport::SessionTransport& transport, net::PeerId peer) {
    (void)network_lobby::send(transport, Recipient::to(peer),
                              net::LobbyMessage{net::LobbyMessage::Refused{net::Refusal::Started}});
    transport.disconnect(peer);
}

// ---- the host's tick driver and the admission

std::optional<std::uint8_t> pace_byte(const Slack& entry) {
    // No byte for a peer already told by the 255 in make_frames, nor for a slack of 1, which
    // adjust_lead leaves unchanged.
    if (entry.waited_for || entry.ticks == 1) return std::nullopt;
    // The receiver reads the byte as signed, so 127 is the largest slack it can carry: 200 is sent
    // as 127, 5 as 5.
    if (entry.ticks >= 128) return std::uint8_t{127};
    return static_cast<std::uint8_t>(std::max(entry.ticks, 0));
}

// Raises the lead faster than it lowers it. 255 reads as -1 and adds 2, 0 adds 1, 1 changes
// nothing, and 2 or more takes off 1. The result stays within -32 to 32.
std::int32_t adjust_lead(std::int32_t adjustment, std::uint8_t byte) {
    const auto slack = static_cast<std::int8_t>(byte);
    if (slack < 0) {
        adjustment += 2;
    } else if (slack == 0) {
        adjustment += 1;
    } else if (slack >= 2) {
        adjustment -= 1;
    }
    return std::clamp(adjustment, -32, 32);
}

// Closes as many ticks as the queued frames allow. Each is applied on the host, sent to all and
// reported if due. The outcome names the peer that holds up the next tick, or nobody for a pause,
// a full window, a disconnect or the end.
std::expected<DriveOutcome, SessionError> drive_ticks(NetworkHotseatRuntime& rt) {
    // The phase is looked up on each pass, because handling a tick can end the session; m is valid
    // for one pass only.
    while (auto* live = std::get_if<LivePhase>(&rt.phase)) {
        NetworkMatch& m = live->match;
        auto batch = m.coordinator().prepare_tick();
        if (!batch) {
            const net::Error& e = batch.error();
            if (e.kind == Kind::WaitingFor) return DriveOutcome{e.peer};
            if (e.kind == Kind::Paused || e.kind == Kind::OutOfWindow || e.kind == Kind::Disconnected)
                return DriveOutcome{};
            return fail(e);
        }
        std::vector<std::pair<net::PeerId, std::int32_t>> surveyed;
        const net::SessionConfig& config = m.coordinator().config();
        // Slack is measured only when the host itself has a seat in the match.
        if (std::ranges::find(config.seats, net::Controller::of_peer(net::kHostPeer)) != config.seats.end()) {
            for (const net::PeerFrame& f : batch->announced) {
                if (f.peer == net::kHostPeer || m.coordinator().forfeited().contains(f.peer)) continue;
                const auto through = m.coordinator().queued_through(f.peer);
                if (!through) continue;
                // How far the peer's queued frames reach past this tick: queued through 105 at
                // tick 102 gives 3. The cap keeps the value inside 32 bits.
                const std::int32_t slack =
                    *through > f.tick ? static_cast<std::int32_t>(std::min<std::uint64_t>(*through - f.tick, 1u << 20))
                                      : 0;
                surveyed.emplace_back(f.peer, slack);
            }
        }
        // accept_tick consumes the batch, so the copy for the peers is made first. It is sent only
        // after the host has accepted the tick itself.
        net::TickBatch sent = *batch;
        auto accepted = m.accept_tick(net::kHostPeer, std::move(*batch));
        if (!accepted) return fail(accepted.error());
        if (auto s = send_to(rt, Recipient::all(), net::Message{std::move(sent)}); !s)
            return std::unexpected(s.error());
        rt.waiting_for.reset();
        for (const auto& [peer, slack] : surveyed) {
            auto it = std::ranges::find(rt.slack, peer, &Slack::peer);
            if (it == rt.slack.end()) {
                rt.slack.push_back(Slack{peer, slack, false});
            } else {
                // The smallest slack since the last report counts: 3, then 1, then 4 leaves 1, the
                // tightest moment of the stretch.
                it->ticks = std::min(it->ticks, slack);
            }
        }
        if (accepted->report || accepted->ended) {
            if (auto s = send_due_reports(rt); !s) return std::unexpected(s.error());
        }
        if (accepted->report) {
            if (auto s = send_report(rt, std::move(*accepted->report), false); !s) return std::unexpected(s.error());
        }
        // Closes this report's stretch, even if the list is empty, so that send_report later finds
        // exactly one list per deferred report.
        if (accepted->report_deferred) rt.reported_slack.push_back(std::exchange(rt.slack, {}));
        rt.events.push_back(Event{Event::Decisions{std::move(accepted->decisions)}});
        if (accepted->ended) {
            rt.end_session(net::EndReason::MatchOver);
            return DriveOutcome{};
        }
    }
    return DriveOutcome{};
}

// Decides whether a local player's command may join the pending ones. It only queues; make_frames
// sends the command with a later step. A refusal returns the text to show.
std::expected<void, std::string> admit_command(NetworkHotseatRuntime& rt, const replay::Action& action) {
    using A = replay::ActionKind;
    const bool control = action.kind == A::ControlPress || action.kind == A::ControlRelease;
    // Control presses and releases carry their code in the low byte of the first value. Code 11 is
    // refused with the same text as Pause, whatever the higher bits hold: 267 & 0xFF is 11 too.
    if (action.kind == A::Pause || (control && (action.values[0] & 0xFF) == 11))
        return std::unexpected(std::string(kNoPauseText));
    if (action.kind == A::Draw) return std::unexpected(std::string(kNoForcedDrawText));
    if (action.kind == A::SuddenDeath) return std::unexpected(std::string(kNoSuddenDeathText));
    if (action.kind == A::EnvironmentBase) return std::unexpected(std::string(kNotPlayerCommandText));
    // make_frames empties the pending list when it is not this player's turn, so a command taken
    // now would vanish without a word.
    if (!rt.on_turn()) return std::unexpected(std::string(kWaitForTurnText));
    if (rt.pending_commands.size() >= kMaxPendingCommands) return std::unexpected(std::string(kTooManyCommandsText));
    rt.pending_commands.push_back(action);
    return {};
}

}  // namespace kx::client::network_match
