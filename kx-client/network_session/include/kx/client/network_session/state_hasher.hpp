// The SHA-256 of the canonical state bytes of agreed ticks, taken on worker
// threads so that a frame running its banked ticks only writes the bytes.
// A digest depends on nothing but the bytes handed in: which worker hashed
// them, and when, never shows. The caller takes each digest by its tick, and
// waits for it when it is not done yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/replay/projection_writer.hpp"

namespace kx::client::network_session {

// The canonical bytes of one tick as the hasher takes them: the short fields
// in `bytes`, and each long field (a landscape plane) as a copy that ticks
// share while it is unchanged, placed before the short byte `at`.
struct TickBytes {
    struct LongField {
        std::size_t at = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };
    std::vector<std::uint8_t> bytes;
    std::vector<LongField> long_fields;  // in stream order

    std::size_t size() const;
    // Hashes the stream the pieces make, in order.
    void hash_into(base::Sha256& hasher) const;
};

// Copies of the last tick's long fields, handed to the next tick while the
// landscape revision is the same and the field still borrows the same bytes:
// the engine replaces the landscape's planes only by committing new ones,
// which counts the revision up, so a plane is copied once a landscape, not
// once a tick.
class LongFieldCopies {
public:
    std::vector<TickBytes::LongField> share(std::span<const replay::LongField> fields,
                                            std::uint64_t landscape_revision);

private:
    struct Kept {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> copy;
    };
    std::uint64_t revision_ = 0;
    std::vector<Kept> kept_;
};

class StateHasher {
public:
    // `workers` threads, started with the first submission; with none (or
    // when no thread starts) each submission is hashed where it is made.
    explicit StateHasher(std::size_t workers);
    ~StateHasher();
    StateHasher(const StateHasher&) = delete;
    StateHasher& operator=(const StateHasher&) = delete;

    // The workers a network match uses on this machine: up to three, and
    // none on a single core.
    static std::size_t default_workers();

    // Hands over the state bytes of `tick`; a tick is submitted once and
    // taken before it is submitted again.
    void submit(std::uint64_t tick, TickBytes bytes);
    // The digest of the bytes submitted for `tick`, waiting for it if need
    // be; it is then forgotten.
    base::Sha256Digest take(std::uint64_t tick);
    // A buffer that held a tick's short fields, for the next tick's
    // snapshot (its storage is reused), or an empty one.
    std::vector<std::uint8_t> spare();

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace kx::client::network_session
