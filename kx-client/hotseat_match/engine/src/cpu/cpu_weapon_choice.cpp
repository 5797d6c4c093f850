// Weapon choice and the evaluator families of the computer player.
#include "kx/client/hotseat_match/engine/cpu/cpu_weapon_choice.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine::ai {
namespace {

// Picks a weapon for a computer player's task and works out how to use it. Weapons are drawn from
// a weighted pool, and each goes to the search for its family, which tries standing positions
// against the targets and keeps the preferred plan. All searches but melee rate the result with
// the shared blast estimate. A plan that passes the own-damage test competes for the task's best
// plan and ends the drawing. Sampling advances the task's random state, so the order of weapons
// and targets affects later results.
constexpr std::int32_t P = sim::kFixedOne;
constexpr std::size_t kMaxPositions = 128;
constexpr std::int32_t kStrikeEntry = -208;
constexpr std::int32_t kRayOffsetBelow = 8;
constexpr std::int32_t kMinSpeed = 167616;
constexpr std::int32_t kMaxSpeed = 1592351;
constexpr std::int32_t kSpeedStep = 20952;
constexpr std::int32_t kPowerStep = 873;
constexpr std::int32_t kLaunchOffset = 14;
constexpr std::int32_t kTestSpacing = 6;
constexpr std::int32_t kFlightTickLimit = 500;

// Both differences are widened first so they can't overflow, and the fractions are added before
// the shift: half a pixel on each axis counts as one.
std::int64_t manhattan_px(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    return (std::abs(static_cast<std::int64_t>(ax) - bx) + std::abs(static_cast<std::int64_t>(ay) - by)) >> 16;
}

// The aim fraction (0 straight down .. 1.0 straight up) and facing of a direction.
std::pair<std::int32_t, std::int32_t> aim_of(std::int32_t dx, std::int32_t dy) {
    // Taking dx without its sign folds left onto right, so the angle covers only up and down and
    // the facing carries the side. A direction with no phase gets angle 0, and dx of 0 faces
    // right.
    const auto phase = sim::vector_phase(std::abs(dx), dy);
    const std::int32_t angle = phase ? std::clamp(*phase * 2, 0, P) : 0;
    return {angle, dx < 0 ? -1 : 1};
}

// The favourite's weight on an enemy target: `kelbo_factor` for the
// favourite kelbo, `team_factor` for another kelbo of its team, else 1.
std::int64_t favourite_factor(const world::World& world, const world::Target& t, std::int64_t kelbo_factor,
                              std::int64_t team_factor) {
    const world::WorldInputs::Favourite& f = world.inputs().favourite;
    // Blast estimates pass 3 and 2 as the factors and melee passes 2 and 1, so in melee the
    // favourite's team-mates gain no extra weight.
    if (!f.set || t.team != f.team) return 1;
    return t.kelbo == f.kelbo ? kelbo_factor : team_factor;
}

// The state of one weapon's search. It holds references to the world, the weapon and the caller's
// random state, so it must not outlive the call that built it, and its draws move the caller's
// state forward. The best plan builds up across targets and positions.
struct Evaluation {
    world::World& world;
    const CpuWeaponParameters& weapon;
    std::uint8_t slot;
    std::uint8_t skill;
    std::uint8_t impatience;
    std::uint32_t& random;
    std::span<const sim::CpuCandidate> positions;
    std::optional<CpuBestPlan> best;

    std::int32_t px(std::size_t i) const { return positions[i].x * P; }
    std::int32_t py(std::size_t i) const { return positions[i].y * P; }

    void keep(const CpuBestPlan& plan) {
        if (!best || sim::CpuPlan::preferred_to(plan.plan, best->plan, skill)) best = plan;
    }

    // The sampled positions for one target: every s-th from a drawn start.
    template <class Visit>
    [[nodiscard]] std::expected<void, std::string> sample(Visit&& visit) {
        // With 128 positions the step is 12 and the start 0 to 11, which gives 10 or 11 visits.
        // Below 20 positions the step is 1 and all are offered.
        const std::size_t s = std::max<std::size_t>(positions.size() / 10, 1);
        // One draw is spent on each call, even if the step is 1 and the start can only be 0.
        random = sim::lcg_advance(random);
        for (std::size_t i = (random >> 16) % s; i < positions.size(); i += s) {
            auto more = visit(i);
            if (!more) return std::unexpected(std::move(more.error()));
            // A visitor returns true to go on and false to stop early without an error.
            if (!*more) break;
        }
        return {};
    }

