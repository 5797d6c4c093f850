/*
 * Feeds resource bytes to decode_preview and checks the picture, description and listing, or the
 * exact refusal. The decoder recognises the format from the bytes, so one entry point serves IMG,
 * LND, SPR and DIR; an entry name selects a member of a DIR and an ordinal selects an image of an
 * LND. Two neighbours are tested beside it: decode_mono_preview, which recolours 1-bit images, and
 * decode_indexed_preview, which works on a parsed record. Many inputs sit one step past a limit to
 * fix both the limit and the order of the checks.
 */
#include "kx/client/terrain_generation/preview.hpp"

#include <gtest/gtest.h>

#include "kx/client/preview/indexed_preview.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sprite.hpp"

namespace kx::client::preview {
namespace {

using Kind = PreviewError::Kind;

// Rows are given as packed bytes, lowest bit leftmost. Cases that are refused for their dimensions
// pass no rows at all.
std::vector<std::uint8_t> mono_img(std::uint16_t w, std::uint16_t h, std::vector<std::uint8_t> rows) {
    testkit::ImageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.eight_bit = false;
    spec.pixels = std::move(rows);
    return testkit::write_image(spec);
}

TEST(DecodePreview, MonoImagesGetTheDiagnosticPicture) {
    // Nine pixels need two bytes per row. In 0x01 only the lowest bit is set, so pixel 0 is white
    // and pixel 1 is black, both opaque.
    auto preview = decode_preview(mono_img(9, 1, {0x01, 0x01}), std::nullopt, 0);
    ASSERT_TRUE(preview) << preview.error().to_string();
    EXPECT_EQ(
        preview->description,
        "IMG: 9 × 1, 1-bit stored data, 2 packed bytes per row; compact palette absent (0 entries). Diagnostic "
        "mono view uses stored row order. Game colors, screen orientation and collision roles remain unverified.");
    const auto& p = preview->picture->pixels;
    ASSERT_EQ(p.size(), 9u * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 8),
              (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 255}));
    EXPECT_EQ(p[8 * 4], 255);  // pixel 8: bit 0 of the second byte
    EXPECT_EQ(preview->picture->caption.size(), 154u);
    EXPECT_EQ(*preview->mono_rows, (std::vector<std::uint8_t>{0x01, 0x01}));
    EXPECT_EQ(preview->image_ordinals, 0u);

    // 4096 × 513 is 2,101,248 pixels, over the limit of 2,097,152, although an axis of 4096 is
    // still accepted. 4097 × 1 has few pixels and fails on its axis alone.
    auto too_many = decode_preview(mono_img(4096, 513, {}), std::nullopt, 0);
    EXPECT_EQ(too_many.error().kind, Kind::PixelLimit);
    EXPECT_EQ(decode_preview(mono_img(4097, 1, {}), std::nullopt, 0).error().kind, Kind::AxisLimit);
}

// Chosen colours change only the pixels: the checks, the description, the
// caption and the stored rows are the diagnostic decode's.
TEST(DecodePreview, MonoColoursReplaceOnlyThePixels) {
    // The first colour is for clear bits and the second for set bits.
    const auto colours = mono_row_expansion({1, 2, 3, 4}, {5, 6, 7, 8});
    // Row 0 sets pixels 0 and 8. In row 1 the byte 0xfe leaves bit 0 clear and sets bits 1 to 7,
    // which are pixels 9 + 1 to 9 + 7, or 10 to 16 in the whole picture.
    const auto bytes = mono_img(9, 2, {0x01, 0x01, 0xfe, 0x00});
    auto grey = decode_preview(bytes, std::nullopt, 0);
    auto coloured = decode_mono_preview(bytes, colours);
    ASSERT_TRUE(grey && coloured);
    EXPECT_EQ(coloured->description, grey->description);
    EXPECT_EQ(coloured->picture->caption, grey->picture->caption);
    EXPECT_EQ(coloured->mono_rows, grey->mono_rows);
    const auto& p = coloured->picture->pixels;
    ASSERT_EQ(p.size(), 9u * 2 * 4);
    for (std::size_t i = 0; i < 18; ++i) {
        const bool set = i == 0 || i == 8 || (i >= 10 && i <= 16);
        EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 4 * i, p.begin() + 4 * i + 4),
                  set ? (std::vector<std::uint8_t>{5, 6, 7, 8}) : (std::vector<std::uint8_t>{1, 2, 3, 4}))
            << i;
    }
    EXPECT_EQ(decode_mono_preview(mono_img(4096, 513, {}), colours).error().kind, Kind::PixelLimit);
    // The zeros are no valid IMG, yet the error is about size, so the length is judged before the
    // bytes are parsed.
    EXPECT_EQ(decode_mono_preview(std::vector<std::uint8_t>(16'777'217, 0), colours).error().kind, Kind::TooLarge);
}

