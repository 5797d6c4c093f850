/*
 * Checks how slots are given to colours, how a registry becomes an 8-bit colour table, and how
 * stored pixel bytes are rewritten through a compact table. Colours enter a PaletteRegistry
 * through take, which claims a chosen slot, or register_color, which picks one, and
 * Rgb8Palette::from_registry then reads the result. CompactIndexRemap stands apart from that path:
 * it is built from a table of slots and edits a byte buffer in place. Several tests also check
 * what a refused call leaves untouched.
 */
#include "kx/formats/palette.hpp"

#include <gtest/gtest.h>

#include "kx/formats/palette_display.hpp"
#include "kx/formats/palette_registry.hpp"

namespace kx::formats {
namespace {

TEST(PaletteRegistry, SingleSlotRange) {
    // Both ends belong to the range, so 5 through 5 holds one slot. The repeated colour still gets
    // slot 5 once the range is full, because an equal colour needs no free slot.
    auto r = PaletteRegistry::create(5, 5);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->changed());
    EXPECT_EQ(r->register_color({1, 2, 3}), 5);
    EXPECT_TRUE(r->changed());
    EXPECT_EQ(r->register_color({1, 2, 3}), 5);
    EXPECT_EQ(r->register_color({1, 2, 4}), std::nullopt);
    EXPECT_EQ(r->order(), std::vector<std::uint8_t>{5});
}

TEST(PaletteRegistry, HandsOutFromTheTopAndReusesEqualColours) {
    auto r = PaletteRegistry::create(1, 255);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->register_color({10, 0, 0}), 255);
    EXPECT_EQ(r->register_color({20, 0, 0}), 254);
    EXPECT_EQ(r->register_color({10, 0, 0}), 255);
    EXPECT_EQ(r->register_color({30, 0, 0}), 253);
    // Three colours are in so far, and 252 new ones bring the total to 255, the size of the range
    // 1 through 255.
    for (int i = 0; i < 252; ++i) ASSERT_TRUE(r->register_color({static_cast<std::uint16_t>(100 + i), 1, 1}));
    EXPECT_EQ(r->register_color({0, 0, 0}), std::nullopt);  // range exhausted, slot 0 never handed out
    EXPECT_EQ(r->order().size(), 255u);

    const auto table = Rgb8Palette::from_registry(*r);
    EXPECT_FALSE(table.entries[0]);
    ASSERT_TRUE(table.entries[254]);
    EXPECT_EQ(*table.entries[254], (Rgb8{20, 0, 0}));
}

TEST(PaletteRegistry, TakenSlotsAreReusedAndSkipped) {
    auto r = PaletteRegistry::create(1, 255);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->take(255, {10, 0, 0}));
    EXPECT_TRUE(r->take(7, {20, 0, 0}));
    EXPECT_FALSE(r->take(7, {30, 0, 0}));  // already taken
    EXPECT_FALSE(r->take(0, {30, 0, 0}));  // outside the range
    // Taking slots does not mark the registry as changed, whereas registering a new colour does.
    EXPECT_FALSE(r->changed());
    EXPECT_EQ(r->register_color({20, 0, 0}), 7);    // an equal colour keeps its slot
    EXPECT_EQ(r->register_color({40, 0, 0}), 254);  // a new one skips the taken top slot
    // Slots are listed in the order they came into use, not by number, and reusing slot 7 adds no
    // second entry.
    EXPECT_EQ(r->order(), (std::vector<std::uint8_t>{255, 7, 254}));
}

TEST(PaletteRegistry, FullRangeAndReversedRange) {
    auto full = PaletteRegistry::create(0, 255);
    ASSERT_TRUE(full);
    // Colour 0 gets slot 255 and colour 255 gets slot 0, so slot 0 is handed out when the range
    // includes it. The counter is an int because a byte could not reach 256.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(full->register_color({static_cast<std::uint16_t>(i), 0, 0}), 255 - i);
    EXPECT_EQ(full->register_color({999, 0, 0}), std::nullopt);

    auto reversed = PaletteRegistry::create(9, 8);
    ASSERT_FALSE(reversed);
    EXPECT_EQ(reversed.error(), (PaletteRangeError{9, 8}));
    EXPECT_EQ(reversed.error().to_string(),
              "Palette range 9 through 8 is reversed; the first slot must not exceed the last slot.");
}

