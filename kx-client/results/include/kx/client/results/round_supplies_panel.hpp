// The round supplies panel: a collapsible section, in plain toolkit widgets,
// showing what the stockpiling rule carries between rounds for the shell's
// current setup: the supply rules in force and, per team, each weapon's
// remaining and prepared counts. The round details of the results and the
// setup record page draw it; it draws nothing while the setup has no
// supplies to show.
#pragma once

#include <string>
#include <vector>

namespace kx::ui {
class Ui;
}
namespace kx::client::shell {
class Shell;
}

namespace kx::client::results {

struct SupplyPreview;
struct TeamSupply;

// The header: on the results screen "Supplies for the next round" when
// another round can follow, else "Remaining round supplies"; elsewhere
// "Supplies for this setup".
std::string round_supplies_header(const SupplyPreview& preview, bool results_screen);

// One team's weapon lines in the weapon name table's order. `next_round`:
// another round can follow, or the shell is not on its results screen.
std::vector<std::string> team_supply_lines(const TeamSupply& team, bool next_round);

// `setup` is the shell's current setup.
void round_supplies_panel(ui::Ui& region, const shell::Shell& setup);

}  // namespace kx::client::results
