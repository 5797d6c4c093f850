/*
 * Checks the parsers for legacy terrain records, for their run-length coded thumbnails and for the
 * library file that holds five such records. A record has two modes, five generator words, four
 * names and a flag that selects either a thumbnail or a one-bit mask. The tests build fields with
 * the testkit writers, break one rule at a time and check which error wins. Parsed records refer
 * to the input bytes, so the buffers stay alive while the records are read.
 */
#include "kx/formats/legacy_terrain.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/testkit/legacy_terrain.hpp"

namespace kx::formats {
namespace {

using testkit::LegacyTerrainFields;
using testkit::RleRun;
using testkit::write_legacy_terrain;
using testkit::write_rle_thumbnail;
using testkit::write_start_terrain_library;
using testkit::write_uniform_thumbnail;
using LegacyKind = LegacyTerrainError::Kind;

// Returns a default error after recording the failure if the record parses, so the caller can go
// on with its own checks.
LegacyTerrainError record_error(const std::vector<std::uint8_t>& bytes) {
    const auto record = LegacyTerrainRecord::parse(bytes);
    EXPECT_FALSE(record.has_value());
    return record ? LegacyTerrainError{} : record.error();
}

// Wraps the runs in a record whose other fields keep their valid defaults, so the error can only
// come from the thumbnail.
LegacyTerrainError thumbnail_error(const std::vector<RleRun>& runs) {
    LegacyTerrainFields fields;
    fields.thumbnail = write_rle_thumbnail(runs);
    return record_error(write_legacy_terrain(fields));
}

TEST(LegacyTerrain, SeededThumbnailRecord) {
    LegacyTerrainFields fields;
    fields.modes = {2, 2};
    // 254 characters is the longest name accepted; FieldRules shows 255 being refused.
    fields.names[1] = std::string(254, 'n');
    // A literal run, then fills to 1160 in total.
    std::vector<RleRun> runs = {{false, 4, {1, 2, 3, 4}}};
    for (int i = 0; i < 9; ++i) runs.push_back({true, 127, {0xAA}});
    // The four literal bytes and nine fills of 127 make 1147, so the last fill covers the
    // remaining 13.
    runs.push_back({true, 1160 - 4 - 9 * 127, {0x55}});
    fields.thumbnail = write_rle_thumbnail(runs);
    const auto bytes = write_legacy_terrain(fields);

    const auto record = LegacyTerrainRecord::parse(bytes);
    ASSERT_TRUE(record.has_value()) << debug_form(record.error());
    EXPECT_EQ(record->modes, (std::array<std::uint8_t, 2>{2, 2}));
    EXPECT_EQ(record->generator_words, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(std::string(record->names[0].begin(), record->names[0].end()), "Alpha");
    EXPECT_EQ(record->names[1].size(), 254u);
    EXPECT_EQ(std::string(record->names[3].begin(), record->names[3].end()), "Delta");
    const auto* seeded = std::get_if<SeededThumbnail>(&record->graphic);
    ASSERT_NE(seeded, nullptr);
    // The view covers the whole block, including the two length words in front of the runs.
    EXPECT_EQ(seeded->thumbnail.bytes().size(), fields.thumbnail.size());
    // Decoding returns the pixels directly with no error to check, as parse has already refused
    // runs that do not add up to 1160.
    const auto pixels = seeded->thumbnail.decode();
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[3], 4);
    EXPECT_EQ(pixels[4], 0xAA);
    // The nine fills end at index 4 + 1143 - 1 = 1146; index 1159 is the last pixel.
    EXPECT_EQ(pixels[4 + 9 * 127 - 1], 0xAA);
    EXPECT_EQ(pixels[1159], 0x55);
}

TEST(LegacyTerrain, TenFillsDecodeTo1160) {
    const auto block = write_uniform_thumbnail(0x3C);
    const auto thumbnail = RleThumbnail::parse(block);
    ASSERT_TRUE(thumbnail.has_value());
    // Only the run bytes are counted, not the length words: 20 bytes are ten fills of two bytes
    // each.
    EXPECT_EQ(thumbnail->runs().size(), 20u);
    const auto pixels = thumbnail->decode();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0x3C; }));
}

TEST(LegacyTerrain, EmbeddedMaskRecord) {
    LegacyTerrainFields fields;
    // Flag 1 selects the mask, flag 0 the thumbnail.
    fields.graphic_flag = 1;
    const auto bytes = write_legacy_terrain(fields);
    const auto record = LegacyTerrainRecord::parse(bytes);
    ASSERT_TRUE(record.has_value()) << debug_form(record.error());
    const auto* mask = std::get_if<EmbeddedMask>(&record->graphic);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->width, 1920);
    EXPECT_EQ(mask->height, 696);
    // One bit per pixel: 1920 * 696 / 8 = 167040 bytes.
    EXPECT_EQ(mask->packed.size(), 167040u);
    // The mask is the last field, so its view must end exactly where the input ends.
    EXPECT_EQ(mask->packed.data() + mask->packed.size(), bytes.data() + bytes.size());

    fields.mask_height = 695;
    EXPECT_EQ(debug_form(record_error(write_legacy_terrain(fields))),
              "UnsupportedDimensions { width: 1920, height: 695 }");
    // The height is put back first, because wrong dimensions would hide the missing mask byte.
    fields.mask_height = 696;
    fields.mask.assign(167039, 0);
    EXPECT_EQ(record_error(write_legacy_terrain(fields)).kind, LegacyKind::Truncated);
}

