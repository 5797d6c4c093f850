/*
 * Checks how one-bit collision footprints are made: allocated blank, cut from fixed rectangles of
 * a Masks.IMG image, and grown into rings. Images are generated with a known colour per pixel, so
 * that each cut's size, anchor and set pixels can be worked out by hand. The limits are tried on
 * both sides, with the last value that fits and the first that does not.
 */
#include "kx/client/hotseat_match/resources/match_footprint.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/testkit/image.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Turns a result into plain text, so that success and failure can be compared in the same way and
// a mismatch prints the actual error.
template <class T>
std::string outcome(const std::expected<T, std::string>& r) {
    return r ? std::string("passed") : r.error();
}

// An 8-bit Masks.IMG of the given size whose pixels come from `colour(x, y)`.
std::vector<std::uint8_t> masks_img(std::uint16_t width, std::uint16_t height,
                                    const std::function<std::uint8_t(int, int)>& colour, bool eight_bit = true) {
    testkit::ImageSpec spec;
    spec.name = "masks";
    spec.width = width;
    spec.height = height;
    spec.eight_bit = eight_bit;
    // The row length comes from the image format's helper, and pixels are placed by it instead of
    // by the width. For one-bit images the colour function is ignored and the pixels stay zero.
    const std::size_t row = testkit::image_row_bytes(width, eight_bit);
    spec.pixels.assign(row * height, 0);
    if (eight_bit)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) spec.pixels[y * row + x] = colour(x, y);
    return testkit::write_image(spec);
}

TEST(MatchFootprint, BlankFootprintStrideAndLimits) {
    // Rows are rounded up to whole 32-bit words: 32 pixels fit in 4 bytes, 33 need 8 and 65 need
    // 12.
    for (auto [width, stride] : {std::pair<std::uint16_t, std::uint64_t>{1, 4}, {32, 4}, {33, 8}, {64, 8}, {65, 12}}) {
        const auto f = blank_footprint(width, 3);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->stride, stride) << width;
        EXPECT_EQ(f->byte_length, stride * 3);
        EXPECT_EQ(f->bits.size(), stride * 3);
        EXPECT_EQ(f->bounds, (sim::ClipRect{0, 0, width, 3}));
        EXPECT_EQ(f->mask().layout.stride, stride);
    }
    EXPECT_EQ(outcome(blank_footprint(0, 3)), to_string(sim::MaskError{sim::MaskError::Kind::EmptyDimensions}));
    EXPECT_EQ(outcome(blank_footprint(3, 0)), to_string(sim::MaskError{sim::MaskError::Kind::EmptyDimensions}));
    EXPECT_EQ(outcome(blank_footprint(65535, 65535)), to_string(sim::MaskError{sim::MaskError::Kind::TooLarge}));
    EXPECT_EQ(outcome(blank_footprint(65535, 8192)), "passed");  // a stride of 8192: 64 MiB exactly
    // One more row adds 8192 bytes to the 67108864 that still passed.
    EXPECT_EQ(outcome(blank_footprint(65535, 8193)), to_string(sim::MaskError{sim::MaskError::Kind::TooLarge}));
}

