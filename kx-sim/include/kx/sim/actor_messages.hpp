// The bounded message queue at the start of every kelbo's controller. The
// movement rules and the engine's actor code post small fixed records here
// while an action runs; nothing in the rules reads them back. The engine
// drains every queue into the tick's request journal after each action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/sim/movement_errors.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::sim {

inline constexpr std::size_t kMessageCapacity = 64;

// Message kinds of the movement rules.
namespace message_kind {
inline constexpr std::uint32_t kModeLeft = 1;
inline constexpr std::uint32_t kPoseQueueCleared = 2;
inline constexpr std::uint32_t kPoseQueued = 3;
inline constexpr std::uint32_t kFootprintBefore = 4;
inline constexpr std::uint32_t kFootprintAfter = 5;
inline constexpr std::uint32_t kPendingValue = 6;
inline constexpr std::uint32_t kModeEntered = 7;
inline constexpr std::uint32_t kModeFlag = 8;
inline constexpr std::uint32_t kVoice = 9;
inline constexpr std::uint32_t kStanding = 10;
inline constexpr std::uint32_t kWater = 11;
inline constexpr std::uint32_t kEffectSound = 12;
inline constexpr std::uint32_t kControls = 20;
inline constexpr std::uint32_t kTrail = 23;
inline constexpr std::uint32_t kTrailSpeed = 24;
inline constexpr std::uint32_t kControlCue = 25;
inline constexpr std::uint32_t kTerrainTool = 27;
inline constexpr std::uint32_t kTerrainToolFlagged = 28;
inline constexpr std::uint32_t kDamage = 1059;
}  // namespace message_kind

// Appends one message; a full queue fails with RequestsFull and changes nothing.
[[nodiscard]] std::expected<void, MovementPreparedError> post_message(PreparedControl& control, std::uint32_t kind,
                                                                      std::uint32_t a, std::uint32_t b,
                                                                      std::uint32_t c);

// The slot-table posters. An empty slot (or one past 47) fails with the
// "match actor slot" bound; a full queue with the slot's RequestsFull.
[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_9(ActorTable& table, std::size_t slot,
                                                                             std::uint32_t value);
[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_25(ActorTable& table, std::size_t slot,
                                                                              std::uint32_t value);
[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_20(ActorTable& table, std::size_t slot,
                                                                              std::uint32_t a, std::uint32_t b,
                                                                              std::uint32_t c);
[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_12(ActorTable& table, std::size_t slot);
// Effect sound `sound` of the slot's kelbo (message kind 12).
[[nodiscard]] std::expected<void, MovementSessionError> post_effect_sound(ActorTable& table, std::size_t slot,
                                                                          std::uint32_t sound);

// A terrain-tool event of (team, kelbo), both 1-based.
[[nodiscard]] std::expected<void, std::string> queue_terrain_tool_event(ActorTable& table, std::size_t team_count,
                                                                        std::size_t team, std::size_t kelbo,
                                                                        bool tool_flag, std::uint32_t value);

// The outer error of a controller's full queue at the session level.
MovementSessionError requests_full_at(std::size_t slot);

}  // namespace kx::sim
