// The start of a match's movement state: the pose table every kelbo carries,
// the spawn that drops the placed revivo onto the terrain and fills the 48
// actor slots with their shared words, and the extra poses the mobility tools
// need. All of it runs once per match, before the first tick.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

// A pose table as every controller carries it: the count and 19 entries.
struct PoseTable {
    std::uint64_t count = 0;
    std::array<PoseEntry, kMovementResourceCapacity> entries{};
};

// Builds a table from its entries, checking the rules: at most 19 entries,
// providers 1..1023, loop words 0 or 1 and no provider twice.
[[nodiscard]] std::expected<PoseTable, MovementResourceError> build_pose_table(std::span<const PoseEntry> entries);

// The pose table of a controller as its entries (the present ones in order).
PoseTable pose_table_of(const PreparedControl& control);

namespace spawn {

inline constexpr std::int32_t kStartWaterLevel = 696;
inline constexpr std::uint32_t kSpawnPoseHealthy = 40;
inline constexpr std::uint32_t kSpawnPoseWounded = 43;  // below 30 health

struct StartPlacement {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;  // 16.16
    std::int32_t health = 0;
    std::int32_t damage_total = 0;
    std::int32_t facing = 1;
    std::uint8_t identity_1 = 0;
    std::uint8_t identity_2 = 0;
    std::uint8_t present = 2;  // 2: no kelbo in this slot
};

struct SpawnParameters {
    PoseTable poses;
    std::int32_t water_level = kStartWaterLevel;  // whole pixels
    std::int32_t wind = 0;                        // 16.16
    std::int32_t gravity = 0;                     // 16.16 pixels per tick per tick
    std::uint8_t fall_damage_factor = 0;
    std::array<std::uint8_t, 3> flag_bytes{};  // above the fall-damage byte in shared word 9
    std::uint32_t jump_flag = 0;
    std::uint8_t walk_lock = 0;
    std::uint8_t contact_percent = 0;  // contact retention in percent
};

// Why a spawn stopped: 0 water level, 1 footprint touching the terrain,
// 2 failed terrain query, 3 spawn pose missing, 4 mixed fall-damage factors.
struct SpawnFailure {
    std::uint8_t code = 0;
    std::size_t index = 0;  // the placement, for codes 1 to 3
    bool operator==(const SpawnFailure&) const = default;
};

// `terrain` is the movement view with the kelbo footprint (class 9).
[[nodiscard]] std::expected<std::unique_ptr<ActorTable>, SpawnFailure> initialize_movement(
    std::span<const StartPlacement, kActorSlots> placements, const std::array<std::uint32_t, 3>& random_block,
    const MovementTerrain& terrain, const SpawnParameters& parameters);

}  // namespace spawn

// What the mobility profiles need of the prepared match resources.
class MobilityResources {
public:
    virtual ~MobilityResources() = default;
    // Prepares the profile's base resources with the profile's own two values
    // (30, 31 and 32 have their own, other profiles the defaults).
    [[nodiscard]] virtual std::expected<void, std::string> prepare_base(std::uint32_t profile) = 0;
    // Decodes a pose from the prepared sprites.
    [[nodiscard]] virtual std::expected<PoseEntry, std::string> decode_pose(std::uint32_t provider) = 0;
};

// Adds the pose a mobility profile needs (31: 120, 32: 315; 30 needs none)
// to the match's pose table and re-checks the table; the table is replaced
// only on success.
[[nodiscard]] std::expected<void, std::string> read_mobility_resources(MobilityResources& resources,
                                                                       std::uint32_t profile, PoseTable& table);

}  // namespace kx::sim
