// World-object resources by need flags, the cluster landscape read at most
// once, and the world-object archive's byte limit.
#include "kx/client/hotseat_match/resources/world_object_resources.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/dir_archive.hpp"

#include "loaded_sample.hpp"
#include "test_files.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

const MatchResourcePaths kPaths{kSampleGfx, kSampleLand, std::nullopt};

// Each argument is a byte position from 0 to 7 and sets the lowest bit of that byte: needs({6, 1})
// gives 2^48 + 2^8.
WorldObjectNeeds needs(std::initializer_list<unsigned> bytes) {
    WorldObjectNeeds n;
    // The one is widened to 64 bits before the shift, since a shift by 48 does not fit an int.
    for (unsigned b : bytes) n.packed |= std::uint64_t{1} << (8 * b);
    return n;
}

TEST(WorldObjectResources, NeedFlagsDecideWhatIsRead) {
    const SampleFolder folder;
    PreparedMatchResources r = loaded_sample();
    folder.asked.clear();
    // Bytes 6 and 1 without any other flag ask for nothing that has to be read.
    ASSERT_TRUE(read_world_object_resources(r, folder, kPaths, needs({6, 1})).has_value());
    EXPECT_TRUE(folder.asked.empty()) << folder.asked.front();
    // A separate set of resources, so that what is loaded here does not count as held in r for the
    // checks below.
    PreparedMatchResources hazards = loaded_sample();
    ASSERT_TRUE(read_world_object_resources(hazards, folder, kPaths, needs({7})).has_value());
    EXPECT_EQ(count_of(hazards, 469), 1u);  // byte 7 alone reads the mines too

    // Byte 4 with byte 6: the objects and the petrol fire, no animals.
    ASSERT_TRUE(read_world_object_resources(r, folder, kPaths, needs({4, 6})).has_value());
    ASSERT_TRUE(r.world_object_footprints.has_value());
    EXPECT_EQ((*r.world_object_footprints)[0].dx, -12);
    EXPECT_EQ((*r.world_object_footprints)[0].dy, -19);
    EXPECT_EQ((*r.world_object_footprints)[1].footprint.width, 20);
    EXPECT_EQ((*r.world_object_footprints)[1].footprint.height, 31);
    for (std::uint32_t id : {446u, 455u, 532u, 513u, 229u, 470u, 543u, 544u, 597u, 600u})
        EXPECT_EQ(count_of(r, id), 1u) << id;
    // Byte 0 was not set, so the animal sprite must be absent.
    EXPECT_EQ(count_of(r, 456), 0u);
    EXPECT_TRUE(r.footprints.flame.has_value());

    // Byte 0: the animals, before the petrol fire.
    PreparedMatchResources a = loaded_sample();
    ASSERT_TRUE(read_world_object_resources(a, folder, kPaths, needs({0})).has_value());
    // Asserted first because a negative position for a sprite not held would pass the comparison
    // below.
    ASSERT_GE(position_of(a, 456), 0);
    EXPECT_LT(position_of(a, 456), position_of(a, 597));
    EXPECT_EQ(count_of(a, 557), 1u);  // the "Animal" theme list
}

TEST(WorldObjectResources, TheClusterLandscapeIsReadOnce) {
    const SampleFolder folder;
    PreparedMatchResources r = loaded_sample();
    ASSERT_TRUE(r.cluster_terrain.has_value());
    folder.asked.clear();
    // The sample load already holds the cluster terrain, so this call returns without asking for a
    // file.
    ASSERT_TRUE(read_cluster_landscape(r, folder, kSampleLand, std::nullopt).has_value());
    EXPECT_TRUE(folder.asked.empty());

    // A prefetched error is returned once; the second call reads the landscape itself.
    r.cluster_terrain.reset();
    // The held terrain has to be gone first, or the call would return before it looked at the
    // prefetched result.
    r.prefetched_cluster = std::unexpected(std::string("prefetch failed"));
    EXPECT_EQ(read_cluster_landscape(r, folder, kSampleLand, std::nullopt).error(), "prefetch failed");
    EXPECT_FALSE(r.prefetched_cluster.has_value());
    ASSERT_TRUE(read_cluster_landscape(r, folder, kSampleLand, std::nullopt).has_value());
    EXPECT_TRUE(r.cluster_terrain.has_value());
    // One read over the three calls: the held landscape and the prefetched error cost none.
    EXPECT_EQ(folder.reads_of(kSampleLand), 1u);
    // A prefetched landscape is taken without reading.
    PreparedMatchResources p = loaded_sample();
    p.prefetched_cluster = std::move(*p.cluster_terrain);
    // Moving the value out leaves the optional engaged, so it is reset to make the terrain count
    // as not held.
    p.cluster_terrain.reset();
    folder.asked.clear();
    ASSERT_TRUE(read_cluster_landscape(p, folder, kSampleLand, std::nullopt).has_value());
    EXPECT_TRUE(p.cluster_terrain && !p.prefetched_cluster && folder.asked.empty());
}

// An archive of exactly `size` bytes holding the sample's Masks.IMG.
std::vector<std::uint8_t> archive_of_size(const std::vector<std::uint8_t>& masks, std::size_t size) {
    std::vector<testkit::DirMember> members{{"data\\img\\masks.img", masks}, {"filler", {}}};
    // The archive is measured with an empty filler, then the filler takes up the difference. The
    // size must be at least this base, or the unsigned subtraction wraps; the caller asserts the
    // final size.
    const std::size_t base = testkit::write_dir(members).size();
    members[1].payload.assign(size - base, 0);
    return testkit::write_dir(members);
}

TEST(WorldObjectResources, ArchiveLimitAndMissingMasks) {
    const SampleFolder sample;
    const auto gfx = formats::Directory::parse(sample.bytes(kSampleGfx));
    const auto masks_member = gfx->get("data\\img\\masks.img");
    const std::vector<std::uint8_t> masks(masks_member->payload.begin(), masks_member->payload.end());
    // 16,777,216 is 16 * 1024 * 1024, the largest size accepted; one byte more is refused.
    for (std::size_t size : {std::size_t{16'777'216}, std::size_t{16'777'217}}) {
        Files files;
        files.files[std::string(kSampleGfx)] = archive_of_size(masks, size);
        ASSERT_EQ(files.files[std::string(kSampleGfx)].size(), size);
        // New for each size, so footprints from the accepted archive cannot carry over.
        PreparedMatchResources r;
        const auto done = read_world_object_resources(r, files, kPaths, needs({4}));
        ASSERT_FALSE(done.has_value());  // the crate sprites are not in this archive
        if (size == 16'777'216) {
            // The footprints are set although the call fails, so the masks are read before the
            // crate sprites.
            EXPECT_TRUE(r.world_object_footprints.has_value());
            EXPECT_EQ(done.error(), "The sprite archive is missing data\\spr\\wcrate1.spr.");
        } else {
            EXPECT_EQ(done.error(), "World-object resources exceed the supported byte limit.");
        }
    }
    Files files;
    // A valid archive well under the limit, so the missing mask image is what stops the read.
    files.files[std::string(kSampleGfx)] = testkit::write_dir(std::vector<testkit::DirMember>{{"other", {1}}});
    PreparedMatchResources r;
    EXPECT_EQ(read_world_object_resources(r, files, kPaths, needs({0})).error(),
              "The world-object archive is missing Masks.IMG.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
