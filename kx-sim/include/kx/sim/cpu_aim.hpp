// The computer player's aim noise and the two orders by which its evaluation
// keeps the better of two candidate shots or plans. Everything depends on the
// team's skill (0..100, 100 the most skilled) and is 32-bit integer or 16.16
// arithmetic; distances are Manhattan, and a normalised distance is a distance
// divided by the world width of 1920 pixels, clamped to 0..1.0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kx::sim {

struct CpuPoint {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    friend bool operator==(const CpuPoint&, const CpuPoint&) = default;
};

// The skill weights of the scores.
std::int32_t cpu_skill_weight_1(std::uint8_t skill);
std::int32_t cpu_skill_weight_2(std::uint8_t skill);
// |dx| + |dy| ÷ 1920 as 16.16, clamped to 0..1.0.
std::int32_t cpu_normalised_distance(CpuPoint a, CpuPoint b);

struct CpuAim {
    std::int32_t angle = 0;  // 16.16 fraction of the aim range
    std::int32_t power = 0;  // 16.16
    std::uint32_t random_state = 0;

    // Adds the skill's noise to an aim; the state advances by two steps.
    static CpuAim prepare(std::int32_t angle, std::int32_t power, std::uint8_t skill, std::uint32_t random_state);
    // The angle part alone: one noise draw from the state already advanced.
    static std::int32_t noisy_angle(std::int32_t angle, std::uint32_t advanced_state, std::uint8_t skill);
};

// One simulated shot of the ballistic search.
struct CpuBallisticChoice {
    std::int32_t hostile = 0;
    std::int32_t own = 0;
    CpuPoint reference_a;
    CpuPoint reference_b;
    CpuPoint impact;
    std::int32_t steps = 0;
    std::int32_t deviation = 0;
    // What the plan carries on: the aim and the facing of the shot.
    std::int32_t angle = 0;
    std::int32_t power = 0;
    std::int32_t facing = 0;

    std::int32_t score(std::uint8_t skill) const;
    static bool preferred_to(const CpuBallisticChoice& a, const CpuBallisticChoice& b, std::uint8_t skill);
};

// One candidate plan of a turn: word 0 hostile, word 1 own damage, word 3 the
// reach divisor, words 5..12 positions read by kind, word 17 the deviation.
struct CpuPlan {
    std::array<std::int32_t, 18> words{};
    std::uint8_t kind = 0;

    std::int32_t hostile() const { return words[0]; }
    std::int32_t own() const { return words[1]; }
    CpuPoint point(std::size_t first_word) const { return {words[first_word], words[first_word + 1]}; }

    static bool preferred_to(const CpuPlan& a, const CpuPlan& b, std::uint8_t skill);
    friend bool operator==(const CpuPlan&, const CpuPlan&) = default;
};

std::optional<std::int32_t> plan_value(const CpuPlan& plan, std::uint8_t skill);
// The cross-kind reach factor (16.16).
std::int32_t plan_reach(const CpuPlan& plan);

}  // namespace kx::sim
