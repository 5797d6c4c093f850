// The named terrain library file: its exact empty size, the name rule and
// case-insensitive uniqueness, name order, the count, the file checksum
// before every record, and the size stop while encoding. Files are written
// in the file's own layout so that each shows one fault.
#include "kx/client/terrain_editor/library.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "terrain_fixtures.hpp"

namespace kx::client::terrain_editor {
namespace {

using Record = std::shared_ptr<const std::vector<std::uint8_t>>;

// The variant 0 record is encoded once and kept, since most tests want only some valid record;
// other variants are encoded on each call. The caller gets its own copy either way.
Record valid_record(std::uint32_t variant = 0) {
    static const std::vector<std::uint8_t> first = *TerrainSave::encode(testing::landscape_document(0));
    if (variant == 0) return std::make_shared<const std::vector<std::uint8_t>>(first);
    return std::make_shared<const std::vector<std::uint8_t>>(*TerrainSave::encode(testing::landscape_document(variant)));
}

// The file's layout written directly: count as given, then the entries.
std::vector<std::uint8_t> raw_library(const std::vector<LibraryEntry>& entries, std::optional<std::uint16_t> count = {}) {
    // Eight bytes of magic, a 32-bit version and a 16-bit count make a 14-byte header. The entries
    // are written in the order given and unchecked, so a test can store bad names, duplicates or
    // an unsorted list under a matching checksum.
    std::vector<std::uint8_t> out{'K', 'X', 'T', 'L', 'I', 'B', 0x1A, 0x00};
    base::put_u32le(out, 1);
    // A count given by the test replaces the real one without adding or dropping entries.
    base::put_u16le(out, count.value_or(static_cast<std::uint16_t>(entries.size())));
    for (const LibraryEntry& e : entries) {
        // The name length is a single byte, so a name passed here must not exceed 255 bytes.
        out.push_back(static_cast<std::uint8_t>(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        base::put_u32le(out, static_cast<std::uint32_t>(e.record->size()));
        out.insert(out.end(), e.record->begin(), e.record->end());
    }
    base::put_bytes(out, base::Sha256::digest(out));
    return out;
}

TEST(TerrainLibrary, EmptyLibraryIsFortySixBytesAndRoundTrips) {
    auto bytes = Library::encode({});
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), 46u);
    EXPECT_EQ(*bytes, raw_library({}));
    auto back = Library::decode(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->entries.empty());
}

TEST(TerrainLibrary, NameRule) {
    // The cases pin the rule from both sides: 32 characters pass and 33 fail, a digit may come
    // first but a space may not, a trailing space is allowed, and a hyphen or a non-ASCII letter
    // is refused.
    const std::pair<std::string, bool> cases[] = {
        {"Alps", true},          {"9 lives", true},      {"Alps ", true},  {std::string(32, 'a'), true},
        {std::string(33, 'a'), false}, {" Alps", false}, {"", false},      {"Caf\xC3\xA9", false},
        {"a-b", false},          {"Z", true},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(valid_terrain_name(name), valid) << '"' << name << '"';
    const std::vector<LibraryEntry> entries{{"Alps", valid_record()}};
    // The lookup ignores case but not the trailing space, so "Alps " counts as a different name.
    EXPECT_TRUE(library_has_name(entries, "aLPS"));
    EXPECT_FALSE(library_has_name(entries, "Alps "));
}

TEST(TerrainLibrary, DecodesInNameOrderAndRefusesDuplicatesByCase) {
    const Record a = valid_record(0);
    const Record b = valid_record(1);
    // The entries are stored out of order, and the two spellings of alpha differ by a trailing
    // space, so they are not duplicates. The shorter one sorts first.
    auto sorted = Library::decode(raw_library({{"beta", a}, {"Alpha", b}, {"alpha ", a}}));
    ASSERT_TRUE(sorted) << sorted.error();
    ASSERT_EQ(sorted->entries.size(), 3u);
    EXPECT_EQ(sorted->entries[0].name, "Alpha");
    // Alpha was stored second with a record of its own, so this shows that records move with their
    // names when the entries are sorted.
    EXPECT_EQ(*sorted->entries[0].record, *b);
    EXPECT_EQ(sorted->entries[1].name, "alpha ");
    EXPECT_EQ(sorted->entries[2].name, "beta");

    // "Caf\xC3\xA9" is well-formed UTF-8 and fails on the name rule, while "Bad\xFF" is not UTF-8
    // and gets a message of its own.
    const std::pair<std::vector<LibraryEntry>, const char*> refused[] = {
        {{{"Alps", a}, {"ALPS", a}}, "The terrain library has an invalid or duplicate name."},
        {{{" Alps", a}}, "The terrain library has an invalid or duplicate name."},
        {{{"Caf\xC3\xA9", a}}, "The terrain library has an invalid or duplicate name."},
        {{{"Bad\xFF", a}}, "Invalid terrain name."},
    };
    for (const auto& [entries, text] : refused) {
        auto r = Library::decode(raw_library(entries));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), text);
    }
}

TEST(TerrainLibrary, EncodeThenDecodeKeepsEveryRecord) {
    // The names are already in order, so the file can be compared byte for byte with the one
    // written by hand.
    const std::vector<LibraryEntry> entries{{"Alps", valid_record(0)}, {"Zebra 2", valid_record(2)}};
    auto bytes = Library::encode(entries);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, raw_library(entries));
    auto back = Library::decode(*bytes);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->entries.size(), 2u);
    EXPECT_EQ(*back->entries[1].record, *entries[1].record);
}

