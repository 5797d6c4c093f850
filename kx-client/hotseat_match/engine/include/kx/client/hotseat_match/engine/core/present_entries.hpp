// Which of a tick copy's graves, scene tasks and projectiles are present,
// kept beside the copy by its owner.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::client::hotseat_match::engine {

struct MatchState;

// Bit i % 64 of word i / 64: entry i is present. The next copy into a copy
// whose entries are known finds those it must overwrite without reading
// them, so a copy that waited in another thread's memory is written, not
// read (`copy_tick_state_but_actors_and_controls_into`).
struct PresentEntries {
    // The projectiles' records past these are copied whole.
    static constexpr std::size_t kKnownProjectiles = 256;

    std::array<std::uint64_t, 1> graves{};
    std::array<std::uint64_t, 2> scene_tasks{};
    std::array<std::uint64_t, kKnownProjectiles / 64> projectiles{};
    bool operator==(const PresentEntries&) const = default;
    // Those of `state` (a fresh state's are none).
    static PresentEntries of(const MatchState& state);
};

}  // namespace kx::client::hotseat_match::engine
