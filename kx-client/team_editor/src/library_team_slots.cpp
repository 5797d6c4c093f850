// Handing the match slots' library teams to the setup.
#include "kx/client/team_editor/library_team_slots.hpp"

#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::team_editor {

std::optional<std::string> select_library_teams(const TeamPageView& view, const ApplyTeams& apply) {
    team_library::TeamPanel& panel = view.panel;
    const auto refuse = [&](std::string text) {
        view.notice = text;
        return std::optional<std::string>(std::move(text));
    };
    if (auto refused = team_library::commit_open_form(panel)) return refuse(std::move(*refused));
    const team_library::TeamLibrary& library = panel.editor.working();
    auto selectors = library.selectors(panel.match_slots);
    if (!selectors) return refuse(std::move(selectors.error()));
    if (auto applied = apply(library.pool_bytes(), *selectors); !applied) return refuse(std::move(applied.error()));
    view.notice = std::string(kLibraryTeamsSelected);
    return std::nullopt;
}

}  // namespace kx::client::team_editor
