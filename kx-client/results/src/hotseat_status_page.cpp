// The hotseat status page, one frame at a time: the review, the status
// strip, then the match world, the mission outcome or the results region,
// in which the results context is built, the controls' record kept, Escape
// handled, the next round decided, the roster or the report drawn and at
// most one continuation request handed on.
#include "kx/client/results/hotseat_status_page.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "kx/app/round_series.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/client/results/between_rounds_page.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/results/between_round_model.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_report.hpp"
#include "kx/client/results/results_page.hpp"
#include "kx/client/results/results_shell.hpp"
#include "kx/client/results/round_details.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

using hotseat_match::runtime::MatchHud;
using Status = ResultsControlRecord::Status;

// The key passed to frontend_string when the won mission has no successor; mission_outcome falls
// back to a fixed sentence if the lookup gives nothing or an empty string.
constexpr std::uint16_t kFinalMissionString = 3019;
// Where team_block reads a little-endian 32-bit value in each selected team record. The read takes
// four bytes from here, so a record needs at least 384 + 4 = 388 bytes.
constexpr std::size_t kTeamBlockOffset = 384;
// Caps both the team block and the outcome health rows that roster_data passes on, so the two
// lists never grow past six entries.
constexpr std::size_t kTeamBlockTeams = 6;
constexpr ui::Vec2 kRosterSize{636.0f, 431.0f};
// Bars this thick take the original dialogs' look.
constexpr float kOriginalBar = 16.0f;

// Without max_height the option stays unset. Horizontal scrolling is off unless asked for; the
// roster asks for it because its content may be wider than the region it is shown in.
ui::ScrollArea original_scroll(std::optional<float> max_height = std::nullopt, bool both = false) {
    ui::ScrollAreaOptions options;
    options.scroll_x = both;
    options.max_height = max_height;
    options.bar_thickness = kOriginalBar;
    return ui::ScrollArea(options);
}

// The child's used height taken in the parent.
void close_child(ui::Ui& parent, const ui::Ui& c) {
    (void)parent.reserve({c.min_rect().width(), std::max(0.0f, c.min_rect().max.y - parent.cursor().y)});
}

