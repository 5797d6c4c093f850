// Until the round details are drawn here, the details rectangle stays empty
// under the page's own "Return to report" toggle.
#include "kx/client/results/round_details_panel.hpp"

namespace kx::client::results {

void round_details_panel(ui::Ui&, bool, ResultsShell&, const hotseat_match::runtime::MatchHud&) {}

}  // namespace kx::client::results
