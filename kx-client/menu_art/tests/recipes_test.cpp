// Image operations, cut-out recipes and the frontend bitmaps they start from.
#include "kx/client/menu_art/recipes.hpp"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "kx/client/menu_art/frontend.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/pe_resources.hpp"

namespace kx::client::menu_art {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills the image with one RGBA colour, four bytes a pixel, row by row; pixel (x, y) starts at
// byte (y × w + x) × 4.
Rgba solid(std::size_t w, std::size_t h, std::array<std::uint8_t, 4> colour) {
    Rgba image{Bytes(w * h * 4), w, h};
    for (std::size_t i = 0; i < w * h; ++i) std::copy(colour.begin(), colour.end(), image.pixels.begin() + i * 4);
    return image;
}
// One byte a pixel, 0 for unselected and 1 for selected.
Mask mask(std::size_t w, std::size_t h, std::uint8_t value = 0) { return {Bytes(w * h, value), w, h}; }

// Writes the value lowest byte first, the byte order of bitmap headers.
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// A 40-byte-header bitmap with `pixels` as stored after the header.
Bytes dib(std::uint32_t width, std::int32_t height, std::uint16_t bits, const Bytes& pixels, std::uint32_t header = 40,
          std::uint32_t compression = 0) {
    // The block is 40 bytes long whatever `header` says; that argument changes only the size
    // field, so a test can state a wrong size over otherwise good data.
    Bytes b(40, 0);
    put_u32(b, 0, header);
    put_u32(b, 4, width);
    // A negative height keeps its two's complement bits, which is how a bitmap marks its rows as
    // stored top-down.
    put_u32(b, 8, static_cast<std::uint32_t>(height));
    b[12] = 1;
    b[14] = static_cast<std::uint8_t>(bits);
    put_u32(b, 16, compression);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST(MenuArtRecipes, CropTrimAndMasks) {
    const Rgba clear = solid(3, 2, {1, 2, 3, 0});
    // With no visible pixel there is no box to cut to, so trimming returns the image unchanged and
    // not an empty one.
    EXPECT_EQ(clear.trim(), clear);
    // Columns 2 and 3 are asked of an image 3 wide, so the crop is refused. A crop of zero width
    // inside the image is valid and empty.
    EXPECT_FALSE(clear.crop(2, 0, 2, 1));
    EXPECT_EQ(clear.crop(1, 1, 0, 1)->width, 0u);

    Rgba dot = solid(3, 3, {9, 9, 9, 0});
    // Pixel (2, 1) gets alpha 7: even a faint pixel counts as visible when trimming.
    dot.pixels[(1 * 3 + 2) * 4 + 3] = 7;
    const Rgba trimmed = dot.trim();
    EXPECT_EQ(trimmed.width, 1u);
    EXPECT_EQ(trimmed.pixels[3], 7);

    // Soft masking: an isolated selected pixel, then a corner with one of four.
    const Rgba opaque = solid(3, 3, {5, 5, 5, 255});
    Mask centre = mask(3, 3);
    centre.data[4] = 1;
    // Soft masking averages the mask over the neighbours inside the image. The centre has one
    // selected of nine, 255 / 9 ≈ 28, and a corner one of four, 255 / 4 ≈ 64. With an alpha of 10
    // the result stays 10, so the smaller of the two alphas wins and they are not multiplied.
    EXPECT_EQ(opaque.apply_mask(centre, true).pixels[4 * 4 + 3], 28);
    EXPECT_EQ(opaque.apply_mask(centre, true).pixels[0 * 4 + 3], 64);
    EXPECT_EQ(opaque.apply_mask(centre, false).pixels[0 * 4 + 3], 0);
    EXPECT_EQ(solid(3, 3, {5, 5, 5, 10}).apply_mask(centre, true).pixels[4 * 4 + 3], 10);

    // A uniform darkening of the background is a shadow, a coloured change is not.
    Rgba shifted = solid(2, 1, {200, 200, 200, 255});
    shifted.pixels[4] = 200, shifted.pixels[5] = 100, shifted.pixels[6] = 100;
    // The first image is the picture and the second the background. Pixel 0 halves all three
    // channels from 200 to 100, while pixel 1 changes only its red. The mask takes the first
    // image's size, so its third column, absent from the background, counts as different.
    const Mask diff = Mask::difference(solid(3, 1, {100, 100, 100, 255}), shifted, 24, 0.15f, 0.45f);
    EXPECT_EQ(diff.data, (Bytes{0, 1, 1}));  // shadow, colour change, outside b
}

TEST(MenuArtRecipes, MorphAndRegions) {
    const Mask full = mask(5, 5, 1);
    // Shrinking treats what lies outside the mask as unselected, so a full 5 by 5 mask loses its
    // border.
    const Mask shrunk = full.morph(1, false);
    for (std::size_t y = 0; y < 5; ++y)
        for (std::size_t x = 0; x < 5; ++x)
            EXPECT_EQ(shrunk.data[y * 5 + x], (x >= 1 && x <= 3 && y >= 1 && y <= 3) ? 1 : 0) << x << "," << y;
    // A negative radius acts like an empty neighbourhood: shrinking a full mask leaves it full,
    // and growing it gives an empty one.
    EXPECT_EQ(full.morph(-1, false).data, full.data);
    EXPECT_EQ(full.morph(-1, true).data, mask(5, 5).data);
    Mask one = mask(3, 3);
    one.data[4] = 1;
    // Radius 1 reaches the four direct neighbours but not the diagonal ones.
    EXPECT_EQ(one.morph(1, true).data, (Bytes{0, 1, 0, 1, 1, 1, 0, 1, 0}));

    // A 59-pixel speck flips, a 60-pixel one stays; two specks touching at a
    // corner are one region.
    Mask field = mask(40, 20);
    // The first speck fills rows 0 to 5, ten a row, less one pixel. The other two hold 30 pixels
    // each and meet only at (29, 14) and (30, 15), so they survive the limit of 60 only when
    // counted together.
    for (std::size_t i = 0; i < 59; ++i) field.data[(i / 10) * 40 + i % 10] = 1;
    for (std::size_t i = 0; i < 30; ++i) field.data[(12 + i / 10) * 40 + 20 + i % 10] = 1;
    for (std::size_t i = 0; i < 30; ++i) field.data[(15 + i / 10) * 40 + 30 + i % 10] = 1;
    const Mask dropped = field.drop_small_regions(60);
    EXPECT_EQ(dropped.data[0], 0);
    EXPECT_EQ(dropped.data[12 * 40 + 20], 1);
    EXPECT_EQ(dropped.data[15 * 40 + 30], 1);
    Mask sixty = mask(20, 20);
    for (std::size_t i = 0; i < 60; ++i) sixty.data[(i / 10) * 20 + i % 10] = 1;
    EXPECT_EQ(sixty.drop_small_regions(60), sixty);
}

TEST(MenuArtRecipes, KelboStripLimits) {
    // A width of 11 is refused, while 12 by 12 is accepted and, with nothing to cut out, gives an
    // empty strip, not a failure.
    EXPECT_FALSE(kelbo_strip(solid(11, 40, {0, 0, 0, 255})));
    const auto empty = kelbo_strip(solid(12, 12, {0, 0, 0, 255}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width, 0u);
    // The yellow card goes, a dark blob on it stays.
    Rgba card = solid(30, 30, {220, 180, 40, 255});
    for (std::size_t y = 8; y < 22; ++y)
        for (std::size_t x = 8; x < 22; ++x) std::fill_n(card.pixels.begin() + (y * 30 + x) * 4, 3, 10);
    const Rgba cut = sticker(card);
    // The blob is 14 pixels wide, from 8 to 21. The bounds leave room for work on its edges but
    // exclude the full 30 of the card.
    EXPECT_GT(cut.width, 8u);
    EXPECT_LT(cut.width, 20u);
}

TEST(MenuArtRecipes, DecodesBitmaps) {
    // Bottom-up 2 × 2: stored rows (blue, green) then (red, white).
    const Bytes stored{255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    // Each row is 6 bytes of blue, green, red triples padded to 8. The last stored row is the top
    // one, so the output starts with red and white.
    const auto image = frontend::decode_dib(dib(2, 2, 24, stored));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (Bytes{255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255}));
    const auto top_down = frontend::decode_dib(dib(2, -2, 24, stored));
    ASSERT_TRUE(top_down);
    EXPECT_EQ(top_down->pixels[2], 255);  // blue first

    // 1-bit, packed from the most significant bit, through the palette.
    Bytes palette{0, 0, 0, 0, 10, 20, 30, 0};
    Bytes one_bit = palette;
    // 0x40 is 01000000 in binary: pixel 0 takes entry 0 and pixel 1 entry 1. That entry is stored
    // as blue 10, green 20, red 30, so it comes out as 30, 20, 10.
    one_bit.insert(one_bit.end(), {0x40, 0, 0, 0});
    const auto mono = frontend::decode_dib(dib(2, 1, 1, one_bit));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->pixels, (Bytes{0, 0, 0, 255, 30, 20, 10, 255}));

    EXPECT_FALSE(frontend::decode_dib(dib(2, 2, 24, stored, 12)));
    // The data is complete, 4097 × 3 + 1 = 12292 bytes with padding, so the width alone causes the
    // refusal.
    EXPECT_FALSE(frontend::decode_dib(dib(4097, 1, 24, Bytes(4097 * 3 + 1))));
    EXPECT_FALSE(frontend::decode_dib(dib(2, 0, 24, stored)));
    EXPECT_FALSE(frontend::decode_dib(dib(2, 2, 16, stored)));
    EXPECT_FALSE(frontend::decode_dib(dib(2, 2, 24, stored, 40, 1)));
    // The missing byte is only padding of the last row, yet the data counts as too short.
    EXPECT_FALSE(frontend::decode_dib(dib(2, 2, 24, Bytes(stored.begin(), stored.end() - 1))));
    Bytes too_many = dib(2, 1, 1, one_bit);
    // Offset 32 holds the number of colours used; 1-bit pixels can name two, so three is refused.
    put_u32(too_many, 32, 3);
    EXPECT_FALSE(frontend::decode_dib(too_many));
}

// Type 2 is the Windows resource type for bitmaps. Such a resource starts at the info header,
// without a file header, so the output of dib() fits as it is.
testkit::PeResource bitmap(std::uint16_t id, const Bytes& data) { return {std::uint16_t{2}, id, 2057, data, 0}; }

TEST(MenuArtRecipes, DerivesFromTheExecutable) {
    // A row is 16 × 3 = 48 bytes, already a multiple of four, so the pixel data needs no padding.
    const Bytes picture = dib(16, 16, 24, Bytes(16 * 16 * 3, 40));
    {
        const std::vector<testkit::PeResource> resources{bitmap(333, picture), bitmap(340, picture),
                                                         bitmap(227, picture)};
        const auto art = frontend::derive(testkit::frontend_program(resources));
        // Bitmap 249 is absent here, and the recipes that need it are left out without failing the
        // others.
        ASSERT_TRUE(art) << art.error();
        EXPECT_FALSE(art->contains("paper"));
        EXPECT_FALSE(art->contains("logo"));
        EXPECT_TRUE(art->contains("strip340"));
        EXPECT_TRUE(art->contains("227"));
    }
    {
        const std::vector<testkit::PeResource> resources{bitmap(249, picture), bitmap(262, picture)};
        const auto art = frontend::derive(testkit::frontend_program(resources));
        ASSERT_TRUE(art) << art.error();
        // The paper is cut from bitmap 249 and smaller than it, 4 by 10 out of 16 by 16, while the
        // bitmap is also kept whole under its own number.
        EXPECT_EQ(art->at("paper").width, 4u);
        EXPECT_EQ(art->at("paper").height, 10u);
        EXPECT_TRUE(art->contains("logo") == false);
        EXPECT_TRUE(art->contains("s262"));
        EXPECT_TRUE(art->contains("s262grey"));
        EXPECT_EQ(art->at("249").width, 16u);
    }
    // Ten zero bytes are no executable, and that is an error, unlike a program that merely lacks
    // some bitmaps.
    EXPECT_FALSE(frontend::derive(Bytes(10, 0)));
}

}  // namespace
}  // namespace kx::client::menu_art