void status_label(ui::Ui& ui, std::string text) { (void)ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// Step 1: true when the review took the area.
bool review(ResultsShell& shell, ui::Ui& region, bool results, bool end_handled) {
    // Once the end is handled the review can no longer take the area, whatever the runtime shows.
    if (end_handled) return false;
    // Both the match and its runtime may be absent. On the results page that means no review;
    // during play the shell's review panel is still asked, and its answer decides.
    desktop::HotseatRuntime* runtime = shell.match ? shell.match->runtime : nullptr;
    if (results && (runtime == nullptr || !runtime->action_replay_status().shown)) return false;
    return shell.review_panel(region);
}

// Step 2.
void status_strip(ResultsShell& shell, ui::Ui& region, const MatchHud& hud) {
    // The height still free below the cursor, clamped because the cursor may already stand past
    // the region's bottom.
    const float left = std::max(0.0f, region.max_rect().max.y - region.cursor().y);
    ui::Ui area = ui::child_region(region, ui::Id::from_text("hotseat-status"));
    // The strip may take 40 percent of the free height but is always allowed 24, so it scrolls
    // instead of pushing the match world out. With 300 free the limit is 120; with 50 free, 40
    // percent would be 20 and 24 applies.
    original_scroll(std::max(left * 0.4f, 24.0f)).show(area, [&](ui::Ui& content) {
        // The runtime is used without a test here, so the strip may only be drawn when both match
        // and runtime exist, as hotseat_status_page makes sure.
        shell.match->runtime->draw_status(content);
        status_label(content, fmt::format("Time: {}", hud.clock_line));
        ui::Ui row = ui::child_region(content, ui::Id::with(content.id(), std::string_view("hotseat-status-row")),
                                      std::nullopt, {.layout = ui::UiLayout{false, false}});
        status_label(row, fmt::format("Wind: {}", hud.wind));
        status_label(row, fmt::format("Aim: {}", hud.aim));
        // One number serves two meanings: weapon classes 9 to 12 show it as shots, while the other
        // classes, and no class at all, show it as charge.
        status_label(row, fmt::format("{}: {}", counts_shots(hud.weapon_class) ? "Shots" : "Charge", hud.charge));
        const ui::Response fuse = ui::Label(ui::WidgetText(fmt::format("Fuse: {}", hud.fuse_line))).ui(row);
        // A polite live node lets a screen reader announce fuse changes without cutting off what
        // it is saying.
        row.ctx().edit_accessible_node(fuse.id, [](ui::AccessNode& n) { n.live = ui::Live::Polite; });
        close_child(content, row);
    });
    close_child(region, area);
}

// The bounds are inclusive: 15 is still Beginner, 16 is Medium, 30 is Medium and 31 is Expert.
// There is no range check, which suits the one caller here, as it passes just 15, 30 or 45.
std::string_view tier_name(std::uint8_t mission) {
    return mission <= 15 ? "Beginner" : mission <= 30 ? "Medium" : "Expert";
}

// Step 4.
void mission_outcome(ResultsShell& shell, ui::Ui& ui) {
    desktop::MissionState& missions = shell.missions;
    // Sampled once, so the buttons' enabled state and the tests on their clicks agree while the
    // outcome is drawn.
    const bool job_free = shell.worker_idle();
    const bool update_pending = missions.pending_update.has_value();
    // The branches only note which mission was picked. The selection is changed further down,
    // after the outcome and the save button are drawn from unchanged state.
    std::optional<std::uint8_t> chosen;
    if (!missions.last_outcome) {
        status_label(ui, "Mission progress awaits its accepted terminal result.");
    } else if (const auto* lost = std::get_if<missions::MissionNotCompleted>(&*missions.last_outcome)) {
        status_label(ui, fmt::format("Mission {} was not completed. Progress is unchanged.", lost->mission));
        // A retry needs just a free worker, since a lost mission has no progress to save. Enabling
        // is restored after the button, or the widgets drawn after it would be disabled too.
        ui.set_enabled(job_free);
        if (ui::Button(ui::WidgetText("Retry mission")).ui(ui).clicked && job_free) chosen = lost->mission;
        ui.set_enabled(true);
    } else {
        const missions::ProgressUpdate& won = std::get<missions::MissionWon>(*missions.last_outcome).update;
        status_label(ui, fmt::format("Mission {} completed.", won.won_mission));
        // These are the last missions of the three tiers, so each gets an extra line naming the
        // tier it closes.
        if (won.won_mission == 15 || won.won_mission == 30 || won.won_mission == 45)
            status_label(ui, fmt::format("Final {} mission completed.", tier_name(won.won_mission)));
        if (won.has_next) {
            status_label(ui, fmt::format("Mission {} is unlocked.", won.next_mission));
            // The next mission also waits until the won mission's progress update is no longer
            // pending, unlike the retry of a lost one.
            const bool enabled = job_free && !update_pending;
            ui.set_enabled(enabled);
            if (ui::Button(ui::WidgetText("Prepare next mission")).ui(ui).clicked && enabled)
                chosen = won.next_mission;
            ui.set_enabled(true);
        } else {
            std::optional<std::string> text = shell.panel.frontend_string(kFinalMissionString);
            status_label(ui, text && !text->empty() ? *text : std::string("Final mission completed."));
        }
    }
    status_label(ui, shell.mission_notice);
    // Offered for as long as the update is pending, whichever outcome was drawn above. The click
    // is tested against job_free again so that no second job is started over a running one.
    if (update_pending) {
        ui.set_enabled(job_free);
        if (ui::Button(ui::WidgetText("Retry saving mission progress")).ui(ui).clicked && job_free)
            shell.start_mission_progress_save();
        ui.set_enabled(true);
    }
    // The preparation request takes no mission number, so the selection has to be set first. If
    // the request is refused the selection stays and the error goes into mission_notice, whose
    // label is already drawn, so it shows from the next frame.
    if (chosen) {
        missions.selected = *chosen;
        if (auto requested = shell.request_mission_preparation(); !requested) shell.mission_notice = requested.error();
    }
    // The prepared mission must be the selected one, otherwise a preparation made before the
    // selection changed could be started. The worker is asked afresh instead of reusing job_free,
    // because a save or preparation may have begun a few lines above.
    if (missions.prepared && missions.prepared->mission.number() == missions.selected && shell.worker_idle() &&
        !missions.pending_update) {
        if (ui::Button(ui::WidgetText("Start prepared mission")).ui(ui).clicked)
            if (auto started = shell.start_prepared_mission(); !started) shell.mission_notice = started.error();
    }
    shell.mission_result_page(ui.ctx());
    if (shell.focus_visible_button(ui, "Back to mission menu").clicked) shell.go_back();
}

// Gives nothing for a network match, a missing team pool, or a pool or selection that cannot be
// read. results_region then takes the report branch, since the roster needs this block.
std::optional<std::vector<TeamBlockEntry>> team_block(const ResultsShell& shell, bool local) {
    if (!local || !shell.setup.team_pool) return std::nullopt;
    auto import = team_import::TeamImport::from_bytes(*shell.setup.team_pool);
    if (!import) return std::nullopt;
    auto selected = import->selected(shell.setup.team_selectors);
    if (!selected) return std::nullopt;
    const auto& teams = shell.setup.state.draft.teams;
    std::vector<TeamBlockEntry> block;
    // The shortest of the three lengths wins: four draft teams with six selected records give four
    // entries, and eight of each give six.
    for (std::size_t i = 0; i < std::min({teams.size(), selected->size(), kTeamBlockTeams}); ++i) {
        const std::span<const std::uint8_t> record = (*selected)[i].record;
        // Guards the raw four-byte read below, which has no bounds check of its own.
        KX_CHECK(record.size() >= kTeamBlockOffset + 4, "a selected team record is shorter than 388 bytes");
        // Entry i joins draft team i with selected record i, so the selection must come in the
        // order of the draft's teams.
        block.push_back({teams[i].team.value, base::load_u32le(record.data() + kTeamBlockOffset)});
    }
    return block;
}

// The between-round page's view of the controls' record.
ResultsViewState roster_view(const ResultsControlRecord& record) {
    // The view is a copy. Changes the page makes to it reach the record only where
    // between_round_roster copies them back.
    ResultsViewState view;
    view.handled_frame = record.last_action_frame;
    view.between_round_view = record.roster_open;
    view.focus_request = record.focus_request;
    view.round_identity = {record.owner.session, record.owner.round};
    // The view does not tell a rematch from a next round: both pending states become one operation
    // and both failures another. The failure text travels only with a failure, and Idle leaves the
    // view's default operation.
    switch (record.status) {
        case Status::RematchPending:
        case Status::NextRoundPending: view.operation = RoundOperation::PreparingNextRound; break;
        case Status::NextRoundFailed:
        case Status::RematchFailed:
            view.operation = RoundOperation::Failure;
            view.operation_message = record.failure;
            break;
        case Status::Done: view.operation = RoundOperation::BackToSetupRequested; break;
        case Status::Idle: break;
    }
    return view;
}

BetweenRoundData roster_data(const ResultsShell& shell, const ResultsContext& context) {
    BetweenRoundData data;
    data.landscape_preview = shell.next_round_landscape;
    for (const ResultsTeam& t : context.teams) data.teams.push_back({t.name, t.team});
    // Without a series neither victories nor outcome health are filled in.
    if (context.series != nullptr) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> wins;
        // Tallies are signed, so negative ones are raised to 0 before the cast; -1 would otherwise
        // turn into 4294967295 wins.
        for (const app::TeamValue& v : context.series->tallies)
            wins.emplace_back(v.team.value, static_cast<std::uint32_t>(std::max(0, v.value)));
        data.victories = std::move(wins);
        // Health comes from the latest round alone, and only if that round recorded it. Values
        // keep their sign here, unlike the tallies.
        if (!context.series->rounds.empty() && context.series->rounds.back().outcome_health)
            for (const app::TeamValue& v : *context.series->rounds.back().outcome_health)
                if (data.outcome_health.size() < kTeamBlockTeams) data.outcome_health.emplace_back(v.team.value, v.value);
    }
    if (!context.status_text.empty()) data.status = context.status_text;
    // The same session and round pair that take_control_cue compares against, so a cue raised
    // under this identity is accepted there.
    data.cue_identity = {context.identity.session, context.identity.round};
    return data;
}