TEST(LegacyTerrain, FieldRules) {
    LegacyTerrainFields fields;
    // Both modes are out of range, and the first is the one reported. The next case has a valid
    // first mode, so the second is reported.
    fields.modes = {3, 9};
    EXPECT_EQ(debug_form(record_error(write_legacy_terrain(fields))), "UnsupportedMode(3)");
    fields.modes = {0, 7};
    EXPECT_EQ(debug_form(record_error(write_legacy_terrain(fields))), "UnsupportedMode(7)");

    fields = {};
    fields.names[2] = std::string(255, 'x');
    EXPECT_EQ(debug_form(record_error(write_legacy_terrain(fields))), "UnsupportedStringLength");

    // The flag is judged only after names 3 and 4 have been read.
    fields = {};
    fields.graphic_flag = 2;
    auto bytes = write_legacy_terrain(fields);
    EXPECT_EQ(to_string(record_error(bytes)), "invalid or unsupported legacy terrain import: UnsupportedMaskFlag(2)");
    bytes.pop_back();  // inside name 4
    EXPECT_EQ(record_error(bytes).kind, LegacyKind::Truncated);

    // The two mode bytes are valid, so the read stops at the first generator word, which needs 4
    // bytes and finds 3.
    EXPECT_EQ(debug_form(record_error({1, 1, 0, 0, 0})),
              "Truncated(Truncated { offset: 2, requested: 4, remaining: 3 })");
    EXPECT_EQ(debug_form(record_error({1})), "Truncated(Truncated { offset: 1, requested: 1, remaining: 0 })");
}

TEST(LegacyTerrain, ThumbnailRules) {
    // A stream that decodes to too few pixels is a length error, here 127 instead of 1160, and so
    // is an empty one.
    EXPECT_EQ(thumbnail_error({{true, 127, {1}}}).kind, LegacyKind::ThumbnailLength);
    EXPECT_EQ(thumbnail_error({}).kind, LegacyKind::ThumbnailLength);
    // A run of zero length is refused as a run, before the total matters.
    EXPECT_EQ(thumbnail_error({{true, 0, {1}}}).kind, LegacyKind::InvalidRun);
    // Ten fills of 116 reach exactly 1160, so the single extra pixel runs past the end. Going over
    // is an invalid run, whereas falling short is a length error.
    std::vector<RleRun> over(10, RleRun{true, 116, {1}});
    over.push_back({true, 1, {1}});
    EXPECT_EQ(thumbnail_error(over).kind, LegacyKind::InvalidRun);

    // A literal run cut short: the stream ends inside its bytes.
    LegacyTerrainFields fields;
    // The run announces 5 literal bytes but carries 2, and they are the last bytes of the record.
    auto block = write_rle_thumbnail({{false, 5, {1, 2}}});
    fields.thumbnail = block;
    auto bytes = write_legacy_terrain(fields);
    const auto e = record_error(bytes);
    ASSERT_EQ(e.kind, LegacyKind::Truncated);
    EXPECT_EQ(e.truncated.requested, 5u);
    EXPECT_EQ(e.truncated.remaining, 2u);
    EXPECT_EQ(e.truncated.offset, bytes.size() - 2);  // counted from the record's start

    // A decoded-length word other than 1160, and a stream length that
    // disagrees with the block.
    block = write_uniform_thumbnail(0);
    // The block starts with the stream length at offset 0 and the decoded length at offset 4, both
    // little-endian.
    base::store_u32le(block.data() + 4, 1161);
    fields.thumbnail = block;
    EXPECT_EQ(record_error(write_legacy_terrain(fields)).kind, LegacyKind::ThumbnailLength);
    block = write_uniform_thumbnail(0);
    // The uniform block really holds 20 run bytes, so 19 disagrees with it by one.
    base::store_u32le(block.data(), 19);
    fields.thumbnail = block;
    EXPECT_EQ(record_error(write_legacy_terrain(fields)).kind, LegacyKind::ThumbnailLength);

    // Three bytes cannot hold even the first length word.
    EXPECT_EQ(RleThumbnail::parse(std::vector<std::uint8_t>{20, 0, 0}).error().kind, LegacyKind::Truncated);
}

