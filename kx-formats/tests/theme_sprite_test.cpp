/*
 * Checks two readers of sprite records, a plain one and an ordinary one that takes a profile and
 * can also map its pixels through a table. Most tests build a spec with the testkit, break one
 * thing in it, write it to bytes and compare the debug text of the resulting error. Limits are
 * tested on both sides, with the largest accepted value next to the first refused one. The
 * ordinary reader is followed further, from parsing through mapping to picking a frame by phase.
 * The last test reads both kinds of sprite, and an image, out of an archive.
 */
#include "kx/formats/theme_sprite.hpp"

#include <gtest/gtest.h>

#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::formats {
namespace {

using testkit::SpriteFramePixels;
using testkit::SpriteSpec;

// Edges come in the order left, top, right, bottom. The first frame is 4 by 2 with 8 pixels; the
// second spans -2 to 4 and -1 to 0, so it is 6 by 1 with 6 pixels. Other tests rely on the total
// of 14 and on the second frame starting at blob offset 8.
std::vector<SpriteFramePixels> two_frames() {
    return {
        {0, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {-2, -1, 4, 0, {9, 10, 11, 12, 13, 14}},
    };
}

// EXPECT_FALSE records a failure but carries on, so the conditional keeps error() from being
// called on a successful result. The empty string returned then also fails the caller's
// comparison.
std::string plain_error(const SpriteSpec& spec) {
    const auto bytes = testkit::write_sprite(spec);
    auto r = PlainThemeSprite::parse(bytes);
    EXPECT_FALSE(r);
    return r ? "" : debug_form(r.error());
}

TEST(PlainThemeSprite, ParsesFramesBackToBack) {
    auto spec = testkit::plain_theme_sprite(two_frames());
    spec.name = "layer";
    spec.header_word = 77;
    spec.flags = 1;
    spec.box_width = 10;
    spec.box_height = 12;
    const auto bytes = testkit::write_sprite(spec);
    auto r = PlainThemeSprite::parse(bytes);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(std::string(r->name.begin(), r->name.end()), "layer");
    EXPECT_EQ(r->palette_count, 32);
    // The palette takes three bytes per entry, 32 × 3 = 96, and the frame table twelve per frame,
    // 2 × 12 = 24.
    EXPECT_EQ(r->palette.size(), 96u);
    EXPECT_EQ(r->frame_count, 2);
    EXPECT_EQ(r->frame_table.size(), 24u);
    EXPECT_EQ(r->pixels.size(), 14u);
    // Frame 0 fills pixels 0 to 7, so index 8 is the first pixel of frame 1.
    EXPECT_EQ(r->pixels[8], 9);
    EXPECT_EQ(r->header_word, 77u);
    EXPECT_EQ(r->flags, 1);
    EXPECT_EQ(r->box_width, 10);
    EXPECT_EQ(r->box_height, 12);
    EXPECT_EQ(r->marker, 0x8008);
}

TEST(PlainThemeSprite, HeaderErrors) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* debug;
    };
    // The rows get further into the header one by one. The length after the signature is
    // little-endian, so 1, 0, 0, 1 reads as 1 + 16777216 = 16777217, and it is refused for size
    // before being compared with the bytes present. A length of 7 cannot even cover the eight
    // bytes already read, and a length of 8 leaves no room for a name terminator.
    const std::vector<Case> cases = {
        {{'S'}, "Truncated(Truncated { offset: 0, requested: 4, remaining: 1 })"},
        {{'S', 'P', 'Q', 0x1A}, "WrongSignature"},
        {{'S', 'P', 'R', 0x1A, 9}, "Truncated(Truncated { offset: 4, requested: 4, remaining: 1 })"},
        {{'S', 'P', 'R', 0x1A, 7, 0, 0, 0}, "InvalidDeclaredLength(7)"},
        {{'S', 'P', 'R', 0x1A, 1, 0, 0, 1}, "RecordTooLarge(16777217)"},
        {{'S', 'P', 'R', 0x1A, 12, 0, 0, 0, 0}, "Truncated(Truncated { offset: 0, requested: 12, remaining: 9 })"},
        {{'S', 'P', 'R', 0x1A, 8, 0, 0, 0}, "UnterminatedOrExcessiveName"},
    };
    for (const auto& c : cases) {
        auto r = PlainThemeSprite::parse(c.bytes);
        ASSERT_FALSE(r) << c.debug;
        EXPECT_EQ(debug_form(r.error()), c.debug);
    }
    auto spec = testkit::plain_theme_sprite(two_frames());
    // Thirty-one letters plus the terminating zero make 32 bytes, which is the most the name may
    // take.
    spec.name = std::string(31, 'n');
    EXPECT_TRUE(PlainThemeSprite::parse(testkit::write_sprite(spec)));
    spec.name = std::string(32, 'n');
    EXPECT_EQ(plain_error(spec), "UnterminatedOrExcessiveName");
    // The name is emptied here, and the marker restored further down, so that each spec carries a
    // single fault. The error prints the marker in decimal: 0xC008 is 49160.
    spec.name.clear();
    spec.marker = 0xC008;
    EXPECT_EQ(plain_error(spec), "UnsupportedMarker(49160)");
    spec.marker = 0x8008;
    spec.palette_count = 256;
    EXPECT_EQ(plain_error(spec), "ExcessivePaletteCount(256)");
    spec.palette_count = 255;
    EXPECT_TRUE(PlainThemeSprite::parse(testkit::write_sprite(spec)));
}

