/*
 * Fixes the replay log's binary format and the rules for building one. Encoding and decoding are
 * checked by round trips and by patching single bytes of a valid encoding at known offsets, with
 * the exact ReplayError expected each time. The order of the checks is tested too, since some
 * inputs break several rules at once. The LogWriter tests cover appending: a refused push must
 * leave the log as it was, and the running byte counts must agree with those worked out from the
 * whole log.
 */
#include "kx/replay/replay_log.hpp"

#include <ostream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kx::replay {

// The failure messages show the error's text.
inline std::ostream& operator<<(std::ostream& out, const ReplayError& error) { return out << error.to_string(); }

namespace {

using Kind = ReplayError::Kind;

// Each digest is filled with its own byte and the profile has eight different bytes, so fields
// that are swapped or reversed show up in the encoding.
ReplayHeader header() {
    ReplayHeader h;
    h.configuration_digest.fill(0xC1);
    h.resources_digest.fill(0x2E);
    h.profile = 0x0102'0304'0506'0708ull;
    h.seed = 20261217;
    return h;
}

constexpr ReplayLimits kCaps = ReplayLimits::caps();

AcceptedCommand command(std::uint64_t tick, std::uint64_t receipt, Action action,
                        std::optional<std::uint64_t> ordinal = std::nullopt) {
    return {tick, receipt, 7, ordinal, action};
}

// One action of every kind with its largest payload where it has one.
std::vector<Action> every_action() {
    std::vector<Action> all;
    // Goes through the kinds by number, so an action's index in the result equals its kind; other
    // tests rely on this when they pick an action by index.
    for (std::size_t p = 0; p < kActionKinds; ++p) {
        Action a = Action::of(static_cast<ActionKind>(p));
        switch (a.kind) {
            case ActionKind::ControlPress:
            case ActionKind::ControlRelease: a.values[0] = 13; break;
            case ActionKind::SelectWeapon: a.values[0] = 0xFFFF'FFFFu; break;
            case ActionKind::Target: a.values = {1, 0x8000'0000u, 3, 0xDEAD'BEEFu}; break;
            // The direction is signed but travels as an unsigned word, so -1 is stored as its
            // bits.
            case ActionKind::StrikeDirection: a.values[0] = static_cast<std::uint32_t>(-1); break;
            case ActionKind::GirderVariant: a.values[0] = 17; break;
            case ActionKind::BounceChoice:
            case ActionKind::Pause: a.values[0] = 1; break;
            case ActionKind::ClassicShortcut: a.values[0] = 22; break;
            // Needs more than 32 bits, so a record cut to one word would not survive the round
            // trip.
            case ActionKind::EnvironmentBase: a.record = 0x4'0000'0000ull; break;
            case ActionKind::CheatWord: a.values[0] = 7; break;
            case ActionKind::PointerAim: a.values[0] = 255; break;
            default: break;
        }
        all.push_back(a);
    }
    return all;
}

// Mixes the shapes a log can have: ticks that repeat (receipts 3, 4 and 5 all give tick 1),
// ordinals on odd receipts only, and snapshots that are short, empty and longer than 255 bytes.
ReplayLog sample_log() {
    ReplayLog log{header(), {}, {}};
    std::uint64_t receipt = 1;
    for (const Action& a : every_action()) {
        const std::optional<std::uint64_t> ordinal =
            receipt % 2 ? std::optional<std::uint64_t>(receipt * 11) : std::nullopt;
        log.commands.push_back(command(receipt / 3, receipt, a, ordinal));
        ++receipt;
    }
    log.snapshots.push_back({0, {1, 2, 3}});
    log.snapshots.push_back({50, {}});
    log.snapshots.push_back({100, std::vector<std::uint8_t>(300, 9)});
    return log;
}

std::vector<std::uint8_t> le(std::uint64_t v, std::size_t n) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

std::vector<std::uint8_t> encoded(const ReplayLog& log) {
    auto bytes = log.encode(kCaps);
    EXPECT_TRUE(bytes.has_value()) << bytes.error();
    // A failed expectation does not stop the test, so an empty vector stands in for the missing
    // bytes.
    return bytes.value_or(std::vector<std::uint8_t>{});
}

ReplayError decode_error(const std::vector<std::uint8_t>& bytes, const ReplayLimits& limits = kCaps,
                         const ReplayHeader& expected = header()) {
    auto decoded = ReplayLog::decode(bytes, expected, limits);
    EXPECT_FALSE(decoded.has_value());
    // If decoding wrongly succeeds, the failure is already recorded above, and a default error is
    // returned because there is none to read.
    return decoded ? ReplayError{} : decoded.error();
}

// The sentence has a fixed start followed by debug_form(), and formatting through fmt gives the
// same text as to_string().
TEST(ReplayError, DisplaysTheFixedSentenceWithTheStructuralForm) {
    EXPECT_EQ(ReplayError::truncated(96, 4).to_string(),
              "invalid or incompatible KXREPLAY replay: Truncated { offset: 96, requested: 4 }");
    EXPECT_EQ(fmt::format("{}", ReplayError::value(Kind::Version, 2)),
              "invalid or incompatible KXREPLAY replay: Version(2)");
    EXPECT_EQ(ReplayError::of(Kind::Magic).debug_form(), "Magic");
    EXPECT_EQ(ReplayError::tick_order(5, 4).debug_form(), "TickOrder { previous: 5, actual: 4 }");
    EXPECT_EQ(ReplayError::limit(3, 2).debug_form(), "Limit { actual: 3, maximum: 2 }");
}

TEST(Action, EveryKindRoundTripsThroughItsPacket) {
    // Both tables are indexed by the kind's number. Sizes include the tag byte: four words make
    // 17, and a present 64-bit record makes 1 + 1 + 8 = 10.
    const std::array<std::size_t, kActionKinds> sizes{2, 2, 1, 5, 17, 5, 5, 1, 1,  1, 2, 1,
                                                      1, 2, 1, 1, 1,  1, 1, 2, 10, 2, 2};
    // Tags do not follow the kind numbers; kind 4, for example, has tag 12. Each is pinned by
    // itself because a changed tag would make existing packets read differently.
    const std::array<std::uint8_t, kActionKinds> tags{1, 2,  3,  4,  12, 13, 14, 5,  6,  7,  15, 8,
                                                      9, 10, 11, 16, 18, 19, 20, 21, 17, 22, 23};
    for (const Action& a : every_action()) {
        const auto p = static_cast<std::size_t>(a.kind);
        auto packet = a.encode_packet();
        ASSERT_TRUE(packet.has_value()) << p << ": " << packet.error();
        EXPECT_EQ(packet->size(), sizes[p]) << p;
        EXPECT_EQ((*packet)[0], tags[p]) << p;
        std::size_t at = 0;
        auto back = decode_action_packet(*packet, at);
        ASSERT_TRUE(back.has_value()) << p;
        EXPECT_EQ(*back, a) << p;
        // The cursor has to stop right after the packet, since a record's decoder uses it to find
        // leftover bytes.
        EXPECT_EQ(at, packet->size());
    }
    // A missing record is written as the tag and a zero flag, with no room kept for the value.
    Action absent = Action::of(ActionKind::EnvironmentBase);
    EXPECT_EQ(absent.encode_packet().value(), (std::vector<std::uint8_t>{17, 0}));
}

TEST(Action, RefusesUnknownTagsCodesAndBooleans) {
    // Truncation errors name the start of the field that did not fit and its full width. In the
    // packet with tag 12, words start at 1, 5 and 9; only one byte is left at 9, so the error is
    // truncated(9, 4).
    const struct {
        std::vector<std::uint8_t> packet;
        ReplayError error;
    } cases[] = {
        {{}, ReplayError::truncated(0, 1)},
        {{0}, ReplayError::value(Kind::InvalidTag, 0)},
        {{24}, ReplayError::value(Kind::InvalidTag, 24)},
        {{1, 14}, ReplayError::value(Kind::InvalidTag, 14)},
        {{21, 23}, ReplayError::value(Kind::InvalidTag, 23)},
        {{22, 0}, ReplayError::value(Kind::InvalidTag, 0)},
        {{22, 8}, ReplayError::value(Kind::InvalidTag, 8)},
        {{23, 2}, ReplayError::value(Kind::InvalidTag, 2)},
        {{15, 2}, ReplayError::value(Kind::InvalidBoolean, 2)},
        {{10, 3}, ReplayError::value(Kind::InvalidBoolean, 3)},
        {{17, 2}, ReplayError::value(Kind::InvalidBoolean, 2)},
        {{17, 1, 0, 0, 0}, ReplayError::truncated(2, 8)},
        {{4, 1, 2}, ReplayError::truncated(1, 4)},
        {{12, 1, 2, 3, 4, 5, 6, 7, 8, 9}, ReplayError::truncated(9, 4)},
        {{1}, ReplayError::truncated(1, 1)},
    };
    for (const auto& c : cases) {
        std::size_t at = 0;
        auto decoded = decode_action_packet(c.packet, at);
        ASSERT_FALSE(decoded.has_value()) << c.error;
        EXPECT_EQ(decoded.error(), c.error);
        EXPECT_EQ(at, 0u) << "a refused packet leaves the cursor";
    }
    std::size_t at = 0;
    // 255 is accepted here although 2 is refused above, so the valid codes are not one unbroken
    // range, and the byte comes back as 255 without sign extension.
    const std::vector<std::uint8_t> down{23, 255};
    EXPECT_EQ(decode_action_packet(down, at)->values[0], 255u);
}

TEST(ReplayLog, EncodesToItsExactSizeAndDecodesBack) {
    const ReplayLog empty{header(), {}, {}};
    const std::vector<std::uint8_t> bare = encoded(empty);
    // The header's fields add up to 8 + 2 + 2 + 8 + 4 + 32 + 32 + 4 + 4 + 4 = 100 bytes, the size
    // of a log with no records.
    ASSERT_EQ(bare.size(), 100u);
    EXPECT_EQ(std::string(bare.begin(), bare.begin() + 8), "KXREPLAY");
    EXPECT_EQ(bare[8], 1);
    EXPECT_EQ(bare[10], 50);
    EXPECT_EQ(std::vector<std::uint8_t>(bare.begin() + 12, bare.begin() + 20), le(header().profile, 8));
    EXPECT_EQ(bare[24], 0xC1);
    EXPECT_EQ(bare[56], 0x2E);
    EXPECT_EQ(bare[88], 37);
    EXPECT_EQ(ReplayLog::decode(bare, header(), kCaps).value(), empty);

    const ReplayLog log = sample_log();
    const std::vector<std::uint8_t> bytes = encoded(log);
    // encoded_size works out the length without encoding, so it has to agree with the real
    // encoder.
    EXPECT_EQ(encoded_size(log).value(), bytes.size());
    auto back = ReplayLog::decode(bytes, header(), kCaps);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, log);

