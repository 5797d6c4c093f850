// Crate drops over the tick's working copies.
#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_hosts.hpp"
#include "kx/client/hotseat_match/engine/core/world_services.hpp"
#include "kx/sim/constraint_reach.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace ow = object_word;

// One whole pixel in 16.16 fixed point.
constexpr std::int32_t kOne = 0x10000;
// Height given to a new crate whose requested position overlaps the terrain.
constexpr std::int32_t kSky = -1024 * kOne;
// Crates starting at this height or higher come down by parachute, unless they are asked to
// materialise.
constexpr std::int32_t kParachuteHeight = -100 * kOne;
constexpr std::uint32_t kTerrainOnly = 1u << 18;
// Bits are class numbers. The column test includes bit 18 for the terrain, while the spacing mask
// leaves it out and has bit 13 instead, because spacing is measured between bodies only.
constexpr std::uint32_t kDropColumnMask = (1u << 9) | (1u << 14) | (1u << 18);
constexpr std::uint32_t kSpacingMask = (1u << 9) | (1u << 13) | (1u << 14);
// INT32_MAX less eight whole pixels, so the landing height, which is y plus eight pixels, still
// fits a signed 32-bit value.
constexpr std::int32_t kLowestDrop = 2'146'959'359;
constexpr std::uint32_t kEntryEffectKind = 21;
constexpr std::int32_t kActivityCode = 12;

// Rounds towards minus infinity: -1.5 pixels gives -2.
std::int32_t whole(std::int32_t v) { return v >> 16; }
std::int32_t word(const sim::PreparedControl& c, std::size_t w) {
    return static_cast<std::int32_t>(c.movement.words[w]);
}

std::string invalid_slot() { return sim::to_string(sim::MovementSessionError::bounds("match actor slot")); }

[[nodiscard]] std::expected<const sim::FootprintMask*, std::string> object_footprint(
    const WorldFootprints& footprints) {
    if (footprints.object == nullptr)
        return std::unexpected(std::string("The checked world-object footprint is unavailable."));
    return footprints.object;
}

// The binding word must be exactly 1 here, while assisted_position looks only at its lowest bit.
bool alive(const sim::PreparedControl& c) { return !c.empty() && c.binding_present == 1 && c.binding.health > 0; }

}  // namespace

// Terrain staged during this tick takes precedence over the match's own, so a crate is placed
// against the ground as the tick has already changed it.
const TerrainPlanes& terrain_in_use(const TickWork& work) {
    return work.context.staged_terrain ? *work.context.staged_terrain : work.core.terrain;
}

WorldView world_view(const TickWork& work, const sim::ActorTable& table, const WorldFootprints& footprints) {
    const TerrainPlanes& t = terrain_in_use(work);
    return WorldView{t.mask(), table, work.state.projectiles, footprints.kelbo, footprints.object};
}

// No inner message stands for the one failure without its own text, a ground search running past
// the coordinate range.
std::string construction_query_error(const std::optional<std::string>& inner) {
    if (!inner) return "World-object ground search exceeds signed coordinates.";
    return "World-object construction query failed: " + *inner;
}

