// The force contacts of a collision mask and the placement query over them.
#include "kx/client/hotseat_match/engine/core/registry_collisions.hpp"

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// The flag is numbered within the whole slot, but the movement words are indexed from their own
// start, so the offset of that block is taken off.
constexpr std::size_t kBodyFlagWord = 459 - sim::control_word::kMovement;
// An object with a nonzero value in this word is left out of the contact set.
constexpr std::size_t kSkipWord = 42;
constexpr std::uint32_t kTerrainIdentity = 608;
constexpr std::uint32_t kCarriedCategory = 17;
constexpr std::uint32_t kGrippedCategory = 19;
constexpr std::uint32_t kFallbackCategory = 20;

// The range test must come first, because shifting a 32-bit value by 32 or more is undefined. Mask
// 0x20 contains category 5 and no other.
bool in_mask(std::uint32_t mask, std::uint32_t category) { return category < 32 && (mask >> category & 1u) != 0; }

// Index 0 gives 48, 511 gives 559 and 512 gives 609. The jump means no world object receives 608,
// the terrain's identity.
std::uint32_t world_identity(std::size_t index) {
    return static_cast<std::uint32_t>(index < 512 ? index + 48 : index + 97);
}

// The body flag of a world record: when bit 0 of its flag word's low byte is
// set, the inverse of bit 0 of its third byte.
bool record_flag(const MatchProjectile& r) {
    // A flag word of 0x00000001 gives true, while 0x00010001 and 0 both give false.
    const std::uint32_t flags = r.words[object_word::kFlags];
    if ((flags & 1u) == 0) return false;
    return ((flags >> 16) & 1u) == 0;
}

void add(ForceContactSet& set, ForceContactBody body) {
    // The index is taken before the body is appended, so it points at the new entry. Callers test
    // the mask first, which keeps the category below 32.
    set.categories[body.category].push_back(set.bodies.size());
    set.bodies.push_back(body);
}

}  // namespace

std::expected<std::uint32_t, std::string> strike_payload_selector(std::span<const PreparedWeaponRecord> weapons,
                                                                  const MatchProjectile& record) {
    if (record.weapon < 0 || static_cast<std::size_t>(record.weapon) >= weapons.size() ||
        weapons[static_cast<std::size_t>(record.weapon)].strike_payload == -1)
        return std::unexpected(std::string("FC has no checked strike payload holder profile."));
    const PreparedWeaponRecord& w = weapons[static_cast<std::size_t>(record.weapon)];
    // Payloads 0 and 1 read word 115, payload 2 reads word 90 and higher ones read word 113. The
    // value -1 was refused above.
    const std::int32_t word = w.strike_payload < 2 ? w.word_115 : w.strike_payload == 2 ? w.word_90 : w.word_113;
    return static_cast<std::uint32_t>(word);
}

WorldCategory force_contact_category(const MatchProjectile& record) {
    // Grip is tested before carried, so a record with both words set is category 19. The false in
    // these results marks a category for which no footprint can be looked up here.
    if (record.word(object_word::kGrip) != 0) return WorldCategory{kGrippedCategory, 3, false};
    if (record.word(object_word::kCarried) != 0) return WorldCategory{kCarriedCategory, 3, false};
    // Flames, melee children and strike carriers are the other world objects.
    if (record.part == ProjectilePart::kFlame || record.part == ProjectilePart::kMelee ||
        record.part == ProjectilePart::kStrikeCarrier)
        return WorldCategory{kFallbackCategory, 3, false};
    // The ballistic records by the one category rule of the world records.
    const std::uint32_t category = world_record_category(record);
    // Category 14 uses footprint 4 and category 23 uses footprint 6; the rest use 3. The caller
    // may still replace this selector for a strike payload.
    const std::uint32_t selector = category == 14 ? 4 : category == 23 ? 6 : 3;
    return WorldCategory{category, selector, true};
}

