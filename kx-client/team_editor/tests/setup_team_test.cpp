// Teams handed between the setup and the library: a setup team opened in the
// team editor (its refusals leaving everything as it was, the import of the
// records the library lacks, a new team, the wait for the library load), the
// match slots' library teams handed back, and the starter teams.
#include "kx/client/team_editor/setup_team.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/team_editor_calls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/team_editor/library_team_slots.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::team_editor {
namespace {

using team_library::TeamFields;

// Puts a desktop shell on the setup page, hands teams over between setup and library, and checks
// the state left behind. Two numberings meet here: a setup slot holds an index into the setup's
// own pool, while a match slot of the library panel holds a library identity, so each hand-over
// has to translate. Edits live in the library's working copy and reach the pool only when the
// teams are selected back into the setup. The two hand-overs give their refusals as text, so the
// tests compare that text and also the state that must survive it.
testkit::TeamRecordFields named_team(std::string name, std::uint32_t cpu = 0) {
    testkit::TeamRecordFields fields;
    fields.team_name = std::move(name);
    fields.cpu_word = cpu;
    return fields;
}

// Each test builds its own, so no library or setup state carries over. Slots are zero-based in the
// code and one-based on the page: match_slots[1] is "Match team slot 2".
struct SetupTeams {
    desktop::testing::Rig rig;
    testkit::TempDir storage;
    // Members are destroyed in reverse order, so the shell goes before the storage folder and the
    // rig it was built from. Keep it declared below them.
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;

    // On the setup with the pool's teams, the first two in slots 1 and 2.
    explicit SetupTeams(const std::vector<testkit::TeamRecordFields>& pool, bool with_storage = false) {
        // Without storage the environment receives an error in place of a folder, so there is no
        // saved library to read.
        auto folder = with_storage ? std::expected<std::filesystem::path, std::string>(storage.path())
                                   : std::unexpected(std::string("none"));
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, rig.environment(folder, {}, {}));
        shell->frontend.pages = std::make_shared<frontend::FramePages>();
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        if (!pool.empty()) {
            team_import::TeamSelectors slots = team_import::kNoTeams;
            // The other slots keep the "no team" value. A pool of one team fills slot 0 alone, and
            // an empty pool skips the import altogether.
            for (std::size_t i = 0; i < pool.size() && i < 2; ++i) slots[i] = static_cast<std::int32_t>(i);
            EXPECT_TRUE(shell->shell.import_teams(testkit::write_team_pool(pool), slots));
        }
        // Decides whether edit_setup_team acts at once or waits: with storage the library counts
        // as not yet loaded, and the first call has to start the load.
        panel().library_loaded = !with_storage;
    }
    team_library::TeamPanel& panel() { return shell->team_panel; }
    std::size_t library_size() { return panel().editor.working().teams.size(); }
    // The id must be in the working library, since the lookup is dereferenced unchecked.
    std::string team_name(std::uint64_t id) {
        return TeamFields::from_record((*panel().editor.working().team(id))->record).name;
    }
};

TEST(EditSetupTeam, RefusalsLeaveTheEditorAndTheSetupAsTheyWere) {
    SetupTeams setup({named_team("Reds"), named_team("Blues")});
    const shell::Shell before = setup.shell->shell;
    // Slots 0 and 1 are filled, so index 2 is the first empty one. The library size shows that the
    // refusal comes before any import.
    EXPECT_EQ(setup.shell->edit_setup_team(2), std::unexpected(std::string(kTeamLeftThePool)));
    EXPECT_EQ(setup.library_size(), 0u);

    // Opening the options editor leaves the setup page, so slot 0, which does hold a team, is
    // refused for the page alone.
    ASSERT_TRUE(setup.shell->shell.open_editor(shell::EditorKind::Options));
    EXPECT_EQ(setup.shell->edit_setup_team(0), std::unexpected(std::string(kFinishLoadingFirst))) << "not on the setup";
    ASSERT_TRUE(setup.shell->shell.back());
    EXPECT_EQ(setup.shell->shell.page, before.page);
    EXPECT_FALSE(setup.panel().selected);
}

