// The original-look missions page, drawn top to bottom inside the hub's
// scroll area. The mission dialog is the original frontend's template 2141
// filled with live controls, or its 406 × 199 dialog-unit frame when the
// template is missing.
#include "kx/client/missions/original_missions_page.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/missions/missions_view.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::missions {
namespace {

using desktop::MissionsPageView;
using shell::ShellPage;

// Indexed by tier without a range check, so callers must pass 0 to 2, as mission_tier does for
// missions 1 to 45.
constexpr std::array<std::string_view, 3> kTierNames{"Beginner", "Medium", "Expert"};

void label(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(std::move(text))).ui(ui); }
template <class Draw>
void with_enabled(ui::Ui& ui, bool enabled, Draw draw) {
    // The new state is combined with the old one, so a control inside an already disabled area
    // cannot become enabled. The old state is put back afterwards for the controls that follow.
    const bool before = ui.enabled();
    ui.set_enabled(before && enabled);
    draw(ui);
    ui.set_enabled(before);
}
// Reports a click just for an enabled button. The call also draws it, so a condition placed before
// it with && decides whether the button appears at all.
bool button(ui::Ui& ui, std::string_view text, bool enabled = true) {
    bool clicked = false;
    with_enabled(ui, enabled,
                 [&](ui::Ui& inner) { clicked = ui::Button(ui::WidgetText(std::string(text))).ui(inner).clicked; });
    return clicked && enabled;
}

// The guard for code that dereferences missions.menu: human_team_dropdown does so without a test
// of its own, and the page calls it after this one has passed.
bool library_ready(const MissionsPageView& s) { return s.missions.loaded && s.missions.menu.has_value(); }
bool completed(const MissionProgress& p, std::uint8_t mission) { return (p.unlocked >> (mission - 1)) & 1u; }
// A prepared bundle counts only while it matches both the selected mission and the current data
// directory. After a change of directory the old bundle may still be held, but it is treated as
// absent.
bool prepared_selected(const MissionsPageView& s) {
    const auto& p = s.mission_state.prepared;
    return p && p->mission.number() == s.mission_state.selected && p->folder == s.data_directory;
}
// The index is compared with the current team list, so an index past the end of a shorter list
// reads as no choice.
bool team_chosen(const MissionsPageView& s) {
    return s.missions.human_team && s.missions.menu && *s.missions.human_team < s.missions.menu->teams.size();
}

// A record that does not parse or has no readable name still gets a row, under the plain word
// Team.
std::string team_name(const desktop::MissionTeam& team) {
    auto record = formats::TeamRecord::parse(team.record);
    if (!record) return "Team";
    auto name = record->team_name();
    return name ? team_library::display_narrow(*name) : std::string("Team");
}
std::string chosen_team_name(const MissionsPageView& s) {
    return team_chosen(s) ? team_name(s.missions.menu->teams[*s.missions.human_team])
                          : std::string("Choose a human team");
}

// Choosing another mission drops the prepared bundle; choosing the same one keeps it, so no second
// preparation is needed. An automatic start that was waiting is cancelled in both cases, so that a
// selection cannot lead to a surprise start.
void change_selection(MissionsPageView& s, std::uint8_t mission) {
    if (s.mission_state.selected != mission) s.mission_state.prepared.reset();
    s.mission_state.selected = mission;
    s.mission_state.start_after_prepare = false;
}

// Lists the human teams of the loaded library. Needs missions.menu to be present.
void human_team_dropdown(MissionsPageView& s, ui::Ui& ui) {
    label(ui, "Human team");
    (void)ui::choice_dropdown(
        ui, ui::Id::from_text("mission-human-team"), ui::WidgetText(chosen_team_name(s)), [&](ui::Ui& rows) {
            const auto& teams = s.missions.menu->teams;
            for (std::size_t i = 0; i < teams.size(); ++i) {
                // Computer teams are skipped, but i still counts them. The stored choice is thus
                // an index into the whole list and not a row number: with a computer team at 0,
                // the first row shown stores 1.
                if (teams[i].record[desktop::kMissionSkillByte] != 0) continue;
                const bool chosen = s.missions.human_team == i;
                if (ui::choice_dropdown_row(rows, chosen, ui::WidgetText(team_name(teams[i]))).clicked)
                    s.missions.human_team = i;
            }
        });
}

