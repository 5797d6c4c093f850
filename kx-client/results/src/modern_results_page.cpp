// The modern look's between-rounds page: each frame it picks the variant the
// shell's state asks for, hands the local results to the local results page
// (with the full report behind its "Full report"), or draws a mission's
// result with its progress save and the way back to the missions.
#include "kx/client/results/modern_results_page.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/app/round_series.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/game_lobby/series_goal.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/multiplayer/list_order.hpp"
#include "kx/client/results/hotseat_status_page.hpp"
#include "kx/client/results/modern_results_memory.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/results_page.hpp"
#include "kx/client/results/results_shell.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::results {
namespace {

using menu::MenuFrame;
using menu::MenuTextStyle;

constexpr ui::Color32 kModernCrimson{138, 13, 34, 255};
constexpr ui::Color32 kModernBrown{107, 58, 18, 255};
constexpr std::uint8_t kCuePress = 1;
constexpr std::uint8_t kCueBack = 2;
// Also compared with the shell's notice in save_status_text, so a leftover saving text is not
// mistaken for the reason of a failure. The two wordings must stay equal.
constexpr std::string_view kSavingText = "Saving completed mission progress…";

// The same session and tick pair that build_results_context uses, but without consuming the fresh
// flag. Before a result is accepted the ticks are 0.
ControlIdentity shown_identity(const ResultsShell& shell) {
    const auto& session = shell.setup.state.session;
    const std::uint64_t ticks = shell.match && shell.match->accepted ? shell.match->accepted->ticks : 0;
    return {session ? session->session.value : 0, ticks};
}

// Step 4 of the variant choice: a new variant or match starts afresh.
void note_variant(ResultsShell& shell, MenuFrame& frame, ResultsVariant variant, ControlIdentity identity) {
    ModernResultsMemory& m = shell.memory;
    // While variant and match stay the same nothing is touched, so an open report and the focus
    // survive from frame to frame. Any change closes the report and the leave confirmation and
    // forgets the old page's focus.
    if (m.shown == variant && m.shown_match == identity) return;
    m.shown = variant;
    m.shown_match = identity;
    m.leave_confirmation = false;
    m.report.open = false;
    frame.focus.clear_remembered();
    frame.focus.current.reset();
}

// ---- The local variant: the local results page over the shell's state.

menu::RoundSeries page_series(const app::RoundSeries& series) {
    // Copies the series into the page's own type. Negative tallies become 0 before the unsigned
    // cast, so -2 is shown as 0 and not as a huge count.
    menu::RoundSeries out;
    for (const auto& tally : series.tallies)
        out.standings.push_back({tally.team.value, static_cast<std::uint32_t>(std::max(tally.value, 0))});
    out.goal_kind = series.mode;
    out.goal_target = series.target;
    out.retained_rounds = static_cast<std::uint32_t>(series.rounds.size());
    return out;
}

void local_results(ResultsShell& shell, MenuFrame& frame, ui::Rect page, ControlIdentity identity) {
    // Match, runtime and accepted result are used untested here; choose_results_variant picks this
    // variant only when all three are there.
    ResultsMatch& match = *shell.match;
    hotseat_match::runtime::MatchHud hud;
    // The cast is unchecked, so the runtime's hud has to be a MatchHud. With no hud yet the
    // default one is used and the team lists come out empty.
    if (auto model = std::static_pointer_cast<const hotseat_match::runtime::MatchHud>(match.runtime->hud()))
        hud = *model;
    const ResultsContext context = build_results_context(shell, hud);
    ModernResultsMemory& m = shell.memory;
    menu::FinishedMatch& finished = m.finished;
    finished.outcome.kind = context.result.draw ? menu::ResultsOutcome::Kind::Draw : menu::ResultsOutcome::Kind::Winner;
    finished.outcome.winner = context.result.winner;
    finished.mission = false;
    finished.description = match.accepted->text;
    // The context reports fresh for one call only, so the flag is gathered into the memory and is
    // not lost by the next frame's false.
    finished.fresh = finished.fresh || context.fresh;
    finished.last_failure = context.status_text;
    finished.engine_available = context.engine_available;

    menu::ResultsSource source;
    // The source points at the memory, the match's seed text and locals of this function, so it is
    // good for this call and must not be stored.
    source.match = &finished;
    std::vector<ReportTeam> teams;
    for (const auto& t : context.teams) {
        // The page's rows carry health as well; the report gets name and team only, from a list of
        // its own in the same order.
        source.teams.push_back({t.name, t.team, t.health});
        teams.push_back({t.name, t.team});
    }
    if (context.series) source.series = page_series(*context.series);
    source.battle_seed = context.completed_seed;
    source.seed_text = &match.next_round_seed;
    source.network = match.runtime->network_match();
    source.lobby_series = &shell.network_series;
    // The callback may be empty and is called for network matches alone; otherwise the scores keep
    // their default.
    if (source.network && shell.network_scores) source.network_scores = shell.network_scores();
    source.preparation_busy = shell.preparing();
    source.resource_job_busy = !shell.worker_idle();
    source.report = &m.report;
    std::optional<menu::ResultsAction> chosen;
    // The page's choice is only noted. It is carried out after the page has returned, so the shell
    // does not change state while the page still reads it. A later choice in the same frame
    // replaces an earlier one.
    source.apply_results_action = [&](const menu::ResultsAction& action) { chosen = action; };
    source.report_page = [&](MenuFrame& f, ui::Rect rect, std::span<const menu::TeamRow>,
                             const std::optional<std::string>& series_line) {
        std::optional<std::string> line = series_line;
        if (context.series) {
            const auto played = context.series->rounds.size();
            // Adds the rounds played to the line: three rounds after a goal text give "… · 3
            // rounds played", and one round without a goal text gives "1 round played".
            line = fmt::format("{}{}{} {} played", series_line.value_or(""), series_line ? " · " : "", played,
                               played == 1 ? "round" : "rounds");
        }
        results_report_page(shell, f, rect, teams, identity, line);
    };
    // Kept from before the call, as opening can only be told by comparing the two states. The
    // scroll position is reset on that change alone, so it holds while the report stays open.
    const bool was_open = m.report.open;
    menu::ordinary_results_page(source, frame, page, identity);
    // "Full report" opened it: the report starts on Teams with the Combat columns.
    if (m.report.open && !was_open) m.report_scroll = menu::MenuScroll{};
    if (chosen) shell.continue_action(frame.ui.ctx(), *chosen);
}

// ---- The mission variant.

MissionResultInputs mission_inputs(const ResultsShell& shell) {
    const desktop::MissionState& m = shell.missions;
    MissionResultInputs in;
    // The attempt's number, or 0 without one, stands in until an outcome names its own mission;
    // mission_result_title turns 0 into a plain title.
    in.mission = m.attempt ? m.attempt->mission : 0;
    // Both the flag and the outcome are needed. Until then the inputs keep their default outcome
    // and saved stays unset.
    if (!m.outcome_available || !m.last_outcome) return in;
    std::visit(base::Overloaded{
                   [&](const missions::MissionWon& won) {
                       in.outcome = MissionResultInputs::Outcome::Won;
                       in.has_next = won.update.has_next;
                       in.next_mission = won.update.next_mission;
                       in.mission = won.update.won_mission;
                   },
                   [&](const missions::MissionNotCompleted& lost) {
                       in.outcome = MissionResultInputs::Outcome::Failed;
                       in.mission = lost.mission;
                   },
               },
               *m.last_outcome);
    // The write is reported once the saved progress was applied: the update
    // it carried is no longer pending.
    in.saved = in.outcome == MissionResultInputs::Outcome::Won && !m.pending_update;
    return in;
}

bool save_running(const ResultsShell& shell) { return shell.saving_mission_progress(); }

// The save's state under the body: nothing once saved; the running save's
// text; after a failure the reason the save gave.
std::string save_status_text(const ResultsShell& shell, const MissionResultInputs& in) {
    // An empty text makes mission_result leave out the status line along with its space.
    if (in.outcome != MissionResultInputs::Outcome::Won || in.saved) return {};
    if (save_running(shell)) return std::string(kSavingText);
    // A refused start words the whole sentence itself; a failed job gives
    // only its reason.
    constexpr std::string_view kRefused = "Mission won. ";
    const std::string& notice = shell.mission_notice;
    // A saving text found while no save is running is stale and gives no reason, so the plain
    // sentence is used, as it is for an empty notice.
    if (notice.empty() || notice == kSavingText) return "Progress was not saved.";
    // The body already tells of the win, so the prefix is cut: "Mission won. Try again." becomes
    // "Try again."
    if (notice.starts_with(kRefused)) return notice.substr(kRefused.size());
    // A bare reason is completed to a sentence: "disk full" becomes "Progress was not saved: disk
    // full".
    return fmt::format("Progress was not saved: {}", notice);
}

// Back to the missions page, through the shell's return to the setup in
// force before the mission.
void return_to_missions(ResultsShell& shell) { shell.return_to_setup(); }

void mission_result(ResultsShell& shell, MenuFrame& f, ui::Rect page) {
    const float u = f.u;
    const ui::Painter& painter = f.ui.painter();
    const MissionResultInputs in = mission_inputs(shell);
    const MissionResultText text = mission_result_text(in);
    const bool won = in.outcome == MissionResultInputs::Outcome::Won;

    // A pending outcome gets the grey picture too, as only a win picks the coloured one. If the
    // art is not loaded the page goes without a background.
    if (const auto art = shell.art.find(won ? "s262" : "s262grey"); art != shell.art.end())
        painter.image(art->second.texture.id(), page, ui::Rect{{0, 0}, {1, 1}}, ui::Color32{255, 255, 255, 255});

    const float width = std::min(36.0f * u, page.width());
    // The panel is shrunk by 1.6 on each side further down, hence 3.2 here. Text must be measured
    // at the width it is painted with, or it would wrap differently and the height would be off.
    const float inner_w = width - 3.2f * u;
    const std::string status = save_status_text(shell, in);
    const bool waits = shell.missions.pending_update.has_value();
    const bool idle = !save_running(shell) && shell.worker_idle();
    // The height is added up before painting because the panel lies under the text. Each term
    // repeats a step of y below: 1.4 for the title, 3.2 for the heading, the body and 0.8. Change
    // the two together.
    float h = 1.4f * u + 3.2f * u + menu::measure_menu_paragraph(f.ui.ctx(), text.body, 0.95f * u, inner_w) + 0.8f * u;
    if (!status.empty()) h += menu::measure_menu_paragraph(f.ui.ctx(), status, 0.8f * u, inner_w) + 0.6f * u;
    // Each button row takes 3.2: the retry row if an update waits, the main row always, and the
    // way back only beside a next mission.
    h += (waits ? 3.2f * u : 0.0f) + 3.2f * u + (in.has_next && won ? 3.2f * u : 0.0f);
    // Adds the margins at top and bottom and stops at the page's height. A saved win with a next
    // mission comes to 15.0 u plus the body: 1.4 + 3.2 + 0.8 + 6.4 + 3.2.
    const ui::Vec2 size{width, std::min(h + 3.2f * u, page.height())};
    const ui::Rect panel = ui::Rect::from_min_size(page.center() - size * 0.5f, size);
    menu::paint_menu_paper_panel(painter, panel, 47, u, f.animations.high_contrast);
    const ui::Rect inner = panel.shrink(1.6f * u);
    float y = inner.min.y;

    menu::paint_menu_text(painter, text.title, MenuTextStyle::display(kModernCrimson), inner.min.x, y, u);
    // Painted text is not a widget in itself, so each piece is registered as a label with its
    // rectangle and wording.
    menu::register_menu_widget(f.ui, ui::Id::from_text("menu-results-mission-title"),
                               {{inner.min.x, y}, {inner.max.x, y + 1.2f * u}}, ui::WidgetType::Label, text.title,
                               true);
    y += 1.4f * u;
    // Starts from 2.4 and fits the heading to the inner width, so a long one such as the final
    // mission's stays on the panel.
    const float heading =
        menu::fit_menu_text_size(f.ui.ctx(), text.heading, MenuTextStyle::title(), 2.4f * u, inner.width());
    menu::paint_menu_text(painter, text.heading, MenuTextStyle::title(), inner.min.x, y, heading);
    menu::register_menu_widget(f.ui, ui::Id::from_text("menu-results-mission-heading"),
                               {{inner.min.x, y}, {inner.max.x, y + 2.8f * u}}, ui::WidgetType::Label, text.heading,
                               true);
    y += 3.2f * u;
    const float body_h =
        menu::paint_menu_paragraph(painter, text.body, kModernBrown, inner.min.x, y, inner.width(), 0.95f * u);
    menu::register_menu_widget(f.ui, ui::Id::from_text("menu-results-mission-body"),
                               {{inner.min.x, y}, {inner.max.x, y + body_h}}, ui::WidgetType::Label, text.body, true);
    y += body_h + 0.8f * u;
    if (!status.empty()) {
        const float sh =
            menu::paint_menu_paragraph(painter, status, kModernBrown, inner.min.x, y, inner.width(), 0.8f * u);
        menu::register_menu_widget(f.ui, ui::Id::from_text("menu-results-save-status"),
                                   {{inner.min.x, y}, {inner.max.x, y + sh}}, ui::WidgetType::Label, status, true);
        y += sh + 0.6f * u;
    }

    // Each call draws a row 2.6 high and moves y by 3.2, leaving a gap of 0.6. The calls therefore
    // have to run in the order the rows appear, and a disabled row still takes its place but never
    // counts as activated.
    const auto button = [&](std::string_view id, std::string_view label, bool enabled) {
        const menu::MenuInteraction in_row = menu::menu_option_row(
            f, ui::Id::from_text(id), {{inner.min.x, y}, {inner.max.x, y + 2.6f * u}}, label, 2, enabled);
        y += 3.2f * u;
        return in_row.activated && enabled;
    };
    // The test for a waiting update comes first, so without one the row is neither drawn nor given
    // space, matching the height worked out above.
    const bool retry = waits && button("menu-results-retry-save", "Retry saving progress", idle);
    const bool next = won && in.has_next;
    // One id for both labels, so the main button keeps its identity when its wording changes. It
    // stays enabled during a save, as does the way back.
    const bool proceed = button("menu-results-mission-continue", next ? "Next mission" : "Back to missions", true);
    const bool back = next && button("menu-results-mission-back", "Back to missions", true);
    menu::remember_focus_order(f, ui::Id::from_text("menu-results-mission-continue"));
    f.prompts = {{0, "Select"}, {1, "Missions"}};

    // Retry comes before the main button and that before the way back. Each branch returns or ends
    // the function, so one frame carries out one action at most.
    if (retry) {
        f.cues.push_back(kCuePress);
        if (shell.missions.pending_update && idle) shell.start_mission_progress_save();
        return;
    }
    if (proceed) {
        f.cues.push_back(kCuePress);
        desktop::MissionState& m = shell.missions;
        // Only a different mission within 1 to 45 replaces the selection, and the preparation and
        // the start flag go with it because they belonged to the old one. If the next mission is
        // already selected its preparation is kept.
        if (next && in.next_mission >= 1 && in.next_mission <= 45 && in.next_mission != m.selected) {
            m.selected = in.next_mission;
            m.prepared.reset();
            m.start_after_prepare = false;
        }
        return_to_missions(shell);
        return;
    }
    // The back key is ignored while a modal is open. Its flag is cleared once used, so the press
    // is not acted on again elsewhere.
    if (back || (f.focus.back && !f.modal_open)) {
        f.focus.back = false;
        f.cues.push_back(kCueBack);
        return_to_missions(shell);
    }
}

}  // namespace

