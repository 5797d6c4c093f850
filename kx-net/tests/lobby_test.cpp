/*
 * Pins the lobby wire format from both sides. Frames are built by hand, byte by byte, and set
 * beside the message values they stand for, so decoding and encoding are each compared with an
 * independent answer and not merely with each other. Failures are compared as text: two helpers
 * turn a result into either a success word or the error's debug form. Further tests change one
 * value at a time around each limit, on the wire and in the value. The last test rebuilds the
 * password proof with a plain SHA-256 over a string assembled on the spot.
 */
#include "kx/net/lobby.hpp"

#include <string>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"

#include "net_bytes.hpp"

namespace kx::net {
namespace {

using testing_bytes::Bytes;

// The header is 7 bytes: the four magic letters, a 16-bit version and the tag. Leave has no body,
// so its whole frame is this header, and the body starts at offset 7 in the other frames.
Bytes lobby_frame(std::uint8_t tag) { return Bytes::frame("KXLB", tag); }

Digest lobby_digest(std::uint8_t v) {
    Digest d;
    d.fill(v);
    return d;
}

// Success becomes the word "decoded", so one string comparison covers both outcomes and a failed
// expectation prints the actual error kind.
std::string lobby_decode_error(const std::vector<std::uint8_t>& bytes) {
    auto message = LobbyMessage::decode(bytes);
    return message ? std::string("decoded") : message.error().debug_form();
}

std::string lobby_encode_error(const LobbyMessage& message) {
    auto bytes = message.encode();
    return bytes ? std::string("encoded") : bytes.error().debug_form();
}

// Must stay the exact value of room_game_bytes() below; the table compares the two in both
// directions.
const RoomGame kGame{2, "Fun", "enet://127.0.0.1:4000", 2, 6, true, false};
Bytes room_game_bytes() {
    // The counts before the texts are byte lengths: "Fun" is 3 and the address is 21. The record
    // is 4 + (1 + 3) + (1 + 21) + 4 = 34 bytes, the figure the RoomGames length relies on.
    return Bytes().u32(2).u8(3).text("Fun").u8(21).text("enet://127.0.0.1:4000").u8(2).u8(6).u8(1).u8(0);
}

// A State of two members and three slots, one of each form.
Bytes state_bytes() {
    // Tests below patch this frame by offset, so adding or resizing a field here moves those
    // offsets. The members start at 12 and 23, the slot count is at 30, and the slot forms are at
    // 31, 32 and 33. Only the held form is followed by a peer id, at 34 to 37. The frame ends at
    // 80 bytes.
    return lobby_frame(3)
        .u32(7)
        .u8(2)
        .u32(1)
        .u8(4)
        .text("Host")
        .u8(3)
        .u8(1)
        .u32(2)
        .u8(0)
        .u8(0)
        .u8(0)
        .u8(3)
        .u8(0)
        .u8(1)
        .u8(2)
        .u32(2)
        .fill(32, 0x66)
        .u32(1000)
        .u8(1)
        .u8(0)
        .u8(2)
        .u8(3)  // door open, no password, two teams each, three victories
        .u8(0)
        .u8(1);
}

// The decoded twin of state_bytes(), to be changed together with it. Open and Fixed slots have
// peer 0 here because the wire carries no peer for them.
LobbyMessage::State state_value() {
    return {7,
            {{1, "Host", 3, true}, {2, "", 0, false}},
            {{Slot::Form::Open, 0}, {Slot::Form::Fixed, 0}, {Slot::Form::Held, 2}},
            lobby_digest(0x66),
            1000,
            {true, false, 2, 3},
            false,
            true};
}

struct LobbyGolden {
    const char* name;
    std::vector<std::uint8_t> bytes;
    LobbyMessage message;
    // Written as a sum of field sizes rather than taken from the bytes, so a slip in the
    // hand-built frame shows up as a frame error and not as a codec error.
    std::size_t length;
};

// Has at least one entry for each tag from 1 to 15. Tags with an optional or possibly empty part
// get a second entry, since the absent form has its own layout: a Hello without proof is 17 bytes,
// with one 49.
std::vector<LobbyGolden> lobby_goldens() {
    SessionId session;
    session.fill(0x11);
    Nonce nonce;
    nonce.fill(0x77);
    return {
        {"Hello", lobby_frame(1).u32(27).u8(3).text("bob").u8(4).u8(0),
         LobbyMessage{LobbyMessage::Hello{27, "bob", 4, std::nullopt}}, 14 + 3},
        {"Hello with a proof", lobby_frame(1).u32(27).u8(3).text("bob").u8(4).u8(1).fill(32, 0x5A),
         LobbyMessage{LobbyMessage::Hello{27, "bob", 4, lobby_digest(0x5A)}}, 14 + 3 + 32},
        {"Refused", lobby_frame(2).u8(7), LobbyMessage{LobbyMessage::Refused{Refusal::WrongPassword}}, 8},
        {"State", state_bytes(), LobbyMessage{state_value()}, 7 + 4 + 1 + 11 + 7 + 1 + 1 + 1 + 5 + 32 + 4 + 4 + 2},
        {"SetupPart", lobby_frame(4).fill(32, 0x66).u16(1).u16(2).u16(3).u8(1).u8(2).u8(3),
         LobbyMessage{LobbyMessage::SetupPart{lobby_digest(0x66), 1, 2, {1, 2, 3}}}, 45 + 3},
        {"TakeSlot", lobby_frame(5).u8(5), LobbyMessage{LobbyMessage::TakeSlot{5}}, 8},
        {"LeaveSlot", lobby_frame(6).u8(0), LobbyMessage{LobbyMessage::LeaveSlot{0}}, 8},
        {"Confirm", lobby_frame(7).u32(7).fill(32, 0x66).u8(1),
         LobbyMessage{LobbyMessage::Confirm{7, lobby_digest(0x66), true}}, 44},
        {"Chat", lobby_frame(8).u32(2).u8(5).text("hello"), LobbyMessage{LobbyMessage::Chat{2, "hello"}}, 12 + 5},
        {"Chat of an empty line", lobby_frame(8).u32(2).u8(0), LobbyMessage{LobbyMessage::Chat{2, ""}}, 12},
        {"StartOffer", lobby_frame(9).fill(16, 0x11).u32(7), LobbyMessage{LobbyMessage::StartOffer{session, 7}}, 27},
        {"Leave", lobby_frame(10), LobbyMessage{LobbyMessage::Leave{}}, 7},
        {"Challenge", lobby_frame(11).fill(16, 0x77).u8(1), LobbyMessage{LobbyMessage::Challenge{nonce, true}}, 24},
        {"TeamOffer", lobby_frame(12).u8(2).fill(412, 1).fill(412, 2),
         LobbyMessage{LobbyMessage::TeamOffer{{std::vector<std::uint8_t>(412, 1), std::vector<std::uint8_t>(412, 2)}}},
         8 + 2 * 412},
        {"TeamOffer of none", lobby_frame(12).u8(0), LobbyMessage{LobbyMessage::TeamOffer{}}, 8},
        {"ListGame", lobby_frame(13).u8(1).raw(room_game_bytes()), LobbyMessage{LobbyMessage::ListGame{kGame}},
         8 + 4 + 4 + 22 + 4},
        {"ListGame withdrawn", lobby_frame(13).u8(0), LobbyMessage{LobbyMessage::ListGame{}}, 8},
        {"RoomGames", lobby_frame(14).u8(2).raw(room_game_bytes()).raw(room_game_bytes()),
         LobbyMessage{LobbyMessage::RoomGames{{kGame, kGame}}}, 8 + 2 * 34},
        {"Peers", lobby_frame(15).u8(3).u32(1).u32(2).u32(5), LobbyMessage{LobbyMessage::Peers{{1, 2, 5}}}, 8 + 12},
    };
}

TEST(LobbyCodec, EveryTagMatchesItsTableBothWays) {
    for (const LobbyGolden& g : lobby_goldens()) {
        EXPECT_EQ(g.bytes.size(), g.length) << g.name;
        auto decoded = LobbyMessage::decode(g.bytes);
        // An assertion, not an expectation, because the next line dereferences the result. A
        // failure here ends the test, so later entries are not tried.
        ASSERT_TRUE(decoded.has_value()) << g.name << ": " << decoded.error().to_string();
        EXPECT_EQ(*decoded, g.message) << g.name;
        EXPECT_EQ(g.message.encode(), g.bytes) << g.name;
        // Starts at 7 because cuts inside the header are tested separately. Leave is exactly 7
        // bytes, so the loop does not run for it. For the others every shorter prefix must be
        // reported as cut, never accepted as a smaller message.
        for (std::size_t cut = 7; cut < g.bytes.size(); ++cut) {
            const std::vector<std::uint8_t> part(g.bytes.begin(), g.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(lobby_decode_error(part), "Truncated") << g.name << " cut at " << cut;
        }
        std::vector<std::uint8_t> longer = g.bytes;
        // One surplus byte is enough: a decoder has to consume the frame exactly, even when
        // everything before the extra byte is valid.
        longer.push_back(0);
        EXPECT_EQ(lobby_decode_error(longer), "TrailingData") << g.name;
    }
}

TEST(LobbyCodec, DecodeChecksLengthMagicVersionAndTagFirst) {
    std::vector<std::uint8_t> long_frame = lobby_frame(10);
    // The frame still begins as a valid Leave, so without a prior length check the answer would be
    // TrailingData. Bounds shows that the size, one byte over 16 KiB, is judged first.
    long_frame.resize(16385);
    EXPECT_EQ(lobby_decode_error(long_frame), "Bounds");
    EXPECT_EQ(lobby_decode_error(Bytes().text("KXL")), "Truncated");
    // Foreign magic is reported as Version, the same kind as an old version number, even though
    // version and tag are acceptable here.
    EXPECT_EQ(lobby_decode_error(Bytes().text("KXNS").u16(11).u8(10)), "Version");
    EXPECT_EQ(lobby_decode_error(Bytes().text("KXLB").u8(11)), "Truncated");
    // Tag 10 is valid, so the version alone causes the refusal. The next case has the right
    // version but no tag, and is a cut instead.
    EXPECT_EQ(lobby_decode_error(Bytes().text("KXLB").u16(10).u8(10)), "Version");
    EXPECT_EQ(lobby_decode_error(Bytes().text("KXLB").u16(11)), "Truncated");
    // Tags 0 and 16 lie just outside the valid range of 1 to 15.
    EXPECT_EQ(lobby_decode_error(lobby_frame(0)), "Bounds");
    EXPECT_EQ(lobby_decode_error(lobby_frame(16)), "Bounds");
}

TEST(LobbyCodec, DecodeRefusesValuesOutsideTheirLimits) {
    // Replaces a single byte of a valid State, so that byte alone can be the reason for the
    // refusal.
    const auto state_with = [](std::size_t at, std::uint8_t v) {
        return testing_bytes::with_byte(state_bytes(), at, v);
    };
    // Offsets into state_bytes(): the settings start at 7 + 4 + 1 + 18 + 8 + 32 + 4 = 74.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"Hello proof flag 2", lobby_frame(1).u32(27).u8(0).u8(0).u8(2).fill(32, 0)},
        {"Hello name of 65 bytes", lobby_frame(1).u32(27).u8(65).fill(65, 'a').u8(0).u8(0)},
        {"Hello name with a control character", lobby_frame(1).u32(27).u8(2).u8('a').u8(0x01).u8(0).u8(0)},
        {"Hello name with DEL", lobby_frame(1).u32(27).u8(2).u8('a').u8(0x7F).u8(0).u8(0)},
        {"Hello name with U+0085", lobby_frame(1).u32(27).u8(2).u8(0xC2).u8(0x85).u8(0).u8(0)},
        {"Hello name not UTF-8", lobby_frame(1).u32(27).u8(2).u8(0xC3).u8(0x28).u8(0).u8(0)},
        {"Refused reason 8", lobby_frame(2).u8(8)},
        {"State member 0", state_with(12, 0)},
        {"State member confirmed 2", state_with(22, 2)},
        {"State slot form 3", state_with(31, 3)},
        {"State held by peer 0", [] {
             // Offset 34 follows the third slot's form byte at 33, so these four bytes are the
             // held slot's peer id.
             auto b = state_bytes().bytes();
             std::fill_n(b.begin() + 34, 4, 0);
             return b;
         }()},
        {"State door flag 2", state_with(74, 2)},
        {"State password flag 2", state_with(75, 2)},
        {"State teams per player 0", state_with(76, 0)},
        {"State teams per player 6", state_with(76, 6)},
        {"State victories 0", state_with(77, 0)},
        {"State victories 10", state_with(77, 10)},
        {"State started flag 2", state_with(78, 2)},
        {"State series flag 2", state_with(79, 2)},
        {"State Setup above 1 MiB", lobby_frame(3).u32(1).u8(0).u8(0).fill(32, 0).u32(1048577).u8(1).u8(0).u8(1).u8(1).u8(0).u8(0)},
        {"State of nine members", [] {
             // Ids run from 1 because 0 is refused in its own right, and the frame is completed
             // after the members. The count of nine is then what gets refused, not a bad id or
             // missing bytes.
             Bytes b = lobby_frame(3).u32(1).u8(9);
             for (int i = 1; i <= 9; ++i) b.u32(static_cast<std::uint32_t>(i)).u8(0).u8(0).u8(0);
             return b.u8(0).fill(32, 0).u32(0).u8(1).u8(0).u8(1).u8(1).u8(0).u8(0).bytes();
         }()},
        {"State of seven slots", lobby_frame(3).u32(1).u8(0).u8(7).fill(7, 0).fill(32, 0).u32(0).u8(1).u8(0).u8(1).u8(1).u8(0).u8(0)},
        {"SetupPart count 87", lobby_frame(4).fill(32, 0).u16(0).u16(87).u16(0)},
        {"SetupPart count 0", lobby_frame(4).fill(32, 0).u16(0).u16(0).u16(0)},
        {"SetupPart index at its count", lobby_frame(4).fill(32, 0).u16(2).u16(2).u16(0)},
        {"SetupPart of 12289 bytes", lobby_frame(4).fill(32, 0).u16(0).u16(1).u16(12289).fill(12289, 1)},
        {"TakeSlot 6", lobby_frame(5).u8(6)},
        {"LeaveSlot 6", lobby_frame(6).u8(6)},
        {"Confirm flag 2", lobby_frame(7).u32(7).fill(32, 0).u8(2)},
        {"Chat sender 0", lobby_frame(8).u32(0).u8(2).text("hi")},
        {"Chat of 241 bytes", lobby_frame(8).u32(2).u8(241).fill(241, 'a')},
        {"Chat with a line feed", lobby_frame(8).u32(2).u8(3).text("a\nb")},
        {"Challenge flag 2", lobby_frame(11).fill(16, 0).u8(2)},
        {"TeamOffer of six", lobby_frame(12).u8(6).fill(6 * 412, 1)},
        {"ListGame flag 2", lobby_frame(13).u8(2).raw(room_game_bytes())},
        {"RoomGame owner 0", lobby_frame(13).u8(1).u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0)},
        {"RoomGame protected flag 2", lobby_frame(13).u8(1).u32(2).u8(0).u8(0).u8(0).u8(0).u8(2).u8(0)},
        {"RoomGame open flag 2", lobby_frame(13).u8(1).u32(2).u8(0).u8(0).u8(0).u8(0).u8(0).u8(2)},
        {"RoomGame address of 201 bytes", lobby_frame(13).u8(1).u32(2).u8(0).u8(201).fill(201, 'a').u8(0).u8(0).u8(0).u8(0)},
        {"RoomGames of nine", [] {
             // Each record is valid and all nine are present, which leaves only the count to
             // object to.
             Bytes b = lobby_frame(14).u8(9);
             for (int i = 0; i < 9; ++i) b.raw(room_game_bytes());
             return b.bytes();
         }()},
        {"Peers of nine", lobby_frame(15).u8(9).fill(36, 1)},
        {"Peers naming 0", lobby_frame(15).u8(2).u32(1).u32(0)},
    };
    // The frames above carry all the bytes their counts announce. A frame that ended early could
    // give Truncated and would no longer test the limit it is named after.
    for (const auto& [name, bytes] : cases) EXPECT_EQ(lobby_decode_error(bytes), "Bounds") << name;

