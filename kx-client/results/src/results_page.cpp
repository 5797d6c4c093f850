// The ordinary round's results page: the continuation rules, the team rows
// and series line, the results card, the "What next?" panel and the one
// action a frame hands on.
#include "kx/client/results/results_page.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/game_lobby/series_goal.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {
namespace {

constexpr ui::Color32 kCrimson{138, 13, 34, 255};
constexpr ui::Color32 kBrown{107, 58, 18, 255};
constexpr ui::Color32 kDarkBrown{58, 26, 8, 255};
constexpr ui::Color32 kWinnerHighlight{255, 207, 63, 115};
constexpr ui::Color32 kRowStripe{226, 198, 106, 89};
// Colours go by row position, not by team id, and repeat after six: the seventh row has the first
// colour again.
constexpr ui::Color32 kSwatches[6] = {{0xe8, 0x31, 0x3f, 255}, {0x2f, 0x7f, 0xe6, 255}, {0x3f, 0xb2, 0x4b, 255},
                                      {0xe8, 0xb5, 0x1f, 255}, {0xa2, 0x4f, 0xe0, 255}, {0x22, 0xb8, 0xb8, 255}};

// The result points into the shell's own team list, so it must not outlive a change to that list.
// It is null when no summary team has the id, and callers have a fallback wording for that.
const SummaryTeam* summary_team(const ResultsSource& shell, std::uint64_t id) {
    for (const auto& t : shell.teams) {
        if (t.team_id == id) return &t;
    }
    return nullptr;
}

// An absent standing is kept apart from zero wins, because the card paints a dash for the one and
// "0" for the other.
std::optional<std::uint32_t> wins_in(std::span<const SeriesStanding> standings, std::uint64_t id) {
    for (const auto& s : standings) {
        if (s.team_id == id) return s.wins;
    }
    return std::nullopt;
}

// Kind 0 has a fixed goal of two wins, kind 1 takes its goal from goal_target, and kind 2 is
// settled by a single win. With kind 1 and a target of 3, two wins do not decide and three do.
// Other kinds are never decided. The wording in local_series_line has to agree with these
// thresholds.
bool decides(const RoundSeries& series, std::uint32_t wins) {
    switch (series.goal_kind) {
        case 0: return wins >= 2;
        case 1: return wins >= series.goal_target;
        case 2: return wins >= 1;
        default: return false;
    }
}

// The rows of the summary teams with the given standings.
std::vector<TeamRow> rows_from(const ResultsSource& shell, const std::vector<SeriesStanding>* standings) {
    std::vector<TeamRow> rows;
    const ResultsOutcome& outcome = shell.match->outcome;
    for (const auto& t : shell.teams) {
        TeamRow row{t.name, t.health, std::nullopt, false};
        // With null standings each row keeps an empty win count, which makes the card leave out
        // its Wins column.
        if (standings) row.wins = wins_in(*standings, t.team_id);
        row.winner = outcome.kind == ResultsOutcome::Kind::Winner && outcome.winner == t.team_id;
        rows.push_back(std::move(row));
    }
    return rows;
}

// A decided series names its winner, taking the first standing that meets the goal; otherwise the
// line states the goal. Kind 2 has no goal wording, so it gives no line until some team has won.
std::optional<std::string> local_series_line(const ResultsSource& shell, const RoundSeries& series) {
    for (const auto& s : series.standings) {
        if (!decides(series, s.wins)) continue;
        const SummaryTeam* team = summary_team(shell, s.team_id);
        return fmt::format("{} wins the series", team ? team->name : std::string("A team"));
    }
    // The 2 repeats the threshold in decides, so the two must change together.
    if (series.goal_kind == 0) return fmt::format("First to {} wins takes the series", 2);
    if (series.goal_kind == 1 && series.goal_target == 1) return std::string("First to 1 win takes the series");
    if (series.goal_kind == 1) return fmt::format("First to {} wins takes the series", series.goal_target);
    return std::nullopt;
}

// The lobby's goal line of a network series after this round's credit.
std::optional<std::string> network_goal_text(const NetworkSeries& credited) {
    // Without a champion, a gap in the record or a set goal there is nothing to say, and the card
    // then reserves no height for the line.
    if (!credited.champion && !credited.incomplete && !credited.goal_set) return std::nullopt;
    return game_lobby::series_goal_text(
        {.winner = credited.champion, .victories_required = credited.goal, .rounds_missed = credited.incomplete});
}

using Status = ResultsControl::Status;

// A failed attempt allows actions just as an idle record does, which is what makes a retry
// possible; pending and done do not.
bool status_allows_actions(const ResultsControl& c) {
    return c.status == Status::Idle || c.status == Status::NextRoundFailed || c.status == Status::RematchFailed;
}

// The pointer refers into the control passed in and is good only while that control lives. Null
// means there is no failure to show, whatever text the field may still hold.
const std::string* failure_text(const ResultsControl& c) {
    return c.status == Status::NextRoundFailed || c.status == Status::RematchFailed ? &c.failure : nullptr;
}

ResultsControl fresh_control(ResultsOwner owner) { return results::fresh_results_control_record(owner); }

// The per-frame state of the page, shared by its drawing steps.
struct Page {
    ResultsSource& shell;
    MenuFrame& frame;
    ui::Rect rect;
    ResultsOwner owner;
    // This is the frame's working copy. Changing it does not change the stored record until it is
    // claimed, and hand_on_action reads the stored one again.
    ResultsControl control;
    // Holds the reason a new round can't be started; empty means that no such reason applies.
    std::optional<std::string> blocking;
    std::vector<TeamRow> rows;
    std::optional<std::string> series_line;
    std::uint32_t round = 0;
    std::string headline;
    bool local = true;
    bool rematch_enabled = false;
    bool leave_enabled = false;
    float u = 16.0f;
};

// The height is the sum of the steps by which paint_results_card moves down, so a change of
// spacing in one must be made in the other. For two teams without a series line it is 14.7u plus
// the description, with another 3.2u for the margins, and at most the page height.
ui::Rect results_card_rect(const Page& p, float panel_width) {
    const float u = p.u, margin = 1.6f * u;
    const ui::Rect& r = p.rect;
    // The card takes what the panel leaves, less a gap of 2.5% of the page width between them.
    const float card_right = r.max.x - panel_width - 0.025f * r.width();
    const float inner_w = card_right - r.min.x - 2 * margin;
    float h = 1.4f * u + 1.4f * u + 1.1f * u + 0.6f * u + 3.0f * u + 0.6f * u;
    h += measure_menu_paragraph(p.frame.ui.ctx(), p.shell.match->description, 0.9f * u, inner_w);
    h += 0.6f * u + 1.2f * u + 2.4f * u * static_cast<float>(p.rows.size());
    if (p.series_line) h += 0.6f * u + 1.6f * u;
    return {r.min, {card_right, r.min.y + std::min(h + 2 * margin, r.height())}};
}

void paint_results_card(Page& p, ui::Rect card) {
    MenuFrame& f = p.frame;
    ui::Ui& ui = f.ui;
    const ui::Painter& painter = ui.painter();
    const float u = p.u, margin = 1.6f * u;
    paint_menu_paper_panel(painter, card, 47, u, f.animations.high_contrast);
    const ui::Rect inner = card.shrink(margin);
    float y = inner.min.y;

    paint_heard_menu_caps(ui, ui::Id::from_text("menu-results-round"),
                          p.round == 0 ? std::string("Battle over") : fmt::format("Round {}", p.round), kCrimson,
                          {inner.min.x, y}, u);
    y += 1.4f * u + 1.4f * u + 1.1f * u + 0.6f * u;

    const ui::Rect band{{inner.min.x, y}, {inner.max.x, y + 3.0f * u}};
    const float size = fit_menu_text_size(ui.ctx(), p.headline, MenuTextStyle::title(), 2.6f * u, inner.width());
    const ui::Vec2 hs = measure_menu_text(ui.ctx(), p.headline, MenuTextStyle::title(), size);
    // Subtracting half the measured height centres the headline in its band, whatever size the
    // fitting step chose.
    paint_menu_text(painter, p.headline, MenuTextStyle::title(), inner.min.x, band.center().y - hs.y / 2, size);
    register_menu_widget(ui, ui::Id::from_text("menu-results-outcome"), band, ui::WidgetType::Label, p.headline, true);
    y = band.max.y + 0.6f * u;

    if (!p.shell.match->description.empty()) {
        y += paint_heard_menu_paragraph(ui, ui::Id::from_text("menu-results-description"), p.shell.match->description,
                                        kBrown, inner.min.x, y, inner.width(), 0.9f * u);
    }
    y += 0.6f * u;

    // One row with a win count is enough to bring in the column for all of them. The health
    // figures then move 5.5u to the left to make room.
    const bool wins_column = std::ranges::any_of(p.rows, [](const TeamRow& r) { return r.wins.has_value(); });
    const float health_right = wins_column ? inner.max.x - 5.5f * u : inner.max.x;
    const auto column_head = [&](std::string_view caption, float x) {
        // The caption is part of the id, so the headings that share this helper stay distinct from
        // one another.
        paint_heard_menu_caps(ui, ui::Id::from_pair("menu-results-column", caption), caption, kBrown, {x, y}, u);
    };
    column_head("Team", inner.min.x + 1.4f * u);
    if (wins_column) column_head("Wins", align_menu_caps_right(f, "Wins", inner.max.x));
    column_head("Health", align_menu_caps_right(f, "Health", health_right));
    y += 1.2f * u;

    for (std::size_t i = 0; i < p.rows.size(); ++i) {
        const TeamRow& row = p.rows[i];
        const ui::Rect r{{inner.min.x, y}, {inner.max.x, y + 2.4f * u}};
        // The inset of 0.15u at top and bottom leaves 0.3u of paper between neighbouring bands,
        // while the rows themselves still touch.
        const ui::Rect band_rect{{r.min.x, r.min.y + 0.15f * u}, {r.max.x, r.max.y - 0.15f * u}};
        // The highlight takes precedence over the stripe: if the second row won, it gets only the
        // winner's colour.
        if (row.winner) {
            paint_filled_polygon(painter, rounded_rect_points(band_rect, 0.5f * u), MenuFill::solid(kWinnerHighlight));
        } else if (i % 2 == 1) {
            paint_filled_polygon(painter, rounded_rect_points(band_rect, 0.5f * u), MenuFill::solid(kRowStripe));
        }
        const float cy = r.center().y;
        const ui::Rect swatch{{r.min.x + 0.4f * u, cy - 0.7f * u}, {r.min.x + 0.9f * u, cy + 0.7f * u}};
        paint_filled_polygon(painter, rounded_rect_points(swatch, 0.25f * u), MenuFill::solid(kSwatches[i % 6]));
        // The winner's star is a mark of its own after the name, which the
        // row's node reads as "winner".
        const auto name_style = MenuTextStyle::display(kDarkBrown);
        const ui::Vec2 ns = measure_menu_text(ui.ctx(), row.name, name_style, 1.05f * u);
        paint_menu_text(painter, row.name, name_style, r.min.x + 1.4f * u, cy - ns.y / 2, 1.05f * u);
        if (row.winner) {
            // Measuring the name with two trailing spaces gives the star its gap, in proportion to
            // the text size.
            const float star = measure_menu_text(ui.ctx(), row.name + "  ", name_style, 1.05f * u).x;
            paint_menu_text(painter, "★", name_style, r.min.x + 1.4f * u + star, cy - ns.y / 2, 1.05f * u);
        }
        const std::string health = fmt::format("{}", row.health);
        const auto health_style = MenuTextStyle::body(kDarkBrown);
        const ui::Vec2 hsz = measure_menu_text(ui.ctx(), health, health_style, u);
        // Figures are right-aligned by subtracting their measured width, so 5 and 100 end at the
        // same edge.
        paint_menu_text(painter, health, health_style, health_right - 0.4f * u - hsz.x, cy - hsz.y / 2, u);
        if (wins_column) {
            const std::string wins = row.wins ? fmt::format("{}", *row.wins) : std::string("—");
            const auto wins_style = MenuTextStyle::display(kCrimson);
            const ui::Vec2 ws = measure_menu_text(ui.ctx(), wins, wins_style, 1.15f * u);
            paint_menu_text(painter, wins, wins_style, inner.max.x - 0.4f * u - ws.x, cy - ws.y / 2, 1.15f * u);
        }
        // The label gathers what the row paints piece by piece into one text, such as "Red, health
        // 40, 2 round wins, winner". Wins are left out when there is no count, where the painting
        // shows a dash.
        std::string label = fmt::format("{}, health {}", row.name, row.health);
        if (row.wins) label += fmt::format(", {} round wins", *row.wins);
        if (row.winner) label += ", winner";
        register_menu_widget(ui, ui::Id::with_number("menu-results-team", i), r, ui::WidgetType::Label, label, true);
        y = r.max.y;
    }
    if (p.series_line) {
        y += 0.6f * u;
        // The series rule is read out as it is painted, where the rows end.
        paint_heard_menu_text(ui, ui::Id::from_text("menu-results-series"), *p.series_line,
                              MenuTextStyle::display(kCrimson), inner.min.x, y, u);
    }
}

// The message under the panel's rows, and its colour.
std::optional<std::pair<std::string, ui::Color32>> panel_message(const Page& p) {
    // The first case that applies wins: a failed attempt hides the blocking reason, and that hides
    // the match's last failure.
    if (const std::string* failed = failure_text(p.control)) return std::pair{*failed, kCrimson};
    // Only a local game shows this reason. A network game always has one, since
    // results_continuation_block never lets it continue, and it would hide the note about the
    // host.
    if (p.local && p.blocking) return std::pair{*p.blocking, kBrown};
    if (!p.shell.match->last_failure.empty()) return std::pair{p.shell.match->last_failure, kBrown};
    if (!p.local) return std::pair{std::string("The host starts the next round from the lobby."), kBrown};
    return std::nullopt;
}

struct PanelChoices {
    std::optional<ResultsAction> action;
};

// A disabled continuation row that was pressed anyway says why.
void refuse_if_pressed(Page& p, const MenuInteraction& in, bool enabled) {
    // Enabled rows are left to the caller, which acts on the activation itself. A press counts
    // only on the focused row, either by the focus activation or by pointer value 1, and only the
    // latter adds the refusal cue here.
    if (enabled || !in.focused || !(p.frame.focus.activate || in.pointer == 1)) return;
    if (in.pointer == 1) p.frame.cues.push_back(kCueRefused);
    show_menu_notice(p.frame, "Can't continue", p.blocking.value_or(""));
}

// Paints the panel from top to bottom and returns at most one action for the caller to hand on.
// Nothing is applied here except opening the report, which goes straight into the shell.
std::optional<ResultsAction> paint_next_panel(Page& p, float panel_width) {
    MenuFrame& f = p.frame;
    ui::Ui& ui = f.ui;
    const ui::Painter& painter = ui.painter();
    const float u = p.u, margin = 1.4f * u;
    // The message is settled before the layout because its wrapped height is part of the panel's
    // height.
    const auto message = panel_message(p);
    const ui::Rect& r = p.rect;
    const float inner_w = panel_width - 2 * margin;
    // These sums mirror the steps of y below and must be kept in line with them. The shared part
    // holds the heading and the two rows at the bottom; the local part adds the rematch rows, the
    // seed field and the battle seed.
    float h = 1.3f * u + 1.3f * u + 1.1f * u + 2 * (2.6f * u + 0.6f * u) + 0.6f * u;
    if (message) h += measure_menu_paragraph(ui.ctx(), message->first, 0.8f * u, inner_w) + 0.6f * u;
    if (p.local) h += 1.3f * u + 2.8f * u + 1.1f * u + 3.4f * u + 2.8f * u + 5 * 0.6f * u;
    const ui::Rect panel{{r.max.x - panel_width, r.min.y}, {r.max.x, r.min.y + std::min(h + 2 * margin, r.height())}};
    paint_menu_paper_panel(painter, panel, 53, 1.2f * u, f.animations.high_contrast);
    const ui::Rect inner = panel.shrink(margin);
    float y = inner.min.y;
    paint_heard_menu_caps(ui, ui::Id::from_text("menu-results-next-heading"), "What next?", kCrimson, {inner.min.x, y},
                          u);
    y += 1.3f * u + 1.3f * u + 1.1f * u;

    std::optional<ResultsAction> action;
    // A later call replaces an earlier one, so if several controls fire in one frame the last one
    // tested wins. Back is tested last and therefore beats a rematch. The owner travels along so
    // that the answer can be matched to its record.
    auto choose = [&](std::uint32_t code, std::uint32_t seed) { action = ResultsAction{code, seed, p.owner}; };
    const ui::Id seed_id = ui::Id::from_text("menu-results-seed");
    if (p.local) {
        // Each call moves y down past its row, so the order of the calls is the order on the page.
        auto row = [&](const char* key, const char* label, std::uint8_t look, float height) {
            const MenuInteraction in =
                menu_option_row(f, ui::Id::from_text(key), {{inner.min.x, y}, {inner.max.x, y + height}}, label, look,
                                p.rematch_enabled);
            y += height + 0.6f * u;
            refuse_if_pressed(p, in, p.rematch_enabled);
            return in.activated;
        };
        const bool next = row("menu-results-next", "Next round", 1, 3.4f * u);
        const bool same = row("menu-results-same", "Rematch, same seed", 0, 2.8f * u);
        paint_heard_menu_caps(ui, ui::Id::from_text("menu-results-seed-heading"), "Rematch with a seed", kBrown,
                              {inner.min.x, y}, u);
        y += 1.3f * u;
        // The focus is read before the field runs, so that Enter is judged by the state before the
        // edit, even if the edit itself gives up the focus.
        const bool seed_focused = ui.ctx().has_focus(seed_id);
        // Leaves 6u for the "Use seed" button on the same line, with half a unit between the two.
        const float field_right = inner.max.x - 0.5f * u - 6.0f * u;
        menu_text_edit(f, seed_id, {{inner.min.x, y}, {field_right, y + 2.8f * u}}, *p.shell.seed_text, "Seed",
                       kSeedCharLimit, false);
        const MenuInteraction use = menu_option_row(f, ui::Id::from_text("menu-results-use-seed"),
                                                    {{inner.max.x - 6.0f * u, y}, {inner.max.x, y + 2.8f * u}},
                                                    "Use seed", 3, p.rematch_enabled);
        refuse_if_pressed(p, use, p.rematch_enabled);
        y += 2.8f * u + 0.6f * u;
        paint_heard_menu_text(ui, ui::Id::from_text("menu-results-battle-seed"),
                              fmt::format("This battle's seed: {}", p.shell.battle_seed.value_or(0)),
                              MenuTextStyle::body(kBrown), inner.min.x, y, 0.75f * u);
        y += 1.1f * u + 0.6f * u;

        // These two choices carry 0 because they need no seed of their own; claim_results_control
        // compares seeds only for a chosen one.
        if (next) choose(kNextRound, 0);
        if (same) choose(kRematchSameSeed, 0);
        // Enter does not pass through an option row, so it needs its own check that a rematch is
        // allowed. Text that does not parse gives a cue and a notice but no action, and the record
        // stays as it was.
        if (use.activated || (p.rematch_enabled && enter_pressed_this_frame(ui, seed_focused))) {
            if (const auto seed = parse_decimal_seed(*p.shell.seed_text)) {
                choose(kRematchChosenSeed, *seed);
            } else {
                f.cues.push_back(kCueRefused);
                show_menu_notice(f, "Seed not accepted", "Enter a decimal rematch seed from 0 through 4294967295.");
            }
        }
    }
    // The report and back rows are painted for network games too, and depend on leave_enabled, so
    // a blocked continuation alone does not stop the player from leaving.
    const MenuInteraction report =
        menu_option_row(f, ui::Id::from_text("menu-results-report"), {{inner.min.x, y}, {inner.max.x, y + 2.6f * u}},
                        "Full report", 2, p.leave_enabled);
    y += 2.6f * u + 0.6f * u;
    const std::string back_label = p.local ? "Back to setup" : "Back to lobby";
    const MenuInteraction back =
        menu_option_row(f, ui::Id::from_text("menu-results-back"), {{inner.min.x, y}, {inner.max.x, y + 2.6f * u}},
                        back_label, 2, p.leave_enabled);
    y += 2.6f * u + 0.6f * u;
    if (message)
        paint_heard_menu_paragraph(ui, ui::Id::from_text("menu-results-message"), message->first, message->second,
                                   inner.min.x, y, inner.width(), 0.8f * u);

    // "Next round" is named only when it is both painted and enabled; otherwise it is the back
    // row, which every version of the panel has.
    remember_focus_order(f,
                         ui::Id::from_text(p.rematch_enabled && p.local ? "menu-results-next" : "menu-results-back"));
    f.prompts = {{0, "Select"}, {1, back_label}};

    // Opening the report stores this owner with it, and ordinary_results_page shows the report
    // only while the two match. The remembered focus belongs to this panel's rows, so it is
    // dropped.
    if (report.activated) {
        f.cues.push_back(kCueReport);
        *p.shell.report = ReportView{true, p.owner, 0, 0.0f, f.animations.clock};
        f.focus.clear_remembered();
    }
    // With a modal open, the back input is left alone here. Once used, the flag is cleared so that
    // the same press is not acted on again later in the frame.
    if (back.activated || (p.leave_enabled && f.focus.back && !f.modal_open)) {
        choose(kResultsBack, 0);
        f.focus.back = false;
    }
    return action;
}

// Turns a choice into a stored status and then calls the shell. Next round and rematch stay
// pending until claim_results_control brings the answer; back is done at once.
void hand_on_action(Page& p, const ResultsAction& action) {
    const ui::Context& ctx = p.frame.ui.ctx();
    ResultsControl control = read_results_control(ctx, p.owner);
    const std::uint64_t now = ctx.cumulative_frame_nr();
    // The stored record decides here, not the page's copy. At most one action passes per frame,
    // and none while an earlier one is pending or done, so a double press can't start two rounds.
    if (control.last_action_frame == now || control.pending() || control.done()) return;
    control.last_action_frame = now;
    control.failure.clear();
    if (action.code == kResultsBack) {
        control.status = Status::Done;
    } else if (action.code == kNextRound) {
        control.status = Status::NextRoundPending;
    } else {
        control.status = Status::RematchPending;
        // The code and seed are kept so that a later answer can be checked against the request it
        // belongs to.
        control.pending_code = action.code;
        control.pending_seed = action.seed;
    }
    // The pending status must be stored before the shell is called. If the callback answers at
    // once through claim_results_control, that answer would otherwise find nothing pending, and
    // this store would then overwrite the record.
    claim_results_control_owner(ctx, control);
    p.frame.cues.push_back(action.code == kResultsBack ? kCueBack : kCueConfirm);
    if (p.shell.apply_results_action) p.shell.apply_results_action(action);
}

}  // namespace

