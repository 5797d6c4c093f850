// Finished data jobs reaching the shell: the search's outcomes, stale ones
// dropped, folder adoption and its remembered folder, the failure and
// cancellation texts, the kinds applied to the setup, and a job cancelled
// because its inputs changed.
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/context/memory.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace detection = source::data_detection;
namespace ins = source::inspection;
using source::SourcePoll;

// Hands finished results straight to the shell, so most tests need neither a worker thread nor a
// frame. A result goes in through finish, apply_inspection or apply_discovery, and the test then
// reads which notice, record or request changed. Where a result lands depends on the page shown
// and on the requests still pending, so tests set those first. The two tests that do start the
// worker call poll_data_jobs in a bounded loop until it is idle.
struct DataSourceFixture {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    DataSourceFixture() {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
        // A marker text: a test that still reads "before" knows the data status was not written.
        shell->data_notice = "before";
    }
    // ASSERT ends only this helper, not the calling test, which goes on with the shell on whatever
    // page it reached.
    void to_setup() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
    }
    // Wraps the payload as a successful job. A JobResult holding a plain string takes the same
    // route but is read as a failure text, which is what failed() builds.
    void finish(source::Inspection inspection) {
        shell->apply_inspection(ctx, {SourcePoll::Kind::Finished, source::JobResult{std::move(inspection)}});
    }
};

// The landscape in the probe is what a test can later find in scene_probe once the folder has been
// adopted.
[[nodiscard]] detection::Found found_at(std::string root) {
    detection::Found f;
    f.root = std::move(root);
    f.file_count = 12;
    f.probe.landscape = "Data/land.dat";
    return f;
}

TEST(DataSource, DiscoveryOutcomeTexts) {
    struct Case {
        detection::Outcome outcome;
        std::string text;
    };
    // The NotFound cases show which reason is told. "Folder not present." is passed over, so a
    // list of nothing else reads like an empty list. With /a absent, /b lacking a file and /c
    // refused as well, the notice names /b, the first one with another reason.
    const std::vector<Case> cases{
        {detection::Invalid{{detection::DetectionError::Kind::TooManyCandidates, 17}},
         "Could not check game-data folders: TooManyCandidates { count: 17 }. Choose your Davove 2 folder to "
         "continue."},
        {detection::NotFound{{{"/a", "Folder not present."}, {"/b", "Folder not present."}}},
         "No game-data folder found in the usual locations. Choose your Davove 2 folder to continue."},
        {detection::NotFound{},
         "No game-data folder found in the usual locations. Choose your Davove 2 folder to continue."},
        {detection::NotFound{{{"/a", "Folder not present."}, {"/b", "Data/land.dat is missing."}, {"/c", "x"}}},
         "No usable game-data folder found. /b: Data/land.dat is missing. Choose your Davove 2 folder to continue."},
        {found_at("/games/d2"), "Found game data in /games/d2. All required game files are present and readable."},
    };
    for (const auto& c : cases) {
        DataSourceFixture f;
        f.shell->discovery_running = true;
        // Passing the shell's own current count and no cancellation makes the outcome a fresh one,
        // so its text must be shown.
        f.shell->apply_discovery(c.outcome, f.shell->folder_choice_count, false);
        EXPECT_EQ(f.shell->data_notice, c.text);
        EXPECT_FALSE(f.shell->discovery_running);
    }
}

TEST(DataSource, StaleDiscoveryOutcomesAreDroppedSilently) {
    // Each entry makes the outcome stale in one way and leaves the other conditions good, so every
    // check has to work alone. The first passes a count one above the shell's: the two merely have
    // to differ.
    const std::vector<std::pair<std::string, std::function<void(DataSourceFixture&, std::uint64_t&, bool&)>>> cases{
        {"older count",
         [](DataSourceFixture& f, std::uint64_t& count, bool&) { count = f.shell->folder_choice_count + 1; }},
        {"cancelled", [](DataSourceFixture&, std::uint64_t&, bool& cancelled) { cancelled = true; }},
        {"user folder", [](DataSourceFixture& f, std::uint64_t&, bool&) { f.shell->user_inspects = true; }},
        {"count run out", [](DataSourceFixture& f, std::uint64_t&, bool&) { f.shell->folder_choice_run_out = true; }},
    };
    for (const auto& [name, make_stale] : cases) {
        DataSourceFixture f;
        std::uint64_t count = f.shell->folder_choice_count;
        bool cancelled = false;
        make_stale(f, count, cancelled);
        // Both flags are set to show that a dropped outcome still ends the search; only its text
        // and its folder are ignored.
        f.shell->discovery_running = f.shell->discovery_user_running = true;
        f.shell->apply_discovery(found_at("/games/d2"), count, cancelled);
        EXPECT_EQ(f.shell->data_notice, "before") << name;
        EXPECT_FALSE(f.shell->data_folder) << name;
        EXPECT_FALSE(f.shell->discovery_running || f.shell->discovery_user_running) << name;
    }
}

