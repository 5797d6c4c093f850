/*
 * Checks how a GAME record is recognised and cut out of a byte buffer. parse_prefix accepts a
 * record followed by other bytes and returns both parts, while parse insists that nothing follows.
 * Errors are compared as text, which pins the kind of fault and also the offset and byte counts it
 * carries.
 */
#include "kx/formats/game_config.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/testkit/game.hpp"

namespace kx::formats {
namespace {

std::string outcome(const std::vector<std::uint8_t>& bytes) {
    auto split = GameConfigRecord::parse_prefix(bytes);
    if (!split) return to_string(split.error());
    return fmt::format("record {} tail {}", split->record.record.size(), split->tail.size());
}

TEST(GameConfig, HeaderChecksInOrder) {
    const auto good = testkit::game_record();
    const auto prefix = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    auto wrong_signature = good;
    wrong_signature[3] = 'e';
    const std::string p = "invalid or unsupported GAME configuration: ";
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // The checks run as signature at 0, size at 4, layout at 8, then the full 3284 bytes. Each
    // field has to be complete before it is judged, so two bytes give a truncation error and not a
    // wrong signature. Once the header passes, the length error counts from offset 0 again.
    const Case cases[] = {
        {{}, p + "Truncated(Truncated { offset: 0, requested: 4, remaining: 0 })"},
        {prefix(3), p + "Truncated(Truncated { offset: 0, requested: 4, remaining: 3 })"},
        {{'S', 'T'}, p + "Truncated(Truncated { offset: 0, requested: 4, remaining: 2 })"},
        {wrong_signature, p + "WrongSignature"},
        {prefix(7), p + "Truncated(Truncated { offset: 4, requested: 4, remaining: 3 })"},
        // The size is looked at before the layout, and both before the length.
        {testkit::game_record({.size_field = 3283, .layout = 7, .bytes = {}}), p + "UnsupportedLength(3283)"},
        {prefix(11), p + "Truncated(Truncated { offset: 8, requested: 4, remaining: 3 })"},
        {testkit::game_record({.size_field = 3284, .layout = 1281, .bytes = {}}), p + "UnsupportedLayout(1281)"},
        {prefix(12), p + "Truncated(Truncated { offset: 0, requested: 3284, remaining: 12 })"},
        {prefix(3283), p + "Truncated(Truncated { offset: 0, requested: 3284, remaining: 3283 })"},
        {good, "record 3284 tail 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.bytes), c.text);
}

TEST(GameConfig, SplitsTheRecordFromWhatFollows) {
    auto bytes = testkit::game_record({.size_field = 3284, .layout = 1280, .bytes = {{3283, 0x5A}}});
    bytes.resize(3300, 0xEE);
    auto split = GameConfigRecord::parse_prefix(bytes);
    ASSERT_TRUE(split);
    // The record is a view into the caller's buffer, not a copy, so the buffer must outlive it and
    // must not be reallocated. That is why bytes grows to 3300 before the split.
    EXPECT_EQ(split->record.record.data(), bytes.data());
    EXPECT_EQ(split->record.record.size(), 3284u);
    EXPECT_EQ(split->record.record.back(), 0x5A);
    EXPECT_EQ(split->tail.size(), 16u);
    EXPECT_EQ(split->tail.front(), 0xEE);

    auto whole = GameConfigRecord::parse(bytes);
    ASSERT_FALSE(whole);
    // 3300 - 3284 leaves 16 bytes, which parse refuses.
    EXPECT_EQ(to_string(whole.error()), "invalid or unsupported GAME configuration: TrailingBytes(16)");
    EXPECT_EQ(debug_form(whole.error()), "TrailingBytes(16)");
    bytes.resize(3284);
    EXPECT_TRUE(GameConfigRecord::parse(bytes));
}

}  // namespace
}  // namespace kx::formats