ResultsControl read_results_control(const ui::Context& ctx, ResultsOwner owner) {
    return results::load_results_control_record(ctx, owner);
}

// Settles a pending request. An answer that does not fit it is dropped without a change: with seed
// 7 pending, an answer for seed 9 is ignored, as is one for the next round. An empty failure means
// success.
void claim_results_control(const ui::Context& ctx, const ResultsAction& action, std::optional<std::string> failure) {
    ResultsControl control = read_results_control(ctx, action.owner);
    if (control.status == Status::RematchPending) {
        if (control.pending_code != action.code ||
            (action.code == kRematchChosenSeed && control.pending_seed != action.seed)) {
            return;
        }
        control.status = failure ? Status::RematchFailed : Status::Done;
    } else if (control.status == Status::NextRoundPending) {
        if (action.code != kNextRound) return;
        control.status = failure ? Status::NextRoundFailed : Status::Done;
    } else {
        return;
    }
    // A failure keeps its first 512 characters and sends the focus to the
    // retry control; either way the reference text has been answered.
    control.failure = std::string(base::utf8_first_characters(failure.value_or(""), results::kMessageChars));
    // On success the focus request is left as it was, since there is nothing to retry.
    if (failure) control.focus_request = results::focus::kRetry;
    control.reference_text.clear();
    claim_results_control_owner(ctx, std::move(control));
}