// Step 10: the roster drawn in its scroll area; its command becomes the request.
void between_round_roster(ResultsShell& shell, ui::Ui& region, const ResultsContext& context,
                          ResultsControlRecord& record, ContinuationRequest& request, bool offered,
                          std::optional<std::string_view> refusal) {
    ResultsViewState view = roster_view(record);
    ResultsAction action;
    const BetweenRoundData data = roster_data(shell, context);
    // The refusal is copied into an owned string; with no refusal the reason stays empty.
    NextRoundAvailability next{offered, refusal ? std::optional<std::string>(*refusal) : std::nullopt};
    // Session and round are part of the id, so each round's roster has its own stored state, such
    // as the scroll position, and does not inherit the last round's.
    ui::Ui area = ui::child_region(
        region,
        ui::Id::with(ui::Id::with(ui::Id::from_text("original295"), context.identity.session), context.identity.round));
    // The scrolled content fills the view and is never smaller than the
    // original dialog, which the page centres in it.
    const float height = std::max(0.0f, area.max_rect().max.y - area.cursor().y);
    // A region 800 wide with 400 free gives content of 800 by 431: the width follows the region,
    // and the height stays at the dialog's minimum and scrolls.
    const ui::Vec2 content_size{std::max(kRosterSize.x, area.max_rect().width()), std::max(kRosterSize.y, height)};
    original_scroll(height, true).show(area, [&](ui::Ui& content) {
        // The page answers through view and action, which are both read back once the scroll area
        // has been shown.
        frontend::BetweenRoundPageInput input{content_size, shell.panel, view, action, data, next};
        frontend::original_between_rounds_page(input, content);
    });
    close_child(region, area);
    record.last_action_frame = view.handled_frame;
    record.focus_request = view.focus_request;
    // The page closes the roster by clearing its view flag. The focus then moves to the rematch
    // control, because the next frame draws the report instead.
    if (!view.between_round_view && record.roster_open) {
        record.roster_open = false;
        record.focus_request = focus::kRematchSame;
    }
    // With no command the status, failure text and request stay as they were.
    if (action.kind == kNoCommand) return;
    // A new command drops the text of an earlier failure. Starting the next round leaves the
    // record pending, while any other command marks it done, which blocks a further one.
    record.failure.clear();
    record.status = action.kind == kStartNextRound ? Status::NextRoundPending : Status::Done;
    record.pending_code = static_cast<std::uint32_t>(action.kind);
    record.pending_seed = 0;
    // The request carries seed 0 and the identity of the results it was made from, and
    // results_region hands it on after the record is stored.
    request = {action.kind, 0, context.identity};
}