// Checks the slot, key, footprint and terrain, then journals the task and its effect, and only
// then writes the crate. The method's own changes to the object list, counters and activity follow
// the last step that can fail, so an early return does not leave a half-made crate in the list.
std::expected<void, std::string> NormalCrateContext::construct_crate(std::int32_t x, std::int32_t y,
                                                                     std::int32_t content, std::int32_t amount,
                                                                     bool materialise) {
    auto& objects = work_.state.projectiles;
    WorldObjects& world = work_.state.world;
    const auto vacant = vacant_object_index(objects);
    if (!vacant) return std::unexpected(vacant.error());
    const std::size_t index = *vacant;
    // The crate takes the current appearance value as its key and leaves the next one behind,
    // which would wrap at the maximum.
    if (world.appearance == UINT64_MAX) return std::unexpected(std::string("World appearance order is exhausted."));
    const std::uint64_t key = world.appearance;

    auto foot = object_footprint(footprints_);
    if (!foot) return std::unexpected(std::move(foot.error()));
    auto overlaps = place_ballistic_body(world_view(work_, table_, footprints_), x, y, kTerrainOnly, **foot);
    if (!overlaps) return std::unexpected(std::move(overlaps.error()));
    // A start inside the terrain puts the live body at x 0 and 1024 pixels above the origin. The
    // requested x and y are still what the state block, the spawn words and the activity box
    // record.
    const std::int32_t live_x = *overlaps ? 0 : x;
    const std::int32_t live_y = *overlaps ? kSky : y;

    const bool parachute = y <= kParachuteHeight && !materialise;
    const std::int32_t mode = parachute ? crate_mode::kParachute : crate_mode::kMaterialising;
    // Has to pass before the index is narrowed to 16 bits for the registry entity.
    if (index >= kMaxTaskSlots)
        return std::unexpected(std::string("The constructed task identity is outside its normal registry."));

    const RegistryEntity entity = RegistryEntity::projectile(static_cast<std::uint16_t>(index), key);
    KX_TRY(construct_child_task(work_.journal, entity, 1, 0, 0, ParentAddress{6, 0}));
    KX_TRY(drain_requests(work_, table_));
    // The first word is the only one that depends on how the crate arrives.
    const std::array<std::uint32_t, 5> payload{parachute ? 20u : 35u, 2, 0x10000, 0x10000, 0};
    KX_TRY(push_unowned_entity_effect(work_.journal, world_object_entity_id(index), key, 0, payload, kEntryEffectKind));

    // The vacant index can be one past the end, in which case the list grows by one; otherwise a
    // free entry is reused.
    if (index == objects.size()) objects.emplace_back();
    // Each live object moves down one rank and the new crate starts at 0 from the zero fill.
    // Storing the crate before this loop could raise its rank too.
    for (auto& o : objects)
        if (o.live()) ++o.words[ow::kRank];
    MatchProjectile crate;
    crate.words.fill(0);
    crate.state = 0;
    crate.set(1, 8);
    crate.set(ow::kProfile, 100);
    crate.set(ow::kProfile + 3, 100);
    crate.words[ow::kProfileMask] = kCrateMask;
    crate.set(ow::kX, live_x);
    crate.set(ow::kY, live_y);
    crate.words[ow::kMask] = kCrateMask;
    crate.set(ow::kMotionFactor, parachute ? kParachuteFactor : 0);
    crate.set(ow::kGravityFactor, kOne);
    crate.set(ow::kFloorRestitution, 0x8000);
    // Turns a percentage into fixed point: 25 becomes 16384, a quarter of kOne.
    crate.set(ow::kTangential, static_cast<std::int32_t>(work_.state.crates.percentage) * kOne / 100);
    crate.set(ow::kDirection, 1);
    crate.set(ow::kImpulse, kOne);
    crate.set(ow::kKind, world_kind::kCrate);
    // Nine consecutive state words: the requested position, the content and amount, the arrival
    // mode, and four zeros.
    const std::int32_t block[] = {x, y, content, amount, mode, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 9; ++i) crate.set(ow::kState + i, block[i]);
    // The all-ones owner marks a crate that belongs to nobody, in keeping with the unowned effect
    // pushed above.
    crate.set_wide(ow::kOwner, UINT64_MAX);
    crate.set_key(key);
    crate.set(ow::kSpawn, x);
    crate.set(ow::kSpawn + 1, y);
    crate.set_byte(ow::kFlags * 4, 1);
    for (std::size_t b : ow::kSettledBytes) crate.set_byte(b, 2);
    objects[index] = crate;
    world.appearance = key + 1;
    ++work_.state.crates.count;
    work_.state.activity.box = ActivityBox{true, x, y, x, y};
    work_.state.activity.code = kActivityCode;
    return {};
}

