/*
 * Tests how members are found in a theme archive, how scene colours are read from the first column
 * of an indexed image, and how a theme sprite's profile is recognised. Images and sprites are
 * written by the testkit and then parsed again, so the code under test works on encoded bytes. A
 * stored value becomes either a global index or an RGB colour, depending on whether the image
 * brings its own palette.
 */
#include "kx/client/hotseat_match/presentation/theme_archive.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// The bucket is derived from the name, so the two agree as a lookup may expect.
formats::ArchiveEntry entry(std::string_view name) {
    formats::ArchiveEntry e;
    e.name = name;
    e.bucket = formats::archive_name_hash(name);
    return e;
}

TEST(ThemeArchive, MembersAreFoundIgnoringAsciiCase) {
    const std::vector<formats::ArchiveEntry> entries{entry("back.spr"), entry("GRADIENT.IMG")};
    const auto found = theme_member(entries, "Data/Level/Sky/Level.dir", "gradient.img");
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(found->name, "GRADIENT.IMG");
    // A name one letter short must miss: a member is not found by a prefix of its name.
    EXPECT_EQ(theme_member(entries, "Data/Level/Sky/Level.dir", "gradient.im").error(),
              "Data/Level/Sky/Level.dir is missing gradient.im.");
    EXPECT_EQ(join_error_detail("gradient.img", std::string("broken")), "gradient.img: broken");
}

// Keeps the encoded bytes beside the record parsed from them, so both live equally long.
struct GradientImage {
    std::vector<std::uint8_t> bytes;
    formats::ImageRecord record;
};
GradientImage gradient(std::vector<std::uint8_t> first_column, std::optional<std::vector<std::uint8_t>> palette) {
    testkit::ImageSpec spec;
    spec.width = 8;
    spec.height = static_cast<std::uint16_t>(first_column.size());
    spec.palette = std::move(palette);
    // Only the first of eight columns carries the value. A reader that took another column would
    // see nothing but zeros.
    for (std::uint8_t c : first_column) spec.pixels.insert(spec.pixels.end(), {c, 0, 0, 0, 0, 0, 0, 0});
    GradientImage g{testkit::write_image(spec), {}};
    g.record = *formats::ImageRecord::parse(g.bytes);
    return g;
}

TEST(ThemeArchive, GradientKeepsItsFirstTwentyColours) {
    std::vector<std::uint8_t> rows;
    // Thirty rows run from 1 to 25 and then from 1 to 5 again. That is 25 distinct values, more
    // than the limit, so 21 to 25 are dropped and 20 comes last.
    for (int k = 0; k < 30; ++k) rows.push_back(static_cast<std::uint8_t>(k % 25 + 1));
    const GradientImage many = gradient(rows, std::nullopt);
    const auto colors = gradient_first_column_colors(many.record);
    ASSERT_TRUE(colors.has_value()) << colors.error();
    ASSERT_EQ(colors->colors.size(), kGradientMaxColors);
    EXPECT_EQ(colors->colors.back(), colors::ScenePixelColor(colors::GlobalIndex{20}));
    EXPECT_EQ(colors->first, colors::ScenePixelColor(colors::GlobalIndex{1}));

    // Repeats are dropped even when they are not adjacent: six rows give two colours in order of
    // first appearance. Stored index 1 means the first palette triple.
    const GradientImage alternating = gradient({1, 2, 1, 2, 1, 2}, std::vector<std::uint8_t>{10, 11, 12, 20, 21, 22});
    const auto two = gradient_first_column_colors(alternating.record);
    ASSERT_TRUE(two.has_value()) << two.error();
    EXPECT_EQ(two->colors, (std::vector<colors::ScenePixelColor>{Rgb{10, 11, 12}, Rgb{20, 21, 22}}));
}

TEST(ThemeArchive, SceneColourOfARow) {
    // The palette holds two colours, so stored index 3 is too high. Stored 0 stays global index 0
    // despite the palette, and row 2 lies below an image two rows high.
    const GradientImage g = gradient({0, 3}, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(*scene_row_color(g.record, 0), colors::ScenePixelColor(colors::GlobalIndex{0}));
    EXPECT_EQ(scene_row_color(g.record, 1).error(), "Scene IMG stored index3 exceeds its compact palette.");
    EXPECT_EQ(scene_row_color(g.record, 2).error(), "Scene color pixel is outside the selected IMG.");
    // Works on a copy, so the flag changes without touching the image it was parsed into.
    formats::ImageRecord mono = g.record;
    mono.eight_bit = false;
    EXPECT_EQ(scene_row_color(mono, 0).error(), "Scene color preparation requires an indexed IMG.");
}

// A sprite whose envelope reads under profile 4 is an ordinary theme sprite
// or nothing: no other profile is tried.
TEST(ThemeArchive, AProfileFourEnvelopeMustBeAnOrdinarySprite) {
    std::vector<testkit::SpriteFramePixels> frames{{0, 0, 4, 2, std::vector<std::uint8_t>(8, 1)}};
    auto spec = testkit::ordinary_theme_sprite(frames, 32);
    auto bytes = testkit::write_sprite(spec);
    EXPECT_EQ(*resources::decode_theme_sprite(bytes), formats::SpriteProfile::ThemeUnpacked32);
    // Nothing but the location changes, so the failure comes from the frame data and not from a
    // different envelope.
    spec.frames[0].location = 1000;  // outside the blob
    bytes = testkit::write_sprite(spec);
    const auto detected = resources::decode_theme_sprite(bytes);
    ASSERT_FALSE(detected.has_value());
    // rfind with position 0 tests for a prefix, which leaves the detail after it free to vary.
    EXPECT_EQ(detected.error().rfind("invalid or unsupported ordinary theme SPR: ", 0), 0u) << detected.error();
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
