// The arithmetic of the frame clock: saturating durations, the fixed 20 ms
// steps the presentation banks (kept here until the presentation has a
// module of its own), and the repaint interval of a redraw-rate choice.
#pragma once

#include <chrono>
#include <cstdint>

#include "kx/ui/context.hpp"

namespace kx::client::hotseat_match::runtime {

using Nanos = std::chrono::nanoseconds;

inline constexpr Nanos kTick = std::chrono::milliseconds(20);
inline constexpr Nanos kPassBudget = std::chrono::milliseconds(4);
inline constexpr Nanos kLargestGap = std::chrono::seconds(5);
inline constexpr std::uint32_t kMaxTicksPerPass = 12;
inline constexpr std::uint32_t kMaxPresentationStepsPerPass = 12;

// a + b, at most the largest duration; both are never negative.
Nanos saturating_add(Nanos a, Nanos b);
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

// 1 / rate seconds for the rates 60, 120, 144 and 240 of the choices 0 to 3
// (a larger choice counts as 3).
ui::Duration redraw_interval(std::uint8_t choice);
ui::Duration to_ui_duration(Nanos d);

}  // namespace kx::client::hotseat_match::runtime

namespace kx::client::hotseat_match::presentation {

inline constexpr std::chrono::nanoseconds kStepCap = std::chrono::milliseconds(250);

// Adds `elapsed` to `accumulator`, caps the sum at 250 ms (time beyond it is
// dropped, never caught up), takes out whole 20 ms steps and returns their
// number (0 to 12); the remainder stays.
std::uint32_t accumulate_fixed_steps(std::chrono::nanoseconds& accumulator, std::chrono::nanoseconds elapsed);

}  // namespace kx::client::hotseat_match::presentation