    // The first free sampled position, if any.
    [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> first_free(std::int32_t target_x,
                                                                                    bool far_only) {
        std::optional<std::size_t> found;
        auto sampled = sample([&](std::size_t i) -> std::expected<bool, std::string> {
            // Measures only the horizontal gap; positions less than 256 pixels to either side of
            // the target are passed over before the collision probe.
            if (far_only && std::abs(static_cast<std::int64_t>(px(i)) - target_x) < 256LL * P) return true;
            auto blocked = world.probe_navigation_collision(px(i), py(i));
            if (!blocked) return std::unexpected(std::move(blocked.error()));
            if (*blocked) return true;
            found = i;
            return false;
        });
        if (!sampled) return std::unexpected(std::move(sampled.error()));
        return found;
    }

    BlastEstimate blast(std::int32_t x, std::int32_t y, std::int32_t radius, std::int32_t power) const {
        // Passive targets are left out and the others are measured where they stand, as no
        // override position is given.
        return estimate_placed_blast(world, x, y, radius, power, true, false, 0, 0, skill);
    }

    bool enemy(const world::Target& t) const { return t.team != world.holder_team(); }

    CpuBestPlan plan_of(std::uint8_t kind, const BlastEstimate& b) const {
        CpuBestPlan p;
        p.plan.kind = kind;
        // The damage is stored twice: the words feed the plan comparison, while the enemy and own
        // fields are read later by the own-damage test.
        p.plan.words[0] = b.enemy;
        p.plan.words[1] = b.own;
        p.enemy = b.enemy;
        p.own = b.own;
        p.aim.weapon = slot;
        return p;
    }

    [[nodiscard]] std::expected<void, std::string> placed();
    [[nodiscard]] std::expected<void, std::string> ray_or_strike(bool strike);
    [[nodiscard]] std::expected<void, std::string> ballistic();
    [[nodiscard]] std::expected<void, std::string> melee();
};

// Searches for a spot close to an enemy where the weapon can be set down. The weapon's words[3]
// selects the source of the blast size, and a value other than 1 or 2 yields no plan and no error.
std::expected<void, std::string> Evaluation::placed() {
    std::int32_t radius = 0;
    std::int32_t power = 0;
    if (weapon.words[3] == 1) {
        // A words[6] of 50 gives radius 116 and power 50.
        radius = 2 * weapon.words[6] + 16;
        power = weapon.words[6];
    } else if (weapon.words[3] == 2) {
        std::tie(radius, power) = weapon.cells.blast(false);
    } else {
        return {};
    }
    for (const world::Target& t : world.targets()) {
        if (!enemy(t)) continue;
        auto sampled = sample([&](std::size_t i) -> std::expected<bool, std::string> {
            const std::int64_t below = (static_cast<std::int64_t>(py(i)) - t.y) >> 16;
            // The first test limits only how far the position may lie below the target. Ten pixels
            // straight below is refused, ten straight above is accepted, and 20 pixels in total is
            // the outer bound.
            if (below > 8 || manhattan_px(px(i), py(i), t.x, t.y) > 20) return true;
            CpuBestPlan p = plan_of(1, blast(px(i), py(i), radius, power));
            p.plan.words[3] = 20;
            p.plan.words[5] = px(i);
            p.plan.words[6] = py(i);
            p.plan.words[7] = t.x;
            p.plan.words[8] = t.y;
            p.aim.facing = t.x < px(i) ? -1 : 1;
            p.aim.position = static_cast<std::int32_t>(i);
            keep(p);
            return true;
        });
        if (!sampled) return sampled;
    }
    if (!best) return {};
    // Collision is probed only for the winner, not during sampling. If that spot is blocked the
    // weapon has no plan at all; the second best is not tried.
    auto blocked = world.probe_navigation_collision(best->plan.words[5], best->plan.words[6]);
    if (!blocked) return std::unexpected(std::move(blocked.error()));
    if (*blocked) {
        best.reset();
        return {};
    }
    // Stock was nonzero when the evaluation began, so an empty holder slot or zero stock here is
    // reported as an error, not as a missing plan.
    if (world.inputs().actors->slots[world.inputs().holder].empty() || world.stock(slot) == 0)
        return std::unexpected(std::string(kPlacedOwnerLost));
    return {};
}

// Handles straight shots and strikes from above with one line trace. Both find a free standing
// position, follow a unit direction to the first occupied box and rate the blast there; they
// differ in where the line starts and in how the plan's words are laid out.
std::expected<void, std::string> Evaluation::ray_or_strike(bool strike) {
    std::int32_t radius = 2 * weapon.words[7] + 8;
    std::int32_t power = weapon.words[5] * weapon.words[7];
    // A strike replaces the direct-fire figures above. For a direct shot, words[5] of 3 and
    // words[7] of 25 give radius 58 and power 75.
    if (strike) std::tie(radius, power) = weapon.cells.blast(false);
    const std::int32_t drift =
        static_cast<std::int32_t>(static_cast<std::int64_t>(world.inputs().wind) * weapon.words[2] / 100);
    const std::int64_t lower = world.inputs().lower_limit;
    for (const world::Target& t : world.targets()) {
        if (!enemy(t)) continue;
        // Slot 44 is the one strike that also needs the player at least 256 pixels to the side of
        // the target.
        auto from = first_free(t.x, strike && slot == 44);
        if (!from) return std::unexpected(std::move(from.error()));
        if (!*from) continue;
        const std::size_t i = **from;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        std::int64_t steps = 0;
        if (strike) {
            // The path is built backwards from the target. With the target at y 300 the height is
            // 508 pixels; a drift of 0.1 then puts the entry point about 51 pixels to the upwind
            // side, so the slanted line ends on the target.
            const std::int32_t height = t.y - kStrikeEntry * P;
            dx = sim::fixed_mul(drift, height);
            dy = height;
            x = t.x - dx;
            y = kStrikeEntry * P;
            // Subtracting the negative entry height adds it: a lower limit of 700 allows 908
            // steps, enough for a vertical path to reach it.
            steps = lower - kStrikeEntry;
        } else {
            x = px(i);
            y = py(i);
            dx = t.x - x;
            // The shot is aimed 8 pixels below the target's own y, and the same dx and dy later
            // give the aim angle.
            dy = t.y + kRayOffsetBelow * P - y;
            steps = weapon.words[9];
        }
        const auto unit = sim::normalize_vector(dx, dy);
        if (!unit) continue;
        std::optional<std::pair<std::int32_t, std::int32_t>> hit;
        // Counting starts at 1, so the starting point itself is not tested.
        for (std::int64_t k = 1; k <= steps && !hit; ++k) {
            const auto hx = static_cast<std::int32_t>(x + k * unit->x);
            const auto hy = static_cast<std::int32_t>(y + k * unit->y);
            if (world.box_occupied(hx >> 16, hy >> 16)) hit = std::pair{hx, hy};
        }
        if (!hit) continue;
        // The hit need not be near the target. A shot stopped early by an obstacle is still rated,
        // by what the blast reaches at that point.
        CpuBestPlan p = plan_of(strike ? 4 : 2, blast(hit->first, hit->second, radius, power));
        if (strike) {
            p.plan.words[3] = 1920;
            p.plan.words[5] = px(i);
            p.plan.words[6] = py(i);
            p.plan.words[7] = hit->first;
            p.plan.words[8] = hit->second;
            p.plan.words[9] = t.x;
            p.plan.words[10] = t.y;
            p.aim.target_x = t.x;
            p.aim.target_y = t.y;
        } else {
            // For a shot this word holds the distance travelled in fixed point, capped because
            // 32768 pixels would no longer fit; for a strike the same word holds the standing x.
            p.plan.words[5] = static_cast<std::int32_t>(
                std::min<std::int64_t>(manhattan_px(x, y, hit->first, hit->second) * P, INT32_MAX));
            p.plan.words[6] = x;
            p.plan.words[7] = y;
            p.plan.words[8] = hit->first;
            p.plan.words[9] = hit->second;
            p.plan.words[10] = t.x;
            p.plan.words[11] = t.y;
            std::tie(p.aim.angle, p.aim.facing) = aim_of(dx, dy);
        }
        p.aim.position = static_cast<std::int32_t>(i);
        keep(p);
    }
    return {};
}

// Solves, for each flight time on offer, the launch speed that would reach the target, rounds it
// to a power step and then flies the shot tick by tick to see where it lands. The flight is needed
// because rounding and terrain can move the impact away from the solved point.
std::expected<void, std::string> Evaluation::ballistic() {
    // The search is asked with the wind, the kelbo's team and the
    // impatience; the flight below solves with the world's gravity.
    sim::CpuBallisticRequest request;
    request.first = world.inputs().wind;
    request.second = world.holder_team();
    request.bytes[0] = impatience;
    const sim::CpuBallisticSearch search = weapon.cells.ballistic_search(request);
    // A step below 1 would keep the time loop from ever reaching its end.
    if (search.timer_step < 1) return {};
    const std::int64_t g = world.inputs().gravity;
    const std::int64_t w = world.inputs().wind;
    std::optional<sim::CpuBallisticChoice> best_choice;
    std::optional<CpuBestPlan> best_plan;
    for (const world::Target& t : world.targets()) {
        if (!enemy(t)) continue;
        auto from = first_free(t.x, false);
        if (!from) return std::unexpected(std::move(from.error()));
        if (!*from) continue;
        const std::size_t i = **from;
        for (std::int64_t time = search.timer_start; time <= search.timer_end; time += search.timer_step) {
            // The time is a 16.16 value at 50 ticks to the unit: 196608, or 3.0, gives 150 ticks.
            // The minimum of 1 keeps the divisions below from dividing by zero.
            const std::int64_t ticks = std::max<std::int64_t>((time * 50) >> 16, 1);
            // Wind and gravity are added before each move, so after n ticks their share is 1 + 2 +
            // ... + n; for 3 ticks that is 6. Changing the order in the flight loop would break
            // this match.
            const std::int64_t fall = ticks * (ticks + 1) / 2;
            const auto vx = static_cast<std::int32_t>((static_cast<std::int64_t>(t.x) - px(i) - fall * w) / ticks);
            const auto vy = static_cast<std::int32_t>((static_cast<std::int64_t>(t.y) - py(i) - fall * g) / ticks);
            const auto unit = sim::normalize_vector(vx, vy);
            if (!unit || unit->length < kMinSpeed || unit->length > kMaxSpeed) continue;
            if (!sim::vector_phase(vx, vy)) continue;
            // Whole steps only: the lowest speed, 167616, is 8 steps and gives 6984; the highest,
            // 1592351, is 75 full steps and gives 65475.
            const std::int32_t power = std::min(unit->length / kSpeedStep * kPowerStep, P);
            // The flight begins 14 pixels out from the standing position along the launch
            // direction.
            std::int64_t x = px(i) + static_cast<std::int64_t>(kLaunchOffset) * unit->x;
            std::int64_t y = py(i) + static_cast<std::int64_t>(kLaunchOffset) * unit->y;
            // Full power means 24 pixels per tick, so a power of 6984 starts at about 2.56.
            std::int64_t svx = (static_cast<std::int64_t>(power) * unit->x / P) * 24;
            std::int64_t svy = (static_cast<std::int64_t>(power) * unit->y / P) * 24;
            std::optional<std::pair<std::int32_t, std::int32_t>> impact;
            std::int32_t steps = 0;
            for (; steps < kFlightTickLimit && !impact; ++steps) {
                svx += w;
                svy += g;
                const std::int64_t span = std::max(std::abs(svx), std::abs(svy)) >> 16;
                // A move is cut into pieces of at most 6 pixels on the longer axis so that thin
                // obstacles are not jumped: 20 pixels makes 4 pieces of 5.
                const std::int64_t parts = std::max<std::int64_t>(span / kTestSpacing + 1, 1);
                for (std::int64_t k = 1; k <= parts && !impact; ++k) {
                    const std::int64_t tx = x + svx * k / parts;
                    const std::int64_t ty = y + svy * k / parts;
                    // Reaching the lower limit ends the flight as an impact without a collision
                    // test.
                    if ((ty >> 16) >= world.inputs().lower_limit) {
                        impact = std::pair{static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)};
                    } else if (world.box_occupied(static_cast<std::int32_t>(tx >> 16),
                                                  static_cast<std::int32_t>(ty >> 16))) {
                        impact = std::pair{static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)};
                    }
                }
                x += svx;
                y += svy;
            }
            // Flights that hit nothing within 500 ticks, or land more than 32 pixels from the
            // target, are dropped before the blast is rated.
            if (!impact || manhattan_px(impact->first, impact->second, t.x, t.y) > 32) continue;
            const BlastEstimate b = blast(impact->first, impact->second, search.blast_extent, search.blast_damage);
            sim::CpuBallisticChoice choice;
            choice.hostile = b.enemy;
            choice.own = b.own;
            choice.reference_a = {t.x, t.y};
            choice.reference_b = {t.x, t.y};
            choice.impact = {impact->first, impact->second};
            // The loop raises the count once more after the tick that hits, so an impact in the
            // first tick is stored as 1.
            choice.steps = steps;
            std::tie(choice.angle, choice.facing) = aim_of(vx, vy);
            choice.power = power;
            // Shots are compared with each other by the ballistic ordering across all targets and
            // times; only the overall winner is passed to keep, which uses the general plan
            // ordering.
            if (best_choice && !sim::CpuBallisticChoice::preferred_to(choice, *best_choice, skill)) continue;
            best_choice = choice;
            CpuBestPlan p = plan_of(3, b);
            p.plan.words[6] = steps;
            p.plan.words[7] = impact->first;
            p.plan.words[8] = impact->second;
            p.plan.words[9] = impact->first;
            p.plan.words[10] = impact->second;
            p.plan.words[11] = t.x;
            p.plan.words[12] = t.y;
            p.aim.angle = choice.angle;
            p.aim.facing = choice.facing;
            p.aim.power = power;
            p.aim.timer_ticks = static_cast<std::int32_t>(ticks);
            p.aim.position = static_cast<std::int32_t>(i);
            best_plan = p;
        }
    }
    if (best_plan) keep(*best_plan);
    return {};
}

