// The packet rules of the close-combat weapons, placed explosives, mortar
// children and homing steering.
#include "kx/sim/weapon_rules.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

constexpr std::int32_t kOne = 65536;

// The 32-bit product the rules take, wrapping as the registers did.
constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    // The product is taken unsigned because signed overflow is undefined; 65536 × 32768 comes out
    // as INT32_MIN.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// (a × b) >> 16 over 64 bits, low 32 bits kept.
constexpr std::int32_t mul_shift(std::int32_t a, std::int32_t b) {
    // The shift of a negative product rounds down, not toward zero: -1 × 1 gives -1. Replacing it
    // with a division would change results.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>((static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b)) >> 16)));
}

[[nodiscard]] std::expected<void, MeleeRuleError> check_facing(std::int32_t facing) {
    if (facing != 1 && facing != -1) return std::unexpected(MeleeRuleError{MeleeRuleError::Kind::BadFacing, facing});
    return {};
}

std::int32_t field(const MeleeProfile& profile, std::size_t n) { return static_cast<std::int32_t>(profile.at(n)); }

// The nearest multiple of 0x4000, halves upward.
std::int64_t nearest_quarter(std::int64_t aim) {
    // Adding half a step and then rounding down gives the nearest multiple. 0x1FFF goes to 0 and
    // 0x2000 to 0x4000. The negative branch is needed because integer division truncates: -0x3000
    // shifts to -0x1000 and must give q = -1, not 0.
    const std::int64_t shifted = aim + 0x2000;
    const std::int64_t q = shifted >= 0 ? shifted / 0x4000 : -((-shifted + 0x3FFF) / 0x4000);
    return q * 0x4000;
}

// One step a press: down while its latch is clear, otherwise up while its
// latch is clear; a step latches its key for 16 ticks.
std::int64_t latched_step(std::int64_t aim, bool up, bool down, AimLatches& latches, std::int64_t down_step,
                          std::int64_t up_step) {
    // Down is tried first, so with both keys pressed up acts only while down is latched. The
    // latches are set here but not counted down; the caller's state must see to that.
    if (down && latches.down == 0) {
        latches.down = 16;
        return aim - down_step;
    }
    if (up && latches.up == 0) {
        latches.up = 16;
        return aim + up_step;
    }
    return aim;
}

}  // namespace

ContactPacket contact_packet(std::int32_t x, std::int32_t y, std::int32_t half_width, std::int32_t half_height,
                             std::int32_t strength, std::int32_t speed, std::int32_t angle, std::int32_t facing,
                             std::array<std::uint32_t, 4> fixed) {
    // phase_vector yields (sin, -cos), hence -c below is the cosine.
    const auto [s, c] = phase_vector(static_cast<std::uint32_t>(degrees_phase(angle)));
    ContactPacket p;
    p.x = x;
    p.y = y;
    p.half_width = half_width;
    p.half_height = half_height;
    p.strength = strength;
    // The product wraps before the division by 10, so the two cannot be swapped for large speeds.
    // Facing mirrors only vx; vy is the same on both sides.
    p.vx = wrap_mul(facing, wrap_mul(s, speed) / 10);
    p.vy = wrap_mul(-c, speed) / 10;
    p.fixed = fixed;
    return p;
}

std::string to_string(const MeleeRuleError& error) {
    switch (error.kind) {
        case MeleeRuleError::Kind::BadFacing:
            return fmt::format("close-combat facing {} is neither 1 nor -1", error.value);
        case MeleeRuleError::Kind::BadAim: return fmt::format("close-combat aim {} exceeds 0x10000", error.value);
    }
    return "close-combat rule error";
}

// Kinds 0 and 3 have no direction, kind 1 is level, and the rest treat half the aim as a phase.
// Aim 0 gives (0, 65536) and aim 0x8000 facing right gives (65536, 0).
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, MeleeRuleError> packet_direction(
    const MeleeProfile& profile, std::uint32_t aim, std::int32_t facing) {
    if (auto r = check_facing(facing); !r) return std::unexpected(r.error());
    if (aim > kMaxAim) return std::unexpected(MeleeRuleError{MeleeRuleError::Kind::BadAim, aim});
    if (profile.kind == 0 || profile.kind == 3) return std::pair{0, 0};
    if (profile.kind == 1) return std::pair{facing * kOne, 0};
    // The two sides round odd aims differently: 3 becomes 1 when facing is 1, but -2 when it is
    // -1, as the shift rounds down.
    const std::int32_t half =
        facing == -1 ? (-static_cast<std::int32_t>(aim)) >> 1 : static_cast<std::int32_t>(aim / 2);
    const auto [s, c] = phase_vector(static_cast<std::uint32_t>(half));
    return std::pair{s, -c};
}

