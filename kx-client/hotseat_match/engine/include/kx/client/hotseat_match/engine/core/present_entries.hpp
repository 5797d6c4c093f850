// Which of a tick copy's graves, scene tasks and projectiles are present,
// kept beside the copy by its owner, and the members of the match state a
// copy may hold as the live state does.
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

// The members of the match state that a tick seldom changes and that
// compare as the stream reads them (its lead, cheats, statistics,
// commentary, blast notice, countdown, crates, actor steps, selection mode,
// bias and counters, ready mask, idle cue mode, banner values, camera,
// deferred constructors, blasts applied, statistics lines and world
// objects), one bit each in that order.
// After them, two members the stream reads in part, each compared and
// copied as it reads them: the environment but its per-slot summaries, and
// the common sprites in use.
using SeldomChanged = std::uint32_t;
inline constexpr std::size_t kSeldomChangedMembers = 19;
inline constexpr SeldomChanged kEnvironmentRead = SeldomChanged{1} << kSeldomChangedMembers;
inline constexpr SeldomChanged kSpritesInUse = SeldomChanged{1} << (kSeldomChangedMembers + 1);
inline constexpr SeldomChanged kEverySeldomChanged = (SeldomChanged{1} << (kSeldomChangedMembers + 2)) - 1;

// Parts of the match state a copy may hold as the live state does: its
// seldom changed members and its first projectile records (as
// `PresentEntries` numbers them), one bit each.
struct StateParts {
    SeldomChanged members = 0;
    std::array<std::uint64_t, PresentEntries::kKnownProjectiles / 64> projectiles{};
    bool operator==(const StateParts&) const = default;

    static StateParts every() {
        StateParts all{kEverySeldomChanged, {}};
        all.projectiles.fill(~std::uint64_t{0});
        return all;
    }
    StateParts& operator|=(const StateParts& other) {
        members |= other.members;
        for (std::size_t w = 0; w < projectiles.size(); ++w) projectiles[w] |= other.projectiles[w];
        return *this;
    }
    // The parts of every part not in this.
    StateParts others() const {
        StateParts rest = every();
        rest.members &= ~members;
        for (std::size_t w = 0; w < projectiles.size(); ++w) rest.projectiles[w] &= ~projectiles[w];
        return rest;
    }
};

}  // namespace kx::client::hotseat_match::engine
