/*
 * Pins down how a session configuration is validated, encoded, decoded, fingerprinted and compared
 * with what a machine holds locally. Refusal tests start from a valid value, spoil part of it and
 * expect one exact error; where several things are wrong at once, the error shows which rule is
 * judged first. The fixed table from small_config_bytes ties both directions together: encode must
 * produce it and decode must turn it back into small_config. The byte offsets in the decode tests
 * are positions in that table, so a change of layout has to be carried into them.
 */
#include "kx/net/config.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"

#include "net_bytes.hpp"

namespace kx::net {
namespace {

using Kind = Error::Kind;
using testing_bytes::Bytes;
using testing_bytes::small_config;
using testing_bytes::small_config_bytes;
using testing_bytes::with_byte;

// Six seats over three peers and thirty-two assets: every list at a limit
// but the peers.
SessionConfig wide_config() {
    // Host, tick rate and the other scalar fields carry over from the small configuration, so its
    // host has to stay among the peers set below.
    SessionConfig c = small_config();
    c.peers = {1, 2, 5};
    // Peer 2 holds two seats, which is legal. Skills 1 and 100 are the outermost accepted values;
    // the rule table below refuses 0 and 101.
    c.seats = {Controller::of_peer(1),  Controller::of_peer(2),    Controller::of_peer(5),
               Controller::computer(1), Controller::computer(100), Controller::of_peer(2)};
    c.assets.clear();
    // Kinds run 0, 3, 6 up to 93, ascending with gaps. The first entry has kind 0 and length 0, so
    // neither zero may be treated as invalid.
    for (std::uint16_t kind = 0; kind < 32; ++kind)
        c.assets.push_back({static_cast<std::uint16_t>(kind * 3), kind, {}});
    return c;
}

// One way to spoil a valid configuration: the change is applied to a fresh small_config, and both
// validate and fingerprint must then answer with the given error.
struct Rule {
    const char* name;
    std::function<void(SessionConfig&)> change;
    Kind error;
};

TEST(SessionConfig, ValidateChecksEveryRule) {
    const Rule rules[] = {
        {"protocol 10", [](SessionConfig& c) { c.rules.protocol_version = 10; }, Kind::Version},
        {"protocol 10 and no peers, no seats",
         [](SessionConfig& c) {
             // Four rules are broken together, yet Version must come out: the protocol is judged
             // before the fields whose meaning could depend on it.
             c.rules.protocol_version = 10;
             c.peers.clear();
             c.seats.clear();
             c.revision = 0;
         },
         Kind::Version},
        {"session all zero", [](SessionConfig& c) { c.session.fill(0); }, Kind::InvalidConfig},
        {"revision 0", [](SessionConfig& c) { c.revision = 0; }, Kind::InvalidConfig},
        {"host 0", [](SessionConfig& c) { c.host = 0; }, Kind::InvalidConfig},
        {"rules version 0", [](SessionConfig& c) { c.rules.rules_version = 0; }, Kind::InvalidConfig},
        {"snapshot version 0", [](SessionConfig& c) { c.rules.snapshot_version = 0; }, Kind::InvalidConfig},
        {"AI policy version 0", [](SessionConfig& c) { c.rules.ai_policy_version = 0; }, Kind::InvalidConfig},
        {"tick rate 60", [](SessionConfig& c) { c.tick_rate = 60; }, Kind::InvalidConfig},
        {"input delay 9", [](SessionConfig& c) { c.input_delay = 9; }, Kind::InvalidConfig},
        {"victories 0", [](SessionConfig& c) { c.victories_required = 0; }, Kind::InvalidConfig},
        {"victories 10", [](SessionConfig& c) { c.victories_required = 10; }, Kind::InvalidConfig},
        {"no peers", [](SessionConfig& c) { c.peers.clear(); }, Kind::InvalidConfig},
        {"nine peers", [](SessionConfig& c) { c.peers = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }, Kind::InvalidConfig},
        {"one seat", [](SessionConfig& c) { c.seats.pop_back(); }, Kind::InvalidConfig},
        {"seven seats", [](SessionConfig& c) { c.seats.assign(7, Controller::computer(5)); }, Kind::InvalidConfig},
        {"no assets", [](SessionConfig& c) { c.assets.clear(); }, Kind::InvalidConfig},
        {"33 assets",
         [](SessionConfig& c) {
             // Kinds 0 to 32 are distinct and ascending, so the count of 33 is the only thing
             // wrong with this list.
             c.assets.clear();
             for (std::uint16_t k = 0; k < 33; ++k) c.assets.push_back({k, 1, {}});
         },
         Kind::InvalidConfig},
        {"host not a peer", [](SessionConfig& c) { c.host = 2; }, Kind::InvalidConfig},
        {"peer 0",
         [](SessionConfig& c) {
             // The ids ascend, so the order rule is met and the zero id itself has to be refused.
             c.peers = {0, 1};
         },
         Kind::InvalidConfig},
        {"peers 2 and 1",
         [](SessionConfig& c) {
             c.peers = {2, 1};
         },
         Kind::InvalidConfig},
        {"peers 1 and 1",
         [](SessionConfig& c) {
             // Equal neighbours fail just as descending ones do. The order is strict, which also
             // rules out duplicates.
             c.peers = {1, 1};
         },
         Kind::InvalidConfig},
        {"two assets of one kind", [](SessionConfig& c) { c.assets.push_back(c.assets[0]); }, Kind::InvalidConfig},
        {"assets descending",
         [](SessionConfig& c) {
             c.assets.insert(c.assets.begin(), {9, 1, {}});
         },
         Kind::InvalidConfig},
        {"skill 0", [](SessionConfig& c) { c.seats[0] = Controller::computer(0); }, Kind::InvalidConfig},
        {"skill 101", [](SessionConfig& c) { c.seats[0] = Controller::computer(101); }, Kind::InvalidConfig},
        {"seat of an outsider", [](SessionConfig& c) { c.seats[0] = Controller::of_peer(2); }, Kind::InvalidConfig},
    };
    for (const Rule& rule : rules) {
        // A new copy for each row keeps one row's damage from leaking into the next.
        SessionConfig c = small_config();
        rule.change(c);
        auto valid = c.validate();
        // This has to stop the test, because reading error() from an expected that holds a value
        // is undefined.
        ASSERT_FALSE(valid.has_value()) << rule.name;
        EXPECT_EQ(valid.error(), Error::of(rule.error)) << rule.name;
        // A fingerprint exists only for a valid configuration; otherwise the validation error is
        // passed on.
        EXPECT_EQ(c.fingerprint().error(), Error::of(rule.error)) << rule.name;
    }
}

TEST(SessionConfig, ValuesAtTheirLimitsAreValid) {
    EXPECT_TRUE(small_config().validate().has_value());
    SessionConfig c = wide_config();
    // The wide seats name peers 1, 2 and 5, which are all still present here. Eight peers, delay 8
    // and nine victories each lie one below a value refused above.
    c.peers = {1, 2, 3, 4, 5, 6, 7, 8};
    c.input_delay = 8;
    c.victories_required = 9;
    EXPECT_TRUE(c.validate().has_value());
}

// Comparing with a fixed table catches a layout change that a round trip would miss, since encode
// and decode could drift together. The fingerprint is the SHA-256 of exactly these bytes.
TEST(SessionConfig, EncodesTheTableAndFingerprintsTheEncoding) {
    std::vector<std::uint8_t> encoded;
    small_config().encode(encoded);
    EXPECT_EQ(encoded, small_config_bytes().bytes());
    EXPECT_EQ(encoded.size(), 166u);
    EXPECT_EQ(small_config().fingerprint(), base::Sha256::digest(small_config_bytes().bytes()));

    // A peer seat is the form byte and the peer's four bytes.
    SessionConfig c = small_config();
    c.peers = {1, 3};
    c.seats[1] = Controller::of_peer(3);
    std::vector<std::uint8_t> with_peer;
    c.encode(with_peer);
    // The bytes read as a count of 2, then form 1 with skill 40, then form 0 with peer 3 as a
    // little-endian 32-bit number.
    const std::vector<std::uint8_t> seats = {2, 1, 40, 0, 3, 0, 0, 0};
    EXPECT_TRUE(std::search(with_peer.begin(), with_peer.end(), seats.begin(), seats.end()) != with_peer.end());
    // The second peer id adds 4 bytes, and the seat grows from 2 bytes to 5, giving 173.
    EXPECT_EQ(with_peer.size(), 166u + 4 + 3);
}

TEST(SessionConfig, FingerprintFollowsRevisionAndSeatOrder) {
    const auto base_print = wide_config().fingerprint();
    ASSERT_TRUE(base_print.has_value());
    SessionConfig raised = wide_config();
    raised.revision += 1;
    EXPECT_NE(raised.fingerprint(), base_print);
    SessionConfig swapped = wide_config();
    std::swap(swapped.seats[0], swapped.seats[1]);
    // An invalid swap would yield an error, which also compares unequal, so validity is
    // established before the fingerprints are compared.
    ASSERT_TRUE(swapped.validate().has_value());
    EXPECT_NE(swapped.fingerprint(), base_print);
    EXPECT_EQ(wide_config().fingerprint(), base_print);
}

TEST(SessionConfig, DecodesTheTableAndAdvancesTheCursor) {
    Bytes b = small_config_bytes();
    b.u8(0xEE);  // what follows belongs to the caller
    std::size_t position = 0;
    auto c = SessionConfig::decode(b.bytes(), position);
    ASSERT_TRUE(c.has_value()) << c.error().to_string();
    EXPECT_EQ(*c, small_config());
    // The input holds 167 bytes, but the cursor stops after the configuration, so a caller can go
    // on reading from there.
    EXPECT_EQ(position, 166u);

    std::vector<std::uint8_t> wide;
    wide_config().encode(wide);
    // Decoding starts at the cursor, so it must return to zero before another buffer is read.
    position = 0;
    EXPECT_EQ(SessionConfig::decode(wide, position), wide_config());
    EXPECT_EQ(position, wide.size());
}

TEST(SessionConfig, DecodeRefusesCutsAndBadValuesLeavingTheCursor) {
    const std::vector<std::uint8_t> good = small_config_bytes();
    // Cuts run from 0 to 165 bytes. The full length is left out because it decodes.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::size_t position = 0;
        const std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(SessionConfig::decode(part, position).error(), Error::of(Kind::Truncated)) << cut;
        EXPECT_EQ(position, 0u);
    }
    // Success becomes the word "decoded", so a value that is wrongly accepted shows up as a plain
    // mismatch in the comparison.
    const auto decode_error = [](const std::vector<std::uint8_t>& bytes) {
        std::size_t position = 0;
        auto c = SessionConfig::decode(bytes, position);
        return c ? std::string("decoded") : c.error().debug_form();
    };
    // The reserved byte is refused before what validation would say of a
    // foreign protocol.
    EXPECT_EQ(decode_error(with_byte(with_byte(good, 35, 1), 37, 10)), "Bounds");
    EXPECT_EQ(decode_error(with_byte(good, 37, 10)), "Version");
    // Both ends of byte 36 give Bounds, so decoding itself refuses them. The tick rate and skill
    // below pass decoding and are left to validation, which gives InvalidConfig.
    EXPECT_EQ(decode_error(with_byte(good, 36, 0)), "Bounds");
    EXPECT_EQ(decode_error(with_byte(good, 36, 10)), "Bounds");
    EXPECT_EQ(decode_error(with_byte(good, 119, 2)), "Bounds");         // the first seat's form
    EXPECT_EQ(decode_error(with_byte(good, 32, 60)), "InvalidConfig");  // tick rate
    EXPECT_EQ(decode_error(with_byte(good, 120, 0)), "InvalidConfig");  // skill 0

