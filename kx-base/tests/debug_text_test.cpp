#include "kx/base/debug_text.hpp"

#include <gtest/gtest.h>

#include "kx/base/utf8.hpp"

#include <vector>

namespace kx::base {
namespace {

TEST(DebugText, QuotesAndEscapes) {
    EXPECT_EQ(debug_quoted("Data/Gfx/Gfx.dir"), "\"Data/Gfx/Gfx.dir\"");
    EXPECT_EQ(debug_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(debug_quoted(std::string_view("\n\r\t\0'", 5)), "\"\\n\\r\\t\\0'\"");
    EXPECT_EQ(debug_quoted("\x01\x7f"), "\"\\u{1}\\u{7f}\"");
    EXPECT_EQ(debug_quoted("\xC2\x81 \xC2\xA0"), "\"\\u{81} \\u{a0}\"");   // C1 control, no-break space
    EXPECT_EQ(debug_quoted("\xE2\x80\x8B"), "\"\\u{200b}\"");             // zero-width space (format)
    EXPECT_EQ(debug_quoted("\xC3\xA9\xE2\x82\xAC"), "\"\xC3\xA9\xE2\x82\xAC\"");  // é €
    EXPECT_EQ(debug_quoted("\xFF"), "\"\xEF\xBF\xBD\"");                  // malformed → U+FFFD
}

TEST(DebugText, Characters) {
    EXPECT_EQ(debug_char(U'a'), "'a'");
    EXPECT_EQ(debug_char(U'\''), "'\\''");
    EXPECT_EQ(debug_char(U'"'), "'\"'");
    EXPECT_EQ(debug_char(U'\u0081'), "'\\u{81}'");
    EXPECT_EQ(debug_char(U'\U0001F600'), "'\xF0\x9F\x98\x80'");
}

TEST(Utf8, StepsAndRejectsMalformed) {
    std::string s;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) utf8_append(s, c);
    EXPECT_EQ(s.size(), 1u + 2 + 3 + 4);
    EXPECT_EQ(utf8_length(s), 4u);
    EXPECT_TRUE(utf8_valid(s));
    std::size_t pos = 1;
    EXPECT_EQ(utf8_next(s, pos), U'\u00E9');
    EXPECT_EQ(pos, 3u);
    for (std::string_view bad : {"\xC0\x80", "\xE0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        EXPECT_FALSE(utf8_valid(bad)) << bad.size();
    }
    EXPECT_TRUE(utf8_valid("\xEF\xBF\xBD"));
    EXPECT_FALSE(utf8_valid("\xE2\x82"));
    // Lossy stepping consumes the maximal valid prefix of a broken sequence.
    auto steps = [](std::string_view t) {
        std::vector<std::size_t> out;
        for (std::size_t p = 0; p < t.size();) {
            const std::size_t s = p;
            utf8_next(t, p);
            out.push_back(p - s);
        }
        return out;
    };
    EXPECT_EQ(steps("\xE2\x82" "a"), (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(steps("\xF0\x9F\x98" "a"), (std::vector<std::size_t>{3, 1}));
    EXPECT_EQ(steps("\xE0\x80\x80"), (std::vector<std::size_t>{1, 1, 1}));  // overlong lead alone
    EXPECT_EQ(steps("\xED\xA0\x80"), (std::vector<std::size_t>{1, 1, 1}));  // surrogate
    EXPECT_EQ(steps("\xC0\xAF"), (std::vector<std::size_t>{1, 1}));
}

}  // namespace
}  // namespace kx::base
