/*
 * Checks how an Encoder writes the dry words into a caller's buffer. Every word carries its own
 * number, so the bytes show the order in which words were written. A failed call must leave both
 * buffer and position as they were.
 */
#include "kx/sim/session_encoding.hpp"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

namespace kx::sim::session_encoding {
namespace {

// Repeats the word number in all four bytes, so word 14 becomes 0x0E0E0E0E and its low byte
// identifies it.
std::array<std::uint32_t, kDryWordCount> numbered_words() {
    std::array<std::uint32_t, kDryWordCount> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint32_t>(kFirstDryWord + i) * 0x01010101u;
    return words;
}

TEST(SessionEncoding, WritesDryWordsInCanonicalOrder) {
    std::vector<std::uint8_t> buffer(4 + kDryWordsBytes, 0xEE);
    Encoder encoder(buffer, 4);
    const auto words = numbered_words();
    ASSERT_TRUE(encoder.encode_dry_words(words).has_value());
    EXPECT_EQ(encoder.position(), buffer.size());

    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < kDryWordCount; ++i) order.push_back(base::load_u32le(&buffer[4 + 4 * i]) & 0xFF);
    std::vector<std::uint32_t> expected;
    // Two pairs are moved out of numeric order: 14 and 15 follow 28, and 12 and 13 follow 38.
    for (std::uint32_t w = 16; w <= 28; ++w) expected.push_back(w);
    expected.insert(expected.end(), {14, 15});
    for (std::uint32_t w = 29; w <= 38; ++w) expected.push_back(w);
    expected.insert(expected.end(), {12, 13});
    for (std::uint32_t w = 39; w <= 50; ++w) expected.push_back(w);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(order[13], 14u);  // x comes fourteenth
    EXPECT_EQ(buffer[0], 0xEE);
}

TEST(SessionEncoding, ShortBufferFailsAndWritesNothing) {
    std::vector<std::uint8_t> buffer(kDryWordsBytes + 9, 0xEE);
    Encoder encoder(buffer, 10);  // 155 bytes free
    const auto result = encoder.encode_dry_words(numbered_words());
    ASSERT_FALSE(result.has_value());
    // The end needed is 10 + 156 = 166, one byte more than the buffer's 165.
    EXPECT_EQ(result.error(), (EncodeError{EncodeError::Kind::Short, 10, 10 + kDryWordsBytes, buffer.size()}));
    EXPECT_EQ(encoder.position(), 10u);
    for (auto b : buffer) EXPECT_EQ(b, 0xEE);
}

TEST(SessionEncoding, PositionNearAddressLimitIsOverflow) {
    std::vector<std::uint8_t> buffer(16);
    // Adding 156 bytes here would wrap the end position round to 55, so the sum itself must be
    // checked before it is compared with the buffer size.
    Encoder encoder(buffer, SIZE_MAX - 100);
    const auto result = encoder.encode_dry_words(numbered_words());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, EncodeError::Kind::Overflow);
}

}  // namespace
}  // namespace kx::sim::session_encoding
