// Runtime snapshots and their admission words, the replay log's command
// records, the decoding texts of replay files, and a recorded sample match
// re-simulated from its file to the same state.
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/shared_replay.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/replay/snapshot.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

using namespace input_kind;
using kx::replay::ActionKind;
// These limits go into each encode and snapshot digest below, so files and digests built in
// different tests are held to the same bounds.
constexpr kx::replay::ReplayLimits kCaps = kx::replay::ReplayLimits::caps();

// A runtime over `start` that records its replay as the program's runtimes do.
struct Recorded {
    // The fixture and the runtime share this one clock. The tests that run by frames advance it
    // from outside; the others call step_tick directly and leave it alone.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    // Several tests move this pointer into check_replay_identity. After that rt(), tick(), input()
    // and the run helpers must not be called on the same Recorded, since each of them dereferences
    // it.
    std::unique_ptr<NormalHotseatRuntime> runtime;
    // Not owned: the recorder itself is moved into the services and from there into the runtime,
    // so this pointer is good only while that runtime lives. It stays null when the fixture is
    // built with record set to false.
    const LogRecorder* recorder = nullptr;
    // The last ordinal given out. It is raised before use, so the first input carries 1 and the
    // third carries 3, which is what the snapshot test reads back.
    std::uint64_t ordinal = 0;

    explicit Recorded(const std::shared_ptr<const preparation::PreparedHotseatStart>& start, bool record = true) {
        auto match = std::make_unique<preparation::EngineMatchRuntime>(start);
        RuntimeServices services;
        services.clock = clock;
        if (record) {
            // The recorder is created from the match, so this must come before the match is moved
            // into the runtime below. The raw pointer is likewise taken before the owner is moved
            // into the services.
            auto owned = LogRecorder::create(*match);
            KX_CHECK(owned.has_value(), "the sample's replay header computes");
            recorder = owned->get();
            services.recorder = std::move(*owned);
        }
        auto built = NormalHotseatRuntime::new_reusing(std::move(match), start->resources, std::move(services));
        KX_CHECK(built.has_value(), "the sample runtime builds");
        runtime = std::move(*built);
    }
    NormalHotseatRuntime& rt() { return *runtime; }
    std::uint64_t tick() const { return runtime->committed_tick(); }
    // Stamps the input with the runtime's present tick and owner, so a test can submit at any
    // point without tracking either. The ordinal is used up even when the runtime refuses the
    // input.
    std::expected<void, std::string> input(std::uint8_t kind, std::uint8_t value) {
        return runtime->submit_input(MatchInput{tick(), runtime->input_owner(), ++ordinal, kind, value});
    }
    // A failed assertion in here returns from this helper only; the calling test goes on with its
    // next line, and the streamed index tells which step failed.
    void run(std::uint64_t ticks) {
        for (std::uint64_t i = 0; i < ticks; ++i) ASSERT_TRUE(runtime->step_tick(false).value()) << i;
    }
    // Looks at the state before stepping, so it runs no tick when a turn is already active. The
    // bound of 3000 ticks turns a match that never reaches a turn into a failure instead of an
    // endless loop.
    void until_turn() {
        for (int i = 0; i < 3000; ++i) {
            if (runtime->core().state.turn.phase == 1 && runtime->core().state.turn.active()) return;
            ASSERT_TRUE(runtime->step_tick(false).value());
        }
        FAIL() << "no turn began";
    }
};

// The bytes of the named field of a snapshot.
std::vector<std::uint8_t> field_bytes(const RuntimeSnapshot& s, std::string_view name) {
    for (const auto& f : s.fields)
        if (f.name == name) return {s.bytes.begin() + f.offset, s.bytes.begin() + f.offset + f.length};
    ADD_FAILURE() << "no field " << name;
    return {};
}
// Reads the field as little-endian and takes at most eight bytes. A shorter field is widened with
// zeros, so the one-byte present flag reads as 0 or 1, and the bytes 3, 0, 0, 0, 0, 0, 0, 0 read
// as 3.
std::uint64_t field_u64(const RuntimeSnapshot& s, std::string_view name) {
    const auto b = field_bytes(s, name);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < b.size() && i < 8; ++i) v |= std::uint64_t{b[i]} << (8 * i);
    return v;
}

