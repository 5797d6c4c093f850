// The per-tick movement of one kelbo: control inputs become held inputs,
// jumps and facing changes; the pose queue advances; the walk rule moves the
// kelbo along the ground; fast falls start; the per-mode rules run; the mode
// is reconciled with the motion and the ground slope is measured. Match
// damage to the health binding lives here too. Every operation works on a
// copy of the controller and writes it back only when it succeeds.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "kx/sim/movement_errors.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::sim {

inline constexpr std::size_t kMaxStepInputs = 32;
inline constexpr std::int32_t kWalkClimb = 8;

namespace input_code {
inline constexpr std::uint32_t kWalkLeft = 1023;
inline constexpr std::uint32_t kWalkRight = 1024;
inline constexpr std::uint32_t kVerticalA = 1025;
inline constexpr std::uint32_t kVerticalB = 1026;
inline constexpr std::uint32_t kFaceLeft = 1027;
inline constexpr std::uint32_t kFaceRight = 1028;
inline constexpr std::uint32_t kJumpA = 1029;
inline constexpr std::uint32_t kJumpB = 1030;
}  // namespace input_code

// The distance (16.16 pixels) the walk cycle covers by each of its 15 frames.
inline constexpr std::int32_t kWalkTable[15] = {
    0x8000,  0x10000, 0x18000, 0x20000, 0x38000, 0x54000, 0x6C000, 0x80000,
    0x84000, 0x88000, 0x8C000, 0x90000, 0x90000, 0x90000, 0x90000,
};

[[nodiscard]] std::expected<void, PreparedControlError> apply_input(PreparedControl& control, std::uint32_t code);

[[nodiscard]] std::expected<void, PreparedControlError> step_inner(PreparedControl& control,
                                                                   const MovementTerrain& terrain,
                                                                   std::span<const std::uint32_t> inputs,
                                                                   std::uint32_t* random, bool physical_phase,
                                                                   bool mode_rules);

[[nodiscard]] std::expected<void, PreparedControlError> advance_match_prefix(PreparedControl& control,
                                                                             const MovementTerrain& terrain);

// The mobility form of the prefix, for the kelbo that holds the continuation
// lock: the pose clock (a mode outside 101..126 is refused) and the health
// binding's trail advance, and the walk is left to `complete_mobility_prefix`,
// which commits a fall. True when the kelbo falls fast: mode 108, 118, 119
// or 124 with vy above 0x7FFFF.
[[nodiscard]] std::expected<bool, PreparedControlError> advance_mobility_prefix(PreparedControl& control);

// True when the walk left the kelbo unsupported.
[[nodiscard]] std::expected<bool, PreparedControlError> complete_mobility_prefix(PreparedControl& control,
                                                                                 const MovementTerrain& terrain,
                                                                                 bool allow_fast_fall);

// The damage dealt.
[[nodiscard]] std::expected<std::uint32_t, PreparedControlError> apply_match_damage(PreparedControl& control,
                                                                                    std::int32_t amount,
                                                                                    bool allow_second_receipt);

// Whether the kelbo counts as moving (velocity or a further motion component).
bool kelbo_moving(const PreparedControl& control);

}  // namespace kx::sim