// Step 7: Escape abandons an edited seed, else leaves the results.
void escape(ui::Ui& ui, ResultsControlRecord& record, ContinuationRequest& request, std::uint64_t frame,
            bool dirty, std::string& seed_text, const ResultsContext& context) {
    // The key is consumed as it is counted, so widgets drawn later in the frame do not see it.
    // Several presses in one frame act as one.
    std::uint32_t presses = 0;
    ui.ctx().with_input(
        [&](ui::InputState& in) { presses = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape); });
    if (presses == 0) return;
    // Dirty also covers a failed start, see seed_dirty, so the first Escape resets the seed and
    // the control record and makes no request. Leaving takes another press in a later frame.
    if (dirty) {
        reset_results_control(record, seed_text, context.completed_seed, context.status_text);
        return;
    }
    // Leaving is refused while a start is pending, when an action was already taken this frame,
    // and once the record is done, so one set of results is left at most once.
    if (record.pending() || record.last_action_frame == frame || record.done()) return;
    record.last_action_frame = frame;
    record.status = Status::Done;
    record.pending_code = kLeaveResults;
    request = {static_cast<std::int32_t>(kLeaveResults), 0, context.identity};
}

bool series_decided(const app::RoundSeries* series) { return decided_series_winner(series).has_value(); }

