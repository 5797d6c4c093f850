#include "kx/client/menu/animation_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace kx::client::menu {

double seconds_to_next_sine_pixel(double amplitude, double omega, double time) {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    const double never = std::numeric_limits<double>::infinity();
    if (!(amplitude > 0.0) || !(omega > 0.0) || !std::isfinite(amplitude * omega * time)) return never;
    double phase = std::fmod(omega * time, kTurn);
    if (phase < 0.0) phase += kTurn;
    const double now = std::sin(phase);
    // The edge is a pixel away once the sine first reaches now ± 1 / amplitude.
    double wait = never;
    for (const double target : {now + 1.0 / amplitude, now - 1.0 / amplitude}) {
        if (std::abs(target) > 1.0) continue;
        const double a = std::asin(target);
        for (const double base : {a, std::numbers::pi - a})
            for (int turn = -1; turn <= 2; ++turn) {
                const double at = base + kTurn * turn;
                if (at > phase) wait = std::min(wait, at - phase);
            }
    }
    return wait / omega;
}

void request_animation_frame(const ui::Context& ctx, double seconds) {
    const std::uint64_t shortest = ui::kDisplayFrame.secs * 1'000'000'000u + ui::kDisplayFrame.nanos;
    std::uint64_t nanos = shortest;
    // Past an hour a motion is as good as still; a frame an hour on is as
    // good as none.
    if (seconds * 1e9 > static_cast<double>(shortest))
        nanos = static_cast<std::uint64_t>(std::llround(std::min(seconds, 3600.0) * 1e9));
    ctx.request_repaint_after(ui::Duration{nanos / 1'000'000'000u, static_cast<std::uint32_t>(nanos % 1'000'000'000u)});
}

}  // namespace kx::client::menu
