// The operations every team page shares over the shell's one team panel:
// the label of a library team, opening a team in the form, the test for
// unsaved library changes, the starter teams, the commit of the open form
// before a structural action, the setup's teams matched to library teams,
// and the form-committed notice. Teams are named by library id everywhere:
// no list position survives a frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/team_import/team_import.hpp"
#include "kx/client/team_library/team_library.hpp"

namespace kx::client::team_library {

struct TeamPanel;

inline constexpr std::string_view kDeletedTeamLabel = "Deleted team — choose a replacement";
inline constexpr std::string_view kStarterTeamsReady =
    "Player 1 and Player 2 are ready. Save the library to keep them.";
inline constexpr std::string_view kTeamEditsRetained =
    "Team edits retained. Save the library to keep them after restarting.";

// "{name} · Library ID {id}", or the deleted-team text for an id the list
// no longer holds.
std::string team_label(std::span<const LibraryTeam> teams, std::uint64_t identity);

// Opens the team in the form (`want` and the id present), else closes the
// form; an open form's edits are dropped either way. The remembered computer
// difficulty follows a loaded computer team, else goes back to 50.
void team_fields_by_id(TeamPanel& panel, bool want, std::uint64_t identity, std::uint8_t& remembered_difficulty);

// The working library differs from the saved one in a header field, in the
// team count, or in a team's id or record bytes.
bool library_has_unsaved_changes(const TeamPanel& panel);

// Commit-then-act: a form with pending edits is committed into the working
// library first; the editor's refusal text stops the action.
[[nodiscard]] std::optional<std::string> commit_open_form(TeamPanel& panel);

// The two starter teams added through the import (all or nothing), put into
// match slots 1 and 2 with the others emptied, and no team left open.
[[nodiscard]] std::optional<std::string> add_starter_teams(TeamPanel& panel, std::string& notice,
                                                           std::uint8_t& remembered_difficulty);

// The setup's six chosen teams as library teams: a slot takes the one
// library team whose record equals the setup team's byte for byte, else
// stays empty. With no setup pool, or a selection the pool refuses, every
// slot empties. The caller decides that the editor was opened from the setup.
void team_import_selection(TeamPanel& panel, const std::optional<std::vector<std::uint8_t>>& setup_pool,
                           const team_import::TeamSelectors& setup_selectors);

std::string team_edits_retained_message();

}  // namespace kx::client::team_library