TEST(PlainThemeSprite, FrameCountAndAxisBounds) {
    // Frames without pixels keep the record small, so that only the frame count is put to the
    // test.
    std::vector<SpriteFramePixels> frames(256, SpriteFramePixels{0, 0, 0, 0, {}});
    auto spec = testkit::plain_theme_sprite(frames);
    EXPECT_TRUE(PlainThemeSprite::parse(testkit::write_sprite(spec)));
    frames.push_back({});
    spec = testkit::plain_theme_sprite(frames);
    EXPECT_EQ(plain_error(spec), "ExcessiveFrameCount(257)");

    spec = testkit::plain_theme_sprite(two_frames());
    auto layout = testkit::write_sprite_layout(spec);
    // The frame count is a 16-bit word ten bytes into the sprite header, patched here in the
    // finished bytes. 0x8001 has its top bit set, so it is negative as a signed value, though the
    // error prints it unsigned as 32769.
    testkit::patch_u16(layout.bytes, layout.sprite_header_offset + 10, 0x8001);
    auto r = PlainThemeSprite::parse(layout.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(debug_form(r.error()), "NegativeFrameCount(32769)");

    spec.box_width = 4096;
    spec.box_height = 4096;
    EXPECT_TRUE(PlainThemeSprite::parse(testkit::write_sprite(spec)));
    spec.box_width = 4097;
    // No frame number is given because the box, not a frame, breaks the limit. The width is then
    // reset so that the next error can come from a frame.
    EXPECT_EQ(plain_error(spec), "AxisLimit { frame: None }");
    spec.box_width = 0;

    // The top of this frame is -1, so bottom becomes 4096 and the height 4097, one over the axis
    // limit.
    spec.frames[1].bottom = static_cast<std::int16_t>(spec.frames[1].top + 4097);
    spec.frames[1].right = spec.frames[1].left;  // zero wide keeps it clear of the narrow-frame rule
    EXPECT_EQ(plain_error(spec), "AxisLimit { frame: Some(1) }");
}

TEST(PlainThemeSprite, FrameExtents) {
    auto frames = two_frames();
    frames[1] = {0, 0, 2, 5, std::vector<std::uint8_t>(10)};
    EXPECT_EQ(plain_error(testkit::plain_theme_sprite(frames)), "UnsafeNarrowFrame { frame: 1, width: 2 }");
    // The same width of 2 is accepted when the frame has no rows, so the narrow-frame rule applies
    // only to frames with pixels.
    frames[1] = {0, 0, 2, 0, {}};
    EXPECT_TRUE(PlainThemeSprite::parse(testkit::write_sprite(testkit::plain_theme_sprite(frames))));
    frames[1] = {0, 0, 4, 4, std::vector<std::uint8_t>(16)};
    auto spec = testkit::plain_theme_sprite(frames);
    // Only the frame entry changes, while the blob keeps its old pixels. The negative width must
    // therefore be reported before the pixel length is compared.
    spec.frames[0].right = -1;
    EXPECT_EQ(plain_error(spec), "NegativeExtent { frame: 0 }");

    // 4096 × 1025 pixels passes both axes but not the per-frame bound.
    spec = testkit::plain_theme_sprite(two_frames());
    // Entries written directly hold a location and then the four edges. The product is 4198400,
    // while the 4194304 pixels of a 4096 × 1024 frame are still allowed.
    spec.frames[0] = {0, 0, 0, 4096, 1025};
    EXPECT_EQ(plain_error(spec), "FramePixelLimit { frame: 0 }");
    // Five frames of 4096 × 1024 pass each bound but not the total.
    spec.frames.assign(5, {0, 0, 0, 4096, 1024});
    // The blob still holds only the 14 bytes from two_frames(), so the limits have to be checked
    // before declared and expected lengths are compared. The total claimed here is 5 × 4194304 =
    // 20971520 pixels.
    EXPECT_EQ(plain_error(spec), "TotalPixelLimit");
}

TEST(PlainThemeSprite, PixelsMustFillTheRecordExactly) {
    auto spec = testkit::plain_theme_sprite(two_frames());
    // The extra byte lies inside the record and is counted in its declared length, so it shows up
    // as a length mismatch and not as trailing data.
    spec.blob_tail.push_back(0);
    const auto bytes = testkit::write_sprite(spec);
    EXPECT_EQ(plain_error(spec), "PixelLengthMismatch { declared: " + std::to_string(bytes.size()) +
                                     ", expected: " + std::to_string(bytes.size() - 1) + " }");
    // The blob goes from 15 bytes to 13, one short of the 14 that the frames need.
    spec.blob_tail.resize(spec.blob_tail.size() - 2);
    // A result of 0 from rfind with start position 0 means that the text begins with this prefix.
    EXPECT_EQ(plain_error(spec).rfind("PixelLengthMismatch", 0), 0u);

    spec = testkit::plain_theme_sprite(two_frames());
    auto with_tail = testkit::write_sprite(spec);
    // This byte comes after the end of the declared record. parse() refuses it, while
    // parse_prefix() accepts a record with more data behind it.
    with_tail.push_back(1);
    auto r = PlainThemeSprite::parse(with_tail);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "invalid or unsupported plain theme SPR: TrailingBytes(1)");
    EXPECT_TRUE(PlainThemeSprite::parse_prefix(with_tail));
}

