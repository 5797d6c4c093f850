// The results the profile restore and the missions page hand the shell: the
// decoded play-setup profile and the loaded mission menu, with the missions
// page's own state. The jobs hand them over as these records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/formats/team.hpp"

namespace kx::client::desktop {

struct UserProfile {
    std::string data_folder;
    // The setup's named texts, the three preview texts among them.
    std::string seed_text;
    std::string notes;
    std::string scene_terrain;
    std::string scene_archive;
    std::string scene_entry;
    std::optional<std::vector<std::uint8_t>> game_setup;  // a saved GAME setup record
    std::array<std::optional<std::uint32_t>, 3> selected_teams;
    std::uint8_t byte_option = 0;
    std::uint16_t percentage = 100;  // hundredths
    std::array<std::uint8_t, 9> choices{};
};

inline constexpr std::size_t kMissionTeamFlagByte = 392;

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
    std::vector<MissionTeam> teams;
    std::shared_ptr<const void> progress;
    std::optional<MissionSelection> selection;  // the menu record's selected mission
};

struct MissionPage {
    std::optional<MissionMenu> menu;
    bool loaded = false;
    std::optional<std::array<std::uint8_t, formats::kTeamRecordSize>> held_team;
    std::optional<std::size_t> human_team;
    std::optional<MissionSelection> pending_choice;
};

}  // namespace kx::client::desktop