TEST(TerrainLibrary, TheBodyStepsAreTheFileLessItsChecksum) {
    const std::vector<LibraryEntry> entries{{"Zebra", valid_record(0)}, {"alps", valid_record(0)}};
    const auto file = *Library::encode(entries);
    const auto body = *Library::encode_body(entries);
    ASSERT_EQ(body.size() + 32, file.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin()));
    // decode_body takes the record check from its caller. This one decodes the record in full,
    // drops the document and passes on only the error text.
    const auto check = [](std::span<const std::uint8_t> record) -> std::expected<void, std::string> {
        if (auto d = TerrainSave::decode(record); !d) return std::unexpected(d.error());
        return {};
    };
    auto read = Library::decode_body(body, check);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->entries.size(), 2u);
    // Plain byte order would put "Zebra" first, since 'Z' is 0x5A and 'a' is 0x61; the order
    // ignores case.
    EXPECT_EQ(read->entries[0].name, "alps");
    // 13 bytes is one short of the 14-byte header, the least a body can be.
    EXPECT_EQ(Library::decode_body(std::vector<std::uint8_t>(13), check).error(),
              "The terrain library is truncated or exceeds 32 MiB.");
    auto trailing = body;
    trailing.push_back(0);
    EXPECT_EQ(Library::decode_body(trailing, check).error(), "The terrain library has trailing bytes.");
}

TEST(TerrainLibrary, RefusesCountsChecksumsAndFramingFirstFailureFirst) {
    const Record a = valid_record();
    std::vector<std::uint8_t> flipped = raw_library({{"Alps", a}});
    // Skips the header (14), the name length (1), "Alps" (4) and the record length (4) to land
    // 1,000 bytes into the record.
    flipped[14 + 1 + 4 + 4 + 1000] ^= 0x10;  // inside the record; the file checksum no longer matches
    // Works on a copy, because the bytes behind a are const and shared with the other cases.
    std::vector<std::uint8_t> bad_record = *a;
    bad_record[500] ^= 0x10;  // the record's own checksum fails, the library's is rewritten
    std::vector<std::uint8_t> bad_magic = raw_library({});
    // Offset 8 is the low byte of the version, so the file now claims version 2. The checksum is
    // rewritten below so that decoding gets that far.
    bad_magic[8] = 2;
    bad_magic.resize(bad_magic.size() - 32);
    base::put_bytes(bad_magic, base::Sha256::digest(bad_magic));
    std::vector<std::uint8_t> trailing = raw_library({});
    trailing.resize(trailing.size() - 32);
    trailing.push_back(0);
    base::put_bytes(trailing, base::Sha256::digest(trailing));

    // 45 bytes is one short of an empty library. A count of 65 is refused as too many although one
    // entry follows, so the count is checked before the entries are read; a count of 3 is allowed
    // and fails when the third entry is missing.
    const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
        {std::vector<std::uint8_t>(45, 0), "The terrain library is truncated or exceeds 32 MiB."},
        {flipped, "The terrain library checksum is invalid."},
        {raw_library({{"Alps", std::make_shared<const std::vector<std::uint8_t>>(bad_record)}}),
         "Saved terrain checksum does not match. Previous terrain retained."},
        {bad_magic, "The terrain library format is unsupported; saved data was retained."},
        {raw_library({{"Alps", a}}, 65), "The terrain library contains too many entries."},
        {raw_library({{"Alps", a}, {"Beta", a}}, 3), "The terrain library contains a truncated entry."},
        {trailing, "The terrain library has trailing bytes."},
    };
    for (const auto& [bytes, text] : cases) {
        auto r = Library::decode(bytes);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error(), text);
    }
}

TEST(TerrainLibrary, EncodingStopsAtTheBoundEvenBeforeSmallEntries) {
    // Encoding does not decode records, so plain byte blocks show the bound.
    const auto block = std::make_shared<const std::vector<std::uint8_t>>(20u << 20, 0);
    const auto small = std::make_shared<const std::vector<std::uint8_t>>(10, 0);
    // Two blocks of 20 MiB pass the 32 MiB bound at the second entry. The ten bytes after them
    // would fit by themselves, but must not turn the refusal into a success.
    const std::vector<LibraryEntry> over{{"a", block}, {"b", block}, {"c", small}};
    auto r = Library::encode(over);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The user terrain library exceeds 32 MiB.");
    // Exactly at the limit before the checksum still fits: 14 + (1 + 1 + 4) + R = 33,554,400.
    const auto fits = std::make_shared<const std::vector<std::uint8_t>>(33'554'400u - 20u, 0);
    auto at = Library::encode(std::vector<LibraryEntry>{{"a", fits}});
    ASSERT_TRUE(at) << at.error();
    // The body of 33,554,400 bytes and the 32-byte checksum come to exactly 32 MiB.
    EXPECT_EQ(at->size(), 33'554'432u);
}

}  // namespace
}  // namespace kx::client::terrain_editor
