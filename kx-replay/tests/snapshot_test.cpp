/*
 * Tests how replay snapshots are hashed, compared and stored. The digest is checked against a
 * message built by hand, and the list comparison against expected differences and errors. The
 * storage tests build one snapshot in blocks from the one before it, then check which pieces the
 * two share and that both still read as plain byte streams. Each test makes its own data, so the
 * tests can run in any order.
 */
#include "kx/replay/snapshot.hpp"

#include <ostream>

#include <gtest/gtest.h>

namespace kx::replay {

// The failure messages show the error's text.
inline void PrintTo(const ReplayError& error, std::ostream* out) { *out << error.to_string(); }

namespace {

using Kind = ReplayError::Kind;
constexpr ReplayLimits kSnapshotCaps = ReplayLimits::caps();

// The four fields get different values, so two of them swapped in the hashed message would change
// the digest.
ReplayHeader snapshot_header() {
    ReplayHeader h;
    h.configuration_digest.fill(3);
    h.resources_digest.fill(4);
    h.profile = 99;
    h.seed = 7;
    return h;
}

TEST(SnapshotDigest, HashesTheLabelTheHeaderTheTickAndTheBytes) {
    // An empty snapshot is a 128-byte message.
    std::vector<std::uint8_t> message(kStateDigestLabel, kStateDigestLabel + 36);
    // Appends the low n bytes of v, lowest byte first: le(7, 4) adds 7, 0, 0, 0.
    const auto le = [&](std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) message.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le(99, 8);
    le(7, 4);
    message.insert(message.end(), 32, 3);
    message.insert(message.end(), 32, 4);
    le(37, 4);
    le(50, 8);
    le(0, 4);
    // 36 label bytes, 8 + 4 for profile and seed, 32 + 32 for the two digests, 4 for the value 37,
    // then 8 for the tick and 4 for the zero of an empty snapshot make 128.
    ASSERT_EQ(message.size(), 128u);
    EXPECT_EQ(snapshot_digest(snapshot_header(), {50, {}}, kSnapshotCaps).value(), base::Sha256::digest(message));

    const Snapshot s{50, {1, 2, 3}};
    const auto base = snapshot_digest(snapshot_header(), s, kSnapshotCaps).value();
    EXPECT_NE(snapshot_digest(snapshot_header(), {51, {1, 2, 3}}, kSnapshotCaps).value(), base);
    ReplayHeader other = snapshot_header();
    other.seed = 8;
    EXPECT_NE(snapshot_digest(other, s, kSnapshotCaps).value(), base);
    EXPECT_EQ(snapshot_digest(snapshot_header(), s, kSnapshotCaps).value(), base);

    // The snapshot holds 3 bytes and the last limit allows 2; that limit is the one reported,
    // although the first limit is only 1.
    EXPECT_EQ(snapshot_digest(snapshot_header(), s, {1, 1, 1, 2}).error(), ReplayError::limit(3, 2));
    // Limits above the caps are themselves refused. The zeros would also be too small for this
    // snapshot, yet the error names the command limit, so the limits are judged before the
    // snapshot.
    EXPECT_EQ(
        snapshot_digest(snapshot_header(), s, {kSnapshotCaps.max_bytes, kSnapshotCaps.max_commands + 1, 0, 0}).error(),
        ReplayError::limit(kSnapshotCaps.max_commands + 1, kSnapshotCaps.max_commands));
}

TEST(FirstDifference, NamesTheTickAndTheByteWhereTheListsPart) {
    using List = std::vector<Snapshot>;
    const auto diff = [](const List& a, const List& b) { return first_difference(a, b, kSnapshotCaps).value(); };
    EXPECT_EQ(diff({}, {}), std::nullopt);
    EXPECT_EQ(diff({{10, {1}}, {20, {2}}}, {{10, {1}}, {20, {2}}}), std::nullopt);

    // The fields are byte offset, tick, left byte, right byte, present on the left, present on the
    // right. A tick found on one side only has no offset and no bytes.
    SnapshotDifference only_left{std::nullopt, 10, std::nullopt, std::nullopt, true, false};
    EXPECT_EQ(diff({{10, {1}}}, {}), only_left);
    SnapshotDifference only_right{std::nullopt, 10, std::nullopt, std::nullopt, false, true};
    EXPECT_EQ(diff({}, {{10, {1}}}), only_right);

    // After the equal tick 10 the lists go on with 20 and 30. The smaller tick is reported, as
    // present on the left only.
    SnapshotDifference missing{std::nullopt, 20, std::nullopt, std::nullopt, true, false};
    EXPECT_EQ(diff({{10, {5}}, {20, {5}}}, {{10, {5}}, {30, {5}}}), missing);

    SnapshotDifference bytes{2, 10, std::uint8_t{99}, std::uint8_t{100}, true, true};
    EXPECT_EQ(diff({{10, {97, 98, 99}}}, {{10, {97, 98, 100}}}), bytes);
    // The left bytes end at offset 2, so the left byte is empty while the right one is 99. Both
    // flags stay true because tick 10 is in both lists.
    SnapshotDifference prefix{2, 10, std::nullopt, std::uint8_t{99}, true, true};
    EXPECT_EQ(diff({{10, {97, 98}}}, {{10, {97, 98, 99}}}), prefix);

    // Repeated ticks are refused before anything is compared.
    const List repeated{{10, {1}}, {10, {1}}};
    EXPECT_EQ(first_difference(repeated, repeated, kSnapshotCaps).error(), ReplayError::tick_order(10, 10));
    EXPECT_EQ(first_difference({}, repeated, kSnapshotCaps).error(), ReplayError::tick_order(10, 10));
    EXPECT_EQ(first_difference(List{{1, {1, 2, 3}}}, {}, {kSnapshotCaps.max_bytes, 1, 1, 2}).error(),
              ReplayError::limit(3, 2));
    EXPECT_EQ(first_difference(List{{1, {}}, {2, {}}}, {}, {kSnapshotCaps.max_bytes, 1, 1, 2}).error(),
              ReplayError::limit(2, 1));
    // Each snapshot counts 13 bytes, 8 for the tick, 4 for the length and 1 of content, so two
    // need 26 where 20 are allowed.
    EXPECT_EQ(first_difference(List{{1, {1}}, {2, {1}}}, {}, {20, 1, 2, 2}).error(), ReplayError::limit(26, 20));
}

// A snapshot's bytes as blocks shared with the snapshot before read as
// the one stream they were made from, wherever its pieces are cut.
TEST(SnapshotBytes, BlocksSharedWithTheSnapshotBeforeReadAsTheirStream) {
    constexpr std::size_t kBlock = SnapshotBytes::kBlock;
    // Three full blocks and a tail of 100 bytes, which gives the four pieces expected below.
    std::vector<std::uint8_t> first(3 * kBlock + 100);
    // i * 7 alone would repeat every 256 bytes; the i / 251 term shifts the pattern, so bytes read
    // from a wrong place are likely to show.
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    std::vector<std::uint8_t> second = first;
    second[kBlock + 5] ^= 0x40;  // only the second block changes
    // Pieces cut across the blocks, an empty one among them.
    const auto cut = [](const std::vector<std::uint8_t>& v) {
        // The spans only view v, so the vector must outlive their use.
        const std::span<const std::uint8_t> all(v);
        return std::vector<std::span<const std::uint8_t>>{all.first(10), all.subspan(10, 0),
                                                          all.subspan(10, kBlock + 3000), all.subspan(kBlock + 3010)};
    };
    const SnapshotBytes none;
    const SnapshotBytes a = SnapshotBytes::shared_with(cut(first), none);
    const SnapshotBytes b = SnapshotBytes::shared_with(cut(second), a);
    EXPECT_EQ(a.to_vector(), first);
    EXPECT_EQ(b.to_vector(), second);
    EXPECT_EQ(a, SnapshotBytes(first));
    EXPECT_EQ(b, SnapshotBytes(second));
    EXPECT_EQ(b[kBlock + 5], second[kBlock + 5]);
    // The loop below indexes pieces 0 to 3, so a wrong count has to stop the test here.
    ASSERT_EQ(b.piece_count(), 4u);
    EXPECT_EQ(b.capacity(), second.size());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(b.shares_piece(i, a, i), i != 1) << i;
    EXPECT_EQ(first_mismatch(a, b), kBlock + 5);
    EXPECT_EQ(first_mismatch(SnapshotBytes(first), b), kBlock + 5);
    // When one side is a prefix of the other, the mismatch is the shorter length.
    EXPECT_EQ(first_mismatch(b, SnapshotBytes(std::vector<std::uint8_t>(second.begin(), second.end() - 1))),
              second.size() - 1);
    // A last block of another length is not shared.
    std::vector<std::uint8_t> longer = second;
    // The tail grows from 100 to 101 bytes. Its first 100 still equal the old tail, but a piece is
    // shared only whole.
    longer.push_back(1);
    const SnapshotBytes c = SnapshotBytes::shared_with(cut(longer), b);
    EXPECT_TRUE(c.shares_piece(2, b, 2));
    EXPECT_FALSE(c.shares_piece(3, b, 3));
    EXPECT_EQ(c.to_vector(), longer);

    // The file, the digest and the comparisons read the stream alone.
    const std::vector<Snapshot> blocked{{50, a}, {100, b}};
    const std::vector<Snapshot> whole{{50, first}, {100, second}};
    const ReplayLog blocked_log{snapshot_header(), {}, blocked};
    const ReplayLog whole_log{snapshot_header(), {}, whole};
    EXPECT_EQ(blocked_log.encode(kSnapshotCaps).value(), whole_log.encode(kSnapshotCaps).value());
    EXPECT_EQ(snapshot_digest(snapshot_header(), blocked[1], kSnapshotCaps).value(),
              snapshot_digest(snapshot_header(), whole[1], kSnapshotCaps).value());
    EXPECT_EQ(first_difference(blocked, whole, kSnapshotCaps).value(), std::nullopt);
    // Tick 50 holds the same bytes on both sides, so the first difference is the changed byte at
    // tick 100.
    const SnapshotDifference parted{kBlock + 5, 100, first[kBlock + 5], second[kBlock + 5], true, true};
    EXPECT_EQ(first_difference(std::vector<Snapshot>{{50, a}, {100, a}}, blocked, kSnapshotCaps).value(), parted);
}

// Stretches said to be unchanged spare the comparison of the blocks wholly
// inside them; the blocks they only touch are compared, so a difference next
// to such a stretch is still found.
TEST(SnapshotBytes, BlocksOnlyTouchingAnUnchangedStretchAreCompared) {
    constexpr std::size_t kBlock = SnapshotBytes::kBlock;
    std::vector<std::uint8_t> first(4 * kBlock + 100, 3);
    std::vector<std::uint8_t> second = first;
    second[10] = 4;               // block 0, before the stretch
    second[3 * kBlock + 90] = 4;  // block 3, past the stretch's end
    const std::vector<std::span<const std::uint8_t>> a_stream{first};
    const std::vector<std::span<const std::uint8_t>> b_stream{second};
    const SnapshotBytes a = SnapshotBytes::shared_with(a_stream, SnapshotBytes());
    // Each pair is a begin and an end offset. The second stretch covers blocks 1 and 2 wholly but
    // only the last 8 bytes of block 0 and the first 50 of block 3, so the changes at 10 and 3 *
    // kBlock + 90 lie outside it. Block 4 is in no stretch and is shared because its bytes compare
    // equal.
    const std::vector<SnapshotBytes::Unchanged> unchanged{{kBlock / 2, kBlock / 2 + 1}, {kBlock - 8, 3 * kBlock + 50}};
    const SnapshotBytes b = SnapshotBytes::shared_with(b_stream, a, unchanged);
    EXPECT_EQ(b.to_vector(), second);
    ASSERT_EQ(b.piece_count(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(b.shares_piece(i, a, i), i == 1 || i == 2 || i == 4) << i;
    // Without a previous snapshot in blocks nothing is shared.
    const SnapshotBytes c = SnapshotBytes::shared_with(b_stream, SnapshotBytes(first), unchanged);
    EXPECT_EQ(c.to_vector(), second);
    EXPECT_EQ(c.capacity(), second.size());
}

TEST(SnapshotBytes, WritingAByteCopiesOnlyTheBlockItChanges) {
    std::vector<std::uint8_t> bytes(2 * SnapshotBytes::kBlock, 5);
    const std::vector<std::span<const std::uint8_t>> stream{bytes};
    const SnapshotBytes a = SnapshotBytes::shared_with(stream, SnapshotBytes());
    SnapshotBytes b = SnapshotBytes::shared_with(stream, a);
    // Byte 3 lies in block 0, which b still shares with a; without a copy of that block the write
    // would show in a as well.
    b.set(3, 9);
    EXPECT_EQ(a[3], 5);
    EXPECT_EQ(b[3], 9);
    EXPECT_FALSE(b.shares_piece(0, a, 0));
    EXPECT_TRUE(b.shares_piece(1, a, 1));
    SnapshotBytes single(std::vector<std::uint8_t>{1, 2, 3});
    single.set(2, 4);
    EXPECT_EQ(single, SnapshotBytes({1, 2, 4}));
    // Taking the vector leaves the snapshot empty, so the comparison of its contents has to come
    // first.
    EXPECT_EQ(single.take_vector(), (std::vector<std::uint8_t>{1, 2, 4}));
    EXPECT_TRUE(single.empty());
    EXPECT_EQ(b.take_vector(), std::nullopt);  // held in blocks
}

}  // namespace
}  // namespace kx::replay