// Tries every free position facing both ways and adds up the damage to all targets inside a box in
// front of the player. Unlike the other searches it takes no sample, so it leaves the random state
// untouched.
std::expected<void, std::string> Evaluation::melee() {
    const std::int32_t g = world.inputs().gravity;
    const std::int32_t rise = static_cast<std::int32_t>(static_cast<std::int64_t>(weapon.words[4]) * 6 * P / 100);
    // Without positive gravity the summing loop below would never end.
    if (rise > 0 && g < 1) return std::unexpected(std::string(kMeleeGravity));
    if (world.inputs().lower_limit >= 65536) return std::unexpected(std::string(world::kLowerLimitDomain));
    std::int64_t sum = 0;
    // Adds up the height of a throw whose speed drops by gravity each tick. A rise of 3 pixels
    // with gravity 1 gives 3 + 2 + 1 = 6, and a reach of 21.
    for (std::int64_t r = rise; r > 0; r -= g) sum += r;
    const std::int64_t reach = (sum >> 16) + 15;
    const sim::CpuTerrain terrain = world.cpu_terrain();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        auto blocked = world.probe_navigation_collision(px(i), py(i));
        if (!blocked) return std::unexpected(std::move(blocked.error()));
        if (*blocked) continue;
        for (const std::int32_t facing : {-1, 1}) {
            // The box runs 20 pixels to the faced side and includes both edges, so a target at the
            // player's own x counts for either facing.
            const std::int64_t x0 = facing < 0 ? positions[i].x - 20 : positions[i].x;
            const std::int64_t x1 = x0 + 20;
            std::int32_t enemy_sum = 0;
            std::int32_t own_sum = 0;
            for (const world::Target& t : world.targets()) {
                // Leaves out passive targets and the player itself. Holder slots run eight to a
                // team while kelbo numbers start at 1, so slot 10 is kelbo 3.
                if ((t.kind & 1u) != 0 || (t.team == world.holder_team() && t.kelbo == world.inputs().holder % 8 + 1))
                    continue;
                const std::int64_t tx = t.x >> 16;
                const std::int64_t ty = t.y >> 16;
                if (tx < x0 || tx > x1 || ty < positions[i].y - reach || ty > positions[i].y + 15) continue;
                std::int32_t damage = weapon.words[3];
                const std::int32_t toward =
                    terrain.safety(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), facing);
                const std::int32_t away =
                    terrain.safety(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), -facing);
                // Damage counts double if the terrain reading on the faced side is higher than on
                // the other.
                if (toward > away) damage *= 2;
                if (!enemy(t)) {
                    own_sum += damage;
                } else {
                    const auto favoured = static_cast<std::int32_t>(damage * favourite_factor(world, t, 2, 1));
                    // A clear top bit in sign doubles the value: 30 damage on the favourite kelbo
                    // becomes 60, then 120.
                    enemy_sum += (t.sign & 0x80) != 0 ? favoured : favoured * 2;
                }
            }
            // A swing that would reach only the own team gives no plan.
            if (enemy_sum == 0) continue;
            // Own damage is weighed by skill: 60 stays 60 at skill 100 but shrinks to 14 at skill
            // 1.
            CpuBestPlan p = plan_of(5, BlastEstimate{enemy_sum, own_sum * (skill + 30) / 130});
            p.aim.facing = facing;
            p.aim.position = static_cast<std::int32_t>(i);
            keep(p);
        }
    }
    return {};
}

}  // namespace

