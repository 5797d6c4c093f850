// The tables of the modern look's round report, built afresh every frame from
// the round series and its reports: the team and kelbo statistics with their
// four column sets, the awards, the rounds played and the weapon supplies.
// Plain values: the page draws them, the tests read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::app {
struct RoundReport;
struct Statistics;
class RoundSeries;
}  // namespace kx::app

namespace kx::client::results {

struct SupplyPreview;

// A team of the finished match: its name and its TeamId.
struct ReportTeam {
    std::string name;
    std::uint64_t team = 0;
    friend bool operator==(const ReportTeam&, const ReportTeam&) = default;
};

namespace report {

struct Column {
    std::string label;
    float width = 0.0f;  // menu units; 0 shares what the fixed columns leave
    bool right = false;
    bool flexible() const { return width <= 0.0f; }
    friend bool operator==(const Column&, const Column&) = default;
};

// A section heading (one text across the row) or a row of cells.
struct Line {
    bool heading = false;
    std::vector<std::string> cells;            // one text for a heading
    std::optional<std::size_t> team_position;  // index among the match's teams
    friend bool operator==(const Line&, const Line&) = default;
};

struct Table {
    std::vector<Column> columns;
    std::vector<Line> lines;
    std::string subtitle;
    std::string empty_text;
};

enum class Tab : std::uint8_t { Teams = 0, Revivo = 1, Awards = 2, Rounds = 3, Supplies = 4 };

inline constexpr std::string_view kNotRecorded = "Statistics were not recorded for this battle.";
inline constexpr std::size_t kColumnSets = 4;

// The set's name ("Combat", "Shots", "Best", "Scores") and its columns.
struct ColumnSet {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::size_t>> columns;  // header, statistic number
};
const std::array<ColumnSet, kColumnSets>& column_sets();
// One step through the sets, wrapping around both ends.
std::uint8_t step_column_set(std::uint8_t set, int step);

// The tabs shown, in order: Supplies only with stocked supplies.
std::vector<std::string_view> tab_labels(bool supplies);

}  // namespace report

// Seconds as hours, two-digit minutes and two-digit seconds, the hours
// unpadded: 59 reads "0:00:59", 3723 reads "1:02:03".
std::string report_time_text(std::int32_t seconds);
// One statistic's cell: "—" when absent, a duration for 14 and 26, else decimal.
std::string report_value_text(std::size_t statistic, const std::optional<std::int32_t>& value);
// The optional name cell, then one cell per column of the set.
std::vector<std::string> report_row_cells(const std::optional<std::string>& name, const app::Statistics& statistics,
                                          std::uint8_t column_set);

// The Teams table (or, for the Revivo tab, the kelbo table) of a report;
// `series` gives the teams' round wins.
report::Table report_statistics_table(const app::RoundReport* report, std::span<const ReportTeam> teams,
                                      const app::RoundSeries* series, bool revivo, std::uint8_t column_set,
                                      bool by_health);
report::Table report_awards_table(const app::RoundReport* report, std::span<const ReportTeam> teams);
report::Table report_rounds_table(const app::RoundSeries* series, std::span<const ReportTeam> teams,
                                  const std::optional<std::string>& series_line);
// `another_round`: the supplies say so, or the shell is off its results screen.
report::Table report_supplies_table(const SupplyPreview& supplies, bool another_round);
// A weapon count cell: "Unlimited" for a negative count.
std::string report_count_text(std::uint8_t count);

}  // namespace kx::client::results