TEST(EditSetupTeam, APoolAlreadyInTheLibraryOpensTheSlotsTeam) {
    SetupTeams setup({named_team("Reds"), named_team("Blues", 40)});
    // Imports the whole pool beforehand, so that edit_setup_team finds a library team for each
    // record and has none to add.
    ASSERT_TRUE(setup.panel().editor.import(*setup.shell->shell.team_pool));
    ASSERT_TRUE(setup.shell->edit_setup_team(1));
    EXPECT_EQ(setup.library_size(), 2u) << "nothing imported";
    EXPECT_EQ(setup.shell->shell.page, shell::ShellPage::SetupEditor);
    ASSERT_TRUE(setup.panel().selected);
    EXPECT_EQ(setup.team_name(*setup.panel().selected), "Blues");
    // The difficulty 40 is set on Blues only, so it shows that the form was filled from slot 1's
    // record and not from the first team's.
    EXPECT_EQ(setup.panel().form->cpu_word, 40);
    EXPECT_EQ(setup.panel().match_slots[1], setup.panel().selected) << "the setup's slots as library teams";
}

TEST(EditSetupTeam, RecordsTheLibraryLacksAreImportedEachOnce) {
    SetupTeams setup({named_team("Reds"), named_team("Greens")});
    // The setup refuses two alike teams in its own import; a pool may still hold them.
    setup.shell->shell.team_pool =
        testkit::write_team_pool({named_team("Reds"), named_team("Reds"), named_team("Greens")});
    // Slot 1 still holds index 1 from the constructor's import, which now means the second Reds
    // record and no longer Greens. Three records become two library teams, and the slot resolves
    // to the one Reds.
    ASSERT_TRUE(setup.shell->edit_setup_team(1));
    EXPECT_EQ(setup.library_size(), 2u) << "two identical records are one library team";
    EXPECT_EQ(setup.team_name(*setup.panel().selected), "Reds");
}

TEST(EditSetupTeam, WithoutASlotANewTeamIsCreatedAndTheSetupWaitsForApply) {
    SetupTeams setup({named_team("Reds")});
    const auto pool = setup.shell->shell.team_pool;
    ASSERT_TRUE(frontend::edit_setup_team(*setup.shell, 0, 0));  // the "Create new team" row
    // Two teams: Reds, imported from the pool because the library was empty, and the newly created
    // one.
    EXPECT_EQ(setup.library_size(), 2u);
    EXPECT_EQ(setup.team_name(*setup.panel().selected), "New team");
    EXPECT_EQ(setup.shell->shell.team_pool, pool) << "the setup is unchanged until the teams are applied";
    EXPECT_EQ(setup.shell->route().page, desktop::DesktopPage::Editor);
}

TEST(EditSetupTeam, ALoadStillNeededWaitsAndOpensTheTeamOnceItIsIn) {
    SetupTeams setup({named_team("Reds")}, true);
    // Succeeds although no editor opens yet: the request is accepted and kept in the panel's
    // setup_team until the load has finished.
    ASSERT_TRUE(setup.shell->edit_setup_team(0));
    EXPECT_EQ(setup.shell->shell.page, shell::ShellPage::Setup) << "waiting for the library";
    ASSERT_TRUE(setup.panel().setup_team);
    EXPECT_EQ(setup.shell->data_notice, "Loading saved team library…");
    EXPECT_EQ(setup.shell->edit_setup_team(0), std::unexpected(std::string(kFinishLoadingFirst)))
        << "while the load runs";
    // Finishing the job completes the kept request without a second call. setup_team is cleared
    // with it, so the request is used once.
    desktop::testing::wait_for_job(*setup.shell, setup.ctx);
    EXPECT_FALSE(setup.panel().setup_team);
    EXPECT_EQ(setup.shell->shell.page, shell::ShellPage::SetupEditor);
    ASSERT_TRUE(setup.panel().selected);
    EXPECT_EQ(setup.team_name(*setup.panel().selected), "Reds");
}

