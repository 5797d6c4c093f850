#include "kx/client/menu/animation_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kx::client::menu {

double seconds_per_pixel(double pixels_per_second) {
    return pixels_per_second > 0.0 ? 1.0 / pixels_per_second : 0.0;
}

void request_animation_frame(const ui::Context& ctx, double seconds) {
    const std::uint64_t shortest = ui::kDisplayFrame.secs * 1'000'000'000u + ui::kDisplayFrame.nanos;
    std::uint64_t nanos = shortest;
    // Past an hour a motion is as good as still; a frame an hour on is as
    // good as none.
    if (std::isfinite(seconds) && seconds * 1e9 > static_cast<double>(shortest))
        nanos = static_cast<std::uint64_t>(std::llround(std::min(seconds, 3600.0) * 1e9));
    ctx.request_repaint_after(ui::Duration{nanos / 1'000'000'000u, static_cast<std::uint32_t>(nanos % 1'000'000'000u)});
}

}  // namespace kx::client::menu
