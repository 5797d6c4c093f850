// The two confirmations of the original-look team page: deleting the open
// team from the working library, and replacing the working library with the
// saved one. Drawn last in both of the page's views, in the original-look
// modal frame; a dismissal keeps. Nothing is drawn while neither is pending.
#pragma once

namespace kx::ui {
class Ui;
}

namespace kx::client::team_editor {

struct TeamPageView;

void team_delete_dialog(const TeamPageView& view, ui::Ui& root);

}  // namespace kx::client::team_editor
