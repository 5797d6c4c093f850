/*
 * Feeds the cheat typing buffer one byte at a time and checks when a word opens, when it is lost
 * and which number a submit returns. The submit byte goes through push like the letters, so the
 * buffer's state follows from the order of the bytes alone. Two adjacent asterisks open a word,
 * and submitting or losing it leaves the length at zero.
 */
#include "kx/sim/cheat_codes.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

// Returns the result of the last push only, and 0 for empty text; the tests send the submit byte
// themselves.
std::uint8_t type(CheatTyping& typing, std::string_view text) {
    std::uint8_t last = 0;
    for (char c : text) last = typing.push(static_cast<std::uint8_t>(c));
    return last;
}

std::uint32_t hash_of(std::string_view text) {
    return cheat_hash(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(CheatWords, HashOfShortInputs) {
    // The values agree with h * 8 + byte starting from 0: 97 * 8 + 98 = 874, then 874 * 8 + 99 =
    // 7091 = 0x1BB3.
    EXPECT_EQ(hash_of("abc"), 0x00001BB3u);
    EXPECT_EQ(hash_of("**"), 0x0000017Au);
    EXPECT_EQ(hash_of(""), 0u);
}

TEST(CheatWords, EveryWordSelectsItsCheat) {
    constexpr std::array<std::string_view, 7> words{"**greenhills", "**kelboparty",  "**thunderrun", "**puffpuff",
                                                    "**springheel", "**featherfall", "**softlanding"};
    for (std::size_t i = 0; i < words.size(); ++i) {
        CheatTyping typing;
        type(typing, words[i]);
        EXPECT_TRUE(typing.word_open());
        // The result is the word's position counted from 1, because 0 already means no match.
        EXPECT_EQ(typing.push(kCheatSubmit), i + 1) << words[i];
        EXPECT_EQ(typing.length(), 0u);
    }
    // Whatever came before the opening "**" is dropped.
    CheatTyping typing;
    type(typing, "zzz**puffpuff");
    EXPECT_EQ(typing.push(kCheatSubmit), 4);
}

TEST(CheatWords, OpeningAWord) {
    CheatTyping a;
    type(a, "x**");
    EXPECT_TRUE(a.word_open());
    EXPECT_EQ(a.length(), 2u);

    CheatTyping b;
    // The asterisks must be adjacent: the y between them keeps the word closed, yet all three
    // bytes stay buffered.
    type(b, "*y*");
    EXPECT_FALSE(b.word_open());
    EXPECT_EQ(b.length(), 3u);

    // Inside an open word '*' is a letter like any other.
    CheatTyping c;
    type(c, "**a**");
    EXPECT_TRUE(c.word_open());
    EXPECT_EQ(c.length(), 5u);
}

TEST(CheatWords, ADigitLosesTheWord) {
    CheatTyping typing;
    type(typing, "**kelbo");
    EXPECT_EQ(typing.push('7'), 0);
    EXPECT_FALSE(typing.word_open());
    EXPECT_EQ(typing.length(), 0u);
    type(typing, "**kelboparty");
    EXPECT_EQ(typing.push(kCheatSubmit), 2);
    // Upper case and space lose it too.
    for (char c : {'K', ' ', '\t'}) {
        type(typing, "**kelbo");
        typing.push(static_cast<std::uint8_t>(c));
        EXPECT_EQ(typing.length(), 0u);
    }
}

TEST(CheatWords, NoMatchAndEmptySubmit) {
    CheatTyping typing;
    EXPECT_EQ(typing.push(kCheatSubmit), 0);
    type(typing, "**nothing");
    EXPECT_EQ(typing.push(kCheatSubmit), 0);
    EXPECT_EQ(typing.length(), 0u);
    EXPECT_FALSE(typing.word_open());
}

TEST(CheatWords, BufferLimit) {
    CheatTyping typing;
    type(typing, "**");
    // 2 asterisks and 61 letters make 63, the longest input the buffer holds.
    for (int i = 0; i < 61; ++i) typing.push('a');
    EXPECT_EQ(typing.length(), 63u);
    EXPECT_TRUE(typing.word_open());
    EXPECT_EQ(typing.push('a'), 0);  // the 64th empties the buffer
    EXPECT_EQ(typing.length(), 0u);
    type(typing, "**");
    for (int i = 0; i < 61; ++i) typing.push('a');
    typing.push('*');  // an asterisk in an open word follows the same rule
    EXPECT_EQ(typing.length(), 0u);
}

}  // namespace
}  // namespace kx::sim
