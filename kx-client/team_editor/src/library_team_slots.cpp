// Handing the match slots' library teams to the setup, and the plain page's
// legacy import and slots section, top to bottom as drawn.
#include "kx/client/team_editor/library_team_slots.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_editor/page_parts.hpp"
#include "kx/client/team_editor/team_files_page.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/client/team_library/team_pool_import.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::team_editor {

namespace {

constexpr std::string_view kSlotsNote =
    "Choose teams in match slot order. Kelbo counts and starting team remain the choices in Setup.";
constexpr std::string_view kRuntimeNote =
    "Empty selection slots are skipped. Runtime team numbers follow the selected order; they are separate from saved "
    "library IDs and legacy file indices.";

// A size of zero keeps the text's default size.
void slots_label(ui::Ui& ui, std::string text, float size = 0.0f) {
    ui::WidgetText shown(std::move(text));
    if (size > 0.0f) shown.size = size;
    ui::Label(std::move(shown)).ui(ui);
}

void legacy_import(const TeamPageView& view, ui::Ui& ui) {
    slots_label(ui, "Legacy ST1 filename in the selected game-data folder");
    ui::StringBuffer buffer(view.legacy_team_file);
    ui::TextEdit edit(buffer);
    edit.char_limit = kLegacyTeamFileCharacters;
    (void)std::move(edit).ui(ui);
    // The button's own condition is combined with the state the ui already had, so it cannot
    // enable a button on a disabled page. The old state is put back afterwards so that the widgets
    // below are not affected.
    ui::Button add(ui::WidgetText("Add legacy teams"));
    const bool was_enabled = ui.enabled();
    ui.set_enabled(was_enabled && view.data_directory != nullptr);
    const bool clicked = std::move(add).ui(ui).clicked;
    ui.set_enabled(was_enabled);
    if (clicked && view.data_directory) {
        // The worker gets its own string made from the field's text. If the start is refused, the
        // error becomes the notice and the import is not noted as started.
        if (auto started = view.worker.teams(view.data_directory, std::string(view.legacy_team_file)); !started) {
            view.notice = std::move(started.error());
        } else {
            view.note_legacy_import_started();
            view.notice = std::string(kImportingLegacyTeams);
        }
    }
    slots_label(ui, view.worker_status);
}

// Copies the setup's teams into the library and points the match slots at the copies. Without a
// pool it does nothing, and a refusal changes the notice but leaves the slots as they were.
void add_setup_teams(const TeamPageView& view, const SetupTeamsSummary& setup) {
    if (!setup.pool) return;
    team_library::TeamPanel& panel = view.panel;
    auto added = team_library::add_teams_to_library(panel, *setup.pool, view.remembered_difficulty);
    if (!added) {
        view.notice = std::move(added.error());
        return;
    }
    // All the slots are replaced, including any chosen by hand. The setup's slots hold positions
    // in its pool, while the library's slots hold identities, so they have to be translated.
    panel.match_slots = slots_from_setup(setup.slots, *added);
    view.notice = team_library::teams_added_notice(added->size());
}

void slot_choices(const TeamPageView& view, ui::Ui& ui) {
    team_library::TeamPanel& panel = view.panel;
    const std::vector<team_library::LibraryTeam>& teams = panel.editor.working().teams;
    for (std::size_t slot = 0; slot < panel.match_slots.size(); ++slot) {
        // A reference into the panel, so a click in the list below changes the slot itself.
        std::optional<std::uint64_t>& chosen = panel.match_slots[slot];
        slots_label(ui, fmt::format("Match team slot {}", slot + 1));
        // The caption is made before the list runs, so a new choice shows on the dropdown's face
        // in the next frame.
        const std::string face = chosen ? team_library::team_label(teams, *chosen) : std::string("No team");
        (void)ui::choice_dropdown(
            ui, ui::Id::with_number("library-match-slot", slot), ui::WidgetText(face), [&](ui::Ui& rows) {
                if (ui::choice_dropdown_row(rows, !chosen, ui::WidgetText("No team")).clicked) chosen.reset();
                for (const team_library::LibraryTeam& team : teams)
                    if (ui::choice_dropdown_row(rows, chosen == team.identity,
                                                ui::WidgetText(team_library::team_label(teams, team.identity)))
                            .clicked)
                        chosen = team.identity;
            });
    }
}

}  // namespace

