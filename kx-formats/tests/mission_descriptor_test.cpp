/*
 * Checks the parser for key=value mission descriptors against text made by the testkit writer.
 * Most tests start from the valid default text, change one line or append bytes, and compare the
 * debug form of the resulting error. The parser checks size and character encoding, matches each
 * line to a known field or comment, reads a short number, and reports fields that are absent. A
 * parsed descriptor points into the caller's text, so that text must outlive any use of its text
 * member.
 */
#include "kx/formats/mission_descriptor.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/mission_descriptor.hpp"

namespace kx::formats {
namespace {

using testkit::MissionDescriptorFields;
using testkit::write_mission_descriptor;

Bytes text_bytes(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::expected<MissionDescriptor, DescriptorError> parse_descriptor(std::string_view text) {
    return MissionDescriptor::parse(text_bytes(text));
}

// Folds both outcomes into one string, so that an unexpected success shows up as "parsed" in a
// failed comparison.
std::string descriptor_error(std::string_view text) {
    const auto d = parse_descriptor(text);
    return d ? std::string("parsed") : debug_form(d.error());
}

// The default descriptor with one line replaced (by key).
std::string with_line(std::string_view key, std::string_view line) {
    std::string text = write_mission_descriptor();
    // Finds the first occurrence of the key followed by '='. The key must be in the default text:
    // otherwise at is npos and replace throws.
    const std::size_t at = text.find(std::string(key) + "=");
    const std::size_t end = text.find('\n', at);
    // The newline at end is kept, so an empty replacement leaves a blank line and the other lines
    // stay as they were.
    return text.replace(at, end - at, line);
}

TEST(MissionDescriptor, ParsesAllFields) {
    const std::string text = write_mission_descriptor();
    const auto d = parse_descriptor(text);
    ASSERT_TRUE(d.has_value()) << debug_form(d.error());
    EXPECT_EQ(d->values, MissionDescriptorFields{}.values);
    EXPECT_EQ(d->value(MissionField::RoundTime), 120u);
    EXPECT_EQ(d->value(MissionField::Oildrums), 2u);
    // Same address, not just equal content: the descriptor refers to the input and holds no copy.
    EXPECT_EQ(d->text.data(), text.data());
}

TEST(MissionDescriptor, LinesInAnyOrderWithCommentsAndCrLf) {
    MissionDescriptorFields fields;
    fields.line_end = "\r\n";
    std::string text = write_mission_descriptor(fields);
    // Move the first line to the end and add blank, comment and padded lines.
    const std::size_t first = text.find("\r\n") + 2;
    text = "*/ a comment /*\r\n\r\n   \t\r\n" + text.substr(first) + "  " + text.substr(0, first - 2) + "  \r\n";
    const auto d = parse_descriptor(text);
    ASSERT_TRUE(d.has_value()) << debug_form(d.error());
    EXPECT_EQ(d->values, fields.values);
}

TEST(MissionDescriptor, RecordRules) {
    EXPECT_EQ(descriptor_error(with_line("turn_time", "turn_time =30")), "UnknownRecord");
    EXPECT_EQ(descriptor_error(with_line("turn_time", "turn_time 30")), "UnknownRecord");
    EXPECT_EQ(descriptor_error(with_line("turn_time", "Turn_time=30")), "UnknownRecord");
    EXPECT_EQ(descriptor_error(with_line("turn_time", "*/ unterminated comment")), "UnknownRecord");
    // The added line is valid by itself; only the repeated key is refused.
    EXPECT_EQ(descriptor_error(write_mission_descriptor() + "turn_time=30\n"), "DuplicateField(\"turn_time\")");
    EXPECT_EQ(to_string(parse_descriptor(write_mission_descriptor() + "turn_time=30\n").error()),
              "unsupported mission descriptor: DuplicateField(\"turn_time\")");
}

TEST(MissionDescriptor, ValuesAndRemarks) {
    struct Case {
        std::string_view line;
        std::string expected;  // value, or the error's debug form
    };
    const Case cases[] = {
        {"mine_count=4", "4"},
        {"mine_count=4 *\\ four mines \\*", "4"},
        {"mine_count=4*\\\\*", "4"},
        {"mine_count=4 *\\ four mines", "InvalidField(\"mine_count\")"},
        {"mine_count=4 *\\*", "InvalidField(\"mine_count\")"},
        {"mine_count=four", "InvalidField(\"mine_count\")"},
        {"mine_count=", "InvalidField(\"mine_count\")"},
        {"mine_count=-4", "InvalidField(\"mine_count\")"},
        {"mine_count=4 5", "InvalidField(\"mine_count\")"},
        {"mine_count=120", "120"},
        {"mine_count= 120", "12"},  // only three characters are read
        {"mine_count=\t\t7", "7"},
        {"mine_count=   7", "0"},  // the window holds whitespace only
        {"mine_count=1234", "123"},
        {"mine_count=007", "7"},
    };
    for (const Case& c : cases) {
        const auto d = parse_descriptor(with_line("mine_count", c.line));
        // Read only the values from d here: its text refers to the temporary string from
        // with_line, which ended with the statement above.
        const std::string got = d ? std::to_string(d->value(MissionField::MineCount)) : debug_form(d.error());
        EXPECT_EQ(got, c.expected) << c.line;
    }
}

TEST(MissionDescriptor, MissingFieldInFieldOrder) {
    std::string text = with_line("Oildrums", "");
    EXPECT_EQ(descriptor_error(text), "MissingField(\"Oildrums\")");
    text = with_line("Oildrums", "");
    // Empties the first line as well, so two fields are missing. The error names round_time, which
    // comes earlier in field order than Oildrums.
    text = text.replace(0, text.find('\n'), "");
    EXPECT_EQ(descriptor_error(text), "MissingField(\"round_time\")");
}

TEST(MissionDescriptor, SizeAndEncoding) {
    EXPECT_EQ(descriptor_error(""), "Size");
    std::string text = write_mission_descriptor();
    // Pads with newlines to exactly 1023 bytes, the longest text accepted; blank lines add no
    // records. The default text must be no longer than that, or the unsigned subtraction wraps.
    const std::string padded = text + std::string(1023 - text.size(), '\n');
    EXPECT_TRUE(parse_descriptor(padded).has_value());
    EXPECT_EQ(descriptor_error(padded + "\n"), "Size");

    // Built with a count because a "\0" literal would append nothing.
    EXPECT_EQ(descriptor_error(text + std::string(1, '\0')), "Encoding");
    EXPECT_EQ(descriptor_error(text + "\x1B"), "Encoding");
    EXPECT_EQ(descriptor_error(text + "\x80"), "Encoding");
    EXPECT_EQ(descriptor_error(text + "\f"), "Encoding");
    // 0x7F passes the encoding check and is then an unknown record.
    EXPECT_EQ(descriptor_error(text + "\x7F"), "UnknownRecord");
}

}  // namespace
}  // namespace kx::formats