TEST(MatchFootprint, BothSetsFromAMasksImgOfExactlyTheirSize) {
    const auto solid = [](int, int) { return std::uint8_t{255}; };
    // The smallest image that holds both sets: one column less breaks the flames and one row less
    // breaks the melee cuts, as shown below.
    const auto image = masks_img(230, 29, solid);
    const auto flames = cut_footprint_set(image, kFlameCuts);
    ASSERT_TRUE(flames.has_value()) << flames.error();
    const auto melee = cut_footprint_set(image, kMeleeCuts);
    ASSERT_TRUE(melee.has_value()) << melee.error();
    ASSERT_EQ(flames->footprints.size(), 4u);
    ASSERT_EQ(flames->rings.size(), 4u);
    const AnchoredFootprint& flame = flames->footprints[0];
    EXPECT_EQ(flame.footprint.width, 6);
    EXPECT_EQ(flame.footprint.height, 6);
    EXPECT_EQ(flame.dx, -3);
    EXPECT_EQ(flame.dy, -3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_TRUE(flame.footprint.get(x, y));  // index 255 is solid
    // A ring adds 5 pixels on each side of its footprint: 6 + 10 = 16 wide, and the anchor moves
    // from -3 to -8.
    EXPECT_EQ(flames->rings[0].footprint.width, 16);
    EXPECT_EQ(flames->rings[0].dx, -8);
    EXPECT_EQ(melee->footprints[0].dx, -9);
    EXPECT_EQ(melee->footprints[0].dy, -14);
    EXPECT_EQ(melee->footprints[2].footprint.width, 23);

    const auto narrow = masks_img(229, 29, solid);
    EXPECT_EQ(outcome(cut_footprint_set(narrow, kFlameCuts)),
              "Masks.IMG does not contain the supported match footprints.");
    // The same narrow image passes here, so the size check follows the rectangles of the requested
    // set and not one fixed image size.
    EXPECT_EQ(outcome(cut_footprint_set(narrow, kMeleeCuts)), "passed");
    const auto low = masks_img(230, 28, solid);
    EXPECT_EQ(outcome(cut_footprint_set(low, kMeleeCuts)),
              "Masks.IMG does not contain the supported match footprints.");
    // Large enough for the cut, so the refusal comes from the one-bit depth; it shares its text
    // with the size failure.
    const auto mono = masks_img(400, 64, solid, false);
    EXPECT_EQ(outcome(read_masks_img(mono, kKelboBodyCut)),
              "Masks.IMG does not contain the supported match footprints.");
}

TEST(MatchFootprint, ColourZeroIsClearAndEveryOtherIndexSolid) {
    // The kelbo body rectangle 13, 10 to 22, 26: a diagonal of index 1 in it.
    const auto image = masks_img(64, 32, [](int x, int y) { return std::uint8_t(x - 13 == y - 10 ? 1 : 0); });
    const auto body = read_masks_img(image, kKelboBodyCut);
    ASSERT_TRUE(body.has_value()) << body.error();
    EXPECT_EQ(body->dx, -4);
    EXPECT_EQ(body->dy, -9);
    // The diagonal starts at the rectangle's corner, so it must reappear as x == y inside the cut.
    // A cut shifted along one axis would miss it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(body->footprint.get(x, y), x == y) << x << "," << y;
}

TEST(MatchFootprint, BadImagesKeepTheirImageErrorText) {
    auto image = masks_img(230, 29, [](int, int) { return std::uint8_t{1}; });
    // The image is valid up to here, so the one extra byte is the sole reason for the refusal.
    image.push_back(0);
    const auto trailing = read_masks_img(image, kProjectileCut);
    ASSERT_FALSE(trailing.has_value());
    EXPECT_TRUE(trailing.error().starts_with("invalid or unsupported IMG record: ")) << trailing.error();
    const std::vector<std::uint8_t> garbage{'X', 'Y', 'Z'};
    EXPECT_TRUE(outcome(read_masks_img(garbage, kProjectileCut)).starts_with("invalid or unsupported IMG record: "));
}

TEST(MatchFootprint, RingsGrowEverySetPixelIntoAnElevenSquare) {
    auto source = blank_footprint(3, 2);
    ASSERT_TRUE(source.has_value());
    source->set(0, 0);
    const auto ring = build_footprint_masks({*source, 4, -6});
    ASSERT_TRUE(ring.has_value());
    // 3 + 10 by 2 + 10, with the anchor moved by -5 on both axes: 4 becomes -1 and -6 becomes -11.
    EXPECT_EQ(ring->footprint.width, 13);
    EXPECT_EQ(ring->footprint.height, 12);
    EXPECT_EQ(ring->dx, -1);
    EXPECT_EQ(ring->dy, -11);
    // Source pixel (0, 0) now lies at (5, 5), and its square covers 0 to 10 both ways. Columns 11
    // and 12 and row 11 belong to the clear source pixels and stay empty.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(ring->footprint.get(x, y), x <= 10 && y <= 10) << x << "," << y;

    // 65526 + 10 = 65536 no longer fits in 16 bits, while the 65525 tried below gives exactly
    // 65535.
    auto wide = blank_footprint(65526, 1);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(outcome(build_footprint_masks({*wide, 0, 0})), "Terrain holder width overflow.");
    auto tall = blank_footprint(1, 65526);
    EXPECT_EQ(outcome(build_footprint_masks({*tall, 0, 0})), "Terrain holder height overflow.");
    auto fits = blank_footprint(65525, 1);
    EXPECT_EQ(outcome(build_footprint_masks({*fits, 0, 0})), "passed");
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