// Commits the open form, turns the slots into selectors and then applies them, stopping at the
// first refusal. Success returns nothing. A refusal returns its text and leaves the same text in
// the notice.
std::optional<std::string> select_library_teams(const TeamPageView& view, const ApplyTeams& apply) {
    team_library::TeamPanel& panel = view.panel;
    const auto refuse = [&](std::string text) {
        // The notice takes its copy first, because the next line moves the text away.
        view.notice = text;
        return std::optional<std::string>(std::move(text));
    };
    if (auto refused = team_library::commit_open_form(panel)) return refuse(std::move(*refused));
    // Read after the commit above, so edits in the open form are part of what the setup receives.
    const team_library::TeamLibrary& library = panel.editor.working();
    auto selectors = library.selectors(panel.match_slots);
    if (!selectors) return refuse(std::move(selectors.error()));
    // The pool bytes and the selectors must come from the same library with no edit between them,
    // since the selectors refer to teams in that pool.
    if (auto applied = apply(library.pool_bytes(), *selectors); !applied) return refuse(std::move(applied.error()));
    view.notice = std::string(kLibraryTeamsSelected);
    return std::nullopt;
}

// Needs the added identities in the order of the setup's pool. With added identities 10, 11 and
// 12, setup slots 2, -1, 0 become 12, empty, 10. A negative position, or one past the end of
// added, leaves its slot empty.
std::array<std::optional<std::uint64_t>, team_import::kTeamSlots> slots_from_setup(
    const team_import::TeamSelectors& setup_slots, const std::vector<std::uint64_t>& added) {
    std::array<std::optional<std::uint64_t>, team_import::kTeamSlots> slots{};
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (setup_slots[k] >= 0 && static_cast<std::size_t>(setup_slots[k]) < added.size())
            slots[k] = added[static_cast<std::size_t>(setup_slots[k])];
    return slots;
}

// Runtime numbers count the lines made so far, so empty slots leave no gap. With slots 1 and 3
// filled, slot 1 is runtime team 1 and slot 3 is runtime team 2.
std::vector<std::string> runtime_team_lines(const TeamPageView& view) {
    const team_library::TeamPanel& panel = view.panel;
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < panel.match_slots.size(); ++k)
        if (panel.match_slots[k])
            lines.push_back(fmt::format("Runtime team {}: {} (selection slot {})", lines.size() + 1,
                                        team_library::team_label(panel.editor.working().teams, *panel.match_slots[k]),
                                        k + 1));
    return lines;
}

std::string setup_summary_line(const SetupTeamsSummary& setup) {
    return fmt::format("Setup: {} revivo for team 1, {} for team 2; team {} starts.", setup.revivo_team_1,
                       setup.revivo_team_2, setup.starting_team);
}

void legacy_teams_and_match_slots(const TeamPageView& view, const SetupTeamsSummary& setup, ui::Ui& ui) {
    (void)ui.separator();
    legacy_import(view, ui);
    // The import above is offered wherever the page was opened from, while the slots below need a
    // setup to hand teams to.
    if (!view.from_setup()) return;
    // Handled before the slots are drawn, so the slots it fills already show in this frame.
    if (ui::Button(ui::WidgetText("Add current setup teams")).ui(ui).clicked) add_setup_teams(view, setup);
    slots_label(ui, "Match team slots", 22.0f);
    slots_label(ui, std::string(kSlotsNote), 11.0f);
    slots_label(ui, setup_summary_line(setup));
    slot_choices(view, ui);
    // Built after the dropdowns have run, so a choice made in this frame is already listed.
    for (std::string& line : runtime_team_lines(view)) slots_label(ui, std::move(line));
    slots_label(ui, std::string(kRuntimeNote), 11.0f);
    if (ui::Button(ui::WidgetText("Use selected teams in setup")).ui(ui).clicked) (void)view.select_library_teams();
}

}  // namespace kx::client::team_editor
