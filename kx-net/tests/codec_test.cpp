/*
 * Tests the session messages' byte forms in both directions. `goldens` pairs hand-written frames
 * with the messages they stand for, and one test decodes and encodes every pair; others cut those
 * frames short, lengthen them or set single values out of range. Most failures are compared as
 * strings from `decode_error` and `encode_error`, which makes the order of the checks visible when
 * a frame has more than one fault. The last tests cover command packets and the stored frame,
 * whose ticks are written in full and not checked against each other.
 */
#include "kx/net/codec.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "net_bytes.hpp"

namespace kx::net {
namespace {

using Kind = Error::Kind;
using testing_bytes::Bytes;
using testing_bytes::small_config;
using testing_bytes::small_config_bytes;
using testing_bytes::with_byte;

// No frame can stand at this tick, because its `end` is the tick plus one and would wrap to 0.
constexpr std::uint64_t kMaxTick = std::numeric_limits<std::uint64_t>::max();

SessionId session_of(std::uint8_t v) {
    SessionId s;
    s.fill(v);
    return s;
}

Digest digest_of(std::uint8_t v) {
    Digest d;
    d.fill(v);
    return d;
}

// The header is 7 bytes: four of magic, two of version and the tag. `prefixed` adds 16 of session
// and 8 of revision, so most bodies start at offset 31.
Bytes session_frame(std::uint8_t tag) { return Bytes::frame("KXNS", tag); }
Bytes prefixed(std::uint8_t tag) { return session_frame(tag).prefix(0x11, 2); }

// The delay is not a field of the frame but the distance from `base` to `tick`: `frame_of(2, 97,
// 100)` has a delay of 3.
PeerFrame frame_of(PeerId peer, std::uint64_t base, std::uint64_t tick) {
    PeerFrame f;
    f.session = session_of(0x11);
    f.revision = 2;
    f.peer = peer;
    f.base = base;
    f.tick = tick;
    f.end = tick + 1;
    return f;
}

// `value()` throws on a size that `of` refuses, so a wrong size in the test data cannot pass
// unnoticed.
CommandPacket packet(std::vector<std::uint8_t> bytes) { return CommandPacket::of(bytes).value(); }

// A claim and commands come together or not at all. The codec refuses either one alone, so this
// sets both.
PeerFrame claimed(PeerFrame f, FrameClaim claim, std::vector<std::vector<std::uint8_t>> commands) {
    f.claim = claim;
    for (const auto& command : commands) f.commands.push_back(packet(command));
    return f;
}

Message::Control control_of(ControlKind kind) { return {session_of(0x11), 2, 4, 50, kind}; }

// Success gives a string that no error has, so a table can expect either outcome with one
// comparison, and a mismatch prints what was returned.
std::string decode_error(const std::vector<std::uint8_t>& bytes) {
    auto message = Message::decode(bytes);
    return message ? std::string("decoded") : message.error().debug_form();
}

std::string encode_error(const Message& message) {
    auto bytes = message.encode();
    return bytes ? std::string("encoded") : bytes.error().debug_form();
}

struct Golden {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Message message;
    std::size_t length;  // the whole frame's length from the table
};

// The second entry must stay Ready, because the test of the decoding order takes it by its index.
std::vector<Golden> goldens() {
    const std::vector<std::uint8_t> seventeen(17, 9);
    TickBatch batch;
    batch.tick = 40;
    batch.delay = 2;
    batch.session = session_of(0x11);
    batch.revision = 2;
    // On the wire a tick's frames carry neither base nor tick. They follow from the batch: base
    // 40, and tick 40 plus the delay of 2. The frames here must hold just these values to compare
    // equal.
    batch.announced = {claimed(frame_of(1, 40, 42), {9, 1, 0}, {{0x42}}), frame_of(3, 40, 42)};
    std::vector<Digest> sixteen(16, digest_of(0xCD));
    // The fixed part is 31 + 4 + 8 + 1 = 44 bytes, and sixteen digests of 32 bring it to 556.
    Bytes hash16 = prefixed(6).u32(2).u64(16).u8(16);
    for (int i = 0; i < 16; ++i) hash16.fill(32, 0xCD);
    // The lengths are worked out from the fields, as a check on the hand-written bytes. An empty
    // frame is 31 + 4 + 8 + 1 for peer, tick and delay, then a claim flag and a command count: 46.
    // A claim adds 10, and a command adds its size and one length byte. `FrameClaim` lists the
    // turn first, while the wire has team, kelbo and then turn. Absent chat ids are written as 0.
    return {
        {"Config", session_frame(0).raw(small_config_bytes()), Message{small_config()}, 7 + 166},
        {"Ready", prefixed(1).fill(32, 0xAB).u32(2), Message{Message::Ready{session_of(0x11), 2, digest_of(0xAB), 2}},
         67},
        {"Start", prefixed(2).fill(32, 0xAB), Message{Message::Start{session_of(0x11), 2, digest_of(0xAB)}}, 63},
        {"Frame claimed",
         prefixed(3)
             .u32(2)
             .u64(100)
             .u8(3)  // peer, tick, delay
             .u8(1)
             .u8(2)
             .u8(5)
             .u64(77)  // claim: team 2, kelbo 5, turn 77
             .u8(2)
             .u8(3)
             .u8(1)
             .u8(2)
             .u8(3)
             .u8(17)
             .fill(17, 9),
         Message{claimed(frame_of(2, 97, 100), {77, 2, 5}, {{1, 2, 3}, seventeen})}, 46 + 10 + 4 + 18},
        {"Frame empty", prefixed(3).u32(2).u64(100).u8(0).u8(0).u8(0), Message{frame_of(2, 100, 100)}, 46},
        {"Tick",
         prefixed(4)
             .u64(40)
             .u8(2)
             .u8(2)  // tick, delay, count
             .u32(1)
             .u8(1)
             .u8(1)
             .u8(0)
             .u64(9)
             .u8(1)
             .u8(1)
             .u8(0x42)  // peer 1: one command
             .u32(3)
             .u8(0)
             .u8(0),  // peer 3: nothing
         Message{batch}, 41 + (4 + 14) + (4 + 2)},
        {"Control Pause", prefixed(5).u64(4).u64(50).u8(0).u8(1), Message{control_of(control::Pause{true})}, 49},
        {"Control PeerLost", prefixed(5).u64(4).u64(50).u8(1).u32(3).u8(1),
         Message{control_of(control::PeerLost{3, true})}, 53},
        {"Control PeerRestored", prefixed(5).u64(4).u64(50).u8(2).u32(3), Message{control_of(control::PeerRestored{3})},
         52},
        {"Control End", prefixed(5).u64(4).u64(50).u8(3).u8(5),
         Message{control_of(control::End{EndReason::ReconnectTimeout})}, 49},
        {"Control PeerDiverged", prefixed(5).u64(4).u64(50).u8(4).u32(3).u64(47),
         Message{control_of(control::PeerDiverged{3, 47})}, 60},
        {"Control PeerForfeited", prefixed(5).u64(4).u64(50).u8(5).u32(3),
         Message{control_of(control::PeerForfeited{3})}, 52},
        {"Hash of one", prefixed(6).u32(2).u64(31).u8(1).fill(32, 0xCD),
         Message{HashReport{{digest_of(0xCD)}, session_of(0x11), 2, 31, 2}}, 76},
        {"Hash of sixteen", hash16, Message{HashReport{sixteen, session_of(0x11), 2, 16, 2}}, 556},
        {"RecoveryChunk",
         prefixed(7).u64(48).u32(1).u32(3).u32(40000).fill(32, 0xEF).u16(5).u8(1).u8(2).u8(3).u8(4).u8(5),
         Message{Message::RecoveryChunk{session_of(0x11), 2, 48, 1, 3, 40000, digest_of(0xEF), {1, 2, 3, 4, 5}}},
         85 + 5},
        {"RecoveryConfirm", prefixed(8).u32(2).u64(48).fill(32, 0xEF),
         Message{Message::RecoveryConfirm{session_of(0x11), 2, 2, 48, digest_of(0xEF)}}, 75},
        {"ChatRequest Say", session_frame(9).u8(0).u32(0).u8(2).u32(3).u32(5).u16(5).text("hello"),
         Message{ChatRequest{ChatKind::Say, std::nullopt, {3, 5}, "hello"}}, 15 + 8 + 5},
        {"ChatRequest Whisper", session_frame(9).u8(3).u32(4).u8(0).u16(4).text("psst"),
         Message{ChatRequest{ChatKind::Whisper, 4, {}, "psst"}}, 15 + 4},
        {"ChatDelivery Whisper", session_frame(10).u8(3).u32(1).u32(4).u16(4).text("psst"),
         Message{ChatDelivery{ChatKind::Whisper, 1, 4, "psst"}}, 18 + 4},
        {"ChatDelivery Silent", session_frame(10).u8(4).u32(0).u32(0).u16(0),
         Message{ChatDelivery{ChatKind::Silent, std::nullopt, std::nullopt, {}}}, 18},
        {"PresentationDone", prefixed(11).u32(2).u64(500),
         Message{Message::PresentationDone{session_of(0x11), 2, 2, 500}}, 43},
        {"Pace", prefixed(12).u8(255), Message{Message::Pace{session_of(0x11), 2, 255}}, 32},
    };
}

TEST(SessionCodec, EveryTagMatchesItsTableBothWays) {
    for (const Golden& g : goldens()) {
        EXPECT_EQ(g.bytes.size(), g.length) << g.name;
        auto decoded = Message::decode(g.bytes);
        // This must stop the test on failure, as the next line reads the decoded value.
        ASSERT_TRUE(decoded.has_value()) << g.name << ": " << decoded.error().to_string();
        EXPECT_EQ(*decoded, g.message) << g.name;
        EXPECT_EQ(g.message.encode(), g.bytes) << g.name;
    }
}

TEST(SessionCodec, AHandWrittenTickDecodesToItsBatch) {
    // Team 6 and kelbo 7 are the highest values the codec takes. The frame has one command, of two
    // bytes.
    const std::vector<std::uint8_t> bytes =
        prefixed(4).u64(40).u8(2).u8(1).u32(1).u8(1).u8(6).u8(7).u64(9).u8(1).u8(2).u8(0xA0).u8(0xA1);
    auto decoded = Message::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    const auto* batch = std::get_if<TickBatch>(&decoded->value);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->tick, 40u);
    // The message holds only announced frames, so the list of executed ones comes back empty.
    EXPECT_TRUE(batch->frames.empty());
    ASSERT_EQ(batch->announced.size(), 1u);
    const PeerFrame& f = batch->announced[0];
    EXPECT_EQ(f.peer, 1u);
    EXPECT_EQ(f.base, 40u);
    EXPECT_EQ(f.tick, 42u);
    EXPECT_EQ(f.end, 43u);
    // Session and revision stand once, in the message's prefix, and are copied into each frame.
    EXPECT_EQ(f.session, session_of(0x11));
    EXPECT_EQ(f.revision, 2u);
    EXPECT_EQ(f.claim, (FrameClaim{9, 6, 7}));
    EXPECT_EQ(f.commands, std::vector{packet({0xA0, 0xA1})});
}

TEST(SessionCodec, DecodeRefusesAtEachStepOfItsOrder) {
    const std::vector<std::uint8_t> ready = goldens()[1].bytes;
    // Length first: a frame over 16384 bytes, whatever it holds.
    std::vector<std::uint8_t> long_frame = ready;
    // The padded frame is a valid 67-byte Ready followed by zeros. One byte over the limit it is
    // refused for its length, before the leftovers are looked at.
    long_frame.resize(16385, 0);
    EXPECT_EQ(decode_error(long_frame), "Bounds");
    long_frame.resize(16384);
    EXPECT_EQ(decode_error(long_frame), "TrailingData");  // the length itself is allowed
    EXPECT_EQ(decode_error({}), "Truncated");
    EXPECT_EQ(decode_error(Bytes().text("KXN")), "Truncated");
    // A foreign magic gives the same error as a foreign version number. With only half of the
    // version present, the next line shows, the input counts as cut short.
    EXPECT_EQ(decode_error(Bytes().text("KXLB").u16(11).u8(1)), "Version");
    EXPECT_EQ(decode_error(Bytes().text("KXNS").u8(11)), "Truncated");
    EXPECT_EQ(decode_error(Bytes().text("KXNS").u16(10).u8(1)), "Version");
    EXPECT_EQ(decode_error(Bytes().text("KXNS").u16(11)), "Truncated");
    EXPECT_EQ(decode_error(session_frame(13)), "Bounds");
    EXPECT_EQ(decode_error(session_frame(255)), "Bounds");
    // A cut anywhere inside the fields of any tag.
    for (const Golden& g : goldens()) {
        // The cuts start after the header, which the cases above cover. Each count or length is
        // read before what it announces, so a cut in the middle of a list or a text is noticed as
        // well.
        for (std::size_t cut = 7; cut < g.bytes.size(); ++cut) {
            const std::vector<std::uint8_t> part(g.bytes.begin(), g.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(decode_error(part), "Truncated") << g.name << " cut at " << cut;
        }
        std::vector<std::uint8_t> longer = g.bytes;
        longer.push_back(0);
        EXPECT_EQ(decode_error(longer), "TrailingData") << g.name;
    }
    EXPECT_EQ(decode_error(Bytes(prefixed(1).fill(32, 0xAB).u32(2)).u8(0)), "TrailingData");  // 68 bytes
    // A cut is reported before a bad value, and a bad value before leftovers.
    const std::vector<std::uint8_t> bad_delay = prefixed(3).u32(2).u64(100).u8(9).u8(0).u8(0);
    EXPECT_EQ(decode_error(bad_delay), "Bounds");
    // Without its last byte the same frame is Truncated, although the bad delay was read long
    // before. The walk goes on after a bad value for this reason.
    EXPECT_EQ(decode_error({bad_delay.begin(), bad_delay.end() - 1}), "Truncated");
    EXPECT_EQ(decode_error(Bytes().raw(bad_delay).u8(0)), "Bounds");
}

TEST(SessionCodec, DecodeRefusesValuesOutsideTheirLimits) {
    // A bare frame: no claim and no commands, so only the tick and the delay can be at fault.
    const auto frame_with = [](std::uint64_t tick, std::uint8_t delay) {
        return prefixed(3).u32(2).u64(tick).u8(delay).u8(0).u8(0).bytes();
    };
    const auto body = [](Bytes b) { return prefixed(3).u32(2).u64(100).u8(0).raw(b).bytes(); };
    const auto command = [](std::size_t n) {
        // The n bytes are really there. With a length byte alone, the frame of 18 would end early
        // and give Truncated in place of the fault under test.
        return Bytes().u8(1).u8(1).u8(0).u64(0).u8(1).u8(static_cast<std::uint8_t>(n)).fill(n, 1);
    };
    Bytes nine_commands;
    nine_commands.u8(1).u8(1).u8(0).u64(0).u8(9);
    for (int i = 0; i < 9; ++i) nine_commands.u8(1).u8(1);
    // The fields after a fault are filled in, because Truncated would be reported before Bounds. A
    // delay of 4 at tick 3 would put the base below 0. A batch at `kMaxTick - 2` with delay 2
    // reaches the last tick exactly and fails only if it has a frame, since that frame's `end`
    // would overflow. The text with 0x7f is written in two pieces because "b" would otherwise be
    // read as part of the hex escape.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"Frame delay 9", frame_with(100, 9)},
        {"Frame delay above the tick", frame_with(3, 4)},
        {"Frame at the last tick", frame_with(kMaxTick, 0)},
        {"Frame of no session", session_frame(3).prefix(0, 2).u32(2).u64(5).u8(0).u8(0).u8(0)},
        {"Frame of revision 0", session_frame(3).prefix(0x11, 0).u32(2).u64(5).u8(0).u8(0).u8(0)},
        {"Frame of peer 0", prefixed(3).u32(0).u64(5).u8(0).u8(0).u8(0)},
        {"claim flag 2", body(Bytes().u8(2).u8(1).u8(0).u64(0).u8(1).u8(1).u8(1))},
        {"claim without commands", body(Bytes().u8(1).u8(1).u8(0).u64(0).u8(0))},
        {"commands without claim", body(Bytes().u8(0).u8(1).u8(1).u8(7))},
        {"team 0", body(Bytes().u8(1).u8(0).u8(0).u64(0).u8(1).u8(1).u8(7))},
        {"team 7", body(Bytes().u8(1).u8(7).u8(0).u64(0).u8(1).u8(1).u8(7))},
        {"kelbo 8", body(Bytes().u8(1).u8(1).u8(8).u64(0).u8(1).u8(1).u8(7))},
        {"command of 0 bytes", body(command(0))},
        {"command of 18 bytes", body(command(18))},
        {"nine commands", body(nine_commands)},
        {"Tick delay 9", prefixed(4).u64(40).u8(9).u8(0)},
        {"Tick of nine frames", [] {
             Bytes b = prefixed(4).u64(40).u8(0).u8(9);
             // The peers are 1 to 9, all different and none 0, so the count alone is at fault. The
             // excluded ids below rise in the same way.
             for (int i = 1; i <= 9; ++i) b.u32(static_cast<std::uint32_t>(i)).u8(0).u8(0);
             return b.bytes();
         }()},
        {"Tick overflowing its delay", prefixed(4).u64(kMaxTick - 1).u8(2).u8(0)},
        {"Tick frame at the last tick", prefixed(4).u64(kMaxTick - 2).u8(2).u8(1).u32(1).u8(0).u8(0)},
        {"Tick frame of peer 0", prefixed(4).u64(40).u8(2).u8(1).u32(0).u8(0).u8(0)},
        {"Control kind 6", prefixed(5).u64(4).u64(50).u8(6).u8(0)},
        {"Pause flag 2", prefixed(5).u64(4).u64(50).u8(0).u8(2)},
        {"PeerLost flag 2", prefixed(5).u64(4).u64(50).u8(1).u32(3).u8(2)},
        {"End reason 6", prefixed(5).u64(4).u64(50).u8(3).u8(6)},
        {"Hash of none", prefixed(6).u32(2).u64(16).u8(0)},
        {"Hash of 17", [] {
             // Seventeen full digests are written out, so the report is complete and only their
             // number is wrong.
             Bytes b = prefixed(6).u32(2).u64(15).u8(17);
             for (int i = 0; i < 17; ++i) b.fill(32, 1);
             return b.bytes();
         }()},
        {"chunk of 15361 bytes", prefixed(7).u64(48).u32(0).u32(1).u32(15361).fill(32, 0).u16(15361).fill(15361, 1)},
        {"ChatRequest kind 5", session_frame(9).u8(5).u32(0).u8(0).u16(2).text("hi")},
        {"ChatRequest Silent", session_frame(9).u8(4).u32(0).u8(0).u16(2).text("hi")},
        {"ChatRequest not UTF-8", session_frame(9).u8(0).u32(0).u8(0).u16(2).u8(0xC3).u8(0x28)},
        {"ChatRequest of 241 bytes", session_frame(9).u8(0).u32(0).u8(0).u16(241).fill(241, 'a')},
        {"ChatRequest excluding nine", [] {
             Bytes b = session_frame(9).u8(0).u32(0).u8(9);
             for (int i = 1; i <= 9; ++i) b.u32(static_cast<std::uint32_t>(i));
             return b.u16(2).text("hi").bytes();
         }()},
        {"ChatRequest Say with a target", session_frame(9).u8(0).u32(3).u8(0).u16(2).text("hi")},
        {"ChatRequest Whisper without a target", session_frame(9).u8(3).u32(0).u8(0).u16(2).text("hi")},
        {"ChatRequest excluding out of order", session_frame(9).u8(0).u32(0).u8(2).u32(5).u32(3).u16(2).text("hi")},
        {"ChatRequest of spaces", session_frame(9).u8(0).u32(0).u8(0).u16(3).text("   ")},
        {"ChatRequest with a control character", session_frame(9).u8(0).u32(0).u8(0).u16(3).text("a\x7f" "b")},
        {"ChatDelivery Say without sender", session_frame(10).u8(0).u32(0).u32(0).u16(2).text("hi")},
        {"ChatDelivery Silent with text", session_frame(10).u8(4).u32(0).u32(0).u16(2).text("hi")},
        {"ChatDelivery kind 5", session_frame(10).u8(5).u32(1).u32(0).u16(2).text("hi")},
        {"PresentationDone of peer 0", prefixed(11).u32(0).u64(5)},
        {"PresentationDone of revision 0", session_frame(11).prefix(0x11, 0).u32(2).u64(5)},
        {"Pace of no session", session_frame(12).prefix(0, 2).u8(3)},
        {"Config with its reserved byte set", with_byte(session_frame(0).raw(small_config_bytes()), 7 + 35, 1)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(decode_error(bytes), "Bounds") << name;
    // A wrong protocol version inside the config is told apart from its other faults, just as one
    // in the header is.
    EXPECT_EQ(decode_error(with_byte(session_frame(0).raw(small_config_bytes()), 7 + 37, 10)), "Version");
    // At the limits.
    EXPECT_EQ(decode_error(frame_with(8, 8)), "decoded");
    // The batch that fails above with one frame is accepted without any: the sum reaches the last
    // tick but does not overflow, and there is no `end` to compute.
    EXPECT_EQ(decode_error(prefixed(4).u64(kMaxTick - 2).u8(2).u8(0)), "decoded");
    EXPECT_EQ(decode_error(session_frame(9).u8(0).u32(0).u8(0).u16(240).fill(240, 'a')), "decoded");
    EXPECT_EQ(decode_error(prefixed(7).u64(48).u32(0).u32(1).u32(15360).fill(32, 0).u16(15360).fill(15360, 1)),
              "decoded");
}

TEST(SessionCodec, EncodeRefusesTheSameFaults) {
    // Each case below changes a copy of this frame. It has to encode as it stands, or the refusals
    // would prove nothing.
    PeerFrame good = claimed(frame_of(2, 97, 100), {77, 2, 5}, {{1}});
    EXPECT_EQ(encode_error(Message{good}), "encoded");
    const std::pair<const char*, std::function<void(PeerFrame&)>> bounds_cases[] = {
        {"claim without commands", [](PeerFrame& f) { f.commands.clear(); }},
        {"commands without claim", [](PeerFrame& f) { f.claim.reset(); }},
        {"command of 0 bytes", [](PeerFrame& f) { f.commands.push_back(CommandPacket{}); }},
        {"command of 18 bytes",
         [](PeerFrame& f) {
             CommandPacket long_packet = packet(std::vector<std::uint8_t>(17, 1));
             // `of` does not make a packet of 18 bytes, so the size is set by hand. The encoder
             // must check it again and not rely on how the packet was made.
             long_packet.size = 18;
             f.commands.push_back(long_packet);
         }},
        {"nine commands", [](PeerFrame& f) { f.commands.assign(9, packet({1})); }},
        {"team 7", [](PeerFrame& f) { f.claim->team = 7; }},
        {"kelbo 8", [](PeerFrame& f) { f.claim->kelbo = 8; }},
        {"no session", [](PeerFrame& f) { f.session.fill(0); }},
        {"revision 0", [](PeerFrame& f) { f.revision = 0; }},
        {"peer 0", [](PeerFrame& f) { f.peer = 0; }},
        {"peer 0 and ticks backwards",
         [](PeerFrame& f) {
             // With both faults present Bounds is expected, so the ids are checked before the
             // ticks.
             f.peer = 0;
             f.base = 200;
         }},
    };
    for (const auto& [name, change] : bounds_cases) {
        PeerFrame f = good;
        change(f);
        EXPECT_EQ(encode_error(Message{f}), "Bounds") << name;
    }
    // Encoding answers Sequence when the ticks of a frame do not fit together. Decoding gives
    // Bounds for a delay of 9, as it reads the delay as a plain value and derives the base and the
    // end itself.
    const std::pair<const char*, std::function<void(PeerFrame&)>> sequence_cases[] = {
        {"tick below the base", [](PeerFrame& f) { f.base = 101; }},
        {"tick nine above the base", [](PeerFrame& f) { f.base = 91; }},
        {"end not tick plus one", [](PeerFrame& f) { f.end = 100; }},
        {"the last tick",
         [](PeerFrame& f) {
             f.tick = kMaxTick;
             f.base = kMaxTick;
             // 0 is what the last tick plus one wraps to, so comparing `end` with `tick + 1` would
             // find nothing wrong. The last tick needs a check of its own.
             f.end = 0;
         }},
    };
    for (const auto& [name, change] : sequence_cases) {
        PeerFrame f = good;
        change(f);
        EXPECT_EQ(encode_error(Message{f}), "Sequence") << name;
    }

    TickBatch batch{{}, 40, {frame_of(1, 40, 42), frame_of(3, 40, 42)}, session_of(0x11), 2, 2};
    EXPECT_EQ(encode_error(Message{batch}), "encoded");
    TickBatch two_delays = batch;
    // Base 40 and tick 43 make a delay of 3, but the batch sends a single delay of 2 for all its
    // frames.
    two_delays.announced[1] = frame_of(3, 40, 43);
    EXPECT_EQ(encode_error(Message{two_delays}), "Sequence");
    TickBatch other_base = batch;
    // The tick is right, 40 + 2, and only the base is off. It would be lost on the wire and come
    // back as 40, so the encoder refuses it.
    other_base.announced[0] = frame_of(1, 39, 42);
    EXPECT_EQ(encode_error(Message{other_base}), "Sequence");
    TickBatch other_session = batch;
    // A frame's session is not sent separately either, so one that differs from the batch's cannot
    // be expressed.
    other_session.announced[0].session = session_of(0x12);
    EXPECT_EQ(encode_error(Message{other_session}), "Bounds");
    TickBatch nine = batch;
    nine.announced.assign(9, frame_of(1, 40, 42));
    EXPECT_EQ(encode_error(Message{nine}), "Bounds");
    TickBatch nine_executed = batch;
    // The executed frames fit the batch: they stand at its tick 40 with a delay of 2. Nine of them
    // are still too many, even though they would not be written.
    nine_executed.frames.assign(9, frame_of(1, 38, 40));
    EXPECT_EQ(encode_error(Message{nine_executed}), "Bounds");
    // The delay of 1 takes the last tick past the range. Encoding calls this Sequence; decoding a
    // batch that overflows gives Bounds.
    TickBatch overflowing{{}, kMaxTick, {}, session_of(0x11), 2, 1};
    EXPECT_EQ(encode_error(Message{overflowing}), "Sequence");
    // The executed frames are checked but never sent.
    TickBatch with_executed = batch;
    with_executed.frames = {frame_of(1, 38, 40)};
    auto sent = Message{with_executed}.encode();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, *Message{batch}.encode());

    EXPECT_EQ(encode_error(Message{HashReport{{}, session_of(1), 1, 0, 2}}), "Bounds");
    EXPECT_EQ(encode_error(Message{HashReport{std::vector<Digest>(17), session_of(1), 1, 0, 2}}), "Bounds");
    EXPECT_EQ(encode_error(
                  Message{Message::RecoveryChunk{session_of(1), 1, 0, 0, 1, 1, {}, std::vector<std::uint8_t>(15361)}}),
              "Bounds");
    EXPECT_EQ(encode_error(Message{ChatRequest{ChatKind::Say, std::nullopt, {}, std::string(241, 'a')}}), "Bounds");
    EXPECT_EQ(encode_error(Message{ChatDelivery{ChatKind::Silent, 1, std::nullopt, {}}}), "Bounds");
    EXPECT_EQ(encode_error(Message{Message::PresentationDone{session_of(1), 1, 0, 3}}), "Bounds");
    EXPECT_EQ(encode_error(Message{Message::Pace{session_of(1), 0, 3}}), "Bounds");
    // The cast makes a reason just past the highest one the codec takes, as no named value would
    // do.
    EXPECT_EQ(encode_error(Message{control_of(control::End{static_cast<EndReason>(6)})}), "Bounds");
    SessionConfig foreign = small_config();
    foreign.rules.protocol_version = 10;
    // The peers are cleared as well, and the answer is still Version: it comes before the check
    // that gives InvalidConfig below.
    foreign.peers.clear();
    EXPECT_EQ(encode_error(Message{foreign}), "Version");
    SessionConfig invalid = small_config();
    invalid.tick_rate = 60;
    EXPECT_EQ(encode_error(Message{invalid}), "InvalidConfig");
}

TEST(SessionValues, RecoveryChunkHeadersCompareWithoutTheirData) {
    const Message::RecoveryChunk a{session_of(1), 2, 48, 1, 3, 40000, digest_of(5), {1, 2}};
    Message::RecoveryChunk b = a;
    // The data differs in content and in length, and neither counts for the header.
    b.data = {9};
    EXPECT_TRUE(a.same_header(b));
    EXPECT_NE(a, b);
    b.index = 2;
    EXPECT_FALSE(a.same_header(b));
}

TEST(CommandPacket, HoldsOneToSeventeenBytes) {
    EXPECT_EQ(packet(std::vector<std::uint8_t>(17, 4)).view().size(), 17u);
    EXPECT_FALSE(CommandPacket::of(std::vector<std::uint8_t>(18, 4)).has_value());
    EXPECT_EQ(packet({1, 2}), packet({1, 2}));
    // The size is part of the value: a trailing zero byte makes another packet, not a padded form
    // of the same one.
    EXPECT_NE(packet({1, 2}), packet({1, 2, 0}));
}

TEST(StoredFrame, ReadsItsTableAndLeavesTheTicksAlone) {
    // Session, revision, peer, base, tick, end, then the body; the ticks
    // need not agree with one another.
    Bytes stored;
    // The base of 50 is above the tick of 40, and the end is 7. A Frame message with such ticks
    // could not be encoded, but a stored frame keeps them as they are.
    stored.prefix(0x11, 2).u32(3).u64(50).u64(40).u64(7).u8(1).u8(4).u8(2).u64(12).u8(1).u8(2).u8(8).u8(9);
    stored.u8(0xEE);  // what follows belongs to the record
    std::size_t position = 0;
    auto frame = decode_stored_frame(stored.bytes(), position);
    ASSERT_TRUE(frame.has_value()) << frame.error().to_string();
    PeerFrame expected = claimed(frame_of(3, 50, 40), {12, 4, 2}, {{8, 9}});
    expected.end = 7;
    EXPECT_EQ(*frame, expected);
    // The position moves past the frame and no further, so the caller can read on from there. The
    // extra byte is not treated as trailing data.
    EXPECT_EQ(position, stored.bytes().size() - 1);
    std::vector<std::uint8_t> written;
    ASSERT_TRUE(encode_stored_frame(expected, written).has_value());
    EXPECT_EQ(written, std::vector<std::uint8_t>(stored.bytes().begin(), stored.bytes().end() - 1));

    const auto stored_error = [](const std::vector<std::uint8_t>& bytes) {
        std::size_t at = 0;
        auto f = decode_stored_frame(bytes, at);
        return f ? std::string("decoded") : f.error().debug_form();
    };
    EXPECT_EQ(stored_error(Bytes().prefix(0, 2).u32(3).u64(0).u64(0).u64(1).u8(0).u8(0)), "Bounds");
    EXPECT_EQ(stored_error(Bytes().prefix(0x11, 0).u32(3).u64(0).u64(0).u64(1).u8(0).u8(0)), "Bounds");
    EXPECT_EQ(stored_error(Bytes().prefix(0x11, 2).u32(0).u64(0).u64(0).u64(1).u8(0).u8(0)), "Bounds");
    // The ticks are not compared, but the rest is still checked: a claim without commands is
    // refused here as in a message, and so is a session, revision or peer of 0.
    EXPECT_EQ(stored_error(Bytes().prefix(0x11, 2).u32(3).u64(0).u64(0).u64(1).u8(1).u8(1).u8(0).u64(0).u8(0)),
              "Bounds");
    EXPECT_EQ(stored_error(Bytes().prefix(0x11, 2).u32(3).u64(0).u64(0).u64(1).u8(0)), "Truncated");
    std::vector<std::uint8_t> out;
    EXPECT_EQ(encode_stored_frame(frame_of(0, 0, 0), out).error(), Error::of(Kind::Bounds));
    // The refusal comes before anything is written, so a failed call leaves no half frame in the
    // caller's buffer.
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace kx::net