    // A command with an ordinal and a 16-byte payload is the longest record: L = 50.
    const ReplayLog longest{header(), {command(1, 1, every_action()[4], 9)}, {}};
    // Byte 100 is the low byte of the first record's length L, which does not count its own four
    // bytes: three 8-byte numbers, the flag, the 8-byte ordinal, the tag and 16 payload bytes make
    // 24 + 1 + 8 + 1 + 16 = 50.
    EXPECT_EQ(encoded(longest)[100], 50);
}

TEST(ReplayLog, RefusesTheIdentityBeforeTheCounts) {
    const std::vector<std::uint8_t> good = encoded(sample_log());
    std::vector<std::uint8_t> bytes = good;
    bytes[0] = 'k';
    EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::Magic));
    bytes = good;
    bytes[8] = 2;
    EXPECT_EQ(decode_error(bytes), ReplayError::value(Kind::Version, 2));
    bytes = good;
    bytes[10] = 60;
    EXPECT_EQ(decode_error(bytes), ReplayError::value(Kind::TickRate, 60));
    // A different seed, with corrupt counts as well: the identity comes first.
    bytes = good;
    // Byte 20 is the seed's low byte, and bytes 92 to 95 are the command count, which becomes far
    // too large for the input.
    bytes[20] ^= 1;
    bytes[92] = 0xFF;
    bytes[95] = 0xFF;
    EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::IncompatibleHeader));
    // These are the first bytes of the profile, the two digests and the four-byte field at 88, so
    // each identity field is shown to be compared.
    for (const std::size_t at : {12u, 24u, 56u, 88u}) {
        bytes = good;
        bytes[at] ^= 0x80;
        EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::IncompatibleHeader)) << at;
    }
    // Truncation at every header field.
    const std::array<std::pair<std::size_t, std::size_t>, 10> fields{
        {{0, 8}, {8, 2}, {10, 2}, {12, 8}, {20, 4}, {24, 32}, {56, 32}, {88, 4}, {92, 4}, {96, 4}}};
    // Cuts the input one byte short of each field's end: for the field at 12 with 8 bytes, 19
    // bytes are left and the error is truncated(12, 8).
    for (const auto& [offset, size] : fields)
        EXPECT_EQ(decode_error(std::vector<std::uint8_t>(good.begin(), good.begin() + offset + size - 1)),
                  ReplayError::truncated(offset, size));
}

