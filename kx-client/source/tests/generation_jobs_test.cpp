// The source worker's terrain jobs, started through the worker and run on a
// spawner the test drives: generation and import from the game data, the
// import of one file of a user folder, and the adoption of an edited terrain.
#include "kx/client/source/generation_jobs.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/client/terrain_generation/terrain_jobs.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/legacy_terrain.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/theme_archive.hpp"

#include "manual_spawner.hpp"

namespace kx::client::source {
namespace {

namespace tg = terrain_generation;
using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;

// A temporary folder plus a way to index it. Tests that pass an index to the worker write their
// files through `dir` first and call `open()` afterwards. `sub` picks a folder below the root, and
// the index is opened under the same limits the worker uses.
struct Folder {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> open(std::string_view sub = "") const {
        auto d = assets::NativeDirectory::open(dir / sub, assets::kSourceWorkerLimits);
        EXPECT_TRUE(d) << assets::to_string(d.error());
        return *d;
    }
};

// Theme and water are paths from the folder's root, so a test using this request has to write its
// theme under Data/LEVEL/HELL. Only the id varies between calls, and it comes back in the posted
// terrain, which ties a result to its request.
terrain::GenerationRequest thumbnail(std::uint64_t id) {
    terrain::GenerationRequest r;
    r.theme = "Data/LEVEL/HELL";
    r.water = "Data/Water/Blue";
    r.kind = 4;
    r.shape_seed = 3;
    r.request_id = id;
    return r;
}

// Builds a library of five equal records. The import is expected to turn the bare name "HELL" into
// the directory "Data/LEVEL/HELL" and to offer one choice per record, hence the size of 5 checked
// below.
std::vector<std::uint8_t> start_library() {
    std::vector<std::vector<std::uint8_t>> records;
    for (int i = 0; i < 5; ++i) {
        testkit::LegacyTerrainFields fields;
        fields.generator_words = {11, 22, 40, 60, 50};
        fields.names = {"a", "b", "c", "HELL", "Blue"};
        fields.thumbnail = testkit::write_uniform_thumbnail(0x80);
        records.push_back(testkit::write_legacy_terrain(fields));
    }
    return testkit::write_start_terrain_library(records);
}

TEST(TerrainWorkerJobs, GenerationAndImportPostTheirTerrains) {
    Folder f;
    f.dir.write("Data/LEVEL/HELL/LEVEL.DIR", testkit::write_theme_archive(testkit::synthetic_theme()));
    // A single byte is enough here: the generation below is expected to succeed without a readable
    // water archive.
    f.dir.write("Data/Water/Blue/Water.dir", std::string_view("x"));
    const auto lnd = testkit::write_landscape(testkit::generated_landscape());
    f.dir.write("Art/art.lnd", lnd);
    f.dir.write("Data/start.dat", start_library());
    auto dir = f.open();
    // The spawner holds each job until the test runs it, so a test can act between the start of a
    // job and its execution. The cancel steps depend on that gap.
    ManualSpawner s;
    SourceWorker worker(s.spawner());

    // The returned value only says that the job was accepted. Its outcome arrives through the
    // poll, after the spawner has run it.
    ASSERT_TRUE(worker.generate_terrain(dir, thumbnail(41)));
    const auto generated = inspection_of<inspection::TerrainGenerated>(run_one(worker, s));
    ASSERT_NE(generated.terrain, nullptr);
    EXPECT_EQ(generated.terrain->request_id, 41u);
    EXPECT_EQ(generated.terrain->output->collision.width(), 160);

    ASSERT_TRUE(worker.import_terrain(dir, {"Art/art.lnd", 7, tg::ImportKind::Landscape}));
    const auto imported = inspection_of<inspection::TerrainImported>(run_one(worker, s));
    // The result is a variant: alternative 0 holds a landscape import and alternative 1 a start
    // library. `std::get` throws if the import produced the other kind, which fails the test.
    const auto& terrain = *std::get<0>(imported.result);
    EXPECT_EQ(terrain.tag, 7u);
    // The digest covers the file's bytes exactly as written, and the terrain carries those same
    // bytes, so an import that re-encoded the landscape would fail here.
    EXPECT_EQ(terrain.digest, base::Sha256::digest(lnd));
    EXPECT_EQ(*terrain.terrain->lnd, lnd);

    ASSERT_TRUE(worker.import_terrain(dir, {"Data/start.dat", 8, tg::ImportKind::StartLibrary}));
    const auto library = inspection_of<inspection::TerrainImported>(run_one(worker, s));
    const auto& choices = *std::get<1>(library.result);
    EXPECT_EQ(choices.tag, 8u);
    EXPECT_EQ(choices.choices->size(), 5u);
    EXPECT_EQ((*choices.choices)[0].theme_directory, "Data/LEVEL/HELL");

    // Failures are the job's text; a cancel discards whatever the job posts.
    ASSERT_TRUE(worker.import_terrain(dir, {"absent.lnd", 9, tg::ImportKind::Landscape}));
    // A missing file does not stop the job from starting. The error comes from the run, and its
    // text has to name the path that was asked for.
    EXPECT_NE(error_of(run_one(worker, s)).find("absent.lnd"), std::string::npos);
    ASSERT_TRUE(worker.generate_terrain(dir, thumbnail(42)));
    worker.cancel();
    EXPECT_EQ(run_one(worker, s).kind, SourcePoll::Kind::Cancelled);
    // Once the cancelled outcome has been polled, the worker holds no job and can take another.
    EXPECT_TRUE(worker.idle());
}

TEST(TerrainWorkerJobs, TheJobsReleaseTheFolderIndexBeforeTheyPost) {
    Folder f;
    f.dir.write("Data/LEVEL/HELL/LEVEL.DIR", testkit::write_theme_archive(testkit::synthetic_theme()));
    auto dir = f.open();
    // A weak pointer observes the index without keeping it alive.
    std::weak_ptr<const assets::NativeDirectory> watch = dir;
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    // The index is moved in, so the test keeps no owner of its own. With a copy left in `dir`,
    // `watch` could not expire, whatever the job did.
    ASSERT_TRUE(worker.generate_terrain(std::move(dir), thumbnail(1)));
    EXPECT_FALSE(watch.expired());
    // Run and poll are separate steps here so that the check falls between them: the index must be
    // gone before anyone collects the result.
    s.run_next();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(worker.poll().kind, SourcePoll::Kind::Finished);
}

TEST(TerrainWorkerJobs, AUserFolderIsIndexedUnderTheWorkersLimits) {
    Folder f;
    const auto lnd = testkit::write_landscape(testkit::generated_landscape());
    f.dir.write("user/pictures/art.lnd", lnd);
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    // The worker gets a path instead of an opened index, so indexing the folder is part of the
    // import and its failures become the job's error.
    ASSERT_TRUE(
        worker.import_user_terrain((f.dir / "user").string(), {"pictures/art.lnd", 12, tg::ImportKind::Landscape}));
    const auto imported = inspection_of<inspection::TerrainImported>(run_one(worker, s));
    EXPECT_EQ(std::get<0>(imported.result)->tag, 12u);

    const std::string missing = (f.dir / "absent").string();
    ASSERT_TRUE(worker.import_user_terrain(missing, {"art.lnd", 13, tg::ImportKind::Landscape}));
    // Opening the same path under the same limits gives the expected error, so the test does not
    // spell out the wording.
    auto expected = assets::NativeDirectory::open(missing, assets::kSourceWorkerLimits);
    ASSERT_FALSE(expected);
    EXPECT_EQ(error_of(run_one(worker, s)), assets::to_string(expected.error()));

    // The chosen file is named inside the folder's own index, never outside it.
    f.dir.write("outside.lnd", lnd);
    // The file really exists beside the user folder, so the refusal cannot be put down to a
    // missing file. The text must contain the path parser's own error for "../outside.lnd".
    ASSERT_TRUE(
        worker.import_user_terrain((f.dir / "user").string(), {"../outside.lnd", 14, tg::ImportKind::Landscape}));
    EXPECT_NE(error_of(run_one(worker, s)).find(assets::to_string(assets::AssetPath::parse("../outside.lnd").error())),
              std::string::npos);
}

// One entry more than the worker allows: refused while indexing, though the
// folder index's own bounds would take it.
TEST(TerrainWorkerJobs, AUserFolderPastTheWorkersEntryLimitIsRefused) {
    Folder f;
    // Writes f0 to f16383, which is 16,384 empty files and exactly the limit. The f16384 added
    // later is the 16,385th.
    for (int i = 0; i < 16'384; ++i) f.dir.write(fmt::format("user/f{}", i), std::string_view());
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    const std::string user = (f.dir / "user").string();
    ASSERT_TRUE(worker.import_user_terrain(user, {"f1", 1, tg::ImportKind::Landscape}));
    // An error is expected in this case too, because f1 is empty. What matters is that it does not
    // speak of entries, which shows that indexing got through.
    EXPECT_EQ(error_of(run_one(worker, s)).find("entries"), std::string::npos);  // at the limit: read, not a landscape

    f.dir.write("user/f16384", std::string_view());
    ASSERT_TRUE(worker.import_user_terrain(user, {"f1", 1, tg::ImportKind::Landscape}));
    auto expected = assets::NativeDirectory::open(user, assets::kSourceWorkerLimits);
    ASSERT_FALSE(expected);
    EXPECT_EQ(error_of(run_one(worker, s)), assets::to_string(expected.error()));
    EXPECT_TRUE(assets::NativeDirectory::open(user, assets::kIndexHardBounds));
}

// Records what adoption hands match preparation, and reads one file through
// the source it is given.
struct RecordingResources final : MatchResourceServices {
    // One line per call: landscape path, resource path and landscape size in bytes, separated by
    // spaces.
    std::vector<std::string> calls;
    // Set by a failed read and never reset by a later success, so it has to be empty before a run
    // whose failure is to be observed.
    std::optional<std::string> read_error;
    // Runs after the call is recorded and before the read, which lets a test cancel in the middle
    // of a job. Left empty, it is skipped.
    std::function<void()> before_read;
    [[nodiscard]] std::expected<OwnedPayload, std::string> load_match_resources(
        const assets::AssetSource& source, std::string_view landscape_path, std::string_view resource_path,
        std::span<const std::uint8_t> landscape) override {
        calls.push_back(fmt::format("{} {} {}", landscape_path, resource_path, landscape.size()));
        if (before_read) before_read();
        // A failed read is only noted and the call still returns a payload, so a cancelled outcome
        // has to come from the worker and not from an error returned here.
        if (auto r = source.read("Data/land.dat"); !r) read_error = assets::to_string(r.error());
        // A marker value the test can recognise. The payload does not expose its type, so the
        // reader must cast back to `const int`.
        return std::make_shared<const int>(5);
    }
};

// All the jobs share one index and one worker, and all but the last share one recorder, so the
// order of the steps matters: `calls` is cleared between them and `before_read` stays set once
// assigned.
TEST(TerrainWorkerJobs, AdoptionChecksItsBoundAndPathsBeforeReadingResources) {
    Folder f;
    f.dir.write("Data/land.dat", std::string_view("LAND"));
    auto dir = f.open();
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    auto resources = std::make_shared<RecordingResources>();
    // Zero-filled buffers of a chosen size. The recorder looks only at the length, so the content
    // matters only to the real reader at the end.
    auto bytes = [](std::size_t n) { return std::make_shared<const std::vector<std::uint8_t>>(n, 0); };

    // The bound comes before the paths: a bad path does not hide it.
    ASSERT_TRUE(
        worker.prepare_terrain_adoption(dir, {"UserTerrain/Selected.lnd", "../up", bytes(16'777'217), 3}, resources));
    EXPECT_EQ(error_of(run_one(worker, s)), kAdoptionTooLargeText);
    // The same bad path with 10 bytes passes the size check, and now the path's error shows.
    ASSERT_TRUE(worker.prepare_terrain_adoption(dir, {"UserTerrain/Selected.lnd", "../up", bytes(10), 3}, resources));
    EXPECT_EQ(error_of(run_one(worker, s)), assets::to_string(assets::AssetPath::parse("../up").error()));
    // Covers both refused jobs: neither the size nor the path failure got as far as match
    // preparation.
    EXPECT_TRUE(resources->calls.empty());

    const auto landscape = bytes(16'777'216);  // exactly the bound
    ASSERT_TRUE(
        worker.prepare_terrain_adoption(dir, {"UserTerrain/Selected.lnd", "Data/land.dat", landscape, 4}, resources));
    const auto adoption = inspection_of<inspection::TerrainAdoption>(run_one(worker, s));
    EXPECT_EQ(adoption.landscape, landscape);  // the very buffer, not a copy
    EXPECT_EQ(adoption.landscape_path, "UserTerrain/Selected.lnd");
    EXPECT_EQ(adoption.resource_path, "Data/land.dat");
    EXPECT_EQ(adoption.request, 4u);
    EXPECT_EQ(*std::static_pointer_cast<const int>(adoption.resources), 5);
    // Comparing the whole list also proves that preparation was called exactly once.
    EXPECT_EQ(resources->calls, std::vector<std::string>{"UserTerrain/Selected.lnd Data/land.dat 16777216"});
    EXPECT_EQ(resources->read_error, std::nullopt);

    // A cancel before the job runs: nothing is read at all.
    resources->calls.clear();
    ASSERT_TRUE(
        worker.prepare_terrain_adoption(dir, {"UserTerrain/Selected.lnd", "Data/land.dat", bytes(1), 5}, resources));
    worker.cancel();
    EXPECT_EQ(run_one(worker, s).kind, SourcePoll::Kind::Cancelled);
    EXPECT_TRUE(resources->calls.empty());
    // A cancel reaches the reads match preparation makes.
    ASSERT_TRUE(
        worker.prepare_terrain_adoption(dir, {"UserTerrain/Selected.lnd", "Data/land.dat", bytes(1), 5}, resources));
    // Set after the job is accepted but before it runs, so the cancel lands inside match
    // preparation, just ahead of the read.
    resources->before_read = [&] { worker.cancel(); };
    EXPECT_EQ(run_one(worker, s).kind, SourcePoll::Kind::Cancelled);
    // An error here proves that the read was attempted and refused; the cancelled outcome alone
    // would not show that.
    ASSERT_TRUE(resources->read_error);
    EXPECT_TRUE(resources->read_error->ends_with(kCancelledText)) << *resources->read_error;
    // The program's own reader: one byte is no landscape.
    ASSERT_TRUE(worker.prepare_terrain_adoption(dir, {"UserTerrain/Selected.lnd", "Data/land.dat", bytes(1), 6},
                                                std::make_shared<MatchResourceServices>()));
    const std::string refused = error_of(run_one(worker, s));
    EXPECT_TRUE(refused.starts_with("Could not read terrain: invalid or unsupported LND container")) << refused;
}

// Adoption over the sample data folder: the edited landscape's bytes with
// the original sprite archive become the prepared match resources.
TEST(TerrainWorkerJobs, AdoptionPreparesTheSampleFoldersResources) {
    testkit::TempDir temp;
    ASSERT_TRUE(testkit::write_sample_data(temp.path() / "Davove2").has_value());
    auto dir = assets::NativeDirectory::open(temp.path() / "Davove2", assets::kSourceWorkerLimits);
    ASSERT_TRUE(dir.has_value());
    const auto land = (*dir)->read("Data/land.dat");
    ASSERT_TRUE(land.has_value());
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    // The sample's own landscape stands in for the edited one, copied into a shared buffer that
    // the request can hold.
    const auto landscape = std::make_shared<const std::vector<std::uint8_t>>(land->bytes);
    ASSERT_TRUE(worker.prepare_terrain_adoption(*dir, {"UserTerrain/Selected.lnd", "Data/Gfx/Gfx.dir", landscape, 9},
                                                std::make_shared<MatchResourceServices>()));
    const auto adoption = inspection_of<inspection::TerrainAdoption>(run_one(worker, s));
    // The cast is unchecked, so the type named here must be the one that the real match services
    // put into the payload.
    const auto prepared =
        std::static_pointer_cast<const hotseat_match::resources::PreparedMatchResources>(adoption.resources);
    ASSERT_TRUE(prepared);
    // The name is the path given in the request, not Data/land.dat, where the bytes were read.
    EXPECT_EQ(prepared->terrain_name, "UserTerrain/Selected.lnd");
    EXPECT_EQ(prepared->terrain.width, 1920);
    EXPECT_TRUE(prepared->scene);
    EXPECT_FALSE(prepared->cluster_terrain.has_value());
}

}  // namespace
}  // namespace kx::client::source