// Accepts digits with optional surrounding white space and a single leading plus: " +42 " gives
// 42, while "-1", "1 2" and "+ 5" give nothing.
std::optional<std::uint32_t> parse_decimal_seed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // The emptiness test is needed because all_of is true for an empty range, as with a lone "+".
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only digits are left by now, so this catches values too large for 32 bits: 4294967295 passes
    // and 4294967296 does not.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool series_decided(const RoundSeries& series) {
    return std::ranges::any_of(series.standings, [&](const SeriesStanding& s) { return decides(series, s.wins); });
}

// Returns the first reason against another local round, or nothing if one may start. Pending comes
// before the busy flags, so the player's own request is not reported as some other operation.
std::optional<std::string> results_continuation_block(const ResultsSource& shell, const ResultsControl& control) {
    if (control.pending()) return "The next round is being prepared.";
    const bool busy = shell.preparation_busy || shell.resource_job_busy;
    // Only this branch can allow a round; all the others return a text. A decided series is
    // reported ahead of a full history.
    if (!shell.network && shell.match->engine_available && shell.series && !busy) {
        if (series_decided(*shell.series))
            return "The series winner is decided. Return to setup to start a new series.";
        if (shell.series->retained_rounds >= kMaxRetainedRounds) {
            return "The retained round history is full. Return to setup to start another series.";
        }
        return std::nullopt;
    }
    if (busy) return "Finish the current resource operation before preparing another round.";
    if (shell.network || !shell.match->engine_available)
        return "The normal match engine is unavailable. Results are retained.";
    // What remains here is a local game with its engine available and nothing busy, but with no
    // series record.
    return "The completed round history is unavailable. Results are retained.";
}

