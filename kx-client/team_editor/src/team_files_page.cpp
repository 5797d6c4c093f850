// The team files page, top to bottom as drawn.
#include "kx/client/team_editor/team_files_page.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kx/assets/native.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_editor/legacy_team_files.hpp"
#include "kx/client/team_editor/page_parts.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_editor/team_rankings.hpp"
#include "kx/client/team_editor/team_row.hpp"
#include "kx/client/team_editor/team_statistics.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::team_editor {

namespace {

using team_library::TeamPanel;

// These two ids are constants because their values are kept in the panel's focus_return while a
// confirmation is open and compared with the button afterwards.
const ui::Id kDeleteButton = ui::Id::from_text("original-team-delete-team");
const ui::Id kOpenSavedButton = ui::Id::from_text("original-team-open-saved");

void label(ui::Ui& ui, std::string_view text) { ui::Label(ui::WidgetText(text)).ui(ui); }

// Commit-then-act: false (and the refusal in the notice) when the open
// form's edits cannot be committed, so the action stops.
bool committed(const TeamPageView& view) {
    // Commits the open form into the working library before another team takes its place.
    if (auto refused = team_library::commit_open_form(view.panel)) {
        view.notice = std::move(*refused);
        return false;
    }
    return true;
}

void open_team(const TeamPageView& view, std::uint64_t team) {
    // If the commit is refused, the form stays on the team it shows and the edits are kept.
    if (committed(view)) team_library::team_fields_by_id(view.panel, true, team, view.remembered_difficulty);
}

// A button that opened a confirmation takes the focus back once it closed.
void return_focus(const TeamPageView& view, const ui::Response& button) {
    TeamPanel& panel = view.panel;
    // A running job also holds the focus back, since the button is disabled during it. The stored
    // id stays until the job ends, so after a confirmed reload the focus returns once loading is
    // over.
    if (panel.focus_return != button.id.value() || panel.pending_delete || panel.reload_confirmation_open ||
        !worker_idle(view))
        return;
    button.request_focus();
    button.scroll_to_me(ui::kAlignCenter);
    panel.focus_return.reset();
}

void team_actions(const TeamPageView& view, ui::Ui& page) {
    TeamPanel& panel = view.panel;
    const bool idle = worker_idle(view);
    const bool open = panel.selected.has_value();
    wrapping_row(page, [&](ui::Ui& row) {
        // The click is tested first, so the form is committed in the frame of a click and not in
        // each frame drawn.
        if (team_button(row, ui::Id::from_text("original-team-new"), "New team", idle).clicked && committed(view)) {
            if (auto created = panel.editor.create())
                team_library::team_fields_by_id(panel, true, *created, view.remembered_difficulty);
            else
                view.notice = std::move(created.error());
        }
        if (team_button(row, ui::Id::from_text("original-team-duplicate"), "Duplicate team", idle && open).clicked &&
            committed(view) && panel.selected) {
            if (auto copy = panel.editor.duplicate(*panel.selected))
                team_library::team_fields_by_id(panel, true, *copy, view.remembered_difficulty);
            else
                view.notice = std::move(copy.error());
        }
        const ui::Response remove = team_button(row, kDeleteButton, "Delete team…", idle && open);
        // The form is not committed for a delete. The button just records the team and its own id;
        // the deletion itself waits for the answer to the question.
        if (remove.clicked && panel.selected) {
            panel.pending_delete = panel.selected;
            panel.focus_return = kDeleteButton.value();
        }
        return_focus(view, remove);
        const bool undoable = !panel.editor.history().empty();
        // Enabled only while the history has an entry. The form's uncommitted edits are not saved
        // first: the reload below replaces them.
        if (team_button(row, ui::Id::from_text("original-team-undo"), "Undo team change", idle && undoable).clicked) {
            (void)panel.editor.undo();
            // The form still shows the values from before the undo, so it is filled again from the
            // library. With no selection the flag is false and the 0 merely fills the argument.
            team_library::team_fields_by_id(panel, panel.selected.has_value(), panel.selected.value_or(0),
                                            view.remembered_difficulty);
        }
    });
}

// A font size of 13.2 is rounded up to 14 and gets 4 more, giving 18, unless the least row height
// is larger.
float team_row_height(const ui::Ui& ui) {
    const ui::FontId font = ui.style().override_font.value_or(frontend::frontend_ui::system_font().font);
    return std::max(kTeamRowLeastHeight, std::ceil(font.size) + 4.0f);
}

void team_list(const TeamPageView& view, ui::Ui& page) {
    TeamPanel& panel = view.panel;
    const std::vector<team_library::LibraryTeam>& teams = panel.editor.working().teams;
    const bool idle = worker_idle(view);
    // The rows are set one under another with the style's spacing between
    // them; the list is as tall as they are, up to its most.
    const float gaps = teams.empty() ? 0.0f : static_cast<float>(teams.size() - 1);
    // Three rows of 18 with a spacing of 3 give 54 + 6 = 60. An empty library is handled apart
    // above, because subtracting 1 from an unsigned size of 0 would wrap to a huge number.
    const float rows_height =
        team_row_height(page) * static_cast<float>(teams.size()) + page.style().item_spacing.y * gaps;
    ui::UiOptions options;
    options.id = ui::Id::from_text("original-team-library-list");
    options.max_rect = ui::Rect::from_min_size(page.cursor(), {page.available_width(), page.max_rect().height()});
    ui::Ui area = page.new_child(options);
    ui::ScrollAreaOptions scroll;
    // The smallest of the rows' height, the list's maximum and the room left on the page, but at
    // least 1, so an empty library still gives the area a positive height.
    scroll.max_height =
        std::max(1.0f, std::min({rows_height, kTeamListMaxHeight, std::max(1.0f, page.available_height())}));
    std::vector<ui::Response> rows;
    rows.reserve(teams.size());
    // The choice is kept until the list has been drawn. Opening a team commits the form, which may
    // change the very teams the loop is walking through.
    std::optional<std::uint64_t> clicked;
    ui::ScrollArea(scroll).show(area, [&](ui::Ui& list) {
        for (const team_library::LibraryTeam& team : teams) {
            const ui::Response r = original_system_face_row(list, team_library::team_label(teams, team.identity),
                                                            panel.selected == team.identity, idle);
            if (r.clicked) clicked = team.identity;
            // One response is stored per team in the same order, so an index into the rows is also
            // an index into the teams.
            rows.push_back(r);
        }
        frontend::original_list_rows(list, "Team library", rows, false);
    });
    // The list was drawn in a child region, so its size is claimed on the page here to keep the
    // next controls below it.
    page.reserve(area.min_rect().size());
    // A move by keyboard replaces a click from the same frame. The index is checked against the
    // list before it is used.
    if (const auto moved = frontend::original_list_navigation(page.ctx(), rows, false); moved && *moved < teams.size())
        clicked = teams[*moved].identity;
    // From here a keyboard move and a click take the same path, including the commit of the open
    // form.
    if (clicked) open_team(view, *clicked);
}

void storage_actions(const TeamPageView& view, ui::Ui& page) {
    TeamPanel& panel = view.panel;
    const bool idle = worker_idle(view);
    wrapping_row(page, [&](ui::Ui& row) {
        if (team_button(row, ui::Id::from_text("original-team-save"), "Save team library", idle).clicked)
            view.save_team_library();
        const ui::Response reload = team_button(row, kOpenSavedButton, "Open saved team library…", idle);
        if (reload.clicked) {
            // Nothing is loaded yet. The flag opens the question, and the stored id lets
            // return_focus find this button later.
            panel.reload_confirmation_open = true;
            panel.focus_return = kOpenSavedButton.value();
        }
        return_focus(view, reload);
        // Fills the form again from the working library without committing, which is what drops
        // the edits typed since the last commit.
        if (team_button(row, ui::Id::from_text("original-team-revert"), "Revert field edits",
                        idle && panel.selected.has_value())
                .clicked &&
            panel.selected)
            team_library::team_fields_by_id(panel, true, *panel.selected, view.remembered_difficulty);
    });
}

// The drawn drop-down's accessible name and value, and its focus frame.
void name_dropdown(ui::Ui& ui, const ui::Response& field, std::string name, std::string value) {
    ui.ctx().edit_accessible_node(field.id, [&](ui::AccessNode& node) {
        node.label = std::move(name);
        node.value = std::move(value);
    });
    frontend::paint_original_focus_frame(ui, field, ui::Color32::kBlack, false);
}

// The drop-down and the text field edit the same string, legacy_team_file. A file picked from the
// list therefore appears in the field, and a name that is not in the list can still be typed.
void legacy_teams(const TeamPageView& view, ui::Ui& page) {
    const bool idle = worker_idle(view);
    label(page, "Open legacy teams");
    std::vector<std::string> found;
    // The directory is null until game data has been chosen, so its entries are read only behind
    // this test. The two cases get different messages below.
    if (view.data_directory) found = legacy_team_files(view.data_directory->entries());
    if (!view.data_directory)
        label(page, "Choose original data in Settings to add legacy teams.");
    else if (found.empty())
        label(page, "No ST1 files were found. Enter a known legacy filename below.");

    // The earlier state is put back afterwards instead of simply enabling the page, because a
    // confirmation may already have disabled all of it.
    const bool was_enabled = page.enabled();
    if (!idle) page.set_enabled(false);
    const ui::DropdownResponse files = ui::choice_dropdown(
        page, ui::Id::from_text("original-team-files"), ui::WidgetText(view.legacy_team_file), [&](ui::Ui& rows) {
            for (const std::string& name : found)
                if (ui::choice_dropdown_row(rows, name == view.legacy_team_file, ui::WidgetText(name)).clicked)
                    view.legacy_team_file = name;
        });
    name_dropdown(page, files.field, "Legacy team file", view.legacy_team_file);
    page.set_enabled(was_enabled);

    // The field draws its own caption.
    (void)frontend::original_text_edit(page, "Legacy ST1 filename in the selected game-data folder",
                                       "original-team-file-path", view.legacy_team_file, kLegacyTeamFileCharacters,
                                       std::max(1.0f, page.available_width()), idle && page.enabled());
    const bool can_add = idle && view.data_directory != nullptr;
    // The button is drawn even when it cannot be used, and the function ends here unless it was
    // clicked. The directory is tested again before it goes to the worker.
    if (!team_button(page, ui::Id::from_text("original-team-add-legacy"), "Add legacy teams", can_add).clicked ||
        !view.data_directory)
        return;
    // The worker gets its own copy of the name, so later typing in the field cannot change the
    // job's input. A job that does not start leaves its error in the notice, and no import is
    // noted.
    if (auto started = view.worker.teams(view.data_directory, std::string(view.legacy_team_file)); !started) {
        view.notice = std::move(started.error());
        return;
    }
    view.note_legacy_import_started();
    view.notice = std::string(kImportingLegacyTeams);
}

// Lets each match slot name a team of the working library or none. Choices are written straight
// into the panel's match_slots, and one team may be chosen in several slots.
void match_slots(const TeamPageView& view, ui::Ui& page) {
    TeamPanel& panel = view.panel;
    const std::vector<team_library::LibraryTeam>& teams = panel.editor.working().teams;
    (void)page.separator();
    label(page, "Match team slots");
    const bool was_enabled = page.enabled();
    if (!worker_idle(view)) page.set_enabled(false);
    for (std::size_t slot = 0; slot < panel.match_slots.size(); ++slot) {
        std::optional<std::uint64_t>& chosen = panel.match_slots[slot];
        // A slot may hold the id of a team that is no longer in the library. The closed drop-down
        // then shows "No team", while the stored id is left as it is.
        const bool present = chosen && std::ranges::any_of(teams, [&](const auto& t) { return t.identity == *chosen; });
        const std::string closed = present ? team_library::team_label(teams, *chosen) : std::string("No team");
        const ui::DropdownResponse field = ui::choice_dropdown(
            page, ui::Id::with_number("original-library-slot", slot), ui::WidgetText(closed), [&](ui::Ui& rows) {
                if (ui::choice_dropdown_row(rows, !chosen, ui::WidgetText("No team")).clicked) chosen.reset();
                for (const team_library::LibraryTeam& team : teams) {
                    const bool mine = chosen == team.identity;
                    if (ui::choice_dropdown_row(rows, mine,
                                                ui::WidgetText(team_library::team_label(teams, team.identity)))
                            .clicked &&
                        !mine)
                        chosen = team.identity;
                }
            });
        // Slots are counted from 0 in the code and from 1 in the spoken name, so index 0 is
        // announced as slot 1.
        name_dropdown(page, field.field, "Match team slot " + std::to_string(slot + 1), closed);
    }
    page.set_enabled(was_enabled);
}

// Draws nothing while the page is idle, and nothing for a source job that belongs to another page,
// so this button cannot stop work started elsewhere.
void cancel_team_operation(const TeamPageView& view, ui::Ui& page) {
    TeamPanel& panel = view.panel;
    if (worker_idle(view)) return;
    const bool library_job = panel.library_job != team_library::TeamLibraryJob::None;
    if (!library_job && !view.source_job_is_this_page()) return;
    // Enabled whatever else is disabled, except under a confirmation, which
    // disables the whole page.
    if (!team_button(page, ui::Id::from_text("original-team-cancel"), "Cancel team operation", true).clicked) return;
    // A source job is first detached from this page. A library job has no such mark to clear.
    if (!library_job) view.clear_source_job_page();
    // The page can count as busy while this worker itself is idle, so the worker is asked
    // separately before it is cancelled.
    if (!view.worker.idle()) view.worker.cancel();
    // A pending wish to close the page after the job is dropped together with the job.
    view.close_after_job = false;
}

}  // namespace

