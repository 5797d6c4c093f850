/*
 * Checks the UTF-8 helpers on characters of one to four bytes and on malformed input. The first
 * test covers appending, counting, validating and stepping, where each step moves the position
 * past what it consumed, so a loop over broken text still ends. The second covers cutting text to
 * a byte limit.
 */
#include "kx/base/utf8.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kx::base {
namespace {

TEST(Utf8, StepsAndRejectsMalformed) {
    std::string s;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) utf8_append(s, c);
    EXPECT_EQ(s.size(), 1u + 2 + 3 + 4);
    EXPECT_EQ(utf8_length(s), 4u);
    EXPECT_TRUE(utf8_valid(s));
    // Byte 1 follows the single byte of "a", so stepping over the two-byte U+00E9 ends at 1 + 2 =
    // 3.
    std::size_t pos = 1;
    EXPECT_EQ(utf8_next(s, pos), U'\u00E9');
    EXPECT_EQ(pos, 3u);
    // In order: an overlong NUL, an overlong start cut short, the surrogate U+D800, U+110000 just
    // past the last code point, and a continuation byte with no lead.
    for (std::string_view bad : {"\xC0\x80", "\xE0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        EXPECT_FALSE(utf8_valid(bad)) << bad.size();
    }
    // U+FFFD written out in the input is valid text, so a validator may not treat decoding to it
    // as a sign of failure.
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
    EXPECT_EQ(steps("\xE2\x82"
                    "a"),
              (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(steps("\xF0\x9F\x98"
                    "a"),
              (std::vector<std::size_t>{3, 1}));
    // After E0 a second byte has to lie in A0 to BF, so the first 80 already breaks the sequence.
    EXPECT_EQ(steps("\xE0\x80\x80"), (std::vector<std::size_t>{1, 1, 1}));  // overlong lead alone
    EXPECT_EQ(steps("\xED\xA0\x80"), (std::vector<std::size_t>{1, 1, 1}));  // surrogate
    EXPECT_EQ(steps("\xC0\xAF"), (std::vector<std::size_t>{1, 1}));
}

TEST(Utf8, PrefixEndsOnACharacterBoundary) {
    struct Case {
        std::string_view text;
        std::size_t limit;
        std::string_view prefix;
    };
    const Case cases[] = {
        {"a\xE2\x82\xAC", 4, "a\xE2\x82\xAC"},  // fits
        {"a\xE2\x82\xAC", 3, "a"},              // inside the euro sign
        {"a\xE2\x82\xAC", 1, "a"},
        {"\xF0\x9F\x98\x80"
         "b",
         3, ""},  // inside the first character
        {"ab", 0, ""},
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},  // not UTF-8: cut where it stands
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.limit), c.prefix) << c.limit;
}

}  // namespace
}  // namespace kx::base