TEST(ReplayCommandRecord, EveryCommandKindBecomesItsActionCodeArgumentAndValue) {
    struct Case {
        HotseatAction command;
        ActionKind kind;
        // The four argument words as the log holds them. Words that a command does not use must be
        // zero, which is why the cases without arguments expect an empty initializer.
        std::array<std::uint32_t, 4> values;
    };
    // The less plain rows: the fire button has no kind of its own and becomes shortcut 21 when
    // pressed and 22 when released. A target's 64-bit word is split low half first, so 3 * 2^32 +
    // 2 gives 2 and then 3, and -7 is kept as 2^32 - 7, or 0xFFFFFFF9. The target's leading 4 and
    // 5 are not written. A bounce of 3 becomes 1, and a pause of 2 becomes 0.
    const Case cases[] = {
        {action::Input{kKeyDown, 9}, ActionKind::ControlPress, {9, 0, 0, 0}},
        {action::Input{kKeyUp, 3}, ActionKind::ControlRelease, {3, 0, 0, 0}},
        {action::Input{kReleaseAll, 0}, ActionKind::CancelControls, {0, 0, 0, 0}},
        {action::Input{kShortcut, 18}, ActionKind::ClassicShortcut, {18, 0, 0, 0}},
        {action::Input{kFireButton, 1}, ActionKind::ClassicShortcut, {21, 0, 0, 0}},
        {action::Input{kFireButton, 0}, ActionKind::ClassicShortcut, {22, 0, 0, 0}},
        {action::Input{kPointerAim, 255}, ActionKind::PointerAim, {255, 0, 0, 0}},
        {action::Input{9, 1}, ActionKind::PointerAim, {1, 0, 0, 0}},  // any kind above 5
        {action::SelectWeapon{17}, ActionKind::SelectWeapon, {17, 0, 0, 0}},
        {action::Target{{4, 5, (std::uint64_t{3} << 32) | 2, -7, 0x10000}},
         ActionKind::Target,
         {2, 3, 0xFFFFFFF9u, 0x10000}},
        {action::StrikeDirection{-1}, ActionKind::StrikeDirection, {0xFFFFFFFFu, 0, 0, 0}},
        {action::GirderVariant{6}, ActionKind::GirderVariant, {6, 0, 0, 0}},
        {action::AimUp{}, ActionKind::AimUp, {}},
        {action::AimDown{}, ActionKind::AimDown, {}},
        {action::ChangeFuse{}, ActionKind::ChangeFuse, {}},
        {action::Bounce{3}, ActionKind::BounceChoice, {1, 0, 0, 0}},
        {action::Fire{}, ActionKind::Fire, {}},
        {action::Prefire{}, ActionKind::Prefire, {}},
        {action::Pause{2}, ActionKind::Pause, {0, 0, 0, 0}},
        {action::SkipTurn{}, ActionKind::SkipTurn, {}},
        {action::SurrenderTeam{}, ActionKind::Surrender, {}},
        {action::Draw{}, ActionKind::Draw, {}},
        {action::SuddenDeath{}, ActionKind::SuddenDeath, {}},
        {action::ManualSelection{}, ActionKind::ManualSelection, {}},
        {action::CheatWord{4}, ActionKind::CheatWord, {4, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Ordinal 7, tick 30, receipt 11 and owner 2 all differ, so two fields swapped in the
        // conversion cannot cancel out unnoticed.
        const AcceptedMatchCommand accepted{7, c.command, 30, 11, 2};
        const kx::replay::AcceptedCommand record = replay_command_record(accepted);
        EXPECT_EQ(record.tick, 30u);
        EXPECT_EQ(record.receipt, 11u);
        EXPECT_EQ(record.owner, 2u);
        EXPECT_EQ(record.input_ordinal, 7u);
        EXPECT_EQ(record.action.kind, c.kind) << action_tag(c.command);
        EXPECT_EQ(record.action.values, c.values) << action_tag(c.command);
    }
    // An environment base travels in the action's record member and not in the four words. It also
    // has no router ordinal, and the absence must survive the conversion and not turn into 0.
    const auto base = replay_command_record({std::nullopt, action::EnvironmentBase{0x1234}, 1, 2, 3});
    EXPECT_EQ(base.action.kind, ActionKind::EnvironmentBase);
    EXPECT_EQ(base.action.record, 0x1234u);
    EXPECT_EQ(base.input_ordinal, std::nullopt);
}

TEST(RuntimeSnapshot, TheAdmissionWordsFollowTheEngineStateInTheirOrder) {
    Recorded r(testing::sample_start());
    auto fresh = r.rt().encode_snapshot(nullptr);
    ASSERT_TRUE(fresh.has_value()) << fresh.error();
    // No ordinal yet: a zero flag and eight zero bytes; no pending command,
    // so the snapshot ends with the count.
    EXPECT_EQ(field_bytes(*fresh, "runtime.input_ordinal.present"), std::vector<std::uint8_t>{0});
    EXPECT_EQ(field_bytes(*fresh, "runtime.input_ordinal"), std::vector<std::uint8_t>(8, 0));
    // The count is the last field and ends exactly at the end of the bytes, so nothing unnamed
    // trails the snapshot.
    const auto& last = fresh->fields.back();
    EXPECT_EQ(last.name, "runtime.pending.count");
    EXPECT_EQ(last.offset + last.length, fresh->bytes.size());
    EXPECT_EQ(field_u64(*fresh, "runtime.next_tick"), 0u);
    EXPECT_EQ(field_u64(*fresh, "runtime.next_receipt"), 1u);
    // The words sit directly after the engine's projection, in order.
    auto engine = replay::project_match_state(replay::replay_match(r.rt().match()));
    ASSERT_TRUE(engine.has_value());
    const std::vector<std::string> names{"runtime.next_tick",
                                         "runtime.epoch",
                                         "runtime.next_receipt",
                                         "runtime.input_ordinal.present",
                                         "runtime.input_ordinal",
                                         "runtime.requested_pause",
                                         "runtime.accepted_history_len"};
    // The engine's projection is made separately here, and its field count says where the
    // runtime's words begin. The total is then the engine's fields plus 7 named words, 12 held
    // controls, the pointer aim and the pending count, which is 21 more.
    std::size_t at = engine->fields().size();
    ASSERT_EQ(fresh->fields.size(), at + names.size() + 12 + 2);
    // The first runtime word starts at the engine projection's byte length, so there is no gap or
    // padding between the two parts.
    EXPECT_EQ(fresh->fields[at].offset, engine->bytes().size());
    for (const std::string& n : names) EXPECT_EQ(fresh->fields[at++].name, n);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(fresh->fields[at++].name, "runtime.held[" + std::to_string(k) + "]");
    EXPECT_EQ(fresh->fields[at].name, "runtime.pointer_aim");

    // A downward pointer aim, held after its tick, is -1 in eight bytes; two
    // queued commands are written as their log records.
    r.until_turn();
    // The input byte 255 is -1 as a signed byte, and sign extension fills all eight bytes with
    // 0xFF. The tick that follows takes this input off the queue, so only the two inputs after it
    // count as pending, while the ordinal has reached 3.
    ASSERT_TRUE(r.input(kPointerAim, 255));
    r.run(1);
    ASSERT_TRUE(r.input(kFireButton, 1));
    ASSERT_TRUE(r.input(kKeyDown, key::kLeft));
    auto named = r.rt().encode_snapshot(nullptr);
    ASSERT_TRUE(named.has_value()) << named.error();
    EXPECT_EQ(field_bytes(*named, "runtime.pointer_aim"), std::vector<std::uint8_t>(8, 0xFF));
    EXPECT_EQ(field_u64(*named, "runtime.pending.count"), 2u);
    EXPECT_EQ(field_u64(*named, "runtime.input_ordinal.present"), 1u);
    EXPECT_EQ(field_u64(*named, "runtime.input_ordinal"), 3u);
    const auto pending = field_bytes(*named, "runtime.pending[0]");
    // The expected bytes come from the file format itself: a log with just this command and no
    // snapshots is encoded, and its first 100 bytes, which stand before the command's record, are
    // dropped. A change to the record's layout thus has to reach both the file and the snapshot.
    const kx::replay::ReplayLog one{r.recorder->log().header, {replay_command_record(r.rt().queue()[0])}, {}};
    const auto file = one.encode(kCaps).value();
    EXPECT_EQ(pending, std::vector<std::uint8_t>(file.begin() + 100, file.end()));
    EXPECT_FALSE(field_bytes(*named, "runtime.pending[1]").empty());

    // The cached form keeps no names, the same bytes, and its length.
    replay::ReplayCache cache = replay::ReplayCache::create(replay::replay_match(r.rt().match())).value();
    auto cached = r.rt().encode_snapshot(&cache);
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(cached->fields.empty());
    EXPECT_EQ(cached->bytes, named->bytes);
    EXPECT_EQ(cache.size_hint, named->bytes.size());
}

std::vector<std::uint8_t> file_of(const kx::replay::ReplayLog& log) { return log.encode(kCaps).value(); }

TEST(ReplayDecoding, EachWayAFileIsWrongHasItsText) {
    Recorded r(testing::sample_start());
    r.run(120);
    const kx::replay::ReplayLog& log = r.recorder->log();
    const kx::replay::ReplayHeader header = log.header;
    const std::vector<std::uint8_t> good = file_of(log);
    // The untouched file must decode first. Only then does each refusal below follow from the one
    // change made to a copy of it.
    ASSERT_TRUE(decode_replay_execution(good, header).has_value());

    // Success is turned into the text "decoded", so accepted and refused files are checked by the
    // same comparison, and a file accepted by mistake shows up as a readable difference.
    const auto text = [&](std::vector<std::uint8_t> bytes, const kx::replay::ReplayHeader& expected) {
        auto decoded = decode_replay_execution(bytes, expected);
        return decoded ? std::string("decoded") : decoded.error();
    };
    auto magic = good;
    // Flipping a bit changes the byte whatever its value was, which assigning a fixed value would
    // not guarantee. The same trick is used for digests and snapshot bytes further down.
    magic[0] ^= 1;
    EXPECT_EQ(text(magic, header), "Invalid replay file: missing KXREPLAY header.");
    auto version = good;
    version[8] = 2;
    EXPECT_EQ(text(version, header), "Incompatible replay format version 2 (expected 1).");
    auto rate = good;
    rate[10] = 60;
    EXPECT_EQ(text(rate, header), "Incompatible replay tick rate 60 Hz (expected 50 Hz).");
    EXPECT_EQ(text({good.begin(), good.end() - 1}, header), "Malformed replay file: data is truncated.");
    auto trailing = good;
    trailing.push_back(0);
    EXPECT_EQ(text(trailing, header), "Malformed replay file: unexpected trailing bytes.");

    // A foreign identity lists each differing part from 92 bytes on.
    kx::replay::ReplayHeader other = header;
    other.seed += 1;
    other.schema_version += 1;
    other.resources_digest[0] ^= 1;
    EXPECT_EQ(text(good, other),
              fmt::format("Incompatible replay: mismatch in snapshot version (file v{}, current v{}), seed (file {}, "
                          "current {}), game assets/resources.",
                          header.schema_version, other.schema_version, header.seed, other.seed));
    // With 92 bytes the file is still cut short, yet the mismatch is reported in place of the
    // truncation. The compared 34 characters reach just past "mismatch in s", which is enough to
    // tell the detailed list from the general text about a different match.
    EXPECT_EQ(text({good.begin(), good.begin() + 92}, other).substr(0, 34), "Incompatible replay: mismatch in s");
    // Shorter, the identity is not whole yet: a file cut inside it whose
    // fields read so far are foreign belongs to another match; one whose
    // fields agree (or whose only difference is the unread snapshot
    // version) is cut short.
    const std::string general = "Incompatible replay: belongs to a different match, version, or game assets.";
    const std::string truncated = "Malformed replay file: data is truncated.";
    kx::replay::ReplayHeader schema_only = header;
    schema_only.schema_version += 1;
    kx::replay::ReplayHeader profile_only = header;
    profile_only.profile += 1;
    struct Cut {
        std::size_t size;
        const kx::replay::ReplayHeader* expected;
        const std::string* text;
    };
    // The sizes sit around the points where a field becomes readable. A foreign profile is noticed
    // with 20 bytes but not with 19. The header with the other seed is noticed with 60 bytes,
    // while at 23 bytes nothing read so far differs. At 91 bytes the identity is one byte short,
    // so the general text is used and not the list.
    for (const Cut c : {Cut{91, &other, &general}, Cut{91, &header, &truncated}, Cut{91, &schema_only, &truncated},
                        Cut{60, &other, &general}, Cut{23, &other, &truncated}, Cut{20, &profile_only, &general},
                        Cut{19, &profile_only, &truncated}})
        EXPECT_EQ(text({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size)}, *c.expected), *c.text)
            << c.size;

    // Range: no snapshot, a last snapshot past a million ticks, a command
    // after the last snapshot.
    const auto with = [&](std::vector<kx::replay::AcceptedCommand> commands, std::vector<kx::replay::Snapshot> shots) {
        return file_of(kx::replay::ReplayLog{header, std::move(commands), std::move(shots)});
    };
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    const kx::replay::AcceptedCommand late{10, 1, 0, std::nullopt, kx::replay::Action::of(ActionKind::SkipTurn)};
    EXPECT_EQ(text(with({late}, {}), header), "Replay has no final snapshot.");
    // The limit is inclusive: a last snapshot at tick 1,000,000 is accepted, and one at 1,000,001
    // is refused.
    EXPECT_EQ(text(with({}, {{1'000'000, bytes}}), header), "decoded");
    EXPECT_EQ(text(with({}, {{1'000'001, bytes}}), header),
              "Replay execution range is invalid or exceeds one million ticks.");
    // The command is at tick 10 and the last snapshot at tick 9, so running up to the last
    // snapshot would never reach the command.
    EXPECT_EQ(text(with({late}, {{9, bytes}}), header),
              "Replay execution range is invalid or exceeds one million ticks.");
}

TEST(ReplayAdmission, ARecordedCommandMustFitTheRuntimeAndItsPath) {
    Recorded r(testing::sample_start(), false);
    r.until_turn();
    // Reads the tick, receipt and owner when it is called. An admitted command uses up its
    // receipt, so each command that is to be accepted needs a new call after the one before it was
    // admitted.
    const auto at = [&](kx::replay::Action a, std::optional<std::uint64_t> ordinal) {
        return kx::replay::AcceptedCommand{r.tick(), r.rt().next_receipt(), r.rt().input_owner(), ordinal, a};
    };
    using kx::replay::Action;
    struct Case {
        kx::replay::AcceptedCommand command;
        std::string refusal;
    };
    // The receipt must be exactly the next one. The runtime expects 1 here, and a command carrying
    // 2 is refused although its tick and owner are right.
    auto stale = at(Action::of(ActionKind::Fire), std::nullopt);
    stale.receipt += 1;
    // All cases are built before the first is tried. That works only because a refusal leaves the
    // receipt counter alone; otherwise the later ones would be refused as stale and not for their
    // own reason. The last two show the rule for ordinals: a control input must have one, and a
    // HUD action must not.
    const Case cases[] = {
        {stale, "Replay admission has a stale tick, owner or receipt."},
        {at(Action::of(ActionKind::ClassicShortcut, 23), 1), "Replay classic shortcut is invalid."},
        {at(Action::of(ActionKind::SelectWeapon, 49), std::nullopt), "Replay weapon selector is invalid."},
        {at(Action::of(ActionKind::ControlPress, key::kLeft), std::nullopt),
         "Replay input is missing its router ordinal."},
        {at(Action::of(ActionKind::SkipTurn), 4), "Replay HUD action has a router ordinal."},
    };
    for (const Case& c : cases) {
        auto admitted = admit_replay_input(r.rt(), c.command);
        ASSERT_FALSE(admitted.has_value()) << c.refusal;
        EXPECT_EQ(admitted.error(), c.refusal);
    }
    // Five refusals later the next receipt is still 1, so a refused command leaves no hole in the
    // numbering.
    EXPECT_EQ(r.rt().next_receipt(), 1u);
    // The ordinary paths: a key press with its ordinal, then a HUD action.
    ASSERT_TRUE(admit_replay_input(r.rt(), at(Action::of(ActionKind::ControlPress, key::kLeft), 1)));
    ASSERT_TRUE(admit_replay_input(r.rt(), at(Action::of(ActionKind::Fire), std::nullopt)));
    ASSERT_EQ(r.rt().queue().size(), 2u);
    EXPECT_EQ(r.rt().queue()[0].command, HotseatAction(action::Input{kKeyDown, key::kLeft}));
    EXPECT_EQ(r.rt().queue()[0].ordinal, 1u);
}

TEST(ReplayExecution, ARecordedSampleMatchReSimulatesFromItsFileToTheSameState) {
    const auto start = testing::sample_start();
    Recorded recorded(start);
    // Inputs in the first turn, then on.
    recorded.until_turn();
    ASSERT_TRUE(recorded.input(kKeyDown, key::kLeft));
    recorded.run(20);
    ASSERT_TRUE(recorded.input(kKeyUp, key::kLeft));
    ASSERT_TRUE(recorded.input(kPointerAim, 1));
    recorded.run(30);
    ASSERT_TRUE(recorded.input(kPointerAim, 0));
    recorded.run(500);
    ASSERT_EQ(recorded.rt().replay_error(), std::nullopt);
    const kx::replay::ReplayLog& log = recorded.recorder->log();
    // At least the four inputs given above. It is a lower bound, so other commands in the log do
    // not upset the test.
    ASSERT_GE(log.commands.size(), 4u);
    ASSERT_FALSE(log.snapshots.empty());
    const std::vector<std::uint8_t> file = file_of(log);

    // Each call builds its runtime from the same prepared start and without a recorder. The local
    // Recorded is destroyed on return, but its runtime has been moved into the execution by then
    // and lives on there.
    const auto execution = [&]() {
        auto decoded = decode_replay_execution(file, log.header);
        KX_CHECK(decoded.has_value(), "the recorded file decodes");
        Recorded fresh(start, false);
        auto bound = check_replay_identity(std::move(fresh.runtime), std::move(*decoded));
        KX_CHECK(bound.has_value(), "the fresh runtime is the recording's match");
        return std::move(*bound);
    };
    ReplayExecution replay = execution();
    // One call need not reach the final tick, so it is repeated until the execution stops running.
    // The bound of 2,000 calls keeps an execution that makes no progress from hanging the test.
    for (int i = 0; i < 2'000 && replay.running(); ++i) ASSERT_TRUE(run_replay_range(replay, replay.final_tick));
    ASSERT_TRUE(replay.matched.has_value());
    EXPECT_EQ(replay.matched->tick, log.snapshots.back().tick);
    // Each snapshot in the log has been compared, not just the last one, and the command cursor
    // below shows that no command was left over.
    EXPECT_EQ(replay.matched->checked, log.snapshots.size());
    EXPECT_EQ(replay.matched->digest, kx::replay::snapshot_digest(log.header, log.snapshots.back(), kCaps).value());
    EXPECT_EQ(replay.command_cursor, log.commands.size());
    EXPECT_EQ(replay.runtime->recorder(), nullptr);

    // A recorded byte changed in a named runtime word: the re-simulation
    // parts there and stays parted.
    auto decoded = decode_replay_execution(file, log.header).value();
    Recorded fresh(start, false);
    // Read here because the decoded log is moved into the execution further down and must not be
    // used afterwards.
    const std::uint64_t first_tick = decoded.snapshots.front().tick;
    auto words = fresh.rt().encode_snapshot(nullptr).value();  // only for the field's place
    // The recorded snapshot is bare bytes without names, so the place of the word is looked up in
    // a fresh runtime's named snapshot. This holds as long as the fields before it take up the
    // same number of bytes in both; the field name reported at the end confirms that the right
    // byte was hit.
    std::size_t offset = 0;
    for (const auto& f : words.fields)
        if (f.name == "runtime.requested_pause") offset = f.offset;
    kx::replay::SnapshotBytes& first = decoded.snapshots.front().bytes;
    first.set(offset, first[offset] ^ 1);
    ReplayExecution broken = check_replay_identity(std::move(fresh.runtime), std::move(decoded)).value();
    for (int i = 0; i < 2'000 && broken.running(); ++i) ASSERT_TRUE(run_replay_range(broken, broken.final_tick));
    ASSERT_TRUE(broken.diverged.has_value());
    EXPECT_EQ(broken.diverged->tick, first_tick);
    EXPECT_EQ(broken.diverged->field, "runtime.requested_pause");
    // The snapshot that differs is counted too, so a mismatch in the very first one gives 1 and
    // not 0.
    EXPECT_EQ(broken.diverged->checked, 1u);
    // A diverged execution is final: asking it again for the whole range succeeds but neither
    // consumes a command nor runs a tick, so a caller may keep calling without checking first.
    const std::uint64_t cursor = broken.command_cursor;
    const std::uint64_t tick = broken.runtime->committed_tick();
    ASSERT_TRUE(run_replay_range(broken, broken.final_tick));
    EXPECT_EQ(broken.command_cursor, cursor);
    EXPECT_EQ(broken.runtime->committed_tick(), tick);

    // Another match's runtime is refused.
    Recorded seeded(testing::prepare_sample_start(8), false);
    EXPECT_EQ(check_replay_identity(std::move(seeded.runtime), decode_replay_execution(file, log.header).value())
                  .error(),
              "Replay preparation identity is incompatible.");
}


// The host's setup as a fixed text, prepared on the sample start (or another
// start, or refused, as a test asks).
struct TextSetup final : network_replay::NetworkSetup {
    std::expected<std::vector<std::uint8_t>, std::string> encode() const override {
        return std::vector<std::uint8_t>{'s', 'e', 't', 'u', 'p'};
    }
};
// Ties the fixed text to a start. The bytes given to prepare_start are ignored, and a test
// replaces start or sets missing to stand for a host with other rules or without the data.
struct TextSetupFormat final : network_replay::NetworkSetupFormat {
    std::shared_ptr<const preparation::PreparedHotseatStart> start = testing::sample_start();
    std::optional<std::string> missing;
    std::expected<void, std::string> decode(std::span<const std::uint8_t> bytes) const override {
        if (std::string(bytes.begin(), bytes.end()) != "setup") return std::unexpected(std::string("not a setup"));
        return {};
    }
    std::expected<std::shared_ptr<const preparation::PreparedHotseatStart>, std::string> prepare_start(
        std::span<const std::uint8_t>) const override {
        // A set missing text wins over the start, and it reappears as the detail at the end of the
        // error that the check returns.
        if (missing) return std::unexpected(*missing);
        return start;
    }
};

TEST(SharedReplay, AFinishedMatchIsCapturedWrittenReadAndCheckedAgain) {
    using network_replay::SharedReplay;
    using Kind = network_replay::SharedReplayError::Kind;
    Recorded played(testing::sample_start());
    played.until_turn();
    ASSERT_TRUE(played.input(kKeyDown, key::kRight));
    played.run(25);
    ASSERT_TRUE(played.input(kKeyUp, key::kRight));
    played.run(200);
    const TextSetup setup;
    const TextSetupFormat format;
    auto captured = SharedReplay::capture(setup, played.rt());
    ASSERT_TRUE(captured.has_value()) << captured.error();
    EXPECT_EQ(captured->final_tick, played.tick());
    // The press and the release are the whole log, since these ticks are stepped directly and not
    // by frames.
    EXPECT_EQ(captured->log.commands.size(), 2u);
    // The capture keeps the final tick and digest in place of state snapshots. Reading a shared
    // replay depends on this, because one that carries a snapshot is refused.
    EXPECT_TRUE(captured->log.snapshots.empty());

    // The file round-trips byte for byte.
    const std::vector<std::uint8_t> file = captured->encode().value();
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KXSR");
    auto read = SharedReplay::decode(file, format);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    EXPECT_EQ(*read, *captured);
    EXPECT_EQ(read->encode().value(), file);

    // The check re-simulates to the recorded digest.
    auto checked = read->verify(format);
    // The result has two layers: an error when the check fails, and inside a success an optional
    // that is empty when the check was stopped. Both must be looked at before the digest is read.
    ASSERT_TRUE(checked.has_value()) << checked.error().to_string();
    ASSERT_TRUE(checked->has_value());
    EXPECT_EQ((*checked)->digest, captured->final_digest);
    EXPECT_EQ((*checked)->final_tick, captured->final_tick);
    EXPECT_EQ((*checked)->command_count, 2u);

    // A changed result, other rules, missing data and a stopped check.
    SharedReplay wrong = *read;
    // Changed on a copy, so the replay read from the file stays intact for the checks after it.
    // The commands still run to the end, and the difference is reported at the final tick.
    wrong.final_digest[0] ^= 1;
    EXPECT_EQ(wrong.verify(format).error(), (network_replay::SharedReplayError{Kind::Diverged, {}, wrong.final_tick}));
    TextSetupFormat other;
    other.start = testing::prepare_sample_start(8);
    EXPECT_EQ(read->verify(other).error().to_string(), "this replay was recorded with different rules or match settings");
    TextSetupFormat absent;
    absent.missing = "no landscape";
    EXPECT_EQ(read->verify(absent).error().to_string(),
              "this replay needs game data that differs or is missing here: no landscape");
    std::stop_source stopped;
    // The stop is requested before the check starts. The answer is a success holding nothing, so a
    // caller can tell a stopped check from a failed one.
    stopped.request_stop();
    EXPECT_EQ(read->verify(format, stopped.get_token()).value(), std::nullopt);

    // A match without commands checks too; one that records nothing is refused.
    Recorded quiet(testing::sample_start());
    quiet.run(60);
    auto silent = SharedReplay::capture(setup, quiet.rt()).value();
    EXPECT_TRUE(silent.verify(format).value().has_value());
    // Without a recorder there is no command log to take, so the capture itself fails and no
    // replay that could not be checked is produced.
    Recorded unrecorded(testing::sample_start(), false);
    EXPECT_EQ(SharedReplay::capture(setup, unrecorded.rt()).error(), "Replay recording is disabled.");
}

TEST(SharedReplay, EachWayAFileIsWrongHasItsError) {
    using network_replay::SharedReplay;
    Recorded quiet(testing::sample_start());
    quiet.run(60);
    const TextSetupFormat format;
    const SharedReplay replay = SharedReplay::capture(TextSetup{}, quiet.rt()).value();
    const std::vector<std::uint8_t> file = replay.encode().value();
    const auto error = [&](std::vector<std::uint8_t> bytes) {
        auto decoded = SharedReplay::decode(bytes, format);
        return decoded ? std::string("decoded") : decoded.error().to_string();
    };
    // Builds the common frame of the malformed texts, so the cases below state only the detail in
    // brackets.
    const auto malformed = [](std::string_view t) { return fmt::format("this is not a valid shared replay ({})", t); };
    EXPECT_EQ(error({'K', 'X', 'S'}), malformed("truncated"));
    auto magic = file;
    magic[1] = 'Y';
    EXPECT_EQ(error(magic), malformed("missing KXSR header"));
    auto version = file;
    version[4] = 2;
    EXPECT_EQ(error(version), "this replay was saved by an incompatible version (2)");
    auto protocol = file;
    // A separate number from the one at byte 4, but reported with the same text and its own value,
    // 10.
    protocol[6] = 10;
    EXPECT_EQ(error(protocol), "this replay was saved by an incompatible version (10)");
    auto trailing = file;
    trailing.push_back(0);
    EXPECT_EQ(error(trailing), malformed("trailing data"));
    EXPECT_EQ(error({file.begin(), file.end() - 1}), malformed("truncated"));
    auto setup = file;
    // In this file the setup text starts at byte 92. With its first letter changed it reads
    // "Setup", which TextSetupFormat refuses, and that refusal's text becomes the detail in
    // brackets.
    setup[92] = 'S';
    EXPECT_EQ(error(setup), malformed("not a setup"));
    // One byte over the limit and all zeros, so the KXSR header is missing as well. That the size
    // is reported shows it is checked before the contents are looked at.
    EXPECT_EQ(error(std::vector<std::uint8_t>(network_replay::kSharedReplayLimit + 1, 0)),
              "this replay is too large to load");

    // A log with a snapshot, and a final tick before the last command.
    SharedReplay with_snapshot = replay;
    // Encoding accepts a snapshot without complaint; the rule that a shared replay carries none is
    // enforced when the file is read.
    with_snapshot.log.snapshots.push_back({0, {1, 2}});
    EXPECT_EQ(error(with_snapshot.encode().value()), malformed("a shared replay carries no state snapshots"));
    SharedReplay early = replay;
    // The command at tick 10 lies after the final tick of 9. This is reported with the same text
    // as an oversized file.
    early.log.commands.push_back({10, 1, 0, std::nullopt, kx::replay::Action::of(ActionKind::SkipTurn)});
    early.final_tick = 9;
    EXPECT_EQ(error(early.encode().value()), "this replay is too large to load");
}


TEST(ReplayExecution, AMatchRunByItsFrameClockReSimulatesWithItsPresentationSteps) {
    const auto start = testing::sample_start();
    Recorded played(start);
    ui::Context ctx;
    played.rt().activated(1);
    // Forty passes of 200 ms are 8 seconds of clock time, or 400 ticks at the replay rate of 50
    // Hz. How many ticks each pass runs is left to the runtime, so the code below asks for the
    // tick reached and does not assume it.
    for (int pass = 0; pass < 40; ++pass) {
        played.clock->advance(std::chrono::milliseconds(200));
        ui::RawInput raw;
        (void)ctx.run_ui(std::move(raw), [&](const ui::Context& c) { played.rt().logic(c); }, [](ui::Ui&) {});
    }
    ASSERT_EQ(played.rt().failure(), std::nullopt);
    ASSERT_EQ(played.rt().replay_error(), std::nullopt);
    // The log with a final snapshot of the match as it stands, as a capture
    // of the last action makes it.
    kx::replay::ReplayLog log = played.recorder->log();
    ASSERT_FALSE(log.commands.empty());  // the presentation steps' base visits
    log.snapshots.push_back({played.tick(), played.rt().encode_snapshot(nullptr).value().bytes});
    Recorded fresh(start, false);
    auto bound = check_replay_identity(std::move(fresh.runtime), log);
    ASSERT_TRUE(bound.has_value()) << bound.error();
    // Refers into bound, which has to stay alive for as long as replay is used.
    ReplayExecution& replay = *bound;
    for (int i = 0; i < 2'000 && replay.running(); ++i) {
        auto stepped = run_replay_range(replay, replay.final_tick);
        ASSERT_TRUE(stepped.has_value()) << stepped.error() << " at " << replay.runtime->committed_tick();
    }
    EXPECT_TRUE(replay.matched.has_value()) << (replay.diverged && replay.diverged->field ? *replay.diverged->field : "");
}


TEST(ReplayExecution, TwoComputerTeamsPlayedByTheFrameClockReSimulateFromAnchorAndFromStart) {
    const auto start = testing::prepare_sample_start(std::nullopt, true);
    Recorded played(start);
    ui::Context ctx;
    played.rt().activated(1);
    std::shared_ptr<const ActionReplayAnchor> anchor;
    // Ends when tick 3,000 is reached or when the assertion below sees a failure. Each pass adds
    // 100 ms, which is 5 ticks at 50 Hz, so about 600 passes are expected if the runtime keeps up.
    while (played.tick() < 3'000) {
        played.clock->advance(std::chrono::milliseconds(100));
        ui::RawInput raw;
        (void)ctx.run_ui(std::move(raw), [&](const ui::Context& c) { played.rt().logic(c); }, [](ui::Ui&) {});
        ASSERT_EQ(played.rt().failure(), std::nullopt);
        // Remembers the latest turn anchor past tick 0. The shared pointer keeps it alive after
        // the runtime has gone on to a later turn, and the tick condition makes sure the anchor
        // path differs from starting at the beginning.
        if (played.rt().turn_anchor() && played.rt().turn_anchor()->tick > 0) anchor = played.rt().turn_anchor();
    }
    ASSERT_EQ(played.rt().replay_error(), std::nullopt);
    ASSERT_NE(anchor, nullptr);
    // Shared because the preparation job takes the log by pointer, and the same pointer has to be
    // given again as the anchor's log.
    auto log = std::make_shared<kx::replay::ReplayLog>(played.recorder->log());
    log->snapshots.push_back({played.tick(), played.rt().encode_snapshot(nullptr).value().bytes});
    const std::vector<std::uint8_t> file = log->encode(kCaps).value();

    // The file re-simulates on a fresh runtime to the final snapshot.
    Recorded fresh(start, false);
    auto decoded = decode_replay_execution(file, log->header);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    ReplayExecution replay = check_replay_identity(std::move(fresh.runtime), std::move(*decoded)).value();
    while (replay.running()) ASSERT_TRUE(run_replay_range(replay, replay.final_tick));
    ASSERT_TRUE(replay.matched.has_value());

    // Positioned at the last snapshot from the turn's anchor and from the
    // start, the two runtimes hold the same state.
    ActionReplayPreparation job;
    job.log = log;
    job.start = start;
    job.target_tick = played.tick();
    // No anchor is set yet, so this run goes through the whole match from tick 0. The outer
    // optional is empty only for a cancelled job, and the inner result carries the error text.
    auto from_start = action_replay_preparer(job);
    ASSERT_TRUE(from_start && from_start->has_value()) << (from_start ? from_start->error() : "");
    job.anchor = anchor;
    // Must be the very object held in job.log. An anchor that belongs to another log is passed
    // over without an error, and this test would then compare two runs from the start.
    job.anchor_log = log;
    auto from_anchor = action_replay_preparer(job);
    ASSERT_TRUE(from_anchor && from_anchor->has_value()) << (from_anchor ? from_anchor->error() : "");
    // Encodes the state of the runtime as it stands and digests it with the log's header, so the
    // digests can be compared with the one the file's own execution found.
    const auto digest = [&](const ReplayExecution& e) {
        return kx::replay::snapshot_digest(log->header,
                                           {e.runtime->committed_tick(), e.runtime->encode_snapshot(nullptr)->bytes},
                                           kCaps)
            .value();
    };
    EXPECT_EQ(digest(**from_anchor), digest(**from_start));
    EXPECT_EQ(digest(**from_start), replay.matched->digest);
}

TEST(ActionReplayAnchor, AvailabilityAndTheTwoAnchorSlots) {
    Recorded r(testing::sample_start());
    r.until_turn();
    // The first turn's start was a change of the active kelbo.
    ASSERT_NE(r.rt().turn_anchor(), nullptr);
    EXPECT_EQ(r.rt().turn_anchor()->tick, r.tick());
    EXPECT_TRUE(r.rt().action_replay_available());
    ASSERT_TRUE(r.input(kReleaseAll, 0));
    EXPECT_TRUE(r.rt().action_replay_available());  // only releases pending
    ASSERT_TRUE(r.input(kKeyDown, key::kLeft));
    // A press blocks the replay in two ways: first while it waits in the queue, and after its tick
    // because the key is held. The release must be run by a tick as well before the replay is
    // available again.
    EXPECT_FALSE(r.rt().action_replay_available());
    r.run(1);
    EXPECT_FALSE(r.rt().action_replay_available());  // the key is held
    ASSERT_TRUE(r.input(kKeyUp, key::kLeft));
    r.run(1);
    EXPECT_TRUE(r.rt().action_replay_available());

    // The fire key starts the action and takes its anchor; a release of
    // everything ends it and empties the slot.
    EXPECT_EQ(r.rt().action_anchor(), nullptr);
    ASSERT_TRUE(r.input(kKeyDown, key::kFire));
    ASSERT_NE(r.rt().action_anchor(), nullptr);
    const auto anchor = r.rt().action_anchor();
    EXPECT_EQ(anchor->tick, r.tick());
    EXPECT_EQ(anchor->receipt, r.rt().next_receipt());  // taken once the press was accepted
    EXPECT_EQ(anchor->pending.size(), 1u);
    EXPECT_EQ(anchor->history.size(), r.rt().accepted_history().size());
    ASSERT_TRUE(r.input(kKeyUp, key::kFire));
    // Releasing the fire key alone keeps the same anchor object, because the action is still going
    // on. It takes the release of all controls to empty the slot.
    EXPECT_EQ(r.rt().action_anchor(), anchor);
    ASSERT_TRUE(r.input(kReleaseAll, 0));
    EXPECT_EQ(r.rt().action_anchor(), nullptr);

    // Without a recorder no anchor is taken.
    Recorded plain(testing::sample_start(), false);
    plain.until_turn();
    EXPECT_EQ(plain.rt().turn_anchor(), nullptr);
    ASSERT_TRUE(plain.input(kKeyDown, key::kFire));
    EXPECT_EQ(plain.rt().action_anchor(), nullptr);
}

// An anchor taken over an earlier one that nothing else holds any more
// reuses its storage and holds what a fresh anchor holds; one still held
// elsewhere is left alone.
TEST(ActionReplayAnchor, AnAnchorNoLongerHeldLendsItsStorageToTheNext) {
    const auto start = testing::sample_start();
    Recorded r(start);
    r.until_turn();
    auto earlier = r.rt().capture_action_replay_anchor().value();
    // Only the address is kept, for comparison. A second shared pointer here would count as a
    // holder and prevent the reuse that the test is about.
    const ActionReplayAnchor* storage = earlier.get();
    ASSERT_TRUE(r.input(kKeyDown, key::kRight));
    r.run(60);
    // Moving the pointer in gives up the last reference, which is what permits the reuse. The
    // sixty ticks with a key held make sure the old contents differ from what must now be written
    // over them.
    auto reused = r.rt().capture_action_replay_anchor(std::move(earlier)).value();
    const auto fresh = r.rt().capture_action_replay_anchor().value();
    EXPECT_EQ(reused.get(), storage);
    // Anchors are compared by their projected state bytes, so the comparison does not depend on
    // where each core is stored.
    const auto canonical = [&](const ActionReplayAnchor& a) {
        return replay::project_match_state(replay::replay_match(*start, *a.core)).value().bytes();
    };
    EXPECT_EQ(canonical(*reused), canonical(*fresh));
    EXPECT_EQ(reused->tick, fresh->tick);
    EXPECT_EQ(reused->pending.size(), fresh->pending.size());
    EXPECT_EQ(reused->history.size(), fresh->history.size());

    // This second reference makes the anchor a held one. Passing the other pointer in must then
    // give new storage, and the state seen through held must stay as it was.
    const auto held = reused;
    const auto next = r.rt().capture_action_replay_anchor(std::move(reused)).value();
    EXPECT_NE(next.get(), held.get());
    EXPECT_EQ(canonical(*held), canonical(*fresh));
}

// The turns' anchors are written over storage made with the runtime and
// hold what a fresh capture holds: the first turn's, and the next one's
// while the first is still held elsewhere.
TEST(ActionReplayAnchor, TurnAnchorsOverStorageMadeWithTheRuntimeHoldWhatAFreshOneHolds) {
    const auto start = testing::sample_start();
    Recorded r(start);
    const auto canonical = [&](const ActionReplayAnchor& a) {
        return replay::project_match_state(replay::replay_match(*start, *a.core)).value().bytes();
    };
    // Captures afresh at the moment of the call and compares. It is therefore right only on the
    // tick at which the anchor was taken, before another step or input.
    const auto as_fresh = [&](const ActionReplayAnchor& a) {
        const auto fresh = r.rt().capture_action_replay_anchor().value();
        EXPECT_EQ(canonical(a), canonical(*fresh));
        EXPECT_TRUE(a.core->terrain.indexed == fresh->core->terrain.indexed &&
                    a.core->terrain.mask_bits == fresh->core->terrain.mask_bits &&
                    a.core->terrain.material == fresh->core->terrain.material);
        EXPECT_EQ(a.tick, fresh->tick);
        EXPECT_EQ(a.owner, fresh->owner);
        EXPECT_EQ(a.receipt, fresh->receipt);
        EXPECT_EQ(a.pending.size(), fresh->pending.size());
        EXPECT_EQ(a.history.size(), fresh->history.size());
    };
    r.until_turn();
    // Keeping this pointer for the rest of the test is what makes the first anchor still held when
    // the second turn begins.
    const auto first = r.rt().turn_anchor();
    ASSERT_NE(first, nullptr);
    as_fresh(*first);
    // Saved before the match goes on, so the last line can show that writing the second anchor did
    // not touch the first.
    const auto first_bytes = canonical(*first);
    // Stops on the first tick that changes the anchor, so the match is still at the new anchor's
    // tick when it is compared with a fresh capture. The 6,000 ticks are a bound, and the
    // assertion below reports if no turn began within them.
    for (int i = 0; i < 6000 && r.rt().turn_anchor() == first; ++i) ASSERT_TRUE(r.rt().step_tick(false).value());
    const auto next = r.rt().turn_anchor();
    ASSERT_NE(next, first) << "no second turn began";
    ASSERT_NE(next, nullptr);
    as_fresh(*next);
    EXPECT_EQ(canonical(*first), first_bytes);
}

// A reused anchor copies the planes again only when the landscape has
// changed since it last held them, and then holds the new ones.
TEST(ActionReplayAnchor, AReusedAnchorHoldsTheLandscapeOfItsTurn) {
    Recorded r(testing::sample_start());
    r.until_turn();
    // A reference to the live core, not a copy. The comparison below thus always uses the planes
    // of the moment, including those put in later by the test.
    engine::MatchCore& core = r.rt().core();
    ASSERT_FALSE(core.terrain.indexed.empty());
    const auto same_planes = [&](const ActionReplayAnchor& a) {
        const engine::TerrainPlanes& t = a.core->terrain;
        return t.mask_bits == core.terrain.mask_bits && t.material == core.terrain.material &&
               t.indexed == core.terrain.indexed;
    };
    auto anchor = r.rt().capture_action_replay_anchor().value();
    const ActionReplayAnchor* storage = anchor.get();
    r.run(20);
    anchor = r.rt().capture_action_replay_anchor(std::move(anchor)).value();
    ASSERT_EQ(anchor.get(), storage);
    EXPECT_TRUE(same_planes(*anchor));

    // New planes committed as a tick commits a landscape change: one
    // pixel and its collision bit differ, at the end of the planes.
    engine::TerrainPlanes changed = core.terrain;
    changed.indexed.back() ^= 1u;
    changed.mask_bits.back() ^= 1u;
    core.terrain = std::move(changed);
    // Raised together with the planes; the two must stay in step, and the anchor is expected to
    // carry the new number along with the new planes.
    ++core.landscape_revision;
    anchor = r.rt().capture_action_replay_anchor(std::move(anchor)).value();
    ASSERT_EQ(anchor.get(), storage);
    EXPECT_TRUE(same_planes(*anchor));
    EXPECT_EQ(anchor->core->landscape_revision, core.landscape_revision);
}

TEST(ActionReplayPreparation, FromTheAnchorAndFromTheStartTheReplayBeginsInTheSameState) {
    const auto start = testing::sample_start();
    Recorded r(start);
    r.until_turn();
    ASSERT_TRUE(r.input(kKeyDown, key::kRight));
    r.run(10);
    ASSERT_TRUE(r.input(kKeyUp, key::kRight));
    r.run(5);
    const auto anchor = r.rt().turn_anchor();
    ASSERT_NE(anchor, nullptr);
    const std::uint64_t anchor_tick = anchor->tick;
    r.run(150);
    // A copy taken after the last tick, so nothing recorded later can alter the log that the jobs
    // work on.
    auto log = std::make_shared<const kx::replay::ReplayLog>(r.recorder->log());
    ASSERT_FALSE(log->snapshots.empty());
    const std::uint64_t target = log->snapshots.back().tick;
    // The target must lie after the anchor, or the run from the anchor would have nothing to
    // simulate and the comparison would prove little.
    ASSERT_GT(target, anchor_tick);

    ActionReplayPreparation job;
    job.progress = std::make_shared<std::atomic<std::uint64_t>>(0);
    job.log = log;
    job.start = start;
    job.target_tick = target;
    auto from_start = action_replay_preparer(job);
    ASSERT_TRUE(from_start.has_value());
    ASSERT_TRUE(from_start->has_value()) << from_start->error();
    EXPECT_EQ((*from_start)->runtime->committed_tick(), target);
    // The job reports the tick it has reached here; it starts at 0 and ends exactly on the target.
    EXPECT_EQ(job.progress->load(), target);

    job.anchor = anchor;
    job.anchor_log = log;
    auto from_anchor = action_replay_preparer(job);
    ASSERT_TRUE(from_anchor.has_value());
    ASSERT_TRUE(from_anchor->has_value()) << from_anchor->error();
    EXPECT_EQ((*from_anchor)->runtime->committed_tick(), target);
    EXPECT_EQ((*from_anchor)->runtime->encode_snapshot(nullptr).value().bytes,
              (*from_start)->runtime->encode_snapshot(nullptr).value().bytes);
    // The cursor counts from the beginning of the log in both cases, so a run that begins at the
    // anchor must also count the commands accepted before it.
    EXPECT_EQ((*from_anchor)->command_cursor, (*from_start)->command_cursor);

    // An anchor whose history is longer than the log has no prefix; taken on
    // another log it is not used, and the start serves.
    auto longer = std::make_shared<ActionReplayAnchor>();
    longer->start = anchor->start;
    longer->core = engine::copy_match_core(*anchor->core);
    longer->tick = anchor->tick;
    longer->history = anchor->history;
    // One entry more than the log has commands, so it can never be a prefix of the log, whatever
    // the entries hold.
    longer->history.resize(log->commands.size() + 1, anchor->history.empty() ? AcceptedMatchCommand{} : anchor->history[0]);
    job.anchor = longer;
    EXPECT_EQ(action_replay_preparer(job)->error(), "Replay anchor has no matching accepted prefix.");
    // Equal in content but a different object. The unusable anchor is still set, so success here
    // shows that logs are told apart by pointer and that the anchor is then not examined.
    auto other_log = std::make_shared<const kx::replay::ReplayLog>(*log);
    job.anchor_log = other_log;
    EXPECT_TRUE(action_replay_preparer(job)->has_value());

    // A set cancel flag ends it with nothing.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    job.cancel = cancel;
    EXPECT_FALSE(action_replay_preparer(job).has_value());
    // Cleared again, because the same job is used once more below and would otherwise end with
    // nothing.
    job.cancel = nullptr;

    // A snapshot that differs in a named field is reported with its name.
    auto changed = std::make_shared<kx::replay::ReplayLog>(*log);
    // Taken from the live runtime, which may stand at a later tick than the target. Only the
    // field's place is used, never its value.
    const auto fields = r.rt().encode_snapshot(nullptr).value().fields;
    const auto pause = std::find_if(fields.begin(), fields.end(),
                                    [](const auto& f) { return f.name == "runtime.requested_pause"; });
    ASSERT_NE(pause, fields.end());
    kx::replay::SnapshotBytes& last = changed->snapshots.back().bytes;
    last.set(pause->offset, last[pause->offset] ^ 1);
    job.log = changed;
    // Without an anchor the job runs from the start. The changed log is a new object, so the last
    // snapshot is the one thing in it that can disagree with the simulation.
    job.anchor = nullptr;
    EXPECT_EQ(action_replay_preparer(job)->error(),
              fmt::format("Action replay differs at tick {} (Some(\"runtime.requested_pause\")).", target));
}
}  // namespace
}  // namespace kx::client::hotseat_match::runtime