// Picks one kelbo of the team by weighted chance, searches the points it can walk to and returns
// the first with a usable drop column. An empty result is no failure: produce_turn_crate then
// falls back to a random position. Teams count from 1 to 6.
std::expected<std::optional<DropPosition>, std::string> NormalCrateContext::assisted_position(std::uint32_t team) {
    const MatchCore& core = work_.core;
    if (team == 0 || team > 6 || core.team_kelbo_counts[team - 1] == 0)
        return std::unexpected(std::string("Intelligence crate team is unavailable."));

    struct Candidate {
        std::size_t slot;
        std::int32_t weight;
    };
    std::vector<Candidate> candidates;
    std::int32_t total = 0;
    for (std::size_t k = 0; k < core.team_kelbo_counts[team - 1] && k < 8; ++k) {
        const std::size_t slot = (team - 1) * 8 + k;
        const sim::PreparedControl& c = table_.slots[slot];
        if (c.empty()) continue;
        // A kelbo in the table without a health binding fails the whole call, while an empty slot
        // or zero health is just passed over.
        if ((c.binding_present & 1u) == 0)
            return std::unexpected(std::string("Intelligence candidate has no health binding."));
        const auto health = static_cast<std::int32_t>(c.binding.health);
        if (health == 0) continue;
        const std::int32_t initial = work_.state.crates.initial_health[slot];
        const std::int32_t missing = initial - health;
        // Weight is the health lost plus half the initial health. From 100, a kelbo at 40 weighs
        // 60 + 50 = 110, and one healed to 130 weighs 1 + 50 = 51.
        const std::int32_t weight = (missing >= 0 ? missing : 1) + initial / 2;
        // Happens for tiny values: initial health 1 and still 1 gives 0 + 0.
        if (weight < 1) continue;
        if (__builtin_add_overflow(total, weight, &total))
            return std::unexpected(std::string("Intelligence candidate weight overflow."));
        candidates.push_back({slot, weight});
    }

    auto& random = table_.shared[sim::shared_word::kMatchRandom];
    // Advances before the empty check, so the shared random state takes this step even when nobody
    // qualifies.
    random = sim::lcg_advance(random);
    if (candidates.empty()) return std::optional<DropPosition>{};
    // Takes bits 8 to 23 of the state, a value from 0 to 65535.
    const std::int32_t r = static_cast<std::int32_t>((random >> 8) & 0xFFFFu);
    std::optional<std::size_t> chosen;
    std::int32_t sum = 0;
    for (const Candidate& c : candidates) {
        if (__builtin_add_overflow(sum, c.weight, &sum))
            return std::unexpected(std::string("Intelligence cumulative weight overflow."));
        // Keeps the product below in range: 32767 times 65536 still fits a signed 32-bit value.
        if (sum > INT16_MAX) return std::unexpected(std::string("Intelligence scaled weight overflow."));
        // Scales the running sum to 65536. With weights 110 and 51 the first kelbo wins for r
        // below 44776 and the second for the rest, since its bound is the full 65536.
        if (r < sum * 65536 / total) {
            chosen = c.slot;
            break;
        }
    }
    if (!chosen) return std::optional<DropPosition>{};

    const sim::PreparedControl& kelbo = table_.slots[*chosen];
    if (kelbo.empty()) return std::unexpected(invalid_slot());
    const std::int32_t kx = word(kelbo, W::kX);
    const std::int32_t ky = word(kelbo, W::kY);
    const std::int32_t facing = word(kelbo, W::kFacing) < 0 ? -1 : 1;
    const auto mode = kelbo.movement.words[W::kMode];
    std::int32_t fall = 0;
    // A set flag means the reach is already cached; otherwise it is worked out from the registry
    // force.
    if (kelbo.rope_reach_cache().flag == 1) {
        fall = static_cast<std::int32_t>(kelbo.rope_reach_cache().value);
    } else {
        auto reach = sim::triangular_constraint_reach(
            static_cast<std::int32_t>(table_.shared[sim::shared_word::kRegistryForce]));
        if (!reach) return std::unexpected(sim::to_string(reach.error()));
        fall = *reach;
    }

    // The drop points the kelbo can reach.
    std::vector<sim::WholePoint> living;
    // The chosen kelbo is left out, so its own body is not among the living points handed to the
    // search.
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        if (s != *chosen && alive(table_.slots[s]))
            living.push_back({whole(word(table_.slots[s], W::kX)), whole(word(table_.slots[s], W::kY))});
    const sim::DropPointLimits limits{static_cast<std::int32_t>(table_.shared[sim::shared_word::kWaterline]),
                                      static_cast<std::int32_t>(table_.shared[sim::shared_word::kRegistryForce]), fall};
    sim::DropPointSearch search(limits, living);
    const WorldView view = world_view(work_, table_, footprints_);
    CratePoints points(view, *chosen);
    // Only a kelbo in one of these modes, with something blocking one pixel below it, starts a
    // search. Any other leaves the point list empty, and the call ends without a position.
    if (mode == 101 || mode == 103) {
        auto standing = points.blocked(kx, ky + kOne);
        if (!standing) return std::unexpected(std::move(standing.error()));
        if (*standing) {
            search.record_drop_point(kx, ky);
            // A set low byte prevents the walk, leaving at most the kelbo's own position as a
            // point.
            if ((kelbo.walk_lock & 0xFFu) == 0) {
                // The facing side is searched before the other. Points are tried below in list
                // order and the first success ends the call, so this order can decide the drop.
                KX_TRY(search.find_drop_points(points, kx, ky, facing));
                KX_TRY(search.continue_drop_walk(points, kx, ky, -facing));
            }
        }
    }
    if (search.points().empty()) return std::optional<DropPosition>{};

    // The kelbo must still be there after the search.
    if (table_.slots[*chosen].empty()) return std::unexpected(std::string("The intelligence crate actor was removed."));
    for (const sim::WholePoint& p : search.points()) {
        const std::int32_t distance = std::abs(p.x - whole(kx)) + std::abs(p.y - whole(ky));
        // Keeps the crate 64 to 256 pixels away, both ends included, counting horizontal plus
        // vertical distance. The kelbo's own position fails at 0.
        if (distance < 64 || distance > 256) continue;
        auto tested = test_drop_column(p.x, p.y);
        if (!tested) return std::unexpected(std::move(tested.error()));
        if (*tested) return tested;
    }
    return std::optional<DropPosition>{};
}

