// The lockstep state machine of one network session on one machine: the
// start barrier over every peer's confirmation of the frozen configuration,
// the host's queue of input frames and its assembly of each agreed tick, the
// checks every machine applies to a received tick, the session controls only
// the host issues, and the checkpoint digest that sums up this state for the
// per-tick state digests. It never runs the match: the bridge feeds it,
// executes the agreed frames and asks it for digests.
//
// Host-ordered lockstep with an input delay D: a Tick for T fixes the frames
// for T + D (its `announced` frames) and implies those for T, fixed D ticks
// earlier. Frames are queued at most 31 ticks ahead of T. All state is kept
// in ordered maps and sets keyed by (tick, peer), so iteration, and with it
// the digest, is the same on every machine.
//
// A plain value without locking; every call that fails leaves it unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

struct RecoverySnapshot;

// The queue's key: a frame's tick, then its peer.
using FrameKey = std::pair<std::uint64_t, PeerId>;

inline constexpr std::size_t kMaxQueuedFrames = 256;
// Frames are accepted for ticks T + D to T + 31.
inline constexpr std::uint64_t kFrameWindow = 32;

class Coordinator {
public:
    enum class Phase : std::uint8_t { AwaitingStart, Running, Ended };

    // A player's coordinator: `local` is in the peer list. Awaiting start.
    [[nodiscard]] static std::expected<Coordinator, Error> create(SessionConfig config, PeerId local);
    // A spectator's: `local` is non-zero and outside the peer list. Every
    // peer counts as ready and the session runs.
    [[nodiscard]] static std::expected<Coordinator, Error> observe(SessionConfig config, PeerId local);
    // A machine joining a running session by recovery: a player (never the
    // host) with every peer ready and the session running, or a spectator.
    [[nodiscard]] static std::expected<Coordinator, Error> for_recovery(SessionConfig config, PeerId local);

    // --- start barrier ---

    // This machine's Ready, once its own data matches the configuration.
    [[nodiscard]] std::expected<Message::Ready, Error> ready_message(const RulesIdentity& local_rules,
                                                                     std::span<const AssetIdentity> local_assets,
                                                                     const Digest& local_initial_state) const;
    // Records a peer's Ready; a machine also accepts its own.
    [[nodiscard]] std::expected<void, Error> accept_ready(PeerId from, const Message::Ready& ready);
    // The host's Start, once every peer of the configuration is ready.
    [[nodiscard]] std::expected<Message::Start, Error> start_barrier() const;
    // The host's Start opens the lockstep.
    [[nodiscard]] std::expected<void, Error> accept_start(PeerId from, const Message::Start& start);

    // --- frames ---

    // A checked frame of `peer` for `tick` (based at tick - D), from this
    // session's identity. Any machine builds its own frames with it.
    [[nodiscard]] std::expected<PeerFrame, Error> frame_at(PeerId peer, std::uint64_t tick,
                                                           std::optional<FrameClaim> claim,
                                                           std::vector<CommandPacket> commands) const;
    // Host: queues a received frame with commands at the first tick of the
    // window from max(T + D, its tick) not yet holding a command frame of
    // its peer, and gives that tick. A burst fills consecutive ticks; a late
    // frame moves forward.
    [[nodiscard]] std::expected<std::uint64_t, Error> place_input(PeerId from, const PeerFrame& frame);
    // Host: queues a frame at exactly its tick (the host's own, those made
    // for forfeited peers, received empty frames). An empty frame arriving
    // where a command frame already is, is dropped without complaint.
    [[nodiscard]] std::expected<void, Error> queue_frame(PeerId from, const PeerFrame& frame);
    // Host: the frame for a forfeited peer at T + D, not queued.
    [[nodiscard]] std::expected<PeerFrame, Error> forfeit_frame(PeerId peer, std::optional<FrameClaim> claim,
                                                                std::vector<CommandPacket> commands) const;
    // The highest tick holding a queued frame of `peer`.
    std::optional<std::uint64_t> queued_through(PeerId peer) const;

    // --- ticks ---

