// The per-frame network logic and one network step.
#include "kx/client/network_match/network_step.hpp"

#include <algorithm>
#include <limits>

namespace kx::client::network_match {

using network_session::NetworkMatchError;
using network_transport::Recipient;

namespace {

bool step_tolerated(const NetworkMatchError& e) {
    if (e.kind != NetworkMatchError::Kind::Net) return false;
    using K = net::Error::Kind;
    const K k = e.net.kind;
    return k == K::Paused || k == K::OutOfWindow || k == K::WaitingFor || k == K::Disconnected;
}

std::unexpected<SessionError> step_fail(NetworkMatchError e) { return std::unexpected(SessionError{std::move(e)}); }

// One step's output for the local peer. A joiner sends its frames to the host and stops there. The
// host queues its own frame and one for each forfeited peer, then lets drive_ticks close whatever
// ticks are complete.
SessionResult make_frames(NetworkHotseatRuntime& rt, NetworkMatch& m) {
    const net::Coordinator& c = m.coordinator();
    const bool host = rt.local_peer == net::kHostPeer;
    const std::uint64_t t = c.next_tick();
    const std::uint8_t d = c.delay();
    const bool seated =
        std::ranges::find(c.config().seats, net::Controller::of_peer(rt.local_peer)) != c.config().seats.end();
    if (!rt.on_turn()) rt.pending_commands.clear();
    std::uint64_t lead = 0;
    if (!host) {
        lead = joiner_lead(rt.transport.round_trip_time(net::kHostPeer), rt.lead_adjustment, d);
    }
    // Written as a subtraction so the check itself cannot wrap; past it, t + d + lead fits in 64
    // bits.
    if (t > std::numeric_limits<std::uint64_t>::max() - d - lead) {
        return step_fail(NetworkMatchError::of(net::Error::Kind::Exhausted));
    }
    const std::uint64_t ahead = t + d;
    if (seated) {
        // Resumes after the last frame made, but never before t + d. With t 100, d 2, lead 5 and
        // last frame 105, the loop covers 106 and 107.
        const std::uint64_t from = std::max(rt.last_frame_tick ? *rt.last_frame_tick + 1 : 0, ahead);
        bool first = true;
        for (std::uint64_t tick = from; tick <= ahead + lead; ++tick) {
            // The host's lead is 0, so its loop makes at most one frame and the commands ride in
            // it. A joiner's frames here are empty; its commands follow separately below.
            const bool carries = host && first;
            auto frame = m.make_frame_at(tick, carries ? std::span<const replay::Action>(rt.pending_commands)
                                                       : std::span<const replay::Action>());
            if (!frame) {
                // A tolerated refusal leaves last_frame_tick alone, so the next step tries the
                // same tick again.
                if (step_tolerated(frame.error())) break;
                return step_fail(frame.error());
            }
            if (host) {
                auto queued = m.queue_frame(net::kHostPeer, *frame);
                if (!queued) {
                    if (step_tolerated(queued.error())) break;
                    return step_fail(queued.error());
                }
                // Cleared only after the queue took the frame; a tolerated refusal keeps the
                // commands for the next step.
                if (carries) rt.pending_commands.clear();
            } else {
                auto sent =
                    network_transport::send_message(rt.transport, Recipient::to(net::kHostPeer), net::Message{*frame});
                if (!sent) return std::unexpected(SessionError::of(sent.error()));
            }
            rt.last_frame_tick = tick;
            first = false;
        }
    }
    // A joiner sends commands at most once per value of t: after a send at t 100, further commands
    // wait until the next tick is 101.
    if (!host && !rt.pending_commands.empty() && (!rt.last_command_base || *rt.last_command_base < t)) {
        auto frame = m.make_frame_at(ahead, rt.pending_commands);
        if (!frame) {
            if (step_tolerated(frame.error())) return {};
            return step_fail(frame.error());
        }
        auto sent = network_transport::send_message(rt.transport, Recipient::to(net::kHostPeer), net::Message{*frame});
        if (!sent) return std::unexpected(SessionError::of(sent.error()));
        rt.last_command_base = t;
        rt.pending_commands.clear();
    }
    if (!host) return {};
    const std::vector<net::PeerId> forfeited(c.forfeited().begin(), c.forfeited().end());
    for (const net::PeerId peer : forfeited) {
        auto mark = std::ranges::find(rt.forfeit_marks, peer, &std::pair<net::PeerId, std::uint64_t>::first);
        // The mark limits a forfeited peer to one frame per tick, since several steps can pass
        // while t stands still.
        if (mark != rt.forfeit_marks.end() && mark->second == t) continue;
        auto frame = m.forfeit_frame(peer);
        if (!frame) {
            if (step_tolerated(frame.error())) break;
            return step_fail(frame.error());
        }
        auto queued = m.queue_frame(peer, *frame);
        if (!queued) {
            if (step_tolerated(queued.error())) break;
            return step_fail(queued.error());
        }
        if (mark != rt.forfeit_marks.end()) {
            mark->second = t;
        } else {
            rt.forfeit_marks.emplace_back(peer, t);
        }
    }
    auto driven = drive_ticks(rt);
    if (!driven) return std::unexpected(driven.error());
    if (!driven->waiting_for) return {};
    const net::PeerId waited = *driven->waiting_for;
    if (waited != net::kHostPeer && seated) ++rt.stall_count;
    // Runs once per stall, because drive_ticks resets waiting_for after each accepted tick. The
    // waited_for mark keeps pace_byte from sending this peer a second byte for the same stretch.
    if (rt.waiting_for != waited) {
        rt.waiting_for = waited;
        auto entry = std::ranges::find(rt.slack, waited, &Slack::peer);
        if (entry == rt.slack.end()) {
            rt.slack.push_back(Slack{waited, 0, true});
        } else {
            entry->waited_for = true;
        }
        // drive_ticks may have ended the session, so the match is looked up afresh instead of
        // through m.
        if (const NetworkMatch* live = rt.match()) {
            const auto& config = live->coordinator().config();
            network_transport::send_pace(rt.transport, network_transport::PacedSession{config.session, config.revision},
                                         waited, 255);
        }
    }
    return {};
}

}  // namespace

// Base lead is the round trip in 20 ms steps, rounded up, plus 3, capped at 32: 50 ms gives 3 + 3
// = 6. The adjustment is clamped in place, so it cannot pile up outside the usable range.
std::uint64_t joiner_lead(std::optional<std::chrono::milliseconds> round_trip, std::int32_t& adjustment,
                          std::uint8_t delay) {
    std::int64_t base = static_cast<std::int64_t>(kUnknownRoundTripLead);
    if (round_trip) {
        const std::int64_t ms = std::max<std::int64_t>(round_trip->count(), 0);
        base = std::min<std::int64_t>((ms + 19) / 20 + 3, 32);
    }
    const std::int64_t low = 1 - base;
    // With base 6 and delay 2 the adjustment may run from -5 to 23, a lead of 1 to 29. The max
    // keeps high from falling below low, which std::clamp requires.
    const std::int64_t high = std::max<std::int64_t>(31 - base - delay, low);
    adjustment = static_cast<std::int32_t>(std::clamp<std::int64_t>(adjustment, low, high));
    return static_cast<std::uint64_t>(base + adjustment);
}

SessionResult network_step(NetworkHotseatRuntime& rt) {
    if (rt.finish) {
        const std::vector<net::PeerId> over = rt.finish->visit();
        if (rt.local_peer == net::kHostPeer) {
            for (const net::PeerId peer : over) rt.transport.disconnect(peer);
        }
    }
    auto* live = std::get_if<LivePhase>(&rt.phase);
    if (live == nullptr || rt.assembler) return {};
    // A diverged joiner makes no more frames until on_chunk installs a rebuilt match.
    if (rt.local_peer != net::kHostPeer && live->match.divergence()) return {};
    return make_frames(rt, live->match);
}

std::uint32_t pace_steps(NetworkHotseatRuntime& rt) {
    const auto elapsed = rt.now() - rt.started;
    std::uint32_t steps = 0;
    while (rt.consumed + kStepLength <= elapsed && steps < kMaxStepsPerFrame) {
        rt.consumed += kStepLength;
        ++steps;
        if (auto stepped = network_step(rt); !stepped) rt.status = stepped.error().to_string();
    }
    // Drops a backlog that is too long, so a long stall is not replayed as a burst of steps over
    // the following frames.
    if (elapsed - rt.consumed > kMaxBacklog) rt.consumed = elapsed;
    return steps;
}

void frame_logic(NetworkHotseatRuntime& rt) {
    // Swaps the list out in one statement, so the sending below works on a private copy.
    std::vector<net::PeerId> late = std::exchange(*rt.cells.late_peers->lock_through_poison(), {});
    for (const net::PeerId peer : late) {
        if (auto sent = send_history(rt, peer); !sent) rt.status = sent.error().to_string();
    }
    // Messages come before the steps, so frames and ticks that have arrived count in this frame's
    // steps. An error is only shown as status; the steps still run.
    if (auto handled = handle_session(rt); !handled) rt.status = handled.error().to_string();
    pace_steps(rt);
    // The frame's ticks are done: their digests are hashed while it draws.
    if (NetworkMatch* m = rt.match()) m->release_digests();
    rt.apply_events();
}

}  // namespace kx::client::network_match