// Selects the first mission of a tier. It refuses while a job, a request or an unsaved progress
// update is open, or on a page other than LocalPlay and Results, and then leaves a notice and
// changes nothing else. No lock check is needed, as missions 1, 16 and 31 are playable from the
// start.
void choose_track(MissionsPageView& s, std::uint8_t tier) {
    const bool idle = s.missions.opened && library_ready(s) && s.source_worker.idle() &&
                      s.request == desktop::MissionRequest::Idle && !s.mission_state.pending_update &&
                      (s.shell.page == ShellPage::LocalPlay || s.shell.page == ShellPage::Results);
    if (!idle) {
        s.mission_notice = "Return to the idle mission menu before choosing a difficulty track.";
        return;
    }
    // Tested before the selection changes, so a refusal keeps the earlier mission and its bundle,
    // and the increment below cannot wrap to zero.
    if (s.mission_state.request_counter == std::numeric_limits<std::uint64_t>::max()) {
        s.mission_notice = "Mission request identity is exhausted; previous selection retained.";
        return;
    }
    const std::uint8_t first = tier_first_mission(tier);
    s.mission_state.selected = first;
    s.mission_state.prepared.reset();
    ++s.mission_state.request_counter;
    s.mission_notice = fmt::format("{} missions{}–{} selected. Mission files retain their own opponents and rules.",
                                   kTierNames[tier], first, first + 14);
}

void track_dropdown(MissionsPageView& s, ui::Ui& ui) {
    label(ui, "Difficulty track");
    // The shown tier is derived from the selected mission and not stored, so picking mission 20 in
    // the other list moves this one to tier 1.
    const std::uint8_t shown = mission_tier(s.mission_state.selected);
    // The click is remembered and acted on after the list is drawn, so the rows of one frame are
    // drawn from a single state.
    std::optional<std::uint8_t> chosen;
    (void)ui::choice_dropdown(
        ui, ui::Id::from_text("mission-track"), ui::WidgetText(track_text(shown)), [&](ui::Ui& rows) {
            for (std::uint8_t t = 0; t < 3; ++t) {
                const std::string row =
                    fmt::format("{} · {}/15 completed", track_text(t), completed_in_tier(s.mission_state.progress, t));
                if (ui::choice_dropdown_row(rows, t == shown, ui::WidgetText(row)).clicked) chosen = t;
            }
        });
    // Picking the tier already shown does nothing; otherwise it would throw the selection back to
    // the first mission of that tier.
    if (chosen && *chosen != shown) choose_track(s, *chosen);
}

// The start of the dialog's control 2126 and of "Start prepared mission".
void start_selected(MissionsPageView& s) {
    // One control serves two situations. With a matching bundle the match starts at once, and the
    // notice is cleared or set to the error. Without one, a preparation is requested and
    // start_after_prepare is set, but just when the request was accepted, so a refused request
    // does not arm a start.
    if (prepared_selected(s)) {
        auto started = desktop::start_prepared_mission(s);
        s.mission_notice = started ? std::string() : std::move(started.error());
        return;
    }
    if (auto requested = desktop::request_mission_preparation(s); !requested)
        s.mission_notice = std::move(requested.error());
    else
        s.mission_state.start_after_prepare = true;
}

// Draws the mission list and the completed count in the dialog's selection area. The selection
// changes after both are drawn, through change_selection, so a bundle for another mission is
// dropped.
void mission_dropdown(MissionsPageView& s, ui::Ui& region) {
    const MissionProgress& progress = s.mission_state.progress;
    label(region, "Mission");
    std::optional<std::uint8_t> chosen;
    (void)ui::choice_dropdown(
        region, ui::Id::from_text("mission-number"),
        ui::WidgetText(fmt::format("Mission {}", s.mission_state.selected)), [&](ui::Ui& rows) {
            for (std::uint8_t m = 1; m <= 45; ++m) {
                const bool playable = mission_playable(progress, m);
                // Completion is tested first, so a won mission is marked completed; the locked
                // mark is left for missions that are neither won nor playable.
                const char* suffix = completed(progress, m) ? " · completed" : playable ? "" : " · locked";
                bool clicked = false;
                // Locked missions stay visible but disabled. The click test below checks playable
                // again, so a locked row cannot be chosen whatever the widget reports.
                with_enabled(rows, playable, [&](ui::Ui& row) {
                    clicked = ui::choice_dropdown_row(row, m == s.mission_state.selected,
                                                      ui::WidgetText(fmt::format("Mission {}{}", m, suffix)))
                                  .clicked;
                });
                if (clicked && playable) chosen = m;
            }
        });
    label(region, fmt::format("{} of 45 missions completed", completed_missions(progress)));
    if (chosen && *chosen != s.mission_state.selected) change_selection(s, *chosen);
}

