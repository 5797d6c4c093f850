// The frontend's bitmap and icon profiles over bitmaps the test kit writes:
// row order, palettes, the exact lengths each profile asks for, icon masks
// and the setup strip's transparent key.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "kx/client/frontend_menu/menu_bitmaps.hpp"
#include "kx/testkit/pe_resources.hpp"

namespace kx::client::frontend_menu {
namespace {

using testkit::DibSpec;

// Palette entry k is red k, green 2k, blue 3k, each cut to a byte, so a decoded pixel tells which
// index it came from: index 4 reads 4, 8, 12. Red alone differs for every k up to 255, even where
// the other two wrap.
DibSpec indexed(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint32_t colours) {
    DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    // In a DIB header a colour count of zero means the full palette for the depth, so 256 colours
    // at 8 bits are written as 0 while 16 colours at 8 bits are written as 16.
    spec.colours_used = colours == (1u << bits) ? 0 : colours;
    for (std::uint32_t k = 0; k < colours; ++k)
        spec.palette.push_back(
            {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k), static_cast<std::uint8_t>(3 * k)});
    spec.indices.assign(std::size_t{width} * height, 0);
    return spec;
}

// Success becomes the fixed text "(decoded)", so one string comparison covers both outcomes and a
// failed expectation prints the actual refusal.
std::string error_of(const std::expected<MenuImage, std::string>& image) { return image ? "(decoded)" : image.error(); }

// Packed indices through a palette of blue, green, red and a spare byte:
// rows stored bottom-up unless top-down, padded to four bytes, the high
// nibble first at four bits, the key colour clear; a row past the data or an
// index past the palette refuses the whole picture.
TEST(FrontendBitmaps, IndexedPixelsDecodeThroughTheirPalette) {
    const std::vector<std::uint8_t> palette{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0xFF, 0x00, 0xFF, 0};
    using Rgba = std::vector<std::uint8_t>;
    // The expected pixels are red, green, blue, alpha, the reverse of the stored colour order, so
    // stored 0x10, 0x20, 0x30 becomes 0x30, 0x20, 0x10. The key entry keeps its colour and only
    // loses its alpha.
    const Rgba c0{0x30, 0x20, 0x10, 255}, c1{0x60, 0x50, 0x40, 255}, key{0xFF, 0x00, 0xFF, 0};
    const auto cat = [](std::initializer_list<Rgba> parts) {
        Rgba out;
        for (const Rgba& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pixels;
        IndexedLayout layout;
        // Empty means the decoder must refuse the picture as a whole; no partly decoded result is
        // accepted.
        std::optional<Rgba> rgba;
    };
    // The layout reads width, height, bits, top-down, key colour. In the first case the stored
    // rows are 0 1 and 1 2, each padded to four bytes; the second is the top row, so the output
    // starts with c1 and the key. In the 4-bit case 0x12 0x00 gives indices 1, 2, 0 and the last
    // nibble is unused. The short case needs two rows of four bytes and has only one.
    const Case cases[] = {
        {"bottom-up 8-bit", {0, 1, 0, 0, 1, 2, 0, 0}, {2, 2, 8, false, 0xFF00FF}, cat({c1, key, c0, c1})},
        {"top-down 8-bit", {0, 1, 0, 0, 1, 2, 0, 0}, {2, 2, 8, true, 0xFF00FF}, cat({c0, c1, c1, key})},
        {"no key", {2, 0, 0, 0}, {1, 1, 8, false, std::nullopt}, Rgba{0xFF, 0x00, 0xFF, 255}},
        {"4-bit, high nibble first", {0x12, 0x00, 0, 0}, {3, 1, 4, false, 0xFF00FF}, cat({c1, key, c0})},
        {"index past the palette", {0, 3, 0, 0}, {2, 1, 8, false, std::nullopt}, std::nullopt},
        {"4-bit index past the palette", {0x0F, 0, 0, 0}, {2, 1, 4, false, std::nullopt}, std::nullopt},
        {"a row short", {0, 1, 0, 0}, {2, 2, 8, false, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_indexed(palette, c.pixels, c.layout), c.rgba) << c.name;
    }
}

TEST(FrontendBitmaps, MenuBitmapsKeepTheirRowOrderAndPalette) {
    DibSpec spec = indexed(3, 2, 8, 256);
    // Six different indices give each pixel its own colour, so a swapped row or column would show.
    // Three pixels to a row also make the row padding matter.
    spec.indices = {1, 2, 3, 4, 5, 6};  // top row first
    auto bottom_up = menu_bitmap(9, 3, 2, testkit::write_dib(spec));
    // Only the storage order changes; the indices in the spec stay top row first, so both files
    // describe the same picture.
    spec.top_down = true;
    auto top_down = menu_bitmap(9, 3, 2, testkit::write_dib(spec));
    ASSERT_TRUE(bottom_up && top_down);
    EXPECT_EQ(bottom_up->width, 3);
    EXPECT_EQ(bottom_up->id, 9);
    // Both decode the top row first: index 1 is red 1, green 2, blue 3.
    EXPECT_EQ(std::vector<std::uint8_t>(bottom_up->pixels.begin(), bottom_up->pixels.begin() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(bottom_up->pixels, top_down->pixels);
    // The same stored bytes read with the other row order come out upside down.
    std::vector<std::uint8_t> flipped = testkit::write_dib(spec);
    // The height field sits at byte 8 of the DIB header and is negative for top-down rows. Writing
    // plain 2 there leaves the pixels alone but makes the reader take the last stored row, 4 5 6,
    // as the top one.
    const std::uint32_t positive = 2;
    std::memcpy(flipped.data() + 8, &positive, 4);
    const MenuImage upside_down = menu_bitmap(9, 3, 2, flipped).value();
    EXPECT_EQ(std::vector<std::uint8_t>(upside_down.pixels.begin(), upside_down.pixels.begin() + 4),
              (std::vector<std::uint8_t>{4, 8, 12, 255}));
}

TEST(FrontendBitmaps, ProfilesRefuseWhatTheyWereNotBuiltFor) {
    // Eight bits could address 256 colours, but only 16 are present, so the valid indices are 0 to
    // 15 and 16 is the first one outside.
    DibSpec small = indexed(4, 2, 8, 16);
    small.indices[5] = 16;  // beyond the 16 colours used
    EXPECT_EQ(error_of(menu_bitmap(5, 4, 2, testkit::write_dib(small))), "Truncated original menu resource.");
    DibSpec wrong = indexed(4, 2, 8, 256);
    // The file is 4 by 2 and the caller asks for 5 by 2: the expected size comes from the caller,
    // and the header has to agree with it.
    EXPECT_EQ(error_of(menu_bitmap(5, 5, 2, testkit::write_dib(wrong))),
              "Menu bitmap 5 does not match its observed indexed DIB profile.");
    // Three bytes cannot hold the 40-byte header that the first byte announces, so this must end
    // in an error and not in a read past the data.
    EXPECT_EQ(error_of(menu_bitmap(5, 4, 2, std::vector<std::uint8_t>{40, 0, 0})), "Truncated original menu resource.");

    // One spare byte separates two profiles: the menu profile tolerates data after the pixels,
    // while the results profile wants the exact length. The same id and size go to both, so the
    // byte is all that decides.
    std::vector<std::uint8_t> extra = testkit::write_dib(indexed(4, 2, 8, 256));
    extra.push_back(0);
    EXPECT_EQ(error_of(menu_bitmap(262, 4, 2, extra)), "(decoded)");
    EXPECT_EQ(error_of(results_bitmap(262, 4, 2, extra)),
              "Results bitmap contains truncated or trailing indexed-DIB bytes.");
    EXPECT_EQ(error_of(results_bitmap(262, 4, 2, testkit::write_dib(indexed(4, 2, 8, 256)))), "(decoded)");

    // The multiplayer profile takes bottom-up rows only, unlike the menu profile, which reads
    // either order.
    DibSpec top_down = indexed(4, 2, 8, 256);
    top_down.top_down = true;
    EXPECT_EQ(error_of(multiplayer_bitmap(230, 4, 2, 8, testkit::write_dib(top_down))),
              "Multiplayer bitmap 230 does not match its selected bottom-up indexed DIB profile.");
    DibSpec four = indexed(5, 2, 4, 16);
    // Index 9 is the last pixel of the second row and 15 the highest value a nibble can hold, so
    // the full 16-colour palette is tested at its upper edge.
    four.indices[9] = 15;
    EXPECT_EQ(error_of(multiplayer_bitmap(340, 5, 2, 4, testkit::write_dib(four))), "(decoded)");
    // With 8 colours at 4 bits a nibble can still say 8 to 15. The last pixel uses 8, the first
    // value without a palette entry.
    DibSpec eight = indexed(5, 2, 4, 8);
    eight.indices[9] = 8;
    EXPECT_EQ(error_of(multiplayer_bitmap(340, 5, 2, 4, testkit::write_dib(eight))),
              "Multiplayer bitmap 340 indexes outside its palette.");
    DibSpec sized = indexed(5, 2, 4, 16);
    // Two rows of five 4-bit pixels take three bytes each, padded to four, so the pixels fill 8
    // bytes. A declared image size of 3 contradicts that and is refused although the data itself
    // is complete.
    sized.image_size = 3;
    EXPECT_EQ(error_of(multiplayer_bitmap(340, 5, 2, 4, testkit::write_dib(sized))),
              "Multiplayer bitmap 340 contains truncated or trailing indexed-DIB bytes.");
}

TEST(FrontendBitmaps, VideoPreviewsAndBackgroundsHaveExactEnvelopes) {
    // A row of 321 pixels is padded to 324 bytes, so the file is 40 + 1,024 + 324 * 240 = 78,824
    // bytes. At 320 pixels no padding is needed and the total is 77,864.
    const std::vector<std::uint8_t> wide = testkit::write_dib(indexed(321, 240, 8, 256));
    EXPECT_EQ(wide.size(), 78'824u);
    EXPECT_EQ(error_of(video_preview(283, wide)), "(decoded)");
    EXPECT_EQ(testkit::write_dib(indexed(320, 240, 8, 256)).size(), 77'864u);
    // The size belongs to the preview's id: the bytes that 283 accepts are refused for 275, and
    // 276 is not a known preview at all.
    EXPECT_EQ(error_of(video_preview(275, wide)),
              "Original video preview 275 does not match its complete bottom-up 256-colour DIB profile.");
    EXPECT_EQ(error_of(video_preview(276, wide)), "Unsupported original video preview resource 276.");
    std::vector<std::uint8_t> planes = wide;
    // Byte 12 is the low byte of the plane count, which must be 1. The length stays right, so the
    // preview's own envelope check passes and the refusal comes from the menu bitmap profile, with
    // the preview's text in front.
    planes[12] = 2;
    EXPECT_EQ(error_of(video_preview(283, planes)),
              "Original video preview 283: Menu bitmap 283 does not match its observed indexed DIB profile.");

    EXPECT_EQ(error_of(statistics_background_profile(testkit::write_dib(indexed(630, 360, 8, 256)))), "(decoded)");
    // One row fewer is enough for a refusal, so a background of nearly the right size is not
    // accepted.
    EXPECT_EQ(error_of(statistics_background_profile(testkit::write_dib(indexed(630, 359, 8, 256)))),
              "Original statistics background has an unsupported DIB envelope.");
    EXPECT_EQ(error_of(mission_failure_background_profile(testkit::write_dib(indexed(366, 317, 8, 256)))), "(decoded)");

    // Each face is stored as a two-byte id, a four-byte length, both low byte first, and then the
    // DIB.
    std::vector<std::uint8_t> faces;
    for (std::uint16_t id : {238, 239}) {
        const std::vector<std::uint8_t> face = testkit::write_dib(indexed(70, 88, 8, 256));
        faces.push_back(static_cast<std::uint8_t>(id));
        faces.push_back(static_cast<std::uint8_t>(id >> 8));
        for (int k = 0; k < 4; ++k) faces.push_back(static_cast<std::uint8_t>(face.size() >> (8 * k)));
        faces.insert(faces.end(), face.begin(), face.end());
    }
    auto pair = missions_button_faces_profile(faces);
    ASSERT_TRUE(pair) << pair.error();
    EXPECT_EQ((*pair)[1].id, 239);
    // A face is 40 + 1,024 + 72 * 88 = 7,400 bytes, or 7,406 with its record header, so byte 7,406
    // is the low id byte of the second record. The swap puts 239 before 238 while lengths and
    // pictures stay valid.
    std::swap(faces[0], faces[7'406]);
    EXPECT_EQ(missions_button_faces_profile(faces).error(),
              "Original Missions button faces are incomplete, duplicate or reordered.");
}

TEST(FrontendBitmaps, IconFacesHonourTheirMask) {
    DibSpec colours = indexed(16, 16, 4, 16);
    colours.palette[0] = {0, 0, 0};
    colours.palette[3] = {200, 100, 50};
    colours.indices.assign(256, 3);
    // Pixel 0 is the one masked pixel and uses black, the combination that means transparent;
    // pixel 1 is unmasked and must come out in the colour of entry 3.
    colours.indices[0] = 0;
    std::vector<bool> mask(256, false);
    mask[0] = true;
    auto face = icon_face(143, 16, 16, testkit::write_icon(colours, mask));
    ASSERT_TRUE(face) << face.error();
    EXPECT_EQ(std::vector<std::uint8_t>(face->pixels.begin(), face->pixels.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 200, 100, 50, 255}));

    std::vector<bool> xor_mask = mask;
    // A masked pixel that is not black would be XORed with whatever lies behind it on the screen.
    // A plain RGBA image cannot express that, so the icon is refused and not approximated.
    xor_mask[1] = true;  // index 3 under the mask
    EXPECT_EQ(error_of(icon_face(143, 16, 16, testkit::write_icon(colours, xor_mask))),
              "Frontend icon uses unsupported destination-XOR pixels.");
    DibSpec grey = colours;
    // The masked pixel still uses index 0, but that entry is now grey, so it would also alter the
    // background. This has its own message, apart from a masked pixel with another index.
    grey.palette[0] = {40, 40, 40};
    EXPECT_EQ(error_of(icon_face(143, 16, 16, testkit::write_icon(grey, mask))),
              "Frontend icon transparent index uses destination-XOR colour.");
    // The header check and the face check differ in strictness: a one-bit icon has a valid header
    // but is no colour face. Eight bits already fail at the header.
    const std::vector<std::uint8_t> mono = testkit::write_icon(indexed(16, 16, 1, 2), mask);
    EXPECT_TRUE(icon_header(mono));
    EXPECT_EQ(error_of(icon_face(143, 16, 16, mono)), "Frontend icon does not match its selected colour face.");
    EXPECT_EQ(icon_header(testkit::write_icon(indexed(16, 16, 8, 256), mask)).error(),
              "Frontend icon dimensions or indexed depth are unsupported.");
    std::vector<std::uint8_t> longer = testkit::write_icon(colours, mask);
    longer.push_back(0);
    EXPECT_EQ(icon_header(longer).error(), "Frontend icon has truncated/trailing pixels, mask or image length.");
}

TEST(FrontendBitmaps, TheSetupStripKeysOutMagenta) {
    DibSpec strip = indexed(160, 16, 4, 16);
    // Only pixel 3 uses the magenta entry, so the loop below expects one clear pixel and full
    // alpha for the other 2,559.
    strip.palette[7] = {255, 0, 255};
    strip.indices[3] = 7;
    auto image = setup_strip(testkit::write_dib(strip));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->id, 244);
    for (std::size_t k = 0; k < 160u * 16; ++k) EXPECT_EQ(image->pixels[4 * k + 3], k == 3 ? 0 : 255) << k;
    // The header now declares 8 colours where the strip needs its complete 16-colour palette, so
    // it is refused although every index used is below 8.
    strip.colours_used = 8;
    EXPECT_EQ(error_of(setup_strip(testkit::write_dib(strip))),
              "Setup team icons require their complete160x16 indexed strip.");
}

}  // namespace
}  // namespace kx::client::frontend_menu
