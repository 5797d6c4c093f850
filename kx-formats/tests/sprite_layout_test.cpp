/*
 * Checks how a sprite record's body is cut into its group table, fixed fields, frame table and
 * blob, and how bad input is reported. Records are built in memory with the testkit writer and
 * parsed into a `SpriteEnvelope`, which `SpriteLayout` then splits under a profile. The results
 * are views into the record's bytes, so the vector has to stay alive while table or blob bytes are
 * read. Offsets in the truncation errors count from the start of the body, not of the record.
 */
#include "kx/formats/sprite_layout.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/sprite.hpp"

namespace kx::formats {
namespace {

using testkit::SpriteSpec;

// Keeps the writer's header, name and palette but swaps in a hand-made body, so a test can end the
// body at an exact byte. The declared length has to be rewritten after the swap, or the envelope
// would be refused before the layout parser is reached.
std::vector<std::uint8_t> sprite_with_body(std::uint16_t marker, std::uint16_t count, std::vector<std::uint8_t> body) {
    SpriteSpec spec;
    spec.marker = marker;
    spec.palette_count = count;
    auto s = testkit::write_sprite_layout(spec);
    s.bytes.resize(s.body_offset);
    s.bytes.insert(s.bytes.end(), body.begin(), body.end());
    const auto n = static_cast<std::uint32_t>(s.bytes.size());
    // Low byte first: a 300-byte record (0x12C) stores 2C 01 00 00 at offsets 4 to 7.
    for (int i = 0; i < 4; ++i) s.bytes[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    return s.bytes;
}

std::expected<SpriteLayout, SpriteLayoutError> layout_of(const std::vector<std::uint8_t>& bytes, SpriteProfile p) {
    auto envelope = SpriteEnvelope::parse_with_profile(bytes, p);
    // `EXPECT_TRUE`, because gtest's fatal `ASSERT_*` macros do not compile in a function that
    // returns a value.
    EXPECT_TRUE(envelope) << envelope.error().to_string();
    return SpriteLayout::parse_with_profile(*envelope, p);
}

TEST(SpriteLayout, SplitsAPackedBody) {
    SpriteSpec spec;
    spec.groups = {{{1, 2, 0x80, 0}, 3, 0}, {{0x80, 0}, 0, 0}};
    spec.header_word = 0xDEADBEEF;
    spec.flags = 3;
    spec.box_width = 31;
    spec.box_height = 20;
    spec.frames = {{0, -1, -2, 1, 1}, {1u << 24, 0, 0, 0, 0}};
    spec.blob_tail = {9};
    const auto s = testkit::write_sprite_layout(spec);
    auto layout = layout_of(s.bytes, SpriteProfile::Packed80);
    ASSERT_TRUE(layout) << layout.error().to_string();
    EXPECT_EQ(layout->group_count, 2);
    EXPECT_EQ(layout->group_table.size(), 24u);
    EXPECT_EQ(layout->header_word, 0xDEADBEEFu);
    EXPECT_EQ(layout->flags, 3);
    EXPECT_EQ(layout->box_width, 31);
    EXPECT_EQ(layout->box_height, 20);
    EXPECT_EQ(layout->frame_count, 2);
    EXPECT_EQ(layout->frame_table.size(), 24u);
    // Two group streams of 4 and 2 bytes, then the 1-byte tail.
    EXPECT_EQ(layout->blob.size(), 4u + 2 + 1);
    // Counted from the start of the record, as the pointer comparison below shows.
    EXPECT_EQ(layout->blob_offset, s.blob_offset);
    EXPECT_EQ(layout->blob.data(), s.bytes.data() + s.blob_offset);
    const auto d = read_frame_descriptor(layout->frame_table, 0);
    EXPECT_EQ(d.left, -1);
    EXPECT_EQ(d.top, -2);
}

TEST(SpriteLayout, UnpackedBodyHasNoGroupTable) {
    SpriteSpec spec;
    spec.marker = 0x8008;
    spec.palette_count = 32;
    spec.packed = false;
    spec.frames = {{0, 0, 0, 4, 1}};
    spec.blob_tail = {1, 2, 3, 4};
    const auto s = testkit::write_sprite_layout(spec);
    auto layout = layout_of(s.bytes, SpriteProfile::ThemeUnpacked32);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->group_count, 0);
    EXPECT_TRUE(layout->group_table.empty());
    EXPECT_EQ(layout->blob.size(), 4u);
    EXPECT_EQ(layout->blob_offset, s.blob_offset);
}

TEST(SpriteLayout, ZeroFramesAndEmptyBlob) {
    // Fourteen bytes are the smallest packed body: a 2-byte group count plus 12 bytes of fixed
    // fields that end in the frame count. The record is a temporary, gone after this statement, so
    // the checks read a count and a view's emptiness but no blob bytes.
    auto layout =
        layout_of(sprite_with_body(0xC008, 80, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), SpriteProfile::Packed80);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->frame_count, 0);
    EXPECT_TRUE(layout->blob.empty());
}

TEST(SpriteLayout, ShortBodies) {
    auto packed = layout_of(sprite_with_body(0xC008, 80, {1}), SpriteProfile::Packed80);
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error().to_string(),
              "invalid or unsupported SPR metadata: Truncated(Truncated { offset: 0, requested: 2, remaining: 1 })");
    auto unpacked = layout_of(sprite_with_body(0x8008, 80, {1, 2, 3}), SpriteProfile::ThemeUnpacked80);
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(debug_form(unpacked.error()), "Truncated(Truncated { offset: 0, requested: 4, remaining: 3 })");
    // A group table longer than the body.
    auto table = layout_of(sprite_with_body(0xC008, 80, {2, 0, 1, 2, 3}), SpriteProfile::Packed80);
    ASSERT_FALSE(table);
    // Group count 2 at 12 bytes an entry asks for 24 bytes after the 2-byte count.
    EXPECT_EQ(debug_form(table.error()), "Truncated(Truncated { offset: 2, requested: 24, remaining: 3 })");
    // A frame table longer than the body.
    auto frames = layout_of(sprite_with_body(0x8008, 80, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5}),
                            SpriteProfile::ThemeUnpacked80);
    ASSERT_FALSE(frames);
    // The frame count 1 is in bytes 10 and 11, so its 12-byte entry starts at 12, where one byte
    // is left.
    EXPECT_EQ(debug_form(frames.error()), "Truncated(Truncated { offset: 12, requested: 12, remaining: 1 })");
}

