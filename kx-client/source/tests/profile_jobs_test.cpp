// The play-setup profile's save and restore jobs through the worker (with a
// version 1 profile's files read from the folder it names), the setup page's
// save and restore actions through the shell's own worker and poll, and the
// setup record and saved mission progress results the shell applies.
#include <chrono>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::source {
namespace {

using profile_store::UserProfile;
using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;
using Bytes = std::vector<std::uint8_t>;

// A content store in memory with room for one file. An empty file loads as "nothing saved", which
// is not an error. Setting refusal makes save fail with that text, while load goes on working.
struct OneFileStore final : desktop::ContentStore {
    std::optional<Bytes> file;
    std::optional<std::string> refusal;
    [[nodiscard]] std::expected<std::optional<Bytes>, std::string> load() override { return file; }
    [[nodiscard]] std::expected<void, std::string> save(std::span<const std::uint8_t> bytes) override {
        // The refusal comes before the write, so a refused save leaves the earlier file as it was.
        if (refusal) return std::unexpected(*refusal);
        file.emplace(bytes.begin(), bytes.end());
        return {};
    }
};

// A version 1 file: the fourteen texts, the fixed fields with the five-byte
// block, the selection, and no stored files.
Bytes version_one(const std::string& folder, const std::string& team_source) {
    // Writes the old layout by hand, so that restoring it does not depend on the present encoder.
    // The order of the writes is the file format: eight signature bytes, the version, the texts,
    // the fixed fields and the selection.
    Bytes out{'K', 'X', 'S', 'E', 'T', 'U', 'P', 0};
    base::put_u32le(out, 1);
    for (std::size_t k = 0; k < 14; ++k) {
        // Text 0 names the data folder and text 8 the team pool's file. The other twelve are empty
        // and still take their four length bytes, since a reader finds each text by the length
        // before it.
        const std::string text = k == 0 ? folder : k == 8 ? team_source : std::string();
        base::put_u32le(out, static_cast<std::uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    out.insert(out.end(), {0, 100, 0, 1, 1, 2, 7, 5});
    // Six signed numbers, low byte first. The cast turns -1 into 0xFFFFFFFF, which reads back as
    // -1. The leading 1 is what the restore test finds in team_selectors[0].
    for (std::int32_t n : {1, -1, -1, -1, -1, -1}) base::put_u32le(out, static_cast<std::uint32_t>(n));
    return out;
}

// Saves three times through one worker: a good profile, one the encoder refuses, and one the store
// refuses. In both failures the job's error is the text of the part that refused.
TEST(ProfileJobs, SaveWritesTheEncodedProfileOrNothing) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    auto store = std::make_shared<OneFileStore>();
    UserProfile p;
    p.data_folder = "/games/d2";
    p.notes = "kept";
    ASSERT_TRUE(worker.save_profile(store, p));
    inspection_of<inspection::ProfileSaved>(run_one(worker, s));
    // Comparing with a fresh encoding shows that the store gets the encoder's bytes and nothing
    // around them.
    EXPECT_EQ(store->file, UserProfile::encode(p).value());

    p.scale = 5;  // refused before the store is touched
    ASSERT_TRUE(worker.save_profile(store, p));
    EXPECT_EQ(error_of(run_one(worker, s)), profile_store::kInvalidFieldsText);
    EXPECT_EQ(UserProfile::decode(*store->file)->notes, "kept");

    // The scale is made valid again so that encoding succeeds and the store's own refusal is what
    // ends the job.
    p.scale = 100;
    store->refusal = "Profile temporary slots are occupied; previous save retained.";
    ASSERT_TRUE(worker.save_profile(store, p));
    EXPECT_EQ(error_of(run_one(worker, s)), *store->refusal);
}

// Follows a restore through its outcomes: nothing saved, a present profile, a version 1 profile, a
// version 1 profile whose team file is absent, and a cancelled job. Replacing store->file between
// jobs changes what the next one loads.
TEST(ProfileJobs, RestoreDecodesIndexesAndPrepares) {
    testkit::TempDir dir;
    dir.write("Teams/KXTEAM.st1", testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}}));
    const std::string folder = dir.path().string();
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    auto store = std::make_shared<OneFileStore>();

    // The store is still empty here. Loading gives no file and no error, and the job itself turns
    // that into a refusal.
    ASSERT_TRUE(worker.restore_profile(store));
    EXPECT_EQ(error_of(run_one(worker, s)), "No saved setup profile was found.");

    UserProfile p;
    p.data_folder = folder;
    p.seed = "12";
    store->file = UserProfile::encode(p).value();
    ASSERT_TRUE(worker.restore_profile(store));
    auto restored = inspection_of<inspection::ProfileRestored>(run_one(worker, s));
    EXPECT_FALSE(restored.migrated);
    ASSERT_TRUE(restored.directory && restored.profile && restored.state);
    // The job opens and indexes the folder named in the profile; the team pool is the one file
    // written there.
    EXPECT_EQ(indexed_file_count(*restored.directory), 1u);
    // The profile keeps the seed as the text "12", and the prepared state holds it as a number.
    EXPECT_EQ(restored.state->state.draft.requested_seed, 12u);

    // A version 1 profile reads its team pool from the folder it names.
    store->file = version_one(folder, "teams/kxteam.ST1");
    // The profile asks for "teams/kxteam.ST1" while the file on disk is "Teams/KXTEAM.st1", so the
    // file must be found whatever its letter case.
    ASSERT_TRUE(worker.restore_profile(store));
    restored = inspection_of<inspection::ProfileRestored>(run_one(worker, s));
    // migrated tells the caller that the profile came from the older layout; it was false for the
    // freshly encoded one above.
    EXPECT_TRUE(restored.migrated);
    EXPECT_TRUE(restored.profile->team_pool);
    EXPECT_EQ(restored.state->team_selectors[0], 1);

    store->file = version_one(folder, "Teams/missing.st1");
    ASSERT_TRUE(worker.restore_profile(store));
    // One unreadable stored path fails the whole restore, and the error has to name that file.
    EXPECT_NE(error_of(run_one(worker, s)).find("missing.st1"), std::string::npos);

    // This profile would restore, so the cancellation alone accounts for the result below.
    store->file = version_one(folder, "Teams/KXTEAM.st1");
    ASSERT_TRUE(worker.restore_profile(store));
    worker.cancel();
    EXPECT_EQ(run_one(worker, s).kind, SourcePoll::Kind::Cancelled);
}

}  // namespace
}  // namespace kx::client::source

