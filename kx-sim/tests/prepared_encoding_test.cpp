/*
 * Pins the byte layout of the canonical control encoding: its sizes, the order of its words and
 * what is masked or left out. The encoders write little-endian words into a buffer given by the
 * caller and return the length used, or the needed and given lengths if the buffer is too short.
 * The full encoding wraps the prepared movement, which in turn contains the movement words, so
 * offsets in the tests build on one another.
 */
#include "kx/sim/prepared_encoding.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// Each movement word holds 0x1000 plus its own index, so an encoded value tells which word was
// written there. The other fields carry bits or contents that the encoding must drop, such as a
// walk lock wider than a byte and absent entries with filled fields.
PreparedControl numbered() {
    PreparedControl c{};
    for (std::size_t i = 0; i < W::kCount; ++i) c.movement.words[i] = 0x1000 + static_cast<std::uint32_t>(i);
    c.walk_lock = 0x1FF;
    c.jump_flag = 7;
    c.fall_damage_factor = 0x201;
    c.resource_count_low = 2;
    c.resources[0] = PoseEntry{1, 37, 2, 1, 3};
    c.resources[1] = PoseEntry{0, 38, 2, 1, 3};
    c.messages[0] = MessageEntry{1, 9, {1, 2, 3}};
    c.messages[1] = MessageEntry{0, 9, {4, 5, 6}};
    c.set_message_count(1);
    c.input_1024 = 1;
    c.optional_words[0] = OptionalWord{2, 55};  // a flag word with bit 0 clear
    c.optional_words[1] = OptionalWord{3, 66};
    return c;
}

std::uint32_t word_at(const std::vector<std::uint8_t>& b, std::size_t at) { return base::load_u32le(&b[at]); }

TEST(PreparedEncoding, SizesFollowTheBindingAndReceipts) {
    std::vector<std::uint8_t> out(kControlBytesBound);
    PreparedControl c = numbered();
    EXPECT_EQ(encode_canonical(c, out), kControlBytesUnbound);
    c.binding_present = 1;
    // A receipt counts when its first word is 1; with 2 it adds nothing. The binding alone adds 36
    // bytes (4424 to 4460), and each receipt then adds 24, up to 4508.
    c.receipt_a[0] = 2;
    c.receipt_b[0] = 2;
    EXPECT_EQ(encode_canonical(c, out), 4460u);
    c.receipt_a[0] = 1;
    EXPECT_EQ(encode_canonical(c, out), 8u + 2248 + 2228);
    c.receipt_b[0] = 1;
    EXPECT_EQ(encode_canonical(c, out), kControlBytesBound);

    std::vector<std::uint8_t> short_out(kControlBytesBound - 1);
    EXPECT_EQ(encode_canonical(c, short_out).error(), (EncodeLengthError{4508, 4507}));
    // The receipts are still marked 1, but without a binding they take no room and the size falls
    // back to 4424.
    c.binding_present = 0;
    std::vector<std::uint8_t> unbound_short(kControlBytesUnbound - 1);
    EXPECT_EQ(encode_canonical(c, unbound_short).error(), (EncodeLengthError{4424, 4423}));
    std::vector<std::uint8_t> pm(kPreparedMovementBytes - 1);
    EXPECT_EQ(encode_prepared_movement(c, pm).error(), (EncodeLengthError{2248, 2247}));
    std::vector<std::uint8_t> mw(551);
    EXPECT_EQ(encode_movement_words(c.movement, mw).error(), (EncodeLengthError{552, 551}));
}

