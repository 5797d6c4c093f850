// The adoption of a mission's human team into the missions menu's library.
#include "kx/client/missions/mission_page.hpp"

#include <algorithm>

namespace kx::client::desktop {

// The result is the team's identity in the library, not its position. Only a record whose skill
// byte is zero is accepted.
std::expected<std::uint64_t, std::string> adopt_mission_team(team_library::TeamLibrary& library,
                                                            const team_library::TeamRecord& record) {
    if (record[kMissionSkillByte] != 0)
        return std::unexpected(std::string("Missions require the selected human team."));
    // A byte-for-byte equal record reuses the existing entry, so adopting the same team twice adds
    // no duplicate.
    const auto same = std::ranges::find(library.teams, record, &team_library::LibraryTeam::record);
    if (same != library.teams.end()) return same->identity;
    auto imported = library.import(record);
    if (!imported) return std::unexpected(std::move(imported.error()));
    // An import can succeed and still add nothing, so the list is tested before its first entry is
    // read.
    if (imported->empty()) return std::unexpected(std::string("The selected mission team could not be adopted."));
    return imported->front();
}

std::expected<std::size_t, std::string> adopt_mission_team(
    MissionMenu& menu, const std::array<std::uint8_t, formats::kTeamRecordSize>& record) {
    // Growth of the library is the sign that a new entry was imported. A library going from 4 to 5
    // teams adds one menu entry; a reused team adds none, which keeps both lists equally long.
    const std::size_t before = menu.library.teams.size();
    auto identity = adopt_mission_team(menu.library, record);
    if (!identity) return std::unexpected(std::move(identity.error()));
    // The menu lists the library's records in library order.
    if (menu.library.teams.size() > before) menu.teams.push_back(MissionTeam{record});
    const auto at = std::ranges::find(menu.library.teams, *identity, &team_library::LibraryTeam::identity);
    return static_cast<std::size_t>(at - menu.library.teams.begin());
}

}  // namespace kx::client::desktop