// --- ordinary theme sprites ----------------------------------------------

std::vector<std::uint8_t> remap_table(std::size_t entries) {
    // The table starts at index 1: entry 0 holds 101 for stored index 1, and the last of 32
    // entries holds 132. Index 0 has no entry, and mapping leaves it at 0.
    std::vector<std::uint8_t> t;
    for (std::size_t i = 1; i <= entries; ++i) t.push_back(static_cast<std::uint8_t>(100 + i));
    return t;
}

TEST(OrdinaryThemeSprite, MapsEachRowsFirstMultipleOfFourBytes) {
    // 6 wide, 2 high: the last two bytes of each row keep their stored values.
    std::vector<SpriteFramePixels> frames = {{0, 0, 6, 2, {1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    const auto bytes = testkit::write_sprite(testkit::ordinary_theme_sprite(frames, 32));
    auto sprite = OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32);
    ASSERT_TRUE(sprite) << sprite.error().to_string();
    const auto table = remap_table(32);
    auto pixels = sprite->mapped(table);
    ASSERT_TRUE(pixels) << pixels.error().to_string();
    auto f = pixels->frame(0);
    ASSERT_TRUE(f) << f.error().to_string();
    // Each row has one whole group of four. In the first row 1, 2, 0, 3 become 101, 102, 0, 103
    // and 4, 5 stay; grouping then starts afresh at 6 in the second row instead of running on
    // across the row end.
    EXPECT_EQ(std::vector<std::uint8_t>(f->pixels.begin(), f->pixels.end()),
              (std::vector<std::uint8_t>{101, 102, 0, 103, 4, 5, 106, 107, 108, 109, 10, 11}));
    EXPECT_EQ(f->width, 6);
    EXPECT_EQ(f->offset, 0u);
    // The sprite's own bytes are untouched.
    EXPECT_EQ(sprite->layout.blob[0], 1);
}

TEST(OrdinaryThemeSprite, FramesByPhaseAndSharedPixelsMappedOnce) {
    std::vector<SpriteFramePixels> frames = {{0, 0, 4, 1, {1, 2, 3, 4}}, {0, 0, 4, 1, {5, 6, 7, 8}}};
    auto spec = testkit::ordinary_theme_sprite(frames, 80);
    // Copying the entry copies its location too, so frames 0 and 2 point at the same four blob
    // bytes.
    spec.frames.push_back(spec.frames[0]);  // a third frame showing the first one's pixels
    spec.flags = kSpriteFlagWrap;
    const auto bytes = testkit::write_sprite(spec);
    auto sprite = OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked80);
    ASSERT_TRUE(sprite) << sprite.error().to_string();
    auto pixels = sprite->mapped(remap_table(80));
    ASSERT_TRUE(pixels);
    // frame() takes a phase, not an index: 30000 selects the second of the three frames, and -1,
    // with the wrap flag set, selects the last.
    auto second = pixels->frame(30'000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(second->pixels[0], 105);
    auto third = pixels->frame(-1);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->index, 2);
    // If the shared bytes were mapped a second time in place, 101 would be looked up in an
    // 80-entry table and refused.
    EXPECT_EQ(std::vector<std::uint8_t>(third->pixels.begin(), third->pixels.end()),
              (std::vector<std::uint8_t>{101, 102, 103, 104}));
}

TEST(OrdinaryThemeSprite, ParseErrors) {
    const auto bytes = testkit::write_sprite(testkit::ordinary_theme_sprite(two_frames(), 32));
    // The same bytes are accepted under ThemeUnpacked32, so the refusal comes from the requested
    // profile alone.
    auto packed = OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemePacked32);
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error().to_string(),
              "invalid or unsupported ordinary theme SPR: UnsupportedProfile(ThemePacked32)");

    auto wrong = OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked80);
    ASSERT_FALSE(wrong);
    // The profile fixes the palette count, and a record with 32 colours does not match the 80
    // asked for.
    EXPECT_EQ(debug_form(wrong.error()), "Envelope(UnsupportedPaletteCount(32))");

    auto trailing = bytes;
    trailing.push_back(0);
    auto t = OrdinaryThemeSprite::parse_with_profile(trailing, SpriteProfile::ThemeUnpacked32);
    ASSERT_FALSE(t);
    EXPECT_EQ(debug_form(t.error()), "Envelope(TrailingBytes(1))");

    // One byte over 4 MiB and all zeros, so it has no signature either. The size is reported
    // because it is checked first.
    std::vector<std::uint8_t> huge(4'194'305);
    auto h = OrdinaryThemeSprite::parse_with_profile(huge, SpriteProfile::ThemeUnpacked32);
    ASSERT_FALSE(h);
    EXPECT_EQ(debug_form(h.error()), "Envelope(RecordTooLarge(4194305))");

    auto short_body = testkit::write_sprite_layout(testkit::ordinary_theme_sprite(two_frames(), 32));
    // Cutting the record leaves three bytes of the sprite header. The length at offset 4 must then
    // be rewritten to match, or the envelope check would fail before the layout is reached. The
    // layout error counts its offset from the sprite header, hence offset 0 with 3 remaining.
    short_body.bytes.resize(short_body.sprite_header_offset + 3);
    testkit::patch_u32(short_body.bytes, 4, static_cast<std::uint32_t>(short_body.bytes.size()));
    auto l = OrdinaryThemeSprite::parse_with_profile(short_body.bytes, SpriteProfile::ThemeUnpacked32);
    ASSERT_FALSE(l);
    EXPECT_EQ(debug_form(l.error()), "Layout(Truncated(Truncated { offset: 0, requested: 4, remaining: 3 }))");
}

