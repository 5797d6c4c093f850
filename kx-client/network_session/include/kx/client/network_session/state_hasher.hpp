// The canonical state digests of agreed ticks, taken on worker threads so
// that a frame running its banked ticks only copies the state: the workers
// write each tick's canonical bytes from the copy and hash them. A digest
// depends on nothing but the state copied: which worker took it, and when,
// never shows. The caller takes each digest by its tick, and waits for it
// when it is not done yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "kx/base/sha256.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchCore;
struct TerrainPlanes;
}  // namespace kx::client::hotseat_match::engine
namespace kx::client::hotseat_match::preparation {
struct PreparedHotseatStart;
}
namespace kx::client::hotseat_match::replay {
class ReplayCache;
}
namespace kx::client::hotseat_match::runtime {
class NormalHotseatRuntime;
}

namespace kx::client::network_session {

// One tick's state as the hasher takes it, owned by the job alone.
struct StateCopy {
    StateCopy();
    StateCopy(StateCopy&&) noexcept;
    StateCopy& operator=(StateCopy&&) noexcept;
    ~StateCopy();

    // The match's records fixed at its start (its setup and resources).
    std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart> start;
    // What the tick changed (`engine::copy_tick_state_into`).
    std::unique_ptr<hotseat_match::engine::MatchCore> core;
    // The terrain's planes, one copy shared by the ticks of a landscape.
    std::shared_ptr<const hotseat_match::engine::TerrainPlanes> terrain;
    // The runtime's admission words, which end the stream.
    std::vector<std::uint8_t> admission;
};

// The copy of the terrain handed to each tick while the landscape revision
// is the same and the terrain still holds the same planes: the engine
// replaces the planes only by committing new ones, which counts the
// revision up, so they are copied once a landscape, not once a tick.
class TerrainCopies {
public:
    std::shared_ptr<const hotseat_match::engine::TerrainPlanes> share(
        const hotseat_match::engine::TerrainPlanes& terrain, std::uint64_t landscape_revision);

private:
    std::uint64_t revision_ = 0;
    const std::uint8_t* mask_ = nullptr;
    const std::uint8_t* material_ = nullptr;
    const std::uint8_t* indexed_ = nullptr;
    // Rewritten in place for the next landscape once no tick's copy holds it.
    std::shared_ptr<hotseat_match::engine::TerrainPlanes> copy_;
};

// The state of `runtime` as it stands, copied into `reused` (a spare of the
// hasher, or none), with its terrain from `terrain` and its admission words
// (which `cache`, the runtime's thread's, may need the header for).
[[nodiscard]] std::expected<StateCopy, std::string> copy_state(
    const hotseat_match::runtime::NormalHotseatRuntime& runtime, hotseat_match::replay::ReplayCache& cache,
    TerrainCopies& terrain, std::unique_ptr<hotseat_match::engine::MatchCore> reused);

class StateHasher {
public:
    // `workers` threads, started with the first submission; with none (or
    // when no thread starts) each submission is hashed where it is made.
    explicit StateHasher(std::size_t workers);
    ~StateHasher();
    StateHasher(const StateHasher&) = delete;
    StateHasher& operator=(const StateHasher&) = delete;

    // The workers a network match uses: one fewer than the processors the
    // calling thread may run on, at most three, and none on a single one.
    static std::size_t default_workers();

    // Hands over the state of `tick`; a tick is submitted once and taken
    // before it is submitted again.
    void submit(std::uint64_t tick, StateCopy state);
    // The digest of the state submitted for `tick` (or the projection's
    // error), waiting for it if need be; it is then forgotten.
    [[nodiscard]] std::expected<base::Sha256Digest, std::string> take(std::uint64_t tick);
    // A copy a hashed tick no longer needs, for the next tick's state (its
    // storage is reused), or none.
    std::unique_ptr<hotseat_match::engine::MatchCore> spare();

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace kx::client::network_session
