// A copy of a running match's state that another thread reads: what its
// ticks change, the terrain's planes shared while the landscape stays the
// same, and the runtime's admission words.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/planes_key.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchControls;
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

// The copy of the terrain handed to each tick while the landscape revision
// is the same and the terrain still holds the same planes: the engine
// replaces the planes only by committing new ones, which counts the
// revision up, so they are copied once a landscape, not once a tick.
class TerrainCopies {
public:
    std::shared_ptr<const engine::TerrainPlanes> share(const engine::TerrainPlanes& terrain,
                                                       std::uint64_t landscape_revision);

private:
    engine::PlanesKey key_;
    // Rewritten in place for the next landscape once no tick's copy holds it.
    std::shared_ptr<engine::TerrainPlanes> copy_;
    // Copies of earlier landscapes, kept for a later one once no tick's copy
    // holds them: ticks whose digests wait for the end of their frame hold
    // theirs past the next change, which then needs no fresh pages.
    std::array<std::shared_ptr<engine::TerrainPlanes>, 2> earlier_;
};

// The copy of the player controls handed to each tick while they stay the
// same: a tick seldom changes them, so they are compared, not copied, and
// copied once for each change.
class ControlsCopies {
public:
    ControlsCopies();
    ControlsCopies(ControlsCopies&&) noexcept;
    ControlsCopies& operator=(ControlsCopies&&) noexcept;
    ~ControlsCopies();

    std::shared_ptr<const engine::MatchControls> share(const engine::MatchControls& controls);

private:
    // Rewritten in place for the next change once no tick's copy holds it.
    std::shared_ptr<engine::MatchControls> copy_;
};

class NormalHotseatRuntime;

// One tick's state as another thread takes it, owned by that thread alone.
struct StateCopy {
    StateCopy();
    StateCopy(StateCopy&&) noexcept;
    StateCopy& operator=(StateCopy&&) noexcept;
    ~StateCopy();

    // The match's records fixed at its start (its setup and resources).
    std::shared_ptr<const preparation::PreparedHotseatStart> start;
    // What the tick changed (`engine::copy_tick_state_into`).
    std::unique_ptr<engine::MatchCore> core;
    // The terrain's planes, one copy shared by the ticks of a landscape.
    std::shared_ptr<const engine::TerrainPlanes> terrain;
    // The runtime's admission words, which end the stream.
    std::vector<std::uint8_t> admission;
    // The controls when they are shared between ticks, read in place of
    // the ones `core` holds (`replay::ReplayMatch::controls`).
    std::shared_ptr<const engine::MatchControls> controls;
};

// The state of `runtime` as it stands, copied into `reused` (a spare copy,
// or none), with its terrain from `terrain` and its admission words (which
// `cache`, the runtime's thread's, may need the header for). With
// `controls`, the controls are shared from it, not copied into the core.
[[nodiscard]] std::expected<StateCopy, std::string> copy_state(const NormalHotseatRuntime& runtime,
                                                               replay::ReplayCache& cache, TerrainCopies& terrain,
                                                               std::unique_ptr<engine::MatchCore> reused,
                                                               ControlsCopies* controls = nullptr);

}  // namespace kx::client::hotseat_match::runtime
