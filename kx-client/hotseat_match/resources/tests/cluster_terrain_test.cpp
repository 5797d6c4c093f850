/*
 * Checks how landscape, soil and grass colours are merged into one palette, and which themes are
 * refused. The fixture builds a generated landscape and a theme archive in memory, and each case
 * swaps the theme before reading. Slots are handed out downwards from 255, first to the
 * landscape's 64 colours, then to soil, then to grass. Most expected numbers follow from that
 * order, so changing the fixture's palettes shifts them.
 */
#include "kx/client/hotseat_match/resources/cluster_terrain.hpp"

#include <gtest/gtest.h>

#include "kx/assets/asset_error.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"

#include "test_files.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// An 8-bit image of one pixel value, with `colours` palette entries
// (r, g, b) = (base + k, 200, 100) for entry k, or none.
std::vector<std::uint8_t> image(std::uint16_t w, std::uint16_t h, std::uint8_t value, std::size_t colours,
                                std::uint8_t base = 0) {
    testkit::ImageSpec spec;
    spec.width = w;
    spec.height = h;
    // With no colours the palette stays absent, which is a different case from an empty one: pixel
    // values are then taken as slots directly.
    if (colours) {
        spec.palette.emplace();
        for (std::size_t k = 0; k < colours; ++k)
            spec.palette->insert(spec.palette->end(), {static_cast<std::uint8_t>(base + k), 200, 100});
    }
    spec.pixels.assign(testkit::image_row_bytes(w, true) * h, value);
    return testkit::write_image(spec);
}

// Holds one landscape and one replaceable theme. The constructor body installs a valid theme, so a
// case changes only the part it is about.
class Cluster : public ::testing::Test {
protected:
    Cluster() : landscape(testkit::write_landscape(testkit::generated_landscape())) { theme(soil(), grass()); }
    static std::vector<std::uint8_t> soil() { return image(256, 256, 1, 4, 10); }
    // 129 is the smallest width that still contains the sample at column 128. All pixels are 2,
    // the second of two colours.
    static std::vector<std::uint8_t> grass() { return image(129, 2, 2, 2, 20); }
    // An empty vector leaves that member out of the archive, which is how the missing-member cases
    // are made.
    void theme(std::vector<std::uint8_t> soil_img, std::vector<std::uint8_t> grass_img) {
        std::vector<testkit::DirMember> members;
        if (!soil_img.empty()) members.push_back({"soil.img", std::move(soil_img)});
        if (!grass_img.empty()) members.push_back({"grass.img", std::move(grass_img)});
        files.files["Forest/Level.dir"] = testkit::write_dir(members);
    }
    // Each call parses the landscape again and uses a new cache, so nothing carries over between
    // two reads. With the flag set, the landscape's colours are worked out first and passed in.
    [[nodiscard]] std::expected<ClusterTerrain, std::string> read(bool colours_made_before = false) {
        auto source = terrain_source::TerrainSource::parse(landscape);
        EXPECT_TRUE(source.has_value());
        PreparationArchiveCache cache;
        if (!colours_made_before) return read_cluster_terrain(files, *source, cache);
        const auto colours = cluster_colours(*source);
        EXPECT_TRUE(colours.has_value());
        return read_cluster_terrain(files, *source, cache, &*colours);
    }
    std::vector<std::uint8_t> landscape;
    Files files;
};

