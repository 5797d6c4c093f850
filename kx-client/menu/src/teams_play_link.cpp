// The teams link: a changed team library carried into Play and the setup.
// Everything is built on copies first; only a successful import into the
// setup replaces Play's list, its choice and the setup's slots.
#include "kx/client/menu/teams_play_link.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/formats/team.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::menu {

namespace {

constexpr std::size_t kMaxTeams = 6;

// The kelbo count limit for a number of chosen teams.
std::uint8_t kelbo_limit(std::size_t teams) {
    if (teams <= 2) return 8;
    if (teams == 3) return 6;
    if (teams == 4) return 4;
    return 3;
}

std::optional<std::size_t> library_position(const std::vector<std::uint64_t>& library, std::uint64_t id) {
    const auto at = std::ranges::find(library, id);
    if (at == library.end()) return std::nullopt;
    return static_cast<std::size_t>(at - library.begin());
}

}  // namespace

void teams_play_link(MenuShell& shell, MenuFrame& frame) {
    PlayTeamList& play = shell.menu.play.teams;
    if (shell.shell.page != shell::ShellPage::Setup || !play.entries || play.pending_edit) return;
    const auto& library_teams = shell.team_panel.editor.working().teams;

    // 1 and 2: the library's identities, and Play's entries with a saved
    // original team standing as its library copy.
    std::vector<std::uint64_t> library;
    for (const auto& team : library_teams) library.push_back(team.identity);
    std::vector<PlayTeamEntry> entries = *play.entries;
    if (const auto& r = play.replacement; r && r->entry < entries.size() && library_position(library, r->library_id))
        entries[r->entry] = PlayTeamEntry{r->library_id, {}};

    // 3: the pool, library teams first; an original entry's place in it.
    std::vector<std::uint8_t> pool;
    for (const auto& team : library_teams) pool.insert(pool.end(), team.record.begin(), team.record.end());
    std::vector<std::optional<std::size_t>> place(entries.size());
    std::vector<PlayTeamEntry> kept;
    for (const auto& team : library_teams) kept.push_back({team.identity, {}});
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].library_id) {
            place[i] = library_position(library, *entries[i].library_id);
        } else {
            place[i] = kept.size();
            kept.push_back(entries[i]);
            pool.insert(pool.end(), entries[i].record.begin(), entries[i].record.end());
        }
    }

    // 4: the choice on the pool, a deleted library team dropped.
    std::vector<PlayChosenTeam> chosen;
    for (const PlayChosenTeam& c : play.chosen) {
        if (c.entry >= place.size() || !place[c.entry] || chosen.size() == kMaxTeams) continue;
        chosen.push_back({*place[c.entry], c.kelbo_count});
    }
    // 5: a team just created joins while there is room.
    if (play.new_team && chosen.size() < kMaxTeams) {
        if (const auto at = library_position(library, *play.new_team);
            at && std::ranges::none_of(chosen, [&](const PlayChosenTeam& c) { return c.entry == *at; })) {
            const std::uint8_t first = shell.match_options.revivo_per_team[0];
            chosen.push_back({*at, std::clamp<std::uint8_t>(first, 1, kelbo_limit(chosen.size() + 1))});
        }
    }

    // 6: the pool checked and imported with the choice.
    team_import::TeamSelectors slots = team_import::kNoTeams;
    for (std::size_t k = 0; k < chosen.size(); ++k) slots[k] = static_cast<std::int32_t>(chosen[k].entry);
    std::expected<void, std::string> imported;
    if (auto checked = team_import::TeamImport::from_bytes(pool); !checked)
        imported = std::unexpected(std::move(checked.error()));
    else
        imported = shell.shell.import_teams(std::move(pool), slots);
    if (!imported) {
        // 8: Play and the setup stay as they were.
        show_menu_notice(frame, kTeamsNotUpdated, imported.error());
        queue_cue(frame.cues, Cue::Refuse);
        return;
    }

    // 7: the setup's slots, and Play's new list and choice.
    for (std::size_t k = 0; k < kMaxTeams; ++k)
        shell.match_options.revivo_per_team[k] = k < chosen.size() ? chosen[k].kelbo_count : 0;
    play.entries = std::move(kept);
    play.chosen = std::move(chosen);
    play.replacement.reset();
    play.new_team.reset();
}

}  // namespace kx::client::menu
