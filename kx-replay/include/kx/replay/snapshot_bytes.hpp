// The bytes of one state snapshot, held in pieces that consecutive
// snapshots may share: a snapshot built beside the one before it keeps
// every 4 KiB block whose bytes did not change as that snapshot's own block,
// so a log of many snapshots of a slowly changing match holds each
// unchanged block once. The pieces never change once made; a snapshot is
// read piece by piece, or copied out whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kx::replay {

class SnapshotBytes {
public:
    // The size of the blocks a snapshot built by `shared_with` is cut into.
    static constexpr std::size_t kBlock = 4096;

    SnapshotBytes() = default;
    // One piece: the vector itself.
    SnapshotBytes(std::vector<std::uint8_t> bytes);  // NOLINT(google-explicit-constructor): bytes as they were
    SnapshotBytes(std::initializer_list<std::uint8_t> bytes) : SnapshotBytes(std::vector<std::uint8_t>(bytes)) {}

    // A stretch of a stream, [begin, end), that its maker knows holds the
    // bytes the previous snapshot holds at the same offsets.
    struct Unchanged {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // The bytes of `stream`, its pieces one after another, in blocks: each
    // block whose bytes equal `previous`'s block at the same place is shared
    // with it, the others copied. A block wholly within one of `unchanged`
    // (in stream order, not overlapping) is shared without comparing it.
    [[nodiscard]] static SnapshotBytes shared_with(std::span<const std::span<const std::uint8_t>> stream,
                                                   const SnapshotBytes& previous,
                                                   std::span<const Unchanged> unchanged = {});

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // What the pieces hold, each counted as if this snapshot held it alone.
    std::size_t capacity() const;
    std::size_t piece_count() const { return pieces_.size(); }
    std::span<const std::uint8_t> piece(std::size_t i) const { return *pieces_[i]; }
    // Whether piece `i` is the same memory as `other`'s piece `j`.
    bool shares_piece(std::size_t i, const SnapshotBytes& other, std::size_t j) const {
        return pieces_[i] == other.pieces_[j];
    }

    std::uint8_t operator[](std::size_t at) const;
    // Writes one byte; a piece other snapshots share is copied first.
    void set(std::size_t at, std::uint8_t value);
    void copy_to(std::uint8_t* out) const;
    std::vector<std::uint8_t> to_vector() const;
    // The one vector this holds, when it is one piece no other snapshot
    // shares; this is left empty then.
    std::optional<std::vector<std::uint8_t>> take_vector();

    // The first offset at which the two differ, or the shorter size when
    // one is a prefix of the other.
    friend std::size_t first_mismatch(const SnapshotBytes& a, const SnapshotBytes& b);
    friend bool operator==(const SnapshotBytes& a, const SnapshotBytes& b);

private:
    // The piece holding byte `at`, and where in it.
    std::pair<std::size_t, std::size_t> locate(std::size_t at) const;

    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> pieces_;
    std::size_t size_ = 0;
    bool blocked_ = false;  // cut into `kBlock` pieces
};

}  // namespace kx::replay
