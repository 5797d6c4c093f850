// Finished data jobs reaching the shell: the search's outcomes, stale ones
// dropped, folder adoption and its remembered folder, the failure and
// cancellation texts, the kinds applied to the setup, and a job cancelled
// because its inputs changed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace detection = source::data_detection;
namespace ins = source::inspection;
using source::SourcePoll;

// Feeds hand-built outcomes straight into the shell's apply_discovery and apply_inspection and
// compares the notices and fields they leave behind. Discovery outcomes also carry a folder choice
// count and a cancelled flag, which decide whether they still apply; inspections arrive as the
// poll of a finished job. Only the last test starts a real job and lets poll_data_jobs collect it.
// Each fixture has its own temporary storage folder, and its notice starts as "before", so an
// untouched notice can be told from a rewritten one.
struct Fixture {
    testkit::TempDir dir;
    testing::Rig rig;
    // Declared last, so it is destroyed before the rig and the folder it was built on.
    std::unique_ptr<DesktopShell> shell;
    Fixture() {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
        shell->data_notice = "before";
    }
    // An ASSERT returns only from the function it stands in, so a failure here is recorded but the
    // calling test goes on.
    void to_setup() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
    }
    void finish(source::Inspection inspection) {
        // A JobResult holds either an inspection or an error text; this wraps the first, and the
        // failure tests below build the second themselves.
        shell->apply_inspection({SourcePoll::Kind::Finished, source::JobResult{std::move(inspection)}});
    }
};

detection::Found found_at(std::string root) {
    detection::Found f;
    f.root = std::move(root);
    f.file_count = 12;
    // Adoption has to carry this path into the shell's scene_probe, which the remember test
    // checks.
    f.probe.landscape = "Data/land.dat";
    return f;
}

TEST(DataSource, DiscoveryOutcomeTexts) {
    struct Case {
        detection::Outcome outcome;
        std::string text;
    };
    // The NotFound text depends on the reasons. With no candidates, or with "Folder not present."
    // for each, the general sentence appears. Otherwise the first candidate with another reason is
    // quoted: of /a, /b and /c it is /b, and /c goes unmentioned.
    const std::vector<Case> cases{
        {detection::Invalid{{detection::DetectionError::Kind::TooManyCandidates, 17}},
         "Could not check game-data folders: TooManyCandidates { count: 17 }. Choose your Davove 2 folder to "
         "continue."},
        {detection::NotFound{{{"/a", "Folder not present."}, {"/b", "Folder not present."}}},
         "No game-data folder found in the usual locations. Choose your Davove 2 folder to continue."},
        {detection::NotFound{}, "No game-data folder found in the usual locations. Choose your Davove 2 folder to continue."},
        {detection::NotFound{{{"/a", "Folder not present."}, {"/b", "Data/land.dat is missing."}, {"/c", "x"}}},
         "No usable game-data folder found. /b: Data/land.dat is missing. Choose your Davove 2 folder to continue."},
        {found_at("/games/d2"),
         "Found game data in /games/d2. All required game files are present and readable."},
    };
    for (const auto& c : cases) {
        // A new shell for each case, so the folder or notice of one outcome can't show up in the
        // next.
        Fixture f;
        f.shell->discovery_running = true;
        // Passing the shell's own current count and no cancellation makes the outcome a fresh one;
        // the next test varies exactly these.
        f.shell->apply_discovery(c.outcome, f.shell->folder_choice_count, false);
        EXPECT_EQ(f.shell->data_notice, c.text);
        EXPECT_FALSE(f.shell->discovery_running);
    }
}

TEST(DataSource, StaleDiscoveryOutcomesAreDroppedSilently) {
    // Each entry spoils one condition and leaves the others fresh, so a failure names the check
    // that let the outcome through. The first makes the passed count differ from the shell's by
    // one; the last two change the shell and not the arguments.
    const std::vector<std::pair<std::string, std::function<void(Fixture&, std::uint64_t&, bool&)>>> cases{
        {"older count", [](Fixture& f, std::uint64_t& count, bool&) { count = f.shell->folder_choice_count + 1; }},
        {"cancelled", [](Fixture&, std::uint64_t&, bool& cancelled) { cancelled = true; }},
        {"user folder", [](Fixture& f, std::uint64_t&, bool&) { f.shell->user_inspects = true; }},
        {"count run out", [](Fixture& f, std::uint64_t&, bool&) { f.shell->folder_choice_run_out = true; }},
    };
    for (const auto& [name, make_stale] : cases) {
        Fixture f;
        std::uint64_t count = f.shell->folder_choice_count;
        bool cancelled = false;
        make_stale(f, count, cancelled);
        // Both flags are set because a dropped outcome must still end the search: without the
        // reset the shell would go on showing a search that is over.
        f.shell->discovery_running = f.shell->discovery_user_running = true;
        f.shell->apply_discovery(found_at("/games/d2"), count, cancelled);
        EXPECT_EQ(f.shell->data_notice, "before") << name;
        EXPECT_FALSE(f.shell->data_folder) << name;
        EXPECT_FALSE(f.shell->discovery_running || f.shell->discovery_user_running) << name;
    }
}

