// The small rules that turn a weapon's profile and the shooter's aim into
// packets: close-combat directions and contact packets, the aim steps of the
// close-combat weapons, the launch of a placed explosive, the children of a
// mortar shell and the steering limit of homing weapons. Angles in profiles
// are whole degrees (a phase is degrees × 65536 ÷ 360, truncated toward zero)
// and percentages become 16.16 fractions as value × 65536 ÷ 100.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "kx/base/display.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/weapon_profiles.hpp"

namespace kx::sim {

// Why an aim or facing was refused by a close-combat rule.
struct MeleeRuleError {
    enum class Kind : std::uint8_t { BadFacing, BadAim };
    Kind kind;
    std::int64_t value = 0;  // the refused facing or aim
    friend bool operator==(const MeleeRuleError&, const MeleeRuleError&) = default;
};
std::string to_string(const MeleeRuleError& error);

inline constexpr std::uint32_t kMaxAim = 0x10000;

// degrees × 65536 ÷ 360, truncated toward zero.
constexpr std::int32_t degrees_phase(std::int32_t degrees) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(degrees) * 65536 / 360);
}
// value × 65536 ÷ 100, truncated toward zero.
constexpr std::int32_t percent_fraction(std::int32_t percent) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * 65536 / 100);
}

// The direction of a close-combat packet: (0, 0) for Duvi Zarir and Prod,
// level along the facing for Zuvure Zuda, else along the aim.
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, MeleeRuleError> packet_direction(
    const MeleeProfile& profile, std::uint32_t aim, std::int32_t facing);

// What a close-combat contact hands to the melee host.
struct ContactPacket {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t half_width = 0;
    std::int32_t half_height = 0;
    std::int32_t strength = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::array<std::uint32_t, 4> fixed{};
    friend bool operator==(const ContactPacket&, const ContactPacket&) = default;
};

// A contact packet at (x, y) with the box's half extents (16.16): the
// strength, and a push of `speed` tenths of a pixel a tick along `angle`
// degrees, mirrored by the facing.
ContactPacket contact_packet(std::int32_t x, std::int32_t y, std::int32_t half_width, std::int32_t half_height,
                             std::int32_t strength, std::int32_t speed, std::int32_t angle, std::int32_t facing,
                             std::array<std::uint32_t, 4> fixed);

// The punch: beside the shooter, strength, speed and angle from fields 1, 3, 2.
struct FirePunchProfile {
    MeleeProfile profile;
    [[nodiscard]] std::expected<ContactPacket, MeleeRuleError> contact(std::int32_t x, std::int32_t y,
                                                                       std::int32_t facing) const;
};
// The Kamikaze: at the shooter, from fields 4, 5, 6.
struct KamikazeProfile {
    MeleeProfile profile;
    [[nodiscard]] std::expected<ContactPacket, MeleeRuleError> contact(std::int32_t x, std::int32_t y,
                                                                       std::int32_t facing) const;
};
// The drill contact: at the given position, from fields 1, 2, 3; bit 8 of
// the flags makes it face left.
struct DigProfile {
    MeleeProfile profile;
    ContactPacket drill_contact(std::int32_t x, std::int32_t y, std::uint32_t flags) const;
};

// The aim latches of the one-step close-combat weapons; the caller counts
// them down.
struct AimLatches {
    std::int32_t up = 0;
    std::int32_t down = 0;
};

// One tick of the aim of a close-combat weapon: fine steps of 512 within
// 0x8000 ..= 55705 for ids above 16, one 0x4000 step a press for ids up to
// 15, nothing for 13, 14 and 16; the result is a multiple of 512 in
// 0 ..= 0x10000.
[[nodiscard]] std::expected<std::uint32_t, MeleeRuleError> adjust_melee_aim(std::int32_t melee_id, std::uint32_t aim,
                                                                            bool up, bool down, AimLatches& latches);

// The three aim steps of the Ruze Vovir: the step nearest `aim` among 2, 3
// and 4 sixths of a turn, as e × 65536 ÷ 6 truncated (21845, 32768, 43690),
// before any rounding to a multiple of 512. `aim` may lie a step outside
// 0 ..= 0x10000.
std::uint32_t ruze_vovir_aim_step(std::int64_t aim);

// One tick of a terrain tool's held aim (tool ids 25 Ruze Vovir, 26
// Pneumatic Drill, 27 Girder). Only the Ruze Vovir moves: one step a press
// (down 10922, else up 13107, each latched for 16 ticks that the caller
// counts down), then it snaps to its step rounded down to a multiple of 512
// (21504, 32768 or 43520). Other tools keep the aim.
[[nodiscard]] std::expected<std::uint32_t, MeleeRuleError> adjust_terrain_tool_aim(std::int32_t tool_id,
                                                                                   std::uint32_t aim, bool up,
                                                                                   bool down, AimLatches& latches);

// The settings of a placed explosive that its deployment reads.
struct PlacedSettings {
    std::uint32_t mode = 0;  // 1: a slow drop, 2: no launch
    std::int32_t speed_percent = 0;
    std::int32_t facing = 1;
    std::uint8_t bounce = 0;  // setting 0, 1 or other
    std::uint8_t fuse = 0;    // setting; 5 and above: no fuse
};
struct DeploymentPacket {
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint32_t bounce = 0;
    std::uint32_t fuse_ms = 0;
    friend bool operator==(const DeploymentPacket&, const DeploymentPacket&) = default;
};
std::optional<DeploymentPacket> deployment_packet(const PlacedSettings& settings);

// The children a mortar shell releases.
struct MortarChildren {
    std::uint8_t count = 0;
    std::int32_t angle = 0;  // degrees; negative: the quadrant of the parent's velocity
    std::int32_t speed_percent = 0;
    std::int32_t spread_percent = 0;
    std::int32_t angle_spread = 0;

    struct Packet {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t vx = 0;
        std::int32_t vy = 0;
        std::uint8_t index = 0;
        friend bool operator==(const Packet&, const Packet&) = default;
    };
    // Child `index` (1 ..= count); two draws from `random`. None outside the count.
    std::optional<Packet> packet(std::uint8_t index, std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                                 std::uint32_t& random) const;
};

inline constexpr std::int32_t kSteeringLimit = 0x100000;  // 16.0 a component
// A steering vector kept within ±16.0 by scaling it along its direction.
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, FixedDivisionError> limit_proportional(
    std::int32_t x, std::int32_t y);

}  // namespace kx::sim

template <>
inline constexpr bool kx::base::enable_display<kx::sim::MeleeRuleError> = true;
