#include "kx/ui/paint/indexed.hpp"

#include <gtest/gtest.h>

#include "kx/ui/paint/texture.hpp"

namespace kx::ui {
namespace {

TEST(IndexedPixels, BoundsOfThePlane) {
    struct Case {
        std::uint32_t w, h;
        std::size_t count;
        bool ok;
    };
    const Case cases[] = {
        {8192, 1024, 8192u * 1024u, true},
        {8192, 1025, 8192u * 1025u, false},
        {0, 1, 0, false},
        {8193, 1, 8193, false},
        {3, 2, 5, false},
        {3, 2, 7, false},
        {1, 1, 1, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> u8(c.count, 7);
        const std::vector<std::uint16_t> u16(c.count, 7);
        auto a = IndexedPixels::from_full_u8_palette(c.w, c.h, u8);
        auto b = IndexedPixels::from_u16(c.w, c.h, u16);
        EXPECT_EQ(a.has_value(), c.ok) << c.w << "x" << c.h << " " << c.count;
        EXPECT_EQ(b.has_value(), c.ok) << c.w << "x" << c.h << " " << c.count;
        if (!c.ok) {
            EXPECT_EQ(to_string(a.error()), "Indexed image exceeds its bounded pixel extent.");
            EXPECT_EQ(b.error(), IndexedImageError::ExceedsExtent);
        }
    }
}

TEST(IndexedPixels, PackedAndPaddedToWords) {
    const std::uint8_t u8[] = {1, 2, 3};
    auto a = IndexedPixels::from_full_u8_palette(3, 1, u8);
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)->data, (base::ByteBuffer{1, 2, 3, 0}));
    EXPECT_EQ((*a)->bits, 8);
    EXPECT_EQ((*a)->max_index, 255);

    const std::uint16_t u16[] = {0x0102, 700, 5};
    auto b = IndexedPixels::from_u16(3, 1, u16);
    ASSERT_TRUE(b);
    EXPECT_EQ((*b)->data, (base::ByteBuffer{0x02, 0x01, 0xBC, 0x02, 5, 0, 0, 0}));
    EXPECT_EQ((*b)->bits, 16);
    EXPECT_EQ((*b)->max_index, 700);
    EXPECT_EQ((*b)->index_at(1), 700);
}

TEST(IndexedImage, PaletteMustCoverEveryIndex) {
    const std::uint8_t u8[] = {0};
    auto plane8 = *IndexedPixels::from_full_u8_palette(1, 1, u8);
    auto short_palette = IndexedImage::create(plane8, std::vector<Color32>(255));
    ASSERT_FALSE(short_palette);
    EXPECT_EQ(to_string(short_palette.error()), "Indexed image palette does not cover its checked indices.");
    EXPECT_TRUE(IndexedImage::create(plane8, std::vector<Color32>(256)));

    const std::uint16_t u16[] = {700, 3};
    auto plane16 = *IndexedPixels::from_u16(2, 1, u16);
    EXPECT_FALSE(IndexedImage::create(plane16, std::vector<Color32>(700)));
    EXPECT_TRUE(IndexedImage::create(plane16, std::vector<Color32>(701)));
    EXPECT_FALSE(IndexedImage::create(plane16, std::vector<Color32>(65'537)));
    EXPECT_TRUE(IndexedImage::create(plane16, std::vector<Color32>(65'536)));
}

TEST(IndexedImage, ExpandsThroughThePaletteAlphaIncluded) {
    const std::uint16_t idx[] = {2, 0, 1, 2};
    auto plane = *IndexedPixels::from_u16(2, 2, idx);
    const std::vector<Color32> pal = {{0, 0, 0, 0}, {10, 20, 30, 40}, {255, 0, 0, 255}};
    auto img = *IndexedImage::create(plane, pal);
    EXPECT_EQ(img.first_pixel(), pal[2]);
    const ColorImage c = img.to_color_image();
    EXPECT_EQ(c.size, (ImageSize{2, 2}));
    EXPECT_EQ(c.source_size, (Vec2{2, 2}));
    EXPECT_EQ(c.pixels, (std::vector<Color32>{pal[2], pal[0], pal[1], pal[2]}));

    // A palette swap shares the plane object.
    auto swapped = *IndexedImage::create(img.pixels(), std::vector<Color32>(3, Color32::kWhite));
    EXPECT_EQ(swapped.pixels().get(), img.pixels().get());
}

TEST(ColorImage, FromRgbaTakesBytesUnchanged) {
    const std::uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const ColorImage c = ColorImage::from_rgba_unmultiplied({2, 1}, rgba);
    EXPECT_EQ(c.pixels, (std::vector<Color32>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    EXPECT_EQ(c.source_size, (Vec2{2, 1}));
}

}  // namespace
}  // namespace kx::ui
