// The small panel of the original-look report page from which the user goes
// on after a round: the between-round roster, the next round with the
// original seed, a rematch with the same or a typed seed, retry and cancel.
// It starts nothing itself: it writes at most one continuation request a
// frame, which the status page hands to the results' continue action.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::results {

struct ContinuationInputs;

inline constexpr std::string_view kBadRematchSeed = "Enter a decimal rematch seed from 0 through 4294967295.";

// Draws the panel in `rect` and returns the rectangle it used.
ui::Rect results_continuation_panel(ui::Ui& ui, ContinuationInputs& inputs, ui::Rect rect);

}  // namespace kx::client::results
