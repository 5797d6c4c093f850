// The original-look between-rounds page, drawn from the original frontend's
// dialog 295 inside the results screen's scroll area: the teams with their
// round victories and health, the next landscape's preview, the status line
// and the three commands. It decides nothing about the series: the results
// screen says whether the next round may start and carries out the one
// command a frame that the page writes into its action slot.
#pragma once

#include "kx/client/results/between_round_model.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::frontend {

struct MenuPanel;

struct BetweenRoundPageInput {
    ui::Vec2 page_size;
    // The installed frontend resources: dialog 295, the pictures and strings.
    const MenuPanel& menu;
    results::ResultsViewState& view;
    results::ResultsAction& action;
    const results::BetweenRoundData& data;
    results::NextRoundAvailability next_round;
};

// The UI memory key of the start button's pending cue request.
ui::Id between_round_cue_key();

void original_between_rounds_page(BetweenRoundPageInput& input, ui::Ui& ui);

}  // namespace kx::client::frontend
