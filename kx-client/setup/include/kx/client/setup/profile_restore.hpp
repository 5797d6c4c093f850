// The results the profile restore and the missions page hand the shell: the
// decoded play-setup profile and the loaded mission menu, with the missions
// page's own state. The jobs hand them over as these records.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::desktop {

// The restored play-setup profile is the stored record itself.
using UserProfile = profile_store::UserProfile;

inline constexpr std::size_t kMissionTeamFlagByte = 392;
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
