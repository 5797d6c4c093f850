// Homing steering and mode 2's terrain look-ahead, in 16.16 fixed point.
#include "kx/client/hotseat_match/engine/weapons/homing.hpp"

#include <algorithm>

#include "kx/sim/vectors.hpp"
#include "kx/sim/weapon_rules.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

constexpr std::int32_t kTickMs = 20;
constexpr std::int64_t kPixel = 0x10000;
// The pull weakens with distance up to 1440 pixels, where the range minus the distance meets the
// floor of 480. Beyond that it stays constant.
constexpr std::int64_t kSteerRange = 1'920 * kPixel;
constexpr std::int64_t kSteerFloor = 480 * kPixel;
constexpr std::int32_t kLookAheadLimit = 300;
constexpr std::int32_t kProbeStep = 10;    // pixels between probes
constexpr std::int32_t kProbeLength = 20;  // look-ahead a probe uses up
// Divides the look-ahead left over into a share of a circle: 300 left gives 300 / 700 of a turn,
// or 28086 phase units.
constexpr std::int32_t kTurnDivisor = 700;
constexpr std::int32_t kAvoidSpeed = 0xC0000;
constexpr std::int32_t kAvoidLimit = 0x100000;

// Wraps on overflow, which suits phases and keeps the sum defined for velocities.
std::int32_t add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Where the nearest ground lies: above (-1), below (+1) or not near (0).
std::int32_t ground_side(const sim::MonoMask& terrain, std::int32_t cx, std::int32_t cy) {
    // Ordered from near to far, with above before below at equal distance, so a gap with ground 5
    // pixels away on both sides reports above. The last pair is completed by the return below.
    constexpr std::int32_t kOffsets[] = {-5, 5, -10, 10, -15, 15, -20};
    for (const std::int32_t dy : kOffsets)
        if (terrain.get(cx, cy + dy)) return dy < 0 ? -1 : 1;
    return terrain.get(cx, cy + 20) ? 1 : 0;
}

// Only the sign varies, and it picks the side of the turn. Nearby ground decides together with the
// direction of flight; without ground the turn is negative only when flying right towards a target
// on the right.
std::int32_t turn_divisor(std::int32_t ground, std::int32_t vx, std::int64_t target_dx) {
    if (ground != 0) {
        if (vx < 0) return ground < 0 ? -kTurnDivisor : kTurnDivisor;
        if (vx == 0) return kTurnDivisor;
        return ground < 0 ? kTurnDivisor : -kTurnDivisor;
    }
    return target_dx >= 1 && vx > 0 ? -kTurnDivisor : kTurnDivisor;
}

}  // namespace

