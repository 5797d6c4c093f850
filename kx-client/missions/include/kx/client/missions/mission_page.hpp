// What the shell keeps of the missions menu between frames: the menu the
// load job hands over (the team library's records, the library itself, the
// saved progress and the menu record's selection), the page's human team
// and the team handed over on the way in, and which of the missions' jobs
// the source worker holds.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/source/mission_progress.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::desktop {

// The missions' job the source worker holds, if any.
enum class MissionRequest : std::uint8_t { Idle = 255, Menu = 0, Prepare = 1, SaveProgress = 2 };

inline constexpr std::size_t kMissionSkillByte = 384;  // the computer-skill byte: 0 for a human team

struct MissionTeam {
    std::array<std::uint8_t, formats::kTeamRecordSize> record{};
};

struct MissionSelection {
    std::uint8_t mission = 0;
    bool selection_mode = false;
    std::uint8_t attempt = 0;
    friend bool operator==(const MissionSelection&, const MissionSelection&) = default;
};

struct MissionMenu {
    std::vector<MissionTeam> teams;  // the library's records in library order
    team_library::TeamLibrary library;
    source::MissionProgress progress;
    std::optional<MissionSelection> selection;  // the menu record's selected mission
};

// The library identity of a mission's human team: the team with exactly
// these bytes, else the record imported as a new team. A computer team is
// refused before the library is searched.
[[nodiscard]] std::expected<std::uint64_t, std::string> adopt_mission_team(team_library::TeamLibrary& library,
                                                                         const team_library::TeamRecord& record);
// The same over the missions menu's library, as the menu position the
// identity has there.
[[nodiscard]] std::expected<std::size_t, std::string> adopt_mission_team(
    MissionMenu& menu, const std::array<std::uint8_t, formats::kTeamRecordSize>& record);

struct MissionPage {
    std::optional<MissionMenu> menu;
    bool opened = false;  // the missions menu was opened since the last reset
    bool loaded = false;
    std::optional<std::array<std::uint8_t, formats::kTeamRecordSize>> held_team;
    std::optional<std::size_t> human_team;
    std::optional<MissionSelection> pending_choice;
};

}  // namespace kx::client::desktop
