// The round details column, top to bottom: the results faces' notes, the
// action-replay review, the competition save status and its retry, the
// supplies, the series scoring and wins, the accumulated health accounting,
// the round history and the running match's committed descriptions.
#include "kx/client/results/round_details.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/app/history_lines.hpp"
#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/results/observed_grid.hpp"
#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/results/results_shell.hpp"
#include "kx/client/results/round_supplies_panel.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

// Writes the round details as a column of labels, grids and one retry button, each drawn into the
// region in call order. round_details_panel collects team names from the match HUD once and hands
// them to the series sections, which turn team ids into text through name_of. The sections read
// the series held in the shell's setup, and they are skipped as a group when there is none. The
// direct action taken here is saving team statistics again.
constexpr std::size_t kNotesBytes = 512;
// Leaves three bytes for the dots: 509 + 3 = 512, the limit above.
constexpr std::size_t kNotesCut = 509;

using Names = std::vector<std::pair<app::TeamId, std::string>>;

// Linear search where the first match wins. A team that is not in the list, or any team when there
// was no HUD, is shown by its number, such as "Team 3".
std::string name_of(const Names& names, app::TeamId team) {
    for (const auto& [id, name] : names)
        if (id == team) return name;
    return fmt::format("Team {}", team.value);
}

ui::Response label(ui::Ui& ui, std::string text) { return ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

void details_polite(ui::Ui& ui, const ui::Response& r) {
    ui.ctx().edit_accessible_node(r.id, [](ui::AccessNode& n) { n.live = ui::Live::Polite; });
}

void font_notes(ui::Ui& ui) {
    std::vector<std::optional<std::string>> faces;
    // Faces without a note are passed on as empty optionals, which joined_font_notes skips. If no
    // face has a note, no label is created.
    for (const frontend::ResolvedFace& face : frontend::results_fonts()) faces.push_back(face.note);
    const std::string notes = joined_font_notes(faces);
    if (notes.empty()) return;
    const ui::Response r = label(ui, notes);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
        n.label = "Results typography status";
        n.value = notes;
    });
}

void competition_status(ui::Ui& ui, ResultsShell& shell) {
    // The status can be shown on its own; the retry button below depends only on awaiting_save.
    if (!shell.competition.status.empty()) details_polite(ui, label(ui, shell.competition.status));
    if (!shell.competition.awaiting_save) return;
    const bool was_enabled = ui.enabled();
    // The button is disabled while the worker is busy. The earlier state is combined in, so a
    // disabled column stays disabled, and it is restored right after the button so the following
    // sections are unaffected.
    ui.set_enabled(was_enabled && shell.worker_idle());
    const ui::Response r = ui::Button(ui::WidgetText("Retry saving team statistics")).ui(ui);
    ui.set_enabled(was_enabled);
    if (r.clicked) shell.save_team_statistics();
}

// The scoring line, each tally and the decided winner.
void series_section(ui::Ui& ui, const app::RoundSeries& series, const Names& names) {
    std::string line;
    // Mode 1 is the one that reads the target, with the singular for one: a target of 1 gives
    // "first to 1 win", 3 gives "first to 3 wins". Any other mode than 0, 1 or 2 returns early, so
    // neither tallies nor a winner are listed.
    switch (series.mode) {
        case 0: line = "Series: first to 2 wins"; break;
        case 1: line = fmt::format("Series: first to {} {}", series.target, series.target == 1 ? "win" : "wins"); break;
        case 2: line = "Mission: one completed win"; break;
        default:
            label(ui, "Round history is retained. Series scoring is unavailable for this profile.");
            return;
    }
    label(ui, std::move(line));
    for (const app::TeamValue& t : series.tallies)
        label(ui, fmt::format("{} · Series wins: {}", name_of(names, t.team), t.value));
    if (const auto winner = app::series_winner(series)) details_polite(ui, label(ui, fmt::format("Series winner: {}", name_of(names, *winner))));
}

void health_accounting(ui::Ui& ui, const app::RoundSeries& series, const Names& names) {
    // Totals may be absent although rounds exist, and the text then says so. With no rounds at all
    // only the count of zero is shown.
    if (const auto totals = series.observed_damage_totals()) {
        label(ui, "Accumulated observed health accounting");
        observed_statistics_grid(ui, {false, 0}, *totals, names);
    } else if (!series.rounds.empty()) {
        label(ui, "Accumulated observed health accounting is unavailable for this history.");
    }
    label(ui, fmt::format("Completed rounds: {}", series.rounds.size()));
}

void history(ui::Ui& ui, const app::RoundSeries& series, const Names& names) {
    for (const app::HistoryLine& line : app::history_lines(series, names)) {
        label(ui, fmt::format("Round {}: {} · Seed {}", line.round_number, line.outcome, line.resolved_seed));
        // Health and damage are optional for each line, so a round may show its outcome and seed
        // alone. The grid is keyed by round number here, while the accumulated grid uses {false,
        // 0}, which keeps the two kinds apart.
        if (line.health)
            for (const app::TeamValue& t : *line.health)
                label(ui, fmt::format("{} · Remaining health: {}", name_of(names, t.team), t.value));
        if (line.damage) observed_statistics_grid(ui, {true, line.round_number}, *line.damage, names);
    }
}

}  // namespace

// Joins the notes that are present with single spaces: "A", nothing, "B" gives "A B". A result of
// exactly 512 bytes is kept whole; a longer one is cut on a UTF-8 boundary to at most 509 bytes
// before the dots are added.
std::string joined_font_notes(std::span<const std::optional<std::string>> notes) {
    std::string joined;
    for (const auto& note : notes) {
        if (!note) continue;
        if (!joined.empty()) joined += ' ';
        joined += *note;
    }
    if (joined.size() > kNotesBytes) joined = std::string(base::utf8_prefix(joined, kNotesCut)) + "...";
    return joined;
}

void round_details_panel(bool end_handled, ResultsShell& shell, const hotseat_match::runtime::MatchHud* hud,
                         ui::Ui& region) {
    Names names;
    // A null HUD leaves the list empty, and the sections then fall back to numbered teams.
    if (hud)
        for (const auto& bar : hud->team_bars) names.emplace_back(app::TeamId{bar.identity}, bar.name);

    font_notes(region);
    // The review is drawn only while the end has not been handled and a review callback is set.
    if (!end_handled && shell.review_panel) (void)shell.review_panel(region);
    competition_status(region, shell);
    round_supplies_panel(region, shell.setup);
    if (const auto& series = shell.setup.state.series) {
        series_section(region, *series, names);
        health_accounting(region, *series, names);
        history(region, *series, names);
    }
    if (shell.match) shell.committed_descriptions(region);
}

}  // namespace kx::client::results
