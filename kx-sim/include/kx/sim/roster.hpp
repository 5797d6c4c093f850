// The roster (the compact per-slot view of every team that the turn rules
// read), the pool of start positions a terrain offers, and the start
// placement that gives every kelbo its own position from the match random
// source. Slot of kelbo k (1..8) of team t (1..6) is (t - 1) * 8 + (k - 1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "kx/sim/prepared_control.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

inline constexpr std::size_t kTeams = 6;
inline constexpr std::size_t kKelboPerTeam = 8;

constexpr std::size_t actor_slot(std::uint8_t team, std::uint8_t kelbo) {
    return (static_cast<std::size_t>(team) - 1) * kKelboPerTeam + (static_cast<std::size_t>(kelbo) - 1);
}

namespace occupancy {
inline constexpr std::uint8_t kOccupied = 0;
inline constexpr std::uint8_t kExcluded = 1;  // occupied but out of play
inline constexpr std::uint8_t kEmpty = 2;
}  // namespace occupancy

struct RosterEntry {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;  // 16.16
    std::int32_t health = 0;
    std::int32_t damage_total = 0;
    std::int32_t facing = 0;  // +1 right, -1 left
    std::uint8_t team = 0;
    std::uint8_t kelbo = 0;
    std::uint8_t occupancy = occupancy::kEmpty;

    bool operator==(const RosterEntry&) const = default;
};

struct Roster {
    std::array<RosterEntry, kActorSlots> entries{};
    std::array<std::uint8_t, kTeams> kelbo_counts{};

    // Teams are numbered contiguously from 1: the leading non-zero counts.
    std::size_t teams_in_play() const;
    // The next kelbo of the team after `previous` that is in play and alive,
    // wrapping round, `previous` itself last; 0 starts at kelbo 1.
    std::optional<std::uint8_t> next_living_kelbo(std::uint8_t team, std::uint8_t previous) const;

    bool operator==(const Roster&) const = default;
};

struct RosterConfiguration {
    std::array<std::array<std::uint16_t, kKelboPerTeam>, kTeams> health{};  // team-major
    std::array<std::uint8_t, kTeams> counts{};
};

// Start positions in whole pixels, packed as x << 16 | y.
class PlacementPool {
public:
    static constexpr std::size_t kCapacity = 128;

    [[nodiscard]] static std::expected<PlacementPool, PlacementError> create(std::span<const std::int32_t> keys);

    // Removes one key; the last key fills its hole, so the remaining order changes.
    [[nodiscard]] std::expected<std::int32_t, PlacementError> take(std::uint16_t draw);

    std::size_t count() const { return count_; }
    std::span<const std::int32_t> keys() const { return {keys_.data(), count_}; }

private:
    std::array<std::int32_t, kCapacity> keys_{};
    std::size_t count_ = 0;
};

// Checks the team sizes and start healths, then draws one distinct start
// position per kelbo (team order, then kelbo order). A failed placement
// leaves `random_state` advanced by the draws made so far.
[[nodiscard]] std::expected<Roster, RosterError> place_roster(const RosterConfiguration& configuration,
                                                              PlacementPool& pool, std::uint32_t& random_state);

// The roster as the actor table stands. Never marks an entry excluded.
Roster roster_snapshot(const ActorTable& table, const std::array<std::uint8_t, kTeams>& kelbo_counts);

}  // namespace kx::sim