TEST(DataSource, AdoptionForgetsThePreviousFolderAndRemembersTheNewOne) {
    DataSourceFixture f;
    // Leftovers of an earlier folder: a probe, a viewer choice and a retained scheme. None of them
    // may outlive an adoption, as they describe files of the folder being left.
    f.shell->scene_probe = detection::SceneProbe{};
    f.shell->resource_viewer.choice = 3;
    f.shell->retained_weapons = RetainedWeapons{nullptr, "old"};
    f.finish(ins::Index{"/games/d2", source::DataHealth{}, nullptr, 40});
    EXPECT_EQ(f.shell->data_notice, "Indexed 40 data files. All required game files are present and readable.");
    // Without a health result the notice must not claim that the required files are present, so
    // its second sentence is missing.
    f.finish(ins::Index{"/games/d3", std::nullopt, nullptr, 41});  // no starter-file check came with it
    EXPECT_EQ(f.shell->data_notice, "Indexed 41 data files.");
    // Going back to the first folder after /games/d3 shows that the record is replaced and not
    // appended to: the file read below holds one path, the last one adopted.
    f.finish(ins::Index{"/games/d2", source::DataHealth{}, nullptr, 40});
    EXPECT_EQ(f.shell->data_folder, std::filesystem::path("/games/d2"));
    EXPECT_EQ(f.shell->data_file_count, 40u);
    EXPECT_FALSE(f.shell->scene_probe);
    EXPECT_FALSE(f.shell->retained_weapons);
    EXPECT_EQ(f.shell->resource_viewer.choice, 0u);
    EXPECT_TRUE(f.shell->scene_outdated);
    // Opened as binary so that the line ends are compared byte for byte on every platform.
    std::ifstream in(f.dir.path() / "storage/data-folder-v1.conf", std::ios::binary);
    const std::string record{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(record, "tarvold-data-folder\nversion=1\npath=/games/d2\n");
}

TEST(DataSource, AFailedRememberStaysVisible) {
    DataSourceFixture f;
    // A directory at the record's path makes the write fail whatever the user's permissions are,
    // so the test does not depend on the account running it.
    f.dir.mkdir("storage/data-folder-v1.conf");  // a folder where the record goes
    f.shell->apply_discovery(found_at("/games/d2"), f.shell->folder_choice_count, false);
    // The system's own reason follows this text and varies between platforms, so only the part
    // before it is compared, and the length check then makes sure that some reason was given.
    const std::string prefix =
        "Found game data in /games/d2. All required game files are present and readable. The game-data folder will "
        "not be remembered: ";
    EXPECT_EQ(f.shell->data_notice.substr(0, prefix.size()), prefix) << f.shell->data_notice;
    EXPECT_GT(f.shell->data_notice.size(), prefix.size());
    // The data status is shown only on the game-data pages: the failure also
    // goes over every page.
    ASSERT_EQ(f.shell->save_failures.size(), 1u);
    EXPECT_TRUE(f.shell->save_failures[0].text.starts_with("The game-data folder will not be remembered: "))
        << f.shell->save_failures[0].text;
    EXPECT_EQ(f.shell->data_folder, std::filesystem::path("/games/d2"));  // adopted either way
    EXPECT_EQ(f.shell->scene_probe->landscape, "Data/land.dat");
    EXPECT_EQ(f.shell->data_folder_label, "/games/d2");
}

TEST(DataSource, FailureAndCancellationTexts) {
    DataSourceFixture f;
    f.shell->data_job_running = true;
    // A cancelled poll carries no result, and it too must clear data_job_running.
    f.shell->apply_inspection(f.ctx, {SourcePoll::Kind::Cancelled, std::nullopt});
    EXPECT_EQ(f.shell->data_notice, "Loading cancelled. Previous folder, setup and previews retained.");
    EXPECT_FALSE(f.shell->data_job_running);
    f.shell->apply_inspection(f.ctx, {SourcePoll::Kind::Finished, source::JobResult{std::string("No such file.")}});
    EXPECT_EQ(f.shell->data_notice, "No such file.");

    // The flag sends the next failure to the settings status and leaves the data status alone. It
    // serves one result only, which is why it is set again before the cancellation below.
    f.shell->audio_origin = true;
    f.shell->apply_inspection(f.ctx, {SourcePoll::Kind::Finished, source::JobResult{std::string("Bad wave.")}});
    EXPECT_EQ(f.shell->settings_notice, "Bad wave.");
    EXPECT_EQ(f.shell->data_notice, "No such file.");
    EXPECT_FALSE(f.shell->audio_origin);
    f.shell->audio_origin = true;
    f.shell->apply_inspection(f.ctx, {SourcePoll::Kind::Cancelled, std::nullopt});
    EXPECT_EQ(f.shell->settings_notice, "Audio opening cancelled. Previous playback retained.");
}

// A weapon scheme the job refused fails where a failed load goes, and its
// file is counted as damaged and named over every page; the starter scheme,
// which the folder check already found damaged, is not told twice.
TEST(DataSource, ARefusedWeaponSchemeIsCountedAndNamed) {
    DataSourceFixture f;
    // Adopting an index with a clean health record first gives the shell a record to which the
    // damaged scheme can be added.
    f.finish(ins::Index{"/games/d2", source::DataHealth{}, nullptr, 40});
    f.finish(ins::Weapons{"Weapons/Custom.wep", 12, nullptr,
                          source::data_health::DamagedMember{"Weapons/Custom.wep", "", "the header is too short"}});
    EXPECT_EQ(f.shell->data_notice,
              "Could not load the weapon scheme. Choose a complete WEP file with a supported header.");
    EXPECT_EQ(f.shell->damaged_data_notice,
              "Weapons/Custom.wep is damaged (the header is too short). Replace this file from your original "
              "installation.");
    ASSERT_TRUE(f.shell->data_health);
    EXPECT_TRUE(source::data_health::file_is_damaged(*f.shell->data_health, "Weapons/Custom.wep"));

    source::DataHealth starter;
    // This time the folder check itself reports the file, so it is already listed under problems
    // when the job refuses it.
    starter.problems.emplace_back("Weapons/Revivo.wep", source::data_health::Damaged{"the header is too short"});
    f.finish(ins::Index{"/games/d2", starter, nullptr, 40});
    // Emptied so that the check below speaks only of the next result and not of the custom scheme
    // named earlier.
    f.shell->damaged_data_notice.clear();
    f.finish(ins::Weapons{"Weapons/Revivo.wep", 12, nullptr,
                          source::data_health::DamagedMember{"Weapons/Revivo.wep", "", "the header is too short"}});
    EXPECT_EQ(f.shell->data_notice,
              "Could not load the weapon scheme. Choose a complete WEP file with a supported header.");
    EXPECT_TRUE(f.shell->damaged_data_notice.empty());
    // Empty for two reasons: the new index replaced the record that listed the custom scheme, and
    // the starter scheme is not added a second time.
    EXPECT_TRUE(f.shell->data_health->damaged_members.empty());
}

TEST(DataSource, KindsReachTheSetup) {
    // The default of each option word gives a file whose values are all within range.
    std::vector<std::int32_t> words;
    for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
    const auto options = testkit::optfile(words);
    const auto pool = testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}});

    DataSourceFixture f;
    f.finish(ins::File{"Data/land.dat", 9});
    EXPECT_EQ(f.shell->data_notice, "Read Data/land.dat (9 bytes). Format validity has not been checked.");
    // Off the setup page the import refuses with its own text.
    f.finish(ins::Options{options, "Options/a.opt", options.size()});
    EXPECT_EQ(f.shell->data_notice, "Open local hotseat setup to import selections. Previous setup retained.");
    // No damage record comes with this empty scheme, so the wrong page is what gets reported. With
    // such a record the load failure is told even off the setup page, as the refused scheme test
    // shows.
    f.finish(ins::Weapons{"Weapons/a.wep", 5344, nullptr});
    EXPECT_EQ(f.shell->data_notice, "Weapon import finished outside its setup or editor. Previous scheme retained.");
    f.finish(ins::Legacy{"Data/session.dat", 4, nullptr});
    EXPECT_EQ(f.shell->data_notice, "Legacy inspection finished outside its view. Previous record retained.");
    f.finish(ins::Banks{"Data/Wav/names.wdb", 4, nullptr, std::nullopt});
    EXPECT_EQ(f.shell->data_notice, "Catalogue finished loading outside Sound banks. Previous catalogue retained.");

    f.to_setup();
    // The same payload that was refused above is accepted now; only the page has changed.
    f.finish(ins::Options{options, "Options/a.opt", options.size()});
    EXPECT_EQ(f.shell->data_notice, "Option scheme imported.");
    EXPECT_EQ(f.shell->options_summary, "Options/a.opt (135 bytes): option scheme selected.");
    EXPECT_EQ(f.shell->shell.option_bytes, options);

    auto import = team_import::TeamImport::from_bytes(pool);
    ASSERT_TRUE(import);
    f.finish(ins::Teams{"Teams/a.st1", pool.size(), std::make_shared<const team_import::TeamImport>(*import)});
    // The pool's bytes are stored, but choosing teams from it is left to the user.
    EXPECT_EQ(f.shell->data_notice, "Team pool imported. No teams selected automatically.");
    EXPECT_EQ(f.shell->teams_summary, "Teams/a.st1 (824 bytes): 2 stored teams. Choose teams below.");
    EXPECT_EQ(f.shell->shell.team_pool, pool);

    // The team editor takes its own pools; the setup never sees this one.
    ASSERT_TRUE(f.shell->shell.open_editor(shell::EditorKind::Teams));
    // The id counter serves as a witness: if it has not moved, the setup gave out no new content
    // id for this pool.
    const auto before = f.shell->shell.next_content_id;
    f.shell->data_notice = "kept";
    f.finish(ins::Teams{"Teams/b.st1", pool.size(), std::make_shared<const team_import::TeamImport>(*import)});
    EXPECT_EQ(f.shell->data_notice, "kept");
    EXPECT_EQ(f.shell->shell.next_content_id, before);
}