TEST(ReplayLog, RefusesLimitsCountsAndRecordsInTheirOrder) {
    const ReplayLog one{header(), {command(3, 1, Action::of(ActionKind::Fire))}, {{5, {1, 2}}}};
    // The command takes 4 + 26 bytes from offset 100. The snapshot takes 8 for its tick, 4 for its
    // length and 2 of data from offset 130.
    const std::vector<std::uint8_t> good = encoded(one);  // 100 + 30 + 14 bytes
    ASSERT_EQ(good.size(), 144u);

    // The limits against their caps, in field order, then the input's length.
    ReplayLimits over = kCaps;
    // Two limits are over their caps, but the command limit comes earlier in the struct and is the
    // one reported.
    over.max_snapshot_bytes += 1;
    over.max_commands += 1;
    EXPECT_EQ(decode_error(good, over), ReplayError::limit(262'145, 262'144));
    EXPECT_EQ(decode_error(good, {143, 10, 10, 10}), ReplayError::limit(144, 143));
    // The counts against their limits, then against the body.
    EXPECT_EQ(decode_error(good, {1'000, 0, 10, 10}), ReplayError::limit(1, 0));
    EXPECT_EQ(decode_error(good, {1'000, 10, 0, 10}), ReplayError::limit(1, 0));
    std::vector<std::uint8_t> bytes = good;
    // Two commands need at least 2 * 30 = 60 bytes and the body has 44, so the count is refused
    // before any record is read.
    bytes[92] = 2;
    EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::CountLength));

    // Inside a command record (offsets from the body, then from after L).
    bytes = good;
    // L has to lie between 26, for a bare tag without ordinal, and 50, for the longest record; 25
    // and 51 are the first values outside.
    bytes[100] = 25;
    EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::CountLength));
    bytes = good;
    bytes[100] = 51;
    EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::CountLength));
    bytes = good;
    bytes[128] = 2;
    EXPECT_EQ(decode_error(bytes), ReplayError::value(Kind::InvalidBoolean, 2));
    bytes = good;
    // The flag now promises an ordinal at offset 25 of the record, but only one of its 26 bytes is
    // left there.
    bytes[128] = 1;
    EXPECT_EQ(decode_error(bytes), ReplayError::truncated(25, 8));
    bytes = good;
    bytes[129] = 24;
    EXPECT_EQ(decode_error(bytes), ReplayError::value(Kind::InvalidTag, 24));
    bytes = good;
    bytes[100] = 27;  // one byte of the packet's record left over
    EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::TrailingData));
    bytes = good;
    // After the length field the body has 44 - 4 = 40 bytes, one fewer than asked for.
    bytes[100] = 41;  // past the end of the input
    EXPECT_EQ(decode_error(bytes), ReplayError::truncated(4, 41));

    // The snapshot record.
    bytes = good;
    // The same changed length gives two errors: with a limit of 2 the limit is checked first, and
    // with wide limits the data at body offset 42 turns out to be too short.
    bytes[138] = 3;
    EXPECT_EQ(decode_error(bytes, {1'000, 10, 10, 2}), ReplayError::limit(3, 2));
    EXPECT_EQ(decode_error(bytes), ReplayError::truncated(42, 3));
    bytes = good;
    bytes.push_back(0);
    EXPECT_EQ(decode_error(bytes), ReplayError::of(Kind::TrailingData));
}

TEST(ReplayLog, RefusesReceiptAndTickOrder) {
    const Action fire = Action::of(ActionKind::Fire);
    ReplayLog log{header(), {command(5, 2, fire), command(5, 2, fire)}, {}};
    // The repeated receipt makes the log above invalid, so the decoder's input is encoded from a
    // valid log and then patched.
    std::vector<std::uint8_t> bytes = encoded(ReplayLog{header(), {command(5, 2, fire), command(5, 3, fire)}, {}});
    EXPECT_EQ(log.validate(kCaps).error(), ReplayError::receipt_order(2, 2));
    // Skips the header, the first 30-byte record, and the second record's length and tick.
    bytes[100 + 30 + 12] = 2;  // the second receipt
    EXPECT_EQ(decode_error(bytes), ReplayError::receipt_order(2, 2));
    // The receipt now rises from 2 to 3 while the tick falls from 5 to 4, so only the tick rule is
    // broken.
    log.commands[1] = command(4, 3, Action::of(ActionKind::Fire));
    EXPECT_EQ(log.validate(kCaps).error(), ReplayError::tick_order(5, 4));
    // Two commands of one tick are fine; two snapshots of one tick are not.
    log.commands[1].tick = 5;
    EXPECT_TRUE(log.validate(kCaps).has_value());
    log.snapshots = {{8, {}}, {8, {}}};
    EXPECT_EQ(log.validate(kCaps).error(), ReplayError::tick_order(8, 8));
    EXPECT_EQ(ReplayLog::create(header(), log.commands, log.snapshots, kCaps).error(), ReplayError::tick_order(8, 8));
    std::vector<std::uint8_t> twice = encoded(ReplayLog{header(), {}, {{8, {}}, {9, {}}}});
    // An empty snapshot's record is 12 bytes, so the second one's tick starts at 112; changing 9
    // to 8 repeats the first tick.
    twice[100 + 12] = 8;
    EXPECT_EQ(decode_error(twice), ReplayError::tick_order(8, 8));
}

TEST(LogWriter, StartsAtTheHeaderAndRefusesPushesWithoutChange) {
    // The limits are, in order, total bytes, commands, snapshots and bytes per snapshot.
    LogWriter w = LogWriter::create(header(), {1'000, 2, 2, 16}).value();
    EXPECT_EQ(w.encoded_bytes(), 100u);
    EXPECT_EQ(w.snapshot_capacity(), 0u);
    EXPECT_EQ(LogWriter::create(header(), {kCaps.max_bytes + 1, 0, 0, 0}).error(),
              ReplayError::limit(kCaps.max_bytes + 1, kCaps.max_bytes));

    ASSERT_TRUE(w.push_command(command(1, 5, Action::of(ActionKind::Fire))).has_value());
    EXPECT_EQ(w.encoded_bytes(), 130u);
    // Checks the error as well as the state after it: a refused push may change neither the
    // command list nor the running size.
    const auto unchanged = [&](const std::expected<void, ReplayError>& refused, const ReplayError& error) {
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), error);
        EXPECT_EQ(w.log().commands.size(), 1u);
        EXPECT_EQ(w.encoded_bytes(), 130u);
    };
    // Receipts must strictly rise, so an equal one is refused; ticks may repeat, as the push of
    // receipt 6 at tick 1 shows.
    unchanged(w.push_command(command(1, 5, Action::of(ActionKind::Fire))), ReplayError::receipt_order(5, 5));
    unchanged(w.push_command(command(0, 6, Action::of(ActionKind::Fire))), ReplayError::tick_order(1, 0));
    ASSERT_TRUE(w.push_command(command(1, 6, Action::of(ActionKind::Fire))).has_value());
    // Tick and receipt are both valid here, which leaves the count as the reason. The error gives
    // the size the list would have had, 3, and not its present 2.
    EXPECT_EQ(w.push_command(command(1, 7, Action::of(ActionKind::Fire))).error(), ReplayError::limit(3, 2));

    ASSERT_TRUE(w.push_snapshot({10, std::vector<std::uint8_t>(16)}).has_value());
    const std::uint64_t bytes = w.encoded_bytes();
    EXPECT_EQ(w.push_snapshot({11, std::vector<std::uint8_t>(17)}).error(), ReplayError::limit(17, 16));
    EXPECT_EQ(w.push_snapshot({10, {}}).error(), ReplayError::tick_order(10, 10));
    ASSERT_TRUE(w.push_snapshot({11, {}}).has_value());
    EXPECT_EQ(w.push_snapshot({12, {}}).error(), ReplayError::limit(3, 2));
    // The three refused pushes added nothing; the accepted empty snapshot added its 12 bytes of
    // tick and length.
    EXPECT_EQ(w.encoded_bytes(), bytes + 12);
    EXPECT_EQ(encoded_size(w.log()).value(), w.encoded_bytes());
}

TEST(LogWriter, KeepsItsFootprintWithinMaxBytes) {
    // Room for the header, one snapshot of 40 bytes and its slot: the size
    // fits, the footprint does not.
    LogWriter w = LogWriter::create(header(), {200, 100, 100, 100}).value();
    std::vector<std::uint8_t> bytes(40);
    // The encoded size would be 100 + 12 + 40 = 152, within the 200. The reserve makes the buffer
    // hold at least 80 bytes, and moving the vector keeps that capacity, so memory held and not
    // bytes written causes the refusal.
    bytes.reserve(80);
    const ReplayError refused = w.push_snapshot({1, std::move(bytes)}).error();
    EXPECT_EQ(refused.kind, Kind::Limit);
    // Only the maximum is compared, because the actual footprint depends on the platform's type
    // sizes.
    EXPECT_EQ(refused.second, 200u);
    EXPECT_TRUE(w.log().snapshots.empty());
    EXPECT_EQ(w.snapshot_capacity(), 0u);

    // Many commands: capacity grows, and never past what the limit allows.
    LogWriter many = LogWriter::create(header(), {20'000, 1'000, 10, 100}).value();
    std::uint64_t receipt = 0;
    // Runs until the first refusal. Each command encodes to 30 bytes, so 20'000 bytes fit at most
    // 663 of them, and the byte limit is reached before the limit of 1'000 commands. The receipt
    // has to rise each time or the order rule would end the loop instead.
    while (many.push_command(command(0, ++receipt, Action::of(ActionKind::Fire))).has_value()) {
        ASSERT_LE(footprint(many.log()).value(), 20'000u);
    }
    EXPECT_GT(many.log().commands.size(), 100u);
    EXPECT_LE(footprint(many.log()).value(), 20'000u);
    EXPECT_TRUE(many.log().validate(many.limits()).has_value());
}

TEST(LogWriter, RetainsFromTheLatestSnapshotAtOrBeforeTheTick) {
    LogWriter w = LogWriter::create(header(), kCaps).value();
    for (const std::uint64_t tick : {0u, 50u, 100u, 150u}) ASSERT_TRUE(w.push_snapshot({tick, {1, 2}}).has_value());
    ASSERT_TRUE(w.push_command(command(3, 1, Action::of(ActionKind::Fire))).has_value());
    // The snapshot at tick 0 is itself at the requested tick, so nothing comes before it and
    // nothing is dropped.
    EXPECT_TRUE(w.retain_snapshots_from(0).empty());
    EXPECT_EQ(w.log().snapshots.size(), 4u);
    // Keeps 100 and 150, and hands back the two dropped with their bytes.
    const std::vector<Snapshot> dropped = w.retain_snapshots_from(149);
    // Tick 149 falls between two snapshots. The one at 100 has to stay, as it is the latest from
    // which 149 can be reached.
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1].tick, 50u);
    EXPECT_EQ(dropped[1].bytes, (std::vector<std::uint8_t>{1, 2}));
    ASSERT_EQ(w.log().snapshots.size(), 2u);
    EXPECT_EQ(w.log().snapshots[0].tick, 100u);
    // Dropping snapshots leaves commands alone, even one whose tick is before the first snapshot
    // kept.
    EXPECT_EQ(w.log().commands.size(), 1u);
    EXPECT_EQ(w.encoded_bytes(), encoded_size(w.log()).value());
    // The running capacity has to fall with the dropped snapshots and match the sum over the two
    // that remain.
    EXPECT_EQ(w.snapshot_capacity(), w.log().snapshots[0].bytes.capacity() + w.log().snapshots[1].bytes.capacity());

    LogWriter third = LogWriter::create(header(), kCaps).value();
    for (const std::uint64_t tick : {10u, 20u, 30u, 40u}) ASSERT_TRUE(third.push_snapshot({tick, {}}).has_value());
    // A snapshot exactly at the tick is enough by itself, so 20 is dropped as well as 10.
    third.retain_snapshots_from(30);
    ASSERT_EQ(third.log().snapshots.size(), 2u);
    EXPECT_EQ(third.log().snapshots[0].tick, 30u);
    LogWriter none = LogWriter::create(header(), kCaps).value();
    // With no snapshots there is nothing to search, and the log keeps its bare header size.
    none.retain_snapshots_from(5);
    EXPECT_EQ(none.encoded_bytes(), 100u);
}

}  // namespace
}  // namespace kx::replay
