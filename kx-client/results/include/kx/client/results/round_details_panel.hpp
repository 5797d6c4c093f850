// The round details of the original-look results, drawn in the report
// page's details rectangle: the retained round history, the health
// accounting, the supplies and the competition save status.
#pragma once

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}

namespace kx::client::results {

struct ResultsShell;

void round_details_panel(ui::Ui& ui, bool end_handled, ResultsShell& view,
                         const hotseat_match::runtime::MatchHud& hud);

}  // namespace kx::client::results
