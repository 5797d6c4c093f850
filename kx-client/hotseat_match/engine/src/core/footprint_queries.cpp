// Footprint selection and overlap.
#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"

#include <climits>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::client::hotseat_match::engine {

// Chooses footprints for world objects, tests them for overlap and stamps them into masks. A state
// is mapped to a FootprintSelector, PreparedFootprints resolves that to a mask, and positions are
// cut from 16.16 fixed point to whole pixels before the mask's origin is added. The same steps
// serve pair tests, the contact list for live objects and girder_overlap_mask, which draws its
// obstacles into a copy of a given mask. A selector that cannot be resolved ends the whole call
// with an error instead of being skipped.
FootprintSelector world_object_footprint(std::int32_t state, std::uint8_t kind_byte, bool girder) {
    if (state <= 0)
        return FootprintSelector{3, static_cast<std::uint8_t>(girder && state == -1 && kind_byte == 2 ? 20 : 13)};
    if (state == 1) return FootprintSelector{3, 20};
    if (state == 2) return FootprintSelector{4, 14};
    return FootprintSelector{6, 23};
}

bool within_pixel_query_limit(const sim::FootprintMask& footprint) {
    // The product is formed in 64 bits because it could wrap in 32: 65536 by 65536 would become 0
    // and pass.
    return std::int64_t{footprint.width} * footprint.height <= kPixelQueryLimit;
}

bool footprints_overlap(const sim::FootprintMask& first, std::int32_t first_x, std::int32_t first_y,
                        const sim::FootprintMask& second, std::int32_t second_x, std::int32_t second_y) {
    // The first footprint's top-left pixel in the second's pixel coordinates.
    const std::int64_t dx =
        (std::int64_t{first_x >> 16} + first.origin_x) - (std::int64_t{second_x >> 16} + second.origin_x);
    const std::int64_t dy =
        (std::int64_t{first_y >> 16} + first.origin_y) - (std::int64_t{second_y >> 16} + second.origin_y);
    // Rectangles that only touch do not overlap: with dx = 4, a second width of 4 is rejected and
    // 5 leaves one shared column. Passing this test also bounds dx and dy by the two footprints'
    // sizes, which makes the narrowing casts below lossless.
    if (dx <= -std::int64_t{first.width} || dy <= -std::int64_t{first.height} || dx >= second.width ||
        dy >= second.height)
        return false;
    const sim::Stamp stamp{first.mask, first.width, first.height, 0, 0};
    return sim::nonzero_overlap(second.mask, stamp, static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
}

[[nodiscard]] std::expected<bool, std::string> footprint_overlaps(const PreparedFootprints& footprints,
                                                                  const PlacedFootprint& first,
                                                                  const PlacedFootprint& second) {
    auto a = footprints.projectile_footprint(first.selector);
    if (!a) return std::unexpected(std::move(a.error()));
    auto b = footprints.projectile_footprint(second.selector);
    if (!b) return std::unexpected(std::move(b.error()));
    // Only the first footprint is measured, the one that becomes the stamp, so swapping the
    // arguments can turn an answer into an error.
    if (!within_pixel_query_limit(*a)) return std::unexpected(std::string(kPixelQueryText));
    return footprints_overlap(*a, first.x, first.y, *b, second.x, second.y);
}

void stamp_footprint(sim::MonoMaskMut mask, const sim::FootprintMask& footprint, std::int32_t x, std::int32_t y) {
    // Widened before the addition because a position near the 32-bit limit plus an origin or pixel
    // offset could overflow.
    const std::int64_t left = std::int64_t{x >> 16} + footprint.origin_x;
    const std::int64_t top = std::int64_t{y >> 16} + footprint.origin_y;
    for (std::int32_t j = 0; j < footprint.height; ++j)
        for (std::int32_t i = 0; i < footprint.width; ++i) {
            const std::int64_t px = left + i;
            const std::int64_t py = top + j;
            // Pixels left of or above the mask, or too large for the cast below, are skipped one
            // by one, so a footprint partly outside still stamps the rest. Clear footprint pixels
            // are skipped too and never erase what the mask already holds.
            if (px < 0 || py < 0 || px > INT32_MAX || py > INT32_MAX || !footprint.mask.get(i, j)) continue;
            mask.put(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), true);
        }
}