    // A proof cut short is a cut; so is a team record.
    EXPECT_EQ(lobby_decode_error(lobby_frame(1).u32(27).u8(0).u8(0).u8(1).fill(31, 0)), "Truncated");
    // A team record has a fixed 412 bytes and no length of its own on the wire, so one byte less
    // can only appear as the frame ending too soon.
    EXPECT_EQ(lobby_decode_error(lobby_frame(12).u8(1).fill(411, 0)), "Truncated");
    // At the limits.
    EXPECT_EQ(lobby_decode_error(lobby_frame(4).fill(32, 0).u16(85).u16(86).u16(12288).fill(12288, 1)), "decoded");
    // 240 bytes is the last accepted length, against 241 refused in the table; the next line does
    // the same for names with 64 and 65.
    EXPECT_EQ(lobby_decode_error(lobby_frame(8).u32(2).u8(240).fill(240, 'a')), "decoded");
    EXPECT_EQ(lobby_decode_error(lobby_frame(1).u32(27).u8(64).fill(64, 'a').u8(0).u8(0)), "decoded");
    // These two bytes are one character, U+00E9. Names may go beyond ASCII, while U+0085 in the
    // table is equally valid UTF-8 but refused as a control character.
    EXPECT_EQ(lobby_decode_error(lobby_frame(1).u32(27).u8(2).text("\xC3\xA9").u8(0).u8(0)), "decoded");
}

// The encoder keeps the decoder's limits, so a value the other side would reject fails at the
// sender, before any bytes exist.
TEST(LobbyCodec, EncodeRefusesWhatDecodingWould) {
    // Every call starts from a new state_value(), so changes do not add up from one expectation to
    // the next.
    const auto state_changed = [](auto change) {
        LobbyMessage::State s = state_value();
        change(s);
        return lobby_encode_error(LobbyMessage{s});
    };
    EXPECT_EQ(state_changed([](auto& s) { s.slots.resize(7); }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.members.resize(9, {3, "x", 0, false}); }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.members[0].peer = 0; }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.members[0].name = std::string(65, 'a'); }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.members[0].name = "tab\there"; }), "Bounds");
    // Index 2 is the Held slot. The other two already have peer 0 in the valid state, so the rule
    // applies to held slots only.
    EXPECT_EQ(state_changed([](auto& s) { s.slots[2].peer = 0; }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.settings.victories_required = 0; }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.settings.victories_required = 10; }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.settings.teams_per_player = 6; }), "Bounds");
    EXPECT_EQ(state_changed([](auto& s) { s.setup_length = 1048577; }), "Bounds");
    // The limit includes 1048576 itself; one more is refused above.
    EXPECT_EQ(state_changed([](auto& s) { s.setup_length = 1048576; }), "encoded");

    // In a value the record can have the wrong size, so 411 bytes is Bounds here, while the same
    // shortfall on the wire is Truncated.
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::TeamOffer{{std::vector<std::uint8_t>(411)}}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{
                  LobbyMessage::TeamOffer{std::vector<std::vector<std::uint8_t>>(6, std::vector<std::uint8_t>(412))}}),
              "Bounds");
    // At 12288 bytes a part, 85 parts hold 1044480 bytes, short of the 1048576 allowed for a
    // setup. The largest one therefore needs 86 parts, and 87 is refused.
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::SetupPart{{}, 0, 87, {}}}), "Bounds");
    // Part indexes count from 0, so with a count of 3 the last valid index is 2.
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::SetupPart{{}, 3, 3, {}}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::SetupPart{{}, 0, 1, std::vector<std::uint8_t>(12289)}}),
              "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::SetupPart{{}, 0, 1, std::vector<std::uint8_t>(12288)}}),
              "encoded");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::TakeSlot{6}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::Chat{0, "hi"}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::Chat{2, std::string(241, 'a')}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::Chat{2, ""}}), "encoded");
    // The byte 0xFF never occurs in UTF-8, so this name is malformed rather than too long.
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::Hello{27, "bad\xff", 0, std::nullopt}}), "Bounds");
    RoomGame bad = kGame;
    bad.owner = 0;
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::ListGame{bad}}), "Bounds");
    // Restores the valid owner, so that the overlong address is the only thing wrong in the next
    // case.
    bad = kGame;
    bad.address = std::string(201, 'a');
    // The bad record comes second, which shows that the entries after the first are checked too.
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::RoomGames{{kGame, bad}}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::RoomGames{std::vector<RoomGame>(9, kGame)}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::Peers{{1, 0}}}), "Bounds");
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::Peers{std::vector<PeerId>(9, 1)}}), "Bounds");
    // WrongPassword travels as 7, so 8 is the first value without a meaning. The cast gets it past
    // the type system, and the encoder has to catch it at run time.
    EXPECT_EQ(lobby_encode_error(LobbyMessage{LobbyMessage::Refused{static_cast<Refusal>(8)}}), "Bounds");
}