// Takes a whole-pixel point, finds the ground below it and the open height above it, and returns
// where the fall begins, not where it ends. An empty result means the column is unusable. Heights
// are kept in 64 bits so the steps cannot overflow before they are checked.
std::expected<std::optional<DropPosition>, std::string> NormalCrateContext::test_drop_column(std::int32_t px,
                                                                                             std::int32_t py) {
    auto foot = object_footprint(footprints_);
    if (!foot) return std::unexpected(construction_query_error(foot.error()));
    const WorldView view = world_view(work_, table_, footprints_);
    const std::int32_t x = px * kOne;
    auto probe = [&](std::int64_t y_fixed) -> std::expected<bool, std::string> {
        auto hit = place_ballistic_body(view, x, static_cast<std::int32_t>(y_fixed), kDropColumnMask, **foot);
        if (!hit) return std::unexpected(construction_query_error(hit.error()));
        return *hit;
    };
    using Result = std::optional<DropPosition>;
    // The body must fit 48 pixels above the point. This is also the landing height if the first
    // probe of the loop below hits, so that case needs no test of its own.
    auto above = probe(static_cast<std::int64_t>(py - 48) * kOne);
    if (!above) return std::unexpected(std::move(above.error()));
    if (*above) return Result{};

    const std::int64_t water = static_cast<std::int64_t>(table_.shared[sim::shared_word::kWaterline]) * kOne;
    std::int64_t y = static_cast<std::int64_t>(py - 56) * kOne;
    // Each probe looks 16 pixels below y. For py 300, y starts at 244 and the first probe is at
    // 260; if 300 is the first blocked height, y stops at 284 and the landing is 292, the last
    // height found free.
    for (;;) {
        auto hit = probe(y + 16 * kOne);
        if (!hit) return std::unexpected(std::move(hit.error()));
        // The descent also ends when the landing would come within 64 pixels of the water.
        if (*hit || y + 8 * kOne >= water - 64 * kOne) break;
        y += 8 * kOne;
        if (y > kLowestDrop) return std::unexpected(construction_query_error(std::nullopt));
    }
    // The loop can end at ground or at the water limit, and this repeated probe tells them apart;
    // without ground the column is refused.
    auto ground = probe(y + 16 * kOne);
    if (!ground) return std::unexpected(std::move(ground.error()));
    if (!*ground) return Result{};
    const std::int64_t landing = y + 8 * kOne;

    std::int64_t height = static_cast<std::int64_t>(py - 56) * kOne;
    // Climbs in steps of eight until something blocks or the next height down is 256 pixels above
    // the origin or higher. Free sky with py 296 ends at -264 and gives a drop height of -256,
    // which construct_crate turns into a parachute; a roof gives the last free height under it.
    for (;;) {
        auto hit = probe(height);
        if (!hit) return std::unexpected(std::move(hit.error()));
        if (*hit || height + 8 * kOne < -16'777'215) break;
        height -= 8 * kOne;
    }
    const std::int64_t drop = height + 8 * kOne;

    const BodyDistance near =
        nearest_body_distance(table_, work_.state.projectiles, x, static_cast<std::int32_t>(landing), kSpacingMask);
    // Spacing is measured from the landing, not from the start of the fall. Exactly 64 pixels is
    // enough.
    if (near.found && near.distance < 64 * kOne) return Result{};
    return Result{DropPosition{x, static_cast<std::int32_t>(drop)}};
}

