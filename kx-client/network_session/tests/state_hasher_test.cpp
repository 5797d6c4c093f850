#include "kx/client/network_session/state_hasher.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::network_session {
namespace {

std::vector<std::uint8_t> counting(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 13);
    return out;
}

std::shared_ptr<const std::vector<std::uint8_t>> shared(std::size_t size, std::uint8_t seed) {
    return std::make_shared<const std::vector<std::uint8_t>>(counting(size, seed));
}

// The stream the pieces stand for, spliced by hand.
std::vector<std::uint8_t> spliced(const TickBytes& tick) {
    std::vector<std::uint8_t> out;
    std::size_t done = 0;
    for (const TickBytes::LongField& field : tick.long_fields) {
        out.insert(out.end(), tick.bytes.begin() + static_cast<std::ptrdiff_t>(done),
                   tick.bytes.begin() + static_cast<std::ptrdiff_t>(field.at));
        out.insert(out.end(), field.bytes->begin(), field.bytes->end());
        done = field.at;
    }
    out.insert(out.end(), tick.bytes.begin() + static_cast<std::ptrdiff_t>(done), tick.bytes.end());
    return out;
}

// Long fields first, between short ones, side by side, last, and none.
std::vector<TickBytes> shapes() {
    const auto plane = shared(70'000, 1);
    const auto material = shared(30'000, 2);
    std::vector<TickBytes> out;
    out.push_back({counting(500, 3), {{0, plane}, {200, material}}});
    out.push_back({counting(500, 4), {{120, plane}, {120, material}}});
    out.push_back({counting(64, 5), {{64, plane}}});
    out.push_back({counting(300, 6), {}});
    out.push_back({{}, {{0, material}, {0, plane}}});
    return out;
}

TEST(StateHasher, DigestsTheStreamThePiecesMakeOnWorkersOrWhereSubmitted) {
    for (const std::size_t workers : {std::size_t{0}, std::size_t{2}}) {
        StateHasher hasher(workers);
        std::vector<TickBytes> ticks = shapes();
        std::vector<base::Sha256Digest> expected;
        for (std::size_t t = 0; t < ticks.size(); ++t) {
            EXPECT_EQ(ticks[t].size(), spliced(ticks[t]).size());
            expected.push_back(base::Sha256::digest(spliced(ticks[t])));
            hasher.submit(t, std::move(ticks[t]));
        }
        // Taken last first: each waits for its own tick only.
        for (std::size_t t = expected.size(); t-- > 0;)
            EXPECT_EQ(hasher.take(t), expected[t]) << "tick " << t << ", " << workers << " workers";
    }
}

TEST(LongFieldCopies, CopiesAPlaneOnceARevisionAndKeepsWhatEachTickSaw) {
    std::vector<std::uint8_t> mask = counting(20'000, 7);
    std::vector<std::uint8_t> material = counting(20'000, 8);
    const auto fields = [&] { return std::vector<replay::LongField>{{10, mask}, {30, material}}; };
    LongFieldCopies copies;
    const auto first = copies.share(fields(), 4);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].at, 10u);
    EXPECT_EQ(first[1].at, 30u);
    EXPECT_EQ(*first[0].bytes, mask);
    EXPECT_EQ(*first[1].bytes, material);

    // The same revision and planes: the same copies.
    const auto again = copies.share(fields(), 4);
    EXPECT_EQ(again[0].bytes, first[0].bytes);
    EXPECT_EQ(again[1].bytes, first[1].bytes);

    // A committed landscape counts the revision up: fresh copies, while the
    // ticks still waiting for their digest keep the planes they saw.
    const std::vector<std::uint8_t> before = mask;
    mask[5] ^= 0xFF;
    const auto changed = copies.share(fields(), 5);
    EXPECT_NE(changed[0].bytes, first[0].bytes);
    EXPECT_EQ(*changed[0].bytes, mask);
    EXPECT_EQ(*first[0].bytes, before);

    // Another buffer under the same revision is copied, not taken for the old.
    const std::vector<std::uint8_t> other = material;
    const auto moved = copies.share(std::vector<replay::LongField>{{10, mask}, {30, other}}, 5);
    EXPECT_EQ(moved[0].bytes, changed[0].bytes);
    EXPECT_NE(moved[1].bytes, changed[1].bytes);
    EXPECT_EQ(*moved[1].bytes, other);
}

}  // namespace
}  // namespace kx::client::network_session