// Works like plain_error(), but the profile is fixed, so specs passed in need a palette of 32 to
// reach the frame checks.
std::string ordinary_error(const SpriteSpec& spec) {
    const auto bytes = testkit::write_sprite(spec);
    auto r = OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32);
    EXPECT_FALSE(r);
    return r ? "" : debug_form(r.error());
}

TEST(OrdinaryThemeSprite, FrameChecks) {
    auto spec = testkit::ordinary_theme_sprite(two_frames(), 32);
    // Bottom stays 0, so the height is 0 - 1 = -1, while the width is still 4 - (-2) = 6.
    spec.frames[1].top = 1;
    EXPECT_EQ(ordinary_error(spec), "NegativeExtent { frame: 1, width: 6, height: -1 }");
    spec = testkit::ordinary_theme_sprite(two_frames(), 32);
    spec.frames[0].right = 3;
    EXPECT_EQ(ordinary_error(spec), "UnsafeNarrowFrame { frame: 0, width: 3 }");
    spec.frames[0].bottom = 0;  // zero high: not drawn, so allowed
    EXPECT_TRUE(OrdinaryThemeSprite::parse_with_profile(testkit::write_sprite(spec), SpriteProfile::ThemeUnpacked32));
    spec = testkit::ordinary_theme_sprite(two_frames(), 32);
    // The frame needs 6 bytes and 9 + 6 = 15 exceeds the blob's 14. Offset 8, where it normally
    // starts, is the last that fits.
    spec.frames[1].location = 9;
    EXPECT_EQ(ordinary_error(spec), "FrameOutsideBlob { frame: 1, offset: 9, bytes: 6, blob_bytes: 14 }");

    // The mapping-work bound (16 MiB) is beyond one record's size, so it is
    // reached with frames that share one blob.
    spec = testkit::ordinary_theme_sprite({}, 32);
    spec.blob_tail.assign(1 << 20, 0);
    // Each frame counts in full although all sixteen show the same bytes: 16 × 1048576 = 16777216,
    // exactly the maximum. The 4 by 1 frame added next brings it to 16777220.
    spec.frames.assign(16, {0, 0, 0, 1024, 1024});
    EXPECT_TRUE(OrdinaryThemeSprite::parse_with_profile(testkit::write_sprite(spec), SpriteProfile::ThemeUnpacked32));
    spec.frames.push_back({0, 0, 0, 4, 1});
    EXPECT_EQ(ordinary_error(spec), "WorkLimitExceeded { bytes: 16777220, maximum: 16777216 }");
    // Only whole groups of four count towards the work.
    spec.frames.back() = {0, 0, 0, 7, 1};
    EXPECT_EQ(ordinary_error(spec), "WorkLimitExceeded { bytes: 16777220, maximum: 16777216 }");
    // A frame of zero width adds no work, so the total is back at the maximum and passes.
    spec.frames.back() = {0, 0, 0, 0, 1};
    EXPECT_TRUE(OrdinaryThemeSprite::parse_with_profile(testkit::write_sprite(spec), SpriteProfile::ThemeUnpacked32));
}