// Draws the dialog and runs its start control. Positions come from the template where it has the
// control and otherwise from fixed rectangles, so the dialog also works with no template or with
// an incomplete one. The layout is built first, as the rectangles depend on it, and is finished
// after the start control has been registered.
void mission_dialog(MissionsPageView& s, ui::Ui& ui) {
    const frontend::MenuPanel& panel = s.panel;
    // Filled with a copy of the template, as the layout takes ownership of it further down.
    std::optional<frontend_menu::DialogTemplate> dialog;
    if (panel.bundle && panel.bundle->dialogs)
        if (auto it = panel.bundle->dialogs->find(kMissionDialog); it != panel.bundle->dialogs->end())
            dialog = it->second;
    // Read here because dialog is moved into the layout below; the width and height are taken
    // before the move for the same reason.
    const std::optional<std::uint32_t> default_button = dialog ? dialog->default_button() : std::nullopt;
    // The dialog's own size: the template's, else the 406 x 199 frame.
    const std::int16_t width = dialog ? static_cast<std::int16_t>(dialog->rect.width) : std::int16_t{406};
    const std::int16_t height = dialog ? static_cast<std::int16_t>(dialog->rect.height) : std::int16_t{199};
    const frontend::Layout layout(std::move(dialog), 406, 199, ui);
    // The size is in dialog units and is converted to points separately for each axis.
    const ui::Rect whole =
        ui::Rect::from_min_size(layout.origin(), {static_cast<float>(frontend::dialog_units_to_points_x(width)),
                                                  static_cast<float>(frontend::dialog_units_to_points_y(height))});
    // Painted before the controls, so that they lie on top of the picture. Without the picture a
    // plain raised frame fills the same rectangle.
    if (auto it = panel.menu_images.find(kMissionDialogPicture); it != panel.menu_images.end())
        ui.painter().image(it->second.id(), whole, {{0, 0}, {1, 1}}, {255, 255, 255, 255});
    else
        frontend::paint_classic_bevel(ui.painter(), whole, false, frontend::kClassicFace);
    const ui::Id page_id = ui::Id::from_text("mission-original-page");
    (void)ui.interact(whole, page_id, ui::Sense::hover());
    ui.ctx().register_widget(page_id, whole,
                             ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Mission selection page"));

    // Control 1292: the mission drop-down and the completed count.
    const ui::Rect selection = frontend::dialog_control_rect(layout, kMissionSelectionControl, {12, 12, 180, 60});
    // The region has its own id and takes the classic style alone, so the controls drawn later
    // through ui are not restyled by this call.
    ui::Ui region = ui::child_region(ui, ui::Id::child_str(ui.id(), "mission-original-selection"), selection);
    frontend::frontend_ui::apply_classic_style(region);
    mission_dropdown(s, region);
    const ui::Response help = ui.interact(selection, ui::Id::from_text("mission-landscape-help"), ui::Sense::hover());
    frontend::register_original_control_text(ui, help, frontend::FrontendStrings{}, prepared_selected(s));

    const ui::Rect team = frontend::dialog_control_rect(layout, kMissionTeamControl, {210, 12, 180, 14});
    (void)frontend::frontend_ui::styled_label_owned(ui, team, chosen_team_name(s),
                                                    frontend::frontend_ui::frontend_font(ui));
    const ui::Rect opponent = frontend::dialog_control_rect(layout, kMissionOpponentControl, {210, 34, 180, 14});
    (void)frontend::frontend_ui::styled_label(ui, opponent, "Mission opponent",
                                              frontend::frontend_ui::frontend_font(ui));

    // Control 2126: the start control.
    const bool enabled = !s.mission_state.pending_update && team_chosen(s);
    const std::optional<std::string> resource = panel.frontend_string(kMissionStartString);
    // A template without the start control keeps it in its bottom right
    // corner, inside the dialog, where the 406 x 199 frame has it.
    const ui::Rect start = frontend::dialog_control_rect(
        layout, kMissionStartControl,
        {std::max<std::int32_t>(width - 106, 0), std::max<std::int32_t>(height - 29, 0), 94, 18});
    const ui::Response r = frontend::indexed_push_button(
        ui, start, "dialog-template-control", kMissionStartControl,
        start_control_label(resource ? &*resource : nullptr, s.mission_state.selected), enabled);
    layout.register_control(kMissionStartControl, r);
    frontend::paint_original_focus_frame(ui, r, ui::Color32::kBlack, true);
    // Enter starts the mission just when the template names this control as its default button.
    // With no template default_button is empty, the comparison is false and Enter does nothing
    // here.
    const bool enter = default_button == kMissionStartControl && menu::enter_pressed_this_frame(ui, enabled);
    // A click and Enter in the same frame still lead to a single start.
    if (enabled && (r.clicked || enter)) start_selected(s);
    layout.finish(ui);
}

// Shows the facts of the prepared bundle and a second way to start it. Nothing is drawn when the
// bundle belongs to another mission or directory, so the figures cannot describe the wrong one.
void prepared_lines(MissionsPageView& s, ui::Ui& ui) {
    if (!prepared_selected(s)) return;
    const auto& bundle = *s.mission_state.prepared;
    const auto& w = bundle.overrides.words();
    label(ui, fmt::format("Mission {} terrain and all five source files are ready.", bundle.mission.number()));
    // The words are listed in reading order and not in index order: 6 and 8 are the human's revivo
    // and health, 7 and 9 the computer's, 1 the turn time.
    label(ui, fmt::format("Human: {} revivo, {} health · Computer: {} revivo, {} health · Turn: {} seconds", w[6], w[8],
                          w[7], w[9], w[1]));
    // This button needs no request path like that of start_selected, since the lines are drawn
    // just for a bundle that is ready.
    if (button(ui, "Start prepared mission", !s.mission_state.pending_update && team_chosen(s))) {
        auto started = desktop::start_prepared_mission(s);
        s.mission_notice = started ? std::string() : std::move(started.error());
    }
}

}  // namespace

