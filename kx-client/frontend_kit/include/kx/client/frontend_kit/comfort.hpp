// The comfort choice pushed into the toolkit every frame: the text size
// rescales every text style from the copy taken before the first change, and
// high contrast swaps the style's visuals for a fixed set and back, exactly.
// The choice is also published in the UI memory for pages and overlays that
// cannot reach the shell. An unchanged frame never touches the style.
#pragma once

#include <cstdint>
#include <optional>

namespace kx::ui {
class Context;
}
namespace kx::client::desktop {
struct ComfortPreferences;
}

namespace kx::client::frontend {

// The published comfort choice: the record's switches, the text size
// percentage and, last, the high-contrast switch.
struct ComfortChoice {
    bool reduced_motion = false;
    bool flashing = false;
    bool captions = false;
    bool smooth_motion = true;
    bool follow_action = true;
    std::uint16_t text_percent = 100;
    bool high_contrast = false;
    friend bool operator==(const ComfortChoice&, const ComfortChoice&) = default;
};

// round(scale × 100), at most 65535, then 100 through 200; a scale that is
// not a number reads as 100 %.
std::uint16_t comfort_text_percent(float text_scale);

// Publishes the choice and applies what changed since the last frame.
void apply_comfort_choice(const ui::Context& ctx, const desktop::ComfortPreferences& comfort, float text_scale);

// The choice the router published, or none before it has.
std::optional<ComfortChoice> normal_ui_comfort_choice(const ui::Context& ctx);

}  // namespace kx::client::frontend
