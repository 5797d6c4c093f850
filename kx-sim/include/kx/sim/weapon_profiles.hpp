// Rule profiles of weapons that the setup check validates once and the weapon
// hosts read all match long: the close-combat profile with its range checks,
// and the body a placed Mine starts with.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/base/display.hpp"

namespace kx::sim {

// Why a close-combat profile is refused; the values are the codes' numbers.
enum class MeleeProfileError : std::uint8_t {
    FactoryKind = 0,      // the descriptor is not the profile kind's
    ByteSetting = 1,      // a byte field is 256 or more
    Lifetime = 2,         // a word field is 65536 or more
    FixedDescriptor = 3,  // a fixed field holds another value
};
// The code's name, as refusal messages print it.
std::string to_string(MeleeProfileError error);

// A close-combat attack profile: the kind (0 Duvi Zarir, 1 Zuvure Zuda,
// 2 Kamikaze, 3 Prod, 4 Baseball Bat) and seven fields, field 1 to field 7.
struct MeleeProfile {
    std::uint32_t kind = 0;
    std::array<std::uint32_t, 7> field{};

    std::uint32_t at(std::size_t n) const { return field[n - 1]; }  // field n, 1 to 7
    // The profile unchanged when the descriptor's kind and subkind are the
    // profile kind's and every field is in its range; checks run in the
    // order of the error codes FactoryKind, Lifetime, FixedDescriptor,
    // ByteSetting.
    [[nodiscard]] std::expected<MeleeProfile, MeleeProfileError> checked(std::uint32_t descriptor_kind,
                                                                         std::uint32_t descriptor_subkind) const;

    friend bool operator==(const MeleeProfile&, const MeleeProfile&) = default;
};

// The eight settings of a placed Mine, in their canonical order.
struct MineSettings {
    std::int32_t radius = 0;
    std::int32_t arming_ms = 0;
    std::int32_t proximity_mask = 0;
    std::int32_t fuse_ms = 0;
    std::int32_t y_bias = 0;
    std::int32_t impulse = 0;
    std::int32_t power = 0;
    std::int32_t variation = 0;
    friend bool operator==(const MineSettings&, const MineSettings&) = default;
};

// Where a mine is put down and how it moves then (16.16 fixed point).
struct MinePlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    bool fixed = false;  // the mine stays where it is put
    friend bool operator==(const MinePlacement&, const MinePlacement&) = default;
};

// The ballistic body a mine starts with.
struct MineBody {
    static constexpr std::int32_t kRestitution = 39321;  // 0.6
    static constexpr std::uint32_t kKindWord = 13;
    static constexpr std::int32_t kDropSpeed = -1024 * 65536;  // -1024.0, the upward word without a velocity

    MineSettings settings;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t start_speed = 0;
    bool moving = false;
    std::int32_t restitution = kRestitution;
    std::uint32_t kind_word = kKindWord;
    std::uint32_t wobble = 0;
    friend bool operator==(const MineBody&, const MineBody&) = default;
};

// The body of a mine with these settings at this placement; `power` is a
// percentage of a 1.0 start speed. It never fails.
MineBody mine_body(const MineSettings& settings, const MinePlacement& placement, std::uint8_t power,
                   bool with_velocity);

}  // namespace kx::sim

template <>
inline constexpr bool kx::base::enable_display<kx::sim::MeleeProfileError> = true;
