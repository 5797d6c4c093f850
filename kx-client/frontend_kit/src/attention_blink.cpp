/*
 * Turns a colour red and back every half second while a caller keeps it active. The cycle's start
 * time and the last frame it was seen in live in the UI memory under a key made from the caller's
 * id. Each active call refreshes that record and schedules the repaint for the next change; an
 * inactive call removes it.
 */
#include "kx/client/frontend_kit/attention_blink.hpp"

#include <algorithm>
#include <cmath>

#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::frontend {

ui::Color32 attention_blink(const ui::Context& ctx, ui::Id id, ui::Color32 normal, bool active) {
    const ui::Id key = ui::Id::with(id, std::string_view("attention-start"));
    if (!active) {
        ctx.with_typed_values([&](ui::TypedValues& values) { values.take_value<AttentionRecord>(key); });
        return normal;
    }
    double now = 0.0;
    ctx.with_input([&](ui::InputState& input) { now = input.time; });
    const std::uint64_t frame = ctx.cumulative_frame_nr();

    double start = now;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // Seen in this frame or the one before: the cycle goes on.
        if (const auto seen = values.get_value<AttentionRecord>(key); seen && seen->frame + 1 >= frame)
            start = seen->start;
        values.insert_value(key, AttentionRecord{start, frame});
    });

    // At 0.7 s the next flip is 0.3 s away, and floor(1.4) = 1 is odd, so red shows.
    const double elapsed = std::max(now - start, 0.0);
    const double next_flip = std::max(0.5 - std::fmod(elapsed, 0.5), 0.001);
    const auto nanos = static_cast<std::uint64_t>(std::llround(next_flip * 1e9));
    ctx.request_repaint_after({nanos / 1'000'000'000u, static_cast<std::uint32_t>(nanos % 1'000'000'000u)});
    return static_cast<std::uint64_t>(std::floor(elapsed * 2.0)) % 2 == 1 ? kAttentionRed : normal;
}

}  // namespace kx::client::frontend