// Drains pending requests before queueing the team's cue, then records a notice.
std::expected<void, std::string> NormalCrateContext::announce_weapon_crate(std::uint32_t team, std::int32_t content) {
    KX_TRY(drain_requests(work_, table_));
    CommonCue cue;
    cue.target_kind = 1;
    cue.team = team;
    cue.sound = {11, 8, 0x10000, 0x10000};
    KX_TRY(queue_common_cue(work_.journal, cue, work_.core.team_kelbo_counts, work_.core.team_count));
    auto& notices = work_.state.world.drop_notices;
    // Past the limit the notice is dropped without an error; the cue has already been queued.
    if (notices.size() < kMaxNotices) notices.push_back({team, content});
    return {};
}

// Moves sideways by dx and finds the standing height there. The first field of the answer is 1 for
// ground found, 0 for a wall higher than limit and 255 for a drop deeper than limit. Positions are
// fixed point, while limit counts whole pixels.
std::expected<sim::GroundAnswer, std::string> CratePoints::ground(std::int32_t x, std::int32_t y, std::int32_t dx,
                                                                  std::int32_t limit) {
    if (limit > 64)
        return std::unexpected(fmt::format("Ground search limit {} exceeds the supported maximum {}", limit, 64));
    const std::int32_t nx = x + dx;
    auto b = blocked(nx, y);
    if (!b) return std::unexpected(std::move(b.error()));
    if (*b) {
        // Climbs to the first free height: blocked at y, y - 1 and y - 2 but free at y - 3 answers
        // y - 3.
        for (std::int32_t i = 1; i <= limit; ++i) {
            auto up = blocked(nx, y - i * kOne);
            if (!up) return std::unexpected(std::move(up.error()));
            if (!*up) return sim::GroundAnswer{1, nx, y - i * kOne};
        }
        // The step failed, so the old x comes back rather than the new one.
        return sim::GroundAnswer{0, x, y};
    }
    for (std::int32_t i = 1; i <= limit; ++i) {
        auto down = blocked(nx, y + i * kOne);
        if (!down) return std::unexpected(std::move(down.error()));
        // The answer is the last free height: a first hit five pixels down gives y + 4.
        if (*down) return sim::GroundAnswer{1, nx, y + (i - 1) * kOne};
    }
    return sim::GroundAnswer{255, nx, y};
}

// Tests the kelbo footprint with the holder's own motion flags as the collision mask. The holder
// must still occupy its slot, which is checked on each call.
std::expected<bool, std::string> CratePoints::blocked(std::int32_t x, std::int32_t y) {
    if (holder_ >= sim::kActorSlots || world_.actors.slots[holder_].empty()) return std::unexpected(invalid_slot());
    const sim::PreparedControl& holder = world_.actors.slots[holder_];
    const std::uint32_t mask = holder.movement.words[W::kMotionFlags];
    // Negative as a signed byte means that bit 15 of the flags is set; such a holder is refused
    // with an error.
    if (static_cast<std::int8_t>(mask >> 8) < 0)
        return std::unexpected(std::string("Crate point query requires an admitted grave holder."));
    if (world_.kelbo_footprint == nullptr)
        return std::unexpected(std::string("The checked collision footprints are unavailable: no kelbo footprint"));
    return place_ballistic_body(world_, x, y, mask, *world_.kelbo_footprint, std::nullopt, holder_);
}

