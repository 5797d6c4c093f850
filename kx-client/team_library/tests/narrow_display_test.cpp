#include "kx/client/team_library/narrow_display.hpp"

#include <gtest/gtest.h>

namespace kx::client::team_library {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(NarrowDisplayTest, PrintableBytesDecodeAndTheRestAreEscaped) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{'R', 'e', 'd'}, "Red"},
        {{'a', '\\', 'b'}, "a\\\\b"},        // a backslash doubles
        {{0xE9, 0x80, 0x9F}, "é€Ÿ"},         // Windows-1252 beyond ASCII
        {{0x81, 'x', 0x9D}, "\\x81x\\x9D"},  // undefined in Windows-1252
        {{0x01, 0x1F, 0x7F, ' '}, "\\x01\\x1F\\x7F "},
        {{0xA0}, "\u00A0"},  // the first character past the control range
        {{'{', '}', '%'}, "{}%"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_narrow(c.bytes), c.text) << c.text;
        // Typing the shown text back is an exact inverse.
        EXPECT_EQ(narrow_from_display(display_narrow(c.bytes)), c.bytes) << c.text;
    }
}

TEST(NarrowDisplayTest, TypedEscapesResolveOrAreRefusedWithTheirText) {
    const std::string bad_escape = "Use \\\\ for a backslash or \\xHH for a narrow byte.";
    const std::string bad_hex = "Use \\xHH for an original narrow byte.";
    const std::string too_long = "A team field exceeds 32 Windows-1252 bytes.";
    const struct {
        std::string text;
        std::expected<Bytes, std::string> result;
    } cases[] = {
        {"\\x41", Bytes{0x41}},
        {"\\xff\\xA0", Bytes{0xFF, 0xA0}},
        {"\\x00", Bytes{0x00}},  // resolved here; the field rules refuse it
        {"é", Bytes{0xE9}},
        {"\\", std::unexpected(bad_escape)},
        {"a\\n", std::unexpected(bad_escape)},
        {"\\X41", std::unexpected(bad_escape)},  // only the lower-case x
        {"\\x4", std::unexpected(bad_hex)},
        {"\\x4g", std::unexpected(bad_hex)},
        {std::string(32, 'a'), Bytes(32, 'a')},
        {std::string(33, 'a'), std::unexpected(too_long)},
        // 32 bytes after escapes even though the text is longer.
        {[] {
             std::string s;
             for (int i = 0; i < 32; ++i) s += "\\x41";
             return s;
         }(),
         Bytes(32, 0x41)},
        {std::string(129, 'a'), std::unexpected(too_long)},  // over 128 bytes of text
        {"\xE2\x82\xAC", Bytes{0x80}},                       // the euro sign
    };
    for (const auto& c : cases) EXPECT_EQ(narrow_from_display(c.text), c.result) << c.text;

    auto outside = narrow_from_display("\xE2\x98\x83");  // a snowman has no Windows-1252 byte
    ASSERT_FALSE(outside);
    EXPECT_TRUE(outside.error().starts_with("Team fields use Windows-1252 or \\xHH: ")) << outside.error();
}

}  // namespace
}  // namespace kx::client::team_library
