#include "kx/client/hotseat_match/presentation/palette_group.hpp"

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::presentation::environment {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes opaque_pixels(std::size_t pixels) {
    Bytes rgba(pixels * 4, 40);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

std::expected<Bytes, std::string> build(const Bytes& pixels, std::uint16_t width, const Bytes& mapping) {
    return build_palette_group(pixels, width, mapping, opaque_pixels(pixels.size()), 4'194'304);
}

constexpr char kRowWidth[] = "Palette group rows require a nonzero exact row width.";
constexpr char kNoMapping[] = "A palette group pixel has no checked compact mapping.";

TEST(PaletteGroup, RowWidthAndEmptyBlocks) {
    EXPECT_EQ(build({}, 1, {}), Bytes{});
    EXPECT_EQ(build({}, 0, {}).error(), kRowWidth);
    EXPECT_EQ(build(Bytes(10, 1), 4, {5}).error(), kRowWidth);  // 10 pixels are no whole rows of 4
}

TEST(PaletteGroup, NarrowRowsHaveOnlyTailColumns) {
    // Rows of 1 to 3 pixels are all tail: global colours, the mapping unused.
    EXPECT_EQ(build({200}, 1, {}), Bytes{3});
    EXPECT_EQ(build({200, 9, 0, 251}, 2, {}), (Bytes{3, 1, 0, 0}));
    EXPECT_EQ(build({106, 105, 138}, 3, {}), (Bytes{2, 1, 3}));
}

TEST(PaletteGroup, CompactColumnsGoThroughTheMappingTailColumnsDoNot) {
    // Rows of 6: columns 0..3 mapped, 4..5 as they stand.
    const Bytes mapping{105, 106, 137, 138};
    EXPECT_EQ(build({1, 2, 3, 4, 9, 0, 0, 4, 4, 1, 250, 137}, 6, mapping),
              (Bytes{1, 2, 2, 3, 1, 0, 0, 3, 3, 1, 0, 2}));
    EXPECT_EQ(build({9, 0, 0, 0, 0, 0}, 6, mapping).error(), kNoMapping);
    // p = L is the last mapped entry; L + 1 fails.
    EXPECT_EQ(build({4, 0, 0, 0}, 4, mapping), (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(build({5, 0, 0, 0}, 4, mapping).error(), kNoMapping);
    // A clear compact pixel is group 0 whatever the mapping holds.
    EXPECT_EQ(build({0, 0, 0, 0}, 4, {}), (Bytes{0, 0, 0, 0}));
}

TEST(PaletteGroup, GroupBoundariesThroughTheMapping) {
    const Bytes mapping{105, 106, 137, 138, 249, 250, 0, 1};
    EXPECT_EQ(build({1, 2, 3, 4, 5, 6, 7, 8}, 8, mapping), (Bytes{1, 2, 2, 3, 3, 0, 0, 1}));
}

TEST(PaletteGroup, TheRgbaCheckComesFirstAndKeepsItsText) {
    // The pixel would fail the mapping too; the RGBA check's text wins.
    EXPECT_EQ(build_palette_group(Bytes{9, 0, 0, 0}, 4, {}, opaque_pixels(3), 4).error(),
              "Palette group and base RGBA pixel counts differ.");
    EXPECT_EQ(build_palette_group(Bytes{9, 0, 0, 0}, 4, {}, opaque_pixels(4), 3).error(),
              "Palette group pixels exceed the bounded sidecar cache.");
}

TEST(PaletteGroup, TheSceneRowOfSixtyFourIsAllCompact) {
    Bytes row(64, 1);
    row[63] = 2;
    const auto groups = build_palette_group(row, 64, Bytes{20, 200}, opaque_pixels(64), 4'194'240);
    ASSERT_TRUE(groups) << groups.error();
    EXPECT_EQ((*groups)[0], 1);
    EXPECT_EQ((*groups)[63], 3);
    row[63] = 3;
    EXPECT_EQ(build_palette_group(row, 64, Bytes{20, 200}, opaque_pixels(64), 4'194'240).error(), kNoMapping);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation::environment
