/*
 * Checks the parser for a directory file made of 348-byte records, at most 200 of them. Parsing
 * judges only the file's length; the label and host are examined when a record is asked for them,
 * so a damaged field does not stop the file from opening. Records refer to bytes inside the file
 * buffer, which must outlive them. The last test covers turning raw host bytes into text fit for
 * display.
 */
#include "kx/formats/internet_directory.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/internet_directory.hpp"

namespace kx::formats {
namespace {

using testkit::InternetRecordFields;
using testkit::write_internet_directory;
using DirectoryKind = InternetDirectoryError::Kind;

std::string text(Bytes b) { return {b.begin(), b.end()}; }

TEST(InternetDirectory, ReadsLabelsAndHosts) {
    // 32 characters are the longest label that still leaves room for its NUL, and an empty host is
    // valid.
    const auto file =
        write_internet_directory({{"Games", "games.example.org", 0x41}, {std::string(32, 'L'), "", 0x42}});
    const auto directory = InternetDirectory::parse(file);
    ASSERT_TRUE(directory.has_value());
    ASSERT_EQ(directory->size(), 2u);
    EXPECT_EQ(text(*directory->record(0)->label_bytes()), "Games");
    EXPECT_EQ(text(*directory->record(0)->host_bytes()), "games.example.org");
    EXPECT_EQ(directory->record(1)->label_bytes()->size(), 32u);
    EXPECT_TRUE(directory->record(1)->host_bytes()->empty());
    // The second record starts one record length into the file and is a view, not a copy.
    EXPECT_EQ(directory->record(1)->bytes().data(), file.data() + 348);

    const auto outside = directory->record(2).error();
    EXPECT_EQ(outside.kind, DirectoryKind::RecordIndex);
    EXPECT_EQ(to_string(outside), "Internet directory record 2 is outside 2 stored records.");
}

TEST(InternetDirectory, UnterminatedFields) {
    // 33 and 49 characters fill the two windows completely, leaving no NUL in either.
    const auto file = write_internet_directory({{std::string(33, 'L'), std::string(49, 'h')}});
    // The directory is a temporary that ends with this statement; the record stays usable because
    // its bytes belong to file.
    const auto record = InternetDirectory::parse(file)->record(0);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(to_string(record->label_bytes().error()),
              "Internet directory Label has no NUL in its bounded byte window.");
    EXPECT_EQ(to_string(record->host_bytes().error()),
              "Internet directory Host has no NUL in its bounded byte window.");
    EXPECT_EQ(debug_form(record->host_bytes().error()), "Unterminated { field: Host }");

    // 48 host bytes fit with their zero.
    const auto fits = write_internet_directory({{"x", std::string(48, 'h')}});
    EXPECT_EQ(InternetDirectory::parse(fits)->record(0)->host_bytes()->size(), 48u);
}

TEST(InternetDirectory, FileLengthRules) {
    EXPECT_EQ(InternetDirectory::parse({})->size(), 0u);
    std::vector<std::uint8_t> file(348 * 200, 0);
    EXPECT_EQ(InternetDirectory::parse(file)->size(), 200u);
    file.resize(348 * 201);
    const auto many = InternetDirectory::parse(file).error();
    EXPECT_EQ(debug_form(many), "TooManyRecords { count: 201, maximum: 200 }");
    EXPECT_EQ(to_string(many), "Internet directory has 201 records; supported maximum is 200.");
    // 349 = 348 + 1, so one byte is left over after a whole record.
    file.resize(349);
    const auto partial = InternetDirectory::parse(file).error();
    EXPECT_EQ(partial.kind, DirectoryKind::PartialRecord);
    EXPECT_EQ(partial.bytes, 1u);
    EXPECT_EQ(to_string(partial), "Internet directory has a partial 1-byte final record.");
}

TEST(InternetDirectory, DisplayTextEscapesControls) {
    // Control bytes, the backslash and 0x7F are escaped. The high bytes read as Windows-1252: 0x80
    // becomes the euro sign and 0xE9 an accented e, while 0x81, which has no character there, and
    // 0xA0, a no-break space, are escaped.
    const std::vector<std::uint8_t> host = {'a', '\n', 'b', 0x1B, '\\', 0x80, 0x81, 0xE9, 0xA0, 0x7F};
    EXPECT_EQ(escaped_display_text(host), "a\\x0Ab\\x1B\\\\\xE2\x82\xAC\\x81\xC3\xA9\\xA0\\x7F");
    EXPECT_EQ(escaped_display_text(std::vector<std::uint8_t>{'h', '.', 'o', 'r', 'g'}), "h.org");
}

}  // namespace
}  // namespace kx::formats
