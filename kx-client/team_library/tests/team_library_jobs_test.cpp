// The team library's load and save jobs through the shell's own worker and
// poll: the starter teams for a new user, a restored and a refused file, a
// save and what it makes the baseline, the results and failures that are not
// the team job's; and the setup in the window showing the saved teams ranked.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/quick_game_teams.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using team_library::TeamLibrary;
using team_library::TeamLibraryJob;
using Bytes = std::vector<std::uint8_t>;

// The same name is the key in the fake file map and the name carried by load and save results,
// which the shell compares to tell its own results from others.
constexpr std::string_view kFile = "teams-v1.kxlib";

// The rig is declared before the shell, so it is destroyed after it. The shell is built from the
// rig's environment and must not outlive it.
struct Jobs {
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    // Passing false hands the shell an error in place of a storage path, which is how a user
    // without a home folder is simulated.
    explicit Jobs(bool storage = true) {
        auto env = rig.environment(storage ? std::expected<std::filesystem::path, std::string>("/tmp/kx-team-jobs")
                                           : std::unexpected(std::string("no home")),
                                   std::nullopt, std::nullopt);
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    const std::string& notice() const { return shell->editors.team.notice; }
    const TeamLibrary& working() const { return shell->team_panel.editor.working(); }
    // Starts the job and waits until it has been applied. Tests that look at the state while a job
    // runs call the shell directly.
    void load() {
        shell->load_team_library();
        testing::wait_for_job(*shell, ctx);
    }
    void save() {
        shell->save_team_library();
        testing::wait_for_job(*shell, ctx);
    }
};

// A library of three teams whose points rank them c, a, b.
TeamLibrary ranked_library() {
    TeamLibrary library;
    // Only the first element names std::pair; the element type is deduced from it and the other
    // braces convert to it. Insertion order differs from ranking order, so code that merely kept
    // the order would be caught.
    for (const auto& [name, points] : {std::pair{"Alpha", 5}, {"Bravo", 1}, {"Charlie", 9}}) {
        team_library::TeamRecord r = team_library::new_team_record();
        // Without clearing, "Bravo" written over the default "New team" would read as "Bravoeam".
        std::fill_n(r.begin() + team_library::kNameOffset, team_library::kNameWindow, 0);
        std::copy_n(name, std::strlen(name), r.begin() + team_library::kNameOffset);
        team_library::set_record_word(r, team_library::kPointsOffset, points);
        EXPECT_TRUE(library.insert(r));
    }
    return library;
}

TEST(TeamLibraryJobs, AMissingFileOffersTheStarterTeamsOnlyToAnEmptyUnchangedLibrary) {
    Jobs j;
    j.load();
    // The untouched editor is empty, so a missing file fills it with the starter teams.
    EXPECT_EQ(j.working(), team_library::first_run_teams());
    EXPECT_EQ(j.notice(), "Player 1 and Player 2 are ready to play. Choose a team to rename it.");
    EXPECT_TRUE(j.shell->team_panel.library_loaded);
    EXPECT_EQ(j.shell->team_panel.library_job, TeamLibraryJob::None);
    EXPECT_FALSE(j.rig.files->files.contains(std::string(kFile)));  // a load writes nothing

    Jobs k;
    // One created team is enough to make the library non-empty and changed, which blocks the
    // starter teams.
    ASSERT_TRUE(k.shell->team_panel.editor.create());
    const TeamLibrary before = k.working();
    k.load();
    EXPECT_EQ(k.notice(), "No saved team library yet. Existing teams retained.");
    EXPECT_EQ(k.working(), before);
    // The earlier create can still be undone, because a load that finds nothing does not touch the
    // history.
    EXPECT_EQ(k.shell->team_panel.editor.history().size(), 1u);
}

TEST(TeamLibraryJobs, AStoredLibraryReplacesTheEditorAndACorruptOneIsRefused) {
    Jobs j;
    ASSERT_TRUE(j.shell->team_panel.editor.create());
    const TeamLibrary before = j.working();
    Bytes corrupt = ranked_library().encode();
    // Flipping one bit keeps the length and layout as they were, so the checksum is what refuses
    // the file.
    corrupt[80] ^= 1;
    j.rig.files->files[std::string(kFile)] = corrupt;
    j.load();
    EXPECT_EQ(j.notice(), "Team library checksum failed. Existing teams retained.");
    EXPECT_EQ(j.working(), before);
    // A refused file does not count as loaded, though the job itself is over.
    EXPECT_FALSE(j.shell->team_panel.library_loaded);
    // Keeping the damaged file means the user's data is not overwritten by the failed load.
    EXPECT_EQ(j.rig.files->files[std::string(kFile)], corrupt);  // the file is left alone

    j.rig.files->files[std::string(kFile)] = ranked_library().encode();
    // Both point at the team created above. The load has to clear them, since an identity from the
    // replaced library need not mean the same team in the new one.
    j.shell->team_panel.match_slots[0] = 1;
    j.shell->team_panel.selected = 1;
    j.load();
    EXPECT_EQ(j.notice(), "Saved team library restored.");
    EXPECT_EQ(j.working(), ranked_library());
    EXPECT_EQ(j.shell->team_panel.editor.saved(), ranked_library());
    // Undo must not lead from the restored library back to the teams it replaced.
    EXPECT_TRUE(j.shell->team_panel.editor.history().empty());
    EXPECT_EQ(j.shell->team_panel.match_slots[0], std::nullopt);
    EXPECT_EQ(j.shell->team_panel.selected, std::nullopt);
}

TEST(TeamLibraryJobs, ASaveWritesTheSnapshotAndMakesItTheBaseline) {
    Jobs j;
    team_library::TeamPanel& panel = j.shell->team_panel;
    const std::uint64_t id = panel.editor.create().value();
    // The open form's unapplied fields go in first.
    panel.selected = id;
    panel.form = team_library::TeamFields::from_record(j.working().teams[0].record);
    // Typed in escape form, so this also shows that the byte 0x81 passes through the form, the
    // file and the decoder.
    panel.form->name = "Saved \\x81";
    // Called directly and not waited for, so that the running state can be seen before the result
    // is polled.
    j.shell->save_team_library();
    EXPECT_EQ(j.notice(), "Saving team library…");
    EXPECT_EQ(j.shell->editors.team.operation, EditorOperation::Running);
    // The snapshot was taken when the save began, so this second team stays out of the file but in
    // the working library.
    ASSERT_TRUE(panel.editor.create());  // an edit made while the save runs is not part of it
    testing::wait_for_job(*j.shell, j.ctx);
    EXPECT_EQ(j.notice(), "Team library saved. These teams will be available after restarting.");
    EXPECT_EQ(j.shell->editors.team.operation, EditorOperation::None);
    auto stored = TeamLibrary::decode(j.rig.files->files.at(std::string(kFile)));
    ASSERT_TRUE(stored);
    // The working library held two teams by the time the save finished; one here proves the
    // snapshot was written.
    ASSERT_EQ(stored->teams.size(), 1u);
    EXPECT_EQ(team_library::TeamFields::from_record(stored->teams[0].record).name, "Saved \\x81");
    EXPECT_EQ(panel.editor.saved(), *stored);
    // Team 1 was in the snapshot and its kind is now fixed, while team 2 remains open.
    EXPECT_EQ(panel.editor.new_teams(), std::vector<std::uint64_t>{2});
    EXPECT_EQ(panel.editor.working().teams.size(), 2u);
    EXPECT_TRUE(panel.editor.history().empty());

    // A form the editor refuses: the notice says why and nothing is saved.
    const Bytes file = j.rig.files->files.at(std::string(kFile));
    // Team 2 is the one made during the save. It now sits at index 1 of the working library.
    panel.selected = 2;
    panel.form = team_library::TeamFields::from_record(panel.editor.working().teams[1].record);
    panel.form->name.clear();
    j.shell->save_team_library();
    EXPECT_EQ(j.notice(),
              "Names need 1–16 bytes; kelbo names allow 0–16 and speech banks 0–32. NUL is not allowed (field limit "
              "16).");
    // The form is applied before any job is started, so a refusal never reaches the worker.
    EXPECT_TRUE(j.shell->source_worker.idle());
    EXPECT_EQ(j.rig.files->files.at(std::string(kFile)), file);
}

TEST(TeamLibraryJobs, ResultsAndFailuresThatAreNotTheTeamJobsAreLeftAlone) {
    Jobs j;
    // The results are built by hand and passed straight in; false means the team library did not
    // take the result, and it is left for another handler.
    source::Inspection saved{source::inspection::ContentSaved{std::string(kFile)}};
    EXPECT_FALSE(j.shell->finish_team_library_job(saved));  // no save pending
    source::Inspection loaded{source::inspection::ContentLoaded{std::string(kFile), std::nullopt, nullptr}};
    EXPECT_FALSE(j.shell->finish_team_library_job(loaded));  // no load pending
    // Set by hand with no job behind it, so only the matching of results is tested.
    j.shell->team_panel.library_job = TeamLibraryJob::Loading;
    EXPECT_FALSE(j.shell->finish_team_library_job(saved));  // a save result while a load is pending
    // The kind of result fits the pending load but the file name is another one, so the name has
    // to be checked as well.
    source::Inspection other{source::inspection::ContentLoaded{"schemes-v1.kxschemes", std::nullopt, nullptr}};
    EXPECT_FALSE(j.shell->finish_team_library_job(other));
    // The unrelated results must not clear the pending state, or the real load result would later
    // be ignored.
    EXPECT_EQ(j.shell->team_panel.library_job, TeamLibraryJob::Loading);

    // A cancelled first load is asked for again; a failed one shows its text.
    j.shell->team_panel.library_load_requested = true;
    // A null pointer stands for a cancelled job; otherwise it points to the failure text to show.
    EXPECT_TRUE(j.shell->fail_team_library_job(nullptr));
    EXPECT_EQ(j.notice(), "Loading cancelled. Previous resources retained.");
    // Clearing this flag is what allows the load to be requested again later.
    EXPECT_FALSE(j.shell->team_panel.library_load_requested);
    // The call above ended the pending job, so the same call now finds nothing to take.
    EXPECT_FALSE(j.shell->fail_team_library_job(nullptr));  // nothing pending now
    j.shell->team_panel.library_job = TeamLibraryJob::Saving;
    j.shell->editors.team.operation = EditorOperation::Running;
    const std::string failure = "Profile temporary slots are occupied; previous save retained.";
    EXPECT_TRUE(j.shell->fail_team_library_job(&failure));
    EXPECT_EQ(j.notice(), failure);
    // The operation must be reset on failure too, or the editor would go on showing a save as
    // running.
    EXPECT_EQ(j.shell->editors.team.operation, EditorOperation::None);
}

TEST(TeamLibraryJobs, ATeamFileReadOnTheTeamPagesIsImportedThroughTheEditor) {
    Jobs j;
    // The import belongs to the team pages, so the shell is first taken there: enter, hotseat,
    // then the editor. Each step has to succeed before the next.
    ASSERT_TRUE(j.shell->shell.enter(0));
    ASSERT_TRUE(j.shell->shell.hotseat());
    ASSERT_TRUE(j.shell->shell.open_editor(shell::EditorKind::Teams));
    const Bytes pool = testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}});
    auto import = team_import::TeamImport::from_bytes(pool);
    ASSERT_TRUE(import);
    // Built as the worker would deliver it, which lets the test apply a finished team file without
    // running a job.
    source::SourcePoll polled{
        source::SourcePoll::Kind::Finished,
        source::JobResult{source::Inspection{source::inspection::Teams{
            "Teams/KXTEAM.st1", pool.size(), std::make_shared<const team_import::TeamImport>(std::move(*import))}}}};
    j.shell->apply_inspection(j.ctx, std::move(polled));
    EXPECT_EQ(j.notice(), "Added 2 teams. Save the library to keep them.");
    ASSERT_EQ(j.working().teams.size(), 2u);
    // The library gives back the same bytes it was fed, so importing does not alter the records.
    EXPECT_EQ(j.working().pool_bytes(), pool);
    EXPECT_TRUE(j.shell->team_panel.editor.new_teams().empty());
    // The first added team is selected and its form opened, so the user sees what arrived.
    EXPECT_EQ(j.shell->team_panel.selected, 1u);
    EXPECT_EQ(j.shell->team_panel.form->name, "Red");

    // An open form the editor refuses stops the import; nothing is added.
    j.shell->team_panel.form->name.clear();
    // The open form is applied before the pool is added, so its empty name blocks both.
    j.shell->import_team_pool_into_editor(pool);
    EXPECT_EQ(j.notice(),
              "Names need 1–16 bytes; kelbo names allow 0–16 and speech banks 0–32. NUL is not allowed (field limit "
              "16).");
    EXPECT_EQ(j.working().teams.size(), 2u);
}