    // Counts above their maxima, with as many entries as they count.
    Bytes peers9;
    // The peer list fills bytes 113 to 117, a count and one four-byte id. The copy resumes at 118,
    // so everything after the list is intact.
    peers9.raw({good.begin(), good.begin() + 113}).u8(9);
    for (int i = 1; i <= 9; ++i) peers9.u32(static_cast<std::uint32_t>(i));
    peers9.raw({good.begin() + 118, good.end()});
    EXPECT_EQ(decode_error(peers9), "Bounds");
    Bytes seats7;
    // The seat list fills bytes 118 to 122: a count and two seats of two bytes each.
    seats7.raw({good.begin(), good.begin() + 118}).u8(7);
    for (int i = 0; i < 7; ++i) seats7.u8(1).u8(50);
    seats7.raw({good.begin() + 123, good.end()});
    EXPECT_EQ(decode_error(seats7), "Bounds");
    Bytes assets33;
    assets33.raw({good.begin(), good.begin() + 123}).u8(33);
    // An asset takes 2 + 8 + 32 = 42 bytes. With the count at 123, one asset ends at 124 + 42 =
    // 166, the size of the table.
    for (int i = 0; i < 33; ++i) assets33.u16(static_cast<std::uint16_t>(i)).u64(1).fill(32, 0);
    EXPECT_EQ(decode_error(assets33), "Bounds");
    // The same count with its entries cut short reads as a cut.
    Bytes cut33;
    // Only 2 of the 33 * 42 = 1386 entry bytes follow, so the shortage is reported ahead of the
    // excessive count.
    cut33.raw({good.begin(), good.begin() + 123}).u8(33).u16(1);
    EXPECT_EQ(decode_error(cut33), "Truncated");
}

// Each failing step is also tried with later steps failing, so the reported error proves the order
// and not just the presence of each comparison.
TEST(SessionConfig, CheckLocalLooksAtValidityRulesAssetsThenTheInitialState) {
    const SessionConfig c = small_config();
    const RulesIdentity rules = c.rules;
    const std::vector<AssetIdentity> assets = c.assets;
    Digest other_state;
    other_state.fill(0x99);
    EXPECT_TRUE(c.check_local(rules, assets, c.initial_state).has_value());
    EXPECT_EQ(c.check_local(rules, assets, other_state).error(), Error::of(Kind::InitialStateMismatch));
    EXPECT_EQ(c.check_local(rules, {}, other_state).error(), Error::of(Kind::AssetsMismatch));
    AssetIdentity longer = assets[0];
    longer.length += 1;
    EXPECT_EQ(c.check_local(rules, std::vector{longer}, c.initial_state).error(), Error::of(Kind::AssetsMismatch));
    AssetIdentity changed = assets[0];
    // Flipping a bit in the last byte makes sure the comparison reaches the end of the digest.
    changed.digest[31] ^= 1;
    EXPECT_EQ(c.check_local(rules, std::vector{changed}, c.initial_state).error(), Error::of(Kind::AssetsMismatch));
    std::vector<AssetIdentity> more = assets;
    // The lists must match exactly: an additional local asset is refused even though every
    // configured one is present.
    more.push_back({9, 1, {}});
    EXPECT_EQ(c.check_local(rules, more, c.initial_state).error(), Error::of(Kind::AssetsMismatch));

    const std::function<void(RulesIdentity&)> rule_changes[] = {
        [](RulesIdentity& r) { r.protocol_version = 12; }, [](RulesIdentity& r) { r.rules_version = 28; },
        [](RulesIdentity& r) { r.snapshot_version = 38; }, [](RulesIdentity& r) { r.ai_policy_version = 2; },
        [](RulesIdentity& r) { r.rules_digest[0] ^= 1; },
    };
    for (const auto& change : rule_changes) {
        RulesIdentity local = rules;
        change(local);
        // The empty asset list and the wrong state would fail as well, but the rules are compared
        // first.
        EXPECT_EQ(c.check_local(local, {}, other_state).error(), Error::of(Kind::RulesMismatch));
    }
    SessionConfig invalid = c;
    invalid.revision = 0;
    // All four steps would fail here; an invalid configuration is reported before anything local
    // is looked at.
    EXPECT_EQ(invalid.check_local(RulesIdentity{}, {}, other_state).error(), Error::of(Kind::InvalidConfig));
}

TEST(AssetIdentity, IsTheKindLengthAndDigestOfTheBytes) {
    const std::string_view abc = "abc";
    const auto identity = AssetIdentity::from_bytes(3, {reinterpret_cast<const std::uint8_t*>(abc.data()), 3});
    EXPECT_EQ(identity.kind, 3);
    EXPECT_EQ(identity.length, 3u);
    // This is the published SHA-256 test vector for "abc", so the expectation does not rest on the
    // hash code being tested.
    EXPECT_EQ(base::to_hex(identity.digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(peer_debug_form(7), "PeerId(7)");
}

}  // namespace
}  // namespace kx::net
