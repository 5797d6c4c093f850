// The results pages over the shell: the views the shell builds of its fields
// and operations (`results_shell`, `competition_shell`, `hub_host`), and the
// pages' entry points as the router, the setup and the tests call them with
// the whole shell, each forwarding to the page over its view.
#pragma once

#include <optional>
#include <vector>

#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/results/hub_host_page.hpp"
#include "kx/client/results/modern_results_page.hpp"
#include "kx/client/results/results_shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
class FramePages;
}
namespace kx::client::menu {
struct MenuFrame;
}
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}

namespace kx::client::desktop {

class DesktopShell;
struct KelboHealthRow;

// The results pages' view; its review panel is the router's
// action-replay review.
results::ResultsShell results_shell(DesktopShell& shell);
results::CompetitionShell competition_shell(DesktopShell& shell);
results::HubHost hub_host(DesktopShell& shell);

}  // namespace kx::client::desktop

namespace kx::client::results {

void hotseat_status_page(desktop::DesktopShell& shell, ui::Ui& region, bool results, bool end_handled,
                         const hotseat_match::runtime::MatchHud& hud);
// `pages` hosts the action-replay review, which is left out without it.
void round_details_panel(bool end_handled, desktop::DesktopShell& shell, const hotseat_match::runtime::MatchHud* hud,
                         ui::Ui& region, frontend::FramePages* pages = nullptr);
void round_supplies_panel(ui::Ui& region, desktop::DesktopShell& shell);

void results_between_rounds(desktop::DesktopShell& shell, menu::MenuFrame& frame, ui::Rect page);
ResultsVariant choose_results_variant(const desktop::DesktopShell& shell);

// The section the shell's page names.
HubSection hub_section_of(const desktop::DesktopShell& shell);
void hub_host_page(desktop::DesktopShell& shell, ui::Ui& region);
void hub_host_page(desktop::DesktopShell& shell, ui::Ui& region, HubSection section);

void begin_competition_statistics(desktop::DesktopShell& shell);
void account_competition_round(desktop::DesktopShell& shell,
                               const std::optional<std::vector<desktop::KelboHealthRow>>& health);

}  // namespace kx::client::results