ResultsVariant choose_results_variant(const desktop::HotseatRuntime* runtime, bool accepted, const shell::Shell& setup,
                                      bool mission) {
    // The tests run in order of rank: a replay hides the page altogether, then the shell must be
    // on its results page, and a mission attempt wins over local results.
    if (runtime && runtime->action_replay_status().shown) return ResultsVariant::None;
    // This build holds no network session, so the network variant is never chosen.
    if (setup.page != shell::ShellPage::Results) return ResultsVariant::None;
    if (mission) return ResultsVariant::MissionResult;
    // Local results wait for an accepted result, which local_results reads without testing.
    if (runtime && accepted && setup.state.session) return ResultsVariant::LocalResults;
    return ResultsVariant::None;
}

ResultsVariant choose_results_variant(const ResultsShell& shell) {
    // Reduces the shell to the plain values the other overload takes; a missing match gives a null
    // runtime and no accepted result.
    return choose_results_variant(shell.match ? shell.match->runtime : nullptr, shell.match && shell.match->accepted,
                                  shell.setup, shell.missions.attempt.has_value());
}

void results_between_rounds(ResultsShell& shell, menu::MenuFrame& frame, ui::Rect page) {
    const ResultsVariant variant = choose_results_variant(shell);
    if (variant == ResultsVariant::None) return;
    const ControlIdentity identity = shown_identity(shell);
    // Must run before the page is drawn, so that a new match does not start with the last one's
    // open report or focus.
    note_variant(shell, frame, variant, identity);
    switch (variant) {
        case ResultsVariant::LocalResults: local_results(shell, frame, page, identity); break;
        case ResultsVariant::MissionResult:
            // The mission variant has no report, so the flag is cleared each frame and not just on
            // a change of variant.
            shell.memory.report.open = false;
            mission_result(shell, frame, page);
            break;
        default: break;
    }
}

