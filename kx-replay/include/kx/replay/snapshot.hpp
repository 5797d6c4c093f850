// Comparing match states without reading them: the state digest of one
// snapshot, bound to its match's replay header and tick, and the first tick
// (and byte) at which two snapshot lists part.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "kx/base/sha256.hpp"
#include "kx/replay/replay_log.hpp"

namespace kx::replay {

// The domain label the digest message starts with: 35 characters and a zero.
inline constexpr char kStateDigestLabel[] = "Tarvold canonical match state v0001";
static_assert(sizeof(kStateDigestLabel) == 36);

struct SnapshotDifference {
    std::optional<std::uint64_t> byte_offset;  // both lists hold the tick, with different bytes
    std::uint64_t tick = 0;
    std::optional<std::uint8_t> left_byte;
    std::optional<std::uint8_t> right_byte;
    bool left_present = false;
    bool right_present = false;
    friend bool operator==(const SnapshotDifference&, const SnapshotDifference&) = default;
};

// SHA-256 of the label, the header fields in file order, the tick, the
// length and the bytes: 128 + n bytes.
[[nodiscard]] std::expected<base::Sha256Digest, ReplayError> snapshot_digest(const ReplayHeader& header,
                                                                             const Snapshot& snapshot,
                                                                             const ReplayLimits& limits);

// None when the lists agree.
[[nodiscard]] std::expected<std::optional<SnapshotDifference>, ReplayError> first_difference(
    std::span<const Snapshot> left, std::span<const Snapshot> right, const ReplayLimits& limits);

}  // namespace kx::replay