std::vector<TeamRow> results_team_rows(const ResultsSource& shell, std::optional<std::string>* series_line,
                                       std::uint32_t* round) {
    // Both outputs are written on every path, so neither pointer may be null and no value from an
    // earlier call is left behind.
    series_line->reset();
    *round = shell.series ? shell.series->retained_rounds : 0;
    if (shell.network && shell.network_scores && shell.lobby_series) {
        // The round is credited to a copy: the lobby's own record stays as it is.
        NetworkSeries credited = *shell.lobby_series;
        // The credit comes before the round number and goal line are taken, so both already
        // include the round just finished.
        credited.credit(!shell.network_scores->missed_rounds, credited.goal, shell.network_scores->round_winner);
        *round = credited.rounds;
        *series_line = network_goal_text(credited);
        // A view that missed rounds shows no victories.
        if (credited.incomplete && !credited.champion) return rows_from(shell, nullptr);
        std::vector<SeriesStanding> standings;
        // Wins are looked up by name but passed on by team id, because rows_from matches the
        // summary teams by id.
        for (const auto& [id, name] : shell.network_scores->scored) standings.push_back({id, credited.wins_of(name)});
        return rows_from(shell, &standings);
    }
    // These cases give plain rows with no wins and no series line, though the round number set
    // above still stands.
    if (shell.network || !shell.series || shell.series->goal_kind == 255) {
        return rows_from(shell, nullptr);
    }
    *series_line = local_series_line(shell, *shell.series);
    return rows_from(shell, &shell.series->standings);
}