// An envelope's fields can be changed after parsing, so the layout parser has to test them again
// instead of relying on the earlier parse.
TEST(SpriteLayout, RechecksTheEnvelope) {
    const auto bytes = sprite_with_body(0xC008, 80, std::vector<std::uint8_t>(14, 0));
    const SpriteEnvelope good = *SpriteEnvelope::parse(bytes);
    auto other = SpriteLayout::parse_with_profile(good, SpriteProfile::Packed16);
    ASSERT_FALSE(other);
    EXPECT_EQ(debug_form(other.error()), "UnsupportedProfile { marker: 49160, palette_entry_count: 80 }");

    // Applies one change to a fresh copy of the good envelope, so the cases do not affect each
    // other.
    auto with = [&](auto change) {
        SpriteEnvelope e = good;
        change(e);
        auto r = SpriteLayout::parse_with_profile(e, SpriteProfile::Packed80);
        return r ? std::string("ok") : debug_form(r.error());
    };
    EXPECT_EQ(with([](SpriteEnvelope&) {}), "ok");
    // One byte over the 4 MiB limit. This length also disagrees with the other fields, so the case
    // pins that the size check comes first.
    EXPECT_EQ(with([](SpriteEnvelope& e) { e.record_length = 4'194'305; }), "RecordTooLarge(4194305)");
    EXPECT_EQ(with([](SpriteEnvelope& e) { e.body = e.body.first(0); }), "InconsistentEnvelope");
    EXPECT_EQ(with([](SpriteEnvelope& e) { e.palette = e.palette.first(3); }), "InconsistentEnvelope");
    EXPECT_EQ(with([](SpriteEnvelope& e) { e.body_offset += 1; }), "InconsistentEnvelope");
    EXPECT_EQ(with([](SpriteEnvelope& e) { e.record_length -= 1; }), "InconsistentEnvelope");
    EXPECT_EQ(with([](SpriteEnvelope& e) { e.name = e.body.first(1); }), "InconsistentEnvelope");  // holds a 0 byte
}

}  // namespace
}  // namespace kx::formats
