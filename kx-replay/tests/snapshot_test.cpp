#include "kx/replay/snapshot.hpp"

#include <ostream>

#include <gtest/gtest.h>

namespace kx::replay {

// The failure messages show the error's text.
inline void PrintTo(const ReplayError& error, std::ostream* out) { *out << error.to_string(); }

namespace {

using Kind = ReplayError::Kind;
constexpr ReplayLimits kSnapshotCaps = ReplayLimits::caps();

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
    ASSERT_EQ(message.size(), 128u);
    EXPECT_EQ(snapshot_digest(snapshot_header(), {50, {}}, kSnapshotCaps).value(), base::Sha256::digest(message));

    const Snapshot s{50, {1, 2, 3}};
    const auto base = snapshot_digest(snapshot_header(), s, kSnapshotCaps).value();
    EXPECT_NE(snapshot_digest(snapshot_header(), {51, {1, 2, 3}}, kSnapshotCaps).value(), base);
    ReplayHeader other = snapshot_header();
    other.seed = 8;
    EXPECT_NE(snapshot_digest(other, s, kSnapshotCaps).value(), base);
    EXPECT_EQ(snapshot_digest(snapshot_header(), s, kSnapshotCaps).value(), base);

    EXPECT_EQ(snapshot_digest(snapshot_header(), s, {1, 1, 1, 2}).error(), ReplayError::limit(3, 2));
    EXPECT_EQ(
        snapshot_digest(snapshot_header(), s, {kSnapshotCaps.max_bytes, kSnapshotCaps.max_commands + 1, 0, 0}).error(),
        ReplayError::limit(kSnapshotCaps.max_commands + 1, kSnapshotCaps.max_commands));
}

TEST(FirstDifference, NamesTheTickAndTheByteWhereTheListsPart) {
    using List = std::vector<Snapshot>;
    const auto diff = [](const List& a, const List& b) { return first_difference(a, b, kSnapshotCaps).value(); };
    EXPECT_EQ(diff({}, {}), std::nullopt);
    EXPECT_EQ(diff({{10, {1}}, {20, {2}}}, {{10, {1}}, {20, {2}}}), std::nullopt);

    SnapshotDifference only_left{std::nullopt, 10, std::nullopt, std::nullopt, true, false};
    EXPECT_EQ(diff({{10, {1}}}, {}), only_left);
    SnapshotDifference only_right{std::nullopt, 10, std::nullopt, std::nullopt, false, true};
    EXPECT_EQ(diff({}, {{10, {1}}}), only_right);

    SnapshotDifference missing{std::nullopt, 20, std::nullopt, std::nullopt, true, false};
    EXPECT_EQ(diff({{10, {5}}, {20, {5}}}, {{10, {5}}, {30, {5}}}), missing);

    SnapshotDifference bytes{2, 10, std::uint8_t{99}, std::uint8_t{100}, true, true};
    EXPECT_EQ(diff({{10, {97, 98, 99}}}, {{10, {97, 98, 100}}}), bytes);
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
    EXPECT_EQ(first_difference(List{{1, {1}}, {2, {1}}}, {}, {20, 1, 2, 2}).error(), ReplayError::limit(26, 20));
}

}  // namespace
}  // namespace kx::replay
