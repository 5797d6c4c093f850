/*
 * Tests reading fixed 412-byte team records and pools of up to 100 of them. `TeamRecord::parse`
 * checks the length alone; a name without a NUL is reported later, by the accessor that reads it,
 * so one bad name does not spoil the others. Names are views into the caller's bytes, which must
 * outlive the record. Each error is compared as a value, and many also by their text.
 */
#include "kx/formats/team.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/team.hpp"

namespace kx::formats {
namespace {

using testkit::TeamRecordFields;
using testkit::write_team_pool;
using testkit::write_team_record;

// Copies the bytes into a string, so names compare with literals and print as text when a check
// fails.
std::string team_text(Bytes b) { return {b.begin(), b.end()}; }

TEST(TeamRecord, ReadsNamesAndComputerSetting) {
    TeamRecordFields fields;
    fields.filler = 0x77;  // uninterpreted bytes must not leak into names
    fields.cpu_word = 0x12345603;
    const auto bytes = write_team_record(fields);
    const auto record = TeamRecord::parse(bytes);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(team_text(*record->team_name()), "Red Team");
    EXPECT_EQ(team_text(*record->speech_bank()), "English");
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(team_text(*record->kelbo_name(k)), fields.kelbo_names[k]);
    // The low byte of 0x12345603 is 3; the upper three bytes have no effect.
    EXPECT_EQ(record->negated_cpu_low_byte(), -3);
    EXPECT_EQ(record->bytes().size(), 412u);
}

TEST(TeamRecord, NameFieldBounds) {
    TeamRecordFields fields;
    // The longest names that still leave room for a NUL in windows of 66, 36 and 20 bytes. An
    // empty name is valid and has size 0.
    fields.team_name = std::string(65, 'T');
    fields.speech_bank = std::string(35, 'S');
    fields.kelbo_names[7] = std::string(19, 'K');
    fields.kelbo_names[0] = "";
    auto bytes = write_team_record(fields);
    auto record = TeamRecord::parse(bytes);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->team_name()->size(), 65u);
    EXPECT_EQ(record->speech_bank()->size(), 35u);
    EXPECT_EQ(record->kelbo_name(7)->size(), 19u);
    EXPECT_EQ(record->kelbo_name(0)->size(), 0u);
    // Kelbo 7 is the field at 244..263, directly before the uninterpreted run.
    EXPECT_EQ(record->kelbo_name(7)->data(), bytes.data() + 244);

    fields.team_name = std::string(66, 'T');
    fields.speech_bank = std::string(36, 'S');
    fields.kelbo_names[3] = std::string(20, 'K');
    // This replaces the buffer the old record points into, so the record has to be parsed again
    // before it is used.
    bytes = write_team_record(fields);
    record = TeamRecord::parse(bytes);
    // Three names now lack a NUL, and the parse still succeeds.
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->team_name().error(), TeamError::unterminated(TeamField::team_name()));
    EXPECT_EQ(to_string(record->team_name().error()), "Team TeamName has no NUL in its bounded byte window.");
    EXPECT_EQ(record->speech_bank().error(), TeamError::unterminated(TeamField::speech_bank()));
    EXPECT_EQ(to_string(record->kelbo_name(3).error()), "Team KelboName(3) has no NUL in its bounded byte window.");
    EXPECT_EQ(debug_form(record->kelbo_name(3).error()), "Unterminated { field: KelboName(3) }");
}

TEST(TeamRecord, KelboIndexCheckedBeforeReading) {
    const auto bytes = write_team_record({});
    const auto record = TeamRecord::parse(bytes);
    ASSERT_TRUE(record.has_value());
    // Slot 7 ends at 263, so an unchecked index 8 would read the uninterpreted bytes from 264 on
    // as a name.
    const auto e = record->kelbo_name(8).error();
    EXPECT_EQ(e, TeamError::kelbo_name_index(8));
    EXPECT_EQ(to_string(e), "Kelbo name index 8 is outside the eight proved slots.");
}

TEST(TeamRecord, CpuLowByteNegated) {
    // The byte counts as 0 to 255 and is negated in a wider type: 0xFF gives -255, not 1, and 0x80
    // gives -128.
    for (auto [word, expected] : {std::pair{0x0u, 0}, {0xFFu, -255}, {0xFFFFFF00u, 0}, {0x80u, -128}}) {
        TeamRecordFields fields;
        fields.cpu_word = word;
        const auto bytes = write_team_record(fields);
        EXPECT_EQ(TeamRecord::parse(bytes)->negated_cpu_low_byte(), expected) << word;
    }
}

TEST(TeamRecord, RecordLengthAndTrailingBytes) {
    auto bytes = write_team_record({});
    bytes.pop_back();
    EXPECT_EQ(TeamRecord::parse(bytes).error(), TeamError::record_length(411));
    EXPECT_EQ(to_string(TeamRecord::parse(bytes).error()), "Team record requires 412 bytes; received 411.");
    // Three bytes on top of 411 make 414, two more than a record. `parse` refuses them, while
    // `parse_prefix` returns them as the remainder.
    bytes.push_back(0);
    bytes.push_back(0);
    bytes.push_back(0);
    EXPECT_EQ(TeamRecord::parse(bytes).error(), TeamError::trailing_bytes(2));
    EXPECT_EQ(to_string(TeamRecord::parse(bytes).error()), "Team record has 2 unexplained trailing bytes.");
    const auto prefix = TeamRecord::parse_prefix(bytes);
    ASSERT_TRUE(prefix.has_value());
    EXPECT_EQ(prefix->second.size(), 2u);
}

TEST(TeamPool, CountsAndBounds) {
    std::vector<TeamRecordFields> teams(100);
    // A name in the last record shows that index 99 reaches the right 412 bytes, those from 40,788
    // on.
    teams[99].team_name = "Last";
    auto pool_bytes = write_team_pool(teams);
    ASSERT_EQ(pool_bytes.size(), 41200u);
    const auto pool = TeamPool::parse(pool_bytes);
    ASSERT_TRUE(pool.has_value());
    EXPECT_EQ(pool->size(), 100u);
    EXPECT_EQ(team_text(*pool->record(99)->team_name()), "Last");
    // The first index past the end; the error carries the index and then the record count.
    EXPECT_EQ(pool->record(100).error(), TeamError::record_index(100, 100));
    EXPECT_EQ(to_string(pool->record(100).error()), "Team record index 100 is outside 100 stored records.");

    // Empty input is a valid pool with no records.
    EXPECT_EQ(TeamPool::parse({})->size(), 0u);

    teams.emplace_back();
    pool_bytes = write_team_pool(teams);
    ASSERT_EQ(pool_bytes.size(), 41612u);
    EXPECT_EQ(TeamPool::parse(pool_bytes).error(), TeamError::too_many_records(101));
    EXPECT_EQ(to_string(TeamPool::parse(pool_bytes).error()), "Team pool has 101 records; supported maximum is 100.");

    auto one = write_team_record({});
    // 413 bytes are one full record and one byte over; the error counts the bytes left over.
    one.push_back(0);
    EXPECT_EQ(TeamPool::parse(one).error(), TeamError::partial_record(1));
    EXPECT_EQ(to_string(TeamPool::parse(one).error()), "Team pool has a partial 1-byte final record.");
}

}  // namespace
}  // namespace kx::formats