TEST(DataSource, AdoptionForgetsThePreviousFolderAndRemembersTheNewOne) {
    Fixture f;
    // Leftovers of an earlier folder, each with a value that differs from its reset state, so the
    // checks below prove that adoption cleared them.
    f.shell->scene_probe = detection::SceneProbe{};
    f.shell->resource_viewer.choice = 3;
    f.shell->retained_weapons = RetainedWeapons{nullptr, "old"};
    f.finish(ins::Index{"/games/d2", {}, nullptr, 40});
    EXPECT_EQ(f.shell->data_notice, "Indexed 40 data files. All required game files are present and readable.");
    EXPECT_EQ(f.shell->data_folder, std::filesystem::path("/games/d2"));
    EXPECT_EQ(f.shell->data_file_count, 40u);
    EXPECT_FALSE(f.shell->scene_probe);
    EXPECT_FALSE(f.shell->retained_weapons);
    EXPECT_EQ(f.shell->resource_viewer.choice, 0u);
    EXPECT_TRUE(f.shell->scene_outdated);
    // Opened as binary so that line ends are compared as written. A missing file reads as an empty
    // string and fails the comparison.
    std::ifstream in(f.dir.path() / "storage/data-folder-v1.conf", std::ios::binary);
    const std::string record{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(record, "tarvold-data-folder\nversion=1\npath=/games/d2\n");
}

TEST(DataSource, AFailedRememberStaysVisible) {
    Fixture f;
    // A directory at the record's own path makes the write fail without touching permissions.
    f.dir.mkdir("storage/data-folder-v1.conf");  // a folder where the record goes
    f.shell->apply_discovery(found_at("/games/d2"), f.shell->folder_choice_count, false);
    const std::string prefix =
        "Found game data in /games/d2. All required game files are present and readable. The game-data folder will "
        "not be remembered: ";
    // Only the start is compared, as the reason after it may differ between systems; the next
    // check merely asks that there is one.
    EXPECT_EQ(f.shell->data_notice.substr(0, prefix.size()), prefix) << f.shell->data_notice;
    EXPECT_GT(f.shell->data_notice.size(), prefix.size());
    EXPECT_EQ(f.shell->data_folder, std::filesystem::path("/games/d2"));  // adopted either way
    // Comes from the probe in found_at, so the whole adoption ran although the record could not be
    // written.
    EXPECT_EQ(f.shell->scene_probe->landscape, "Data/land.dat");
    EXPECT_EQ(f.shell->data_folder_label, "/games/d2");
}

TEST(DataSource, FailureAndCancellationTexts) {
    Fixture f;
    f.shell->data_job_running = true;
    // A cancelled poll carries no result, so the notice has to come from the kind alone.
    f.shell->apply_inspection({SourcePoll::Kind::Cancelled, std::nullopt});
    EXPECT_EQ(f.shell->data_notice, "Loading cancelled. Previous folder, setup and previews retained.");
    EXPECT_FALSE(f.shell->data_job_running);
    f.shell->apply_inspection({SourcePoll::Kind::Finished, source::JobResult{std::string("No such file.")}});
    EXPECT_EQ(f.shell->data_notice, "No such file.");

    // With this flag set the outcome goes to the settings notice, and the data notice keeps the
    // text of the previous job.
    f.shell->audio_origin = true;
    f.shell->apply_inspection({SourcePoll::Kind::Finished, source::JobResult{std::string("Bad wave.")}});
    EXPECT_EQ(f.shell->settings_notice, "Bad wave.");
    EXPECT_EQ(f.shell->data_notice, "No such file.");
    EXPECT_FALSE(f.shell->audio_origin);
    // Set again because each outcome uses the flag up, whether the job finished or was cancelled.
    f.shell->audio_origin = true;
    f.shell->apply_inspection({SourcePoll::Kind::Cancelled, std::nullopt});
    EXPECT_EQ(f.shell->settings_notice, "Audio opening cancelled. Previous playback retained.");
}

TEST(DataSource, KindsReachTheSetup) {
    std::vector<std::int32_t> words;
    // The default of each range gives a scheme in which every word is within its limits, so the
    // import has no reason to refuse it.
    for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
    const auto options = testkit::optfile(words);
    const auto pool = testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}});

    Fixture f;
    f.finish(ins::File{"Data/land.dat", 9});
    EXPECT_EQ(f.shell->data_notice, "Read Data/land.dat (9 bytes). Format validity has not been checked.");
    // Off the setup page the import refuses with its own text.
    f.finish(ins::Options{options, "Options/a.opt", options.size()});
    EXPECT_EQ(f.shell->data_notice, "Open local hotseat setup to import selections. Previous setup retained.");
    // The weapons, legacy and banks inspections carry null payloads, so these cases hold only
    // while the refusal comes before the payload is used.
    f.finish(ins::Weapons{"Weapons/a.wep", 5344, nullptr});
    EXPECT_EQ(f.shell->data_notice, "Weapon import finished outside its setup or editor. Previous scheme retained.");
    f.finish(ins::Legacy{"Data/session.dat", 4, nullptr});
    EXPECT_EQ(f.shell->data_notice, "Legacy inspection finished outside its view. Previous record retained.");
    f.finish(ins::Banks{"Data/Wav/names.wdb", 4, nullptr});
    EXPECT_EQ(f.shell->data_notice, "Catalogue finished loading outside Sound banks. Previous catalogue retained.");

    // From here the same options bytes that were refused above are accepted; only the page has
    // changed.
    f.to_setup();
    f.finish(ins::Options{options, "Options/a.opt", options.size()});
    EXPECT_EQ(f.shell->data_notice, "Option scheme imported.");
    EXPECT_EQ(f.shell->options_summary, "Options/a.opt (135 bytes): option scheme selected.");
    EXPECT_EQ(f.shell->shell.option_bytes, options);

    auto import = team_import::TeamImport::from_bytes(pool);
    ASSERT_TRUE(import);
    // The import is copied into the shared pointer, so the same one can be sent again to the team
    // editor below.
    f.finish(ins::Teams{"Teams/a.st1", pool.size(), std::make_shared<const team_import::TeamImport>(*import)});
    EXPECT_EQ(f.shell->data_notice, "Team pool imported. No teams selected automatically.");
    EXPECT_EQ(f.shell->teams_summary, "Teams/a.st1 (824 bytes): 2 stored teams. Choose teams below.");
    EXPECT_EQ(f.shell->shell.team_pool, pool);

    // The team editor takes its own pools; the setup never sees this one.
    ASSERT_TRUE(f.shell->shell.open_editor(shell::EditorKind::Teams));
    // An unchanged id together with the unchanged notice shows that the setup took nothing from
    // the second pool.
    const auto before = f.shell->shell.next_content_id;
    f.shell->data_notice = "kept";
    f.finish(ins::Teams{"Teams/b.st1", pool.size(), std::make_shared<const team_import::TeamImport>(*import)});
    EXPECT_EQ(f.shell->data_notice, "kept");
    EXPECT_EQ(f.shell->shell.next_content_id, before);
}