TEST(SelectLibraryTeams, RefusalsKeepTheSetupAndSuccessSaysSo) {
    SetupTeams setup({named_team("Reds")});
    ASSERT_TRUE(setup.shell->edit_setup_team(0));
    const std::uint64_t reds = *setup.panel().selected;
    // The pool before any attempt. It is compared after all three refusals below, so one of them
    // changing the setup would show.
    const auto pool = setup.shell->shell.team_pool;

    setup.panel().form->name.clear();  // the editor refuses an empty name
    // The result is an optional text: a value is the refusal, no value means success. Here the
    // form's edits cannot be committed, so the hand-over stops before it looks at the slots.
    const auto commit = setup.shell->select_library_teams();
    ASSERT_TRUE(commit);
    EXPECT_EQ(setup.shell->editors.team.notice, *commit);
    // Each cause is undone before the next is set up; otherwise the earlier refusal would answer
    // again and hide the one under test.
    setup.panel().form->name = "Reds";

    // No library team has the identity 999, which is how a slot looks once its team has been
    // deleted.
    setup.panel().match_slots[2] = 999;
    EXPECT_EQ(setup.shell->select_library_teams(), "A selected team was deleted. Choose its replacement.");
    setup.panel().match_slots[2].reset();

    const TeamPageView view = desktop::team_page_view(*setup.shell);
    EXPECT_EQ(select_library_teams(view,
                                   [](auto, const auto&) {
                                       return std::expected<void, std::string>(
                                           std::unexpected(std::string("Setup says no.")));
                                   }),
              "Setup says no.");
    EXPECT_EQ(setup.shell->shell.team_pool, pool);
    EXPECT_EQ(setup.shell->shell.page, shell::ShellPage::SetupEditor);

    // Reds moves from the first slot to the second, leaving a gap in front of it.
    setup.panel().match_slots = {std::nullopt, reds, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    ASSERT_FALSE(setup.shell->select_library_teams());
    EXPECT_EQ(setup.shell->shell.page, shell::ShellPage::Setup);
    // The selector is an index into the pool handed over, not a slot number or library identity:
    // Reds is the only team there, so slot 1 holds 0.
    EXPECT_EQ(setup.shell->shell.team_selectors[1], 0);
    EXPECT_EQ(setup.shell->teams_summary, std::string(kTeamsFromLibrary));
    EXPECT_EQ(setup.shell->editors.team.notice, std::string(kLibraryTeamsSelected));
}

TEST(LibraryTeamSlots, SetupTeamsFillTheSlotsAndTheLinesNumberTheFilledOnes) {
    const std::vector<std::uint64_t> added{11, 12};
    const team_import::TeamSelectors setup_slots{1, -1, 2, 0, -1, -1};
    // Slot 0 holds index 1 and gets added[1], 12; slot 3 holds index 0 and gets added[0], 11.
    // Index 2 is out of range with two ids and must not be read.
    const auto slots = slots_from_setup(setup_slots, added);
    EXPECT_EQ(slots, (std::array<std::optional<std::uint64_t>, 6>{12, std::nullopt, std::nullopt, 11, std::nullopt,
                                                                  std::nullopt}))
        << "index -1 and one past the ids leave their slots empty";

    SetupTeams setup({named_team("Reds"), named_team("Blues")});
    ASSERT_TRUE(setup.shell->edit_setup_team(0));
    const auto& teams = setup.panel().editor.working().teams;
    // Blues goes to slot 1 and Reds to slot 4, against their library order, so runtime number,
    // library ID and selection slot all differ in the lines expected below.
    setup.panel().match_slots = {std::nullopt, teams[1].identity, std::nullopt,
                                 std::nullopt, teams[0].identity, std::nullopt};
    const TeamPageView view = desktop::team_page_view(*setup.shell);
    // Runtime teams are counted over the filled slots only, in slot order: slots 1 and 4 become
    // runtime teams 1 and 2, shown as selection slots 2 and 5.
    EXPECT_EQ(runtime_team_lines(view),
              (std::vector<std::string>{"Runtime team 1: Blues · Library ID 2 (selection slot 2)",
                                        "Runtime team 2: Reds · Library ID 1 (selection slot 5)"}));
    SetupTeamsSummary summary;
    summary.revivo_team_1 = 4;
    summary.revivo_team_2 = 3;
    summary.starting_team = 2;
    EXPECT_EQ(setup_summary_line(summary), "Setup: 4 revivo for team 1, 3 for team 2; team 2 starts.");
}

TEST(LibraryTeamSlots, ThePlainPageEndsWithTheSlotsOnlyFromTheSetup) {
    SetupTeams setup({named_team("Reds"), named_team("Blues")});
    ASSERT_TRUE(setup.shell->edit_setup_team(1));
    const TeamPageView view = desktop::team_page_view(*setup.shell);
    const auto draw = [&](const TeamPageView& v) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1000, 2000}};
        // The check below reads accessibility_update without testing it, so accessibility has to
        // be on before the frame runs.
        setup.ctx.set_accessibility_active(true);
        return setup.ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            legacy_teams_and_match_slots(v, desktop::setup_teams_summary(*setup.shell), u);
        });
    };
    const auto has = [](const ui::FrameOutput& out, std::string_view label) {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label || n.value == label) return true;
        return false;
    };
    const ui::FrameOutput from_setup = draw(view);
    EXPECT_TRUE(has(from_setup, "Add legacy teams"));
    EXPECT_TRUE(has(from_setup, "Match team slot 6"));
    EXPECT_TRUE(has(from_setup, "Use selected teams in setup"));
    EXPECT_TRUE(has(from_setup, "Runtime team 2: Blues · Library ID 2 (selection slot 2)"));
    EXPECT_TRUE(has(from_setup, "Blues · Library ID 2")) << "slot 2's face";
    EXPECT_TRUE(has(from_setup, "No team")) << "an empty slot's face";
    // The view was made before this change and still shows it, so it reads the panel's slots at
    // drawing time and holds no copy of them.
    setup.panel().match_slots[3] = 77;
    EXPECT_TRUE(has(draw(view), "Deleted team — choose a replacement"));
    setup.panel().match_slots[3].reset();

    TeamPageView workshop = view;
    // Only the answer to "opened from the setup" differs between the two drawings; the filled
    // match slots stay as they are and must still not appear.
    workshop.from_setup = [] { return false; };
    const ui::FrameOutput plain = draw(workshop);
    EXPECT_TRUE(has(plain, "Add legacy teams"));
    EXPECT_FALSE(has(plain, "Match team slot 1"));
    EXPECT_FALSE(has(plain, "Use selected teams in setup"));
}

