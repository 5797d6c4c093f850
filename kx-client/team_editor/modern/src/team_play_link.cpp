// The Teams screen's side of the hand-over with the play page: the pool
// team Play wants edited is found in the library (or imported into it) and
// selected, or a new team is made for Play; the answer is recorded where
// the teams link reads it when the library changes.
#include <algorithm>
#include <span>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/team_editor/modern/modern_team_page.hpp"
#include "kx/client/team_editor/modern/modern_team_view.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"

#include "team_page_parts.hpp"

namespace kx::client::team_editor::modern {

namespace {

constexpr std::string_view kCannotOpen = "Can't open this team";
constexpr std::string_view kCannotOpenDetail = "This team could not be opened.";

std::optional<std::uint64_t> library_team_of(const team_library::TeamLibrary& library,
                                             std::span<const std::uint8_t> record) {
    for (const team_library::LibraryTeam& team : library.teams)
        if (std::ranges::equal(team.record, record)) return team.identity;
    return std::nullopt;
}

// Play's entry for the pool team now stands as the library team.
void note_replacement(menu::MenuUi& menu, std::uint32_t pool_index, std::uint64_t team) {
    menu::PlayTeamList& play = menu.play.teams;
    if (!play.entries || pool_index >= play.entries->size() || (*play.entries)[pool_index].library_id) return;
    play.replacement = menu::PlayTeamReplacement{pool_index, team};
}

}  // namespace

void serve_teams_play_link(const ModernTeamView& view, menu::MenuFrame& frame) {
    std::optional<menu::TeamScreenEntry>& pending = view.menu.team_screen_entry;
    if (!pending) return;
    const menu::TeamScreenEntry request = std::move(*pending);
    pending.reset();
    team_library::TeamPanel& panel = view.panel;
    menu::TeamsPlayAnswer& answer = view.menu.teams_page.play_answer;
    answer = {};

    // 1: every pool record looked up in the working library.
    const std::size_t records = request.pool.size() / formats::kTeamRecordSize;
    const auto record_at = [&](std::size_t i) {
        return std::span(request.pool).subspan(i * formats::kTeamRecordSize, formats::kTeamRecordSize);
    };
    for (std::size_t i = 0; i < records; ++i)
        answer.resolved_pool.push_back(library_team_of(panel.editor.working(), record_at(i)));

    if (request.mode == 1) {
        // 2: the pool team opened, imported first when the library lacks it.
        const std::uint32_t n = request.value;
        if (n < records && answer.resolved_pool[n]) {
            reselect_team(view, answer.resolved_pool[n]);
            answer.pool_team = std::pair{n, *answer.resolved_pool[n]};
            note_replacement(view.menu, n, *answer.resolved_pool[n]);
            return;
        }
        reselect_team(view, panel.selected);
        if (n >= records) return menu::refuse_with_notice(frame, kCannotOpen, kCannotOpenDetail);
        auto imported = panel.editor.import(record_at(n));
        if (!imported) return menu::refuse_with_notice(frame, kCannotOpen, imported.error());
        if (imported->empty()) return menu::refuse_with_notice(frame, kCannotOpen, kCannotOpenDetail);
        const std::uint64_t team = imported->front();
        team_library::team_fields_by_id(panel, true, team, view.remembered_difficulty);
        answer.pool_team = std::pair{n, team};
        note_replacement(view.menu, n, team);
        return;
    }
    // 3: a new team for Play.
    apply_team_page_action(view, frame, TeamPageAction::NewTeam, 0);
    if (!panel.selected) return;
    const bool fresh = parts::is_new_team(panel, *panel.selected);
    answer.new_team = std::pair{fresh, *panel.selected};
    if (fresh) view.menu.play.teams.new_team = *panel.selected;
}

}  // namespace kx::client::team_editor::modern