std::string mission_result_title(std::uint8_t mission) {
    // Numbers outside 1 to 45 get no tier or number; this covers the 0 used without an attempt.
    // Mission 16 gives "MEDIUM · MISSION 16".
    if (mission < 1 || mission > 45) return "MISSION";
    const std::string_view tier = mission <= 15 ? "BEGINNER" : mission <= 30 ? "MEDIUM" : "EXPERT";
    return fmt::format("{} · MISSION {}", tier, mission);
}

MissionResultText mission_result_text(const MissionResultInputs& in) {
    MissionResultText t;
    t.title = mission_result_title(in.mission);
    switch (in.outcome) {
        case MissionResultInputs::Outcome::Pending:
            t.heading = "Mission over";
            t.body = "Waiting for the mission's result…";
            break;
        case MissionResultInputs::Outcome::Failed:
            t.heading = "Mission failed";
            t.body = "Progress is unchanged. Try the mission again from Missions.";
            break;
        case MissionResultInputs::Outcome::Won:
            // has_next picks both the heading and the body, and next_mission is read only when it
            // is set.
            t.heading = in.has_next ? "Mission complete!" : "Final mission complete!";
            t.body = in.has_next ? fmt::format("Mission {} is unlocked.", in.next_mission)
                                 : std::string("You have won all 45 missions.");
            // Appended to either body: "Mission 8 is unlocked. Your progress is saved." While the
            // update is pending the separate status line speaks instead.
            if (in.saved) t.body += " Your progress is saved.";
            break;
    }
    return t;
}