TEST(OrdinaryThemeSprite, MappingErrors) {
    std::vector<SpriteFramePixels> frames = {{0, 0, 4, 1, {1, 2, 33, 4}}};
    const auto bytes = testkit::write_sprite(testkit::ordinary_theme_sprite(frames, 32));
    auto sprite = OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32);
    ASSERT_TRUE(sprite);
    // No pixel here uses index 32, yet a table of 31 entries is refused: it must cover the whole
    // profile, and this is checked before the pixels, where 33 would fail.
    auto missing = sprite->mapped(remap_table(31));
    ASSERT_FALSE(missing);
    EXPECT_EQ(debug_form(missing.error()), "MissingProfileMapping { index: 32 }");
    // Forty entries would cover index 33, but the profile still caps indices at 32, so a longer
    // table does not widen the range. Offset 2 is the position of the 33 in the frame.
    auto unmapped = sprite->mapped(remap_table(40));
    ASSERT_FALSE(unmapped);
    EXPECT_EQ(
        unmapped.error().to_string(),
        "invalid or unsupported ordinary theme SPR: UnmappedIndex { frame: 0, offset: 2, index: 33, maximum: 32 }");
}

TEST(OrdinaryThemeSprite, SelectionErrors) {
    // A sprite without frames parses and maps without error; only asking it for a frame fails.
    const auto bytes = testkit::write_sprite(testkit::ordinary_theme_sprite({}, 32));
    auto sprite = OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32);
    ASSERT_TRUE(sprite) << sprite.error().to_string();
    auto pixels = sprite->mapped(remap_table(32));
    ASSERT_TRUE(pixels);
    auto f = pixels->frame(0);
    ASSERT_FALSE(f);
    EXPECT_EQ(debug_form(f.error()), "Selection(NoFrames)");
}

}  // namespace
}  // namespace kx::formats

