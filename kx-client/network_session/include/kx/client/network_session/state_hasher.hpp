// The SHA-256 of the canonical state bytes of agreed ticks, taken on worker
// threads so that a frame running its banked ticks only writes the bytes.
// A digest depends on nothing but the bytes handed in: which worker hashed
// them, and when, never shows. The caller takes each digest by its tick, and
// waits for it when it is not done yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kx/base/sha256.hpp"

namespace kx::client::network_session {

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
    void submit(std::uint64_t tick, std::vector<std::uint8_t> bytes);
    // The digest of the bytes submitted for `tick`, waiting for it if need
    // be; it is then forgotten.
    base::Sha256Digest take(std::uint64_t tick);
    // A buffer that held hashed bytes, for the next tick's snapshot (its
    // storage is reused), or an empty one.
    std::vector<std::uint8_t> spare();

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace kx::client::network_session
