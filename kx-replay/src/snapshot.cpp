/*
 * Digests one snapshot together with its replay header, and finds the first point where two
 * snapshot lists part. The digest binds header, tick and length ahead of the state bytes, so equal
 * bytes under another header or tick are hashed as different input. The comparison first puts both
 * lists through `check_snapshots`, since its walk in step needs rising ticks.
 */
#include "kx/replay/snapshot.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kx::replay {

namespace {

template <std::size_t N>
void put_le(std::uint8_t*& out, std::uint64_t v) {
    for (std::size_t i = 0; i < N; ++i) *out++ = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::expected<base::Sha256Digest, ReplayError> snapshot_digest(const ReplayHeader& header, const Snapshot& snapshot,
                                                               const ReplayLimits& limits) {
    if (auto checked = limits.check(); !checked) return std::unexpected(checked.error());
    if (snapshot.bytes.size() > limits.max_snapshot_bytes)
        return std::unexpected(ReplayError::limit(snapshot.bytes.size(), limits.max_snapshot_bytes));
    // The label and the header fill the first two blocks exactly; the
    // snapshot's bytes stream after them.
    std::array<std::uint8_t, 128> lead{};
    std::uint8_t* p = lead.data();
    // The fields after the label take 8 + 4 + 32 + 32 + 4 + 8 + 4 = 92 bytes, leaving 36 of the
    // 128 for the label. Another label size or field would break that fit.
    std::memcpy(p, kStateDigestLabel, sizeof(kStateDigestLabel));
    p += sizeof(kStateDigestLabel);
    put_le<8>(p, header.profile);
    put_le<4>(p, header.seed);
    std::memcpy(p, header.configuration_digest.data(), 32);
    p += 32;
    std::memcpy(p, header.resources_digest.data(), 32);
    p += 32;
    put_le<4>(p, header.schema_version);
    put_le<8>(p, snapshot.tick);
    put_le<4>(p, snapshot.bytes.size());
    thread_local base::Sha256 hasher;
    hasher.update(lead);
    // Pieces are hashed in order as one stream, so how the bytes are split does not affect the
    // digest.
    for (std::size_t i = 0; i < snapshot.bytes.piece_count(); ++i) hasher.update(snapshot.bytes.piece(i));
    return hasher.finish();
}

std::expected<std::optional<SnapshotDifference>, ReplayError> first_difference(std::span<const Snapshot> left,
                                                                               std::span<const Snapshot> right,
                                                                               const ReplayLimits& limits) {
    if (auto checked = limits.check(); !checked) return std::unexpected(checked.error());
    if (auto checked = check_snapshots(left, limits); !checked) return std::unexpected(checked.error());
    if (auto checked = check_snapshots(right, limits); !checked) return std::unexpected(checked.error());
    for (std::size_t i = 0;; ++i) {
        const bool has_left = i < left.size(), has_right = i < right.size();
        if (!has_left && !has_right) return std::nullopt;
        SnapshotDifference d;
        // One list has run out, so the other's next snapshot is the difference.
        if (!has_right) {
            d.tick = left[i].tick;
            d.left_present = true;
            return d;
        }
        if (!has_left) {
            d.tick = right[i].tick;
            d.right_present = true;
            return d;
        }
        const Snapshot& a = left[i];
        const Snapshot& b = right[i];
        if (a.tick != b.tick) {
            // The earlier tick is the one a side lacks: left 10 against right 12 reports tick 10
            // with only the left present.
            d.tick = std::min(a.tick, b.tick);
            d.left_present = a.tick <= b.tick;
            d.right_present = b.tick <= a.tick;
            return d;
        }
        if (a.bytes == b.bytes) continue;
        // If one snapshot is a prefix of the other, this is the shorter length: with 3 and 5 bytes
        // the offset is 3, and only the longer side supplies a byte.
        const std::size_t j = first_mismatch(a.bytes, b.bytes);
        d.byte_offset = j;
        d.tick = a.tick;
        if (j < a.bytes.size()) d.left_byte = a.bytes[j];
        if (j < b.bytes.size()) d.right_byte = b.bytes[j];
        d.left_present = d.right_present = true;
        return d;
    }
}

}  // namespace kx::replay