#include "kx/formats/archive.hpp"
#include "kx/formats/image.hpp"

namespace kx::formats {
namespace {

// Theme files are read as members of the theme's "Level.dir" archive.
TEST(ThemeArchive, ReadsSpritesAndImagesFromArchiveMembers) {
    const auto debris = testkit::write_sprite(testkit::ordinary_theme_sprite(two_frames(), 32));
    const auto layer = testkit::write_sprite(testkit::plain_theme_sprite(two_frames(), 32));
    const auto gradient =
        testkit::write_image({"gradient", 1, 4, true, std::vector<std::uint8_t>(12, 1), {0, 1, 2, 3}});
    const testkit::DirMember members[] = {
        {"debris.spr", debris}, {"layer\\layer.spr", layer}, {"gradient.img", gradient}};
    const auto archive = testkit::write_dir(members);
    auto dir = Directory::parse(archive);
    ASSERT_TRUE(dir) << to_string(dir.error());

    // The member was stored in lower case, so lookup must ignore case.
    auto member = dir->get("DEBRIS.SPR");
    ASSERT_TRUE(member);
    auto sprite = OrdinaryThemeSprite::parse_with_profile(member->payload, SpriteProfile::ThemeUnpacked32);
    ASSERT_TRUE(sprite) << sprite.error().to_string();
    EXPECT_EQ(sprite->layout.frame_count, 2);

    // The backslash is part of the stored member name, and the lookup passes the name in full.
    member = dir->get("layer\\layer.spr");
    ASSERT_TRUE(member);
    EXPECT_TRUE(PlainThemeSprite::parse(member->payload));

    member = dir->get("gradient.img");
    ASSERT_TRUE(member);
    auto image = ImageRecord::parse(member->payload);
    ASSERT_TRUE(image) << image.error().to_string();
    // The image is one pixel wide and four high with indices 0 to 3, so column 0, row 3 holds 3.
    EXPECT_EQ(image->index_at(0, 3), 3);
}

}  // namespace
}  // namespace kx::formats
