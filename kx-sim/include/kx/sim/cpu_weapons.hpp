// The computer player's weapon pool and weapon descriptors. A computer team
// draws the weapon of its turn from a pool weighted by stock and by the
// weapon's computer weight, without replacement; the descriptor holds the
// per-weapon cells the evaluation reads: the blast estimate and the parameters
// of a ballistic search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>

#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

inline constexpr std::size_t kCpuPoolCapacity = 49;
inline constexpr std::uint8_t kCpuMaxWeapon = 48;

struct CpuPoolEntry {
    std::uint8_t weapon = 0;
    std::int32_t weight = 0;
    friend bool operator==(const CpuPoolEntry&, const CpuPoolEntry&) = default;
};

struct CpuWeaponPool {
    std::array<CpuPoolEntry, kCpuPoolCapacity> entries{};
    std::size_t count = 0;

    // `stock` and `weights` are indexed by weapon number 0..48: a stock of 0
    // means none and a negative one unlimited.
    [[nodiscard]] static std::expected<CpuWeaponPool, WeaponWeightError> create(
        std::span<const std::uint8_t> weapons, const std::array<std::int32_t, 49>& stock,
        const std::array<std::int32_t, 49>& weights);

    // One weighted draw without replacement; advances `random_state` by exactly
    // one step. None when nothing can be drawn.
    [[nodiscard]] std::expected<std::optional<std::uint8_t>, WeaponWeightError> take(std::uint32_t& random_state);
};

// The keys of the twenty descriptor cells, in storage order.
inline constexpr std::array<std::uint16_t, 20> kCpuDescriptorKeys = {100, 104, 108, 120, 124, 136, 144, 152, 156, 176,
                                                                     184, 192, 276, 284, 292, 300, 316, 332, 472, 476};

struct CpuBallisticRequest {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::array<std::uint8_t, 4> bytes{};
    std::uint8_t selectable_timer = 0;  // bit 0
    std::array<std::uint8_t, 2> pass_through{};
};

struct CpuBallisticSearch {
    std::int32_t first_scaled = 0;
    std::int32_t second_scaled = 0;
    std::int32_t blast_extent = 0;
    std::int32_t blast_damage = 0;
    std::int32_t timer_start = 0;  // seconds, 16.16
    std::int32_t timer_end = 0;
    std::int32_t timer_step = 0;
    std::int32_t child_offset = 0;        // 16.16
    std::array<std::uint8_t, 4> bytes{};  // request bytes 0, 1, 3, 2
    bool timer = false;
    bool kind = false;
    bool timer_copy = false;
    std::array<std::uint8_t, 2> pass_through{};
    bool child_mode_2 = false;
    bool cell_476 = false;
    friend bool operator==(const CpuBallisticSearch&, const CpuBallisticSearch&) = default;
};

struct CpuWeaponDescriptor {
    std::array<std::int32_t, 20> cells{};

    // The cell of one of the twenty keys (low 16 bits compared), none otherwise.
    std::optional<std::int32_t> word(std::uint32_t key) const;
    // Writes the cell of a known key; false for any other key.
    bool set(std::uint32_t key, std::int32_t value);
    // (extent, damage) of the primary or the secondary effect.
    std::pair<std::int32_t, std::int32_t> blast(bool secondary) const;
    CpuBallisticSearch ballistic_search(const CpuBallisticRequest& request) const;
};

}  // namespace kx::sim
