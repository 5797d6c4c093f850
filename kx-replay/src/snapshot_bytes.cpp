/*
 * Stores a snapshot's bytes as a list of shared pieces, so that successive snapshots can hold
 * equal stretches once. An instance is either built from a vector or cut by shared_with into
 * kBlock-sized blocks, and blocked_ records which, because locate and shared_with depend on it.
 * Reads go through locate or walk the pieces in order; set copies a shared piece before writing to
 * it. The piece sizes must add up to size_, since copying and comparing rely on that sum.
 */
#include "kx/replay/snapshot_bytes.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "kx/base/check.hpp"

namespace kx::replay {

SnapshotBytes::SnapshotBytes(std::vector<std::uint8_t> bytes) : size_(bytes.size()) {
    // An empty vector with reserved storage is still kept, so capacity() goes on counting it. A
    // piece may therefore have no bytes, and code that walks the pieces has to allow for that.
    if (!bytes.empty() || bytes.capacity() != 0)
        pieces_.push_back(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)));
}

// Walks the stream one block at a time and reuses the previous snapshot's block at the same index
// when it is equal. The unchanged stretches must be in ascending order, as they are dropped from
// the front while the position advances.
SnapshotBytes SnapshotBytes::shared_with(std::span<const std::span<const std::uint8_t>> stream,
                                         const SnapshotBytes& previous, std::span<const Unchanged> unchanged) {
    SnapshotBytes out;
    for (const auto& piece : stream) out.size_ += piece.size();
    out.blocked_ = true;
    // Rounds up so that a short last block is counted: kBlock + 1 bytes make two blocks.
    out.pieces_.reserve((out.size_ + kBlock - 1) / kBlock);
    // A block read where it lies when one piece holds it, else gathered here.
    std::array<std::uint8_t, kBlock> gathered;
    std::size_t piece = 0, in_piece = 0;
    // Steps over used-up and empty pieces. It has no end check, so it may run only while stream
    // bytes remain.
    const auto next_piece = [&] {
        while (in_piece == stream[piece].size()) ++piece, in_piece = 0;
    };
    for (std::size_t at = 0, i = 0; at < out.size_; at += kBlock, ++i) {
        const std::size_t n = std::min(kBlock, out.size_ - at);
        next_piece();
        const std::uint8_t* block = stream[piece].data() + in_piece;
        if (stream[piece].size() - in_piece >= n) {
            in_piece += n;
        } else {
            for (std::size_t got = 0; got < n;) {
                next_piece();
                const std::size_t take = std::min(n - got, stream[piece].size() - in_piece);
                std::memcpy(gathered.data() + got, stream[piece].data() + in_piece, take);
                got += take;
                in_piece += take;
            }
            block = gathered.data();
        }
        // Only a blocked previous snapshot has its piece i starting at i * kBlock, which makes the
        // two comparable by index.
        if (previous.blocked_ && i < previous.pieces_.size()) {
            const auto& kept = previous.pieces_[i];
            while (!unchanged.empty() && unchanged.front().end <= at) unchanged = unchanged.subspan(1);
            const bool known = !unchanged.empty() && unchanged.front().begin <= at && at + n <= unchanged.front().end;
            KX_DCHECK(!known || (kept->size() == n && std::memcmp(kept->data(), block, n) == 0),
                      "a stretch said to be unchanged holds the previous snapshot's bytes");
            // The size test comes first because the last block may be short; without it memcmp
            // could read past the kept piece. A known block skips the comparison.
            if (kept->size() == n && (known || std::memcmp(kept->data(), block, n) == 0)) {
                out.pieces_.push_back(kept);
                continue;
            }
        }
        out.pieces_.push_back(std::make_shared<std::vector<std::uint8_t>>(block, block + n));
    }
    return out;
}

std::size_t SnapshotBytes::capacity() const {
    std::size_t total = 0;
    for (const auto& p : pieces_) total += p->capacity();
    return total;
}

// The range check is also what ends the loop below, which has no bound of its own.
std::pair<std::size_t, std::size_t> SnapshotBytes::locate(std::size_t at) const {
    KX_CHECK(at < size_, "a snapshot byte within the snapshot");
    if (blocked_) return {at / kBlock, at % kBlock};
    std::size_t i = 0;
    while (at >= pieces_[i]->size()) at -= pieces_[i++]->size();
    return {i, at};
}

std::uint8_t SnapshotBytes::operator[](std::size_t at) const {
    const auto [i, offset] = locate(at);
    return (*pieces_[i])[offset];
}

void SnapshotBytes::set(std::size_t at, std::uint8_t value) {
    const auto [i, offset] = locate(at);
    // Other snapshots may hold this piece, and writing in place would change them too.
    if (pieces_[i].use_count() > 1) pieces_[i] = std::make_shared<std::vector<std::uint8_t>>(*pieces_[i]);
    (*pieces_[i])[offset] = value;
}

void SnapshotBytes::copy_to(std::uint8_t* out) const {
    for (const auto& p : pieces_) {
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (p->empty()) continue;
        std::memcpy(out, p->data(), p->size());
        out += p->size();
    }
}

std::vector<std::uint8_t> SnapshotBytes::to_vector() const {
    std::vector<std::uint8_t> out(size_);
    copy_to(out.data());
    return out;
}

// Gives up the storage without copying, which works only for a single piece nobody else holds.
// Otherwise, and when there are no pieces, it returns nullopt and changes nothing.
std::optional<std::vector<std::uint8_t>> SnapshotBytes::take_vector() {
    if (pieces_.size() != 1 || pieces_.front().use_count() != 1) return std::nullopt;
    std::vector<std::uint8_t> out = std::move(*pieces_.front());
    pieces_.clear();
    size_ = 0;
    blocked_ = false;
    return out;
}

// Moves a separate cursor through each operand, so the two may be cut differently. Returns the
// shorter length when one is a prefix of the other.
std::size_t first_mismatch(const SnapshotBytes& a, const SnapshotBytes& b) {
    const std::size_t shorter = std::min(a.size_, b.size_);
    std::size_t at = 0, ia = 0, ib = 0, oa = 0, ob = 0;  // piece and offset within it
    while (at < shorter) {
        while (oa == a.pieces_[ia]->size()) ++ia, oa = 0;
        while (ob == b.pieces_[ib]->size()) ++ib, ob = 0;
        const std::vector<std::uint8_t>& pa = *a.pieces_[ia];
        const std::vector<std::uint8_t>& pb = *b.pieces_[ib];
        const std::size_t n = std::min({pa.size() - oa, pb.size() - ob, shorter - at});
        // The same piece at the same offset is equal by identity, so shared blocks cost no
        // comparison.
        if (&pa != &pb || oa != ob) {
            const auto parted = std::mismatch(pa.begin() + static_cast<std::ptrdiff_t>(oa),
                                              pa.begin() + static_cast<std::ptrdiff_t>(oa + n),
                                              pb.begin() + static_cast<std::ptrdiff_t>(ob));
            const auto k = static_cast<std::size_t>(parted.first - (pa.begin() + static_cast<std::ptrdiff_t>(oa)));
            if (k < n) return at + k;
        }
        at += n;
        oa += n;
        ob += n;
    }
    return shorter;
}

bool operator==(const SnapshotBytes& a, const SnapshotBytes& b) {
    // Sizes are compared first because a mere prefix also yields a.size_ when a is the shorter.
    return a.size_ == b.size_ && first_mismatch(a, b) == a.size_;
}

}  // namespace kx::replay
