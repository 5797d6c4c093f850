// Saturating clock arithmetic, the repaint interval and the fixed steps.
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace kx::client::hotseat_match::runtime {

// Clock sums here stick at the largest value instead of wrapping, and spans are cut into whole
// seconds plus nanoseconds or into whole ticks with the rest carried over.
Nanos saturating_add(Nanos a, Nanos b) {
    Nanos::rep sum = 0;
    if (__builtin_add_overflow(a.count(), b.count(), &sum)) return Nanos::max();
    return Nanos(sum);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
    return sum;
}

ui::Duration to_ui_duration(Nanos d) {
    // Zero and negative spans both give zero, since the unsigned parts can't hold a minus.
    if (d.count() <= 0) return ui::Duration::zero();
    const auto n = static_cast<std::uint64_t>(d.count());
    return {n / 1'000'000'000u, static_cast<std::uint32_t>(n % 1'000'000'000u)};
}

ui::Duration redraw_interval(std::uint8_t choice) {
    constexpr std::array<double, 4> kRates{60.0, 120.0, 144.0, 240.0};
    // A choice past the table takes the last rate; choice 0 gives 16,666,666 ns, the fraction cut
    // off.
    const double seconds = 1.0 / kRates[choice < kRates.size() ? choice : kRates.size() - 1];
    const double whole = std::floor(seconds);
    return {static_cast<std::uint64_t>(whole), static_cast<std::uint32_t>(std::floor((seconds - whole) * 1e9))};
}

}  // namespace kx::client::hotseat_match::runtime

namespace kx::client::hotseat_match::presentation {

std::uint32_t accumulate_fixed_steps(std::chrono::nanoseconds& accumulator, std::chrono::nanoseconds elapsed) {
    std::chrono::nanoseconds::rep sum = 0;
    std::chrono::nanoseconds total = kStepCap;
    // An overflowing or too large sum becomes kStepCap, so time beyond the cap is dropped and one
    // call's step count stays bounded.
    if (!__builtin_add_overflow(accumulator.count(), elapsed.count(), &sum) && sum <= kStepCap.count())
        total = std::chrono::nanoseconds(sum);
    const auto steps = static_cast<std::uint32_t>(total / runtime::kTick);
    // Less than one tick stays behind for the next call.
    accumulator = total - steps * runtime::kTick;
    return steps;
}

}  // namespace kx::client::hotseat_match::presentation