TEST(DecodePreview, IndexedImagesAndProfiles) {
    testkit::ImageSpec spec;
    spec.width = 2;
    spec.height = 1;
    // The only palette entry belongs to stored index 1. Index 0 needs no entry and decodes to four
    // zero bytes, a clear pixel.
    spec.palette = std::vector<std::uint8_t>{9, 8, 7};
    spec.pixels = {0, 1};
    auto preview = decode_preview(testkit::write_image(spec), std::nullopt, 0);
    ASSERT_TRUE(preview) << preview.error().to_string();
    EXPECT_EQ(preview->picture->pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 9, 8, 7, 255}));
    EXPECT_EQ(preview->picture->caption,
              "Indexed image with supplied palette colors; clear pixels show the background.");

    spec.palette.reset();  // profile 0x0008
    auto plain = decode_preview(testkit::write_image(spec), std::nullopt, 0);
    ASSERT_TRUE(plain);
    // Decoding succeeds without a picture here, so callers must test picture and not rely on
    // success alone; the description tells the user why nothing is drawn.
    EXPECT_FALSE(plain->picture);
    EXPECT_NE(plain->description.find("compact palette absent (0 entries). This indexed profile has no supported"),
              std::string::npos);

    // One surplus byte makes the whole record invalid, and the count of surplus bytes appears in
    // the text.
    auto bytes = testkit::write_image(spec);
    bytes.push_back(0);
    auto trailing = decode_preview(bytes, std::nullopt, 0);
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error().to_string(),
              "Could not inspect image: invalid or unsupported IMG record: TrailingBytes(1)");
}

TEST(DecodePreview, LandscapeStreamsByOrdinal) {
    const auto lnd = testkit::write_landscape(testkit::generated_landscape());
    auto third = decode_preview(lnd, std::nullopt, 3);
    ASSERT_TRUE(third) << third.error().to_string();
    // The result carries the number of images beside the chosen one, so a viewer can offer
    // ordinals 0 to 3.
    EXPECT_EQ(third->image_ordinals, 4u);
    EXPECT_EQ(third->description.rfind("LND stream ordinal 3: 240 × 87, 1-bit", 0), 0u);
    auto zero = decode_preview(lnd, std::nullopt, 0);
    ASSERT_TRUE(zero) << zero.error().to_string();
    EXPECT_TRUE(zero->picture);
    // These four bytes are only the start of a container, but ordinal 4 is out of range for every
    // LND, so it is refused before the container is parsed.
    EXPECT_EQ(decode_preview(std::vector<std::uint8_t>{'L', 'N', 'D', 0x1A}, std::nullopt, 4).error().to_string(),
              "LND image ordinal 4 is unavailable. Choose an ordinal from 0 through 3.");
    auto extra = lnd;
    extra.push_back(1);
    EXPECT_EQ(decode_preview(extra, std::nullopt, 0).error().to_string(),
              "Could not inspect landscape: invalid or unsupported LND container: TrailingBytes(1)");
}

