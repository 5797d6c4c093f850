/*
 * Pins the conversion between Windows-1252 bytes and UTF-8 text in both directions, including the
 * exact wording of its errors. Decoding turns bytes into text or reports an undefined byte with
 * its offset; encoding does the reverse and reports the first character without a byte. Both
 * directions share one limit of 65,536 encoded bytes, however long the UTF-8 form is. The
 * round-trip test feeds the output of one direction to the other, so a fault in either shows
 * there.
 */
#include "kx/formats/legacy_text.hpp"

#include <gtest/gtest.h>

#include "kx/base/utf8.hpp"

namespace kx::formats {
namespace {

constexpr std::uint8_t kUndefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool is_undefined(int b) {
    for (auto u : kUndefined) {
        if (u == b) return true;
    }
    return false;
}

TEST(LegacyText, EveryDefinedByteRoundTrips) {
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        const std::vector<std::uint8_t> one = {static_cast<std::uint8_t>(b)};
        auto text = decode_windows1252(one);
        // An undefined byte must be an error and must not decode to the C1 control of the same
        // number. The offset is 0 because the input is this one byte.
        if (is_undefined(b)) {
            ASSERT_FALSE(text) << b;
            EXPECT_EQ(text.error(), LegacyTextError::undefined_byte(static_cast<std::uint8_t>(b), 0));
            continue;
        }
        ASSERT_TRUE(text) << b;
        auto back = encode_windows1252(*text);
        ASSERT_TRUE(back) << b;
        EXPECT_EQ(*back, one);
        ++defined;
    }
    // 256 values less the five in kUndefined. The count fails if a byte is added to or dropped
    // from that list.
    EXPECT_EQ(defined, 251);
}

TEST(LegacyText, PublishedHighTable) {
    const std::vector<std::uint8_t> bytes = {0x80, 0x8A, 0x99, 0x9F, 0xE9};
    auto text = decode_windows1252(bytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "\xE2\x82\xAC\xC5\xA0\xE2\x84\xA2\xC5\xB8\xC3\xA9");  // € Š ™ Ÿ é
    EXPECT_EQ(encode_windows1252("\xE2\x82\xAC").value(), std::vector<std::uint8_t>{0x80});
}

TEST(LegacyText, DecodeFailures) {
    std::vector<std::uint8_t> ascii(65536, 'a');
    EXPECT_TRUE(decode_windows1252(ascii));
    // 65,536 bytes are still accepted; one more is refused.
    ascii.push_back('a');
    EXPECT_EQ(decode_windows1252(ascii).error(), LegacyTextError::too_long());

    // Two undefined bytes: the error names the first, 0x81 at offset 4, and says nothing of 0x8D.
    const std::vector<std::uint8_t> bad = {'a', 'b', 'c', 'd', 0x81, 0x8D};
    auto e = decode_windows1252(bad).error();
    EXPECT_EQ(e, LegacyTextError::undefined_byte(0x81, 4));
    EXPECT_EQ(to_string(e), "Original byte 0x81 at 4 is undefined in Windows-1252; original bytes retained.");
    EXPECT_EQ(to_string(LegacyTextError::undefined_byte(0x8D, 12)),
              "Original byte 0x8D at 12 is undefined in Windows-1252; original bytes retained.");
    // The debug form gives the byte in decimal, 129, where the message has 0x81.
    EXPECT_EQ(debug_form(e), "UndefinedByte { byte: 129, offset: 4 }");
}

TEST(LegacyText, EncodeFailures) {
    // U+0081, a C1 control, has no byte even though 0x81 is in the high range.
    auto c1 = encode_windows1252("ab\xC2\x81").error();
    EXPECT_EQ(c1, LegacyTextError::unrepresentable(0x81, 2));
    EXPECT_EQ(to_string(c1), "Character '\\u{81}' at 2 cannot be represented in Windows-1252; previous text retained.");
    EXPECT_EQ(debug_form(c1), "Unrepresentable { character: '\\u{81}', index: 2 }");

    // The index counts characters, which equals encoded bytes before the failure.
    auto emoji = encode_windows1252("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80").error();
    // The failing character starts at UTF-8 byte 5 (two bytes for é, three for €), yet the index
    // is 2.
    EXPECT_EQ(emoji, LegacyTextError::unrepresentable(0x1F600, 2));
    EXPECT_EQ(to_string(emoji),
              "Character '\xF0\x9F\x98\x80' at 2 cannot be represented in Windows-1252; previous text retained.");

    // Malformed UTF-8 is read as U+FFFD, which has no Windows-1252 byte, so it fails as that
    // character.
    EXPECT_EQ(encode_windows1252("a\xFF").error(), LegacyTextError::unrepresentable(base::kReplacementCharacter, 1));

    std::string letters(65536, 'x');
    EXPECT_EQ(encode_windows1252(letters).value().size(), 65536u);
    letters.push_back('x');
    EXPECT_EQ(encode_windows1252(letters).error(), LegacyTextError::too_long());
    EXPECT_EQ(to_string(LegacyTextError::too_long()), "Legacy text exceeds the 64 KiB encoded-byte limit.");
    EXPECT_EQ(debug_form(LegacyTextError::too_long()), "TooLong");
    // Past the limit the length check wins over the character check.
    std::string long_then_bad(65536, 'x');
    long_then_bad += "\xF0\x9F\x98\x80";
    EXPECT_EQ(encode_windows1252(long_then_bad).error(), LegacyTextError::too_long());
}

TEST(LegacyText, MultiByteTextsWithinLimit) {
    // 65,536 two-byte characters are 131,072 UTF-8 bytes but 65,536 encoded bytes.
    std::string text;
    for (int i = 0; i < 65536; ++i) text += "\xC3\xA9";
    auto bytes = encode_windows1252(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 65536u);
    EXPECT_EQ(decode_windows1252(*bytes).value(), text);
}

}  // namespace
}  // namespace kx::formats