// Finds the smallest horizontal plus vertical distance, in fixed point, to a body whose class bit
// is set in class_mask. Distances are 64-bit, since differences between far positions can exceed
// 32 bits.
BodyDistance nearest_body_distance(const sim::ActorTable& actors, const std::vector<MatchProjectile>& objects,
                                   std::int32_t x, std::int32_t y, std::uint32_t class_mask) {
    BodyDistance best;
    auto consider = [&](std::uint32_t cls, std::int32_t bx, std::int32_t by) {
        // A class of 32 or more would make the shift undefined, so it is treated as not in the
        // mask.
        if (cls >= 32 || (class_mask >> cls & 1u) == 0) return;
        const std::int64_t d =
            std::llabs(static_cast<std::int64_t>(x) - bx) + std::llabs(static_cast<std::int64_t>(y) - by);
        if (!best.found || d < best.distance) best = {true, d};
    };
    for (const sim::PreparedControl& a : actors.slots)
        if (!a.empty()) consider(a.movement.words[W::kFootprintClass], word(a, W::kX), word(a, W::kY));
    for (const MatchProjectile& o : objects) {
        if (!o.live()) continue;
        // An object's class follows from its kind. With the spacing mask only 13 and 14 count
        // among objects, so the classes 17, 19, 20 and 23 do not keep a crate away.
        const std::int32_t kind = o.kind();
        if (kind == world_kind::kAnonymous)
            consider(20, o.word(ow::kX), o.word(ow::kY));
        else if (kind == world_kind::kCrate)
            consider(14, o.word(ow::kX), o.word(ow::kY));
        else if (kind >= world_kind::kOilDrum)
            consider(23, o.word(ow::kX), o.word(ow::kY));
        else if (kind == world_kind::kPlain && o.byte(ow::kSecondaryByte) == 2) {
            // The grip test comes first, so a gripped object is measured from its grip point even
            // if it is also carried. A carried one is measured from its carrier's position.
            if ((o.words[ow::kGrip] & 1u) != 0)
                consider(19, o.word(ow::kGripX), o.word(ow::kGripX + 1));
            else if (o.words[ow::kCarried] == 0)
                consider(20, o.word(ow::kX), o.word(ow::kY));
            else
                consider(17, o.word(ow::kCarrierX), o.word(ow::kCarrierX + 1));
        } else {
            consider(13, o.word(ow::kX), o.word(ow::kY));
        }
    }
    return best;
}

namespace {

// The drop search's view of the world: the crate body against the terrain
// and the bodies, and the spacing to the nearest body.
class CrateDropWorld : public DropPointWorld {
public:
    // Keeps references only, so the view and the footprint have to outlive this object.
    CrateDropWorld(const WorldView& view, const sim::FootprintMask& body) : view_(view), body_(body) {}
    [[nodiscard]] std::expected<bool, std::string> body_blocked(std::int32_t x, std::int32_t y) override {
        return place_ballistic_body(view_, x, y, kCrateMask, body_);
    }
    std::optional<std::int32_t> nearest_body_distance(std::int32_t x, std::int32_t y) override {
        // The namespace is spelled out because this method's own name hides the free function.
        const BodyDistance near = engine::nearest_body_distance(view_.actors, view_.objects, x, y, kSpacingMask);
        if (!near.found) return std::nullopt;
        // Drops the fraction and caps the value before narrowing: 64.9 pixels is reported as 64.
        return static_cast<std::int32_t>(std::min<std::int64_t>(near.distance >> 16, INT32_MAX));
    }

private:
    const WorldView& view_;
    const sim::FootprintMask& body_;
};

}  // namespace

// Hands the search to find_drop_point, with CrateDropWorld answering its collision and spacing
// questions, and scales the whole-pixel result to fixed point. An empty result means no place was
// found.
[[nodiscard]] std::expected<std::optional<DropPosition>, std::string> random_drop_position(
    TickWork& work, sim::ActorTable& table, const WorldFootprints& footprints, bool on_ground) {
    auto foot = object_footprint(footprints);
    if (!foot) return std::unexpected(construction_query_error(foot.error()));
    const WorldView view = world_view(work, table, footprints);
    CrateDropWorld world(view, **foot);
    DropContext context{table, terrain_in_use(work).has_roof(), world};
    auto point = find_drop_point(context, on_ground);
    if (!point) return std::unexpected(std::move(point.error()));
    if (!*point) return std::optional<DropPosition>{};
    return std::optional<DropPosition>{DropPosition{(*point)->x * kOne, (*point)->y * kOne}};
}