TEST(TeamLibraryJobs, StartsAreRefusedWithoutStorageAndWhileAJobRuns) {
    Jobs none(false);
    none.shell->load_team_library();
    EXPECT_EQ(none.notice(), "User storage is unavailable. Teams can be used for this run.");
    none.shell->save_team_library();
    EXPECT_EQ(none.notice(), "User storage is unavailable. Teams can be used for this run.");
    // Both starts are refused before a job is recorded, so nothing is left pending that would
    // never finish.
    EXPECT_EQ(none.shell->team_panel.library_job, TeamLibraryJob::None);

    Jobs j;
    j.shell->load_team_library();
    j.shell->save_team_library();
    EXPECT_EQ(j.notice(), "The previous data operation is still finishing. Wait before retrying.");
    // The refused save must not replace the pending state, because the load's result is matched
    // against it.
    EXPECT_EQ(j.shell->team_panel.library_job, TeamLibraryJob::Loading);
    testing::wait_for_job(*j.shell, j.ctx);
    EXPECT_EQ(j.working(), team_library::first_run_teams());
}

TEST(TeamLibraryJobs, BackDuringASaveLeavesOnceTheSaveCompletesAndOtherwiseDiscardsEdits) {
    Jobs j;
    ASSERT_TRUE(j.shell->shell.enter(0));
    ASSERT_TRUE(j.shell->shell.hotseat());
    ASSERT_TRUE(j.shell->shell.open_editor(shell::EditorKind::Teams));
    ASSERT_TRUE(j.shell->team_panel.editor.create());
    j.shell->save_team_library();
    // Back arrives while the save is running, so it is remembered and the page stays as it is.
    j.shell->go_back();
    EXPECT_EQ(j.notice(), "Finishing the requested team save…");
    EXPECT_EQ(j.shell->page(), ShellPage::SetupEditor);
    testing::wait_for_job(*j.shell, j.ctx);
    EXPECT_EQ(j.shell->page(), ShellPage::Setup);  // the Back action ran after the save
    // The save made this team part of the baseline, so leaving the page does not drop it.
    EXPECT_EQ(j.working().teams.size(), 1u);

    // Unsaved edits are dropped when the pages are left.
    ASSERT_TRUE(j.shell->shell.open_editor(shell::EditorKind::Teams));
    ASSERT_TRUE(j.shell->team_panel.editor.create());
    // No save is running this time, so Back leaves at once and goes back to the saved teams.
    j.shell->go_back();
    EXPECT_EQ(j.shell->page(), ShellPage::Setup);
    EXPECT_EQ(j.working(), j.shell->team_panel.editor.saved());
    EXPECT_EQ(j.working().teams.size(), 1u);
}

