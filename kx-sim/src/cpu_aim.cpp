// Aim noise and preference orders of the computer player. The score
// arithmetic wraps like the 32-bit words it is written for.
#include "kx/sim/cpu_aim.hpp"

#include <algorithm>

#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// Adds skill-dependent error to a computer player's shot and ranks its candidate shots and plans.
// CpuAim perturbs angle and power from a random state that it hands back for the next draw. Both
// preferred_to functions first let damage decide; ballistic choices then compare scores, while
// plans compare plan_value within a kind and plan_ratio across kinds. Words in a plan have
// meanings that depend on its kind, so plan_value and plan_reach must read them through the
// matching case.
constexpr std::int32_t kWorldWidth = 1920;

std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
std::int32_t add(std::int32_t a, std::int32_t b) { return wrap(static_cast<std::int64_t>(a) + b); }
std::int32_t sub(std::int32_t a, std::int32_t b) { return wrap(static_cast<std::int64_t>(a) - b); }
std::int32_t mul(std::int32_t a, std::int32_t b) { return wrap(static_cast<std::int64_t>(a) * b); }

std::int64_t manhattan(CpuPoint a, CpuPoint b) {
    return std::abs(static_cast<std::int64_t>(a.x) - b.x) + std::abs(static_cast<std::int64_t>(a.y) - b.y);
}

// Limits a 16.16 value to the range from zero to one.
std::int32_t clamp_unit(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, kFixedOne)); }

// net × 65536 ÷ divisor with the 32-bit product the scores are written with.
std::int32_t scaled(std::int32_t net, std::int32_t divisor) { return mul(net, kFixedOne) / divisor; }

std::int32_t noise(std::uint32_t advanced_state) { return draw::centred_middle(advanced_state); }

}  // namespace

// Both weights are -10 at skill 100 and fall to -25 and -40 at skill 0, so up to skill 100
// deviation and steps count against a score, more heavily for weaker players.
std::int32_t cpu_skill_weight_1(std::uint8_t skill) { return (static_cast<std::int32_t>(skill) - 100) * 3 / 20 - 10; }
std::int32_t cpu_skill_weight_2(std::uint8_t skill) { return (static_cast<std::int32_t>(skill) - 100) * 3 / 10 - 10; }

// For 16.16 points, 960 pixels apart gives 32768, and 1920 or more saturates at 65536.
std::int32_t cpu_normalised_distance(CpuPoint a, CpuPoint b) { return clamp_unit(manhattan(a, b) / kWorldWidth); }

std::int32_t CpuAim::noisy_angle(std::int32_t angle, std::uint32_t advanced_state, std::uint8_t skill) {
    // The error shrinks as skill rises and vanishes at 100.
    const std::int32_t k = 100 - static_cast<std::int32_t>(skill);
    std::int32_t a = add(angle, noise(advanced_state) * k / 800);
    // Wrapped to a signed 25-bit value.
    a = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << 7) >> 7;
    if (a < 0) return 0;
    // Rounds down to a multiple of 512, so 1000 becomes 512. The execution states wait for the
    // observed angle to equal this value exactly, so the step size matters.
    return std::min(a & ~0x1FF, kFixedOne);
}

CpuAim CpuAim::prepare(std::int32_t angle, std::int32_t power, std::uint8_t skill, std::uint32_t random_state) {
    const std::int32_t k = 100 - static_cast<std::int32_t>(skill);
    CpuAim aim;
    random_state = lcg_advance(random_state);
    aim.angle = noisy_angle(angle, random_state, skill);
    // Angle takes the first draw and power the second; exchanging them changes both results for
    // the same seed.
    random_state = lcg_advance(random_state);
    std::int32_t p = add(power, noise(random_state) * k / 800);
    p = std::clamp(p, 0x1999, kFixedOne);
    // Rounds down to a multiple of 873 after clamping, so full power ends at 65475 and the lower
    // limit of 6553 ends at 6111, below the clamp.
    aim.power = p - p % 873;
    aim.random_state = random_state;
    return aim;
}

std::int32_t CpuBallisticChoice::score(std::uint8_t skill) const {
    const std::int32_t proximity =
        cpu_normalised_distance(reference_a, impact) + cpu_normalised_distance(reference_b, impact);
    // A net damage of 40 scales to 26214 and adds 230 times that, 6029220. At skill 100, 250 steps
    // cost 655360, and each full unit of distance from a reference point costs 65536000.
    std::int32_t s = mul(230, scaled(sub(hostile, own), 100));
    s = add(s, mul(cpu_skill_weight_1(skill), deviation));
    s = add(s, mul(cpu_skill_weight_2(skill), scaled(steps, 250)));
    return sub(s, mul(1000, proximity));
}