namespace kx::client::desktop {
namespace {

using testing::wait_for_job;

// Takes a profile from the shell's fields to the stored file and back, with the shell's own worker
// doing the jobs. Each action sets a notice at once, and the final notice appears only after
// wait_for_job has let the result be applied.
TEST(SetupProfile, SavedAndRestoredThroughTheShell) {
    testkit::TempDir dir;
    dir.mkdir("games/d2");
    dir.mkdir("storage");
    testing::Rig rig;
    ui::Context ctx;
    auto owned = std::make_unique<DesktopShell>(std::nullopt,
                                                rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    DesktopShell& shell = *owned;
    // Entering and choosing hotseat brings the shell to the Setup page, where the edits and the
    // restored state belong.
    ASSERT_TRUE(shell.shell.enter(0));
    ASSERT_TRUE(shell.shell.hotseat());

    // No data folder is set yet, so the action ends with a notice and there is no job to wait for.
    shell.save_setup_profile();
    EXPECT_EQ(shell.data_notice, "Choose a data folder before saving a setup profile.");

    shell.data_folder = dir.path() / "games/d2";
    ASSERT_TRUE(shell.shell.edit_seed("77"));
    shell.shell.edit_notes("first notes");
    // The shell holds a factor and the profile a whole percentage: 1.25 is stored as 125 and comes
    // back as 1.25.
    shell.setup_percentage = 1.25f;
    shell.file_names.scene_entry = "data\\spr\\other.spr";
    shell.save_setup_profile();
    EXPECT_EQ(shell.data_notice, "Saving applied setup profile…");
    wait_for_job(shell, ctx);
    EXPECT_EQ(shell.data_notice, "Applied setup profile saved atomically.");
    // Decoding the stored file checks what was really written, apart from what the shell still
    // holds in its fields.
    const auto stored = profile_store::UserProfile::decode(rig.files->files.at("setup-profile.kx"));
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored->seed, "77");
    EXPECT_EQ(stored->scale, 125);
    EXPECT_EQ(stored->asset_paths[3], "data\\spr\\other.spr");

    // These values are changed so that the checks below can pass only if the restore brings the
    // saved ones back.
    shell.shell.edit_notes("changed");
    shell.file_names.scene_entry = "x.spr";
    shell.restore_saved_setup();
    EXPECT_EQ(shell.data_notice, "Restoring saved setup profile…");
    wait_for_job(shell, ctx);
    EXPECT_EQ(shell.data_notice, "Saved setup profile restored. Original files remain unchanged.");
    EXPECT_EQ(shell.shell.notes, "first notes");
    EXPECT_EQ(shell.file_names.scene_entry, "data\\spr\\other.spr");
    EXPECT_FLOAT_EQ(shell.setup_percentage, 1.25f);

    // Applied content past one MiB never reaches the worker.
    shell.shell.team_pool = std::vector<std::uint8_t>(1'048'577, 0);
    shell.save_setup_profile();
    EXPECT_EQ(shell.data_notice, "Applied content exceeds the one-MiB profile limit.");
    EXPECT_TRUE(shell.source_worker.idle());
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// A GAME record naming a landscape and a session, with a seed.
std::shared_ptr<const preview::SetupImport> setup_record(std::string_view landscape) {
    // Sets just the two paths and the seed and leaves the other bytes to the record writer.
    // value() throws if the import refuses the record, so a caller gets a usable import or a
    // failed test.
    testkit::GameRecord g;
    const std::string_view session = "Data/Session.dat";
    for (std::size_t i = 0; i < landscape.size(); ++i)
        g.bytes.push_back({3182 + i, static_cast<std::uint8_t>(landscape[i])});
    for (std::size_t i = 0; i < session.size(); ++i)
        g.bytes.push_back({3231 + i, static_cast<std::uint8_t>(session[i])});
    // Low byte first, so 9, 0, 0, 0 is seed 9, the number shown in the label and set in the draft.
    g.bytes.insert(g.bytes.end(), {{3160, 9}, {3161, 0}, {3162, 0}, {3163, 0}});
    return std::make_shared<const preview::SetupImport>(
        preview::SetupImport::from_bytes(testkit::game_record(g)).value());
}

// A shell with fake surroundings for checking how results are applied. The shell is built from rig
// and dir, so it is declared after them; members are destroyed in reverse order, and it goes
// before what it uses.
struct Page {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell =
        std::make_unique<DesktopShell>(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));
    // Hands the result to the shell as a finished poll, with no worker and no waiting. A test can
    // so apply a result at a moment when the shell did not ask for it.
    void finish(source::Inspection result) {
        shell->apply_inspection(ctx, {source::SourcePoll::Kind::Finished, source::JobResult{std::move(result)}});
    }
};

// Applies the same kind of result in three situations: outside Setup, where it is dropped, on
// Setup with the shown terrain, and on Setup with a different one.
TEST(SetupRecordImport, AppliedOnSetupAndThePreviewKeptOnlyForItsTerrain) {
    Page p;
    p.finish(source::inspection::Setup{"rec.gam", 3284, setup_record("Data/land.dat")});
    EXPECT_EQ(p.shell->data_notice, "Setup import finished outside Setup. Previous setup retained.");
    EXPECT_FALSE(p.shell->saved_game_setup);

    ASSERT_TRUE(p.shell->shell.enter(0));
    ASSERT_TRUE(p.shell->shell.hotseat());
    // The preview's key differs from the record's path in letter case alone. Comparing the plain
    // texts would take this for a new terrain and clear the preview.
    p.shell->scene_preview.key = "DATA/Land.dat";
    p.shell->scene_preview.label = "shown";
    p.finish(source::inspection::Setup{"rec.gam", 3284, setup_record("Data/land.dat")});
    EXPECT_EQ(p.shell->data_notice, "Setup record imported. Match validation is pending.");
    EXPECT_EQ(p.shell->game_setup_label,
              "rec.gam (3284 bytes): verified seed 9, terrain Data/land.dat. Session filename "
              "(read only): Data/Session.dat.");
    EXPECT_EQ(p.shell->scene_preview.label, "shown");  // the same terrain, by its lookup key
    // The whole record is kept, all 3284 bytes, and not just the fields shown in the label.
    EXPECT_EQ(p.shell->saved_game_setup->size(), 3284u);
    EXPECT_EQ(p.shell->shell.state.draft.requested_seed, 9u);

    // Another terrain makes the shown preview wrong, so its label and key are both cleared while
    // the terrain's file name follows the record.
    p.finish(source::inspection::Setup{"rec.gam", 3284, setup_record("Data/other.lnd")});
    EXPECT_EQ(p.shell->file_names.scene_terrain, "Data/other.lnd");
    EXPECT_TRUE(p.shell->scene_preview.label.empty());
    EXPECT_FALSE(p.shell->scene_preview.key);
}

// The same result is applied twice. The first time no save is waiting, and the menu's progress
// must stay as it was.
TEST(MissionProgressSaved, HandedToTheMissionsPageOnlyWhileASaveWaits) {
    Page p;
    source::MissionProgress saved;
    saved.next_mission = source::MissionId::make(4).value();
    // The menu is set by hand because no libraries were loaded here, and the progress has to have
    // a place to go.
    p.shell->missions.menu = MissionMenu{};
    p.finish(source::inspection::MissionProgressSaved{saved});
    EXPECT_EQ(p.shell->missions.menu->progress, source::MissionProgress{});

    // Both fields describe a save under way. Applying the result clears them together, which
    // leaves room for the next mission request.
    p.shell->requests.mission = MissionRequest::SaveProgress;
    p.shell->requests.mission_waiting = true;
    p.finish(source::inspection::MissionProgressSaved{saved});
    EXPECT_EQ(p.shell->missions.menu->progress, saved);
    EXPECT_EQ(p.shell->requests.mission, MissionRequest::Idle);
    EXPECT_FALSE(p.shell->requests.mission_waiting);
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// Loads the libraries once, tries again during and after the load, and then tries a shell that has
// no user storage.
TEST(MissionLibraries, LoadedOnceThroughTheWorkerAndApplied) {
    Page p;
    p.shell->load_mission_libraries();
    EXPECT_EQ(p.shell->requests.mission, MissionRequest::Menu);
    EXPECT_TRUE(p.shell->requests.mission_waiting);
    p.shell->load_mission_libraries();  // a load runs: nothing more starts
    wait_for_job(*p.shell, p.ctx);
    ASSERT_TRUE(p.shell->missions.loaded);
    ASSERT_TRUE(p.shell->missions.menu);
    EXPECT_EQ(p.shell->missions.menu->teams.size(), 2u);  // no saved library: the starter teams
    EXPECT_EQ(p.shell->missions.menu->progress, source::MissionProgress{});
    EXPECT_EQ(p.shell->requests.mission, MissionRequest::Idle);
    // The libraries are already loaded, so this call must leave the worker idle and keep the menu
    // as it is.
    p.shell->load_mission_libraries();
    EXPECT_TRUE(p.shell->source_worker.idle());

    testing::Rig rig;
    // The storage folder is an error here instead of a path. The load gives its notice and returns
    // to Idle within the call, so nothing is waited for.
    auto none = std::make_unique<DesktopShell>(
        std::nullopt, rig.environment(std::unexpected(std::string("no home")), std::nullopt, std::nullopt));
    none->load_mission_libraries();
    EXPECT_EQ(none->mission_notice, "User storage is unavailable. Teams can be used for this run.");
    EXPECT_EQ(none->requests.mission, MissionRequest::Idle);
}

}  // namespace
}  // namespace kx::client::desktop