// The numbers must agree with the switch in evaluate_weapon_plan: 1 placed, 2 straight shot, 3
// ballistic, 4 strike, 5 melee. That switch sends any other nonzero family to melee, so a new one
// needs its own case there. 0 marks a slot with no search.
std::uint8_t cpu_weapon_family(std::uint8_t slot) {
    switch (slot) {
        case 17:
        case 18:
        case 38: return 1;
        case 9:
        case 10:
        case 11:
        case 12: return 2;
        case 1:
        case 5:
        case 6:
        case 7:
        case 33:
        case 34:
        case 37: return 3;
        case 21:
        case 23:
        case 24:
        case 36:
        case 39:
        case 40:
        case 44: return 4;
        case 13: return 5;
        default: return 0;
    }
}

BlastEstimate estimate_placed_blast(const world::World& world, std::int32_t x, std::int32_t y, std::int32_t radius,
                                    std::int32_t power, bool skip_passive, bool override_position,
                                    std::int32_t override_x, std::int32_t override_y, std::uint8_t skill) {
    // The radius is a divisor below, so it must be at least 1.
    if (radius < 1 || world.targets().empty()) return {};
    const std::int64_t water = world.inputs().lower_limit;
    std::int64_t enemy = 0;
    std::int64_t own = 0;
    for (const world::Target& t : world.targets()) {
        const bool passive = (t.kind & 1u) != 0;
        if (skip_passive && passive) continue;
        const std::int32_t tx = override_position && !passive ? override_x : t.x;
        const std::int32_t ty = override_position && !passive ? override_y : t.y;
        const std::int64_t d = manhattan_px(x, y, tx, ty);
        if (d > radius) continue;
        // Damage falls off evenly with distance: radius 116 and power 50 give 25 at 58 pixels and
        // 0 at the edge.
        const std::int64_t v = (radius - d) * power / radius;
        if (v <= 0) continue;
        // Damage above 10 is capped at the remaining health, so overkill earns nothing: 25 against
        // 15 health counts 15. Values up to 10 stay as they are, even above the health left.
        std::int64_t value = v <= 10 ? v : std::min<std::int64_t>(v, std::max(t.health, 0));
        const std::int64_t near_water = std::max<std::int64_t>(100 - std::abs(water - (ty >> 16)), 0);
        // Closeness to the lower limit raises the value, up to double at the limit itself. At 30
        // pixels the factor is 1.7, so 25 becomes 42; from 100 pixels on there is no gain.
        value = value * (P + near_water * P / 100) >> 16;
        if (t.team == world.holder_team()) {
            own += value;
        } else {
            value *= favourite_factor(world, t, 3, 2);
            enemy += (t.sign & 0x80) != 0 ? value : value * 2;
        }
    }
    const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {clamp32(enemy), clamp32(own * (skill + 30) / 130)};
}