void take_control_cue(ResultsShell& shell, const ui::Context& ctx, ControlIdentity identity) {
    std::optional<BetweenRoundCueRequest> cue;
    // The cue is read and then removed, which makes it play once. It is removed even if its
    // identity does not match, so a cue left by an earlier round is dropped and not kept for
    // later.
    ctx.with_typed_values([&](ui::TypedValues& v) {
        cue = v.get_value<BetweenRoundCueRequest>(frontend::between_round_cue_key());
        v.take_value<BetweenRoundCueRequest>(frontend::between_round_cue_key());
    });
    if (cue && cue->identity == RoundIdentity{identity.session, identity.round}) shell.request_frontend_cue(cue->cue);
}

void round_details(ResultsShell& shell, ui::Ui& region, ControlIdentity identity, bool end_handled,
                   const MatchHud& hud) {
    // State is looked up for this identity, so details opened for another round do not appear.
    // Without an open flag and a stored rectangle there is no place to draw them.
    const std::optional<ReportPageState> state = stored_report_page_state(region, identity);
    if (!state || !state->details_open || !state->details_rect) return;
    // Clipping keeps long details inside the stored rectangle; the scroll area inside makes the
    // rest reachable.
    ui::Ui body =
        ui::child_region(region, ui::Id::from_text("results171-details-body"), *state->details_rect, {.clip = true});
    frontend::frontend_ui::apply_classic_style(body);
    ui::Ui scrolled = ui::child_region(body, ui::Id::from_text("results171-selected-details"));
    original_scroll().show(scrolled, [&](ui::Ui& content) { round_details_panel(end_handled, shell, &hud, content); });
}

