// The computer player's world queries over the tick's working copies.
#include "kx/client/hotseat_match/engine/cpu/cpu_world.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine::ai::world {
namespace {

using Words = sim::KelboMovementWords;
// Whole pixels are multiplied by P to make a query position, and the queries shift right by 16 to
// get the pixel back.
constexpr std::int32_t P = sim::kFixedOne;
// Compared with the left and right danger added together, not with either side alone; a sum of
// exactly 39321 still passes.
constexpr std::int32_t kLostDangerSum = 39321;  // 0.6
constexpr int kTeleportAttempts = 50;

std::int32_t word(const sim::PreparedControl& c, std::size_t index) {
    return static_cast<std::int32_t>(c.movement.words[index]);
}

}  // namespace

// Fills objects_, targets_ and hazards_ once from the tick's tables. Later calls such as
// hazard_near and nearby_kelbo_above search these lists, while holder_x and holder_y read the
// actor table afresh each time.
World::World(const WorldInputs& inputs) : in_(inputs) {
    const sim::ActorTable& actors = *in_.actors;
    const std::uint8_t team = holder_team();
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
        const sim::PreparedControl& c = actors.slots[slot];
        if (c.empty()) continue;
        WorldObject o;
        o.x = word(c, Words::kX);
        o.y = word(c, Words::kY);
        o.category = 9;
        // Slots run in blocks of eight per team and teams count from 1: slot 17 is team 3, and its
        // kelbo number below is 2.
        const bool same = slot / 8 + 1 == team;
        // Word 0 is the kelbo's health; 0 marks a dying kelbo to keep away
        // from (the team is flag bit 1).
        o.words[0] = (c.binding_present & 1u) != 0 ? static_cast<std::int32_t>(c.binding.health) : 0;
        o.flags = static_cast<std::uint8_t>((same ? 2u : 0u) | (slot == in_.holder ? 4u : 0u));
        objects_.push_back(o);
        // A kelbo without a health binding stays in objects_ with health 0 but never becomes a
        // target.
        if ((c.binding_present & 1u) == 0) continue;
        Target t;
        t.x = o.x;
        t.y = o.y;
        t.health = static_cast<std::int32_t>(c.binding.health);
        t.team = static_cast<std::uint8_t>(slot / 8 + 1);
        t.kelbo = static_cast<std::uint8_t>(slot % 8 + 1);
        // The holder's own kelbo moves with its plans: it is a passive target.
        t.kind = slot == in_.holder ? 1 : 0;
        targets_.push_back(t);
    }
    if (in_.projectiles != nullptr) {
        for (const MatchProjectile& p : *in_.projectiles) {
            if (p.empty() || p.removed()) continue;
            WorldObject o;
            o.x = p.word(15);
            o.y = p.word(16);
            // A secondary byte of 2 marks the object as spent, which changes the category only for
            // the plain kind.
            o.category = object_category(p.kind(), p.byte(object_word::kSecondaryByte) == 2);
            objects_.push_back(o);
        }
    }
    for (std::size_t i = 0; i < in_.grave_count; ++i) {
        const MatchGrave& g = in_.graves[i];
        if (!g.present()) continue;
        WorldObject o;
        o.x = g.body.x;
        o.y = g.body.y;
        o.category = 15;
        objects_.push_back(o);
    }
    // Hazards are picked out of the finished object list, so this pass has to follow the loops
    // that fill it.
    for (const WorldObject& o : objects_)
        if (o.category == sim::kHazardMineKind) hazards_.push_back({o.x, o.y, o.category, o.flags});
}

// The order of the tests matters: a spent plain object becomes 20 before its kind is compared with
// 2. Whatever no test catches, an unspent plain object of a low kind included, falls through to
// 13.
std::uint8_t object_category(std::int32_t kind, bool spent) {
    if (kind == 1 || (kind == world_kind::kPlain && spent)) return 20;
    if (kind == 2) return 14;
    if (kind > 2) return 23;
    return 13;
}

std::int32_t World::holder_x() const { return word(in_.actors->slots[in_.holder], Words::kX); }
std::int32_t World::holder_y() const { return word(in_.actors->slots[in_.holder], Words::kY); }