TEST(StarterTeams, OnlyAPristineLibraryTakesThem) {
    SetupTeams fresh({});
    // A value other than the 50 expected below, so the check proves that the offer resets the
    // remembered difficulty.
    fresh.shell->editors.team.computer_skill = 80;
    ASSERT_TRUE(fresh.shell->offer_starter_teams());
    const auto& teams = fresh.panel().editor.working().teams;
    // The two human starters in the first two slots, and the computer team
    // Quick 1 Player plays against, ready in the library.
    ASSERT_EQ(teams.size(), 3u);
    EXPECT_EQ(team_library::record_word(teams[2].record, team_library::kCpuWordOffset), 1);
    // Record text is raw bytes while the literal is char, whose sign depends on the platform, so
    // the comparison casts to unsigned.
    EXPECT_TRUE(std::ranges::equal(
        team_library::record_text(teams[2].record, team_library::kNameOffset, team_library::kNameWindow),
        std::string_view("Computer Easy"), [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    EXPECT_EQ(fresh.panel().match_slots[0], teams[0].identity);
    EXPECT_EQ(fresh.panel().match_slots[1], teams[1].identity);
    EXPECT_FALSE(fresh.panel().match_slots[2]);
    EXPECT_FALSE(fresh.panel().selected);
    EXPECT_EQ(fresh.shell->editors.team.computer_skill, 50);
    EXPECT_EQ(fresh.shell->editors.team.notice, "Player 1 and Player 2 are ready to play. Choose a team to rename it.");

    SetupTeams emptied({});
    const std::uint64_t id = *emptied.panel().editor.create();
    // The snapshot must come before the deletion. Taken afterwards, the saved library would be
    // empty as well and the offer would be accepted.
    emptied.panel().editor.saved_snapshot(emptied.panel().editor.working());
    ASSERT_TRUE(emptied.panel().editor.delete_team(id));
    EXPECT_FALSE(emptied.shell->offer_starter_teams()) << "its saved library still has the team";
    EXPECT_TRUE(emptied.panel().editor.working().teams.empty());
}

}  // namespace
}  // namespace kx::client::team_editor