[[nodiscard]] std::expected<std::optional<CpuBestPlan>, std::string> evaluate_weapon_plan(
    world::World& world, std::uint8_t slot, std::uint8_t skill, std::uint8_t impatience, std::uint32_t& random_state,
    std::span<const sim::CpuCandidate> positions) {
    const std::uint8_t family = cpu_weapon_family(slot);
    // Nothing to do here is an empty result, not an error; a weapon table that exists but lacks
    // this slot is an error further down.
    if (family == 0 || world.stock(slot) == 0 || positions.empty()) return std::nullopt;
    const CpuWeaponTable* table = world.inputs().weapons;
    if (table == nullptr || table->weapons.empty()) return std::nullopt;
    const CpuWeaponParameters* weapon = table->find(slot);
    if (weapon == nullptr) return std::unexpected(std::string(kNoCurrentDescriptor));
    KX_CHECK(positions.size() <= kMaxPositions, "CPU reachable positions within their list");

    Evaluation e{world, *weapon, slot, skill, impatience, random_state, positions, std::nullopt};
    std::expected<void, std::string> r;
    switch (family) {
        case 1: r = e.placed(); break;
        case 2: r = e.ray_or_strike(false); break;
        case 3: r = e.ballistic(); break;
        case 4: r = e.ray_or_strike(true); break;
        default: r = e.melee(); break;
    }
    if (!r) return std::unexpected(std::move(r.error()));
    // An error the world recorded during the search outranks any plan found.
    if (world.error_slot) return std::unexpected(*world.error_slot);
    return e.best;
}

