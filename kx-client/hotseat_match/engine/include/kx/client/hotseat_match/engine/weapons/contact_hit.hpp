// The contact hit that melee strikes and firearm impacts give what they
// meet. A kelbo takes the hit's damage through its movement controller, is
// pushed by it and knocked as a blast knocks it; a world record is pushed and
// takes the damage, and an oil drum is marked to burst.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

class BlastHooks;

// The hit record: the point it comes from (16.16), the push (16.16), the hit
// value (the kind of contact) and the damage.
struct ContactHit {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t push_x = 0;
    std::int32_t push_y = 0;
    std::int32_t hit_value = 0;
    std::int32_t damage = 0;
    bool operator==(const ContactHit&) const = default;
};

inline constexpr std::string_view kContactEffectsText = "Contact effects are unavailable: ";

// The hit on the kelbo of `slot`, with `terrain` the collision mask the tick
// stands on (the staged one while changes are pending). Failures come back
// as "Contact effects are unavailable: " and the inner text.
[[nodiscard]] StepResult apply_contact_hit(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, std::size_t slot,
                                           const ContactHit& hit, const sim::MonoMask& terrain);

// The hit on projectile record `index` of the tick's working list.
[[nodiscard]] StepResult apply_record_hit(TickWork& work, std::size_t index, const ContactHit& hit);

}  // namespace kx::client::hotseat_match::engine
