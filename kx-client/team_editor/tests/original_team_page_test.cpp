// The original-look team page through the program's frame router: no
// backdrop answers false; the panel centred and scrolled; the library view's
// team files page (commit-then-act, the list's height and paging, focus back
// on the opening button, the controls while a legacy import runs, the slots
// only from the setup); the confirmations; the strip for human and computer
// teams; the options dialog's close paths and the focus they return.
#include "kx/client/team_editor/original_team_page.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/team_editor_calls.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_editor/random_team_names.hpp"
#include "kx/client/team_editor/team_delete_dialog.hpp"
#include "kx/client/team_editor/team_files_page.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "shell_fakes.hpp"
#include "team_page_rig.hpp"

namespace kx::client::team_editor {
namespace {

// A frame's input that only gives the window's rectangle.
ui::RawInput screen_input(ui::Rect screen) {
    // Runs the team page without a window and checks it from outside. TeamPageRig supplies a shell
    // with teams and plays frames, clicks and keys; the tests then read the last frame's
    // accessibility nodes by label, or the panel and editor state behind them. Where a test needs
    // a changed TeamPageView or the page function's own answer, it calls run_ui itself with this
    // input instead of the rig's frame. Labels are matched as text, so renaming a button breaks
    // the tests that press it.
    ui::RawInput in;
    in.screen_rect = screen;
    return in;
}

using team_library::TeamFields;

using TeamPage = testing::TeamPageRig;

// The flag starts as true so that the first false can only come from the page function itself. The
// second half has the backdrop but has gone back from the team editor.
TEST(OriginalTeamPage, WithoutTheBackdropOrOffTheTeamEditorItAnswersFalse) {
    TeamPage none(false, false);
    bool drew = true;
    (void)none.ctx.run_ui(screen_input(none.screen), [&](ui::Ui& u) { drew = none.shell->original_team_page(u); });
    EXPECT_FALSE(drew);

    TeamPage page;
    ASSERT_TRUE(page.shell->shell.back());
    (void)page.ctx.run_ui(screen_input(page.screen), [&](ui::Ui& u) { drew = page.shell->original_team_page(u); });
    EXPECT_FALSE(drew);
}

TEST(OriginalTeamPage, ATeamJobThatEndedUnappliedIsDroppedWithTheWorkersStatus) {
    TeamPage page;
    // Marked as already requested, so that the frame does not take the first-visit path and ask
    // for the saved library.
    page.panel().library_load_requested = true;
    // The panel believes a save is under way although this test started no job. The frame must
    // clear both the job and the waiting flag, and join the worker's message to the statement that
    // the teams were kept.
    page.panel().library_job = team_library::TeamLibraryJob::Saving;
    page.shell->editors.team.waiting = true;
    page.shell->data_notice = "Loading cancelled. Previous resources retained.";
    page.frame();
    EXPECT_EQ(page.panel().library_job, team_library::TeamLibraryJob::None);
    EXPECT_FALSE(page.shell->editors.team.waiting);
    EXPECT_EQ(page.shell->editors.team.notice,
              "Loading cancelled. Previous resources retained. Existing teams retained.");
}

// Positions are checked through the Back button, which sits 8 points right of the panel's corner
// and 5 below it. In the wide window (1001 − 636) / 2 = 182.5 is rounded down to 182, giving 190.
TEST(OriginalTeamPage, ThePanelIsCentredAtWholePointsAndScrollsInASmallWindow) {
    TeamPage page;
    page.screen = ui::Rect{{0, 0}, {1001, 700}};
    page.frame();
    EXPECT_TRUE(page.panel().library_load_requested);
    const ui::AccessBounds back = *page.node("Back")->bounds;
    EXPECT_EQ(back.left, 182 + 8);  // floor((1001 − 636) / 2)
    EXPECT_EQ(back.top, 134 + 5);

    page.screen = ui::Rect{{0, 0}, {500, 300}};
    page.frame();
    // The 500-point window is narrower than the 636-point panel, so centring would give a negative
    // corner. The button's bare offsets show that the corner stays at 0, 0.
    EXPECT_EQ(page.node("Back")->bounds->left, 8);
    EXPECT_EQ(page.node("Back")->bounds->top, 5);
}

// Pressing another row must first commit the open form. As the empty name is refused, the
// selection stays on the first team, the notice gives the reason and no team is lost.
TEST(OriginalTeamPage, CommitThenActKeepsARefusedFormOpen) {
    TeamPage page;
    const auto ids = page.teams(2);
    page.open(ids[0]);
    page.panel().form->name.clear();  // the editor refuses an empty name
    page.panel().options_dialog_open = true;
    page.frame();
    page.click(team_library::team_label(page.panel().editor.working().teams, ids[1]));
    EXPECT_EQ(page.panel().selected, ids[0]);
    EXPECT_NE(page.shell->editors.team.notice.find("Names need 1–16 bytes"), std::string::npos);
    EXPECT_EQ(page.panel().editor.working().teams.size(), 2u);
}

// What one paging run leaves behind: the selection after the key, the ids in list order to compare
// it with, and the height of the visible rows, which stays empty if the first row has no bounds.
struct Paged {
    std::optional<std::uint64_t> selected;
    std::vector<std::uint64_t> ids;
    std::optional<int> list_height;
};

// Thirty teams, the team at `from` open and its row pressed, then `key`.
Paged paged(std::size_t from, ui::Key key) {
    TeamPage page;
    Paged result;
    result.ids = page.teams(30);
    page.open(result.ids[from]);
    page.panel().options_dialog_open = true;
    page.settle();
    // The rows drawn in the list's view: from the first row's top to the
    // bottom of the last row not scrolled out of it.
    const auto& teams = page.panel().editor.working().teams;
    // The height is measured before the click and the key, since either may scroll the list or
    // replace the frame these nodes belong to.
    const ui::AccessNode* first = page.node(team_library::team_label(teams, result.ids[0]));
    int bottom = 0;
    // Rows scrolled out of view can still have nodes, so those marked offscreen are skipped;
    // counting them would measure all thirty rows instead of the view.
    for (const std::uint64_t id : result.ids)
        if (const ui::AccessNode* row = page.node(team_library::team_label(teams, id)); row && !row->offscreen)
            bottom = std::max(bottom, static_cast<int>(row->bounds->bottom));
    if (first && first->bounds) result.list_height = bottom - static_cast<int>(first->bounds->top);
    page.click(team_library::team_label(page.panel().editor.working().teams, result.ids[from]));
    page.key(key);
    result.selected = page.panel().selected;
    return result;
}

// Page Down from row 0 must reach row 8. Page Up from row 4 would reach −4, so it must stop at row
// 0 instead of wrapping or being ignored.
TEST(OriginalTeamPage, TheListStays110PointsTallAndPagesByEightRows) {
    const Paged down = paged(0, ui::Key::PageDown);
    ASSERT_TRUE(down.list_height);
    EXPECT_LE(*down.list_height, 110 + 20);  // the last row shown may be cut by the view
    EXPECT_GT(*down.list_height, 90);
    EXPECT_EQ(down.selected, down.ids[8]);
    const Paged up = paged(4, ui::Key::PageUp);
    EXPECT_EQ(up.selected, up.ids[0]);
}

// Walks one dialog through its outcomes in order, each starting from the state the last one left:
// kept by button, kept by a press outside, deleted, and refused.
TEST(OriginalTeamPage, DeleteIsConfirmedKeptOrRefusedAndTheFocusComesBack) {
    TeamPage page;
    const auto ids = page.teams(2);
    page.open(ids[1]);
    page.panel().options_dialog_open = true;
    page.frame();
    page.click("Delete team…");
    ASSERT_EQ(page.panel().pending_delete, ids[1]);
    EXPECT_FALSE(page.enabled("New team")) << "the page takes no input under the confirmation";
    page.click("Keep selected team");
    EXPECT_FALSE(page.panel().pending_delete);
    // The focus is checked one frame after the dialog has closed, when the button beneath can take
    // it again.
    page.frame();
    EXPECT_TRUE(page.focused("Delete team…"));

    // A press outside the confirmation keeps the team too.
    page.click("Delete team…");
    page.settle();
    // The press and the release are sent in separate frames, with the pointer moved to the corner
    // first, so the page sees a complete press outside the dialog.
    page.frame({ui::Event::pointer_moved({2, 2}), ui::Event::button({2, 2}, ui::PointerButton::Primary, true)});
    page.frame({ui::Event::button({2, 2}, ui::PointerButton::Primary, false)});
    EXPECT_FALSE(page.panel().pending_delete);
    EXPECT_EQ(page.panel().editor.working().teams.size(), 2u);

    page.click("Delete team…");
    page.click("Delete selected team");
    EXPECT_EQ(page.panel().editor.working().teams.size(), 1u);
    // Neither may survive the deletion: a selection or form left behind would refer to a team the
    // editor no longer has.
    EXPECT_FALSE(page.panel().selected || page.panel().form);
    EXPECT_EQ(page.shell->editors.team.computer_skill, 50);

    // A team no longer there: the refusal is the notice and the dialog closes.
    page.panel().pending_delete = ids[1];
    page.frame();
    page.click("Delete selected team");
    EXPECT_EQ(page.shell->editors.team.notice, "Choose a team first.");
    EXPECT_FALSE(page.panel().pending_delete);
}

TEST(OriginalTeamPage, BothConfirmationsShowAndAJobDisablesTheirDestructiveButtons) {
    TeamPage page;
    const auto ids = page.teams(1);
    // Both are opened by setting the state directly, because the page under a confirmation takes
    // no input and clicks could not open the second one.
    page.panel().pending_delete = ids[0];
    page.panel().reload_confirmation_open = true;
    page.frame();
    EXPECT_NE(page.node("Delete selected team"), nullptr);
    EXPECT_NE(page.node("Open saved teams"), nullptr);

    // The reload confirmation is drawn last, on top: it takes the input, and
    // a press on it leaves the one beneath open.
    EXPECT_TRUE(page.enabled("Keep current teams"));
    EXPECT_FALSE(page.enabled("Keep selected team"));
    page.click("Keep current teams");
    EXPECT_FALSE(page.panel().reload_confirmation_open);
    EXPECT_EQ(page.panel().pending_delete, ids[0]);

    // The view is changed only in this local copy: the shell's worker stays idle, and just the
    // dialogs drawn through the copy believe it is busy.
    TeamPageView view = desktop::team_page_view(*page.shell);
    view.worker_idle = [] { return false; };
    const auto busy_frame = [&] {
        // The frame is stored in page.last so that the rig's label lookups read it and not the
        // router's earlier frame.
        page.last = page.ctx.run_ui(screen_input(page.screen), [&](ui::Ui& u) { team_delete_dialog(view, u); });
    };
    page.panel().pending_delete = ids[0];
    busy_frame();
    EXPECT_FALSE(page.enabled("Delete selected team"));
    EXPECT_TRUE(page.enabled("Keep selected team"));
    // The first confirmation is closed before the second is tested, so that the disabled button
    // can be put down to the busy worker and not to another dialog lying on top.
    page.panel().pending_delete.reset();
    page.panel().reload_confirmation_open = true;
    busy_frame();
    EXPECT_FALSE(page.enabled("Open saved teams"));
    EXPECT_TRUE(page.enabled("Keep current teams"));
}

// The files page alone with the worker busy on this page's legacy import,
// and on another page's job.
ui::FrameOutput busy_files_page(TeamPage& page, bool this_page) {
    // A changed copy of the view stands in for a running job, so the test needs no real worker and
    // no timing. It draws the files page without the router around it.
    TeamPageView view = desktop::team_page_view(*page.shell);
    view.worker_idle = [] { return false; };
    view.source_job_is_this_page = [this_page] { return this_page; };
    return page.ctx.run_ui(screen_input(page.screen), [&](ui::Ui& u) { team_files_page(view, u); });
}

TEST(OriginalTeamPage, DuringALegacyImportOnlyCancelIsEnabledAndOnlyForThisPagesJob) {
    // Opened as from the setup, because the match slots exist only there and are among the
    // controls that must be disabled.
    TeamPage page(true);
    const auto ids = page.teams(2);
    page.open(ids[0]);
    page.last = busy_files_page(page, true);
    for (const char* label :
         {"New team", "Duplicate team", "Delete team…", "Save team library", "Open saved team library…",
          "Revert field edits", "Add legacy teams", "Legacy team file", "Match team slot 1"})
        EXPECT_FALSE(page.enabled(label)) << label;
    EXPECT_TRUE(page.enabled("Cancel team operation"));

    // The worker is just as busy, but with another page's job. The cancel button must be missing
    // altogether, not merely disabled.
    page.last = busy_files_page(page, false);
    EXPECT_EQ(page.node("Cancel team operation"), nullptr);
}

// Runs a real import from a folder on disk through the shell's worker. The file's upper-case
// ending also checks that the search finds it whatever the letters' case.
TEST(OriginalTeamPage, ALegacyTeamFileOfTheGameDataIsImportedThroughTheEditor) {
    TeamPage page;
    testkit::TempDir data;
    const std::vector<std::uint8_t> pool = testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}});
    data.write("Teams/Reds.ST1", pool);
    auto folder = assets::NativeDirectory::open(data.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(folder);
    page.shell->data_directory = *folder;
    // Keeps the page from asking for the saved library, so the teams counted at the end are only
    // the imported ones.
    page.panel().library_load_requested = true;
    page.shell->file_names.team_pool = "Teams/Reds.ST1";
    page.frame();  // a new folder drops the artwork read from the old one: install it again
    frontend_menu::MenuAssets assets;
    // A blank picture is enough, since the page only needs a backdrop to be present: 64 × 43
    // pixels at 4 bytes each, or 11008 zero bytes.
    assets.images = {{std::vector<std::uint8_t>(64 * 43 * 4, 0), kTeamBackdropImage, 64, 43}};
    frontend::install_menu_panel(*page.shell, page.ctx,
                                 std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)), "ready");
    page.frame();
    EXPECT_NE(page.node("Teams/Reds.ST1"), nullptr) << "the file is offered";
    page.click("Add legacy teams");
    EXPECT_EQ(page.shell->editors.team.notice, "Importing legacy teams…");
    // The page is recorded as the job's owner while the import runs, and the record must be gone
    // once the job has been waited for.
    EXPECT_TRUE(page.shell->source_job_page);
    desktop::testing::wait_for_job(*page.shell, page.ctx);
    EXPECT_FALSE(page.shell->source_job_page);
    EXPECT_EQ(page.shell->editors.team.notice, "Added 2 teams. Save the library to keep them.");
    ASSERT_EQ(page.panel().editor.working().teams.size(), 2u);
    // After an import of several teams the first new one is selected.
    EXPECT_EQ(page.panel().selected, page.panel().editor.working().teams[0].identity);
}