TEST(DecodePreview, ArchivesListAndOpenEntries) {
    std::vector<testkit::DirMember> members;
    // Numbers are padded to three digits so that name order equals numeric order. With the nested
    // archive added there are 301 entries, 45 more than a listing shows.
    for (int i = 0; i < 300; ++i) members.push_back({fmt::format("m{:03}.img", i), mono_img(8, 1, {0xFF})});
    members.push_back({"inner.dir", testkit::write_dir(std::vector<testkit::DirMember>{})});
    const auto archive = testkit::write_dir(members);
    auto listing = decode_preview(archive, std::nullopt, 0);
    ASSERT_TRUE(listing) << listing.error().to_string();
    EXPECT_EQ(listing->description, "DIR archive: 301 entries; listing the first 256 in stored-name order.");
    EXPECT_EQ(listing->listing.size(), 256u);
    EXPECT_EQ(listing->entry_count, 301u);

    // Entry names match without regard to case, and selected_entry reports the stored spelling,
    // not the one asked for.
    auto entry = decode_preview(archive, "M007.IMG", 0);
    ASSERT_TRUE(entry) << entry.error().to_string();
    EXPECT_EQ(entry->selected_entry, "m007.img");
    EXPECT_TRUE(entry->picture);
    // A nested archive is found but not opened, so a preview goes down one level at most.
    EXPECT_EQ(decode_preview(archive, "inner.dir", 0).error().to_string(),
              "No resource viewer is available for Directory. Choose an IMG, LND, SPR or DIR resource.");
    EXPECT_EQ(decode_preview(archive, "absent.img", 0).error().kind, Kind::EntryNotFound);
    // One byte over the limit of 255. The length has its own text, distinct from a name that is
    // simply not in the archive.
    EXPECT_EQ(decode_preview(archive, std::string(256, 'a'), 0).error().to_string(),
              "Archive entry names must be at most 255 bytes. Choose a listed entry.");
    EXPECT_EQ(decode_preview(mono_img(8, 1, {1}), "x", 0).error().kind, Kind::NotAnArchive);
}

// Two 3 × 2 frames whose reference point is 2 columns and 1 row in; palette
// entry k (from 1) is (k, 2k, 3k).
std::vector<std::uint8_t> two_frame_sprite() {
    // The four numbers are the left, top, right and bottom edges around the reference point, with
    // right and bottom exclusive: 1 - (-2) gives 3 columns and 1 - (-1) gives 2 rows. Six palette
    // indices follow, row by row.
    const std::vector<testkit::SpriteFramePixels> frames{{-2, -1, 1, 1, {1, 0, 2, 3, 3, 0}},
                                                         {-2, -1, 1, 1, {4, 4, 4, 4, 4, 4}}};
    auto spec = testkit::packed_sprite(frames, 1);
    spec.palette.clear();
    // The loop may not go much further than 80: the third component is 3k, here 240 at most, and
    // it must fit in one byte.
    for (std::uint8_t k = 1; k <= 80; ++k)
        spec.palette.insert(spec.palette.end(), {k, std::uint8_t(2 * k), std::uint8_t(3 * k)});
    return testkit::write_sprite(spec);
}

TEST(DecodePreview, SpritesShowTheirFirstFrame) {
    const auto sprite = two_frame_sprite();
    const auto archive = testkit::write_dir(std::vector<testkit::DirMember>{{"data\\spr\\kelbo.spr", sprite}});
    // The same sprite is decoded directly and through an archive, and every fact must match. The
    // direct call passes ordinal 3, which has no effect because a sprite has no image ordinals.
    for (const auto& shown :
         {decode_preview(sprite, std::nullopt, 3), decode_preview(archive, "DATA\\SPR\\KELBO.SPR", 0)}) {
        ASSERT_TRUE(shown) << shown.error().to_string();
        EXPECT_EQ(shown->description,
                  "SPR: frame 1 of 2, 3 × 2; palette stored in the resource. First frame only, without animation. "
                  "Center offsets: 2, 1.");
        ASSERT_TRUE(shown->picture);
        EXPECT_EQ(shown->picture->width, 3);
        EXPECT_EQ(shown->picture->height, 2);
        EXPECT_EQ(shown->picture->caption,
                  "Selected sprite frame with supplied palette colors; clear pixels show the background.");
        // The first two stored indices are 1 and 0: entry 1 is (1, 2, 3) and opaque, while 0 is
        // clear.
        EXPECT_EQ(std::vector<std::uint8_t>(shown->picture->pixels.begin(), shown->picture->pixels.begin() + 8),
                  (std::vector<std::uint8_t>{1, 2, 3, 255, 0, 0, 0, 0}));
        EXPECT_EQ(shown->sprite_frame, (SpriteFrameFacts{0, 2, 1, 0, 2, 3, 2}));
        EXPECT_EQ(shown->image_ordinals, 0u);
    }
    EXPECT_EQ(decode_preview(archive, "DATA\\SPR\\KELBO.SPR", 0)->selected_entry, "data\\spr\\kelbo.spr");

    // An entry name asks for a DIR archive; a sprite that does not decode names the sprite's error.
    EXPECT_EQ(decode_preview(sprite, "data\\spr\\kelbo.spr", 0).error().to_string(),
              "An archive entry can only be selected from a DIR file.");
    // The sprite reader's own message is kept inside the preview's, so both prefixes appear.
    auto trailing = sprite;
    trailing.push_back(0);
    EXPECT_EQ(decode_preview(trailing, std::nullopt, 0).error().to_string(),
              "Could not inspect sprite: Could not read sprite: invalid or unsupported SPR envelope: TrailingBytes(1)");
}

