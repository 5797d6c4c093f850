// The computer player's weapon choice: weapons drawn by weight from the
// team's pool are evaluated by family (placed explosives, firearms, ballistic
// weapons, strikes, the Duvi Zarir) over the positions the navigation found
// reachable, and the first plan whose own risk the team accepts is kept.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kx/client/hotseat_match/engine/cpu/cpu_players.hpp"
#include "kx/client/hotseat_match/engine/cpu/cpu_world.hpp"

namespace kx::client::hotseat_match::engine::ai {

inline constexpr std::string_view kNoCurrentDescriptor = "CPU evaluator has no checked current descriptor.";
inline constexpr std::string_view kPlacedOwnerLost = "CPU placed evaluator lost its owner.";
inline constexpr std::string_view kMeleeGravity = "CPU melee predictor has an unsupported gravity input.";

// The evaluator family of a GAME slot: 1 placed, 2 firearm, 3 ballistic,
// 4 strike, 5 melee; 0 for a slot the computer does not use.
std::uint8_t cpu_weapon_family(std::uint8_t slot);

struct BlastEstimate {
    std::int32_t enemy = 0;
    std::int32_t own = 0;
    bool operator==(const BlastEstimate&) const = default;
};
// Falloff damage of a blast of radius `radius` (pixels) and `power` at a
// 16.16 point against the world's targets, own damage scaled by skill.
BlastEstimate estimate_placed_blast(const world::World& world, std::int32_t x, std::int32_t y, std::int32_t radius,
                                    std::int32_t power, bool skip_passive, bool override_position,
                                    std::int32_t override_x, std::int32_t override_y, std::uint8_t skill);

// The evaluator of one slot: the best plan, none, or an error text.
[[nodiscard]] std::expected<std::optional<CpuBestPlan>, std::string> evaluate_weapon_plan(
    world::World& world, std::uint8_t slot, std::uint8_t skill, std::uint8_t impatience, std::uint32_t& random_state,
    std::span<const sim::CpuCandidate> positions);

// Evaluates one weapon for the task; true to go on with the next weapon.
[[nodiscard]] std::expected<bool, std::string> evaluate_cpu_weapon(CpuTask& task, world::World& world,
                                                                   std::uint8_t slot);
// Draws at most four weapons of `weapons` from the team's pool, starting from
// `draw_state`; true when a plan was accepted.
[[nodiscard]] std::expected<bool, std::string> choose_cpu_weapon(CpuTask& task, world::World& world,
                                                                 std::span<const std::uint8_t> weapons,
                                                                 std::uint32_t draw_state);

}  // namespace kx::client::hotseat_match::engine::ai
