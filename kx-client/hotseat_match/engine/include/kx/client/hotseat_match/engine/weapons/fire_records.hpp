// The records the fire rules hand between their steps: the words a flame is
// built from, a fire effect, a flame's touch, a spark and a piece of debris,
// the parameters of a fire blast and a terrain burst.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kx/sim/common_sprites.hpp"

namespace kx::client::hotseat_match::engine {

// The words a flame is built from and hands on to its children: position and
// velocity (16.16), spread direction (0 both ways, -1 or +1 one way), the
// kind word, contact power, resting burn time (ms), spread threshold (ms) and
// generation.
namespace flame_word {
inline constexpr std::size_t kX = 0;
inline constexpr std::size_t kY = 1;
inline constexpr std::size_t kVx = 2;
inline constexpr std::size_t kVy = 3;
inline constexpr std::size_t kDirection = 4;
inline constexpr std::size_t kKind = 5;
inline constexpr std::size_t kContactPower = 6;
inline constexpr std::size_t kBurnTime = 7;
inline constexpr std::size_t kSpreadThreshold = 8;
inline constexpr std::size_t kGeneration = 9;
// The live part of the flame record.
inline constexpr std::size_t kFlickerX = 14;
inline constexpr std::size_t kFlickerY = 15;
inline constexpr std::size_t kSpreadCounter = 16;
inline constexpr std::size_t kHeat = 17;
inline constexpr std::size_t kAnimation = 18;
inline constexpr std::size_t kHeatLoss = 19;
inline constexpr std::size_t kSparks = 20;
inline constexpr std::size_t kBurn = 21;
inline constexpr std::size_t kCooldown = 22;
inline constexpr std::size_t kSceneFlag = 23;
}  // namespace flame_word

struct FlameConstruction {
    std::array<std::int32_t, 10> words{};
    std::uint8_t heat_flag = 0;
    bool operator==(const FlameConstruction&) const = default;
};

// The construction words of a fire child at (x, y) moving at (vx, vy): the
// four parameters are contact power, burn time, spread threshold and
// generation.
FlameConstruction fire_child_construction(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                                          const std::array<std::int32_t, 4>& parameters, std::int32_t kind);

// A fire effect: position, effect number, count and flags.
struct FireEffectRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t effect = 0;
    std::uint32_t count = 0;
    std::uint32_t flags = 0;
};

// A flame's touch: its position, the unit direction toward the body (16.16)
// and the power.
struct FireContact {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t ux = 0;
    std::int32_t uy = 0;
    std::int32_t power = 0;
};

// A spark (sprite 635 to 641) or a piece of debris: its kind, position,
// velocity, sprite word and life rate (16.16 of a life a tick). Both live as
// the match's short-lived sprite records.
struct FireParticle {
    static constexpr std::int32_t kSparkKind = 0xDFF00;
    static constexpr std::int32_t kDebrisKind = 0xE0000;
    std::int32_t kind = kSparkKind;  // a burst's sparks carry their ring word instead
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t sprite = 0;
    std::int32_t lifetime = 0;
};
using SparkRecord = FireParticle;
using DebrisRecord = FireParticle;

// The parameters of a fire blast: the burst's subkind, the push in percent,
// the power (0..255 makes a blast) and the receiver word (must be 0).
struct FireBlastParameters {
    std::int32_t subkind = 1;
    std::int32_t impulse = 100;
    std::int32_t power = 0;
    std::int32_t receiver = 0;
};

// A terrain burst: the subkind picks its effect and sprite, power its size.
struct TerrainBurst {
    std::int32_t subkind = 1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t power = 0;
    std::int32_t impulse = 100;
    std::uint8_t notice = 0;
};

}  // namespace kx::client::hotseat_match::engine
