/*
 * Pins how strings and single characters are quoted: the active quote mark, backslashes, control
 * and invisible characters are escaped, while printable text beyond ASCII stays as its UTF-8
 * bytes.
 */
#include "kx/base/debug_text.hpp"

#include <gtest/gtest.h>

namespace kx::base {
namespace {

TEST(DebugText, QuotesAndEscapes) {
    EXPECT_EQ(debug_quoted("Data/Gfx/Gfx.dir"), "\"Data/Gfx/Gfx.dir\"");
    EXPECT_EQ(debug_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // The length is given because the text holds a NUL, where a plain literal would end early.
    EXPECT_EQ(debug_quoted(std::string_view("\n\r\t\0'", 5)), "\"\\n\\r\\t\\0'\"");
    EXPECT_EQ(debug_quoted("\x01\x7f"), "\"\\u{1}\\u{7f}\"");
    EXPECT_EQ(debug_quoted("\xC2\x81 \xC2\xA0"), "\"\\u{81} \\u{a0}\"");          // C1 control, no-break space
    EXPECT_EQ(debug_quoted("\xE2\x80\x8B"), "\"\\u{200b}\"");                     // zero-width space (format)
    EXPECT_EQ(debug_quoted("\xC3\xA9\xE2\x82\xAC"), "\"\xC3\xA9\xE2\x82\xAC\"");  // é €
    EXPECT_EQ(debug_quoted("\xFF"), "\"\xEF\xBF\xBD\"");                          // malformed → U+FFFD
}

TEST(DebugText, Characters) {
    EXPECT_EQ(debug_char(U'a'), "'a'");
    EXPECT_EQ(debug_char(U'\''), "'\\''");
    // Only the enclosing kind of quote is escaped, so a double quote stays bare here.
    EXPECT_EQ(debug_char(U'"'), "'\"'");
    EXPECT_EQ(debug_char(U'\u0081'), "'\\u{81}'");
    EXPECT_EQ(debug_char(U'\U0001F600'), "'\xF0\x9F\x98\x80'");
}

}  // namespace
}  // namespace kx::base