namespace {

// Takes a team index from 0, unlike next_team, which counts from 1. Kelbos without a binding add
// nothing.
std::int64_t team_health(const sim::ActorTable& table, std::size_t team) {
    std::int64_t total = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        const sim::PreparedControl& c = table.slots[team * 8 + k];
        if (!c.empty() && c.binding_present == 1) total += c.binding.health;
    }
    return total;
}

bool special_weapon(std::int32_t w) {
    for (std::uint8_t s : sim::kSpecialCrateWeapons)
        if (s == w) return true;
    return false;
}

}  // namespace

// Decides whether the coming turn gets a crate, then where, then what is in it. Each draw advances
// the match's shared random state, and later draws depend on the earlier ones, so moving or
// skipping a draw changes all that follow. Returning false means no crate was made, though the
// state has moved on.
[[nodiscard]] std::expected<bool, std::string> produce_turn_crate(TickWork& work, sim::ActorTable& table,
                                                                  const WorldFootprints& footprints,
                                                                  std::uint8_t next_team) {
    CrateState& crates = work.state.crates;
    auto& random = table.shared[sim::shared_word::kMatchRandom];
    // Assistance of a team that is far behind.
    random = sim::lcg_advance(random);
    bool assisted = false;
    const std::uint32_t teams = work.core.team_count;
    // The remainder runs from 0 to 99, so a chance of 5 passes on 0 to 4 and a chance of 0 never
    // does. More than one team is required because the average divides by teams - 1.
    if ((random & 1023u) % 100u < crates.assist_chance && teams > 1 && next_team >= 1 && next_team <= 6) {
        const std::int64_t h = team_health(table, next_team - 1u);
        std::int64_t others = 0;
        for (std::size_t t = 0; t < teams && t < 6; ++t)
            if (t != next_team - 1u) others += team_health(table, t);
        const std::int64_t average = others / (teams - 1);
        // With three teams, 100 health against 500 for the other two gives an average of 250. The
        // gap of 150 just meets a threshold of 50 taken three times.
        assisted = average - h >= 3 * static_cast<std::int64_t>(crates.assist_threshold);
    }
    const std::uint32_t factor = assisted ? 2 : 1;
    random = sim::lcg_advance(random);
    // Assistance doubles the chance: 30 becomes 60, and from 50 upwards the crate is certain to
    // pass this test.
    if ((random & 1023u) % 100u >= factor * crates.crate_chance) return false;

    NormalCrateContext context(work, table, footprints);
    std::optional<DropPosition> point;
    if (assisted) {
        auto near = context.assisted_position(next_team);
        if (!near) return std::unexpected(std::move(near.error()));
        point = *near;
    }
    // Reached without assistance, and also when the assisted search found no usable column.
    if (!point) {
        auto drawn = random_drop_position(work, table, footprints, false);
        if (!drawn) return std::unexpected(std::move(drawn.error()));
        point = *drawn;
    }
    if (!point) return false;

    const sim::CrateTables& tables = crates.rules.tables;
    const std::uint64_t tick = table.tick_counter();
    sim::CrateCandidate choice;
    bool special = false;
    // A special draw needs more than 9000 ticks since the last special crate and fewer than one
    // special in five drops. After 2 specials, at least 11 crates must have been dropped.
    if (crates.special_crates && tick - crates.last_special_tick > 9000 &&
        crates.special_count * 5 < crates.dropped_count) {
        random = sim::lcg_advance(random);
        // Three bits of the state must all be zero, a chance of one in eight. If they are not, the
        // ordinary choice below goes ahead with a further draw.
        if ((random >> 16 & 7u) == 0) {
            special = true;
            random = sim::lcg_advance(random);
            auto picked = sim::crate_weight_table(tables.descriptor_flag, crates.restrict_special)
                              .select(static_cast<std::uint16_t>(random >> 8));
            if (!picked) return std::unexpected(sim::debug_form(picked.error()));
            // An empty pick falls back to a kind 0 candidate, which becomes a health crate, or no
            // crate if those are switched off.
            choice = picked->value_or(sim::CrateCandidate{0, 0, 1});
        }
    }
    if (!special) {
        sim::CrateSettingsView view;
        view.weights = tables.weight;
        // A weapon the next team holds without limit never comes in its crates.
        const auto& stock = work.controls.teams[next_team >= 1 && next_team <= 6 ? next_team - 1u : 0].stock;
        for (std::size_t row = 0; next_team >= 1 && row < work.core.weapons.size() && row < stock.size(); ++row) {
            const std::uint8_t w = work.core.weapons[row].weapon_number;
            // Negative stock is the unlimited case; its sign is passed to
            // ordinary_crate_candidates through the view.
            if (w >= 1 && w < sim::kCrateWeaponEntries && stock[row] < 0) view.sign[w] = -1;
        }
        sim::CrateCandidates candidates;
        // Health joins the same weighted draw as the weapons, and it goes in first.
        if (crates.health_crates && tables.weight[0] >= 1) candidates.push({0, 0, tables.weight[0]});
        const auto ordinary = sim::ordinary_crate_candidates(view);
        for (std::size_t i = 0; i < ordinary.count; ++i) candidates.push(ordinary.entries[i]);
        random = sim::lcg_advance(random);
        auto picked = candidates.select(static_cast<std::uint16_t>(random >> 8));
        if (!picked) return std::unexpected(sim::debug_form(picked.error()));
        // No candidate to choose ends the turn without a crate, although a position had been
        // found.
        if (!picked->has_value()) return false;
        choice = **picked;
    }
    std::int32_t content = choice.kind == 0 ? 0 : choice.weapon;
    if (content == 0 && !crates.health_crates) return false;
    std::int32_t amount = 1;
    if (content == 0) {
        random = sim::lcg_advance(random);
        if (auto card = crates.rules.health_bag.draw(random); !card)
            return std::unexpected(sim::to_string(card.error()));
    } else {
        // A nonzero value set for this weapon overrides the quantity in the rule tables.
        amount = crates.values[static_cast<std::size_t>(content)] != 0
                     ? crates.values[static_cast<std::size_t>(content)]
                     : tables.quantity[static_cast<std::size_t>(content)];
        // The health bag is drawn for weapon crates as well, so while health crates are on it
        // moves along by a card whichever content was chosen.
        if (crates.health_crates) {
            random = sim::lcg_advance(random);
            if (auto card = crates.rules.health_bag.draw(random); !card)
                return std::unexpected(sim::to_string(card.error()));
        }
        // Counts by weapon, not by the path that chose it, so a special weapon from the ordinary
        // draw also holds back the next special one.
        if (special_weapon(content)) {
            ++crates.special_count;
            crates.last_special_tick = tick;
        }
        KX_TRY(context.announce_weapon_crate(next_team, content));
    }
    // Not materialising lets a crate that starts high enough come down by parachute.
    KX_TRY(context.construct_crate(point->first, point->second, content, amount, false));
    ++crates.dropped_count;
    return true;
}

