// Records, collision queries and bookkeeping shared by the world objects.
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// A bit number, not a mask: terrain is tested when bit 18 (0x40000) of the class mask is set.
constexpr std::uint32_t kTerrainClass = 18;

// Whole-pixel rectangle of a footprint placed at (x, y) in 16.16.
struct Placed {
    // Borrowed; the footprint must outlive this value.
    const sim::FootprintMask* foot;
    std::int64_t left;
    std::int64_t top;
};

Placed place(const sim::FootprintMask& foot, std::int32_t x, std::int32_t y) {
    // The shift drops the fraction and rounds down, so 0x18000 (1.5) lands on pixel 1 and -1 on
    // pixel -1. The sums are widened to 64 bits so that adding the origin cannot overflow.
    return {&foot, static_cast<std::int64_t>(foot.origin_x) + (x >> 16),
            static_cast<std::int64_t>(foot.origin_y) + (y >> 16)};
}

// Row by row, a run of footprint pixels against the terrain pixels under
// it: pixels off the terrain's width and height count as free.
bool mask_overlap(const sim::MonoMask& terrain, const Placed& p) {
    const sim::FootprintMask& f = *p.foot;
    // Clips the footprint's columns to the terrain once for all rows. A footprint 10 wide at left
    // = -3 is tested only for columns 3 to 9, and an empty range means it lies wholly to one side.
    const std::int64_t i0 = std::max<std::int64_t>(0, -p.left);
    const std::int64_t i1 = std::min<std::int64_t>(f.width, std::int64_t{terrain.layout.width} - p.left);
    if (i0 >= i1) return false;
    for (std::int32_t j = 0; j < f.height; ++j) {
        const std::int64_t wy = p.top + j;
        if (wy < 0 || wy >= terrain.layout.height) continue;
        for (std::int64_t i = i0; i < i1; i += sim::MonoMask::kRowBitsMax) {
            // The last run may be shorter. Both reads use the same length and starting world
            // column, so equal bit positions stand for the same pixel.
            const int n = static_cast<int>(std::min<std::int64_t>(sim::MonoMask::kRowBitsMax, i1 - i));
            const std::uint64_t own = f.mask.row_bits(i, j, n);
            // An empty footprint run cannot overlap, so the terrain read is skipped for it.
            if (own != 0 && (own & terrain.row_bits(p.left + i, wy, n)) != 0) return true;
        }
    }
    return false;
}

bool terrain_overlap(const WorldView& world, const Placed& p) { return mask_overlap(world.terrain, p); }

// Walks only the rectangle shared by both footprints and looks for a pixel set in both. Footprints
// that merely touch share no pixel: widths of 16 at columns 0 and 16 give x0 = x1 = 16, and the
// loop does not run.
bool bodies_overlap(const Placed& a, const Placed& b) {
    const std::int64_t x0 = std::max(a.left, b.left);
    const std::int64_t y0 = std::max(a.top, b.top);
    const std::int64_t x1 = std::min(a.left + a.foot->width, b.left + b.foot->width);
    const std::int64_t y1 = std::min(a.top + a.foot->height, b.top + b.foot->height);
    for (std::int64_t y = y0; y < y1; ++y)
        for (std::int64_t x = x0; x < x1; ++x)
            if (a.foot->mask.get(static_cast<std::int32_t>(x - a.left), static_cast<std::int32_t>(y - a.top)) &&
                b.foot->mask.get(static_cast<std::int32_t>(x - b.left), static_cast<std::int32_t>(y - b.top)))
                return true;
    return false;
}

}  // namespace

bool footprint_meets_terrain(const sim::MonoMask& terrain, const sim::FootprintMask& body, std::int32_t x,
                             std::int32_t y) {
    return mask_overlap(terrain, place(body, x, y));
}

// Gives the bit number that place_ballistic_body looks up in the class mask. Negative kinds share
// bit 13 with mines, and kinds not listed fall under bit 23.
std::uint32_t collision_class_of_kind(std::int32_t kind) {
    switch (kind) {
        case world_kind::kPlain: return 20;
        case world_kind::kMine: return 13;
        case world_kind::kAnonymous: return 20;
        case world_kind::kCrate: return 14;
        default: return kind < 0 ? 13 : 23;
    }
}

// Sixteen cards: fifteen zeros and a single 1 in the last place.
sim::ShuffleBag16 initial_mine_deck() {
    std::array<std::int32_t, 16> cards{};
    cards[15] = 1;
    return sim::ShuffleBag16::of(cards);
}