// The rig's first argument decides whether the editor was opened from the setup. The same team and
// frame are used both times, so only that route can explain the difference.
TEST(OriginalTeamPage, MatchSlotsShowOnlyFromTheSetup) {
    TeamPage setup(true);
    setup.teams(1);
    setup.frame();
    EXPECT_NE(setup.node("Match team slot 6"), nullptr);
    TeamPage workshop;
    workshop.teams(1);
    workshop.frame();
    EXPECT_EQ(workshop.node("Match team slot 1"), nullptr);
}

TEST(OriginalTeamPage, TheSlotsLibraryTeamsGoToTheSetupAndComeBackAsItsSelection) {
    TeamPage page(true);
    const auto ids = page.teams(3);
    // The generated teams are alike, so one is renamed to make its record unique; the matching at
    // the end depends on it.
    TeamFields reds = TeamFields::from_record((*page.panel().editor.working().team(ids[2]))->record);
    reds.name = "Reds";
    ASSERT_TRUE(page.panel().editor.edit(ids[2], reds));
    page.panel().match_slots = {ids[2], ids[0], std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // The call returns an error when it refuses, so a false result here means success.
    ASSERT_FALSE(page.shell->select_library_teams());
    EXPECT_EQ(page.shell->route().page, desktop::DesktopPage::Setup);
    ASSERT_TRUE(page.shell->shell.team_pool);
    // The pool holds three records although only two slots are filled: the whole library is handed
    // over, not just the slotted teams.
    EXPECT_EQ(page.shell->shell.team_pool->size(), 3u * formats::kTeamRecordSize);

    // Reopened from the setup, the slots show the setup's teams again: Reds
    // is told apart, the second team matches two alike library teams.
    ASSERT_TRUE(frontend::open_setup_editor(*page.shell, shell::EditorKind::Teams));
    EXPECT_EQ(page.panel().match_slots[0], ids[2]);
    // The second slot stays empty instead of taking the first of the two equal records, since
    // nothing tells which of them was meant.
    EXPECT_FALSE(page.panel().match_slots[1]);
}

// First a human team, whose difficulty controls are disabled, then the same team made a computer
// one by changing the form.
TEST(OriginalTeamPage, TheStripFollowsTheTeamsKind) {
    TeamPage page;
    const auto ids = page.teams(1);
    page.open(ids[0]);
    page.frame();
    EXPECT_TRUE(page.enabled("Save library"));
    EXPECT_FALSE(page.enabled("CPU difficulty"));
    EXPECT_FALSE(page.enabled("Computer Hard (100)"));

    page.panel().form->cpu_word = 20;  // a new team may still change its kind
    page.frame();
    EXPECT_TRUE(page.enabled("Computer Easy (1)"));
    page.click("Computer Hard (100)");
    // One press must change three things together: the form's word, the button's toggled state and
    // the skill the editor remembers.
    EXPECT_EQ(page.panel().form->cpu_word, 100);
    EXPECT_EQ(page.node("Computer Hard (100)")->toggled, true);
    EXPECT_EQ(page.shell->editors.team.computer_skill, 100);
}

TEST(OriginalTeamPage, TheOptionsDialogClosesThreeWaysAndReturnsTheFocus) {
    TeamPage page;
    const auto ids = page.teams(1);
    page.open(ids[0]);
    page.frame();
    page.click("Team library and speech");
    ASSERT_TRUE(page.panel().options_dialog_open);
    EXPECT_FALSE(page.enabled("Save library")) << "the strip is disabled under the dialog";
    page.click("Return to team details");
    EXPECT_FALSE(page.panel().options_dialog_open);
    // The focus comes back in the frame after the one that closed the dialog, so it is checked
    // only then.
    page.frame();
    EXPECT_TRUE(page.focused("Team library and speech"));

    page.click("Team library and speech");
    // Escape must be used up by the dialog. If it also reached the page, the route would change,
    // which the check two lines down rules out.
    page.key(ui::Key::Escape);  // through the router's Escape
    EXPECT_FALSE(page.panel().options_dialog_open);
    EXPECT_EQ(page.shell->route().page, desktop::DesktopPage::LibraryFeature) << "the page stays";

    page.click("Team library and speech");
    const ui::Pos2 corner{2, 2};
    // The corner lies outside the dialog, so a full press there, down in one frame and up in the
    // next, counts as a dismissal.
    page.frame({ui::Event::pointer_moved(corner), ui::Event::button(corner, ui::PointerButton::Primary, true)});
    page.frame({ui::Event::button(corner, ui::PointerButton::Primary, false)});
    EXPECT_FALSE(page.panel().options_dialog_open);
}

// The new team joins the editor's teams at once, which makes three before anything is saved. With
// no dialog open, the same Escape that closes the options leaves the editor for the library.
TEST(OriginalTeamPage, NewTeamOpensItsDetailsAndEscapeThenLeaves) {
    TeamPage page;
    page.teams(2);
    page.frame();
    page.click("New team");
    ASSERT_TRUE(page.panel().form);
    EXPECT_EQ(page.panel().editor.working().teams.size(), 3u);
    EXPECT_NE(page.node("Save library"), nullptr);
    page.key(ui::Key::Escape);
    EXPECT_EQ(page.shell->route().page, desktop::DesktopPage::Library);
}

TEST(OriginalTeamPage, RandomNamesNeedAnOpenTeamAndTheOriginalList) {
    // The third argument supplies the name list; the rigs built without it have no names to choose
    // from.
    TeamPage page(false, true, std::vector<std::string>{"Ash", "Birch", "Cedar", "Dogwood", "Elm"});
    TeamFields fields;
    // No team is open yet, so the refusal comes although the list is there.
    EXPECT_EQ(choose_random_team_names(desktop::team_page_view(*page.shell), fields, 0),
              "Finish the current operation and select a team before choosing random names.");
    const auto ids = page.teams(1);
    page.open(ids[0]);
    // The function fills the fields it is given, here a copy of the form, so the names still have
    // to be accepted, as the notice says.
    fields = *page.panel().form;
    ASSERT_FALSE(choose_random_team_names(desktop::team_page_view(*page.shell), fields, 0));
    // None of the five names is "New team", so this holds whichever one is chosen.
    EXPECT_NE(fields.name, "New team");
    EXPECT_EQ(page.shell->editors.team.notice, "Random names chosen. Keep or save the team edits to accept them.");

    TeamPage bare;
    bare.open(bare.teams(1)[0]);
    fields = *bare.panel().form;
    const auto refused = choose_random_team_names(desktop::team_page_view(*bare.shell), fields, 1, 2);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Original random names are missing"), std::string::npos);
    // A refusal must leave the caller's fields untouched; they still equal the form they were
    // copied from.
    EXPECT_EQ(fields, *bare.panel().form);
}

// Each text the page and its dialogs draw is read by the screen reader.
TEST(OriginalTeamPage, EveryTextThePageDrawsHasANode) {
    TeamPage page;
    const auto ids = page.teams(2);
    // Draws two frames at each stop and checks only the second, so that what was just opened has
    // had a frame to settle. Each missing text is reported as its own failure, with the stop's
    // name, and the walk goes on.
    const auto check = [&](std::string_view where) {
        page.frame();
        page.frame();
        for (const std::string& missing : ui::testing::texts_without_nodes(page.last))
            ADD_FAILURE() << where << ": " << missing << " has no node";
    };
    check("the library");
    page.open(ids[0]);
    check("the team's details");
    page.click("Team library and speech");
    check("the options dialog");
}

}  // namespace
}  // namespace kx::client::team_editor
