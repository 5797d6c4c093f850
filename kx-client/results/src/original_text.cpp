// Expanding the original result texts and the values they insert.
#include "kx/client/results/original_text.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/results/results_context.hpp"

namespace kx::client::results {
namespace {

constexpr std::string_view kUnavailable = "Unavailable";
constexpr std::string_view kNoUniqueLeader = "No unique series leader";

// The next of the three marks from `from`, found with one memchr per mark and
// remembered, so a long text is scanned once however many marks it holds.
class MarkScanner {
public:
    explicit MarkScanner(std::string_view text) : text_(text) {
        for (std::size_t i = 0; i < 3; ++i) at_[i] = find(kMarks[i], 0);
    }
    std::size_t next(std::size_t from) {
        std::size_t best = std::string_view::npos;
        for (std::size_t i = 0; i < 3; ++i) {
            if (at_[i] < from) at_[i] = find(kMarks[i], from);
            best = std::min(best, at_[i]);
        }
        return best;
    }

private:
    static constexpr char kMarks[3] = {'#', '%', '^'};
    std::size_t find(char mark, std::size_t from) const {
        if (from >= text_.size()) return std::string_view::npos;
        const void* hit = std::memchr(text_.data() + from, mark, text_.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : std::string_view::npos;
    }
    std::string_view text_;
    std::size_t at_[3] = {};
};

// Appends as much of `part` as the budget holds; false when it did not hold all.
bool append_within(std::string& line, std::string_view part, std::size_t& budget) {
    const std::string_view kept = base::utf8_prefix(part, budget);
    line.append(kept);
    budget -= kept.size();
    return kept.size() == part.size() && budget != 0;
}

std::int32_t seconds_of(std::uint32_t seconds) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(seconds, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<std::string> expand_original_text(std::string_view text, std::span<const Placeholder> values) {
    std::vector<std::string> lines(1);
    lines.back().reserve(std::min(text.size(), kOriginalTextBytes));
    std::size_t budget = kOriginalTextBytes;
    bool ended_on_line_mark = false;
    MarkScanner marks(text);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = marks.next(pos);
        const std::size_t end = at == std::string_view::npos ? text.size() : at;
        const bool whole = append_within(lines.back(), text.substr(pos, end - pos), budget);
        if (at == std::string_view::npos || !whole) break;
        const char mark = text[at];
        if (mark == '^') {
            if (lines.size() == kOriginalTextLines) {
                ended_on_line_mark = false;
                break;
            }
            lines.emplace_back();
            ended_on_line_mark = true;
            pos = at + 1;
            continue;
        }
        ended_on_line_mark = false;
        const std::size_t close = text.find(mark, at + 1);
        if (close == std::string_view::npos) {
            append_within(lines.back(), text.substr(at), budget);
            break;
        }
        if (mark == '%') {
            const std::string_view key = text.substr(at + 1, close - at - 1);
            std::string_view value = kUnavailable;
            for (const Placeholder& p : values) {
                if (p.key == key) {
                    value = p.value;
                    break;
                }
            }
            if (!append_within(lines.back(), value, budget)) break;
        }
        pos = close + 1;
    }
    if (ended_on_line_mark && lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string join_original_text(std::span<const std::string> lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) joined += '^';
        joined += lines[i];
        if (joined.size() >= kOriginalTextBytes) break;
    }
    return std::string(base::utf8_prefix(joined, kOriginalTextBytes));
}

std::string team_label(std::span<const ResultsTeam> teams, std::uint64_t team) {
    for (const ResultsTeam& t : teams)
        if (t.team == team) return std::string(base::utf8_first_characters(t.name, kTeamNameChars));
    return fmt::format("Team {}", team);
}

std::optional<std::uint64_t> decided_series_winner(const app::RoundSeries* series) {
    if (series == nullptr) return std::nullopt;
    if (const auto winner = series->winner()) return winner->value;
    return std::nullopt;
}

std::uint8_t series_state(const app::RoundSeries* series) {
    if (series == nullptr || series->mode == app::kNoSeriesMode || decided_series_winner(series)) return 2;
    return 1;
}

std::vector<std::string> series_leader_names(std::span<const ResultsTeam> teams, const app::RoundSeries* series) {
    std::vector<std::string> names;
    if (series == nullptr || series->mode == app::kNoSeriesMode || series->tallies.empty()) return names;
    std::int32_t most = std::numeric_limits<std::int32_t>::min();
    for (const app::TeamValue& t : series->tallies) most = std::max(most, t.value);
    if (most <= 0) return names;
    for (const app::TeamValue& t : series->tallies)
        if (t.value == most) names.push_back(team_label(teams, t.team.value));
    return names;
}

Placeholders result_substitutions(const ResultsContext& context) {
    const app::RoundSeries* series = context.series;
    const std::string rounds = std::to_string(series ? series->rounds.size() : 0);

    std::string winner;
    if (const auto series_winner = decided_series_winner(series)) {
        winner = team_label(context.teams, *series_winner);
    } else if (context.result.draw) {
        winner = "Draw";
    } else {
        winner = team_label(context.teams, context.result.winner);
    }

    const std::vector<std::string> leaders = series_leader_names(context.teams, series);
    std::string leader = leaders.size() == 1 ? leaders[0] : std::string(kNoUniqueLeader);

    std::string round_time(kUnavailable);
    if (series && !series->rounds.empty()) {
        const app::CompletedRound& last = series->rounds.back();
        if (last.ticks == context.result.ticks && last.report && last.report->duration)
            round_time = app::format_time(seconds_of(*last.report->duration));
    }
    std::string game_time(kUnavailable);
    if (series)
        if (const auto total = series->accumulated_report(); total && total->duration)
            game_time = app::format_time(seconds_of(*total->duration));

    return {Placeholder{"Round", rounds},         Placeholder{"Winner", std::move(winner)},
            Placeholder{"Leader", std::move(leader)}, Placeholder{"Rounds", rounds},
            Placeholder{"RoundTime", std::move(round_time)}, Placeholder{"GameTime", std::move(game_time)}};
}

}  // namespace kx::client::results