// Drops one forced crate using the caller's draw. A failed card draw or a search without a place
// clears the whole debt and returns false, whereas an error from the search leaves it unchanged.
[[nodiscard]] std::expected<bool, std::string> drop_owed_special_crate(TickWork& work, sim::ActorTable& table,
                                                                       const WorldFootprints& footprints,
                                                                       std::uint32_t draw) {
    CrateState& crates = work.state.crates;
    auto card = crates.rules.forced.bag.draw(draw);
    if (!card) {
        crates.special_owed = 0;
        return false;
    }
    auto point = random_drop_position(work, table, footprints, false);
    if (!point) return std::unexpected(std::move(point.error()));
    if (!*point) {
        crates.special_owed = 0;
        return false;
    }
    // The weapon number is checked against the table size before it indexes the values; a card
    // that fails gives content 0 with the default amount.
    const bool weapon = card->present != 0 && card->weapon < sim::kCrateWeaponEntries;
    const std::int32_t content = weapon ? card->weapon : 0;
    const std::int32_t amount =
        weapon && crates.values[card->weapon] != 0 ? crates.values[card->weapon] : crates.default_value;
    NormalCrateContext context(work, table, footprints);
    // Materialising rules out the parachute at any height, unlike the turn crate.
    KX_TRY(context.construct_crate((*point)->first, (*point)->second, content, amount, true));
    ++crates.dropped_count;
    // Only one crate is paid off per call, and the test keeps the count from going below zero.
    if (crates.special_owed > 0) --crates.special_owed;
    return true;
}

}  // namespace kx::client::hotseat_match::engine
