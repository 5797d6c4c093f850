/*
 * Checks the path from an animation phase to the pixels of one frame. select_index turns a phase
 * and a frame count into an index, select_frame adds the record's location, size and anchor, and
 * decode_frame goes on to fetch the group from a SpriteDecoder and cut the frame out of it. A
 * fault can arise at each of these stages, and the error text names the stage it came from. The
 * build and frame_error helpers run a SpriteSpec through writing and parsing first, so the cases
 * work on real bytes.
 */
#include "kx/formats/sprite_frame.hpp"

#include <gtest/gtest.h>

#include "kx/formats/sprite_select.hpp"
#include "kx/testkit/sprite.hpp"

namespace kx::formats {
namespace {

using testkit::SpriteSpec;

TEST(SpriteSelect, ClampedForward) {
    // The index is count * phase / 65536, rounded down, with the phase first held to 0 through
    // 65535. For four frames, 16,383 * 4 = 65,532 still gives 0, and 16,384 * 4 = 65,536 gives 1.
    const std::pair<std::int32_t, std::uint16_t> cases[] = {
        {0, 0}, {16'383, 0}, {16'384, 1}, {65'535, 3}, {70'000, 3}, {-5, 0}, {INT32_MIN, 0}, {INT32_MAX, 3},
    };
    for (auto [phase, frame] : cases) {
        auto i = sprite_select::select_index(0, 4, phase);
        ASSERT_TRUE(i) << phase;
        EXPECT_EQ(*i, frame) << phase;
    }
}

TEST(SpriteSelect, Wrapping) {
    // Wrapping keeps the low 16 bits of the phase where the plain mode clamps, so -1 becomes
    // 65,535 and shows the last frame, not the first.
    const std::pair<std::int32_t, std::uint16_t> cases[] = {{65'536, 0}, {-1, 3}, {65'536 + 16'384, 1}, {-65'536, 0}};
    for (auto [phase, frame] : cases) EXPECT_EQ(sprite_select::select_index(kSpriteFlagWrap, 4, phase), frame) << phase;
}

TEST(SpriteSelect, BackAndForth) {
    // Three frames make 2 * 3 - 1 = 5 steps that show 0, 1, 2, 2, 1. Phase 39,322 * 5 / 65,536
    // falls in step 3, which shows frame 5 - 3 = 2. Frame 0 is not repeated at the end.
    const std::pair<std::int32_t, std::uint16_t> cases[] = {
        {0, 0}, {13'108, 1}, {26'215, 2}, {39'322, 2}, {52'429, 1}, {65'535, 1},
    };
    for (auto [phase, frame] : cases)
        EXPECT_EQ(sprite_select::select_index(kSpriteFlagBackAndForth, 3, phase), frame) << phase;
    // Both flags: wrap first, then forward and back.
    EXPECT_EQ(sprite_select::select_index(kSpriteFlagWrap | kSpriteFlagBackAndForth, 3, 65'536 + 39'322), 2);
    // One frame always shows frame 0.
    EXPECT_EQ(sprite_select::select_index(kSpriteFlagBackAndForth, 1, 65'535), 0);
}

TEST(SpriteSelect, Errors) {
    auto none = sprite_select::select_index(0, 0, 0);
    ASSERT_FALSE(none);
    EXPECT_EQ(debug_form(none.error()), "NoFrames");
    // Past the exact range the 32-bit product wraps negative.
    auto negative = sprite_select::select_index(0, 40'000, 65'535);
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().kind, SelectionError::Kind::NegativeFrameIndex);
    EXPECT_EQ(debug_form(negative.error()), "NegativeFrameIndex(-25537)");
    // 32,768 * 65,535 = 2,147,450,880 is still below 2^31, so the result is exact.
    EXPECT_EQ(sprite_select::select_index(0, 32'768, 65'535), 32'767);
    EXPECT_EQ(sprite_select::select_index(kSpriteFlagBackAndForth, 16'384, 65'535), 1);
}

// Owns the bytes so the views of the layout stay valid.
struct Sprite {
    std::vector<std::uint8_t> bytes;
    SpriteLayout layout;
    // Filled by build so that stored value v maps to v + 10, for the 80 values that Packed80
    // needs.
    std::vector<std::uint8_t> remap;
};

Sprite build(const SpriteSpec& spec) {
    Sprite s;
    s.bytes = testkit::write_sprite(spec);
    auto envelope = SpriteEnvelope::parse(s.bytes);
    EXPECT_TRUE(envelope) << envelope.error().to_string();
    auto layout = SpriteLayout::parse_with_profile(*envelope, SpriteProfile::Packed80);
    EXPECT_TRUE(layout) << layout.error().to_string();
    s.layout = *layout;
    for (int i = 1; i <= 80; ++i) s.remap.push_back(static_cast<std::uint8_t>(i + 10));
    return s;
}

TEST(SpriteSelect, FrameSelectionAndAnchor) {
    SpriteSpec spec;
    spec.box_width = 31;
    spec.box_height = 20;
    // The four numbers after the location are left, top, right and bottom. Width is 5 - -10 = 15
    // and height is 7 - -3 = 10. The anchor is half the box, rounded down, less the left or top
    // edge: 15 + 10 = 25 and 10 + 3 = 13.
    spec.frames = {{0x0100'0004, -10, -3, 5, 7}};
    const Sprite s = build(spec);
    auto f = sprite_select::select_frame(s.layout, 0);
    // The location points into group 1 while the sprite has no groups. Selection still succeeds,
    // because it does not look the group up.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->location, 0x0100'0004u);
    EXPECT_EQ(f->width, 15);
    EXPECT_EQ(f->height, 10);
    EXPECT_EQ(f->anchor_x, 25);
    EXPECT_EQ(f->anchor_y, 13);
    EXPECT_EQ(f->index, 0);

    SpriteLayout short_table = s.layout;
    // The count now claims two frames over a table with one record. Phase 65,535 selects index 1,
    // and the missing record is reported instead of being read.
    short_table.frame_count = 2;
    auto out = sprite_select::select_frame(short_table, 65'535);
    ASSERT_FALSE(out);
    EXPECT_EQ(debug_form(out.error()), "FrameIndexOutOfRange { index: 1, frame_count: 2 }");
}

TEST(SpriteFrame, CutsFramesOutOfTheirGroups) {
    std::vector<testkit::SpriteFramePixels> frames = {
        {0, 0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {-1, -1, 1, 1, {7, 0, 0, 8}},
    };
    // Both frames go into one group: the first fills bytes 0 to 5, so the second starts at offset
    // 6. Its rows are two pixels wide, which is also the stride.
    SpriteSpec spec = testkit::packed_sprite(frames, 2);
    spec.box_width = 4;
    spec.box_height = 4;
    Sprite s = build(spec);
    auto decoder = SpriteDecoder::create(s.layout, s.remap);
    ASSERT_TRUE(decoder);
    // 40,000 * 2 / 65,536 rounds down to 1, the second frame.
    auto f = sprite_frame::decode_frame(*decoder, 40'000);
    ASSERT_TRUE(f) << f.error().to_string();
    EXPECT_EQ(f->index, 1);
    EXPECT_EQ(f->offset, 6u);
    EXPECT_EQ(f->stride, 2u);
    EXPECT_EQ(f->anchor_x, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(f->pixels.begin(), f->pixels.end()), (std::vector<std::uint8_t>{17, 0, 0, 18}));
    f = sprite_frame::decode_frame(*decoder, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(std::vector<std::uint8_t>(f->pixels.begin(), f->pixels.end()),
              (std::vector<std::uint8_t>{11, 12, 13, 14, 15, 16}));
}

std::string frame_error(SpriteSpec spec, std::int32_t phase = 0) {
    Sprite s = build(spec);
    auto decoder = SpriteDecoder::create(s.layout, s.remap);
    EXPECT_TRUE(decoder) << decoder.error().to_string();
    auto f = sprite_frame::decode_frame(*decoder, phase);
    EXPECT_FALSE(f);
    // The empty string stands for an unexpected success, which EXPECT_FALSE has already recorded,
    // and it matches none of the expected texts.
    return f ? "" : f.error().to_string();
}

TEST(SpriteFrame, Errors) {
    SpriteSpec spec;
    spec.groups = {{{1, 2, 3, 4, 0x80, 0x00}, 4, 0}, {{0x80, 0x00}, 0, 0}, {{0x80, 0x00}, 0, 0}};

    EXPECT_EQ(frame_error(spec), "unsupported SPR phase selection: NoFrames");

    // The top byte of the location selects the group and is read as signed, so 0xFF means -1. The
    // low 24 bits are the offset within the group.
    spec.frames = {{0xFF00'0000, 0, 0, 1, 1}};
    EXPECT_EQ(frame_error(spec), "invalid or unsupported packed SPR frame: NegativeGroupSelector(-1)");
    spec.frames = {{0x0300'0000, 0, 0, 1, 1}};
    EXPECT_EQ(frame_error(spec), "invalid or unsupported packed SPR frame: GroupOutOfRange { group: 3, groups: 3 }");
    spec.frames = {{0, 5, 0, 5, 1}};
    EXPECT_EQ(frame_error(spec),
              "invalid or unsupported packed SPR frame: NonPositiveDimensions { width: 0, height: 1 }");
    spec.frames = {{0, 0, 0, 2, -1}};
    EXPECT_EQ(frame_error(spec),
              "invalid or unsupported packed SPR frame: NonPositiveDimensions { width: 2, height: -1 }");
    // Offset 3 plus 2 * 1 bytes ends at 5, past the four bytes of group 0.
    spec.frames = {{3, 0, 0, 2, 1}};
    EXPECT_EQ(frame_error(spec),
              "invalid or unsupported packed SPR frame: FrameOutsideGroup { offset: 3, bytes: 2, group_bytes: 4 }");
    // Offset 2 plus two bytes ends exactly at 4, and a frame may reach the end of its group.
    spec.frames = {{2, 0, 0, 2, 1}};
    Sprite ok = build(spec);
    auto d = SpriteDecoder::create(ok.layout, ok.remap);
    EXPECT_TRUE(sprite_frame::decode_frame(*d, 0));

    // A group that fails to decode reports the group error's own text.
    spec.groups[0].stream = {1, 2, 3, 99, 0x80, 0x00};
    spec.frames = {{0, 0, 0, 1, 1}};
    EXPECT_EQ(
        frame_error(spec),
        "invalid or unsupported packed SPR group: StoredIndexOutsideProfile { offset: 3, index: 99, maximum: 80 }");
}

}  // namespace
}  // namespace kx::formats
