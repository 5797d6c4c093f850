// What the round environment does to the world: the water rising one pixel
// row at a time (it takes the row out of the landscape), sudden death with
// its notice, its caption and the energy reduction, and the rising damage
// text a removed kelbo leaves behind as a scene task.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/core/tick.hpp"

namespace kx::client::hotseat_match::engine {

struct TurnFlow;

inline constexpr std::size_t kMaxEnvironmentNotices = 64;
inline constexpr std::int32_t kDamageTextRise = 78'643;

// The water is at `row` now: every live actor copies the fall-damage byte
// into the low byte of its word 562, and the row is cleared in the working
// terrain (when it lies within the terrain), which is then marked changed.
[[nodiscard]] std::expected<void, std::string> lower_waterline_one(TickWork& work, sim::ActorTable& table,
                                                                   std::int32_t row);

// The sudden-death notice (62, 8, 65536, 65536, 0) and root caption 23 of
// group 3; at most 64 notices.
[[nodiscard]] std::expected<void, std::string> announce_sudden_death(TurnFlow& flow, sim::ActorTable& table);

// Leaves every live kelbo at 1 health: it deals max(health − 1, 0), so a
// kelbo already at 0 stays there.
[[nodiscard]] std::expected<void, std::string> forward_energy_reduction_419(TickWork& work, sim::ActorTable& table);

// Drains the actor requests into the journal.
[[nodiscard]] std::expected<void, std::string> refresh_roster(TickWork& work, sim::ActorTable& table);

// The damage text of team t (1..6) showing `number`; with every scene slot
// in use it is dropped.
[[nodiscard]] std::expected<void, std::string> push_damage_text(TickWork& work, std::uint32_t team, std::int32_t value,
                                                                std::uint32_t number, std::int32_t order_word);

// Drains the actor message queues of `table` into the journal.
[[nodiscard]] std::expected<void, std::string> drain_requests(TickWork& work, sim::ActorTable& table);

}  // namespace kx::client::hotseat_match::engine
