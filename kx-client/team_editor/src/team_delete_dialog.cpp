// The delete and reload confirmations over the team page.
#include "kx/client/team_editor/team_delete_dialog.hpp"

#include <string>

#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/team_editor/page_parts.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::team_editor {

namespace {

// Undecided means the question stays up for another frame. The other two values both close it, and
// Act also runs the action.
enum class Answer : std::uint8_t { Undecided, Act, Keep };

// One confirmation: its question, the destructive button (only while no job
// runs) and the keep button, which holds the focus inside the dialog.
// A confirmation covered by another drawn after it takes no dismissal: the
// press belongs to the one on top.
Answer confirmation(const TeamPageView& view, ui::Ui& root, std::string_view id, const std::string& question,
                    std::string_view act, std::string_view keep, bool covered = false) {
    // Act takes precedence: Keep and a dismissal count only while the answer is still Undecided,
    // so a frame that reports the act button and a dismissal together still gives Act.
    Answer answer = Answer::Undecided;
    const ui::Id modal = ui::Id::from_text(id);
    const bool dismissed = frontend::original_modal(root, modal, [&](ui::Ui& body) {
        wrapping_label(body, question);
        wrapping_row(body, [&](ui::Ui& row) {
            if (team_button(row, ui::Id::child_str(modal, "act"), act, worker_idle(view)).clicked) answer = Answer::Act;
            const ui::Response kept = team_button(row, ui::Id::child_str(modal, "keep"), keep, true);
            frontend::restore_remembered_focus(row, kept);
            if (kept.clicked && answer == Answer::Undecided) answer = Answer::Keep;
        });
    });
    if (dismissed && !covered && answer == Answer::Undecided) answer = Answer::Keep;
    return answer;
}

// The question is built before anything is deleted, because the label is looked up in the list
// that still holds the team. The reload flag is passed as the covered argument, since that dialog
// is drawn on top.
void delete_confirmation(const TeamPageView& view, ui::Ui& root, std::uint64_t team) {
    team_library::TeamPanel& panel = view.panel;
    const std::string question =
        "Delete " + team_library::team_label(panel.editor.working().teams, team) + " from the working library?";
    const Answer answer = confirmation(view, root, "original-team-delete", question, "Delete selected team",
                                       "Keep selected team", panel.reload_confirmation_open);
    if (answer == Answer::Undecided) return;
    if (answer == Answer::Act) {
        if (auto deleted = panel.editor.delete_team(team); deleted) {
            // The deleted team may still fill the open form, so a successful delete clears the
            // form and puts the remembered difficulty back to its default.
            panel.reset_form();
            view.remembered_difficulty = team_library::kDefaultComputerSkill;
        } else {
            view.notice = std::move(deleted.error());
        }
    }
    // Reached for Keep, for a delete that worked and for one that was refused. After a refusal the
    // question therefore closes too, and the reason is left in the notice.
    panel.pending_delete.reset();
}

void reload_confirmation(const TeamPageView& view, ui::Ui& root) {
    const Answer answer = confirmation(
        view, root, "original-team-reload",
        "Open the saved team library? Unsaved working and field edits will be replaced only after a valid load.",
        "Open saved teams", "Keep current teams");
    if (answer == Answer::Undecided) return;
    // The flag is cleared before the load starts, so the question is closed whatever the load
    // does.
    view.panel.reload_confirmation_open = false;
    if (answer == Answer::Act) view.load_team_library();
}

}  // namespace

void team_delete_dialog(const TeamPageView& view, ui::Ui& root) {
    // The optional is copied, so the id stays valid while the call resets pending_delete. Drawing
    // this question before the reload one puts the reload question on top when both are open.
    if (const auto team = view.panel.pending_delete) delete_confirmation(view, root, *team);
    if (view.panel.reload_confirmation_open) reload_confirmation(view, root);
}

}  // namespace kx::client::team_editor