// Returns true if the caller should go on to another weapon and false once an acceptable plan has
// been found. The plan is stored in the task only if it beats the one already there, but the
// answer is false either way.
[[nodiscard]] std::expected<bool, std::string> evaluate_cpu_weapon(CpuTask& task, world::World& world,
                                                                   std::uint8_t slot) {
    if (slot > 44 || cpu_weapon_family(slot) == 0) return true;
    const auto& candidates = task.player.navigation.candidates;
    auto plan = evaluate_weapon_plan(world, slot, task.skill, task.impatience, task.random_state,
                                     std::span(candidates.entries.data(), candidates.count));
    if (!plan) return std::unexpected(std::move(plan.error()));
    if (!*plan) return true;
    const std::int32_t living = task.living;
    if (living < 1 || living > 8) return true;
    const std::int32_t third = task.skill / 3;
    // Impatience shrinks the weight of own damage. At skill 60 and impatience 40, own damage of 30
    // becomes 30 * 100 / 140 = 21.
    const std::int32_t scaled = (*plan)->own * (third + 120 - task.impatience) / (third + 120);
    // Fewer living means a larger divisor and less tolerance for own damage: 2 with eight living,
    // 5 with four, 7 with one. With four living and enemy damage of 100 the bound is 20, so the 21
    // from above is refused.
    const std::int32_t divisor = 3 * (8 - living) / 4 + 2;
    // A plan with no own damage passes even if the enemy damage is 0, where the bound alone would
    // refuse it.
    if (scaled != 0 && scaled >= (*plan)->enemy / divisor) return true;
    if (!task.best || sim::CpuPlan::preferred_to((*plan)->plan, task.best->plan, task.skill)) task.best = **plan;
    return false;
}