TEST(PaletteDisplay, KeepsTheLowByteOfEachChannel) {
    auto r = PaletteRegistry::create(0, 0);
    // Channels are cut to their low byte, not clamped: 0x102 becomes 0x02, where clamping would
    // give 0xFF.
    ASSERT_TRUE(r->register_color({0x1FF, 0x102, 0x03}));
    const auto table = Rgb8Palette::from_registry(*r);
    EXPECT_EQ(*table.entries[0], (Rgb8{0xFF, 0x02, 0x03}));
}

TEST(CompactIndexRemap, MapsNonzeroValuesAndKeepsTransparency) {
    // Stored value v is looked up at table[v - 1], so 1 gives 7 and 2 gives 9. Value 0 has no
    // entry and stays 0.
    const std::uint8_t table[] = {7, 9};
    auto remap = CompactIndexRemap::from_table(table);
    ASSERT_TRUE(remap);
    std::vector<std::uint8_t> bytes = {0, 1, 2};
    ASSERT_TRUE(remap->remap_in_place(bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 7, 9}));
}

TEST(CompactIndexRemap, UnmappedIndexLeavesBytesUnchanged) {
    const std::uint8_t table[] = {7};
    auto remap = CompactIndexRemap::from_table(table);
    std::vector<std::uint8_t> bytes = {0, 1, 2};
    auto r = remap->remap_in_place(bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, PaletteRemapError::Kind::UnmappedIndex);
    EXPECT_EQ(r.error().offset, 2u);
    EXPECT_EQ(r.error().index, 2);
    EXPECT_EQ(r.error().entries, 1u);
    EXPECT_EQ(r.error().to_string(), "Stored index 2 at byte 2 has no mapping in a compact palette with 1 entries.");
    EXPECT_EQ(debug_form(r.error()), "UnmappedIndex { offset: 2, index: 2, entries: 1 }");
    // Byte 1 holds a mapped value and is still 1, not 7, so a failed call leaves no partial
    // result.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 1, 2}));
}

// The scan and the lookup work in blocks of 16 and 8 bytes: an unmapped
// value is found, and every byte is mapped, in the whole blocks and in the
// bytes after them alike.
TEST(CompactIndexRemap, EveryLengthAndPositionAroundTheBlocks) {
    std::vector<std::uint8_t> table(5);
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<std::uint8_t>(200 + k);
    const auto remap = CompactIndexRemap::from_table(table).value();
    for (std::size_t length = 1; length <= 40; ++length) {
        std::vector<std::uint8_t> source(length);
        // Values run from 0 to 5, which the five entries cover, so the 6 planted below is the
        // first value without a mapping.
        for (std::size_t i = 0; i < length; ++i) source[i] = static_cast<std::uint8_t>(i % 6);
        std::vector<std::uint8_t> bytes = source;
        ASSERT_TRUE(remap.remap_in_place(bytes)) << length;
        for (std::size_t i = 0; i < length; ++i) {
            ASSERT_EQ(bytes[i], source[i] == 0 ? 0 : 199 + source[i]) << length << " at " << i;
        }
        for (std::size_t bad = 0; bad < length; ++bad) {
            bytes = source;
            bytes[bad] = 6;
            const auto e = remap.remap_in_place(bytes).error();
            EXPECT_EQ(e.offset, bad) << length;
            EXPECT_EQ(e.index, 6u);
            // Putting the old value back lets one comparison show that no other byte was written.
            bytes[bad] = source[bad];
            EXPECT_EQ(bytes, source);
        }
    }
}

TEST(CompactIndexRemap, TableAndByteBounds) {
    std::vector<std::uint8_t> table(255, 1);
    EXPECT_TRUE(CompactIndexRemap::from_table(table));
    table.push_back(1);
    auto too_many = CompactIndexRemap::from_table(table);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().to_string(),
              "Compact palette has 256 mappings; at most 255 nonzero stored indices are supported.");

    auto remap = CompactIndexRemap::from_table(std::vector<std::uint8_t>{3});
    std::vector<std::uint8_t> bytes(16'777'216, 1);
    ASSERT_TRUE(remap->remap_in_place(bytes));
    EXPECT_EQ(bytes.back(), 3);
    bytes.push_back(1);
    // The buffer now holds 3s, which a one-entry table cannot map, yet the length is what gets
    // reported: the size limit takes precedence over unmapped values.
    auto over = remap->remap_in_place(bytes);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().to_string(), "Remapping 16777217 bytes exceeds the per-operation limit of 16777216.");
    EXPECT_EQ(bytes.back(), 1);
}

}  // namespace
}  // namespace kx::formats
