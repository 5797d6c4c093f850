// What the painters of one world paint share: the presentation, the page,
// the frame's view, the queue's mode and the clamped interpolation fraction.
#pragma once

#include <expected>
#include <string>

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"

namespace kx::client::hotseat_match::presentation::world_paint {

struct PaintFrame {
    MatchPresentation& p;
    ui::Ui& region;
    const FrameWorldView& view;
    QueueMode mode;
    double fraction;  // clamped below at 0
};

[[nodiscard]] std::expected<void, std::string> paint_ranked_body(PaintFrame& frame, const WorldDrawEntry& entry,
                                                                 const packet::RankedBody& body);

// The root HUD's announcement row and the pre-action banner of team `team`;
// their problems go to the announcement diagnostic.
[[nodiscard]] std::expected<void, std::string> paint_queued_announcement(PaintFrame& frame);
[[nodiscard]] std::expected<void, std::string> paint_pre_action_banner(PaintFrame& frame, std::uint32_t team);

}  // namespace kx::client::hotseat_match::presentation::world_paint
