/*
 * Checks how a theme's details, clouds, gradient and debris are made, first one builder at a time
 * and then together through prepare_theme_scene. Details and clouds come from fixed seeds, so
 * their positions, depths and classes can be compared exactly. The gradient and the debris are
 * decoded from image and sprite bytes that the tests write in memory. A builder hands back either
 * its value or an error text, and the texts are compared as well as the values.
 */
#include "kx/client/hotseat_match/presentation/theme_scene.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

#include "sidecar_fixture.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using testing::px;

TEST(ThemeScene, DetailsSpreadOverTheInsetExtent) {
    const auto zero = scene_details(0, 600);
    ASSERT_TRUE(zero.has_value()) << zero.error();
    ASSERT_EQ(zero->details.size(), 66u);
    for (std::uint32_t k = 0; k < 66; ++k) {
        const detail::DetailInstance& d = zero->details[k];
        // The product is taken before the division, so the rounding does not add up along the row:
        // k = 65 gives 65 * 1920 / 66 = 1890, where a fixed step of 1920 / 66 = 29 would give
        // 1885.
        EXPECT_EQ(d.x, px(static_cast<std::int32_t>(k * 1920 / 66))) << k;
        // The three depths are one third, two thirds and the whole of 65536, rounded down, and
        // they repeat by index without using the generator.
        EXPECT_EQ(d.depth, (std::array<std::uint32_t, 3>{21845, 43690, 65536})[k % 3]);
        EXPECT_GE(d.rate, 262u);
        EXPECT_LE(d.rate, 589u);
        EXPECT_GE(d.y, px(-256));
        EXPECT_LT(d.y, px(600));
    }
    // s = 0x87654321: 0x321 = 801, under a vertical range of 856 rows.
    EXPECT_EQ(zero->details[0].y, px(801 - 256));
    // The generator's state after the last draw is returned with the details, so a caller can
    // carry the sequence on from there.
    EXPECT_NE(zero->random_state, kSceneDetailSeed);

    // A negative inset widens the extent to 1940 pixels and makes 200.
    const auto wide = scene_details(px(-10), 600);
    ASSERT_TRUE(wide.has_value()) << wide.error();
    ASSERT_EQ(wide->details.size(), 200u);
    EXPECT_EQ(wide->details[0].x, px(-10));
    // The inset counts on both sides, 1920 + 2 * 10 = 1940. The last detail is at -10 + 199 * 1940
    // / 200 = -10 + 1930 = 1920, short of the extent's right end at 1930.
    EXPECT_EQ(wide->details[199].x, px(-10 + 199 * 1940 / 200));
    // The same inputs give the same details on every run.
    EXPECT_EQ(scene_details(px(-10), 600)->details, wide->details);
}

TEST(ThemeScene, TheWaterlineBoundsTheDetailExtent) {
    // Rows run from -256 up to the waterline, so their number is the waterline + 256. At -256 that
    // is zero, and there is no row to draw from.
    EXPECT_EQ(scene_details(0, -256).error(), kDetailWaterExtentText);
    // Here the waterline + 256 is one more than an int32 can hold, and the same text reports it.
    EXPECT_EQ(scene_details(0, std::numeric_limits<std::int32_t>::max() - 255).error(), kDetailWaterExtentText);
    // One row is left, -255 + 256 = 1, so whatever the generator yields, each detail lands on
    // -256.
    const auto lowest = scene_details(0, -255);
    ASSERT_TRUE(lowest.has_value());
    for (const auto& d : lowest->details) EXPECT_EQ(d.y, px(-256));
    // An inset of 960 on both sides leaves 1920 - 2 * 960 = 0 pixels, and one of 1000 leaves -80.
    // Neither has room for a detail.
    EXPECT_EQ(scene_details(px(960), 600).error(), kDetailHorizontalExtentText);
    EXPECT_EQ(scene_details(px(1000), 600).error(), kDetailHorizontalExtentText);
}