void team_files_page(const TeamPageView& view, ui::Ui& ui) {
    TeamPanel& panel = view.panel;
    const bool was_enabled = ui.enabled();
    // Set before the first section is drawn, so all of them are disabled under a confirmation. The
    // sections that change this state put back what they found.
    if (panel.pending_delete || panel.reload_confirmation_open) ui.set_enabled(false);
    team_rankings_section(ui, panel.editor.working(), view.menu);
    // The statistics need a selection that the library can still resolve; otherwise the section is
    // left out.
    if (panel.selected)
        if (const auto open = panel.editor.working().team(*panel.selected)) team_statistics_view(ui, **open, view.menu);
    label(ui, "Teams");
    team_actions(view, ui);
    // The starter button is drawn only while the library is empty, because the test on the left is
    // made first.
    if (panel.editor.working().teams.empty() &&
        team_button(ui, ui::Id::from_text("original-team-starters"), "Create starter teams", worker_idle(view)).clicked)
        if (auto refused = team_library::add_starter_teams(panel, view.notice, view.remembered_difficulty))
            view.notice = std::move(*refused);
    // Drawn after the actions, so a team created, copied or undone in this frame already shows in
    // the list.
    team_list(view, ui);
    storage_actions(view, ui);
    (void)ui.separator();
    legacy_teams(view, ui);
    if (view.from_setup()) match_slots(view, ui);
    // Read after the sections above, so a refusal they put in the notice is shown in the same
    // frame.
    ui::add_live_status_label(ui, view.notice);
    ui::add_live_status_label(ui, view.worker_status);
    cancel_team_operation(view, ui);
    // Gives the region back in the state the caller passed it in, even when a confirmation
    // disabled it here.
    ui.set_enabled(was_enabled);
}

}  // namespace kx::client::team_editor