// Steps 5 to 12.
void results_region(ResultsShell& shell, ui::Ui& region, bool end_handled, const MatchHud& hud) {
    const ui::Context& ctx = region.ctx();
    // Dereferenced untested: hotseat_status_page returns before this call when there is no match.
    ResultsMatch& match = *shell.match;
    // Call this once a frame. Building the context clears the match's results_fresh flag, so a
    // second call would report results that are no longer fresh.
    const ResultsContext context = build_results_context(shell, hud);
    // A local copy: Escape, the roster and the report all change this one, and it is handed to
    // claim_results_control_owner after them.
    ResultsControlRecord record = load_results_control_record(ctx, context.identity);
    // For fresh results a finished record is replaced, or its done state would block the controls
    // at once. A record that is not done is kept, and in both cases the focus goes to the rematch
    // control.
    if (context.fresh) {
        if (record.done()) record = fresh_results_control_record(context.identity);
        record.focus_request = focus::kRematchSame;
    }
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    ContinuationRequest request;
    // Measured before escape runs, because that is what tells it whether to reset the seed or to
    // leave.
    const bool dirty = seed_dirty(record, match.next_round_seed, context.completed_seed);
    escape(region, record, request, frame, dirty, match.next_round_seed, context);

    const app::RoundSeries* series = context.series;
    const bool decided = series != nullptr && series_decided(series);
    // A decided series offers no roster, so a focus request aimed at the rematch control is sent
    // to the way back instead.
    if (decided && record.focus_request == focus::kRematchSame) record.focus_request = focus::kBackToSetup;
    // The roster needs a series, a readable team block, mode 0 or 1 and no winner yet. If one of
    // these fails the report is drawn even while roster_open is set.
    const bool possible = series != nullptr && context.team_block.has_value() &&
                          (series->mode == 0 || series->mode == 1) && !decided;

    if (possible && record.roster_open) {
        // A kind of -1 means nothing has been requested. If Escape has just asked to leave, the
        // roster is not drawn, so its command cannot overwrite that request.
        if (request.kind == -1) {
            const std::optional<std::string_view> refusal = roster_refusal(context, record);
            const bool offered = !refusal && !record.done();
            between_round_roster(shell, region, context, record, request, offered, refusal);
        }
    } else {
        const bool blocked = request.kind != -1 || record.blocks();
        ReportFrameFlags flags;
        flags.back_enabled = !blocked;
        // The focus request is served once and then cleared, or it would pull the focus back every
        // frame. While blocked it stays in the record and waits.
        flags.back_focus = !blocked && record.focus_request == focus::kBackToSetup;
        if (flags.back_focus) record.focus_request = focus::kNone;
        flags.awards_available = series != nullptr && !series->rounds.empty() && series->rounds.back().report;
        ContinuationInputs in;
        in.roster_available = possible;
        // The report page works on the record, seed text and request through these pointers, so
        // all three must outlive the call below.
        in.control = &record;
        in.completed_seed = context.completed_seed;
        in.roster_locked = record.blocks();
        in.status_text = context.status_text;
        in.seed_text = &match.next_round_seed;
        in.request = &request;
        in.request_key = frame;
        in.cancel_available = dirty;
        const std::string summary = match.accepted ? match.accepted->text : std::string();
        const frontend::MenuPanel* menu = &shell.panel;
        const bool back = original_results_report(region, menu, flags, summary, context, in);
        // Back counts only if neither Escape nor the report's own controls made a request, no
        // action fell in this frame and the record does not block. It then does what a clean
        // Escape does.
        if (back && request.kind == -1 && record.last_action_frame != frame && !record.blocks()) {
            record.last_action_frame = frame;
            record.status = Status::Done;
            record.pending_code = kLeaveResults;
            request = {static_cast<std::int32_t>(kLeaveResults), 0, context.identity};
        }
    }

    // Follows every change made above and precedes continue_action, so the record is already
    // claimed when the request is acted on.
    claim_results_control_owner(ctx, record);
    take_control_cue(shell, ctx, context.identity);
    round_details(shell, region, context.identity, end_handled, hud);
    if (request.kind != -1)
        shell.continue_action(
            ctx, menu::ResultsAction{static_cast<std::uint32_t>(request.kind), request.seed, request.identity});
}

}  // namespace

// Both ends count: 9 and 12 are true, 8 and 13 false. A missing class is false.
bool counts_shots(std::optional<std::uint8_t> weapon_class) {
    return weapon_class && *weapon_class >= 9 && *weapon_class <= 12;
}