TEST(DataSource, AChangedFingerprintCancelsTheRunningJob) {
    Fixture f;
    // The body ends only on cancellation, so the worker can't become idle by itself and idleness
    // below proves that the shell cancelled it.
    ASSERT_TRUE(f.shell->source_worker.start_context([](const source::JobContext& ctx) -> std::optional<source::JobResult> {
        while (!ctx.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return source::JobResult{std::string(source::kCancelledText)};
    }));
    // Recorded by hand, since the job was started on the worker directly. The first poll finds it
    // equal to the current setup and must leave the job running.
    f.shell->source_worker.request_fingerprint = f.shell->setup_fingerprint();
    f.shell->poll_data_jobs();
    EXPECT_FALSE(f.shell->source_worker.cancel_requested());  // nothing changed yet
    f.shell->shell.notes = "typed";  // notes are only edited on the setup page; here the field itself changes
    // Cancelling and collecting the result may take several polls. The bound of 5000 rounds, at
    // least five seconds of sleep, turns a job that is never cancelled into a failed check.
    for (int i = 0; i < 5000 && !f.shell->source_worker.idle(); ++i) {
        f.shell->poll_data_jobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(f.shell->source_worker.idle());
    // Cleared with the job, so a later poll has no old inputs to compare with.
    EXPECT_FALSE(f.shell->source_worker.request_fingerprint);
    EXPECT_EQ(f.shell->data_notice, "Loading cancelled. Previous folder, setup and previews retained.");
}

}  // namespace
}  // namespace kx::client::desktop
