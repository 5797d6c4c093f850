#include "kx/client/team_library/narrow_display.hpp"

#include <gtest/gtest.h>

namespace kx::client::team_library {
namespace {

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
    for (const auto& c : cases) EXPECT_EQ(display_narrow(c.bytes), c.text) << c.text;
}

}  // namespace
}  // namespace kx::client::team_library