// Gives 0 both for an empty stock and for a weapon that no row names. A negative entry is passed
// through, and teleport counts it as available because it tests only for 0.
std::int32_t World::stock(std::uint8_t weapon) const {
    // A team's stock is kept by prepared weapon row: the row naming the slot.
    if (in_.controls == nullptr) return 0;
    // The holder's team must be at least 1 here, since the index is that number less one.
    const auto& stock = in_.controls->teams[holder_team() - 1u].stock;
    for (std::size_t row = 0; row < in_.records.size() && row < stock.size(); ++row)
        if (in_.records[row].weapon_number == weapon) return stock[row];
    return 0;
}

// Copies the landscape mask and stamps the other kelbos' footprints into the copy. It runs on the
// first occupancy query and is not repeated, so later moves in the actor table do not show in this
// World.
void World::build_occupancy() {
    occupancy_built_ = true;
    combined_layout_ = in_.landscape.layout;
    combined_.assign(in_.landscape.bytes.begin(), in_.landscape.bytes.end());
    sim::MonoMaskMut combined{combined_, combined_layout_};
    const sim::ClipRect clip = combined_layout_.clip;
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
        const sim::PreparedControl& c = in_.actors->slots[slot];
        // The holder is left out, or its own body would block each position it tests near itself.
        // Kelbos with physics off do not block either.
        if (slot == in_.holder || c.empty() || c.movement.words[Words::kPhysicsOn] == 0) continue;
        const sim::FootprintMask& foot = in_.footprints->for_class(c.movement.words[Words::kFootprintClass]);
        const std::int32_t left = foot.origin_x + (word(c, Words::kX) >> 16);
        const std::int32_t top = foot.origin_y + (word(c, Words::kY) >> 16);
        for (std::int32_t fy = 0; fy < foot.height; ++fy)
            for (std::int32_t fx = 0; fx < foot.width; ++fx)
                if (foot.mask.get(fx, fy)) combined.put(left + fx, top + fy, true);
        // The combined mask answers only for pixels inside the clip. A footprint that crosses its
        // edge is also kept as a Holder, so that occupied can find the part outside.
        if (left < clip.x0 || top < clip.y0 || left + foot.width > clip.x1 || top + foot.height > clip.y1)
            holders_.push_back(Holder{left, top, foot.width, foot.height, foot.mask});
    }
}

// Takes whole pixels. Inside the clip the combined mask decides; outside it only the kept
// footprints can block, so open space there is free.
bool World::occupied(std::int32_t x, std::int32_t y) {
    if (!occupancy_built_) build_occupancy();
    const sim::ClipRect clip = combined_layout_.clip;
    if (x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1)
        return sim::MonoMask{combined_, combined_layout_}.get(x, y);
    for (const Holder& h : holders_)
        if (x >= h.left && x < h.left + h.width && y >= h.top && y < h.top + h.height &&
            h.mask.get(x - h.left, y - h.top))
            return true;
    return false;
}

// Samples nine points four pixels apart around the whole-pixel centre rather than each pixel of
// the box.
bool World::box_occupied(std::int32_t x, std::int32_t y) {
    for (const std::int32_t j : {-4, 0, 4})
        for (const std::int32_t i : {-4, 0, 4})
            if (occupied(x + i, y + j)) return true;
    return false;
}

// Tests the holder's own footprint at a fixed-point position, against the same occupancy that
// leaves its present body out.
std::expected<bool, std::string> World::body_overlaps_occupancy(std::int32_t x, std::int32_t y) {
    if (!occupancy_built_) build_occupancy();
    const sim::PreparedControl& c = in_.actors->slots[in_.holder];
    const sim::FootprintMask& foot = in_.footprints->for_class(c.movement.words[Words::kFootprintClass]);
    const std::int32_t left = foot.origin_x + (x >> 16);
    const std::int32_t top = foot.origin_y + (y >> 16);
    // With no footprint crossing the clip, the whole test can be one mask overlap. Otherwise each
    // set pixel goes through occupied, which also knows the kelbos outside the clip.
    if (holders_.empty()) {
        const sim::Stamp stamp{foot.mask, foot.width, foot.height, 0, 0};
        return sim::nonzero_overlap(sim::MonoMask{combined_, combined_layout_}, stamp, left, top);
    }
    for (std::int32_t fy = 0; fy < foot.height; ++fy)
        for (std::int32_t fx = 0; fx < foot.width; ++fx)
            if (foot.mask.get(fx, fy) && occupied(left + fx, top + fy)) return true;
    return false;
}

