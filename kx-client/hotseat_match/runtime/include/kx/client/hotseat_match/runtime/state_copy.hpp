// A copy of a running match's state that another thread reads: what its
// ticks change, the terrain's planes shared while the landscape stays the
// same, and the runtime's admission words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/planes_key.hpp"
#include "kx/client/hotseat_match/engine/core/present_entries.hpp"

namespace kx::sim {
struct ActorTable;
}
namespace kx::client::hotseat_match::engine {
struct MatchControls;
struct MatchCore;
struct MatchState;
struct SharedPlanes;
struct TerrainPlanes;
}  // namespace kx::client::hotseat_match::engine
namespace kx::client::hotseat_match::preparation {
struct PreparedHotseatStart;
}
namespace kx::client::hotseat_match::replay {
class ReplayCache;
}

namespace kx::client::hotseat_match::runtime {

// The terrain handed to each tick: the planes the match shares while they
// stand (`engine::TerrainPlanes::share`), read where they lie, so that a
// landscape change copies nothing for the ticks' readers. Debug builds keep
// a whole copy of the planes each time they are first shared and check at
// every later tick that they still hold its bytes.
class TerrainCopies {
public:
    TerrainCopies();
    TerrainCopies(TerrainCopies&&) noexcept;
    TerrainCopies& operator=(TerrainCopies&&) noexcept;
    ~TerrainCopies();

    std::shared_ptr<const engine::SharedPlanes> share(const engine::TerrainPlanes& terrain);

private:
#ifndef NDEBUG
    // The planes last shared, not held (a holder would keep their buffers
    // from being rewritten in place), and the whole copy of them.
    std::weak_ptr<const engine::SharedPlanes> checked_;
    std::unique_ptr<engine::TerrainPlanes> whole_;
#endif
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

// The actor table of each tick's copy, written only in the slots that
// changed since the copy last held a table: a tick seldom changes a slot,
// and a reused copy's table sits in memory another thread read, so each
// slot left alone is memory not written. The table as last copied is kept
// here; each copy compares the live table's slots in use with it, notes
// which differ under a stamp, and writes into the reused table the slots
// noted since the stamp that table was given. The match state's seldom
// changed members and its projectile records are followed the same way
// (`follow`).
class ActorCopies {
public:
    ActorCopies();
    // Not moved: the stamps it gave stay its own.
    ActorCopies(const ActorCopies&) = delete;
    ActorCopies& operator=(const ActorCopies&) = delete;
    ~ActorCopies();

    // Makes `to` hold `from` (a fresh table when it holds none). `stamp` is
    // the one this object gave `to` at its last copy, or 0 when unknown; the
    // stamp of the table now in `to` is returned. Stamps are unique across
    // objects: one from another object reads as unknown.
    std::uint64_t copy(const sim::ActorTable& from, std::unique_ptr<sim::ActorTable>& to, std::uint64_t stamp);

    // The same for the match state's seldom changed members and projectile
    // records, under the stamp the last `copy` gave: notes which of them
    // changed and returns those that did not since that copy's `stamp` was
    // given, which the state that copied table came with holds as `from`
    // does and need not be written
    // (`engine::copy_tick_state_but_actors_and_controls_into`). None when
    // `stamp` is unknown; a stamp whose state was not followed so reads.
    engine::StateParts follow(const engine::MatchState& from, std::uint64_t stamp);

private:
    // Stamps noted back: a reused table older than these is written in
    // every slot in use in either table.
    static constexpr std::size_t kNoted = 64;

    std::unique_ptr<sim::ActorTable> last_;
    std::uint64_t last_in_use_ = 0;  // one bit a slot, slot 0 lowest
    std::uint64_t first_ = 0;        // stamps after it are this object's
    std::uint64_t stamp_ = 0;        // the stamp of `last_`
    // The slots that changed at each stamp, by the stamp modulo `kNoted`.
    std::array<std::uint64_t, kNoted> changed_{};
    // The state's parts as last followed, and those that changed at each
    // stamp.
    std::unique_ptr<engine::MatchState> last_state_;
    std::array<engine::StateParts, kNoted> state_changed_{};
    bool state_followed_ = false;  // under the last stamp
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
    // The terrain's planes as the match shares them while they stand.
    std::shared_ptr<const engine::SharedPlanes> terrain;
    // The runtime's admission words, which end the stream.
    std::vector<std::uint8_t> admission;
    // The controls when they are shared between ticks, read in place of
    // the ones `core` holds (`replay::ReplayMatch::controls`).
    std::shared_ptr<const engine::MatchControls> controls;
    // The stamp `ActorCopies` gave the core's actor table, or 0.
    std::uint64_t actors_stamp = 0;
    // The core's present graves and scene tasks, when known.
    std::optional<engine::PresentEntries> present;
};

// A spent copy's core, whose storage the next copy reuses, with the stamp
// its actor table was given and its present entries
// (`StateCopy::actors_stamp`, `StateCopy::present`).
struct SpareCopy {
    SpareCopy(std::unique_ptr<engine::MatchCore> core = nullptr, std::uint64_t actors_stamp = 0,
              std::optional<engine::PresentEntries> present = std::nullopt);
    SpareCopy(SpareCopy&&) noexcept;
    SpareCopy& operator=(SpareCopy&&) noexcept;
    ~SpareCopy();

    std::unique_ptr<engine::MatchCore> core;
    std::uint64_t actors_stamp = 0;
    std::optional<engine::PresentEntries> present;
};

// The state of `runtime` as it stands, copied into `reused` (a spare copy,
// or none), with its terrain from `terrain` and its admission words (which
// `cache`, the runtime's thread's, may need the header for). With
// `controls`, the controls are shared from it, not copied into the core;
// with `actors`, the actor table is written through it, and the graves and
// scene tasks of a spare whose present entries are known are written
// without being read.
[[nodiscard]] std::expected<StateCopy, std::string> copy_state(const NormalHotseatRuntime& runtime,
                                                               replay::ReplayCache& cache, TerrainCopies& terrain,
                                                               SpareCopy reused, ControlsCopies* controls = nullptr,
                                                               ActorCopies* actors = nullptr);

}  // namespace kx::client::hotseat_match::runtime