namespace {
constexpr std::size_t kPresenceWord = 41;  // actor word 459
}  // namespace

[[nodiscard]] std::expected<CollisionSnapshot, std::string> collision_footprints(const sim::ActorTable& actors,
                                                                                 const sim::FootprintMask* kelbo,
                                                                                 const sim::FootprintMask* projectile,
                                                                                 const sim::MonoMask& terrain) {
    using W = sim::KelboMovementWords;
    CollisionSnapshot snapshot{{}, kelbo, projectile, terrain};
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& a = actors.slots[s];
        // Actors keep their slot number as index in the snapshot; an empty slot leaves its entry
        // at the default instead of moving later ones up.
        if (a.empty()) continue;
        const auto& w = a.movement.words;
        snapshot.actors[s] = CollisionActor{static_cast<std::int32_t>(w[W::kX]),
                                            static_cast<std::int32_t>(w[W::kY]),
                                            w[W::kMode],
                                            w[W::kFootprintClass],
                                            {w[0], w[W::kContactRetention]},
                                            static_cast<std::uint8_t>(w[kPresenceWord])};
    }
    // A null projectile is allowed and skips the size limit. The kelbo footprint is not measured
    // here.
    if (projectile != nullptr && !within_pixel_query_limit(*projectile))
        return std::unexpected(fmt::format("The checked collision footprints are unavailable: {}", kPixelQueryText));
    return snapshot;
}

[[nodiscard]] std::expected<std::vector<ObjectFootprintContact>, std::string> actor_footprint_contacts(
    std::span<const MatchProjectile> objects, const PreparedFootprints& footprints) {
    std::vector<ObjectFootprintContact> contacts;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const MatchProjectile& o = objects[i];
        if (!o.live()) continue;
        const std::int32_t state = o.kind();
        // A flame is left out only while its kind is plain; with another kind it gives a contact
        // like any other live object.
        if (state == world_kind::kPlain && o.part == ProjectilePart::kFlame) continue;
        const FootprintSelector selector = world_object_footprint(state);
        auto footprint = footprints.projectile_footprint(selector);
        if (!footprint) return std::unexpected(std::move(footprint.error()));
        // The contact stores i, the place in objects, not its own place in the result. If object 1
        // is not live, objects 0 and 2 give contacts 0 and 1 holding the indices 0 and 2.
        contacts.push_back(ObjectFootprintContact{1,
                                                  i,
                                                  *footprint,
                                                  o.word(object_word::kX),
                                                  o.word(object_word::kY),
                                                  o.word(object_word::kVx),
                                                  o.word(object_word::kVy),
                                                  0,
                                                  {o.words[object_word::kState], o.words[object_word::kState + 1]},
                                                  true,
                                                  state == world_kind::kPlain,
                                                  selector.index});
    }
    return contacts;
}