TEST(PasswordProof, DigestsTheLabelTheNonceAndThePassword) {
    EXPECT_EQ(kPasswordProofLabel.size(), 20u);
    Nonce nonce;
    nonce.fill(0x77);
    const std::string_view password = "hunter2";
    const auto pw = std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    // The label is spelled out instead of taken from kPasswordProofLabel, so changing the constant
    // fails this test. Both ends must hash the same label, or their proofs would never match.
    std::string message = "kx-lobby-password-v1";
    // The 16 bytes equal the nonce filled above. Label and nonce make 20 + 16 = 36 bytes, the
    // prefix reused below for the empty password; with "hunter2" the message is 43 bytes.
    message.append(16, '\x77');
    message += password;
    const Digest proof = password_proof(nonce, pw);
    EXPECT_EQ(proof, base::Sha256::digest(message));
    Nonce other = nonce;
    // Only the last nonce byte differs, so a proof that left out the end of the nonce would be
    // noticed.
    other[15] = 0x78;
    EXPECT_NE(password_proof(other, pw), proof);
    // An empty password still proves over the label and the nonce.
    EXPECT_EQ(password_proof(nonce, {}), base::Sha256::digest(message.substr(0, 36)));
    EXPECT_TRUE(proof_equal(proof, password_proof(nonce, pw)));
    Digest flipped = proof;
    // Flips one bit in the last of the 32 bytes, so a comparison that stopped early would wrongly
    // report the digests as equal.
    flipped[31] ^= 0x80;
    EXPECT_FALSE(proof_equal(proof, flipped));
}

}  // namespace
}  // namespace kx::net
