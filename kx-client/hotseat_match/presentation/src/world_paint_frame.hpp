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

}  // namespace kx::client::hotseat_match::presentation::world_paint