// Answers whether the body at (x, y) overlaps anything whose class bit is set in the mask. Terrain
// is tried first, then actors, then objects, and the first hit ends the search. The optional
// arguments leave out one object, one actor, or the objects of one owner, so a caller can keep a
// body from hitting itself or its own side.
[[nodiscard]] std::expected<bool, std::string> place_ballistic_body(const WorldView& world, std::int32_t x,
                                                                    std::int32_t y, std::uint32_t class_mask,
                                                                    const sim::FootprintMask& body,
                                                                    std::optional<std::size_t> ignore_object,
                                                                    std::optional<std::size_t> ignore_actor,
                                                                    std::optional<std::uint64_t> own_owner) {
    // The snapshot and the size check come before any overlap test, so a failure here is reported
    // even when the mask asks for terrain alone.
    auto snapshot = collision_footprints(world.actors, world.kelbo_footprint, world.object_footprint, world.terrain);
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    if (!within_pixel_query_limit(body)) return std::unexpected(std::string(kPixelQueryText));
    const Placed self = place(body, x, y);
    if ((class_mask >> kTerrainClass & 1u) != 0 && terrain_overlap(world, self)) return true;
    if (snapshot->kelbo != nullptr) {
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            const std::optional<CollisionActor>& a = snapshot->actors[s];
            // Every occupied slot is met, whatever its presence byte: placements
            // have always been refused on a kelbo.
            if (!a || ignore_actor == s) continue;
            // The range check must come first, because shifting a 32-bit mask by 32 or more is
            // undefined.
            if (a->category >= 32 || (class_mask >> a->category & 1u) == 0) continue;
            if (bodies_overlap(self, place(*snapshot->kelbo, a->x, a->y))) return true;
        }
    }
    if (world.object_footprint != nullptr) {
        for (std::size_t i = 0; i < world.objects.size(); ++i) {
            const MatchProjectile& o = world.objects[i];
            // Plain objects are never obstacles here, whatever the mask holds.
            if (!o.live() || ignore_object == i || o.kind() == world_kind::kPlain) continue;
            // This skips every object with the given owner value, not just one record.
            if (own_owner && o.wide(object_word::kOwner) == *own_owner) continue;
            const std::uint32_t cls = collision_class_of_kind(o.kind());
            if ((class_mask >> cls & 1u) == 0) continue;
            // All objects share one footprint, whatever their kind; only their position differs.
            const Placed other = place(*world.object_footprint, o.word(object_word::kX), o.word(object_word::kY));
            if (bodies_overlap(self, other)) return true;
        }
    }
    return false;
}

// Needs no snapshot or class mask, so unlike place_ballistic_body it cannot return an error.
bool body_meets_terrain(const WorldView& world, const sim::FootprintMask& body, std::int32_t x, std::int32_t y) {
    return terrain_overlap(world, place(body, x, y));
}

// Tests one actor, reading its position straight from its movement words. A missing footprint, a
// slot out of range or an empty slot counts as no contact.
bool body_meets_actor(const WorldView& world, const sim::FootprintMask& body, std::int32_t x, std::int32_t y,
                      std::size_t slot) {
    if (world.kelbo_footprint == nullptr || slot >= sim::kActorSlots || world.actors.slots[slot].empty()) return false;
    const auto& w = world.actors.slots[slot].movement.words;
    return bodies_overlap(place(body, x, y),
                          place(*world.kelbo_footprint, static_cast<std::int32_t>(w[sim::KelboMovementWords::kX]),
                                static_cast<std::int32_t>(w[sim::KelboMovementWords::kY])));
}

// Tests one live object without looking at its kind, class or owner, so a plain object can be met
// here although place_ballistic_body passes over it.
bool body_meets_object(const WorldView& world, const sim::FootprintMask& body, std::int32_t x, std::int32_t y,
                       std::size_t index) {
    if (world.object_footprint == nullptr || index >= world.objects.size() || !world.objects[index].live())
        return false;
    const MatchProjectile& o = world.objects[index];
    return bodies_overlap(place(body, x, y),
                          place(*world.object_footprint, o.word(object_word::kX), o.word(object_word::kY)));
}

// Returns the lowest empty slot, or the vector's size when there is no hole, which tells the
// caller to append. The record limit matters only in that second case, so a full-length vector
// with a hole still has room.
[[nodiscard]] std::expected<std::size_t, std::string> vacant_object_index(const std::vector<MatchProjectile>& objects) {
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].empty()) return i;
    if (objects.size() >= kTaskArenaRecords) return std::unexpected(std::string(kRegistryFullText));
    return objects.size();
}

// Grows the vector when the index lies one past its end, so a successful result can be indexed at
// once. Growing may move the records, so references taken earlier must not be kept across this
// call.
[[nodiscard]] std::expected<std::size_t, std::string> take_vacant_object(std::vector<MatchProjectile>& objects) {
    auto index = vacant_object_index(objects);
    if (index && *index == objects.size()) objects.emplace_back();
    return index;
}

// Closes the gap left by a removed rank so that the order stays dense. Removing rank 1 from 0, 1,
// 2, 3 turns 2 into 1 and 3 into 2, while rank 0 stays. The record at except is left untouched.
void lower_ranks_above(std::vector<MatchProjectile>& objects, std::uint32_t rank, std::size_t except) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i == except || !objects[i].live()) continue;
        if (objects[i].words[object_word::kRank] > rank) --objects[i].words[object_word::kRank];
    }
}

}  // namespace kx::client::hotseat_match::engine
