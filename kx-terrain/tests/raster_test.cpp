/*
 * Pins down the packed one-bit image format and the error texts. Pixels go into bytes from the
 * lowest bit up and every row starts on a new byte, so the expected byte vectors can be worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/terrain_error.hpp"

namespace kx::terrain {
namespace {

TEST(MonoImage, CreateChecksDimensionsBoundAndByteCount) {
    struct Case {
        std::uint16_t w, h;
        std::size_t bytes;
        bool ok;
    };
    // Width 9 needs 2 bytes per row, so two rows take exactly 4. The last case has the right
    // count, 8192 × 600 = 4,915,200, and is refused for its size alone.
    const Case cases[] = {
        {9, 2, 4, true},
        {9, 2, 3, false},
        {9, 2, 5, false},
        {0, 2, 0, false},
        {9, 0, 0, false},
        {2048, 2048, 524'288, true},
        {65535, 600, 4'915'200, false},
    };
    for (const Case& c : cases) {
        auto image = MonoImage::create(c.w, c.h, std::vector<std::uint8_t>(c.bytes, 0xA5));
        EXPECT_EQ(image.has_value(), c.ok) << c.w << "x" << c.h << " " << c.bytes;
        if (!image) {
            EXPECT_EQ(image.error(), TerrainError::InvalidImage);
        } else {
            // 0xA5 also sets bits past column 8 in the 9-wide image, and create keeps them.
            EXPECT_EQ(image->bits(), std::vector<std::uint8_t>(c.bytes, 0xA5));  // taken unchanged
        }
    }
}

TEST(MonoImage, BitOrderIsLeastSignificantFirst) {
    IndexedPlane plane{{0, 7, 255}, 3, 1};
    // Any nonzero index becomes a set bit: 0, 7, 255 give bits 0, 1, 1 from the lowest up.
    EXPECT_EQ(MonoImage::from_indexed(plane).bits(), std::vector<std::uint8_t>{0b0000'0110});

    auto image = *MonoImage::create(10, 2, std::vector<std::uint8_t>(4, 0));
    // Rows take 2 bytes, so (9, 1) is byte 1 × 2 + 9 / 8 = 3, bit 9 % 8 = 1.
    image.set_pixel(9, 1, true);
    EXPECT_EQ(image.bits(), (std::vector<std::uint8_t>{0, 0, 0, 0b10}));
    EXPECT_TRUE(image.pixel(9, 1));
    // Writes outside the image are ignored. Column 10 matters most: its bit exists in the row's
    // padding, so a check on bytes alone would let it through.
    image.set_pixel(-1, 0, true);
    image.set_pixel(10, 0, true);
    image.set_pixel(0, 2, true);
    EXPECT_EQ(image.bits(), (std::vector<std::uint8_t>{0, 0, 0, 0b10}));
    image.set_pixel(9, 1, false);
    EXPECT_EQ(image.bits(), std::vector<std::uint8_t>(4, 0));
}

TEST(MonoImage, FromIndexedLeavesRowPaddingClear) {
    IndexedPlane plane{std::vector<std::uint8_t>(9 * 2, 1), 9, 2};
    EXPECT_EQ(MonoImage::from_indexed(plane).bits(), (std::vector<std::uint8_t>{0xFF, 0x01, 0xFF, 0x01}));
}

TEST(TerrainError, TextsByCode) {
    // The position in this list is the error code, so the order must follow the values of
    // TerrainError.
    const char* texts[] = {
        "Terrain generation cancelled.",
        "Terrain amount and roughness must be between 0 and 100.",
        "Terrain image dimensions or pixels are invalid.",
        "Choose a supported terrain theme.",
        "Terrain theme object settings are invalid.",
        "Grafitti requires a 1920 × 696 monochrome drawing.",
        "Terrain geometry exceeds the supported coordinate range.",
        "Terrain shape exceeds the supported curve complexity. Choose another seed or roughness.",
        "Could not create enough starting positions. Choose another seed or drawing.",
    };
    for (std::uint8_t code = 0; code < 9; ++code) {
        EXPECT_EQ(terrain_error_text(static_cast<TerrainError>(code)), texts[code]);
        EXPECT_EQ(terrain_error_text(code), std::optional<std::string>(texts[code]));
    }
    EXPECT_EQ(terrain_error_text(kTerrainNoError), std::nullopt);
    EXPECT_EQ(fmt::format("{}", TerrainError::StartingPositions), texts[8]);
}

}  // namespace
}  // namespace kx::terrain
