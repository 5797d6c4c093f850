// The lockstep coordinator. Every operation runs all of its checks before its
// first change, so a refused call leaves the coordinator as it was.
#include "kx/net/coordinator.hpp"

#include <algorithm>
#include <variant>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/base/sha256.hpp"
#include "kx/net/recovery.hpp"

#include "lockstep_rules.hpp"

namespace kx::net {

namespace lockstep {

// A peer counts as seated when at least one seat has the Peer form and names it. A member of
// config.peers that holds no such seat is not seated: check_frame refuses its frames and ticks
// never wait for it.
bool is_seated(const SessionConfig& config, PeerId peer) {
    return std::ranges::any_of(config.seats, [peer](const Controller& seat) {
        return seat.form == Controller::Form::Peer && seat.peer == peer;
    });
}

// Walks config.peers rather than the seats, so a peer holding two seats appears once and the
// result keeps the order of config.peers. That order is the order of frames in a TickBatch:
// check_announced and check_executed compare position by position.
std::vector<PeerId> seated_peers(const SessionConfig& config) {
    std::vector<PeerId> seated;
    for (PeerId peer : config.peers) {
        if (is_seated(config, peer)) seated.push_back(peer);
    }
    return seated;
}

// Checks a frame against the configuration alone, with no look at the current tick or the queue.
// Callers add the window, duplicate and order checks that depend on running state.
std::expected<void, Error> check_frame(const SessionConfig& config, const PeerFrame& frame) {
    using Kind = Error::Kind;
    if (frame.session != config.session) return fail(Kind::SessionMismatch);
    if (frame.revision != config.revision) return fail(Kind::RevisionMismatch);
    if (!is_seated(config, frame.peer)) return fail(Kind::UnauthenticatedPeer);
    // A frame made at base takes effect input_delay ticks later and covers exactly one tick. With
    // a delay of 3, base 10 needs tick 13 and end 14. The checked addition refuses a base so high
    // that the sum would overflow, and kLastTick is refused because end has to lie one past the
    // tick.
    const auto based = checked_add(frame.base, config.input_delay);
    if (!based || *based != frame.tick || frame.tick == kLastTick || frame.end != frame.tick + 1) {
        return fail(Kind::Sequence);
    }
    if (frame.commands.size() > kMaxFrameCommands) return fail(Kind::Bounds);
    for (const CommandPacket& command : frame.commands) {
        if (command.size == 0 || command.size > kMaxCommandBytes) return fail(Kind::Bounds);
    }
    // The two flags are equal in the two bad cases: a claim without commands, and commands without
    // a claim. A frame therefore carries both or neither, and one with neither is a valid empty
    // frame.
    if (frame.claim.has_value() == frame.commands.empty()) return fail(Kind::OutOfTurn);
    if (frame.claim) {
        const FrameClaim& claim = *frame.claim;
        // Teams count from 1, so team 1 is seats[0]. The range test has to come before the index
        // below, since team 0 would wrap around in the subtraction.
        if (claim.team < 1 || claim.team > config.seats.size() || claim.kelbo >= 8) return fail(Kind::OutOfTurn);
        const Controller& seat = config.seats[claim.team - 1];
        // The claimed seat must belong to the peer that sent the frame; being seated elsewhere is
        // not enough.
        if (seat.form != Controller::Form::Peer || seat.peer != frame.peer) return fail(Kind::OutOfTurn);
    }
    return {};
}

// Expects tick to be at least input_delay and below kLastTick, otherwise base or end would wrap.
// frame_at tests both before it calls this.
PeerFrame empty_frame(const SessionConfig& config, PeerId peer, std::uint64_t tick) {
    PeerFrame frame;
    frame.session = config.session;
    frame.revision = config.revision;
    frame.base = tick - config.input_delay;
    frame.tick = tick;
    frame.end = tick + 1;
    frame.peer = peer;
    return frame;
}

}  // namespace lockstep

namespace coordinator_detail {

using Kind = Error::Kind;
using lockstep::fail;

bool contains(const std::vector<PeerId>& peers, PeerId peer) { return std::ranges::find(peers, peer) != peers.end(); }

// The digest's phase bytes: the phase, then the end reason or 0.
constexpr std::uint8_t phase_byte(Coordinator::Phase phase) { return static_cast<std::uint8_t>(phase); }

}  // namespace coordinator_detail

using namespace coordinator_detail;

// The seated list is computed from config_, because the config parameter has already been moved
// from. Members are initialised in declaration order, so config_ must stay declared ahead of
// seated_.
Coordinator::Coordinator(SessionConfig config, Digest fingerprint, PeerId local)
    : config_(std::move(config)), fingerprint_(fingerprint), seated_(lockstep::seated_peers(config_)), local_(local) {}

// Builds a participant that still has to pass the start barrier. The fingerprint is taken while
// config is intact, before the move into the constructor.
std::expected<Coordinator, Error> Coordinator::create(SessionConfig config, PeerId local) {
    KX_TRY(config.validate());
    if (!contains(config.peers, local)) return fail(Kind::UnauthenticatedPeer);
    auto fingerprint = config.fingerprint();
    if (!fingerprint) return std::unexpected(fingerprint.error());
    return Coordinator(std::move(config), *fingerprint, local);
}

// Builds a coordinator for someone outside the match. The id must be nonzero and absent from
// config.peers, so it can't be mistaken for a participant.
std::expected<Coordinator, Error> Coordinator::observe(SessionConfig config, PeerId local) {
    KX_TRY(config.validate());
    if (local == 0 || contains(config.peers, local)) return fail(Kind::UnauthenticatedPeer);
    auto fingerprint = config.fingerprint();
    if (!fingerprint) return std::unexpected(fingerprint.error());
    Coordinator coordinator(std::move(config), *fingerprint, local);
    // An observer takes no part in the barrier, so the peers are marked ready here and the phase
    // goes straight to Running. The ids come from coordinator.config_ because config was moved
    // from above.
    coordinator.ready_.insert(coordinator.config_.peers.begin(), coordinator.config_.peers.end());
    coordinator.phase_ = Phase::Running;
    return coordinator;
}

// Picks the starting state for a machine that joins a match in progress. An id outside
// config.peers becomes an observer, and a returning peer skips the barrier. The host is refused,
// as finish_recovery also does, because the snapshot's control state is adopted from the host's
// side of the session.
std::expected<Coordinator, Error> Coordinator::for_recovery(SessionConfig config, PeerId local) {
    KX_TRY(config.validate());
    if (!contains(config.peers, local)) return observe(std::move(config), local);
    if (local == config.host) return fail(Kind::HostOnly);
    auto coordinator = create(std::move(config), local);
    if (!coordinator) return coordinator;
    coordinator->ready_.insert(coordinator->config_.peers.begin(), coordinator->config_.peers.end());
    coordinator->phase_ = Phase::Running;
    return coordinator;
}

// --- start barrier ------------------------------------------------------------

std::expected<Message::Ready, Error> Coordinator::ready_message(const RulesIdentity& local_rules,
                                                                std::span<const AssetIdentity> local_assets,
                                                                const Digest& local_initial_state) const {
    // Producing the message does not mark this machine as ready. The local peer's own Ready must
    // also go through accept_ready, or accept_start will answer NotReady.
    if (phase_ != Phase::AwaitingStart) return fail(Kind::AlreadyStarted);
    KX_TRY(config_.check_local(local_rules, local_assets, local_initial_state));
    return Message::Ready{config_.session, config_.revision, fingerprint_, local_};
}

std::expected<void, Error> Coordinator::accept_ready(PeerId from, const Message::Ready& ready) {
    if (phase_ != Phase::AwaitingStart) return fail(Kind::AlreadyStarted);
    if (ready.session != config_.session) return fail(Kind::SessionMismatch);
    if (ready.revision != config_.revision) return fail(Kind::RevisionMismatch);
    // The sender must be the peer named in the message, so one participant can't confirm on behalf
    // of another.
    if (from != ready.peer || !contains(config_.peers, from)) return fail(Kind::UnauthenticatedPeer);
    // Equal fingerprints mean both sides hold the same configuration. A mismatch is reported
    // before the duplicate test and leaves the peer unready, so it may send a corrected Ready
    // later.
    if (ready.fingerprint != fingerprint_) return fail(Kind::InitialStateMismatch);
    if (ready_.contains(from)) return fail(Kind::Duplicate);
    ready_.insert(from);
    return {};
}

std::expected<Message::Start, Error> Coordinator::start_barrier() const {
    if (!is_host()) return fail(Kind::HostOnly);
    if (phase_ != Phase::AwaitingStart) return fail(Kind::AlreadyStarted);
    // Comparing sizes is enough because accept_ready inserts members of config.peers and refuses a
    // second Ready from the same one. This call only builds the Start message; the host's own
    // phase changes when it passes that message to accept_start.
    if (ready_.size() != config_.peers.size()) return fail(Kind::NotReady);
    return Message::Start{config_.session, config_.revision, fingerprint_};
}

std::expected<void, Error> Coordinator::accept_start(PeerId from, const Message::Start& start) {
    if (from != config_.host) return fail(Kind::HostOnly);
    if (phase_ != Phase::AwaitingStart) return fail(Kind::AlreadyStarted);
    if (start.session != config_.session) return fail(Kind::SessionMismatch);
    if (start.revision != config_.revision) return fail(Kind::RevisionMismatch);
    // A peer other than the host needs only its own readiness here, as it may not have seen the
    // others' Ready messages. The host must have them all, which the next line checks again.
    if (!ready_.contains(local_)) return fail(Kind::NotReady);
    if (is_host() && ready_.size() != config_.peers.size()) return fail(Kind::NotReady);
    if (start.fingerprint != fingerprint_) return fail(Kind::InitialStateMismatch);
    phase_ = Phase::Running;
    return {};
}

// --- frames -------------------------------------------------------------------

std::expected<void, Error> Coordinator::check_running() const {
    // Awaiting the start and having ended give different errors, so a caller can tell whether
    // waiting could help.
    if (phase_ == Phase::AwaitingStart) return fail(Kind::NotRunning);
    if (phase_ == Phase::Ended) return fail(Kind::Ended);
    return {};
}

std::expected<void, Error> Coordinator::check_host_running() const {
    if (!is_host()) return fail(Kind::HostOnly);
    return check_running();
}

// T + D, the tick the next Tick announces.
std::expected<std::uint64_t, Error> Coordinator::announce_tick() const {
    // With next_tick_ 10 and a delay of 3 this gives 13. Frames below it were announced by earlier
    // ticks and are settled, while frames from it onward may still change in the host's queue.
    const auto tick = lockstep::checked_add(next_tick_, config_.input_delay);
    if (!tick) return fail(Kind::Exhausted);
    return *tick;
}

// Builds a frame that takes effect at the given tick and works its base back from there. It
// neither queues the frame nor looks at the queue, so the caller decides where the result goes.
std::expected<PeerFrame, Error> Coordinator::frame_at(PeerId peer, std::uint64_t tick, std::optional<FrameClaim> claim,
                                                      std::vector<CommandPacket> commands) const {
    KX_TRY(check_running());
    // Below input_delay the base would be negative and wrap around, so no frame can exist for
    // those first ticks.
    if (tick < config_.input_delay) return fail(Kind::Sequence);
    if (tick == lockstep::kLastTick) return fail(Kind::Exhausted);
    PeerFrame frame = lockstep::empty_frame(config_, peer, tick);
    frame.claim = claim;
    frame.commands = std::move(commands);
    KX_TRY(lockstep::check_frame(config_, frame));
    return frame;
}

// What placing and queueing a received frame share: a running host, a valid
// frame from its own peer, that peer in play.
std::expected<void, Error> Coordinator::check_incoming(PeerId from, const PeerFrame& frame) const {
    KX_TRY(check_host_running());
    KX_TRY(lockstep::check_frame(config_, frame));
    if (from != frame.peer) return fail(Kind::UnauthenticatedPeer);
    // An interrupted peer gets nothing queued until a PeerRestored or PeerForfeited control
    // removes it from interrupted_.
    if (interrupted_.contains(from)) return fail(Kind::Disconnected);
    return {};
}

// Finds the earliest free tick for a peer's commands instead of insisting on the tick it asked
// for, and returns the tick chosen. With next_tick_ 10 and a delay of 3, a frame for tick 11 is
// moved to 13. If that peer already has commands at 13 it goes to 14, while an empty frame at 13
// is replaced.
std::expected<std::uint64_t, Error> Coordinator::place_input(PeerId from, const PeerFrame& frame) {
    KX_TRY(check_incoming(from, frame));
    if (frame.commands.empty()) return fail(Kind::Sequence);
    auto first = announce_tick();
    if (!first) return std::unexpected(first.error());
    // Ticks below the announce tick are settled on the other machines, so late input moves forward
    // to the first one still open. Input for a later tick keeps its place.
    std::uint64_t target = std::max(*first, frame.tick);
    // target is never below next_tick_, so the subtraction can't wrap. The test is repeated after
    // each step of the search, which also bounds the loop to fewer than kFrameWindow steps.
    if (target - next_tick_ >= kFrameWindow) return fail(Kind::OutOfWindow);
    for (;;) {
        const auto at = queued_.find({target, from});
        // An empty frame does not block the slot: it holds no input to lose, so the search stops
        // there and the commands take its place.
        if (at == queued_.end() || at->second.commands.empty()) break;
        if (target == lockstep::kLastTick) return fail(Kind::Exhausted);
        ++target;
        if (target - next_tick_ >= kFrameWindow) return fail(Kind::OutOfWindow);
    }
    // Replacing an empty frame does not make the queue grow, so the size limit applies only to a
    // new entry.
    const bool replaces = queued_.contains({target, from});
    if (!replaces && queued_.size() >= kMaxQueuedFrames) return fail(Kind::Bounds);
    // The frame is built anew for the target, since base, tick and end must move together to pass
    // check_frame.
    auto placed = frame_at(from, target, frame.claim, frame.commands);
    if (!placed) return std::unexpected(placed.error());
    queued_.insert_or_assign(FrameKey{target, from}, std::move(*placed));
    return target;
}

// Queues a frame at exactly the tick it names, unlike place_input, which may move it. The tick
// must lie from the announce tick up to, but not including, next_tick_ + kFrameWindow.
std::expected<void, Error> Coordinator::queue_frame(PeerId from, const PeerFrame& frame) {
    KX_TRY(check_incoming(from, frame));
    auto first = announce_tick();
    if (!first) return std::unexpected(first.error());
    if (frame.tick < *first || frame.tick - next_tick_ >= kFrameWindow) return fail(Kind::OutOfWindow);
    if (const auto at = queued_.find({frame.tick, from}); at != queued_.end()) {
        // An empty frame may arrive for a tick where place_input has already put that peer's
        // commands. It is accepted and dropped so the commands survive. Any other second frame for
        // the same tick is a duplicate, even an identical one.
        if (frame.commands.empty() && !at->second.commands.empty()) return {};
        return fail(Kind::Duplicate);
    }
    if (queued_.size() >= kMaxQueuedFrames) return fail(Kind::Bounds);
    queued_.emplace(FrameKey{frame.tick, from}, frame);
    return {};
}

// Builds the frame that stands in for a forfeited peer at the next announce tick, with or without
// commands. prepare_tick still waits for that peer's seat, so the caller has to queue the result,
// and can, because PeerForfeited also clears the interruption.
std::expected<PeerFrame, Error> Coordinator::forfeit_frame(PeerId peer, std::optional<FrameClaim> claim,
                                                           std::vector<CommandPacket> commands) const {
    KX_TRY(check_host_running());
    if (!forfeited_.contains(peer)) return fail(Kind::UnauthenticatedPeer);
    auto tick = announce_tick();
    if (!tick) return std::unexpected(tick.error());
    return frame_at(peer, *tick, claim, std::move(commands));
}

std::optional<std::uint64_t> Coordinator::queued_through(PeerId peer) const {
    std::optional<std::uint64_t> through;
    for (const auto& [key, frame] : queued_) {
        // The queue runs in tick order, so the last match holds the peer's highest queued tick.
        // Gaps below it are not reported.
        if (key.second == peer) through = key.first;
    }
    return through;
}

// --- ticks --------------------------------------------------------------------

std::expected<TickBatch, Error> Coordinator::prepare_tick() const {
    KX_TRY(check_host_running());
    if (paused_) return fail(Kind::Paused);
    auto announce = announce_tick();
    if (!announce) return std::unexpected(announce.error());
    TickBatch batch;
    batch.tick = next_tick_;
    batch.session = config_.session;
    batch.revision = config_.revision;
    batch.delay = config_.input_delay;
    batch.announced.reserve(seated_.size());
    for (PeerId peer : seated_) {
        const auto at = queued_.find({*announce, peer});
        // The error names the first peer in seated order whose frame is missing, so with several
        // missing they come to light one at a time.
        if (at == queued_.end()) return std::unexpected(Error::waiting_for(peer));
        batch.announced.push_back(at->second);
    }
    // A batch announces frames for tick + delay and executes those for tick itself. With a delay
    // of 3, ticks 0 to 2 execute nothing, and tick 3 executes the frames announced by tick 0. With
    // no delay both lists hold the same frames.
    if (next_tick_ >= config_.input_delay) {
        batch.frames.reserve(seated_.size());
        for (PeerId peer : seated_) {
            const auto at = queued_.find({next_tick_, peer});
            if (at == queued_.end()) return std::unexpected(Error::waiting_for(peer));
            batch.frames.push_back(at->second);
        }
    }
    // The host puts its own batch through the same checks the receivers run, so it does not hand
    // out one they would refuse for a state they share.
    KX_TRY(validate_tick(local_, batch));
    return batch;
}

// Fills in the frames to execute for a batch that came without them, and returns a copy. It gives
// nothing when frames are already present, when the tick is too early to execute any, or when the
// batch is not for the next tick.
std::optional<TickBatch> Coordinator::restore_work(const TickBatch& batch) const {
    if (!batch.frames.empty() || batch.tick < config_.input_delay || batch.tick != next_tick_) return std::nullopt;
    std::vector<PeerFrame> frames;
    frames.reserve(seated_.size());
    for (PeerId peer : seated_) {
        if (const auto at = queued_.find({next_tick_, peer}); at != queued_.end()) {
            frames.push_back(at->second);
            continue;
        }
        // With a delay, the frames to execute were announced earlier and must be in the queue, so
        // a gap can't be filled. Without one, this very batch announces them and they can be taken
        // from it.
        if (config_.input_delay != 0) return std::nullopt;
        const auto own = std::ranges::find(batch.announced, peer, &PeerFrame::peer);
        if (own == batch.announced.end()) return std::nullopt;
        frames.push_back(*own);
    }
    TickBatch restored = batch;
    restored.frames = std::move(frames);
    return restored;
}

std::expected<void, Error> Coordinator::check_announced(PeerId from, const TickBatch& batch) const {
    const std::uint64_t announce = next_tick_ + config_.input_delay;  // checked by the caller
    if (batch.announced.size() != seated_.size()) return fail(Kind::NotReady);
    for (std::size_t i = 0; i < seated_.size(); ++i) {
        const PeerFrame& frame = batch.announced[i];
        KX_TRY(lockstep::check_frame(config_, frame));
        // Peers must stand in the order of seated_, which rules out a missing, repeated or
        // misplaced peer once the sizes match.
        if (frame.peer != seated_[i] || frame.base != next_tick_ || frame.tick != announce) {
            return fail(Kind::Sequence);
        }
        if (interrupted_.contains(frame.peer)) return fail(Kind::Disconnected);
        // The caller has established that from is the host, so this holds on the host's own
        // machine. There each announced frame must equal the queued one; elsewhere the frames may
        // be arriving for the first time.
        if (local_ == from) {
            const auto at = queued_.find({announce, frame.peer});
            if (at == queued_.end() || at->second != frame) return fail(Kind::Sequence);
        }
    }
    return {};
}

std::expected<void, Error> Coordinator::check_executed(const TickBatch& batch) const {
    // Before tick input_delay nothing has been announced for execution, so a batch carrying frames
    // is refused, not ignored.
    if (next_tick_ < config_.input_delay) {
        if (!batch.frames.empty()) return fail(Kind::OutOfWindow);
        return {};
    }
    if (batch.frames.size() != seated_.size()) return fail(Kind::NotReady);
    for (std::size_t i = 0; i < seated_.size(); ++i) {
        const PeerFrame& frame = batch.frames[i];
        KX_TRY(lockstep::check_frame(config_, frame));
        if (frame.peer != seated_[i] || frame.tick != next_tick_) return fail(Kind::Sequence);
        if (interrupted_.contains(frame.peer)) return fail(Kind::Disconnected);
        if (config_.input_delay == 0) {
            // With no delay the executed frames are not yet queued on a receiving machine, so they
            // are compared with the announced list of the same batch.
            if (frame != batch.announced[i]) return fail(Kind::Sequence);
        } else {
            // acknowledge_tick stored this frame when it was announced. Requiring an exact match
            // keeps the input from changing between announcement and execution.
            const auto at = queued_.find({next_tick_, frame.peer});
            if (at == queued_.end() || at->second != frame) return fail(Kind::Sequence);
        }
    }
    return {};
}

std::expected<void, Error> Coordinator::validate_tick(PeerId from, const TickBatch& batch) const {
    if (from != config_.host) return fail(Kind::HostOnly);
    KX_TRY(check_running());
    if (paused_) return fail(Kind::Paused);
    if (batch.session != config_.session) return fail(Kind::SessionMismatch);
    if (batch.revision != config_.revision) return fail(Kind::RevisionMismatch);
    if (batch.tick != next_tick_) return fail(Kind::Sequence);
    if (next_tick_ == lockstep::kLastTick) return fail(Kind::Exhausted);
    // The result is thrown away; the call is here for its overflow check, because check_announced
    // adds the same two numbers unchecked.
    KX_TRY(announce_tick());
    KX_TRY(check_announced(from, batch));
    return check_executed(batch);
}

std::expected<void, Error> Coordinator::acknowledge_tick(PeerId from, const TickBatch& batch) {
    KX_TRY(validate_tick(from, batch));
    if (next_tick_ == lockstep::kLastTick) return fail(Kind::Exhausted);
    // On the host this rewrites equal frames; on other machines it stores them for execution
    // input_delay ticks later. With no delay they are removed again just below.
    for (const PeerFrame& frame : batch.announced) queued_.insert_or_assign(FrameKey{frame.tick, frame.peer}, frame);
    // With next_tick_ 10, executed is 10 and next_tick_ becomes 11. The erase then removes keys
    // for tick 10 and below whatever the peer, and leaves tick 11 onward.
    const std::uint64_t executed = next_tick_++;
    // Everything up to the executed tick is spent; the queue is ordered by
    // tick, so the spent frames are its front.
    queued_.erase(queued_.begin(), queued_.upper_bound(FrameKey{executed, ~PeerId{0}}));
    return {};
}

std::vector<PeerFrame> Coordinator::agreed_pending() const {
    std::vector<PeerFrame> pending;
    // These are the frames already announced but not executed. With a delay of 3 and next_tick_ 10
    // they cover ticks 10 to 12; at next_tick_ 1 only tick 3, as no frame exists below the delay.
    // With no delay the range is empty.
    const std::uint64_t from = std::max<std::uint64_t>(next_tick_, config_.input_delay);
    const std::uint64_t to = lockstep::checked_add(next_tick_, config_.input_delay).value_or(lockstep::kLastTick);
    for (auto at = queued_.lower_bound({from, 0}); at != queued_.end() && at->first.first < to; ++at) {
        pending.push_back(at->second);
    }
    return pending;
}

// --- control and lifetime -----------------------------------------------------

void Coordinator::discard_unannounced(PeerId peer, std::uint64_t from_tick) {
    // Called with the announce tick, this drops a peer's later frames but keeps those below it.
    // The kept frames were already sent out as agreed input, and removing them on one machine
    // would make its next batches fail check_executed.
    std::erase_if(queued_,
                  [&](const auto& entry) { return entry.first.second == peer && entry.first.first >= from_tick; });
}

std::expected<void, Error> Coordinator::accept_control(PeerId from, const Message::Control& control) {
    if (from != config_.host) return fail(Kind::HostOnly);
    KX_TRY(check_running());
    if (control.session != config_.session) return fail(Kind::SessionMismatch);
    if (control.revision != config_.revision) return fail(Kind::RevisionMismatch);
    // Controls apply in an unbroken sequence and at one exact tick: after sequence 4 only 5 is
    // taken, and only while next_tick_ equals control.tick. This makes each machine apply them at
    // the same point between ticks.
    if (control_sequence_ == lockstep::kLastTick || control.sequence != control_sequence_ + 1 ||
        control.tick != next_tick_) {
        return fail(Kind::Sequence);
    }
    const auto in_peers = [&](PeerId peer) { return contains(config_.peers, peer); };
    const PeerId host = config_.host;
    // Each kind checks everything first, then applies its effect.
    auto applied = std::visit(
        base::Overloaded{
            [&](const control::Pause& c) -> std::expected<void, Error> {
                // Play can't resume while a seated peer is interrupted, since check_announced
                // would refuse its frames. An interrupted peer without a seat does not hold up the
                // match.
                if (!c.pause && std::ranges::any_of(interrupted_, [&](PeerId p) { return contains(seated_, p); })) {
                    return fail(Kind::Disconnected);
                }
                paused_ = c.pause;
                return {};
            },
            [&](const control::PeerLost& c) -> std::expected<void, Error> {
                if (!in_peers(c.peer)) return fail(Kind::UnauthenticatedPeer);
                // Losing the host ends the session at once, because ticks and controls are
                // accepted from no one else.
                if (c.peer == host) {
                    paused_ = true;
                    phase_ = Phase::Ended;
                    end_reason_ = EndReason::HostLost;
                    return {};
                }
                auto announce = announce_tick();
                if (!announce) return std::unexpected(announce.error());
                // Inserting into the set is harmless if the peer is already interrupted. The match
                // pauses and waits for a PeerRestored or PeerForfeited control.
                interrupted_.insert(c.peer);
                paused_ = true;
                discard_unannounced(c.peer, *announce);
                return {};
            },
            [&](const control::PeerRestored& c) -> std::expected<void, Error> {
                if (c.peer == host || !interrupted_.contains(c.peer)) return fail(Kind::Disconnected);
                // Restoring a peer leaves paused_ alone; a separate Pause control has to resume
                // the match.
                interrupted_.erase(c.peer);
                return {};
            },
            [&](const control::End& c) -> std::expected<void, Error> {
                phase_ = Phase::Ended;
                end_reason_ = c.reason;
                paused_ = true;
                return {};
            },
            [&](const control::PeerDiverged& c) -> std::expected<void, Error> {
                if (!in_peers(c.peer) || c.peer == host) return fail(Kind::UnauthenticatedPeer);
                // The divergence must concern a tick already executed, meaning one below
                // control.tick, which equals next_tick_ here.
                if (c.tick >= control.tick) return fail(Kind::Sequence);
                auto announce = announce_tick();
                if (!announce) return std::unexpected(announce.error());
                interrupted_.insert(c.peer);
                paused_ = true;
                discard_unannounced(c.peer, *announce);
                return {};
            },
            [&](const control::PeerForfeited& c) -> std::expected<void, Error> {
                if (c.peer == host || !in_peers(c.peer)) return fail(Kind::UnauthenticatedPeer);
                auto announce = announce_tick();
                if (!announce) return std::unexpected(announce.error());
                // Forfeiting ends the interruption but keeps the seat in seated_, so frames are
                // still needed for it and come from forfeit_frame. As with a restored peer, the
                // pause stays until a Pause control lifts it.
                interrupted_.erase(c.peer);
                forfeited_.insert(c.peer);
                discard_unannounced(c.peer, *announce);
                return {};
            },
        },
        control.kind);
    if (!applied) return applied;
    // The number moves on only after the control took effect, so a refused one uses up no sequence
    // number and the same number can be sent again.
    control_sequence_ = control.sequence;
    return {};
}

// Ends the session on this machine alone, outside the control sequence. A session that has already
// ended keeps its first reason and its queue.
void Coordinator::stop_local(EndReason reason) {
    if (phase_ == Phase::Ended) return;
    phase_ = Phase::Ended;
    end_reason_ = reason;
    paused_ = true;
    queued_.clear();
}

// --- digest and recovery ------------------------------------------------------

std::expected<Digest, Error> Coordinator::checkpoint_digest() const {
    auto bytes = checkpoint_bytes();
    if (!bytes) return std::unexpected(bytes.error());
    return base::Sha256::digest(*bytes);
}

// Writes the state that should match across machines in one fixed layout, with numbers in
// little-endian order. Any change to the fields, their widths or their order changes the digest.
// With two interrupted peers and no frames the result is 62 bytes.
std::expected<std::vector<std::uint8_t>, Error> Coordinator::checkpoint_bytes() const {
    // The count is written as a single byte below, so a larger set could not be represented.
    if (interrupted_.size() > 255) return fail(Kind::Bounds);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(32 + 8 + 8 + 1 + 2 + 1 + 4 * interrupted_.size() + 2 + 128 * seated_.size());
    base::put_bytes(bytes, fingerprint_);
    base::put_u64le(bytes, next_tick_);
    base::put_u64le(bytes, control_sequence_);
    base::put_u8(bytes, paused_ ? 1 : 0);
    base::put_u8(bytes, phase_byte(phase_));
    // The end reason is written only after the session has ended; in other phases the byte is 0,
    // so a leftover value can't make two digests differ.
    base::put_u8(bytes, phase_ == Phase::Ended ? static_cast<std::uint8_t>(end_reason_) : 0);
    base::put_u8(bytes, static_cast<std::uint8_t>(interrupted_.size()));
    for (PeerId peer : interrupted_) base::put_u32le(bytes, peer);
    // Only frames based before T: announced, not yet executed, the same on
    // every machine. The host's unannounced frames stay out.
    std::size_t count = 0;
    for (const auto& [key, frame] : queued_) count += frame.base < next_tick_ ? 1 : 0;
    if (count > 0xffff) return fail(Kind::Bounds);
    base::put_u16le(bytes, static_cast<std::uint16_t>(count));
    for (const auto& [key, frame] : queued_) {
        // This must skip exactly the frames the count above left out, or the count would not match
        // what follows it. The rest come out in tick and then peer order, each preceded by its
        // length.
        if (frame.base >= next_tick_) continue;
        auto encoded = Message{frame}.encode();
        if (!encoded) return std::unexpected(encoded.error());
        if (encoded->size() > 0xffff) return fail(Kind::Bounds);
        base::put_u16le(bytes, static_cast<std::uint16_t>(encoded->size()));
        base::put_bytes(bytes, *encoded);
    }
    return bytes;
}

std::expected<void, Error> Coordinator::finish_recovery(const RecoverySnapshot& snapshot) {
    KX_TRY(snapshot.validate(config_));
    KX_TRY(check_running());
    if (is_host()) return fail(Kind::HostOnly);
    if (next_tick_ != snapshot.tick) return fail(Kind::Sequence);
    // The frames rebuilt on this machine must equal the snapshot's pending list in content and
    // order. Otherwise later batches would be checked against different input.
    if (agreed_pending() != snapshot.pending) return fail(Kind::Sequence);
    // Taking over the sequence number means the next control accepted is the one after the
    // snapshot. The checks above have all passed, so these three fields change together.
    control_sequence_ = snapshot.control_sequence;
    paused_ = snapshot.paused;
    interrupted_ = std::set<PeerId>(snapshot.interrupted.begin(), snapshot.interrupted.end());
    return {};
}

}  // namespace kx::net
