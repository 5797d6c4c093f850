// The library view of the original-look team page: what the user does with
// the team library as a whole. The team actions, the team list, the storage
// actions, the import of legacy ".st1" teams from the game data, the six
// match team slots (from the setup only), the status texts and the cancel of
// a running team operation. Drawn in the library frame and in the team
// page's options dialog; it keeps nothing between frames but the panel.
#pragma once

#include <string_view>

namespace kx::ui {
class Ui;
}

namespace kx::client::team_editor {

struct TeamPageView;

inline constexpr float kTeamListMaxHeight = 110.0f;
inline constexpr std::size_t kLegacyTeamFileCharacters = 4096;
inline constexpr std::string_view kImportingLegacyTeams = "Importing legacy teams…";

void team_files_page(const TeamPageView& view, ui::Ui& ui);

}  // namespace kx::client::team_editor