TEST(PreparedEncoding, OrderOfTheWords) {
    // The 0xEE fill makes sure that a zero read back was really written.
    std::vector<std::uint8_t> out(kControlBytesBound, 0xEE);
    const PreparedControl c = numbered();
    ASSERT_TRUE(encode_canonical(c, out));
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "KXPC");
    EXPECT_EQ(word_at(out, 4), 5u);
    EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), "KXPM");
    EXPECT_EQ(word_at(out, 12), 3u);
    const std::size_t mw = 16;
    EXPECT_EQ(word_at(out, mw), 0x1000u + 16);         // dry words first, from word 16
    EXPECT_EQ(word_at(out, mw + 156), 0x1000u + 0);    // then words 0..11
    EXPECT_EQ(word_at(out, mw + 204), 0x1000u + 131);  // current pose
    // Sixteen ring slots of five words take 320 bytes, which puts the next word at 224 + 320 =
    // 544.
    EXPECT_EQ(word_at(out, mw + 224), 0x1000u + 51);   // ring
    EXPECT_EQ(word_at(out, mw + 544), 0x1000u + 136);
    EXPECT_EQ(word_at(out, mw + 548), 0x1000u + 137);
    const std::size_t tail = mw + 552;
    EXPECT_EQ(word_at(out, tail), 0xFFu);  // walk lock, zero-extended byte
    EXPECT_EQ(word_at(out, tail + 4), 7u);
    EXPECT_EQ(word_at(out, tail + 8), 1u);
    EXPECT_EQ(word_at(out, tail + 20), 2u);
    const std::size_t poses = tail + 24;
    EXPECT_EQ(word_at(out, poses), 1u);
    EXPECT_EQ(word_at(out, poses + 4), 37u);
    EXPECT_EQ(word_at(out, poses + 20), 0u);  // absent entry: zeros
    EXPECT_EQ(word_at(out, poses + 24), 0u);
    const std::size_t messages = poses + 380;
    EXPECT_EQ(word_at(out, messages), 1u);
    EXPECT_EQ(word_at(out, messages + 4), 1u);
    EXPECT_EQ(word_at(out, messages + 8), 9u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(word_at(out, messages + 24 + 4 * i), 0u);  // present 0
    const std::size_t held = 8 + 2248;
    // The message list is one count word and 64 entries of 20 bytes. Reaching the same offset from
    // both ends confirms the section sizes in between.
    EXPECT_EQ(held, messages + 4 + 1280);
    EXPECT_EQ(word_at(out, held + 16), 1u);  // input 1024 is fifth
    const std::size_t optional = held + 4 * (5 + 2 + 7 + 4 + 512 + 2);
    // Optional words keep the whole flag word; the value counts by bit 0.
    EXPECT_EQ(word_at(out, optional), 2u);
    EXPECT_EQ(word_at(out, optional + 4), 0u);  // masked out
    EXPECT_EQ(word_at(out, optional + 8), 3u);
    EXPECT_EQ(word_at(out, optional + 12), 66u);
}

TEST(PreparedEncoding, HealthAfterIsNotCanonical) {
    PreparedControl a = numbered();
    a.binding_present = 1;
    a.receipt_a = {1, 0, 2, 3, 40, 1, 60};
    a.receipt_b = {1, 1, 2, 3, 10, 1, 50};
    PreparedControl b = a;
    // Word 6 of a receipt is the health after the hit. Changing it in both receipts leaves the
    // bytes equal, while changing word 4, the damage dealt, must show.
    b.receipt_a[6] = 1;
    b.receipt_b[6] = 2;
    std::vector<std::uint8_t> oa(kControlBytesBound), ob(kControlBytesBound);
    ASSERT_EQ(encode_canonical(a, oa), kControlBytesBound);
    ASSERT_EQ(encode_canonical(b, ob), kControlBytesBound);
    EXPECT_EQ(oa, ob);
    b.receipt_b[4] = 11;
    ASSERT_TRUE(encode_canonical(b, ob));
    EXPECT_NE(oa, ob);
}

TEST(PreparedEncoding, EmptySlotStopsTheMessageList) {
    PreparedControl c = numbered();
    c.messages[0].present = kEmptySlotWord;
    std::vector<std::uint8_t> out(kPreparedMovementBytes, 0xEE);
    // An entry with present 0 is written as five zero words, but this marker ends the list: 968
    // bytes remain, with no message entry among them.
    EXPECT_EQ(encode_prepared_movement(c, out), 8u + 552 + 24 + 380 + 4);
}

}  // namespace
}  // namespace kx::sim
