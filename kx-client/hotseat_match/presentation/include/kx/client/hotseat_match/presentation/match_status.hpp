// The status lines over a running match: the projectiles in flight with
// the Mortar's impact children among them and, when the match can make
// fire, the live fire hazards and decorative sparks with the two fire
// presentation choices. Drawn once a frame, whichever caller comes first.
#pragma once

#include <optional>
#include <string_view>

#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kMatchStatusFrameKey = "normal-match-status-admitted-frame";

// The counts the lines show.
struct MatchStatusCounts {
    std::size_t in_flight = 0;
    std::size_t mortar_children = 0;
    bool fire_source = false;  // some weapon of the match makes fire
    std::int32_t fire_hazards = 0;
    std::uint32_t sparks = 0;
};
MatchStatusCounts match_status_counts(const engine::MatchCore& core);

// Draws the lines into `region` and returns the fire presentation choice
// (none without a fire source and sparks, or before any choice was stored
// in the immersive view).
std::optional<FirePresentationChoice> draw_match_status(ui::Ui& region, const engine::MatchCore& core);

}  // namespace kx::client::hotseat_match::presentation
