// The library teams of the six match slots handed to the setup, from the
// team page's apply button and the library page's "Use selected teams in
// setup": the open form committed, the slots' teams found in the working
// library, the whole library handed over as the setup's pool. Also the end
// of the plain team library page: the legacy team import and, opened from
// the setup, the setup's teams, the six slots and the hand-over.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/team_import/team_import.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::team_editor {

struct TeamPageView;

// What the slots section reads of the setup.
struct SetupTeamsSummary {
    std::optional<std::vector<std::uint8_t>> pool;  // whole 412-byte records
    team_import::TeamSelectors slots = team_import::kNoTeams;
    std::uint8_t revivo_team_1 = 0;
    std::uint8_t revivo_team_2 = 0;
    std::uint8_t starting_team = 0;
};

inline constexpr std::string_view kTeamsFromLibrary = "Teams selected from your library.";
inline constexpr std::string_view kLibraryTeamsSelected =
    "Library teams selected. Save the library separately to keep unsaved edits after restarting.";

// The setup's hand-over: the pool and the six positions, or its refusal.
using ApplyTeams = std::function<std::expected<void, std::string>(std::span<const std::uint8_t> pool,
                                                                  const team_import::TeamSelectors& selectors)>;

// The refusal, also left in the notice; on success the notice says so.
[[nodiscard]] std::optional<std::string> select_library_teams(const TeamPageView& view, const ApplyTeams& apply);

// The slots after "Add current setup teams": slot k takes the new id at the
// setup's slot index k, none for a negative index or one past the ids.
std::array<std::optional<std::uint64_t>, team_import::kTeamSlots> slots_from_setup(
    const team_import::TeamSelectors& setup_slots, const std::vector<std::uint64_t>& added);
// "Runtime team N: label (selection slot K)" for each filled slot in order.
std::vector<std::string> runtime_team_lines(const TeamPageView& view);
std::string setup_summary_line(const SetupTeamsSummary& setup);

// The legacy import and, from the setup, the slots section, drawn last on
// the plain team library page.
void legacy_teams_and_match_slots(const TeamPageView& view, const SetupTeamsSummary& setup, ui::Ui& ui);

}  // namespace kx::client::team_editor
