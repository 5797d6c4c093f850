// Recovery snapshots: what the host sends a diverged or late machine so that
// it can rebuild the match itself from the prepared initial match. Game data
// never travels; the snapshot holds every executed frame that carried
// commands, the frames agreed but not yet executed, the host coordinator's
// control state, a canonical digest every 250 ticks to check the replay on
// the way and the final digests to check its end. Its binary form "KXRS" is
// cut into chunks that each fit one session message, and the receiving
// side's assembler puts them back together in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/coordinator.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

inline constexpr std::uint64_t kMaxSnapshotTick = 360000;  // two hours at 50 ticks a second
inline constexpr std::size_t kMaxRecordedFrames = 65536;
inline constexpr std::size_t kMaxPendingFrames = 72;
inline constexpr std::size_t kMaxCheckpoints = 1440;
inline constexpr std::size_t kMaxSnapshotInterrupted = 8;
inline constexpr std::size_t kMaxSnapshotBytes = 4194304;
inline constexpr std::size_t kMaxSnapshotChunks = 274;
// A canonical digest is kept after every tick t with (t + 1) a multiple of this.
inline constexpr std::uint64_t kCheckpointInterval = 250;

// One slice of an encoded snapshot; it travels as the RecoveryChunk message.
using RecoveryChunk = Message::RecoveryChunk;

struct Checkpoint {
    std::uint64_t tick = 0;
    Digest digest{};
    friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

struct RecoverySnapshot {
    SessionId session{};
    std::uint64_t revision = 0;
    Digest fingerprint{};
    std::uint64_t tick = 0;  // the number of ticks the host executed
    std::uint64_t control_sequence = 0;
    bool paused = false;
    std::vector<PeerId> interrupted;      // ascending
    std::vector<PeerFrame> recorded;      // executed frames with commands, by (tick, peer)
    std::vector<PeerFrame> pending;       // the host's agreed pending frames
    std::vector<Checkpoint> checkpoints;  // ascending
    Digest canonical_digest{};
    Digest session_digest{};

    // The "KXRS" bytes: Bounds for a count past its limit or a broken frame,
    // Exhausted for more than 4,194,304 bytes.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> encode() const;
    [[nodiscard]] static std::expected<RecoverySnapshot, Error> decode(std::span<const std::uint8_t> bytes);
    // Whether the snapshot belongs to this session and holds a history the
    // lockstep could have agreed.
    [[nodiscard]] std::expected<void, Error> validate(const SessionConfig& config) const;
    [[nodiscard]] std::expected<void, Error> validate(const Coordinator& coordinator) const {
        return validate(coordinator.config());
    }
    // The encoding cut into slices of at most 15,360 bytes, at least one.
    [[nodiscard]] std::expected<std::vector<RecoveryChunk>, Error> chunks() const;
    // The batch of tick `t` as the host agreed it, for the replay: recorded
    // frames where there are any and empty frames elsewhere, the pending
    // frames for the ticks the snapshot has not executed.
    [[nodiscard]] std::expected<TickBatch, Error> batch(const SessionConfig& config, std::uint64_t t) const;
    [[nodiscard]] std::expected<TickBatch, Error> batch(const Coordinator& coordinator, std::uint64_t t) const {
        return batch(coordinator.config(), t);
    }

    friend bool operator==(const RecoverySnapshot&, const RecoverySnapshot&) = default;
};

// The receiving side of a snapshot transfer: one transfer at a time, chunks
// in any order, a chunk of another transfer starting afresh.
class RecoveryAssembler {
public:
    // Nothing while chunks are missing; the decoded, validated snapshot once
    // the last one arrived (the assembler is then empty again, whatever the
    // outcome). A refused chunk is not stored and changes nothing, but for a
    // new transfer's header, which discards the chunks of the old one.
    [[nodiscard]] std::expected<std::optional<RecoverySnapshot>, Error> accept(const SessionConfig& config, PeerId from,
                                                                               const RecoveryChunk& chunk);
    [[nodiscard]] std::expected<std::optional<RecoverySnapshot>, Error> accept(const Coordinator& coordinator,
                                                                               PeerId from,
                                                                               const RecoveryChunk& chunk) {
        return accept(coordinator.config(), from, chunk);
    }

    bool empty() const { return !header_; }
    std::size_t chunks_held() const { return chunks_.size(); }
    std::size_t bytes_held() const { return received_; }

    friend bool operator==(const RecoveryAssembler&, const RecoveryAssembler&) = default;

private:
    struct Header {
        SessionId session{};
        std::uint64_t revision = 0;
        std::uint64_t tick = 0;
        std::uint32_t count = 0;
        std::uint32_t total = 0;
        Digest digest{};
        friend bool operator==(const Header&, const Header&) = default;
    };

    std::optional<Header> header_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> chunks_;
    std::size_t received_ = 0;
};

}  // namespace kx::net
