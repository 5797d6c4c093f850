// The scene and scene-data jobs through the worker over small synthetic
// game-data folders: which scene each archive makes, the scene key, and the
// refusals in the order the job meets them.
#include "kx/client/source/scene_jobs.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/scene_sprites.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "manual_spawner.hpp"

namespace kx::client::source {
namespace {

using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;

// Built once and returned by reference. The folder's file and the digest expected in the scene key
// come from the same bytes, so they cannot drift apart.
const std::vector<std::uint8_t>& scene_landscape() {
    static const std::vector<std::uint8_t> bytes = testkit::write_landscape(testkit::generated_landscape());
    return bytes;
}

// A folder with just the two files a scene job reads, at the paths its results and refusals name.
// The landscape is the same in each folder; the archive is what a test varies.
struct SceneFolder {
    testkit::TempDir dir;
    explicit SceneFolder(const std::vector<std::uint8_t>& archive) {
        dir.write("Data/land.dat", scene_landscape());
        dir.write("Data/Gfx/Gfx.dir", archive);
    }
    std::shared_ptr<const assets::NativeDirectory> open() const {
        return assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }
};

// Makes a request anchored at x, y. The walking sprite is the default entry, so a test names
// another one only when the choice of sprite matters.
SceneProbeRequest at(std::uint16_t x, std::uint16_t y, std::string entry = "data\\spr\\wwalk.spr") {
    SceneProbeRequest r;
    r.sprite_entry = std::move(entry);
    r.anchor_x = x;
    r.anchor_y = y;
    return r;
}

// Follows a full scene job with all three airborne sprites in the archive and checks the result's
// names, key, frames and anchor.
TEST(SceneJobs, TheSceneJobHandsBackTheFallingSceneWithItsKey) {
    const auto archive = testkit::scene_archive(true, {"wflydn", "wland1", "wland2"});
    SceneFolder f(archive);
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    // The walking choice ignores letter case; the key holds the name in lower case.
    ASSERT_TRUE(worker.scene(f.open(), at(500, 250, "DATA\\SPR\\WWALK.SPR")));
    const auto scene = inspection_of<inspection::Scene>(run_one(worker, s));
    EXPECT_EQ(scene.terrain, "Data/land.dat");
    // The name for display keeps the request's spelling, while the key below holds it in lower
    // case; requests that differ in letter case alone therefore share a key.
    EXPECT_EQ(scene.kelbo, "DATA\\SPR\\WWALK.SPR");
    EXPECT_EQ(scene.source, "Data/Gfx/Gfx.dir");
    // The key rests on digests of the two files' contents, so a changed landscape or archive gives
    // another key even under the same path.
    EXPECT_EQ(scene.key, (match_scene::SceneKey{"data\\spr\\wwalk.spr", base::Sha256::digest(scene_landscape()),
                                                base::Sha256::digest(archive), 1}));
    ASSERT_NE(scene.scene, nullptr);
    EXPECT_EQ(scene.scene->atlas.frames.size(), 18u);
    EXPECT_TRUE(scene.scene->airborne_frames.has_value());
    EXPECT_EQ(std::pair(scene.scene->anchor_x, scene.scene->anchor_y),
              std::pair(std::uint16_t{500}, std::uint16_t{250}));
}

// Each row gives the archive's make-up, the entry asked for and the summary expected. Airborne
// sprites alter neither the frame count nor the walking; without the footprint image the 15 frames
// are still counted but can_walk is false.
TEST(SceneJobs, SceneDataSummarisesEachKind) {
    struct Case {
        bool masks;
        std::vector<std::string> airborne;
        std::string entry;
        std::uint16_t frame_count;
        bool can_walk;
    };
    const Case cases[] = {
        {true, {}, "data\\spr\\wwalk.spr", 15, true},
        {true, {"wflydn", "wland1", "wland2"}, "data\\spr\\wwalk.spr", 15, true},
        // Without the footprint image the walk sprite is a still scene of its frame 0.
        {false, {}, "data\\spr\\wwalk.spr", 15, false},
        {true, {}, "data\\img\\masks.img", 0, false},
    };
    for (const Case& c : cases) {
        SceneFolder f(testkit::scene_archive(c.masks, c.airborne));
        ManualSpawner s;
        SourceWorker worker(s.spawner());
        ASSERT_TRUE(worker.scene_data(f.open(), at(500, 250, c.entry)));
        const auto polled = run_one(worker, s);
        // This row ends in an error and not in scene data, so it is checked here and leaves the
        // loop before the result is unpacked. The backslashes are doubled because the message
        // quotes the entry in escaped form.
        if (c.entry == "data\\img\\masks.img") {
            // An image is no sprite: the still preparation refuses it.
            EXPECT_TRUE(
                error_of(polled).starts_with("Could not prepare terrain Data/land.dat and kelbo "
                                             "\"data\\\\img\\\\masks.img\" from Data/Gfx/Gfx.dir: Could not "
                                             "prepare scene sprite: "))
                << error_of(polled);
            continue;
        }
        const auto data = inspection_of<inspection::SceneData>(polled);
        EXPECT_EQ(std::pair(data.width, data.height), std::pair(std::uint16_t{1920}, std::uint16_t{696}));
        EXPECT_EQ(data.frame_count, c.frame_count);
        EXPECT_EQ(data.can_walk, c.can_walk);
        EXPECT_EQ(std::pair(data.anchor_x, data.anchor_y), std::pair(std::uint16_t{500}, std::uint16_t{250}));
        EXPECT_EQ(data.key.entry, "data\\spr\\wwalk.spr");
    }
}

// Each row has one fault and must give its exact text. The folder at the end has two faults, which
// shows which one the job meets first.
TEST(SceneJobs, RefusalsInTheOrderTheJobMeetsThem) {
    struct Case {
        std::vector<std::uint8_t> archive;
        SceneProbeRequest request;
        std::string text;
    };
    // The airborne sprites come as a full set of three or not at all: two of them are refused,
    // while the rows with none get as far as the entry check. Lengths 0 and 256 lie just outside
    // the accepted 1 through 255.
    const std::vector<Case> cases{
        {testkit::scene_archive(true, {"wflydn", "wland1"}), at(0, 0),
         "Incomplete airborne sprite set in Data/Gfx/Gfx.dir. Missing archive entries: data\\spr\\wland2.spr."},
        {testkit::scene_archive(true, {}), at(0, 0, ""), "Choose a sprite archive entry with 1 through 255 bytes."},
        {testkit::scene_archive(true, {}), at(0, 0, std::string(256, 'a')),
         "Choose a sprite archive entry with 1 through 255 bytes."},
        {testkit::scene_archive(true, {}), at(0, 0, "data\\spr\\other.spr"),
         "Sprite entry \"data\\\\spr\\\\other.spr\" was not found in Data/Gfx/Gfx.dir."},
    };
    for (const Case& c : cases) {
        SceneFolder f(c.archive);
        ManualSpawner s;
        SourceWorker worker(s.spawner());
        ASSERT_TRUE(worker.scene(f.open(), c.request));
        EXPECT_EQ(error_of(run_one(worker, s)), c.text);
    }
    // The landscape in this folder is good, so the first error must come from the four bytes that
    // are no archive.
    SceneFolder damaged(std::vector<std::uint8_t>{'j', 'u', 'n', 'k'});
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    ASSERT_TRUE(worker.scene(damaged.open(), at(0, 0)));
    EXPECT_TRUE(error_of(run_one(worker, s))
                    .starts_with("Could not decode sprite archive Data/Gfx/Gfx.dir: invalid or unsupported DIR "
                                 "archive: "));
    // The archive is still junk, yet the error now names the landscape, so the landscape is read
    // before the archive is decoded.
    std::filesystem::remove(damaged.dir / "Data/land.dat");
    ASSERT_TRUE(worker.scene(damaged.open(), at(0, 0)));
    EXPECT_NE(error_of(run_one(worker, s)).find("Data/land.dat"), std::string::npos);
}

// Calls choose_scene directly so that the flag can be raised at a chosen point, which a job run
// through the worker does not offer.
TEST(SceneJobs, ACancelledJobDropsItsScene) {
    SceneFolder f(testkit::scene_archive(true, {}));
    auto dir = f.open();
    for (int reads = 0; reads < 3; ++reads) {
        // The flag is raised after the landscape, after the archive, or by the preparation itself.
        JobContext context;
        int seen = 0;
        const SceneCheck check = [&]() -> std::expected<void, std::string> {
            // The count starts at 0 and is raised after the comparison, so reads 0 cancels at the
            // first check and reads 1 at the second. The checkpoint in the same call then sees the
            // flag and returns the error.
            if (seen++ == reads) context.cancelled->store(true);
            return context.checkpoint();
        };
        bool prepared = false;
        auto out = choose_scene(*dir, at(0, 0), check, [&](const SceneChoice&) -> std::expected<void, std::string> {
            prepared = true;
            // By now the landscape and the archive have both passed their checks, so the
            // preparation has to report the cancellation itself.
            if (reads == 2) context.cancelled->store(true);
            return context.checkpoint();
        });
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error(), "Loading cancelled. Previous resources retained.");
        // The preparation may start only in the last round; a cancel at either earlier check has
        // to stop the work before it.
        EXPECT_EQ(prepared, reads == 2);
    }
    JobContext cancelled;
    // A job cancelled before it starts gives the same error as one stopped midway.
    cancelled.cancelled->store(true);
    EXPECT_EQ(run_scene_job(*dir, at(0, 0), cancelled).error(), "Loading cancelled. Previous resources retained.");
}

}  // namespace
}  // namespace kx::client::source
