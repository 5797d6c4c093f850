// One flame of the fire engine: 24 signed words, 16.16 unless noted. Words
// 0-9 are the construction parameters a spreading flame hands on to its
// children, words 10-23 its live state. The rules here are the flame's
// reaction to a blast and its canonical words.
#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "kx/sim/fixed_point.hpp"

namespace kx::sim {

struct FlameState {
    static constexpr std::size_t kWords = 24;
    static constexpr std::size_t kX = 10;
    static constexpr std::size_t kY = 11;
    static constexpr std::size_t kVx = 12;
    static constexpr std::size_t kVy = 13;
    static constexpr std::size_t kHeat = 17;  // 0 ..= 65535
    static constexpr std::int32_t kMaxHeat = 65535;

    std::array<std::int32_t, kWords> words{};

    // A blast of `power` centred at (cx, cy) heats the flame and pushes it
    // away from the centre, by how close it is within power × 10 pixels
    // (Manhattan). Nothing happens at the centre itself or beyond the reach.
    [[nodiscard]] std::expected<void, FixedDivisionError> receive_blast(std::int32_t power, std::int32_t cx,
                                                                        std::int32_t cy);
    // The 24 words in their declared order.
    std::array<std::uint32_t, kWords> canonical_words() const;

    friend bool operator==(const FlameState&, const FlameState&) = default;
};

}  // namespace kx::sim