std::expected<ContactPacket, MeleeRuleError> FirePunchProfile::contact(std::int32_t x, std::int32_t y,
                                                                       std::int32_t facing) const {
    if (auto r = check_facing(facing); !r) return std::unexpected(r.error());
    // The box is moved 8 whole units toward the facing. Profile fields are read in the order 1, 3,
    // 2, since speed precedes angle in the call.
    return contact_packet(x + facing * 8 * kOne, y, 16 * kOne, 30 * kOne, field(profile, 1), field(profile, 3),
                          field(profile, 2), facing, {8, 68, 504, 0x802600});
}

std::expected<ContactPacket, MeleeRuleError> KamikazeProfile::contact(std::int32_t x, std::int32_t y,
                                                                      std::int32_t facing) const {
    if (auto r = check_facing(facing); !r) return std::unexpected(r.error());
    return contact_packet(x, y, 24 * kOne, 24 * kOne, field(profile, 4), field(profile, 5), field(profile, 6), facing,
                          {4, 68, 504, 0x802600});
}

ContactPacket DigProfile::drill_contact(std::int32_t x, std::int32_t y, std::uint32_t flags) const {
    // Facing comes from one flag bit and is therefore 1 or -1, so unlike the other contacts this
    // one needs no check and cannot fail.
    const std::int32_t facing = (flags & 0x100u) != 0 ? -1 : 1;
    return contact_packet(x, y, 16 * kOne, 16 * kOne, field(profile, 1), field(profile, 2), field(profile, 3), facing,
                          {2, 53, 0, 0x806600});
}

[[nodiscard]] std::expected<std::uint32_t, MeleeRuleError> adjust_melee_aim(std::int32_t melee_id, std::uint32_t aim,
                                                                            bool up, bool down, AimLatches& latches) {
    if (aim > kMaxAim) return std::unexpected(MeleeRuleError{MeleeRuleError::Kind::BadAim, aim});
    // With both keys or neither, and for these ids, the aim comes back as it was, without being
    // snapped to a grid.
    if (up == down || melee_id == 16 || melee_id == 13 || melee_id == 14) return aim;
    std::int64_t a = aim;
    if (melee_id > 16) {
        // Ids above 16 move 512 a call and ignore the latches. The upper clamp of 55705 is masked
        // at the end, so the highest aim returned on this path is 55296.
        a += up ? 512 : -512;
        a = std::clamp<std::int64_t>(a, 0x8000, 55705);
    } else {
        // Snapping happens even when a latch blocks the step. An aim of 0x8000 with a free down
        // latch goes to 0x4000.
        a = nearest_quarter(latched_step(a, up, down, latches, 0x4000, 0x4000));
    }
    // Both ends are handled before the unsigned cast, so a step below 0 cannot turn into a huge
    // aim.
    if (a < 0) return 0u;
    if (a >= 65536) return kMaxAim;
    return static_cast<std::uint32_t>(a) & ~511u;
}

std::uint32_t ruze_vovir_aim_step(std::int64_t aim) {
    // Rounds to the nearest sixth of 65536 and allows only two, three or four sixths: 21845, 32768
    // or 43690. For 32768 the sum is 229376, which shifts to 3.
    const std::int64_t e = std::clamp<std::int64_t>((aim * 6 + 0x8000) >> 16, 2, 4);
    return static_cast<std::uint32_t>(e * kOne / 6);
}

std::expected<std::uint32_t, MeleeRuleError> adjust_terrain_tool_aim(std::int32_t tool_id, std::uint32_t aim, bool up,
                                                                     bool down, AimLatches& latches) {
    if (aim > kMaxAim) return std::unexpected(MeleeRuleError{MeleeRuleError::Kind::BadAim, aim});
    if (tool_id != 25) return aim;
    // The mask lowers the outer positions to 21504 and 43520. From 32768 a down step gives 21846,
    // which rounds to two sixths and returns 21504; an up step gives 45875 and returns 43520.
    // Without a step the aim is still snapped.
    return ruze_vovir_aim_step(latched_step(aim, up, down, latches, 10922, 13107)) & ~511u;
}