TEST(DecodePreview, SizeAndKindRefusals) {
    // One byte over 16,777,216; the text gives the actual size.
    EXPECT_EQ(decode_preview(std::vector<std::uint8_t>(16'777'217, 0), std::nullopt, 0).error().to_string(),
              "Resource has 16777217 bytes; the viewer accepts at most 16777216. Choose a smaller file.");
    // Empty input is a plain refusal of an unknown kind, not a parse error.
    EXPECT_EQ(decode_preview(std::vector<std::uint8_t>{}, std::nullopt, 0).error().to_string(),
              "No resource viewer is available for Unknown. Choose an IMG, LND, SPR or DIR resource.");
}

TEST(IndexedPreview, RecordChecks) {
    const std::vector<std::uint8_t> palette = {1, 2, 3, 4, 5, 6};
    // The record refers to this buffer rather than holding its own bytes, so the writes to
    // pixels[7] below change what r decodes to. The buffer must outlive every use of r.
    std::vector<std::uint8_t> pixels(640 * 480, 0);
    formats::ImageRecord r;
    r.depth_field = 0x8008;
    r.eight_bit = true;
    r.width = 640;
    r.height = 480;
    r.palette = formats::Bytes(palette);
    r.palette_count = 2;
    r.row_bytes = 640;
    r.pixels = pixels;
    auto clear = indexed_preview::decode_indexed_preview(r);
    ASSERT_TRUE(clear) << clear.error().to_string();
    EXPECT_EQ(clear->pixels, std::vector<std::uint8_t>(640 * 480 * 4, 0));

    auto wrong_stride = r;
    wrong_stride.row_bytes = 641;
    EXPECT_EQ(indexed_preview::decode_indexed_preview(wrong_stride).error().to_string(),
              "The image metadata or stored rows are inconsistent.");
    // eight_bit is still true in this copy, so the refusal comes from the depth field.
    auto mono = r;
    mono.depth_field = 0x8001;
    EXPECT_EQ(indexed_preview::decode_indexed_preview(mono).error().to_string(),
              "This image profile (0x8001) has no supported indexed palette preview.");
    // Two entries allow indices 0 to 2, since 0 is the clear pixel. Index 3 is the first one
    // outside.
    pixels[7] = 3;
    EXPECT_EQ(indexed_preview::decode_indexed_preview(r).error().to_string(),
              "Image pixel 7 uses index 3, outside its 2 palette entries.");
    // Restores a valid picture, so the next refusal comes from the dimensions alone.
    pixels[7] = 0;
    // row_bytes stays 640 and the rows are far too short for this size, but the pixel limit is
    // reported, so it is checked before the stride and before anything is allocated by these
    // dimensions.
    auto huge = r;
    huge.width = 4096;
    huge.height = 513;
    EXPECT_EQ(indexed_preview::decode_indexed_preview(huge).error().to_string(),
              "Image has 2101248 pixels; previews are limited to 2097152.");
}

}  // namespace
}  // namespace kx::client::preview