TEST(ThemeScene, CloudsComeFromTheirFixedSeed) {
    const auto clouds = scene_clouds(0, 0);
    ASSERT_TRUE(clouds.has_value()) << clouds.error();
    ASSERT_EQ(clouds->size(), kCloudCount);
    const clouds::Cloud& first = (*clouds)[0];
    EXPECT_EQ(first.x, px(22136 % 1920));  // 1016
    EXPECT_EQ(first.y, px(-213));
    EXPECT_EQ(first.order, 0x150000u);
    EXPECT_EQ(first.class_pair, (std::array<std::uint32_t, 2>{204, 5}));
    for (std::uint32_t k = 0; k < kCloudCount; ++k) {
        const clouds::Cloud& c = (*clouds)[k];
        EXPECT_GE(std::abs(c.velocity), 32768) << k;
        EXPECT_LE(std::abs(c.velocity), 98303) << k;
        // The product is cut to a whole number before the remainder is taken, so clouds sit on
        // whole pixel rows: k = 22 gives 47.4375, then 47, then row 47 - 213 = -166.
        EXPECT_EQ(c.y, px(static_cast<std::int32_t>(k * 2.15625) % 128 - 213)) << k;
        EXPECT_EQ(c.order, 0x150000u - k);
    }
    // Indexes 10 and 11 are the two sides of a class change: the first value goes up by 154 and
    // the second down by one, and the same step shows again at 22.
    EXPECT_EQ((*clouds)[10].class_pair[0], 204u);
    EXPECT_EQ((*clouds)[11].class_pair, (std::array<std::uint32_t, 2>{358, 4}));
    EXPECT_EQ((*clouds)[22].class_pair, (std::array<std::uint32_t, 2>{512, 3}));

    // The flag suppresses them before any extent check.
    const auto none = scene_clouds(px(960), 1);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(scene_clouds(px(960), 0).error(), kCloudExtentText);
    // At 65536 units to a pixel the width left is 2 * 65536 - 2 * 40000 = 51072 units. It is above
    // zero but holds no whole pixel, so it is refused like an empty extent.
    EXPECT_EQ(scene_clouds(px(959) + 40000, 0).error(), kCloudExtentText);  // under one pixel wide
}

// Writes an IMG record of palette indexes. Passing no palette makes a record that cannot resolve
// its own indexes, which leads to a different error from an index beyond a palette that is there.
std::vector<std::uint8_t> gradient_bytes(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> pixels,
                                         std::optional<std::vector<std::uint8_t>> palette) {
    testkit::ImageSpec spec;
    spec.name = "gradient";
    spec.width = width;
    spec.height = height;
    spec.palette = std::move(palette);
    spec.pixels = std::move(pixels);
    return testkit::write_image(spec);
}

