// Attached throws, launch sounds and late-fuse warnings.
#include "kx/client/hotseat_match/engine/weapons/launch_support.hpp"

#include <array>

#include "kx/client/hotseat_match/engine/core/entity_events.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using Words = sim::KelboMovementWords;

// ((component × power) ÷ 65536) × 24, the division taken on the 64-bit product.
std::int32_t scaled_aim(std::int32_t component, std::int32_t power) {
    // Widening one factor first makes the multiplication 64-bit, so two large 32-bit inputs cannot
    // overflow it.
    const std::int64_t product = static_cast<std::int64_t>(component) * power;
    // The division rounds toward zero, where a right shift would round down: a product of -1 gives
    // 0 here, not -1.
    const auto shifted = static_cast<std::uint32_t>(static_cast<std::int64_t>(product / 65536));
    // Multiplying as unsigned wraps on overflow instead of being undefined. With component and
    // power both 65536 the quotient is 65536 and the result 1572864.
    return static_cast<std::int32_t>(shifted * 24u);
}

// The array's size is also the limit late_fuse_warning puts on its selector, so adding a cue
// widens the accepted range.
constexpr std::array<std::uint32_t, 3> kWarningCues{46, 48, 53};

}  // namespace

// Settings 0 to 4 give 1000 to 5000 milliseconds; 5 and above give 0.
std::int32_t fuse_milliseconds(std::uint8_t setting) { return setting < 5 ? (setting + 1) * 1000 : 0; }
std::int32_t bounce_value(std::uint8_t setting) { return setting != 0 ? 60 : 30; }

// Builds the launch record of a throw from the actor in `slot`: identity from its movement words,
// velocity from the aim as the profile's kind directs, bounce and fuse from the slot's controls. A
// profile that is neither direct nor scaled keeps the record's default velocity.
[[nodiscard]] std::expected<LaunchRecord, sim::MovementSessionError> attached_throw_actor(
    std::uint64_t slot, const sim::ActorTable& actors, const MatchControls& controls, std::int32_t x, std::int32_t y,
    std::int32_t aim_x, std::int32_t aim_y, const LaunchProfile& profile) {
    // The range test comes first, so the table is not indexed with a slot beyond its end.
    if (slot >= sim::kActorSlots || actors.slots[slot].empty())
        return std::unexpected(sim::MovementSessionError::bounds("match actor slot"));
    const auto& words = actors.slots[slot].movement.words;
    const SlotControls& slot_controls = controls.slots[slot];
    LaunchRecord record;
    record.team = words[Words::kIdentity1];
    record.kelbo = words[Words::kIdentity2];
    record.x = x;
    record.y = y;
    // Kind 4 is direct for sub-kinds 1 to 8 and 10 to 16; 0, 9 and anything above 16 fall out.
    // Kind 1 is settled by its aim mode, 1 for direct and 2 for scaled, so the two flags cannot
    // both hold.
    const bool direct = profile.kind == 3 || (profile.kind == 1 && profile.aim_mode == 1) ||
                        (profile.kind == 4 && ((profile.sub_kind >= 1 && profile.sub_kind <= 8) ||
                                               (profile.sub_kind >= 10 && profile.sub_kind <= 16)));
    const bool scaled = profile.kind == 2 || (profile.kind == 1 && profile.aim_mode == 2);
    if (direct) {
        record.vx = aim_x;
        record.vy = aim_y;
    } else if (scaled) {
        record.vx = scaled_aim(aim_x, profile.power);
        record.vy = scaled_aim(aim_y, profile.power);
    }
    if (slot_controls.launch_pending) record.pending = static_cast<std::uint32_t>(slot);
    record.bounce = bounce_value(slot_controls.bounce);
    record.fuse_ms = fuse_milliseconds(slot_controls.fuse);
    return record;
}

