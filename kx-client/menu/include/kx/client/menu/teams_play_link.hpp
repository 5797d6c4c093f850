// Carries a change of the team library into the play page's team list and
// the setup: the Teams page calls it right after a team was saved, created,
// changed or deleted, so that Play shows the change at once. The pool is
// rebuilt (library teams first, then Play's original teams), Play's choice
// is mapped onto it and imported into the setup; a failed import leaves
// Play and the setup as they were, with a notice.
#pragma once

namespace kx::client::menu {

struct MenuShell;

struct MenuFrame;

inline constexpr const char* kTeamsNotUpdated = "Play's teams weren't updated";

void teams_play_link(MenuShell& shell, MenuFrame& frame);

}  // namespace kx::client::menu