namespace {

// Steps 1 and 2 shared by both orders: zero own damage first, then any hostile
// damage. None when neither decides.
std::optional<bool> decided_by_damage(std::int32_t hostile_a, std::int32_t own_a, std::int32_t hostile_b,
                                      std::int32_t own_b) {
    if ((own_a == 0) != (own_b == 0)) return own_a == 0;
    if ((hostile_a != 0) != (hostile_b != 0)) return hostile_a != 0;
    return std::nullopt;
}

std::optional<std::int32_t> plan_ratio(const CpuPlan& plan) {
    // The 25 added to both sides damps small damage figures. Hostile 50, own 0 and full reach give
    // (50 + 25) * 65536 / 25 = 196608, or 3.0. The test below excludes the two divisions that have
    // no 32-bit result.
    const std::int32_t divisor = add(plan.own(), 25);
    const std::int32_t product = mul(plan.hostile(), plan_reach(plan)) & ~0xFFFF;
    const std::int32_t numerator = add(product, 25 * kFixedOne);
    if (divisor == 0 || (numerator == INT32_MIN && divisor == -1)) return std::nullopt;
    return numerator / divisor;
}

}  // namespace

bool CpuBallisticChoice::preferred_to(const CpuBallisticChoice& a, const CpuBallisticChoice& b, std::uint8_t skill) {
    if (auto decided = decided_by_damage(a.hostile, a.own, b.hostile, b.own)) return *decided;
    return a.score(skill) > b.score(skill);
}

// Values are comparable only between plans of the same kind, because the cases weigh different
// words on different scales. None means the distance divisor is below one, and preferred_to then
// answers false.
std::optional<std::int32_t> plan_value(const CpuPlan& plan, std::uint8_t skill) {
    const std::int32_t net = sub(plan.hostile(), plan.own());
    const auto& w = plan.words;
    switch (plan.kind) {
        case 0:
        case 2: {
            const std::int32_t reach =
                cpu_normalised_distance(plan.point(8), plan.point(10)) + clamp_unit(w[5] / kWorldWidth);
            return sub(mul(5, scaled(net, 20)), mul(20, reach));
        }
        case 1:
        case 4: {
            if (w[3] < 1) return std::nullopt;
            const std::int32_t d = clamp_unit(manhattan(plan.point(5), plan.point(7)) / w[3]);
            return add(scaled(net, 20), mul(10, d));
        }
        case 3: {
            CpuBallisticChoice choice;
            choice.hostile = plan.hostile();
            choice.own = plan.own();
            choice.reference_a = plan.point(7);
            choice.reference_b = plan.point(9);
            choice.impact = plan.point(11);
            choice.steps = w[6];
            choice.deviation = w[17];
            return choice.score(skill);
        }
        default: return net;
    }
}

std::int32_t plan_reach(const CpuPlan& plan) {
    const auto& w = plan.words;
    switch (plan.kind) {
        case 4: return kFixedOne - cpu_normalised_distance(plan.point(5), plan.point(9));
        case 3: {
            const auto far = static_cast<std::int32_t>(manhattan(plan.point(7), plan.point(11)) / kWorldWidth);
            std::int32_t q = sub(sub(sub(0, scaled(w[6], 250)), w[17] / 2), far);
            // Keeps the reach of this kind between 6553 and 65536, so a poor shot still retains
            // about a tenth of its hostile damage in plan_ratio.
            q = std::clamp(q, -0xE667, 0);
            return kFixedOne + q;
        }
        case 2: return kFixedOne - cpu_normalised_distance(plan.point(6), plan.point(10));
        default: return kFixedOne;
    }
}

bool CpuPlan::preferred_to(const CpuPlan& a, const CpuPlan& b, std::uint8_t skill) {
    if (auto decided = decided_by_damage(a.hostile(), a.own(), b.hostile(), b.own())) return *decided;
    if (a.kind == b.kind) {
        const auto va = plan_value(a, skill);
        const auto vb = plan_value(b, skill);
        return va && vb && *va > *vb;
    }
    const auto ra = plan_ratio(a);
    const auto rb = plan_ratio(b);
    if (!ra || !rb) return false;
    // Across kinds, a must lead by more than a fifth: a ratio of 3.0 shrinks to 2.5 and beats only
    // values below that. Neither plan may be preferred over the other, so argument order matters
    // to the caller.
    return mul(*ra, 5) / 6 > *rb;
}

}  // namespace kx::sim