std::vector<RoundVictoryRow> sorted_victory_rows(std::vector<RoundVictoryRow> rows) {
    // The sort is stable, so rows the comparison holds equal keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [](const RoundVictoryRow& a, const RoundVictoryRow& b) {
        return multiplayer::team_row_before({a.name, a.wins}, {b.name, b.wins}, true);
    });
    return rows;
}

std::vector<bool> highlighted_victory_rows(std::span<const RoundVictoryRow> rows) {
    // Stays 0 if no row has wins, and then nothing is highlighted, so a series without a victory
    // has no leader.
    std::uint8_t best = 0;
    for (const auto& r : rows)
        if (r.wins) best = std::max(best, *r.wins);
    std::vector<bool> out;
    // Ties are all marked: wins of 2, 2 and 1 give true, true, false. A row without a wins value
    // never equals the best. The result runs parallel to the rows, one entry each.
    for (const auto& r : rows) out.push_back(best > 0 && r.wins == best);
    return out;
}

std::string victories_series_line(const SeriesStanding& s) {
    std::string goal = game_lobby::series_goal_text(
        {.winner = s.winner, .victories_required = s.victories_required, .rounds_missed = s.missed_rounds});
    // With a winner the rounds played are left out and the line tells what the next round will do.
    if (s.winner) return goal + ". The next round starts a new series.";
    // Before the first round the goal stands alone; after it the line ends in "1 round played" or
    // "2 rounds played".
    if (s.rounds_played > 0)
        goal += fmt::format(" · {} {} played", s.rounds_played, s.rounds_played == 1 ? "round" : "rounds");
    return goal;
}

}  // namespace kx::client::results