TEST(LegacyTerrain, BlockLengthBoundAndVisibleWindow) {
    LegacyTerrainFields fields;
    auto bytes = write_legacy_terrain(fields);
    // The block-length word sits just before the thumbnail block.
    const std::size_t length_at = bytes.size() - write_uniform_thumbnail(0).size() - 4;
    // One more than 256 KiB, the largest block length allowed.
    base::store_u32le(bytes.data() + length_at, 262145);
    EXPECT_EQ(record_error(bytes).kind, LegacyKind::Size);

    // A block that fits the bound but reaches past the first 256 KiB of input
    // is a short read, even though the input holds the bytes.
    base::store_u32le(bytes.data() + length_at, 262144);
    bytes.resize(length_at + 4 + 262144, 0);
    const auto e = record_error(bytes);
    ASSERT_EQ(e.kind, LegacyKind::Truncated);
    // Only what is left of the 262144-byte window after the block-length word counts as remaining,
    // not the bytes the input still holds beyond it.
    EXPECT_EQ(e.truncated.remaining, 262144 - (length_at + 4));
}

TEST(LegacyTerrain, PrefixAndTrailingBytes) {
    auto bytes = write_legacy_terrain({});
    const std::size_t size = bytes.size();
    bytes.push_back(9);
    bytes.push_back(8);
    const auto prefix = LegacyTerrainRecord::parse_prefix(bytes);
    ASSERT_TRUE(prefix.has_value());
    EXPECT_EQ(prefix->second.size(), 2u);
    // The rest starts right where the written record ended, so parse_prefix does not depend on the
    // record filling its input.
    EXPECT_EQ(prefix->second.data(), bytes.data() + size);
    EXPECT_EQ(debug_form(record_error(bytes)), "TrailingBytes(2)");
}

TEST(StartTerrainLibrary, FiveRecords) {
    std::vector<std::vector<std::uint8_t>> records;
    for (std::uint32_t i = 0; i < 5; ++i) {
        LegacyTerrainFields fields;
        // Gives each record a different first word, 100 to 104, so the check below proves that the
        // order is kept.
        fields.generator_words[0] = 100 + i;
        // The third record carries a mask and is much longer than the others, so each record's
        // start has to be found by parsing the one before it.
        fields.graphic_flag = i == 2 ? 1 : 0;
        records.push_back(write_legacy_terrain(fields));
    }
    auto bytes = write_start_terrain_library(records);
    const auto library = StartTerrainLibrary::parse(bytes);
    ASSERT_TRUE(library.has_value()) << debug_form(library.error());
    ASSERT_EQ(library->records.size(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(library->records[i].generator_words[0], 100 + i);
    EXPECT_TRUE(std::holds_alternative<EmbeddedMask>(library->records[2].graphic));

    // The library takes exactly five records: with four the fifth read runs short, and with six
    // the last one is left over as trailing bytes.
    auto four = records;
    four.pop_back();
    EXPECT_EQ(StartTerrainLibrary::parse(write_start_terrain_library(four)).error().kind, LegacyKind::Truncated);
    auto six = records;
    six.push_back(records[0]);
    EXPECT_EQ(StartTerrainLibrary::parse(write_start_terrain_library(six)).error().kind, LegacyKind::TrailingBytes);
    EXPECT_EQ(StartTerrainLibrary::parse(write_start_terrain_library(six)).error().count, records[0].size());

    auto header = bytes;
    // The file starts with a 2-byte word, 340 when valid, followed by a 4-byte length that must
    // equal the size of the whole file. Being off by one in either is a header error.
    base::store_u16le(header.data(), 341);
    EXPECT_EQ(StartTerrainLibrary::parse(header).error().kind, LegacyKind::StartHeader);
    auto length = bytes;
    base::store_u32le(length.data() + 2, static_cast<std::uint32_t>(bytes.size() - 1));
    EXPECT_EQ(StartTerrainLibrary::parse(length).error().kind, LegacyKind::StartHeader);

    // The values are offset, requested and remaining: one byte is there where the first word needs
    // two.
    EXPECT_EQ(StartTerrainLibrary::parse(std::vector<std::uint8_t>{0x54}).error(),
              LegacyTerrainError::short_read(Truncated{0, 2, 1}));
    // 0x54, 0x01 reads as 340, so the first word passes and the length field at offset 2 finds one
    // byte of four.
    EXPECT_EQ(StartTerrainLibrary::parse(std::vector<std::uint8_t>{0x54, 0x01, 0}).error(),
              LegacyTerrainError::short_read(Truncated{2, 4, 1}));
    // Zeros would fail the header check too, so this error shows that the file size is judged
    // before the header.
    EXPECT_EQ(StartTerrainLibrary::parse(std::vector<std::uint8_t>(1310727, 0)).error().kind, LegacyKind::Size);
}

}  // namespace
}  // namespace kx::formats
