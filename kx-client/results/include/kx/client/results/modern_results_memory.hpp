// What the modern look's results page and its full report remember between
// frames, kept in the menu state: the variant and match drawn last, the
// report's record (opened for which match, its tab, scope, ordering, column
// set and scroll), the network variant's leave confirmation and the finished
// match's record the local results page reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kx/client/results/results_page.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"

namespace kx::client::results {

enum class ResultsVariant : std::uint8_t { None, LocalResults, MissionResult, NetworkBetweenRounds };

struct ModernResultsMemory {
    ResultsVariant shown = ResultsVariant::None;
    ControlIdentity shown_match;  // the session and the accepted result's ticks
    // Opened by the local results page's "Full report", which resets it
    // whole: tab Teams, scope This round, ordering by kills, Combat columns.
    menu::ReportView report;
    menu::MenuScroll report_scroll;
    bool leave_confirmation = false;
    double leave_opened_at = 0.0;
    // The finished match as the local results page reads it.
    menu::FinishedMatch finished;
    std::string status_message;  // the network variant's own status line
};

}  // namespace kx::client::results