// In the row 300 check, 300 / 8 is 37, so the source index is 38 and its slot is 255 - 38 + 1 =
// 218.
TEST_F(Cluster, OnePaletteForTerrainSoilAndGrass) {
    const auto cluster = read();
    ASSERT_TRUE(cluster.has_value()) << cluster.error();
    // The landscape's 64 colours take 255 down to 192; its colour (0, 5, 10)
    // is palette entry 1, so index 1 became slot 255.
    EXPECT_EQ(cluster->colors[300 * 1920 + 0], 255 - (1 + (0 + 300 / 8) % 63) + 1);
    // Index 0 is not given a slot and stays 0.
    EXPECT_EQ(cluster->colors[0], 0);
    // The palette is flat, three bytes to a slot, so slot 255 starts at byte 765.
    EXPECT_EQ((std::array{cluster->palette[3 * 255], cluster->palette[3 * 255 + 1], cluster->palette[3 * 255 + 2]}),
              (std::array<std::uint8_t, 3>{0, 5, 10}));
    // Soil entry 1 is (10, 200, 100): new, slot 191. Grass index 2 is (21, 200, 100), after soil's 10..13.
    EXPECT_EQ((*cluster->soil)[0], 191);
    EXPECT_EQ(cluster->soil->size(), 65'536u);
    // Soil's four colours take 191 to 188 and grass's first takes 187, so its second lands on 186.
    EXPECT_EQ(cluster->grass_slot, 191 - 4 - 1);
    EXPECT_EQ(cluster->palette[0], 0);
    // The digest covers the theme archive's raw bytes, not the decoded images.
    EXPECT_EQ(cluster->theme_digest, base::Sha256::digest(files.files["Forest/Level.dir"]));
    // Rows of 240 bytes stand against 1920 colour columns, eight columns to a byte.
    EXPECT_EQ(cluster->mask.size(), 240u * 696);
    EXPECT_EQ(cluster->row_stride, 240u);
}

// Passing the landscape's colours in must change neither the result nor the error, whichever point
// the read fails at.
TEST_F(Cluster, ColoursMadeBeforeReadTheSame) {
    testkit::ImageSpec many;
    many.width = many.height = 256;
    many.palette.emplace();
    // 250 new colours on top of the landscape's 64 make 314, well over the 255 available.
    for (int k = 0; k < 250; ++k) many.palette->insert(many.palette->end(), {static_cast<std::uint8_t>(k), 1, 2});
    many.pixels.assign(65'536, 1);
    const std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> themes[] = {
        {soil(), grass()},                        // read whole
        {soil(), {}},                             // a missing member, before any colour is read
        {image(255, 256, 1, 4), grass()},         // a soil tile of the wrong size
        {testkit::write_image(many), grass()},    // more colours than the registry holds, after the landscape's
    };
    for (const auto& [soil_img, grass_img] : themes) {
        theme(soil_img, grass_img);
        const auto once = read();
        const auto before = read(true);
        ASSERT_EQ(once.has_value(), before.has_value());
        if (!once) {
            EXPECT_EQ(before.error(), once.error());
            continue;
        }
        EXPECT_EQ(before->colors, once->colors);
        EXPECT_EQ(*before->soil, *once->soil);
        EXPECT_EQ(before->grass_slot, once->grass_slot);
        EXPECT_EQ(before->palette, once->palette);
        // Comparing the order as well as the palette shows that colours were registered in the
        // same sequence.
        EXPECT_EQ(before->registry.order(), once->registry.order());
    }
}

TEST_F(Cluster, SharedColoursTakeOneSlot) {
    // Soil's colours (0, 5, 10) .. repeat the landscape's first entries.
    testkit::ImageSpec spec;
    spec.width = spec.height = 256;
    // A single colour, equal to the landscape's first, so soil takes no new slot and reuses 255.
    spec.palette = std::vector<std::uint8_t>{0, 5, 10};
    spec.pixels.assign(65'536, 1);
    theme(testkit::write_image(spec), grass());
    const auto cluster = read();
    ASSERT_TRUE(cluster.has_value()) << cluster.error();
    EXPECT_EQ((*cluster->soil)[0], 255);
    // The landscape ends at 192, soil adds nothing, and grass takes 191 and 190; its pixels use
    // the second.
    EXPECT_EQ(cluster->grass_slot, 190);
}

TEST_F(Cluster, TheColourBound) {
    // 64 landscape colours, 190 new soil colours and one new grass colour: 255.
    theme(image(256, 256, 1, 190, 0), image(129, 1, 1, 1, 250));
    ASSERT_TRUE(read().has_value()) << read().error();
    // The second grass colour is the 256th. No pixel uses it, so the bound counts whole palettes
    // and not just the colours in use.
    theme(image(256, 256, 1, 190, 0), image(129, 1, 1, 2, 250));
    EXPECT_EQ(read().error(), "Cluster terrain exceeds 255 source colours.");
}

TEST_F(Cluster, SizeRulesAndSamples) {
    const std::string_view sizes = "Cluster terrain requires a 256 × 256 indexed soil tile and grass sample (128, 0).";
    theme(image(256, 255, 1, 4), grass());
    EXPECT_EQ(read().error(), sizes);
    // With 128 columns the last one is 127, so the sample at column 128 does not exist.
    theme(soil(), image(128, 2, 2, 2));
    EXPECT_EQ(read().error(), sizes);
    // Index 0 is accepted for grass and stays slot 0.
    theme(soil(), image(129, 2, 0, 2));
    EXPECT_EQ(read()->grass_slot, 0);
    // A palette of two colours allows the indices 0, 1 and 2; 3 is the first one past it.
    theme(soil(), image(129, 2, 3, 2));
    EXPECT_EQ(read().error(), "Cluster image has an invalid compact palette index.");
    theme(soil(), image(129, 2, 191, 0));  // no palette: the index names the soil's slot
    EXPECT_EQ(read()->grass_slot, 191);
    // Slot 7 lies far below the lowest one assigned, 188, so the index names nothing.
    theme(soil(), image(129, 2, 7, 0));
    EXPECT_EQ(read().error(), "Cluster image refers to an unavailable palette slot.");
    theme({}, grass());
    EXPECT_EQ(read().error(), "Cluster theme is missing soil.img.");
    theme(soil(), {});
    EXPECT_EQ(read().error(), "Cluster theme is missing grass.img.");
    // Not empty, so the member is written and found, and the failure comes from decoding the
    // image.
    theme(soil(), {1, 2, 3});
    EXPECT_TRUE(read().error().starts_with("invalid or unsupported IMG record: ")) << read().error();
    files.files.erase("Forest/Level.dir");
    EXPECT_EQ(read().error(),
              to_string(assets::AssetError::with_path(assets::AssetError::Kind::Missing, "Forest/Level.dir")));
    // All zero bytes would not parse as an archive, so getting the size message shows that the
    // limit is applied first.
    files.files["Forest/Level.dir"] = std::vector<std::uint8_t>(kClusterThemeMaxBytes + 1);
    EXPECT_EQ(read().error(), "Cluster terrain theme exceeds the supported resource byte limit.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
