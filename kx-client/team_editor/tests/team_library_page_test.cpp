// The plain team library page through the hub, as the program draws it
// without the team backdrop: the busy frame, the first load, the starter
// offer, the team and library actions with their refusals, the status and
// pending-edit lines, the chooser and form, the history lines, and the
// legacy import and slots that end it.
#include "kx/client/team_editor/team_library_page.hpp"

#include <climits>

#include <gtest/gtest.h>

#include "kx/client/desktop/team_editor_calls.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_library/team_panel.hpp"

#include "team_fixtures.hpp"
#include "team_page_rig.hpp"

namespace kx::client::team_editor {
namespace {

// The plain page in the hub: the team editor without the backdrop.
struct PlainPage : testing::TeamPageRig {
    // The rig gets no backdrop image, so the plain page is drawn. The load flag is preset because
    // an idle frame asks for the saved library while it is false; the load test clears it again to
    // see that request.
    explicit PlainPage(bool from_setup = false) : TeamPageRig(from_setup, false) {
        panel().library_load_requested = true;
        screen = ui::Rect{{0, 0}, {1000, 3000}};  // the whole page in view
    }
    // A reference, so a test can empty the notice before an action and know that the text it then
    // reads came from that action.
    std::string& notice() { return shell->editors.team.notice; }
    // The working library's team names in library order.
    std::vector<std::string> names() {
        // The names are read from the stored records and not from the form, so an edit still
        // waiting in the form does not show here until it is committed.
        std::vector<std::string> out;
        for (const auto& t : panel().editor.working().teams)
            out.push_back(team_library::TeamFields::from_record(t.record).name);
        return out;
    }
    // Types over the text of the field named `label`.
    void type_into(std::string_view label, std::string_view text) {
        // The click gives the field the focus. Select-all then comes before the text within one
        // frame, so the typed text replaces the old name instead of joining it. Both ctrl and
        // command are set so the shortcut holds whichever of the two the field looks at.
        click(label);
        frame({ui::Event::key(ui::Key::A, true, ui::Modifiers{.ctrl = true, .command = true}),
               ui::Event{ui::Event::Text{std::string(text)}}});
        frame();
    }
};

TEST(TeamLibraryPage, WhileAJobRunsOnlyTheHeadingNoticeAndBusyLineShowAndItRepaints) {
    PlainPage page;
    const auto ids = page.teams(1);
    page.open(ids[0]);
    // The view is a copy whose worker_idle is replaced, so the page is drawn with it directly
    // instead of through frame(). The output is stored in page.last by hand, because node() reads
    // from there.
    TeamPageView view = desktop::team_page_view(*page.shell);
    view.worker_idle = [] { return false; };
    page.last = page.ctx.run_ui(
        [&] {
            ui::RawInput raw;
            raw.screen_rect = page.screen;
            return raw;
        }(),
        [&](ui::Ui& u) { team_library_page(view, desktop::setup_teams_summary(*page.shell), u); });
    EXPECT_NE(page.node("Team library"), nullptr);
    EXPECT_NE(page.node(page.notice()), nullptr);
    EXPECT_NE(page.node(kTeamOperationInProgress), nullptr);
    // One control from each part of the page: the actions, saving, the rankings, the chooser and
    // the import. A part drawn during the job would let the user change the library under it.
    for (const char* absent : {"New team", "Save team library", "Team rankings", "Team to edit", "Add legacy teams"})
        EXPECT_EQ(page.node(absent), nullptr) << absent;
    const ui::Duration delay = page.last.viewport_outputs.at(0).repaint_delay;
    // Seconds and nanoseconds: at most 0 s + 100,000,000 ns = 100 ms. The end of a job is no input
    // event, so without a requested repaint the busy line could stay until the user moved the
    // pointer.
    EXPECT_LE(delay, (ui::Duration{0, 100'000'000}));
}

TEST(TeamLibraryPage, TheSavedLibraryIsAskedForOnceOnTheFirstIdleFrame) {
    PlainPage page;
    // Undoes the constructor's preset, so the first of the three frames finds the load still to be
    // asked for.
    page.panel().library_load_requested = false;
    int loads = 0;
    TeamPageView view = desktop::team_page_view(*page.shell);
    // The replaced loader does nothing but count. The flag found true at the end was therefore set
    // by drawing the page, not by a load that finished.
    view.load_team_library = [&] { ++loads; };
    for (int i = 0; i < 3; ++i)
        (void)page.ctx.run_ui(
            [&] {
                ui::RawInput raw;
                raw.screen_rect = page.screen;
                return raw;
            }(),
            [&](ui::Ui& u) { team_library_page(view, desktop::setup_teams_summary(*page.shell), u); });
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(page.panel().library_load_requested);
}

TEST(TeamLibraryPage, AnEmptyLibraryOffersStarterTeamsAndStatesItsCount) {
    PlainPage page;
    page.settle();
    EXPECT_NE(page.node(kStarterOffer), nullptr);
    EXPECT_NE(page.node("0 of 100 teams · no unsaved library changes"), nullptr);
    EXPECT_NE(page.node(kChooseATeam), nullptr);
    EXPECT_NE(page.node("Open sound banks"), nullptr) << "the speech-bank area shows without a team";
    EXPECT_NE(page.node("Available saved or original speech bank"), nullptr) << "the shell's picker draws it";
    EXPECT_EQ(page.node("Team name (up to 16 bytes)"), nullptr);
    // With no team in the library nothing is selected, so there is nothing to duplicate or delete,
    // and no change has been made that could be undone.
    EXPECT_FALSE(page.enabled("Duplicate team"));
    EXPECT_FALSE(page.enabled("Delete team"));
    EXPECT_FALSE(page.enabled("Undo team change"));
    page.click("Create starter teams");
    EXPECT_EQ(page.names(), (std::vector<std::string>{"Player 1", "Player 2"}));
    EXPECT_EQ(page.notice(), team_library::kStarterTeamsReady);
    // Creating the starters changes the working library and saves nothing, so the count goes from
    // 0 to 2 and the line turns to unsaved changes.
    EXPECT_NE(page.node("2 of 100 teams · unsaved library changes"), nullptr);
    EXPECT_EQ(page.node(kStarterOffer), nullptr);
}

TEST(TeamLibraryPage, AFullLibraryRefusesNewAndDuplicateAndChangesNoTeam) {
    PlainPage page;
    // Exactly the limit: 100 teams fit, and the next one, new or duplicated, would be number 101.
    const auto ids = page.teams(100);
    page.open(ids[0]);
    // A full copy of the library, so the comparison below also catches a change to an existing
    // team, which a count of teams would miss.
    const team_library::TeamLibrary before = page.panel().editor.working();
    for (const char* action : {"New team", "Duplicate team"}) {
        // Both actions give the same refusal. Without clearing it, the message left by the first
        // would satisfy the check of the second.
        page.notice().clear();
        page.click(action);
        EXPECT_EQ(page.notice(), "The team library holds at most 100 teams.") << action;
        EXPECT_EQ(page.panel().editor.working(), before) << action;
        EXPECT_EQ(page.panel().selected, ids[0]) << action;
    }
}

TEST(TeamLibraryPage, DeleteDropsTheFormsEditsAndUndoRestoresTheTeamUnselected) {
    PlainPage page;
    const auto ids = page.teams(2);
    page.open(ids[1]);
    // Written straight into the form, past the text field. The working record still says "New
    // team", and that difference is what the pending-edit line reports on the next frame.
    page.panel().form->name = "Edited";
    page.settle();
    EXPECT_NE(page.node(kFieldEditsPending), nullptr);
    page.click("Delete team");
    EXPECT_EQ(page.notice(), kTeamDeleted);
    EXPECT_FALSE(page.panel().selected);
    EXPECT_FALSE(page.panel().form);
    // The team goes without its form being committed first. Had "Edited" been written to the
    // record before the deletion, the undo below would bring that name back.
    EXPECT_EQ(page.panel().editor.working().teams.size(), 1u);
    page.click("Undo team change");
    EXPECT_EQ(page.panel().editor.working().teams.size(), 2u);
    EXPECT_FALSE(page.panel().selected) << "undo does not reselect";
    EXPECT_EQ(page.names(), (std::vector<std::string>{"New team", "New team"})) << "the dropped edits are gone";
}

TEST(TeamLibraryPage, AFailedCommitStopsNewTeamAndPickingAnotherTeam) {
    PlainPage page;
    const auto ids = page.teams(2);
    page.open(ids[0]);
    // One byte over the limit of 16, so every commit of this form is refused.
    page.panel().form->name = "Seventeen bytes!!";  // 17
    // New team commits the open form before it creates anything. The refusal stops it there, so
    // the library stays at two teams and the selection does not move.
    page.click("New team");
    EXPECT_EQ(page.panel().editor.working().teams.size(), 2u);
    EXPECT_EQ(page.panel().selected, ids[0]);
    const std::string refusal = page.notice();
    EXPECT_NE(refusal.find("Names need 1–16 bytes"), std::string::npos) << refusal;

    // Picking the other team in the chooser commits first, and stops.
    page.notice().clear();
    // The first click opens the chooser by the text of its current team, the second picks the
    // other row. Both texts are taken from the working library, which still has the old name
    // because the commit was refused.
    page.click(team_library::team_label(page.panel().editor.working().teams, ids[0]));
    page.click(team_library::team_label(page.panel().editor.working().teams, ids[1]));
    EXPECT_EQ(page.panel().selected, ids[0]);
    EXPECT_EQ(page.panel().form->name, "Seventeen bytes!!");
    // The notice was emptied above, so the same text here shows that picking a team ran the same
    // commit and met the same refusal.
    EXPECT_EQ(page.notice(), refusal);
}

TEST(TeamLibraryPage, KeepCommitsTheFormAndRevertReloadsIt) {
    PlainPage page;
    const auto ids = page.teams(1);
    page.open(ids[0]);
    page.panel().form->name = "Kept";
    page.click("Keep team edits");
    EXPECT_EQ(page.notice(), team_library::kTeamEditsRetained);
    // Keep moves the form into the working library but does not save it, hence the unsaved changes
    // in the status line that follows.
    EXPECT_EQ(page.names(), (std::vector<std::string>{"Kept"}));
    EXPECT_NE(page.node("1 of 100 teams · unsaved library changes"), nullptr);
    page.panel().form->name = "Dropped";
    page.click("Revert field edits");
    // Revert reads the working record back, so it returns to the name kept last and not to the one
    // the team was created with.
    EXPECT_EQ(page.panel().form->name, "Kept");
    EXPECT_EQ(page.node(kFieldEditsPending), nullptr);
}

TEST(TeamLibraryPage, TheControllerButtonsAndTheClampedDifficultyField) {
    PlainPage page;
    // Saved teams: a human one and a computer one of difficulty 140.
    const team_library::TeamRecord human = testing::team_record("Human", 0);
    // 140 lies above the range the field displays, which tests the upper clamp; the human team's 0
    // tests the lower one.
    const team_library::TeamRecord computer = testing::team_record("Computer", 140);
    // Import takes records laid end to end in one byte buffer and returns their ids in the same
    // order, so the human team is first and the computer team second.
    std::vector<std::uint8_t> pool(human.begin(), human.end());
    pool.insert(pool.end(), computer.begin(), computer.end());
    const auto ids = page.panel().editor.import(pool);
    ASSERT_TRUE(ids);
    // Marks both imports as saved. The fixed kind checked below belongs to saved teams; the team
    // created later is not in this snapshot and may change.
    page.panel().editor.saved_snapshot(page.panel().editor.working());
    const char* kDifficulty = "CPU difficulty (stored value; 0 = human)";

    page.open((*ids)[0]);
    page.settle();
    EXPECT_TRUE(page.enabled("Human team"));
    EXPECT_FALSE(page.enabled("Computer team"));
    EXPECT_FALSE(page.enabled(kDifficulty));
    // The stored 0 is shown as 1, the low end of the field, which is disabled for a human team.
    EXPECT_EQ(page.node(kDifficulty)->value, "1");

    page.open((*ids)[1]);
    page.settle();
    EXPECT_FALSE(page.enabled("Human team"));
    EXPECT_TRUE(page.enabled("Computer team"));
    EXPECT_TRUE(page.enabled(kDifficulty));
    // The stored 140 is shown as 100, the high end.
    EXPECT_EQ(page.node(kDifficulty)->value, "100");

    // A new team may change kind: computer at 50, then human again.
    page.click("New team");
    EXPECT_TRUE(page.enabled("Human team"));
    EXPECT_TRUE(page.enabled("Computer team"));
    page.click("Computer team");
    EXPECT_EQ(page.panel().form->cpu_word, 50);
    // A value other than the 50 given by the button, so the check below shows that turning human
    // clears whatever difficulty was set.
    page.panel().form->cpu_word = 7;
    page.click("Human team");
    EXPECT_EQ(page.panel().form->cpu_word, 0);
    EXPECT_FALSE(page.enabled(kDifficulty));
    EXPECT_EQ(page.node(kDifficulty)->value, "1");
}

TEST(TeamLibraryPage, TheImportedHistoryShowsEachWordSignedAndInHexadecimal) {
    PlainPage page;
    team_library::TeamRecord record = testing::team_record("Old", 0);
    // Each word is shown as a signed number and as its 32 bits: -1 becomes 0xFFFFFFFF and
    // INT32_MIN becomes 0x80000000. The word at 0x16C is not set here and must read 0.
    team_library::set_record_word(record, 0x168, -1);
    team_library::set_record_word(record, 0x17C, INT32_MIN);
    team_library::set_record_word(record, 0x198, 26);
    // The words at 392 and 396 lie inside the same range of offsets but have lines of their own,
    // in hexadecimal only: -2 reads 0xFFFFFFFE.
    team_library::set_record_word(record, 392, 0x00ABCDEF);
    team_library::set_record_word(record, 396, -2);
    const auto ids = page.panel().editor.import(std::vector<std::uint8_t>(record.begin(), record.end()));
    ASSERT_TRUE(ids);
    page.open(ids->front());
    page.settle();
    EXPECT_EQ(page.node("History +0x168: -1 (0xFFFFFFFF)"), nullptr) << "closed until its title is clicked";
    page.click("Imported team history");
    EXPECT_EQ(page.node("Imported team history")->expanded, true);
    for (const char* line : {"History +0x168: -1 (0xFFFFFFFF)", "History +0x17C: -2147483648 (0x80000000)",
                             "History +0x16C: 0 (0x00000000)", "History +0x198: 26 (0x0000001A)",
                             "Legacy activity: 0x00ABCDEF", "Serialized legacy index: 0xFFFFFFFE"})
        EXPECT_NE(page.node(line), nullptr) << line;
    // The statistics of the open team show as the plain list without the artwork.
    EXPECT_NE(page.node("Original statistics artwork unavailable. Saved values remain readable."), nullptr);
    EXPECT_NE(page.node("Saved team Old: Points"), nullptr);
}

TEST(TeamLibraryPage, ATypedNameIsKeptIntoTheWorkingLibrary) {
    PlainPage page;
    page.click("New team");
    ASSERT_TRUE(page.panel().selected);
    // This goes the user's way, with a click and typed text, where the other tests write the form
    // directly. It thus also covers the link between the text field and the form.
    page.type_into("Team name (up to 16 bytes)", "Falcons");
    EXPECT_EQ(page.panel().form->name, "Falcons");
    page.click("Keep team edits");
    EXPECT_EQ(page.names(), (std::vector<std::string>{"Falcons"}));
}

// Opened from the Library, not the setup, the form still offers the
// shell's speech bank picker and its way to the bank editor.
TEST(TeamLibraryPage, TheFormOffersTheSpeechBankPickerFromTheLibrary) {
    PlainPage page;
    const auto ids = page.teams(1);
    page.open(ids[0]);
    page.frame();
    page.frame();
    EXPECT_NE(page.node("Available saved or original speech bank"), nullptr);
    EXPECT_NE(page.node("Assign available speech bank"), nullptr);
    // The hint to type a bank name by hand must not appear when the picker is there to choose
    // from.
    EXPECT_EQ(page.node("You can enter the name of an original speech bank above."), nullptr);
}

TEST(TeamLibraryPage, FromTheSetupThePageEndsWithTheLegacyImportAndTheSlotsSection) {
    // Two separate pages, since the way into the editor is fixed when the rig is built. The legacy
    // import shows on both, the match slots just on the one from the setup.
    PlainPage menu;
    menu.settle();
    EXPECT_NE(menu.node("Add legacy teams"), nullptr);
    EXPECT_EQ(menu.node("Match team slots"), nullptr);

    PlainPage setup(true);
    setup.settle();
    EXPECT_NE(setup.node("Add legacy teams"), nullptr);
    // The section's titles at their own sizes keep their texts.
    EXPECT_NE(setup.node("Match team slots"), nullptr);
    EXPECT_NE(
        setup.node("Choose teams in match slot order. Kelbo counts and starting team remain the choices in Setup."),
        nullptr);
    EXPECT_NE(setup.node("Use selected teams in setup"), nullptr);
}

}  // namespace
}  // namespace kx::client::team_editor