// Entities 0 to 511 map to 48 to 559 and 512 onwards to 609 onwards, leaving a gap between.
// NormalMeleeContext::next and hit undo this mapping with the same 48 and 97, so the offsets must
// change together.
std::uint64_t entity_effect_identity(std::uint64_t entity) { return entity < 512 ? entity + 48 : entity + 97; }

[[nodiscard]] std::expected<LaunchSound, std::string> launch_sound_effect(RequestJournal& journal, std::uint64_t entity,
                                                                          std::uint32_t weapon, bool silent) {
    if (silent) return LaunchSound{};
    const std::uint64_t id = entity_effect_identity(entity);
    std::uint32_t sound = 0;
    switch (weapon) {
        case 17: sound = 65570; break;
        case 35: sound = 65565; break;
        case 42: sound = 65569; break;
        case 48: sound = 65566; break;
        // Weapon 4 queues an effect of its own and still returns the empty LaunchSound, so an
        // empty result does not mean that nothing was queued.
        case 4: {
            if (auto r = push_unowned_entity_effect(journal, id, 21, 0, {19, 5, 65536, 65536, 0}, 17); !r)
                return std::unexpected(std::move(r.error()));
            return LaunchSound{};
        }
        default: return LaunchSound{};
    }
    if (auto r = push_unowned_entity_effect(journal, id, 17, 0, {sound, 4, 65536, 65536, 0}, 17); !r)
        return std::unexpected(std::move(r.error()));
    // The sound is reported after the push has succeeded; a full or failing journal has already
    // returned its error.
    return LaunchSound{true, sound};
}

// Walks the registry for the nearest actor in control mode 9 or 10, measured as horizontal plus
// vertical pixels, and returns a cue for that actor's team. No match within `maximum` gives an
// empty optional, not an error.
[[nodiscard]] std::expected<std::optional<ControllerCue>, std::string> late_fuse_warning(
    std::uint32_t selector, std::int32_t x, std::int32_t y, std::int32_t maximum, const CommonRegistry& registry,
    const sim::ActorTable& actors) {
    if (selector >= kWarningCues.size()) return std::unexpected(std::string(kLateFuseSelectorError));
    std::optional<std::size_t> chosen;
    std::int64_t best = 0;
    for (std::uint16_t s = 0; s < registry.slot_count(); ++s) {
        const auto& entry = registry.entry(s);
        if (!entry || entry->key.category != RegistryEntity::kActor) continue;
        const std::size_t slot = entry->key.id;
        if (slot >= sim::kActorSlots || actors.slots[slot].empty()) continue;
        const auto& words = actors.slots[slot].movement.words;
        const std::uint32_t mode = words[Words::kFootprintClass] & 31u;  // the control mode
        if (mode != 9 && mode != 10) continue;
        // Each difference is shifted to whole pixels before its absolute value.
        const auto part = [](std::int32_t a, std::uint32_t b) {
            // The subtraction wraps as unsigned and the shift rounds down, so a difference of -1
            // counts as one pixel while +1 counts as none.
            const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - b) >> 16;
            return static_cast<std::int64_t>(d < 0 ? -d : d);
        };
        const std::int64_t dx = part(x, words[Words::kX]);
        const std::int64_t dy = part(y, words[Words::kY]);
        const std::int64_t distance = dx + dy;
        // A distance equal to `maximum` still qualifies.
        if (distance > maximum) continue;
        // The strict comparison keeps the earlier registry entry when two actors are equally near.
        if (!chosen || distance < best) {
            chosen = slot;
            best = distance;
        }
    }
    if (!chosen) return std::nullopt;
    ControllerCue cue;
    cue.kind = ControllerCue::kTeamCue;
    // Slots are grouped by eight and teams count from 1: slot 7 belongs to team 1, slot 8 to team
    // 2.
    cue.team = static_cast<std::uint32_t>(*chosen / 8 + 1);
    cue.cue = kWarningCues[selector];
    cue.bank = 3;
    return cue;
}

}  // namespace kx::client::hotseat_match::engine
