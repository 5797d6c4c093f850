/*
 * Tests how the record of a desync is cut out of a ring of recent ticks and laid out as bytes.
 * `ring_through` fills a ring with consecutive ticks, and the first test asks
 * `DesyncCapture::capture` for the window that ends at a divergence. The other two tests build a
 * capture by hand, so that `encode` can be compared with bytes written field by field and tried
 * with counts and ids it refuses.
 */
#include "kx/net/capture.hpp"

#include <gtest/gtest.h>

#include "lockstep_fixture.hpp"
#include "net_bytes.hpp"

namespace kx::net {
namespace {

using namespace lockstep_testing;
using testing_bytes::Bytes;

Digest filled(std::uint8_t v) {
    Digest d;
    d.fill(v);
    return d;
}

CaptureRing ring_through(std::uint64_t last) {
    CaptureRing ring;
    for (std::uint64_t t = 0; t <= last; ++t) {
        // An entry has no frames and carries its tick twice, as the tick itself and as the first
        // of the three numbers. `last` is included, so `ring_through(120)` pushes 121 entries.
        ring.push({{}, t, filled(1), filled(2), {static_cast<std::uint32_t>(t), 5, 6}});
    }
    return ring;
}

TEST(DesyncCapture, CapturesTheSixteenTicksUpToTheDivergence) {
    const SessionConfig c = session_config(2);
    HashLedger ledger = *HashLedger::starting_at(c, kHost, 0);
    const CaptureRing ring = ring_through(120);
    struct Case {
        std::uint64_t tick;
        std::uint64_t first;
        std::size_t count;
    };
    // The window ends at the divergence and reaches back at most 16 ticks: 100 gives 85 to 100.
    // Near the start it is cut at tick 0, so 7 gives the eight ticks 0 to 7.
    for (const Case k : {Case{7, 0, 8}, Case{15, 0, 16}, Case{100, 85, 16}}) {
        const Divergence divergence{filled(3), filled(4), k.tick, 2};
        const DesyncCapture capture = *DesyncCapture::capture(c, kHost, divergence, ledger, ring);
        ASSERT_EQ(capture.ticks.size(), k.count) << k.tick;
        EXPECT_EQ(capture.ticks.front().tick, k.first) << k.tick;
        EXPECT_EQ(capture.ticks.back().tick, k.tick) << k.tick;
        EXPECT_EQ(capture.fingerprint, *c.fingerprint());
        EXPECT_FALSE(capture.agreed_through.has_value());
    }
    // The ring keeps only the latest 512 ticks.
    const CaptureRing long_ring = ring_through(600);
    EXPECT_EQ(long_ring.size(), 512u);
    // After ticks 0 to 600 the ring holds 89 to 600. Nothing up to tick 50 is left, and the
    // capture still succeeds, with no ticks.
    const DesyncCapture old = *DesyncCapture::capture(c, kHost, {filled(3), filled(4), 50, 2}, ledger, long_ring);
    EXPECT_TRUE(old.ticks.empty());
    // Once the ring writes over its oldest ticks, a capture still holds its
    // ticks oldest first, across the place where the ring wrapped.
    const DesyncCapture wrapped = *DesyncCapture::capture(c, kHost, {filled(3), filled(4), 520, 2}, ledger, long_ring);
    ASSERT_EQ(wrapped.ticks.size(), 16u);
    for (std::size_t i = 0; i < wrapped.ticks.size(); ++i) EXPECT_EQ(wrapped.ticks[i].tick, 505 + i);
    auto bytes = old.encode();
    ASSERT_TRUE(bytes);
    // 62 bytes up to the fingerprint, 44 of rules, 80 for the local machine and the divergence,
    // then 10 for the agreement and the tick count.
    EXPECT_EQ(bytes->size(), 196u);
}

// The whole form, written field by field from the record's table.
TEST(DesyncCapture, EncodesTheKxdcForm) {
    const SessionConfig c = session_config(2);
    PeerFrame frame = *Coordinator::observe(c, kSpectator)
                           ->frame_at(2, 40, FrameClaim{0x0102030405060708, 2, 3}, {command_packet(7, 2)});
    DesyncCapture capture;
    capture.session = c.session;
    capture.revision = c.revision;
    capture.fingerprint = filled(0xf1);
    capture.rules = c.rules;
    capture.local = 1;
    // The initialiser takes both digests before the tick and the peer; the form has the peer and
    // the tick first.
    capture.divergence = {filled(0xa1), filled(0xb2), 40, 2};
    capture.agreed_through = 39;
    capture.ticks = {{{frame}, 40, filled(0xc3), filled(0xd4), {0x11111111, 0x22222222, 0x33333333}}};

    Bytes want;
    want.text("KXDC").u16(11).fill(16, 0x5a).u64(4).fill(32, 0xf1);
    want.u16(11).u32(27).u32(37).u16(1).fill(32, 0x21);  // rules
    want.u32(1).u32(2).u64(40).fill(32, 0xa1).fill(32, 0xb2);
    want.u8(1).u64(39).u8(1);
    want.u64(40).fill(32, 0xc3).fill(32, 0xd4).u32(0x11111111).u32(0x22222222).u32(0x33333333).u8(1);
    want.fill(16, 0x5a).u64(4).u32(2).u64(38).u64(40).u64(41);                  // the stored frame's identity and ticks
    want.u8(1).u8(2).u8(3).u64(0x0102030405060708).u8(1).u8(2).u8(7).u8(0x40);  // its body
    EXPECT_EQ(*capture.encode(), want.bytes());

    // An absent agreement is a zero flag and eight zero bytes.
    capture.agreed_through.reset();
    auto absent = *capture.encode();
    EXPECT_EQ(absent[186], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(absent.begin() + 187, absent.begin() + 195), std::vector<std::uint8_t>(8, 0));
}

TEST(DesyncCapture, RefusesWhatTheFormCannotHold) {
    const SessionConfig c = session_config(2);
    const PeerFrame frame = *Coordinator::observe(c, kSpectator)->frame_at(2, 40, {}, {});
    DesyncCapture capture;
    capture.ticks.assign(17, CapturedTick{});
    EXPECT_EQ(outcome(capture.encode()), kind_name(Kind::Bounds));
    // Back to a count that fits, so the next refusal can only come from the nine frames.
    capture.ticks.assign(1, CapturedTick{});
    capture.ticks[0].frames.assign(9, frame);
    EXPECT_EQ(outcome(capture.encode()), kind_name(Kind::Bounds));
    capture.ticks[0].frames.assign(1, frame);
    capture.ticks[0].frames[0].peer = 0;
    EXPECT_EQ(outcome(capture.encode()), kind_name(Kind::Bounds));
}

}  // namespace
}  // namespace kx::net
