/*
 * Checks how prepare_landscape_planes turns a cluster terrain and a material image into soil, rim
 * and material planes that use the landscape's own palette. The call also changes the resources
 * passed in: a soil colour the palette lacks is registered there and written to the colour table.
 * Small builds the least input that shows this with known numbers, and the last test checks the
 * same rules on the loaded sample.
 */
#include "kx/client/hotseat_match/resources/landscape_planes.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/formats/image.hpp"
#include "kx/testkit/image.hpp"

#include "loaded_sample.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

constexpr formats::PaletteColor kKnown{10, 10, 10};
constexpr formats::PaletteColor kNew{50, 60, 70};

// A 16 × 2 landscape whose palette knows one colour (index 1), and a cluster
// terrain whose soil alternates that colour (its slot 255) with a new one
// (slot 254), which is also its grass sample.
struct Small {
    Small() {
        r.terrain.width = 16;
        r.terrain.height = 2;
        r.terrain.row_stride = 4;
        r.terrain.byte_length = 8;
        r.terrain.mask_bits.assign(8, 0);
        r.terrain.clip = {0, 0, 16, 2};
        // One byte per pixel, 16 × 2 = 32, whereas the mask above has one bit per pixel: a row
        // needs 2 bytes and is padded to the stride of 4.
        r.indexed_plane = std::vector<std::uint8_t>(32, 1);
        r.terrain_palette = *formats::PaletteRegistry::create(1, 255);
        r.terrain_palette->take(1, kKnown);
        r.color_table[3] = r.color_table[4] = r.color_table[5] = 10;
        ClusterTerrain c;
        std::vector<std::uint8_t> soil(kSoilTileSide * kSoilTileSide);
        // Even positions hold slot 255 (the known colour) and odd ones slot 254 (the new one).
        // Position 2 is then set to 0 to show that index 0 passes through unmapped.
        for (std::size_t i = 0; i < soil.size(); ++i) soil[i] = i % 2 == 0 ? 255 : 254;
        soil[2] = 0;
        c.soil = std::make_shared<const std::vector<std::uint8_t>>(std::move(soil));
        c.palette[3 * 255] = c.palette[3 * 255 + 1] = c.palette[3 * 255 + 2] = 10;
        c.palette[3 * 254] = 50, c.palette[3 * 254 + 1] = 60, c.palette[3 * 254 + 2] = 70;
        c.grass_slot = 254;
        r.cluster_terrain = std::move(c);
    }
    static std::vector<std::uint8_t> material_bytes(bool eight_bit) {
        testkit::ImageSpec spec;
        spec.width = 16;
        spec.height = 2;
        spec.eight_bit = eight_bit;
        // At one bit per pixel a row of 16 takes two bytes, so four bytes fill both rows.
        spec.pixels = eight_bit ? std::vector<std::uint8_t>(32, 1) : std::vector<std::uint8_t>{0x0F, 0x80, 0xFF, 0x01};
        return testkit::write_image(spec);
    }
    PreparedMatchResources r;
};

TEST(LandscapePlanes, SoilAndRimTakeTheTerrainsColoursAndTheMaterialItsRows) {
    Small s;
    // Kept in a local because the parsed record's pixels are a view into these bytes.
    const auto bytes = Small::material_bytes(false);
    const auto planes = prepare_landscape_planes(s.r, *formats::ImageRecord::parse(bytes));
    ASSERT_TRUE(planes);
    ASSERT_TRUE(planes->soil);
    // The known colour keeps its index; the new one is registered from the top.
    EXPECT_EQ((*planes->soil)[0], 1);
    EXPECT_EQ((*planes->soil)[1], 255);
    EXPECT_EQ((*planes->soil)[2], 0);
    // The grass slot 254 has the colour already registered for the soil, so the rim reuses index
    // 255 and takes no second one.
    EXPECT_EQ(planes->rim, 255);
    EXPECT_EQ(s.r.terrain_palette->slots()[255].color, kNew);
    EXPECT_EQ((std::array{s.r.color_table[765], s.r.color_table[766], s.r.color_table[767]}),
              (std::array<std::uint8_t, 3>{50, 60, 70}));
    // Rows of two bytes land in rows of the mask's stride of four.
    EXPECT_EQ(planes->material, (std::vector<std::uint8_t>{0x0F, 0x80, 0, 0, 0xFF, 0x01, 0, 0}));
}

TEST(LandscapePlanes, AFullPaletteGivesTheNearestColourAndAnEightBitMaterialNothing) {
    Small s;
    // Fills the remaining indices 2 to 255 with pure reds, which leaves no free slot for the new
    // colour.
    for (unsigned v = 2; v < 256; ++v) s.r.terrain_palette->take(static_cast<std::uint8_t>(v), {std::uint16_t(v), 0, 0});
    const auto before = s.r.color_table;
    const auto bytes = Small::material_bytes(true);
    const auto planes = prepare_landscape_planes(s.r, *formats::ImageRecord::parse(bytes));
    ASSERT_TRUE(planes);
    // For 50, 60, 70 the squared distance to index 1 (10, 10, 10) is 1600 + 2500 + 3600 = 7700;
    // the closest red, index 50, is 3600 + 4900 = 8500 away.
    EXPECT_EQ((*planes->soil)[1], 1);
    EXPECT_EQ(planes->rim, 1);
    EXPECT_EQ(s.r.color_table, before);
    // The plane still has the mask's 8 bytes, all clear, so callers get a full-sized plane even
    // from an image of the wrong depth.
    EXPECT_EQ(planes->material, std::vector<std::uint8_t>(8, 0));
}

TEST(LandscapePlanes, NoneWithoutTheClusterTerrain) {
    Small s;
    s.r.cluster_terrain.reset();
    const auto bytes = Small::material_bytes(false);
    EXPECT_FALSE(prepare_landscape_planes(s.r, *formats::ImageRecord::parse(bytes)));
}

// The sample's landscape: its material mask is its land, and every soil
// pixel shows the theme's soil colour through the terrain's colour table.
TEST(LandscapePlanes, TheSampleLandscapeKeepsItsPlanes) {
    const PreparedMatchResources r = loaded_sample();
    ASSERT_TRUE(r.landscape_planes);
    ASSERT_TRUE(r.cluster_terrain);
    EXPECT_EQ(r.landscape_planes->material, r.terrain.mask_bits);
    const auto& soil = *r.landscape_planes->soil;
    const auto& cluster = *r.cluster_terrain;
    // Colours are compared rather than indices, since a soil slot may land on another index of the
    // terrain palette. Both tables hold three bytes per entry, hence the factor 3.
    for (std::size_t i = 0; i < soil.size(); ++i) {
        const std::size_t from = 3u * (*cluster.soil)[i];
        const std::size_t to = 3u * soil[i];
        ASSERT_EQ((std::array{r.color_table[to], r.color_table[to + 1], r.color_table[to + 2]}),
                  (std::array{cluster.palette[from], cluster.palette[from + 1], cluster.palette[from + 2]}))
            << i;
    }
    const std::size_t rim = 3u * r.landscape_planes->rim;
    const std::size_t grass = 3u * cluster.grass_slot;
    EXPECT_EQ((std::array{r.color_table[rim], r.color_table[rim + 1], r.color_table[rim + 2]}),
              (std::array{cluster.palette[grass], cluster.palette[grass + 1], cluster.palette[grass + 2]}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