void ordinary_results_page(ResultsSource& shell, MenuFrame& frame, ui::Rect rect, ResultsOwner owner) {
    if (shell.match == nullptr || shell.match->mission || shell.match->outcome.kind == ResultsOutcome::Kind::None)
        return;
    const ui::Context& ctx = frame.ui.ctx();
    // The flag is taken and cleared in one step, so the work for newly arrived results happens in
    // one frame only.
    const bool fresh = std::exchange(shell.match->fresh, false);
    if (fresh) frame.focus.clear_remembered();
    Page p{shell,          frame, rect,  owner,  read_results_control(ctx, owner), {}, {}, {}, 0, {},
           !shell.network, false, false, frame.u};
    // New results under the same owner could otherwise meet a record that is already done, which
    // would keep every control disabled. A pending record is kept.
    if (fresh && p.control.done()) p.control = fresh_control(owner);
    // This follows the step above because the reason depends on the control's status.
    p.blocking = results_continuation_block(shell, p.control);
    // The record is stored in each frame that gets this far, so it carries this owner before any
    // action reads it back.
    claim_results_control_owner(ctx, p.control);

    p.rows = results_team_rows(shell, &p.series_line, &p.round);
    const ResultsOutcome& outcome = shell.match->outcome;
    if (outcome.kind == ResultsOutcome::Kind::Draw) {
        p.headline = "It's a draw";
    } else if (const SummaryTeam* winner = summary_team(shell, outcome.winner)) {
        p.headline = fmt::format("{} wins!", winner->name);
    } else {
        // Reached when the winner's id is not among the summary teams, so there is no name to
        // print.
        p.headline = "Victory!";
    }
    // An open report of this owner takes the place of the whole page. The rows and series line are
    // built before this point because the report is given them too.
    if (shell.report && shell.report->open && shell.report->owner == owner) {
        if (shell.report_page) shell.report_page(frame, rect, p.rows, p.series_line);
        return;
    }
    p.rematch_enabled = p.local && !p.blocking && status_allows_actions(p.control);
    // Leaving stays possible after a failure or while a continuation is blocked, but not while a
    // request is pending or once the record is done.
    p.leave_enabled = !p.control.pending() && !p.control.done();

    const float W = rect.width();
    // The panel takes 36% of the width, held between 18u and 26u but never more than half. With u
    // at 16, a width of 1000 gives 360; a width of 500 gives 180, raised to 288 and then cut to
    // 250.
    const float panel_width = std::min(std::clamp(0.36f * W, 18.0f * p.u, 26.0f * p.u), W / 2);
    paint_results_card(p, results_card_rect(p, panel_width));
    // The action is handed on after all painting, so the whole frame shows the state from before
    // the choice.
    if (const auto action = paint_next_panel(p, panel_width)) hand_on_action(p, *action);
}

}  // namespace kx::client::menu