// Collects the bodies the mask selects, in a fixed order: actors, world objects, terrain.
// Something selected that cannot be represented fails the whole query, so a caller never gets a
// partial set.
std::expected<ForceContactSet, std::string> registry_force_contacts(const RegistryInputs& inputs,
                                                                    const sim::MonoMask& terrain, std::size_t slot,
                                                                    std::uint32_t mask) {
    ForceContactSet set;
    set.slot = slot;
    set.mask = mask;
    // 1. The revivo.
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& a = inputs.actors.slots[s];
        if (a.empty()) continue;
        const std::uint32_t category = a.movement.words[W::kFootprintClass];
        // Checked before the mask, so an invalid category on any occupied slot fails the query
        // even if the mask would not select it.
        if (category > 31) return std::unexpected(std::string("FC encountered an invalid physical category."));
        if (!in_mask(mask, category)) continue;
        // The querying actor is not left out here; its identity is its slot number, by which the
        // collision test recognises and skips it.
        add(set, ForceContactBody{static_cast<std::uint32_t>(s), static_cast<std::int32_t>(a.movement.words[W::kX]),
                                  static_cast<std::int32_t>(a.movement.words[W::kY]),
                                  a.movement.words[kBodyFlagWord] != 0, 0, category, inputs.footprints.kelbo});
    }
    // 2. The world objects in table order.
    for (std::size_t j = 0; j < inputs.objects.size(); ++j) {
        const MatchProjectile& r = inputs.objects[j];
        if (r.empty() || r.words[kSkipWord] != 0) continue;
        WorldCategory c = force_contact_category(r);
        // A strike's payload takes its footprint from its weapon's payload word.
        if (c.ballistic && r.kind() == world_kind::kPlain && r.byte(kStrikePayloadByte) == 1) {
            // This lookup also runs before the mask test, so a payload without a usable weapon
            // profile is an error whatever the mask holds.
            auto selector = strike_payload_selector(inputs.weapons, r);
            if (!selector) return std::unexpected(std::move(selector.error()));
            c.selector = *selector;
        }
        // The mask comes before the ballistic test, so gripped, carried and other non-ballistic
        // objects cause an error only when the mask asks for their category.
        if (!in_mask(mask, c.category)) continue;
        if (!c.ballistic)
            return std::unexpected(
                fmt::format("FC requires the registered holder for physical category {}.", c.category));
        auto footprint = projectile_footprint(inputs.footprints, c.selector);
        if (!footprint) return std::unexpected(std::move(footprint.error()));
        add(set, ForceContactBody{world_identity(j), r.word(object_word::kX), r.word(object_word::kY), record_flag(r),
                                  1, c.category, *footprint});
    }
    // 3. The graves have no holder here.
    if (in_mask(mask, kGraveCategory))
        for (std::size_t g = 0; g < inputs.graves.size(); ++g)
            if (inputs.graves[g].present())
                return std::unexpected(fmt::format("FC requires the registered grave holder at physical slot {}.", g));
    // 4. The terrain.
    if (in_mask(mask, kTerrainCategory))
        add(set, ForceContactBody{kTerrainIdentity, 0, 0, true, 2, kTerrainCategory, nullptr});
    (void)terrain;
    // 5. The querying body's extent.
    if (const sim::FootprintMask* own = inputs.footprints.kelbo; own != nullptr && !within_pixel_query_limit(*own))
        return std::unexpected(std::string(kPixelQueryText));
    // The terrain entry has no footprint, so a reader must look at the kind before using the
    // pointer.
    return set;
}

// Answers whether the actor in this slot would meet something at the packed position. The actor's
// own collision mask selects the bodies, and the first one that blocks ends the search.
std::expected<bool, std::string> registry_collision_at(const RegistryInputs& inputs, const sim::MonoMask& terrain,
                                                       std::size_t slot, std::uint64_t position) {
    if (slot >= sim::kActorSlots || inputs.actors.slots[slot].empty())
        return std::unexpected(slot_bounds_error("match actor slot"));
    const sim::PreparedControl& actor = inputs.actors.slots[slot];
    // The present position is needed as well as the target, since bodies overlapping now are
    // exempt.
    const auto from_x = static_cast<std::int32_t>(actor.movement.words[W::kX]);
    const auto from_y = static_cast<std::int32_t>(actor.movement.words[W::kY]);
    const std::uint32_t mask = actor.movement.words[kCollisionMaskWord];
    auto set = registry_force_contacts(inputs, terrain, slot, mask);
    if (!set) return std::unexpected(std::move(set.error()));
    const sim::FootprintMask* own = inputs.footprints.kelbo;
    // The tests below dereference this footprint, so its absence is an error and not a free
    // position.
    if (own == nullptr) return std::unexpected(std::string("The checked collision footprints are unavailable: kelbo"));
    const std::int32_t to_x = packed_x(position);
    const std::int32_t to_y = packed_y(position);
    for (const ForceContactBody& body : set->bodies) {
        if (body.kind == 2) {
            // Terrain is tested at the target only. The exemption for an existing overlap does not
            // apply to it.
            if (footprint_meets_terrain(terrain, *own, to_x, to_y)) return true;
            continue;
        }
        // Without this the kelbo could collide with itself. The kind is compared too, because an
        // identity is only a slot number for actors.
        if (body.kind == 0 && body.identity == slot) continue;
        if (body.footprint == nullptr) continue;
        // A body the kelbo already overlaps does not hold it back.
        if (footprints_overlap(*own, from_x, from_y, *body.footprint, body.x, body.y)) continue;
        // Reached only by bodies that do not overlap at the start, so true means the move itself
        // would create the contact.
        if (footprints_overlap(*own, to_x, to_y, *body.footprint, body.x, body.y)) return true;
    }
    return false;
}

std::expected<bool, std::string> MatchRegistry::registry_collision_at(const sim::ActorTable& actors,
                                                                      const TerrainPlanes&,
                                                                      const sim::MonoMask& current, std::size_t slot,
                                                                      std::uint64_t position) {
    // Binds the registry's own objects, graves, footprints and weapons to the caller's actors. The
    // terrain planes are not used; only the current mask is.
    return engine::registry_collision_at(RegistryInputs{actors, objects_, graves_, footprints_, weapons_}, current,
                                         slot, position);
}

}  // namespace kx::client::hotseat_match::engine