std::string track_text(std::uint8_t tier) {
    const std::uint8_t first = tier_first_mission(tier);
    return fmt::format("{} · missions{}–{}", kTierNames[tier], first, first + 14);
}

// Takes the text before the first # of the resource string and adds the mission number; whatever
// follows the # is dropped. "Mission #1" with mission 7 becomes "Mission 7". Without a string, or
// without a # in it, the fixed English label is used.
std::string start_control_label(const std::string* resource, std::uint8_t mission) {
    if (resource)
        if (const auto hash = resource->find('#'); hash != std::string::npos)
            return fmt::format("{}{}", resource->substr(0, hash), mission);
    return fmt::format("Start mission {}", mission);
}

void original_missions_page(MissionsPageView& s, ui::Ui& ui) {
    label(ui, "Missions");
    label(ui, fmt::format("{} of 45 missions completed", completed_missions(s.mission_state.progress)));
    if (!s.mission_notice.empty()) label(ui, s.mission_notice);
    if (!s.source_worker.idle()) {
        label(ui, "Preparing mission data…");
        // Asks for another frame without waiting for input, so that the page can notice when the
        // worker has become idle.
        ui.ctx().request_repaint_after(ui::Duration{0, 100'000'000});
        return;
    }
    // Stands before the library check, so a failed save can be retried even when no library is
    // loaded. The button is drawn just while an update is pending.
    if (s.mission_state.pending_update && button(ui, "Retry saving mission progress"))
        desktop::start_mission_progress_save(s);
    if (!library_ready(s)) {
        if (button(ui, "Load saved teams and progress")) desktop::load_mission_libraries(s);
        return;
    }
    human_team_dropdown(s, ui);
    track_dropdown(s, ui);
    mission_dialog(s, ui);
    // Selects the saved next mission and does no more; preparing and starting remain separate
    // steps.
    if (button(ui, "Resume saved mission")) change_selection(s, s.mission_state.progress.next_mission.number());
    // Unlike the start control, this does not set start_after_prepare, so the user can read the
    // prepared figures first and start from there.
    if (button(ui, "Prepare selected mission")) {
        auto requested = desktop::request_mission_preparation(s);
        s.mission_notice = requested ? std::string("Preparing the selected mission…") : std::move(requested.error());
    }
    prepared_lines(s, ui);
    label(ui, "Loading or selecting a mission never marks it complete.");
    label(ui, "Winning a mission unlocks the next one. Progress is saved automatically.");
}

}  // namespace kx::client::missions
