// The shared contact hit on a kelbo and on a world record.
#include "kx/client/hotseat_match/engine/weapons/contact_hit.hpp"

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_step.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// The journal is drained at both ends: first so that the hit meets the kelbo's current state, and
// last so that message 9 and whatever the knock posts are handled before returning.
[[nodiscard]] StepResult hit_kelbo(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, std::size_t slot,
                                   const ContactHit& hit, const sim::MonoMask& terrain) {
    TickWork& work = flow.work;
    KX_TRY(drain_actor_requests_checked(work.journal, table));
    KX_TRY(check_actor_slot(table, slot));
    sim::PreparedControl& actor = table.slots[slot];
    // A hit without damage skips the particles and the health, but the message and the knock still
    // follow.
    if (hit.damage > 0) {
        // The particles fly from the point the hit came from.
        KX_TRY(hooks.emit_contact_particles(
            work, slot, static_cast<std::int32_t>(actor.movement.words[sim::KelboMovementWords::kX]),
            static_cast<std::int32_t>(actor.movement.words[sim::KelboMovementWords::kY]), hit.x, hit.y, hit.damage));
        // Checked after the particles, so on this error they have already been emitted.
        if (actor.binding_present != 1) return std::unexpected(slot_bounds_error("match health binding"));
        if (auto r = sim::apply_match_damage(actor, hit.damage, false); !r)
            return std::unexpected(
                sim::to_string(sim::MovementSessionError{sim::MovementSessionError::Actor{slot, r.error()}}));
    }
    // Posted before the knock, while the kelbo is still in the mode in which it was struck.
    if (auto r = sim::post_actor_message_9(table, slot, static_cast<std::uint32_t>(hit.hit_value)); !r)
        return std::unexpected(sim::to_string(r.error()));
    // Hands over the caller's mask, so the torch exit is tested against that terrain and not the
    // current mask.
    KX_TRY(knock_hit_actor(flow, hooks, table, slot, hit.push_x, hit.push_y, &terrain));
    return drain_actor_requests_checked(work.journal, table);
}

}  // namespace

// Puts one common text in front of any error from the steps, so the message tells that it came
// from a contact.
StepResult apply_contact_hit(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, std::size_t slot,
                             const ContactHit& hit, const sim::MonoMask& terrain) {
    if (auto r = hit_kelbo(flow, hooks, table, slot, hit, terrain); !r)
        return std::unexpected(fmt::format("{}{}", kContactEffectsText, r.error()));
    return {};
}

// An index past the end or an empty record is an error, not a miss. A drum's state changes; any
// other record gets the push.
StepResult apply_record_hit(TickWork& work, std::size_t index, const ContactHit& hit) {
    std::vector<MatchProjectile>& records = work.state.projectiles;
    if (index >= records.size() || records[index].empty())
        return std::unexpected(std::string("The contacted physical entity is unavailable."));
    MatchProjectile& record = records[index];
    if (record.kind() == world_kind::kOilDrum) {
        // A drum is not moved by a blow: it bursts, unless it was ever wet.
        if (record.word(object_word::kState + 1) == 0) record.set(object_word::kState, 1);
        return {};
    }
    BallisticBody body = record.body();
    // Added as unsigned words so that a large push wraps instead of overflowing.
    body.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vx) + static_cast<std::uint32_t>(hit.push_x));
    body.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vy) + static_cast<std::uint32_t>(hit.push_y));
    // The body is woken, since it has a new speed to move with.
    body.sleeping = 0;
    record.set_body(body);
    // The damage is only added up in the record; nothing is destroyed here.
    record.blast_damage += hit.damage;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