// Probes along the heading and turns it at the first solid pixel. The velocity is rebuilt from
// phase and speed even when nothing is in the way, so it can differ slightly from the input.
std::pair<std::int32_t, std::int32_t> homing_terrain_avoidance(std::int32_t x, std::int32_t y, std::int32_t target_x,
                                                               std::int32_t target_y, std::int32_t vx, std::int32_t vy,
                                                               const sim::MonoMask& terrain) {
    const auto to_target = sim::normalize_vector(target_x - x, target_y - y);
    const auto heading = sim::normalize_vector(vx, vy);
    std::int32_t phase = 0;
    std::int64_t speed = 0;
    // Without motion the phase stays 0 and so does the speed, unless a probe finds ground and sets
    // it.
    if (heading) {
        speed = heading->length;
        phase = sim::vector_phase(heading->x, -heading->y).value_or(0);
    }
    const std::int32_t cx = x >> 16, cy = y >> 16;
    const std::int32_t ground = ground_side(terrain, cx, cy);

    // Ground well beyond the target does not matter. With no vector to the target the reach is 0,
    // and only the projectile's own pixel is probed.
    const std::int32_t reach = to_target ? std::min(to_target->length >> 16, kLookAheadLimit) : 0;
    const auto [ux, uy] = sim::phase_vector(static_cast<std::uint32_t>(phase));
    for (std::int32_t k = 0;; ++k) {
        // A probe uses up 20 but moves only 10 pixels, so a reach of 300 makes 15 probes, the last
        // one 140 pixels ahead.
        const std::int32_t left = reach - kProbeLength * k;
        const std::int64_t along = static_cast<std::int64_t>(kProbeStep) * k;
        const auto px = static_cast<std::int32_t>((x + along * ux) >> 16);
        const auto py = static_cast<std::int32_t>((y + along * uy) >> 16);
        if (terrain.get(px, py)) {
            const std::int32_t d = turn_divisor(ground, vx, static_cast<std::int64_t>(target_x) - x);
            // The nearer the obstacle, the sharper the turn: found 50 pixels ahead with a reach of
            // 300, 200 are left and the phase turns by 18724 of 65536.
            phase = add(phase, static_cast<std::int32_t>(static_cast<std::int64_t>(left) * 65'536 / d));
            speed = kAvoidSpeed;
            break;
        }
        if (left < 21) break;
    }
    const auto [c, e] = sim::phase_vector(static_cast<std::uint32_t>(phase));
    const std::int64_t sx = speed * c, sy = speed * e;
    // Floor for x, ceiling for y.
    const std::int64_t nx = sx >= 0 ? sx / 65'536 : -((-sx + 65'535) / 65'536);
    const std::int64_t ny = sy >= 0 ? (sy + 65'535) / 65'536 : -(-sy / 65'536);
    return {static_cast<std::int32_t>(std::clamp<std::int64_t>(nx, -kAvoidLimit, kAvoidLimit)),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(ny, -kAvoidLimit, kAvoidLimit))};
}

// Call it once per tick, as each call takes 20 ms off the delay or, once that is over, off the
// active time.
[[nodiscard]] std::expected<HomingSteer, std::string> homing_steer(HomingState& h, std::int32_t x, std::int32_t y,
                                                                   std::int32_t vx, std::int32_t vy, bool wet,
                                                                   std::uint32_t impact_mask,
                                                                   const sim::MonoMask& terrain) {
    const HomingSteer unchanged{vx, vy, false, false};
    if (h.armed != kHomingArmed) return unchanged;
    // Water ends the homing for good as far as this function goes: nothing here arms it again.
    if (wet && (impact_mask & kWaterImpactBit) != 0) {
        h.armed = 0;
        return unchanged;
    }
    if (h.delay_ms > 0) {
        // The last flag is true only on the tick the delay runs out. A delay of 50 does so on the
        // third call, and steering starts on the call after.
        const std::int32_t after = h.delay_ms - kTickMs;
        h.delay_ms = std::max(after, 0);
        return HomingSteer{vx, vy, false, after < 1};
    }
    if (h.active_ms <= 0) return unchanged;

    HomingSteer out = unchanged;
    if (h.mode == 1 || h.mode == 2) {
        // The projectile's real velocity is taken over once. Later ticks build on the steered one,
        // so changes to vx and vy from outside have no effect until the homing starts anew.
        if (h.started == 0) {
            h.steered_vx = vx;
            h.steered_vy = vy;
            h.started = 1;
        }
        bool accelerated = false;
        const auto to_target = sim::normalize_vector(h.target_x - x, h.target_y - y);
        if (to_target && to_target->length > 0xFFFF) {
            // At 480 pixels b is 0.75, which the shift by 15 doubles to a pull of 1.5 pixels. It
            // nears 2 close to the target and is 0.5 from 1440 pixels on.
            const std::int64_t b = std::max(kSteerRange - to_target->length, kSteerFloor) / 1'920;
            const auto pull = [b](std::int32_t n) {
                return static_cast<std::int32_t>((static_cast<std::int64_t>(n) * b) >> 15) & ~1;
            };
            auto limited =
                sim::limit_proportional(add(h.steered_vx, pull(to_target->x)), add(h.steered_vy, pull(to_target->y)));
            if (!limited) return std::unexpected(sim::to_string(limited.error()));
            h.steered_vx = limited->first;
            h.steered_vy = limited->second;
            accelerated = true;
        }
        // Runs after the pull and works on its result, and also when the target is too near for
        // any pull.
        if (h.mode == 2) {
            std::tie(h.steered_vx, h.steered_vy) =
                homing_terrain_avoidance(x, y, h.target_x, h.target_y, h.steered_vx, h.steered_vy, terrain);
            accelerated = true;
        }
        if (accelerated) out = HomingSteer{h.steered_vx, h.steered_vy, true, false};
    }
    h.active_ms -= kTickMs;
    // This tick's steering is still returned. Clearing `started` makes a later activation take
    // over the real velocity again.
    if (h.active_ms <= 0) {
        h.active_ms = 0;
        h.started = 0;
    }
    return out;
}

}  // namespace kx::client::hotseat_match::engine