// Draws up to four weapons and stops at the first with an acceptable plan, returning true. False
// means the pool ran dry or all four attempts failed. The draw state is a copy, so the caller's
// value does not move.
[[nodiscard]] std::expected<bool, std::string> choose_cpu_weapon(CpuTask& task, world::World& world,
                                                                 std::span<const std::uint8_t> weapons,
                                                                 std::uint32_t draw_state) {
    std::array<std::int32_t, 49> stock{};
    std::array<std::int32_t, 49> weights{};
    for (const PreparedWeaponRecord& row : world.inputs().records) {
        // The arrays are indexed by weapon number, so records numbered 49 or higher are skipped. A
        // weapon missing from the table keeps weight 0.
        if (row.weapon_number >= stock.size()) continue;
        stock[row.weapon_number] = world.stock(row.weapon_number);
        if (const CpuWeaponTable* table = world.inputs().weapons) {
            if (const CpuWeaponParameters* w = table->find(row.weapon_number))
                weights[row.weapon_number] = w->words[19];
        }
    }
    auto pool = sim::CpuWeaponPool::create(weapons, stock, weights);
    if (!pool) return std::unexpected(sim::debug_form(pool.error()));
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto taken = pool->take(draw_state);
        if (!taken) return std::unexpected(sim::debug_form(taken.error()));
        if (!*taken) return false;
        auto more = evaluate_cpu_weapon(task, world, **taken);
        if (!more) return std::unexpected(std::move(more.error()));
        // The answer is inverted here: the evaluation's false, meaning stop looking, is this
        // function's success.
        if (!*more) return true;
    }
    return false;
}

}  // namespace kx::client::hotseat_match::engine::ai