namespace {

constexpr std::uint8_t kHolderGroup = 15;

bool idle(const GirderObject& o) { return o.busy[0] == 0 && o.busy[1] == 0 && o.busy[2] == 0; }

// The footprint an object is stamped with; a negative state takes it from
// its owner weapon's strike holder profile.
[[nodiscard]] std::expected<FootprintSelector, std::string> girder_object_footprint(
    const GirderObject& o, std::span<const StrikeHolderProfile> weapons) {
    // Serves two purposes: it is the answer for states of zero and above, and the fallback for a
    // negative state whose weapon has no payload and no footprint. With the girder flag set, state
    // -1 with kind byte 2 gives selector {3, 20}; other negative states give {3, 13}.
    const FootprintSelector by_state = world_object_footprint(o.state, o.kind_byte, true);
    if (o.state >= 0) return by_state;
    // A negative state depends on its owner, so an index outside the weapon list is an error and
    // does not fall back to by_state.
    if (o.owner_weapon < 0 || static_cast<std::size_t>(o.owner_weapon) >= weapons.size())
        return std::unexpected(std::string(kGirderHolderText));
    const StrikeHolderProfile& weapon = weapons[static_cast<std::size_t>(o.owner_weapon)];
    if (weapon.payload) {
        if (!weapon.strike_word) return std::unexpected(std::string(kGirderHolderText));
        const std::int32_t w = *weapon.strike_word;
        // Strike words below 2, negatives included, take entry 0, exactly 2 takes entry 1, and 3
        // or more takes entry 2.
        return weapon.payload_footprints[w < 2 ? 0 : w == 2 ? 1 : 2];
    }
    return weapon.footprint ? *weapon.footprint : by_state;
}

[[nodiscard]] std::expected<void, std::string> stamp_selected(sim::MonoMaskMut mask,
                                                              const PreparedFootprints& footprints,
                                                              FootprintSelector selector, std::int32_t x,
                                                              std::int32_t y) {
    auto footprint = footprints.projectile_footprint(selector);
    if (!footprint) return std::unexpected(std::move(footprint.error()));
    stamp_footprint(mask, *footprint, x, y);
    return {};
}

}  // namespace

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> girder_overlap_mask(
    const sim::MonoMask& current, std::uint64_t expected_length, const GirderMaskSources& sources) {
    // 1. The copy.
    if (current.bytes.size() != expected_length)
        return std::unexpected(
            sim::to_string(sim::MaskError{sim::MaskError::Kind::WrongStorageLength,
                                          static_cast<std::size_t>(expected_length), current.bytes.size()}));
    // All stamping goes through a view of this copy, so current is never changed, and an error at
    // a later step discards the partly stamped copy instead of returning it.
    std::vector<std::uint8_t> copy(current.bytes.begin(), current.bytes.end());
    sim::MonoMaskMut mask{copy, current.layout};
    // 2. The revivo, by their category and occupancy words.
    for (const sim::PreparedControl& actor : sources.actors.slots) {
        if (actor.empty()) continue;
        const auto& w = actor.movement.words;
        stamp_actor_footprint(mask, w[sim::KelboMovementWords::kFootprintClass], w[sim::KelboMovementWords::kPhysicsOn],
                              static_cast<std::int32_t>(w[sim::KelboMovementWords::kX]),
                              static_cast<std::int32_t>(w[sim::KelboMovementWords::kY]), sources.body);
    }
    // 3 and 4. Solid idle world objects that carry no strike.
    for (const GirderObject& o : sources.objects) {
        // An object must pass all of these tests to count as an obstacle; a single nonzero busy
        // entry is enough to leave it out. The filter runs before the footprint lookup, so a
        // skipped object with a bad owner weapon cannot fail the call.
        if (!o.occupied || !o.solid || o.passable || o.strike_carrier || !idle(o)) continue;
        auto selector = girder_object_footprint(o, sources.weapons);
        if (!selector) return std::unexpected(std::move(selector.error()));
        if (auto r = stamp_selected(mask, sources.footprints, *selector, o.x, o.y); !r)
            return std::unexpected(std::move(r.error()));
    }
    // 5. The holder records.
    for (const GirderHolder& h : sources.holders) {
        if (!h.occupied || h.passable) continue;
        // Holders share the one selector {15, 0} whatever their record says, and only their
        // position varies. Pixels already set by actors or objects stay set, so overlapping stamps
        // simply merge.
        if (auto r = stamp_selected(mask, sources.footprints, FootprintSelector{kHolderGroup, 0}, h.x, h.y); !r)
            return std::unexpected(std::move(r.error()));
    }
    return copy;
}

}  // namespace kx::client::hotseat_match::engine