std::optional<DeploymentPacket> deployment_packet(const PlacedSettings& settings) {
    if (settings.mode == 2) return std::nullopt;
    // Mode 1 ignores the speed setting and uses a fixed one.
    const std::int32_t speed = settings.mode == 1 ? 3276 : percent_fraction(settings.speed_percent);
    // The two phases add up to 65536, so they mirror each other about the vertical. A facing of 0
    // counts as negative.
    const auto [s, c] = phase_vector(settings.facing > 0 ? 26214u : 39322u);
    DeploymentPacket p;
    p.vx = wrap_mul(mul_shift(speed, s), 24);
    p.vy = wrap_mul(mul_shift(speed, -c), 24);
    p.bounce = settings.bounce == 0 ? 30u : settings.bounce == 1 ? 60u : 0u;
    // Settings 0 to 4 give 1000 to 5000 ms; larger ones give 0.
    p.fuse_ms = settings.fuse < 5 ? (settings.fuse + 1u) * 1000u : 0u;
    return p;
}

std::optional<MortarChildren::Packet> MortarChildren::packet(std::uint8_t index, std::int32_t x, std::int32_t y,
                                                             std::int32_t vx, std::int32_t vy,
                                                             std::uint32_t& random) const {
    // Indices start at 1. Index 0 wraps to 255 and is refused for any count up to 255. A refusal
    // leaves random untouched.
    if (static_cast<std::uint8_t>(index - 1) >= count) return std::nullopt;
    std::int32_t degrees = angle;
    // A negative angle picks one of four directions from the incoming velocity. Equal magnitudes
    // count as sideways, so a body at rest gets 270. The 64-bit magnitudes keep INT32_MIN from
    // overflowing.
    if (degrees < 0) {
        const std::int64_t ax = vx < 0 ? -static_cast<std::int64_t>(vx) : vx;
        const std::int64_t ay = vy < 0 ? -static_cast<std::int64_t>(vy) : vy;
        if (ax < ay)
            degrees = vy < 0 ? 180 : 0;
        else
            degrees = vx < 0 ? 90 : 270;
    }
    std::int32_t speed = percent_fraction(speed_percent);
    const auto spread = static_cast<std::int32_t>(static_cast<std::int64_t>(speed) * spread_percent / 100);
    random = lcg_advance(random);
    // Each packet takes two draws, speed first and angle second; swapping them or skipping one
    // shifts all later random values. With a positive spread the speed lies from speed - spread to
    // just below speed.
    speed = speed - spread + static_cast<std::int32_t>((static_cast<std::int64_t>(random & 0xFFFFu) * spread) >> 16);
    random = lcg_advance(random);
    // angle_spread is the full width in degrees: 90 allows offsets from -8192 to just under 8192,
    // which is 45 degrees either way.
    const std::int64_t offset = (static_cast<std::int64_t>(random & 0xFFFFu) - 32768) * angle_spread / 360;
    const auto phase = static_cast<std::uint32_t>(degrees_phase(degrees) + static_cast<std::int32_t>(offset));
    const auto [s, c] = phase_vector(phase);
    Packet p;
    p.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(wrap_mul(8, s)));
    p.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(wrap_mul(20, c)));
    p.vx = wrap_mul(mul_shift(speed, s), 24);
    // The negation follows the shift, which rounds down, so folding the two signs together could
    // change the last bits.
    p.vy = wrap_mul(-24, mul_shift(speed, -c));
    p.index = index;
    return p;
}

[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, FixedDivisionError> limit_proportional(
    std::int32_t x, std::int32_t y) {
    // x is tested first, so it is the one held to the limit when both are too large: with a limit
    // L, (2L, 6L) becomes about (L, 3L). A pair within bounds returns without division, and a
    // divisor is only ever a component beyond the limit, hence nonzero.
    const std::int32_t cx = std::clamp(x, -kSteeringLimit, kSteeringLimit);
    if (cx == x) {
        const std::int32_t cy = std::clamp(y, -kSteeringLimit, kSteeringLimit);
        if (cy == y) return std::pair{x, y};
        auto scaled = fixed_div(fixed_mul(x, cy), y);
        if (!scaled) return std::unexpected(scaled.error());
        return std::pair{*scaled, cy};
    }
    // Only x is clamped on this path; y is scaled and not checked again.
    auto scaled = fixed_div(fixed_mul(y, cx), x);
    if (!scaled) return std::unexpected(scaled.error());
    return std::pair{cx, *scaled};
}

}  // namespace kx::sim
