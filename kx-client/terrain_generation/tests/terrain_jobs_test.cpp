/*
 * Drives terrain jobs directly and checks what reaches the sender and what the job still holds
 * afterwards. A Job owns a theme on disk, the cancel flag and the cache; its context moves into a
 * run function, which answers with a result or a text. The flag is shared between test and
 * context, so a test can cancel before the call or from inside the work.
 */
#include "kx/client/terrain_generation/terrain_jobs.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/theme_archive.hpp"

namespace kx::client::terrain_generation {
namespace {

class RecordingSender : public TerrainJobSender {
public:
    std::vector<TerrainJobPost> posts;
    void send(TerrainJobPost post) override { posts.push_back(std::move(post)); }

    // Null for no post, several posts or a post that is not text, so one null check covers both
    // the count and the kind.
    const std::string* only_text() const { return posts.size() == 1 ? std::get_if<std::string>(&posts[0]) : nullptr; }
};

struct Job {
    testkit::TempDir dir;
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<int> cache = std::make_shared<int>(0);

    Job() { dir.write("Data/Level/Forest/Level.dir", testkit::write_theme_archive(testkit::synthetic_theme())); }
    // Opens a new directory handle on each call and keeps no copy here, while the flag and cache
    // stay shared with this Job. The context is therefore the handle's owner once this returns.
    JobContext context() {
        auto d = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
        EXPECT_TRUE(d);
        return {*d, flag, cache};
    }
};

terrain::GenerationRequest thumbnail() {
    terrain::GenerationRequest r;
    r.theme = "Data/Level/Forest";
    r.water = "Data/Water/Blue";
    r.kind = 4;
    r.shape_seed = 3;
    return r;
}

constexpr std::string_view kCancelled = "Loading cancelled. Previous resources retained.";

TEST(TerrainJobs, AnUncancelledJobPostsItsResultOnceAndReleasesTheContext) {
    Job job;
    RecordingSender sender;
    auto context = job.context();
    // Taken before the move empties the context; a weak pointer watches the directory without
    // keeping it alive.
    std::weak_ptr<const assets::NativeDirectory> directory = context.directory;
    run_generation_job(std::move(context), thumbnail(), sender);
    ASSERT_EQ(sender.posts.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GeneratedTerrain>>(sender.posts[0]));
    EXPECT_EQ(std::get<0>(sender.posts[0])->output->collision.width(), 160);
    // The sender still holds the posted terrain here, so a reference kept inside the result would
    // show too: the directory would survive, or a count would be 2 instead of 1.
    EXPECT_TRUE(directory.expired());
    EXPECT_EQ(job.flag.use_count(), 1);
    EXPECT_EQ(job.cache.use_count(), 1);

    RecordingSender imports;
    run_import_job(job.context(), {"Data/Level/Forest/Level.dir", 5, ImportKind::Landscape}, imports);
    ASSERT_EQ(imports.posts.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(imports.only_text()->rfind("invalid or unsupported LND container: ", 0), 0u);  // a DIR is no LND
}

TEST(TerrainJobs, CancelledBeforeTheWorkPostsOnlyTheText) {
    Job job;
    job.flag->store(true);
    int runs = 0;
    RecordingSender sender;
    // The work would also post a text, so the run count and the exact wording are both needed to
    // show that it was skipped.
    run_terrain_job(job.context(), sender, [&](const assets::NativeDirectory&, const std::atomic<bool>*) {
        ++runs;
        return std::expected<TerrainJobPost, std::string>(std::string("work"));
    });
    EXPECT_EQ(runs, 0);
    ASSERT_NE(sender.only_text(), nullptr);
    EXPECT_EQ(*sender.only_text(), kCancelled);
    RecordingSender generation;
    run_generation_job(job.context(), thumbnail(), generation);
    EXPECT_EQ(*generation.only_text(), kCancelled);
}

TEST(TerrainJobs, CancelledDuringTheWorkDropsSuccessAndFailureAlike) {
    for (bool succeed : {true, false}) {
        Job job;
        RecordingSender sender;
        run_terrain_job(job.context(), sender,
                        [&](const assets::NativeDirectory& d,
                            const std::atomic<bool>*) -> std::expected<TerrainJobPost, std::string> {
                            // The context shares this flag, so it is set after any check made
                            // before the work and ahead of the posting.
                            job.flag->store(true);  // cancelled while the work runs
                            if (!succeed) return std::unexpected(std::string("Terrain theme is missing text.img."));
                            auto made = generate_landscape(d, thumbnail());
                            return std::make_unique<GeneratedTerrain>(std::move(*made));
                        });
        // A posted terrain makes this null, and a posted theme error fails the comparison below.
        ASSERT_NE(sender.only_text(), nullptr) << succeed;
        EXPECT_EQ(*sender.only_text(), kCancelled) << succeed;
    }
}

}  // namespace
}  // namespace kx::client::terrain_generation
