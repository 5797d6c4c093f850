/*
 * Checks bounded reading from a byte view, the debug text of read errors, the search for a name's
 * end inside a record, and the recognition of file types by their opening bytes. A Reader carries
 * a position that successful reads move forward, so the order of calls within its tests matters.
 * name_terminator and identify are instead handed the whole input and answer with an optional
 * index or a FileKind.
 */
#include "kx/formats/reader.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/base/debug_form.hpp"
#include "kx/formats/identify.hpp"

namespace kx::formats {
namespace {

// The string_view stops before the literal's closing zero, so "STAT" becomes four bytes, not five.
std::vector<std::uint8_t> literal_bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Reader, ReadsLittleEndianAndAdvances) {
    const std::vector<std::uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    Reader r(data);
    EXPECT_EQ(r.u16_le().value(), 0x0201);
    EXPECT_EQ(r.u32_le().value(), 0x06050403u);
    EXPECT_EQ(r.position(), 6u);
    auto last = r.take(1).value();
    EXPECT_EQ(last.data(), data.data() + 6);  // a view, not a copy
    EXPECT_TRUE(r.at_end());
    // Asking for zero bytes at the end succeeds and is not a short read.
    auto empty = r.take(0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(Reader, ShortReadReportsAndLeavesPosition) {
    const std::vector<std::uint8_t> data(8, 0xAA);
    Reader r(data);
    ASSERT_TRUE(r.take(5));
    auto bad = r.u32_le();
    ASSERT_FALSE(bad);
    // The fields are offset, requested and remaining: at byte 5 of 8, a four-byte read finds 3
    // left. The failure does not move the position, so take(3) below can still use those bytes.
    EXPECT_EQ(bad.error(), (Truncated{5, 4, 3}));
    EXPECT_EQ(r.position(), 5u);
    EXPECT_EQ(r.take(4).error(), (Truncated{5, 4, 3}));
    ASSERT_TRUE(r.take(3));
    EXPECT_EQ(r.u16_le().error(), (Truncated{8, 2, 0}));
    EXPECT_EQ(r.u8().error(), (Truncated{8, 1, 0}));
}

TEST(Reader, DebugForms) {
    EXPECT_EQ(base::DebugForm::tuple("Truncated").value(debug_form(Truncated{16, 8, 3})).finish(),
              "Truncated(Truncated { offset: 16, requested: 8, remaining: 3 })");
    EXPECT_EQ(debug_form(UnsupportedLength{5}), "UnsupportedLength { actual: 5 }");
    EXPECT_EQ(debug_form(LengthMismatch{1, 2}), "LengthMismatch { declared: 1, expected: 2 }");
    EXPECT_EQ(base::DebugForm::tuple("TrailingBytes").value(std::size_t{7}).finish(), "TrailingBytes(7)");
    EXPECT_EQ(base::DebugForm::record("WrongSignature").finish(), "WrongSignature");
}

TEST(NameTerminator, WindowIsMaximumPlusOne) {
    constexpr std::size_t kMax = 4;
    // An 8-byte header, then the name.
    std::vector<std::uint8_t> rec{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd', 0, 'x'};
    // The window covers bytes 8 through 12, and the result counts from the start of the name: 12 -
    // 8 = 4.
    EXPECT_EQ(name_terminator(rec, kMax), 4u);  // zero at 8 + maximum
    rec[12] = 'e';
    rec[13] = 0;  // zero at 9 + maximum: outside the window
    EXPECT_EQ(name_terminator(rec, kMax), std::nullopt);
    rec[8] = 0;
    EXPECT_EQ(name_terminator(rec, kMax), 0u);
    EXPECT_EQ(name_terminator(std::vector<std::uint8_t>(8, 0), kMax), std::nullopt);  // nothing after header
    std::vector<std::uint8_t> short_rec = {0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(name_terminator(short_rec, SIZE_MAX), std::nullopt);  // record end bounds the window
    short_rec.push_back(0);
    // Adding one to SIZE_MAX wraps to zero, so a window end computed that way would miss this
    // terminator.
    EXPECT_EQ(name_terminator(short_rec, SIZE_MAX), 2u);
}

TEST(Identify, SignaturesAndPrecedence) {
    std::vector<std::uint8_t> game_weapons = literal_bytes("GAME            WEPFILE");
    ASSERT_EQ(game_weapons.size(), 23u);
    struct Case {
        std::vector<std::uint8_t> bytes;
        FileKind kind;
    };
    // Without its last byte the weapons signature no longer matches and the same opening counts as
    // Game, so the longer signature must win when both fit. Gzip needs its third byte too, where 8
    // means deflate.
    const std::vector<Case> cases = {
        {game_weapons, FileKind::Weapons},
        {{game_weapons.begin(), game_weapons.end() - 1}, FileKind::Game},
        {literal_bytes("DIR\x1A"), FileKind::Dir},
        {literal_bytes("DIR\x1B"), FileKind::Unknown},
        {literal_bytes("SPR\x1A rest"), FileKind::Sprite},
        {literal_bytes("IMG\x1A"), FileKind::Image},
        {literal_bytes("LND\x1A"), FileKind::Landscape},
        {literal_bytes("STAT"), FileKind::Stat},
        {literal_bytes("OPTFILE"), FileKind::Options},
        {literal_bytes("OPTFIL"), FileKind::Unknown},
        {{0x1F, 0x8B, 0x08}, FileKind::Gzip},
        {{0x1F, 0x8B, 0x09}, FileKind::Unknown},
        {{0x1F, 0x8B}, FileKind::Unknown},
        {{}, FileKind::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identify(c.bytes), c.kind) << to_string(c.kind) << " size " << c.bytes.size();
    }
    EXPECT_EQ(to_string(FileKind::Gzip), "Gzip");
    // Pins the number itself, so a change to the enum that moves Unknown fails here.
    EXPECT_EQ(static_cast<int>(FileKind::Unknown), 9);
}

}  // namespace
}  // namespace kx::formats