// Remembers answers by whole pixel, so positions that differ only in their fraction share one.
// State 0 is an unused entry, 1 is free and 2 is blocked.
std::expected<bool, std::string> World::probe_navigation_collision(std::int32_t x, std::int32_t y) {
    const std::int32_t px = x >> 16;
    const std::int32_t py = y >> 16;
    const auto hash = (static_cast<std::uint32_t>(px) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(py) * 0x85EBCA77u);
    ProbeMemo& memo = probe_memo_[(hash >> 16) % kProbeMemo];
    // Different pixels can hash to the same entry, so the stored coordinates must match before the
    // answer is used.
    if (memo.state != 0 && memo.x == px && memo.y == py) return memo.state == 2;
    auto blocked = body_overlaps_occupancy(x, y);
    // Errors are not stored, so a failed probe is tried again next time. A new answer simply
    // replaces the entry's old one.
    if (blocked) memo = ProbeMemo{px, py, static_cast<std::uint8_t>(*blocked ? 2 : 1)};
    return blocked;
}

std::expected<bool, std::string> World::navigation_position_free(std::int32_t x, std::int32_t y) {
    auto blocked = probe_navigation_collision(x, y);
    if (!blocked) return std::unexpected(std::move(blocked.error()));
    return !*blocked;
}

std::expected<bool, std::string> World::collision_probe(std::int32_t x, std::int32_t y, std::uint32_t) {
    return probe_navigation_collision(x, y);
}

bool World::hazard_near(std::int32_t x, std::int32_t y, std::int32_t radius) {
    return sim::hazard_near(hazards_, x, y, radius);
}

// The clamp only keeps the cast in range; safety_pair refuses a limit outside 0 to 65535 before it
// asks for the terrain.
sim::CpuTerrain World::cpu_terrain() const {
    return sim::CpuTerrain{in_.landscape,
                           static_cast<std::uint16_t>(std::clamp<std::int64_t>(in_.lower_limit, 0, 65535))};
}

// Reports a bad lower limit through error_slot and returns two zeros, which by themselves look
// like no danger. Callers have to check the slot or, as teleport does, the limit beforehand.
std::pair<std::int32_t, std::int32_t> World::safety_pair(std::int32_t x, std::int32_t y) {
    if (in_.lower_limit > 65535 || in_.lower_limit < 0) {
        error_slot = std::string(kLowerLimitDomain);
        return {0, 0};
    }
    const sim::CpuTerrain terrain = cpu_terrain();
    return {terrain.safety(x, y, -1), terrain.safety(x, y, 1)};
}

// The flag is false when there is no probe, when the probe fails and when it picks nothing. Only a
// failure sets error_slot.
std::pair<bool, std::size_t> World::choose_movement(std::span<const sim::CpuCandidate> candidates, std::uint32_t first,
                                                    std::uint32_t second, std::uint8_t mode) {
    if (in_.terrain_probe == nullptr) return {false, 0};
    auto chosen = in_.terrain_probe->cpu_terrain_probe(*this, candidates, first, second, mode, holder_x(), holder_y());
    if (!chosen) {
        error_slot = std::move(chosen.error());
        return {false, 0};
    }
    // An index past the candidates counts as no choice, so a true result can be used to index the
    // span directly.
    if (!*chosen || **chosen >= candidates.size()) return {false, 0};
    return {true, **chosen};
}

// Looks for a kelbo within 10 pixels to either side and up to 17 above. Y grows downwards, so a
// positive difference means the target is higher; passive targets, the holder among them, are
// skipped.
bool World::nearby_kelbo_above(std::int32_t x, std::int32_t y) const {
    for (const Target& t : targets_) {
        if ((t.kind & 1u) != 0) continue;
        const std::int64_t dx = std::abs(static_cast<std::int64_t>(t.x) - x);
        const std::int64_t above = static_cast<std::int64_t>(y) - t.y;
        if (dx <= 10 * P && above > 0 && above <= 17 * P) return true;
    }
    return false;
}