ResultsContext build_results_context(ResultsShell& shell, const MatchHud& hud) {
    ResultsContext c;
    // Names are cut to 128 characters, not bytes, so a multi-byte character is never split.
    for (const auto& bar : hud.team_bars) c.teams.push_back({std::string(base::utf8_first_characters(bar.name, 128)), bar.identity, bar.health});
    ResultsMatch* match = shell.match ? &*shell.match : nullptr;
    if (match && match->accepted) {
        // Any kind other than 0 is treated as a draw. Without an accepted result the fields keep
        // their defaults.
        c.result.draw = match->accepted->kind != 0;
        c.result.winner = match->accepted->team;
        c.result.ticks = match->accepted->ticks;
    }
    c.status_text = shell.setup_notice;
    const auto& session = shell.setup.state.session;
    // The accepted tick count serves as the round part of the identity. Records, cues and scroll
    // state are tied to this pair, and modern_results_page builds the same one.
    c.identity = {session ? session->session.value : 0, c.result.ticks};
    // Points into the shell's state, so the context must not be kept beyond changes to the series.
    if (shell.setup.state.series) c.series = &*shell.setup.state.series;
    c.has_notices = match != nullptr && !match->page.descriptions.notices.empty();
    c.completed_seed = session ? session->resolved_seed : 0;
    // A missing match or runtime counts as local, yet the engine is available only if a match
    // exists as well.
    const bool local = match == nullptr || match->runtime == nullptr || !match->runtime->network_match();
    c.engine_available = local && match != nullptr;
    c.job_busy = !shell.worker_idle() || shell.preparing();
    // Reads and clears the flag in one step, which is why fresh is true for just one call per set
    // of results.
    if (match) c.fresh = std::exchange(match->results_fresh, false);
    c.team_block = team_block(shell, local);
    return c;
}

bool seed_dirty(const ResultsControlRecord& record, std::string_view seed_text, std::uint32_t completed_seed) {
    // An explicit edit counts even if the text has since been typed back to the completed seed.
    if (record.seed_edited) return true;
    const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
    while (!seed_text.empty() && space(seed_text.front())) seed_text.remove_prefix(1);
    while (!seed_text.empty() && space(seed_text.back())) seed_text.remove_suffix(1);
    // Compared as text after trimming blanks: with completed seed 42, " 42 " is unchanged but
    // "042" and an empty field are dirty.
    if (seed_text != std::to_string(completed_seed)) return true;
    // After a failed start the controls count as dirty even with the same seed, so Escape and
    // cancel can clear the failure.
    return record.status == Status::NextRoundFailed || record.status == Status::RematchFailed;
}

std::optional<std::string_view> roster_refusal(const ResultsContext& context, const ResultsControlRecord& record) {
    // The first reason that applies is the one shown. A pending start is tested before the busy
    // worker, so a round being prepared is worded as such and not as some other job.
    if (record.pending()) return kNextRoundPreparing;
    if (context.job_busy) return kResourceOperationBusy;
    if (!context.engine_available) return kEngineUnavailable;
    if (context.series != nullptr && context.series->scoring().winner) return kSeriesDecided;
    // Refuses once the retained rounds reach the limit, since one more would go past it.
    if (context.series != nullptr && context.series->rounds.size() >= app::kMaxRetainedRounds) return kHistoryFull;
    return std::nullopt;
}

void hotseat_status_page(ResultsShell& shell, ui::Ui& region, bool results, bool end_handled, const MatchHud& hud) {
    // If the review took the area nothing else is drawn, and the results region's Escape handling
    // does not run either.
    if (review(shell, region, results, end_handled)) return;
    const bool runtime = shell.match && shell.match->runtime;
    if (!results && !end_handled && runtime) status_strip(shell, region, hud);

    const ui::Id content_id = region.id();
    if (!results) {
        // Without a match the world counts as not halted.
        const bool halted = shell.match && shell.match->page.halted;
        ui::Ui area = ui::child_region(region, ui::Id::with(content_id, std::string_view("scroll")));
        original_scroll().show(
            area, [&](ui::Ui& content) { shell.world_screen(content, halted, hud); });
        return;
    }
    // A mission attempt comes before the session test because its outcome is drawn from the
    // mission state and needs neither session nor match.
    if (shell.missions.attempt) {
        ui::Ui area = ui::child_region(region, ui::Id::with(content_id, std::string_view("scroll")));
        original_scroll().show(area, [&](ui::Ui& content) { mission_outcome(shell, content); });
        return;
    }
    if (!shell.setup.state.session || !shell.match) {
        status_label(region, std::string(kSessionAbsent));
        return;
    }
    results_region(shell, region, end_handled, hud);
}

}  // namespace kx::client::results