TEST(DataSource, AChangedFingerprintCancelsTheRunningJob) {
    DataSourceFixture f;
    // The job ends only when it is cancelled, so the worker becoming idle proves that the shell
    // asked for it.
    ASSERT_TRUE(
        f.shell->source_worker.start_context([](const source::JobContext& ctx) -> std::optional<source::JobResult> {
            while (!ctx.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return source::JobResult{std::string(source::kCancelledText)};
        }));
    // Recorded by hand, because the job was started directly on the worker. The shell compares
    // this value with the current setup at each poll.
    f.shell->source_worker.request_fingerprint = f.shell->setup_fingerprint();
    // The first poll runs with the setup unchanged and must leave the job alone; without this
    // step, a shell that cancelled every job would pass too.
    f.shell->poll_data_jobs(f.ctx);
    EXPECT_FALSE(f.shell->source_worker.cancel_requested());  // nothing changed yet
    f.shell->shell.notes = "typed";  // notes are only edited on the setup page; here the field itself changes
    // Cancelling takes more than one poll: one asks for it, a later one collects the result after
    // the thread has seen the request. The bound of 5000 rounds keeps a failure from hanging the
    // test.
    for (int i = 0; i < 5000 && !f.shell->source_worker.idle(); ++i) {
        f.shell->poll_data_jobs(f.ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(f.shell->source_worker.idle());
    EXPECT_FALSE(f.shell->source_worker.request_fingerprint);
    EXPECT_EQ(f.shell->data_notice, "Loading cancelled. Previous folder, setup and previews retained.");
}

// A job that ended by itself but holds a text instead of data, which the shell treats as a
// failure.
SourcePoll failed(std::string text) { return {SourcePoll::Kind::Finished, source::JobResult{std::move(text)}}; }
// Differs from a failure in kind and in having no result, so the shell has to supply the wording
// itself.
SourcePoll cancelled() { return {SourcePoll::Kind::Cancelled, std::nullopt}; }

PageRequest request() { return PageRequest{}; }

// One failure may have several requests waiting for it. The blocks go through the order: a mission
// or cue request takes it alone, while language, About and artwork share it with the data status.
TEST(DataSource, FailuresReachThePendingRequestsInOrder) {
    {  // the mission request ends the call and keeps every later request
        DataSourceFixture f;
        f.shell->requests.mission = MissionRequest::SaveProgress;
        // Pending behind the mission request, and it has to stay so through both cancellations; a
        // request cleared too early would never get its own answer.
        f.shell->requests.frontend_cue = request();
        f.shell->apply_inspection(f.ctx, cancelled());
        EXPECT_EQ(f.shell->mission_notice, "Progress save stopped. Retry saving or reload to confirm saved progress.");
        EXPECT_EQ(f.shell->requests.mission, MissionRequest::Idle);
        EXPECT_TRUE(f.shell->requests.frontend_cue);
        EXPECT_EQ(f.shell->data_notice, "before");
        // The cue request is still waiting, so this also shows that the mission goes first
        // whichever of its two kinds is pending, each with its own cancellation text.
        f.shell->requests.mission = MissionRequest::Prepare;
        f.shell->apply_inspection(f.ctx, cancelled());
        EXPECT_EQ(f.shell->mission_notice, "Mission preparation cancelled. Previous selections and progress retained.");
        // Now the cue request takes the next failure, and ends the call too.
        f.shell->requests.language = request();
        f.shell->apply_inspection(f.ctx, failed("gone"));
        EXPECT_EQ(f.shell->settings_notice, "Frontend cue could not load: gone");
        EXPECT_TRUE(f.shell->requests.language);
        EXPECT_EQ(f.shell->data_notice, "before");
    }
    {  // language, About and artwork each take it, and the data status shows it too
        DataSourceFixture f;
        f.shell->requests.language = request();
        f.shell->requests.about = request();
        f.shell->requests.artwork = request();
        // Set only so that the return to kJobStateIdle can be seen.
        f.shell->job_state = 7;
        f.shell->apply_inspection(f.ctx, failed("broken."));
        EXPECT_EQ(f.shell->language_notice, "Language not changed: broken.");
        EXPECT_EQ(f.shell->about_notice, "About document could not be loaded: broken.");
        EXPECT_EQ(f.shell->artwork_notice, "broken.");
        EXPECT_EQ(f.shell->data_notice, "broken.");
        EXPECT_EQ(f.shell->job_state, kJobStateIdle);
        EXPECT_FALSE(f.shell->requests.language || f.shell->requests.about || f.shell->requests.artwork);

        // The failure above cleared all three requests, so they are made again to see the
        // cancellation wording, which differs for each of them.
        f.shell->requests.language = request();
        f.shell->requests.about = request();
        f.shell->requests.artwork = request();
        f.shell->bank_library_loading = true;
        f.shell->apply_inspection(f.ctx, cancelled());
        EXPECT_EQ(f.shell->language_notice, "Language loading cancelled; accepted text is retained.");
        EXPECT_EQ(f.shell->about_notice, "Document loading cancelled. Retry when the data operation has finished.");
        EXPECT_EQ(f.shell->artwork_notice, "Menu artwork loading was cancelled. Retry from Settings.");
        EXPECT_EQ(f.shell->data_notice, "Loading cancelled. Previous folder, setup and previews retained.");
        EXPECT_FALSE(f.shell->bank_library_loading);
    }
    {  // a pending speech request takes the failure ahead of the audio-origin flag
        DataSourceFixture f;
        f.shell->requests.speech = SpeechRequest{};
        // Both are set at once to show the order: on a failure the speech text is used and the
        // job's own "no voice" is not shown, yet the audio flag is cleared as well. Left set, it
        // would send a later, unrelated failure to the settings status.
        f.shell->audio_origin = true;
        f.shell->editors.scheme.weapon_load_wait = true;
        f.shell->apply_inspection(f.ctx, failed("no voice"));
        EXPECT_EQ(f.shell->settings_notice, "Speech selection changed. Previous playback retained.");
        EXPECT_FALSE(f.shell->requests.speech);
        EXPECT_FALSE(f.shell->audio_origin);
        EXPECT_FALSE(f.shell->editors.scheme.weapon_load_wait);
        // The same pair again, but cancelled: now the audio wording is the one shown, and both are
        // still cleared.
        f.shell->requests.speech = SpeechRequest{};
        f.shell->audio_origin = true;
        f.shell->apply_inspection(f.ctx, cancelled());
        EXPECT_EQ(f.shell->settings_notice, "Audio opening cancelled. Previous playback retained.");
        EXPECT_FALSE(f.shell->requests.speech || f.shell->audio_origin);
    }
}

TEST(DataSource, FocusReturnsOnlyOnTheSetupPageAndNeverOverAWaitingRequest) {
    DataSourceFixture f;
    const ui::Id widget = ui::Id::from_text("setup-load-weapons");
    // The widget that should get the keyboard focus back once its job is over.
    f.shell->focus_return = widget;
    f.finish(ins::File{"a", 1});
    EXPECT_FALSE(f.shell->focus_return);  // taken although Home is shown
    std::optional<ui::Id> requested;
    // Reads the context's memory directly, since no frame runs here that would act on a focus
    // request.
    f.ctx.with_memory([&](ui::Memory& m) { requested = m.focus_request; });
    EXPECT_FALSE(requested);

    f.to_setup();
    f.shell->focus_return = widget;
    // A failed job gives the focus back just as a successful one does.
    f.shell->apply_inspection(f.ctx, failed("x"));
    f.ctx.with_memory([&](ui::Memory& m) { requested = m.focus_request; });
    EXPECT_EQ(requested, widget);
    // No frame has consumed the first request, so a second widget must not replace it.
    f.shell->focus_return = ui::Id::from_text("other");
    f.finish(ins::File{"a", 1});
    f.ctx.with_memory([&](ui::Memory& m) { requested = m.focus_request; });
    EXPECT_EQ(requested, widget);  // the earlier request still waits
}

// EXPECT is used because ASSERT can only return from a function without a result. Each call builds
// a new editor with the same words, so a test may copy and edit one without touching another.
std::shared_ptr<const weapon_editor::WeaponEditor> weapons_editor() {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    auto editor = weapon_editor::WeaponEditor::from_bytes(testkit::wepfile(scheme));
    EXPECT_TRUE(editor);
    return std::make_shared<const weapon_editor::WeaponEditor>(*editor);
}

// Each field set here differs from what the other tests use, so the values found in scene_probe
// can only have come from this result.
ins::SceneData scene_data() {
    ins::SceneData d;
    d.terrain = "Data/other.lnd";
    d.kelbo = "data\\spr\\wfly.spr";
    d.source = "Data/Gfx/Gfx.dir";
    d.anchor_x = 70;
    return d;
}

TEST(DataSource, LegacyBanksAndSceneDataOnTheirPagesAndElsewhere) {
    preview::LegacyInspection session;
    // The numbers return in the summary below: 2 teams, 120 stream bytes and seed 77. The text
    // about the block walk is appended after a semicolon.
    session.holds = preview::LegacySession{std::size_t{2}, std::string("the block walk stopped at byte 9"), 120, 77, 0};
    auto record = std::make_shared<const preview::LegacyInspection>(session);
    preview::LegacyInspection servers;
    servers.holds = preview::LegacyServers{3};
    auto catalogue = std::make_shared<preview::BankCatalogue>();
    // The same cue four times over, as the summary gives only their number.
    catalogue->cues.resize(4, preview::BankCue{"", *assets::AssetPath::parse("a.wav"), ""});

    DataSourceFixture f;
    f.to_setup();
    f.finish(ins::Legacy{"Data/session.dat", 4000, record});
    EXPECT_EQ(f.shell->data_notice, "Legacy file inspection complete.");
    EXPECT_EQ(f.shell->legacy->summary,
              "Data/session.dat: session configuration seed 77, 2 selected teams, 120 retained stream bytes; the block "
              "walk stopped at byte 9. Match playback is unavailable.");
    // A second record replaces the first, and it stays the one shown after the refusal on the
    // Sound banks page further down.
    f.finish(ins::Legacy{"Teams/Internet.dat", 70, std::make_shared<const preview::LegacyInspection>(servers)});
    EXPECT_EQ(f.shell->legacy->summary,
              "Teams/Internet.dat: 3 stored server entries. Connection support is unavailable.");
    // The setup page accepts legacy records but not catalogues, so the same catalogue is refused
    // here and accepted once the Sound banks editor is open.
    f.finish(ins::Banks{"Data/Wav/names.wdb", 99, catalogue, std::nullopt});
    EXPECT_EQ(f.shell->data_notice, "Catalogue finished loading outside Sound banks. Previous catalogue retained.");

    ASSERT_TRUE(f.shell->shell.open_editor(shell::EditorKind::SoundBanks));
    f.finish(ins::Banks{"Data/Wav/names.wdb", 99, catalogue, std::nullopt});
    EXPECT_EQ(f.shell->data_notice, "Speech cue catalogue loaded.");
    EXPECT_EQ(f.shell->catalogue->summary, "Data/Wav/names.wdb (99 bytes): 4 speech cues.");
    f.finish(ins::Legacy{"Data/session.dat", 4000, record});
    EXPECT_EQ(f.shell->data_notice, "Legacy inspection finished outside its view. Previous record retained.");
    EXPECT_EQ(f.shell->legacy->summary,
              "Teams/Internet.dat: 3 stored server entries. Connection support is unavailable.");

    // Scene data only lands on the settings page, silently dropped elsewhere.
    f.shell->data_notice = "kept";
    f.finish(scene_data());
    EXPECT_EQ(f.shell->data_notice, "kept");
    EXPECT_FALSE(f.shell->scene_probe);
    // A new shell that goes straight from Home to the settings page, so nothing from the one above
    // can supply the probe.
    DataSourceFixture settings;
    ASSERT_TRUE(settings.shell->shell.enter(3));
    settings.finish(scene_data());
    EXPECT_EQ(settings.shell->data_notice, "Selected terrain and kelbo resources are ready to preview.");
    EXPECT_EQ(settings.shell->scene_probe->landscape, "Data/other.lnd");
    EXPECT_EQ(settings.shell->scene_probe->sprite_entry, "data\\spr\\wfly.spr");
    EXPECT_EQ(settings.shell->scene_probe->anchor_x, 70);
}

TEST(DataSource, WeaponsGoToTheQuickStartFirstThenToTheSetupOrEditor) {
    DataSourceFixture f;
    f.to_setup();
    // quick_start_preview stays unset, so this is the preset that keeps the supplied scheme
    // unchanged.
    f.shell->quick_start_requested = true;
    f.finish(ins::Weapons{"Weapons/Revivo.wep", 5344, weapons_editor()});
    EXPECT_EQ(f.shell->setup_notice,
              "Ordinary hotseat setup ready. Start validates the complete selected schemes; a diagnostic retains them "
              "unchanged.");
    EXPECT_EQ(f.shell->data_notice, "before");  // the quick start took it whole
    EXPECT_FALSE(f.shell->retained_weapons);

    // The quick start leaves no name record for the scheme, and the setup then falls back to
    // "Custom".
    EXPECT_FALSE(f.shell->setup_scheme_records[1]);
    EXPECT_EQ(f.shell->setup_scheme_name(true, setup::SchemeNameForm::WithExtension), "Custom");

    // The request has been used up, so the very same file now takes the ordinary import route and
    // is retained under its name.
    f.finish(ins::Weapons{"Weapons/Revivo.wep", 5344, weapons_editor()});
    EXPECT_EQ(f.shell->data_notice, "Weapon settings loaded. Changes are kept for this run.");
    EXPECT_EQ(f.shell->retained_weapons->summary, "Weapons/Revivo.wep (5344 bytes)");
    EXPECT_EQ(f.shell->setup_notice, "Selected scheme imported. Other setup choices retained.");
    ASSERT_TRUE(f.shell->shell.state.draft.weapons);
    // The record ties the file name to the draft's current weapons, so a name can be told apart
    // from one that belonged to an earlier scheme.
    EXPECT_EQ(f.shell->setup_scheme_records[1],
              (DesktopShell::SetupSchemeRecord{*f.shell->shell.state.draft.weapons, "Weapons/Revivo.wep"}));
    EXPECT_EQ(f.shell->setup_scheme_name(true, setup::SchemeNameForm::WithExtension), "Revivo.wep");
    EXPECT_EQ(f.shell->setup_scheme_name(true, setup::SchemeNameForm::WithoutExtension), "Revivo");

    // The editor gets its own copy, which is then changed without being saved. Loading over it
    // would lose the edit, so the next scheme must be refused and both the summary and the name
    // record stay as they were.
    f.shell->schemes.weapons = *weapons_editor();
    const weapon_editor::WordEdit change[] = {{0, 3, 9}};
    ASSERT_TRUE(f.shell->schemes.weapons->edit_words(change));  // unapplied changes
    f.finish(ins::Weapons{"Weapons/b.wep", 5344, weapons_editor()});
    EXPECT_EQ(f.shell->data_notice,
              "Unapplied weapon changes retained. Load the other scheme again after finishing these edits.");
    EXPECT_EQ(f.shell->retained_weapons->summary, "Weapons/Revivo.wep (5344 bytes)");
    EXPECT_EQ(f.shell->setup_scheme_records[1]->name, "Weapons/Revivo.wep");
}

// Four bytes to a pixel; the width is widened to size_t first so the product is not worked out in
// 32 bits. source_id lets a test pass off the same pixels as a picture from another source.
source::inspection::Preview picture(std::uint32_t w, std::uint32_t h, std::uint64_t source_id = 1) {
    source::ResourcePreview p;
    p.text = "IMG";
    p.image = source::ResourcePreview::Image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 9), {}, "8 x 4"};
    p.indexed = source::IndexedPreviewState{source_id, w, h, 0, 0, 0, std::nullopt};
    return {"Data/a.img", std::move(p)};
}

TEST(DataSource, PreviewsWithinTheTextureLimitAndATextureKeptWhenUnchanged) {
    DataSourceFixture f;
    // Taken from the context instead of being written as a number, so the edge cases follow
    // whatever limit is in force. A height of 1 keeps the buffers small.
    const std::uint32_t limit = static_cast<std::uint32_t>(f.ctx.max_texture_side());
    f.finish(picture(limit, 1));
    EXPECT_EQ(f.shell->data_notice, "Resource loaded.");
    EXPECT_EQ(f.shell->resource_preview.text, "Data/a.img: IMG 8 x 4");
    ASSERT_TRUE(f.shell->resource_preview.texture);
    ASSERT_TRUE(f.shell->resource_preview.camera);
    EXPECT_EQ(f.shell->resource_preview.camera->image_width, limit);
    const ui::TextureId first = f.shell->resource_preview.texture->id();

    // One pixel too wide: the picture is refused and the earlier texture keeps its id, so nothing
    // was released before the check.
    f.finish(picture(limit + 1, 1));
    EXPECT_EQ(f.shell->data_notice,
              fmt::format("Image exceeds this display's {}-pixel texture limit. Previous preview retained.", limit));
    EXPECT_EQ(f.shell->resource_preview.texture->id(), first);

    // A scale set by the user marks the camera: if it is still 3.0 afterwards, the camera was kept
    // and not rebuilt.
    f.shell->resource_preview.camera->set_pixel_scale(3.0);
    f.finish(picture(limit, 1));  // the same picture again: texture and camera stay
    EXPECT_EQ(f.shell->resource_preview.texture->id(), first);
    EXPECT_EQ(f.shell->resource_preview.camera->pixel_scale, 3.0);
    // Size and pixels are the same and only the source id changes from 1 to 2, which is enough for
    // a new texture and a camera without the old scale.
    f.finish(picture(limit, 1, 2));  // another source: a new texture, the camera reset
    EXPECT_NE(f.shell->resource_preview.texture->id(), first);
    ASSERT_TRUE(f.shell->resource_preview.camera);
    EXPECT_FALSE(f.shell->resource_preview.camera->pixel_scale);
}

TEST(DataSource, ScenesAtTheLimitAreShownAndOnePastItRefused) {
    DataSourceFixture f;
    // Scene sizes are 16-bit, so the limit is capped at 65535 before it is narrowed.
    const auto limit = static_cast<std::uint16_t>(std::min<std::uint64_t>(f.ctx.max_texture_side(), 65535));
    // The scene's width and the atlas's height are set separately, so each can be brought to the
    // limit while the other stays small.
    const auto scene_of = [](std::uint16_t w, std::uint16_t atlas_h) {
        auto scene = std::make_shared<match_scene::WorldScene>();
        scene->scene_width = w;
        scene->scene_height = 10;
        scene->atlas.width = 4;
        scene->atlas.height = atlas_h;
        scene->anchor_x = 300;
        scene->anchor_y = 20;
        ins::Scene result;
        result.terrain = "Data/land.dat";
        result.source = "Data/Gfx/Gfx.dir";
        result.scene = scene;
        return result;
    };
    f.shell->scene_outdated = true;
    f.finish(scene_of(limit, 4));
    EXPECT_EQ(f.shell->data_notice, "Terrain and kelbo loaded.");
    // scene_of sets no sprite, yet the label names one.
    EXPECT_EQ(f.shell->scene_preview.label,
              "Terrain: Data/land.dat. Kelbo: data\\spr\\wwalk.spr from Data/Gfx/Gfx.dir.");
    EXPECT_EQ(f.shell->scene_preview.key, "Data/land.dat");
    EXPECT_EQ(f.shell->scene_anchor, (SceneAnchor{300, 20}));
    EXPECT_FALSE(f.shell->scene_outdated);
    // Kept so that the refused scene can be checked by pointer: the very same object must still be
    // shown, not an equal one.
    const auto shown = f.shell->scene_preview.scene;
    // The scene itself is only 4 wide; it is the atlas, one past the limit, that causes the
    // refusal, as it has to fit into a texture too.
    f.finish(scene_of(4, static_cast<std::uint16_t>(limit + 1)));
    EXPECT_EQ(f.shell->data_notice,
              fmt::format("Scene exceeds this display's {}-pixel texture limit. Previous scene retained.", limit));
    EXPECT_EQ(f.shell->scene_preview.scene, shown);
}

TEST(DataSource, SceneRequestsNeedAFolderAndRecordTheFingerprint) {
    DataSourceFixture f;
    // Without an open folder the request ends in a notice and no job is started.
    f.shell->request_scene_preview();
    EXPECT_EQ(f.shell->data_notice, "Choose a game-data folder in Settings first.");
    // The temporary directory can be opened but holds no game files, so the job starts and then
    // cannot find what it needs.
    auto folder = assets::NativeDirectory::open(f.dir.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(folder);
    f.shell->data_directory = *folder;
    f.shell->request_scene_preview();
    EXPECT_EQ(f.shell->data_notice, "Loading terrain and kelbo…");
    // Starting the job records the setup it was made for, the value that poll_data_jobs later
    // compares to notice a change.
    EXPECT_EQ(f.shell->source_worker.request_fingerprint, f.shell->setup_fingerprint());
    // The job runs on its own thread, so the shell is polled until the result has been collected;
    // this also clears the fingerprint.
    for (int i = 0; i < 5000 && !f.shell->source_worker.idle(); ++i) {
        f.shell->poll_data_jobs(f.ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(f.shell->source_worker.request_fingerprint);
    // Only the change of text is checked: the loading notice must not remain after the job has
    // failed, whatever the failure says.
    EXPECT_NE(f.shell->data_notice, "Loading terrain and kelbo…");  // the empty folder has no landscape
}

}  // namespace
}  // namespace kx::client::desktop