// Tries random columns, lets the body down to the ground in each and keeps the best-scoring
// landing. The caller's random state moves two steps per attempt, whether or not the attempt is
// rejected, and stays put when there is no stock.
std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, std::string> World::teleport(
    std::uint32_t& random_state) {
    if (stock(kTeleportSlot) == 0) return std::nullopt;
    if (in_.lower_limit > 65535 || in_.lower_limit < 0) return std::unexpected(std::string(kLowerLimitDomain));
    const std::int32_t floor = static_cast<std::int32_t>(in_.lower_limit) - 64;
    const std::int32_t hx = holder_x();
    const std::int32_t hy = holder_y();
    std::optional<std::pair<std::int32_t, std::int32_t>> kept;
    std::int32_t kept_score = 0;
    for (int attempt = 0; attempt < kTeleportAttempts; ++attempt) {
        random_state = sim::lcg_advance(random_state);
        // Gives 0 to 1919, so the product with P stays well inside 32 bits.
        const std::int32_t x = static_cast<std::int32_t>((random_state & 0xFFFFu) % 1920u);
        random_state = sim::lcg_advance(random_state);
        const std::int32_t y = static_cast<std::int32_t>((random_state & 0xFFFFu) % 1920u);
        auto start = body_overlaps_occupancy(x * P, y * P);
        if (!start) return std::unexpected(std::move(start.error()));
        if (*start) continue;
        // Down in steps of 8 to the first blocked test.
        std::int32_t free = y;
        bool blocked = false;
        while (!blocked && free < floor) {
            auto hit = body_overlaps_occupancy(x * P, (free + 8) * P);
            if (!hit) return std::unexpected(std::move(hit.error()));
            if (*hit) {
                blocked = true;
            } else {
                free += 8;
            }
        }
        // Reaching the floor without a hit means there is no ground to land on in this column.
        if (!blocked) continue;
        // Refines the coarse stop one pixel at a time. From y 100 with ground first blocking at
        // 121, the steps test 108, 116 and 124, free stays at 116, and h moves on to 120.
        std::int32_t h = free;
        while (h < floor) {
            auto below = body_overlaps_occupancy(x * P, (h + 1) * P);
            if (!below) return std::unexpected(std::move(below.error()));
            if (*below) break;
            ++h;
        }
        const auto [left, right] = safety_pair(x, h);
        if (static_cast<std::int64_t>(left) + right > kLostDangerSum) continue;
        bool crowded = false;
        for (const WorldObject& o : objects_) {
            if (o.category != 9 && o.category != 13 && o.category != 14) continue;
            const std::int64_t d =
                std::abs(static_cast<std::int64_t>(o.x) - x * P) + std::abs(static_cast<std::int64_t>(o.y) - h * P);
            crowded = crowded || d < 64LL * P;
        }
        const std::int64_t from_holder =
            std::abs(static_cast<std::int64_t>(hx) - x * P) + std::abs(static_cast<std::int64_t>(hy) - h * P);
        // Landings under 64 pixels from a listed object or under 256 from the holder are dropped,
        // both measured as horizontal plus vertical distance.
        if (crowded || from_holder < 256LL * P) continue;
        // Terms are cut to 32 bits, so the sum wraps as unsigned arithmetic instead of overflowing
        // a signed type.
        const auto u = [](std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)); };
        const auto score = static_cast<std::int32_t>(u(std::abs(static_cast<std::int64_t>(x * P) - hx)) +
                                                     u(std::abs(static_cast<std::int64_t>(h * P) - hy)) -
                                                     40u * u(static_cast<std::int64_t>(h) * P));
        // Only a strictly better score replaces the kept landing, so the earliest of equal ones
        // wins.
        if (!kept || score > kept_score) {
            kept = std::pair{x * P, h * P};
            kept_score = score;
        }
    }
    return kept;
}

}  // namespace kx::client::hotseat_match::engine::ai::world
