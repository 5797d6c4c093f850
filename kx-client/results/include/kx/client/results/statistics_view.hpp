// The four statistics views of the original-look results: the team table,
// the kelbo table with its column sets and orderings, and the individual and
// team awards. Every figure is asked of the round report; these views only
// choose what to ask, apply the display thresholds and format the lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::app {
class RoundSeries;
struct RoundReport;
struct RevivoStatistics;
struct Statistics;
}  // namespace kx::app
namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::results {

struct ResultsContext;
struct ResultsTeam;

struct StatisticsViewRequest {
    bool series_scope = false;    // the whole series, else the last round
    std::uint8_t view = 1;        // 1 teams, 2 kelbo, 3 individual awards, 4 team awards
    std::uint32_t column_set = 0;  // 0 to 2, anything else set 3
};

// The report a view reads: the series' accumulated one, or the last
// retained round's when it is this match's and carries statistics.
std::optional<app::RoundReport> results_report(const ResultsContext& context, bool series_scope);
// The team's series wins, 0 without a scoring profile or a tally.
std::int32_t series_wins(const app::RoundSeries* series, std::uint64_t team);
// A statistic as a cell shows it: statistic 14 as a time, else decimal.
std::string statistic_value_text(std::size_t statistic, std::int32_t value);

void results_statistics_view(ui::Ui& ui, const ResultsContext& context, const StatisticsViewRequest& request,
                             const frontend::MenuPanel* menu, ui::Rect rect);

// The bracketed detail of an award or cell ("(Damage: 450)"), when the
// values it needs were recorded.
std::optional<std::string> award_detail_text(const app::Statistics& statistics, std::size_t statistic,
                                             const frontend::MenuPanel* menu);

struct KelboRow {
    std::string label;  // "team · kelbo"
    const app::RevivoStatistics* record = nullptr;
    std::uint64_t team = 0;
};
using KelboFilter = std::vector<std::pair<std::uint64_t, std::uint8_t>>;  // (team, kelbo index)
// The ranked records as rows, those outside the filter left out.
std::vector<KelboRow> ranked_kelbo_rows(std::span<const app::RevivoStatistics* const> ranked,
                                        std::span<const ResultsTeam> teams, const std::optional<KelboFilter>& filter);

}  // namespace kx::client::results