    // Host: the checked batch for T, or WaitingFor the first seated peer
    // (in configuration order) whose frame is missing.
    [[nodiscard]] std::expected<TickBatch, Error> prepare_tick() const;
    // A received batch completed with the frames for T from this machine's
    // queue (with D = 0, from the batch itself); none when it needs no
    // completion or cannot be completed.
    std::optional<TickBatch> restore_work(const TickBatch& batch) const;
    // Whether `batch` is the next agreed tick from the host; changes nothing.
    [[nodiscard]] std::expected<void, Error> validate_tick(PeerId from, const TickBatch& batch) const;
    // Validates, stores the announced frames, advances T and drops the
    // frames that are spent.
    [[nodiscard]] std::expected<void, Error> acknowledge_tick(PeerId from, const TickBatch& batch);
    // Copies of the frames announced but not yet executed (ticks from
    // max(T, D) to T + D - 1), in queue order.
    std::vector<PeerFrame> agreed_pending() const;

    // --- control and lifetime ---

    // Applies a session control from the host, in strict sequence, at T.
    [[nodiscard]] std::expected<void, Error> accept_control(PeerId from, const Message::Control& control);
    // Ends the session on this machine alone: paused, queue emptied.
    void stop_local(EndReason reason);

    // --- digest and recovery ---

    // SHA-256 over the fingerprint, T, the control state, the phase, the
    // interrupted peers and the announced, not yet executed frames.
    [[nodiscard]] std::expected<Digest, Error> checkpoint_digest() const;
    // The bytes `checkpoint_digest` hashes, for a caller that hashes them
    // elsewhere.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> checkpoint_bytes() const;
    // A recovering machine adopts the host's control state from its
    // snapshot, once its replay reached the snapshot's tick.
    [[nodiscard]] std::expected<void, Error> finish_recovery(const RecoverySnapshot& snapshot);

    // --- state ---

    const SessionConfig& config() const { return config_; }
    const Digest& fingerprint() const { return fingerprint_; }
    PeerId local() const { return local_; }
    bool is_host() const { return local_ == config_.host; }
    std::uint8_t delay() const { return config_.input_delay; }
    // The peers owning a human seat, in the configuration's order.
    const std::vector<PeerId>& seated() const { return seated_; }
    const std::set<PeerId>& ready() const { return ready_; }
    std::uint64_t next_tick() const { return next_tick_; }
    const std::set<PeerId>& interrupted() const { return interrupted_; }
    const std::set<PeerId>& forfeited() const { return forfeited_; }
    std::uint64_t control_sequence() const { return control_sequence_; }
    const std::map<FrameKey, PeerFrame>& queued() const { return queued_; }
    bool paused() const { return paused_; }
    Phase phase() const { return phase_; }
    // Set once the phase is Ended.
    std::optional<EndReason> end_reason() const {
        return phase_ == Phase::Ended ? std::optional(end_reason_) : std::nullopt;
    }

    friend bool operator==(const Coordinator&, const Coordinator&) = default;

private:
    // Tests move T and the control sequence to the 64-bit edges through it.
    friend struct CoordinatorTestAccess;

    Coordinator(SessionConfig config, Digest fingerprint, PeerId local);

    std::expected<void, Error> check_host_running() const;
    std::expected<void, Error> check_running() const;
    std::expected<std::uint64_t, Error> announce_tick() const;
    std::expected<void, Error> check_incoming(PeerId from, const PeerFrame& frame) const;
    std::expected<void, Error> check_announced(PeerId from, const TickBatch& batch) const;
    std::expected<void, Error> check_executed(const TickBatch& batch) const;
    void discard_unannounced(PeerId peer, std::uint64_t from_tick);

    SessionConfig config_;
    Digest fingerprint_{};
    std::vector<PeerId> seated_;
    std::set<PeerId> ready_;
    std::uint64_t next_tick_ = 0;
    std::set<PeerId> interrupted_;
    std::set<PeerId> forfeited_;
    std::uint64_t control_sequence_ = 0;
    std::map<FrameKey, PeerFrame> queued_;
    PeerId local_ = 0;
    bool paused_ = false;
    Phase phase_ = Phase::AwaitingStart;
    EndReason end_reason_ = EndReason::HostLeft;
};

}  // namespace kx::net
