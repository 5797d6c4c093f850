/*
 * Builds small sprites in memory and checks how their frames are decoded into a plain theme layer.
 * Pixels in the compact columns index the sprite's own palette, while those in the tail columns
 * are global colours that need a palette sidecar. Each refusal is checked by its text, since
 * callers get a message instead of a partial layer.
 */
#include "kx/client/hotseat_match/presentation/plain_layers.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/theme_sprite.hpp"

#include "sidecar_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// The palette has distinct colours, so a wrong index shows up as a wrong colour.
std::vector<std::uint8_t> plain_bytes(std::vector<testkit::SpriteFramePixels> frames, std::uint16_t box_width = 0,
                                      std::uint16_t palette_count = 32) {
    auto spec = testkit::plain_theme_sprite(frames, palette_count);
    spec.palette = distinct_palette(palette_count);
    spec.box_width = box_width;
    return testkit::write_sprite(spec);
}

// Six columns: four compact, two tail.
TEST(PlainLayers, TailColumnsNeedTheSidecarsGlobalColours) {
    const auto clear_tail = plain_bytes({{0, 0, 6, 1, {1, 2, 3, 4, 0, 0}}});
    const auto layer = plain_theme_layer(clear_tail, nullptr, kBackLayerGroup);
    ASSERT_TRUE(layer.has_value()) << layer.error();
    const plain::PlainFrame& f = (*layer)[0];
    EXPECT_EQ(f.width, 6);
    EXPECT_EQ(std::vector<std::uint8_t>(f.rgba.begin(), f.rgba.begin() + 4),
              (std::vector<std::uint8_t>{1, 40, 80, 255}));
    // The last pixel, a tail value of 0, is transparent and therefore needs no sidecar.
    EXPECT_EQ(std::vector<std::uint8_t>(f.rgba.begin() + 20, f.rgba.end()), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(f.palette_image, nullptr);

    const auto tail = plain_bytes({{0, 0, 6, 1, {1, 2, 3, 4, 0, 9}}});
    EXPECT_EQ(plain_theme_layer(tail, nullptr, kBackLayerGroup).error(),
              "Selected plain frame has an unresolved global tail color.");
    PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(32), {});
    // Supplies the one global colour the tail uses; the frame then also gets a palette image and a
    // class for each pixel.
    sidecar.globals[9] = Rgb{9, 9, 9};
    const auto with_sidecar = plain_theme_layer(tail, &sidecar, kBackLayerGroup);
    ASSERT_TRUE(with_sidecar.has_value()) << with_sidecar.error();
    const plain::PlainFrame& g = (*with_sidecar)[0];
    EXPECT_EQ(std::vector<std::uint8_t>(g.rgba.end() - 4, g.rgba.end()), (std::vector<std::uint8_t>{9, 9, 9, 255}));
    ASSERT_NE(g.palette_image, nullptr);
    EXPECT_EQ(g.classes, (std::vector<std::uint8_t>{3, 3, 3, 3, 0, 1}));  // global 9 is class 1
}

TEST(PlainLayers, CompactColoursStayInsideTheSpritePalette) {
    // 0 is transparent and colours count from 1, so a palette of 32 accepts values up to 32 and
    // refuses 33.
    EXPECT_TRUE(plain_theme_layer(plain_bytes({{0, 0, 4, 1, {32, 0, 0, 0}}}), nullptr, kBackLayerGroup).has_value());
    EXPECT_EQ(plain_theme_layer(plain_bytes({{0, 0, 4, 1, {33, 0, 0, 0}}}), nullptr, kBackLayerGroup).error(),
              "Selected plain frame has an invalid compact color.");
}

TEST(PlainLayers, OffsetsAreFromTheSpriteCentre) {
    const auto layer =
        plain_theme_layer(plain_bytes({{0, 3, 4, 5, std::vector<std::uint8_t>(8, 1)}}, 101), nullptr, kWaterLayerGroup);
    ASSERT_TRUE(layer.has_value()) << layer.error();
    // Half of the box width 101, rounded down, less the frame's left edge of 0. The top edge of 3
    // comes back negated as the y offset.
    EXPECT_EQ((*layer)[0].offset_x, 50);
    EXPECT_EQ((*layer)[0].offset_y, -3);
}

TEST(PlainLayers, RefusesFramesPastThePixelData) {
    auto spec = testkit::plain_theme_sprite(std::vector<testkit::SpriteFramePixels>{{0, 0, 4, 1, {1, 1, 1, 1}}}, 32);
    // Four columns by two rows need 8 pixels, but the data holds 4.
    spec.frames[0].bottom = 2;  // claims a second row the data does not hold
    const auto layer = plain_theme_layer(testkit::write_sprite(spec), nullptr, kBackLayerGroup);
    ASSERT_FALSE(layer.has_value());
    // Compares the start of the text alone, as the detail after it may vary.
    EXPECT_EQ(layer.error().rfind("invalid or unsupported plain theme SPR: ", 0), 0u) << layer.error();
    EXPECT_EQ(plain_theme_layer(plain_bytes({}), nullptr, kBackLayerGroup).error(),
              "Selected plain theme has no frames.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