TEST(ThemeScene, GradientRowsExpandToSixtyFourOpaquePixels) {
    // Each stored byte covers 64 / 8 = 8 output pixels. The four 1s fill pixels 0 to 31 and the
    // four 2s pixels 32 to 63, so the checks at 31 and 32 sit on either side of the change, and
    // pixel 64 is the first of the second row.
    std::vector<std::uint8_t> rows{1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto bytes = gradient_bytes(8, 2, rows, distinct_palette(2));
    const auto g = theme_gradient(bytes, nullptr);
    ASSERT_TRUE(g.has_value()) << g.error();
    EXPECT_EQ(g->rows, 2);
    ASSERT_EQ(g->rgba.size(), 2u * 64 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(g->rgba.begin(), g->rgba.begin() + 4),
              (std::vector<std::uint8_t>{1, 40, 80, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(g->rgba.begin() + 4 * 31, g->rgba.begin() + 4 * 32),
              (std::vector<std::uint8_t>{1, 40, 80, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(g->rgba.begin() + 4 * 32, g->rgba.begin() + 4 * 33),
              (std::vector<std::uint8_t>{2, 40, 80, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(g->rgba.begin() + 4 * 64, g->rgba.begin() + 4 * 65),
              (std::vector<std::uint8_t>{0, 0, 0, 255}));  // index 0 without a sidecar is black
    EXPECT_EQ(g->palette_image, nullptr);

    // With the sidecar the gradient also gets its palette image.
    const PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(2), {});
    const auto classed = theme_gradient(bytes, &sidecar);
    ASSERT_TRUE(classed.has_value()) << classed.error();
    EXPECT_NE(classed->palette_image, nullptr);

    // Index 3 is past a palette of two colours. The same pixels are then tried without a palette,
    // where the text speaks of a global colour instead.
    const std::vector<std::uint8_t> beyond(8, 3);
    EXPECT_EQ(theme_gradient(gradient_bytes(8, 1, beyond, distinct_palette(2)), nullptr).error(),
              "Scene IMG stored index3 exceeds its compact palette.");
    EXPECT_EQ(theme_gradient(gradient_bytes(8, 1, beyond, std::nullopt), nullptr).error(),
              "Selected theme uses unresolved global color index 3; no RGB substitute was installed.");
}

TEST(ThemeScene, GradientRowsOtherThanEightBytesAreRefused) {
    const auto wide = gradient_bytes(16, 2, std::vector<std::uint8_t>(32, 1), distinct_palette(2));
    EXPECT_EQ(theme_gradient(wide, nullptr).error(), kGradientRowsText);
    // One byte after a complete record is enough to have it refused. Only the start of the text is
    // compared, since rfind with position 0 matches nowhere else.
    auto trailing = gradient_bytes(8, 1, std::vector<std::uint8_t>(8, 1), distinct_palette(2));
    trailing.push_back(0);
    EXPECT_EQ(theme_gradient(trailing, nullptr).error().rfind("invalid or unsupported IMG record: ", 0), 0u);
}

TEST(ThemeScene, DebrisKeepsEmptyLayoutFramesInPlace) {
    // The middle frame has no width, height or pixels. It must keep index 1, as dropping it would
    // move the third frame down and change what index 2 means.
    std::vector<testkit::SpriteFramePixels> frames{
        {0, 0, 4, 1, {1, 2, 3, 4}}, {0, 0, 0, 0, {}}, {0, 0, 4, 2, {5, 5, 5, 5, 6, 6, 6, 6}}};
    testkit::SpriteSpec spec = testkit::ordinary_theme_sprite(frames, 80);
    spec.palette = distinct_palette(80);
    const auto bytes = testkit::write_sprite(spec);
    const auto debris = theme_debris(bytes, formats::SpriteProfile::ThemeUnpacked80, nullptr);
    ASSERT_TRUE(debris.has_value()) << debris.error();
    ASSERT_EQ(debris->frames.size(), 3u);
    EXPECT_EQ(debris->frames[0].frame.width, 4);
    EXPECT_TRUE(debris->frames[1].frame.pixels.empty());
    // Pixels come out as four bytes each: 4 * 2 * 4 = 32.
    EXPECT_EQ(debris->frames[2].frame.pixels.size(), 32u);

    // The same sprite without frames can still be written, but debris needs at least one frame and
    // has its own text for this.
    spec.frames.clear();
    spec.blob_tail.clear();
    EXPECT_EQ(theme_debris(testkit::write_sprite(spec), formats::SpriteProfile::ThemeUnpacked80, nullptr).error(),
              "The selected debris has no frames.");
}

TEST(ThemeScene, FailedRecordsCopyTheirTextWhileDetailsAndCloudsAreMade) {
    const resources::ThemeScene failed = std::string("Level.dir: missing theme archive");
    // A string in place of the records stands for a load that failed. The four parts that need the
    // records each repeat it, while details and clouds need just numbers and are still made.
    const ThemeScene scene = prepare_theme_scene(failed, {0, 600, 0, 1, 4});
    for (const std::string* text :
         {&scene.gradient.error(), &scene.back.error(), &scene.water.error(), &scene.debris.error()})
        EXPECT_EQ(*text, "Level.dir: missing theme archive");
    ASSERT_TRUE(scene.details.has_value());
    EXPECT_EQ(scene.details->size(), 66u);
    ASSERT_TRUE(scene.clouds.has_value());
    EXPECT_EQ(scene.clouds->size(), kCloudCount);
    // The scene keeps the state the details left behind, the same one a direct call with inset 0
    // and waterline 600 returns.
    EXPECT_EQ(scene.random_state, scene_details(0, 600)->random_state);
    EXPECT_EQ(scene.visual_detail_flag, 1u);
    EXPECT_EQ(scene.visual_detail_level, 4u);
    EXPECT_EQ(scene.scene_kind, 2);
    EXPECT_EQ(scene.actor_slots[47], SceneActorRecord{});

    // Failed details leave the generator at its seed.
    EXPECT_EQ(prepare_theme_scene(failed, {0, -300, 0, 0, 0}).random_state, kSceneDetailSeed);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
