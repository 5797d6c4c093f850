// The team pages' shared operations over the team panel.
#include "kx/client/team_library/team_operations.hpp"

#include <algorithm>

#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/client/team_library/team_pool_import.hpp"

namespace kx::client::team_library {

// Turns actions on the team pages into changes of one TeamPanel, whose working library, open form
// and match slots they share. Starter teams go in through add_teams_to_library, which calls back
// into team_fields_by_id to open the first added team and refresh the remembered difficulty.
// commit_open_form and add_starter_teams return the error text, and nullopt stands for success or
// nothing to do.
std::string team_label(std::span<const LibraryTeam> teams, std::uint64_t identity) {
    const auto team = std::ranges::find(teams, identity, &LibraryTeam::identity);
    if (team == teams.end()) return std::string(kDeletedTeamLabel);
    const std::span<const std::uint8_t> name = record_text(team->record, kNameOffset, kNameWindow);
    return display_narrow(name) + " · Library ID " + std::to_string(identity);
}

void team_fields_by_id(TeamPanel& panel, bool want, std::uint64_t identity, std::uint8_t& remembered_difficulty) {
    panel.reset_form();
    if (want)
        if (auto team = panel.editor.working().team(identity)) {
            panel.selected = identity;
            panel.form = TeamFields::from_record((*team)->record);
        }
    const std::int32_t difficulty = panel.form ? panel.form->cpu_word : 0;
    // The range test comes before the narrowing, which would turn 300 into 44. With no form, or a
    // human's 0, the default is remembered instead of the previous value.
    remembered_difficulty = difficulty > 0 && difficulty <= kMaxComputerDifficulty
                                ? static_cast<std::uint8_t>(difficulty)
                                : kDefaultComputerSkill;
}

bool library_has_unsaved_changes(const TeamPanel& panel) { return panel.editor.working() != panel.editor.saved(); }

std::optional<std::string> commit_open_form(TeamPanel& panel) {
    if (!panel.form_has_pending_edits()) return std::nullopt;
    return panel.apply_form();
}

std::optional<std::string> add_starter_teams(TeamPanel& panel, std::string& notice,
                                             std::uint8_t& remembered_difficulty) {
    const std::vector<std::uint8_t> pool = TeamLibrary::starter_teams().pool_bytes();
    if (auto checked = team_import::TeamImport::from_bytes(pool); !checked) return std::move(checked.error());
    auto added = add_teams_to_library(panel, pool, remembered_difficulty);
    if (!added) return std::move(added.error());
    // Reached only after the import has succeeded, so a refusal leaves the slots, form and notice
    // alone.
    panel.match_slots = {};
    for (std::size_t slot = 0; slot < 2 && slot < added->size(); ++slot) panel.match_slots[slot] = (*added)[slot];
    // When teams were added, add_teams_to_library has just selected the first one and taken the
    // difficulty from it; both are undone here.
    panel.reset_form();
    remembered_difficulty = kDefaultComputerSkill;
    notice = std::string(kStarterTeamsReady);
    return std::nullopt;
}

void team_import_selection(TeamPanel& panel, const std::optional<std::vector<std::uint8_t>>& setup_pool,
                           const team_import::TeamSelectors& setup_selectors) {
    // Cleared before the early returns, so a setup without a readable pool or selection leaves no
    // stale match.
    panel.match_slots = {};
    if (!setup_pool) return;
    auto import = team_import::TeamImport::from_bytes(*setup_pool);
    if (!import) return;
    auto selected = import->selected(setup_selectors);
    if (!selected) return;
    for (const team_import::SelectedTeam& team : *selected) {
        if (team.record.size() != formats::kTeamRecordSize || team.slot >= panel.match_slots.size()) continue;
        std::optional<std::uint64_t> match;
        std::size_t matches = 0;
        for (const LibraryTeam& entry : panel.editor.working().teams)
            if (std::ranges::equal(entry.record, team.record)) {
                match = entry.identity;
                ++matches;
            }
        // Two identical records in the library make matches 2, and the slot stays empty rather
        // than naming either one.
        if (matches == 1) panel.match_slots[team.slot] = match;
    }
}

std::string team_edits_retained_message() { return std::string(kTeamEditsRetained); }

}  // namespace kx::client::team_library