TEST(TeamLibraryJobs, TheWindowsSetupLoadsTheSavedTeamsAndShowsThemRanked) {
    testkit::TempDir dir;
    dir.mkdir("storage");
    const std::filesystem::path storage = dir.path() / "storage";
    const Bytes file = ranked_library().encode();
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the shell reads it.
    std::ofstream(storage / "teams-v1.kxlib", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    testing::Rig rig;
    auto env = rig.environment(storage, std::nullopt, std::nullopt);
    // Replaces the rig's fake stores, so the load and save below go through the real files in the
    // temporary folder.
    env.stores = std::make_shared<ShellStores>();  // the real content store
    auto shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    ASSERT_TRUE(shell->shell.enter(0));
    ASSERT_TRUE(shell->shell.hotseat());
    shell->frontend.hub.quick_setup = false;
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    // Draws one frame without input. Whatever starts during it is started by the page itself and
    // not by a click.
    const auto frame = [&] { return ctx.run_ui({}, [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); }); };

    frame();  // opening the setup starts the load
    EXPECT_EQ(shell->team_panel.library_job, TeamLibraryJob::Loading);
    testing::wait_for_job(*shell, ctx);
    EXPECT_EQ(shell->editors.team.notice, "Saved team library restored.");
    // The working library in the setup's ranking order.
    std::vector<std::string> shown;
    const team_library::TeamPanel& panel = shell->team_panel;
    const std::vector<std::uint8_t> pool = panel.editor.working().pool_bytes();
    // Ranking works on the raw pool and gives indexes into it. The pool is in library order, so
    // the same index finds the team in the working library.
    for (const std::size_t index : team_library::TeamRankingColumn::rank_pool(panel.setup_column, pool))
        shown.push_back(team_library::display_narrow(team_library::record_text(
            panel.editor.working().teams[index].record, team_library::kNameOffset, team_library::kNameWindow)));
    // The points are 9, 5 and 1, whereas the file holds the teams as Alpha, Bravo, Charlie.
    EXPECT_EQ(shown, (std::vector<std::string>{"Charlie", "Alpha", "Bravo"}));
    frame();
    frame();  // the saved sound banks are asked for next
    testing::wait_for_job(*shell, ctx);
    frame();
    // The frame just drawn had both libraries loaded. An idle worker shows that it did not ask for
    // either again.
    EXPECT_TRUE(shell->source_worker.idle());  // each asked for once
    EXPECT_TRUE(shell->bank_panel.library_ready);

    // A team created on the editor and saved is in the file read back.
    const std::uint64_t id = shell->team_panel.editor.create().value();
    shell->save_team_library();
    testing::wait_for_job(*shell, ctx);
    std::ifstream in(storage / "teams-v1.kxlib", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reread = TeamLibrary::decode(written);
    ASSERT_TRUE(reread) << reread.error();
    // The three teams from the file and the one just created.
    ASSERT_EQ(reread->teams.size(), 4u);
    EXPECT_EQ(reread->teams[3].identity, id);
    EXPECT_EQ(reread->teams[3].record, team_library::new_team_record());
}

}  // namespace
}  // namespace kx::client::desktop
