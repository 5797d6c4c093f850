#include "kx/client/hotseat_match/runtime/log_recorder.hpp"

#include <array>
#include <map>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/replay/snapshot.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

constexpr kx::replay::ReplayLimits kRecorderCaps = kx::replay::ReplayLimits::caps();

// A runtime over `start` recording its replay as the program's runtimes do.
struct RecordingRuntime {
    std::unique_ptr<NormalHotseatRuntime> runtime;
    const LogRecorder* recorder = nullptr;

    explicit RecordingRuntime(const std::shared_ptr<const preparation::PreparedHotseatStart>& start,
                              kx::replay::ReplayLimits limits = kRecorderCaps) {
        auto match = std::make_unique<preparation::EngineMatchRuntime>(start);
        auto recorder_owned = LogRecorder::create(*match, limits);
        KX_CHECK(recorder_owned.has_value(), "the sample's replay header computes");
        recorder = recorder_owned->get();
        RuntimeServices services;
        services.clock = std::make_shared<testing::FakeClock>();
        services.recorder = std::move(*recorder_owned);
        auto built = NormalHotseatRuntime::new_reusing(std::move(match), start->resources, std::move(services));
        KX_CHECK(built.has_value(), "the sample runtime builds");
        runtime = std::move(*built);
    }
    void run(std::uint64_t ticks) {
        for (std::uint64_t i = 0; i < ticks; ++i) ASSERT_TRUE(runtime->step_tick(false).value()) << i;
        ASSERT_EQ(runtime->replay_error(), std::nullopt);
    }
    const kx::replay::ReplayLog& log() const { return recorder->log(); }
};

TEST(LogRecorder, ASampleMatchRecordsItsLogAndTwoRunsDoNotDiffer) {
    RecordingRuntime first(testing::sample_start());
    first.run(2'000);
    const kx::replay::ReplayLog& log = first.log();
    EXPECT_EQ(log.header, first.recorder->cache().header());
    ASSERT_FALSE(log.snapshots.empty());
    for (const kx::replay::Snapshot& s : log.snapshots) {
        EXPECT_EQ(s.tick % 50, 0u);
        const std::vector<std::uint8_t> bytes = s.bytes.to_vector();
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KXHS");
    }
    EXPECT_EQ(first.recorder->snapshots_encoded(), 40u);
    EXPECT_LE(log.snapshots.size(), 40u);
    EXPECT_EQ(first.recorder->writer().encoded_bytes(), kx::replay::encoded_size(log).value());

    // The file decodes against the match's header to the same log.
    const std::vector<std::uint8_t> file = log.encode(kRecorderCaps).value();
    EXPECT_EQ(file.size(), kx::replay::encoded_size(log).value());
    auto decoded = kx::replay::ReplayLog::decode(file, log.header, kRecorderCaps);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().to_string();
    EXPECT_EQ(*decoded, log);
    kx::replay::ReplayHeader other = log.header;
    other.seed ^= 1;
    EXPECT_EQ(kx::replay::ReplayLog::decode(file, other, kRecorderCaps).error().kind,
              kx::replay::ReplayError::Kind::IncompatibleHeader);

    // A second run of the same match keeps the same snapshots.
    RecordingRuntime second(testing::sample_start());
    second.run(2'000);
    EXPECT_EQ(kx::replay::first_difference(log.snapshots, second.log().snapshots, kRecorderCaps).value(), std::nullopt);
    EXPECT_EQ(kx::replay::snapshot_digest(log.header, log.snapshots.back(), kRecorderCaps).value(),
              kx::replay::snapshot_digest(second.log().header, second.log().snapshots.back(), kRecorderCaps).value());
}

TEST(LogRecorder, AChangedSeedDiffersAtTheFirstSnapshotInANamedField) {
    RecordingRuntime same(testing::sample_start());
    RecordingRuntime seeded(testing::prepare_sample_start(8));
    // The field map of the state the first snapshot carries.
    auto named = same.runtime->encode_snapshot(nullptr);
    ASSERT_TRUE(named.has_value()) << named.error();
    same.run(1);
    seeded.run(1);
    ASSERT_EQ(same.log().snapshots.size(), 1u);
    EXPECT_EQ(same.log().snapshots[0].bytes, named->bytes);

    const auto difference =
        kx::replay::first_difference(same.log().snapshots, seeded.log().snapshots, kRecorderCaps).value();
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->tick, 0u);
    EXPECT_TRUE(difference->left_present && difference->right_present);
    ASSERT_TRUE(difference->byte_offset.has_value());
    const auto field = kx::replay::field_at(named->fields, *difference->byte_offset);
    ASSERT_TRUE(field.has_value());
    const std::string& name = named->fields[*field].name;
    std::printf("[ differs  ] a changed seed first differs in %s\n", name.c_str());
    EXPECT_EQ(name, "seed");
    // Their headers differ too, so their digests never match.
    EXPECT_NE(same.log().header, seeded.log().header);
}

// Past a turn change the log drops older snapshots and their buffers carry
// the next ones: every kept snapshot is still the state's own encoding, and
// the log counts what the buffers hold.
TEST(LogRecorder, SnapshotsInReusedBuffersMatchTheirStates) {
    RecordingRuntime r(testing::sample_start());
    std::map<std::uint64_t, std::vector<std::uint8_t>> expected;
    for (std::uint64_t tick = 0; tick < 3'000; ++tick) {
        if (tick % 50 == 0) {
            auto named = r.runtime->encode_snapshot(nullptr);
            ASSERT_TRUE(named.has_value()) << named.error();
            expected[tick] = std::move(named->bytes);
        }
        ASSERT_TRUE(r.runtime->step_tick(false).value()) << tick;
    }
    ASSERT_EQ(r.runtime->replay_error(), std::nullopt);
    const kx::replay::ReplayLog& log = r.log();
    ASSERT_LT(log.snapshots.size(), r.recorder->snapshots_encoded()) << "no turn changed";
    std::uint64_t capacity = 0;
    for (const kx::replay::Snapshot& s : log.snapshots) {
        EXPECT_EQ(s.bytes, expected.at(s.tick)) << s.tick;
        EXPECT_LE(s.bytes.capacity() - s.bytes.size(), s.bytes.size() / 16) << s.tick;
        capacity += s.bytes.capacity();
    }
    EXPECT_EQ(r.recorder->writer().snapshot_capacity(), capacity);
    EXPECT_EQ(r.recorder->writer().encoded_bytes(), kx::replay::encoded_size(log).value());

    // The saved file is the one these snapshots, encoded where they were
    // taken, and the accepted commands make.
    std::vector<kx::replay::AcceptedCommand> commands;
    for (const AcceptedMatchCommand& c : r.runtime->accepted_history()) commands.push_back(replay_command_record(c));
    std::vector<kx::replay::Snapshot> kept;
    for (const kx::replay::Snapshot& s : log.snapshots) kept.push_back({s.tick, expected.at(s.tick)});
    EXPECT_EQ(log.encode(kRecorderCaps).value(),
              (kx::replay::ReplayLog{log.header, std::move(commands), std::move(kept)}.encode(kRecorderCaps).value()));
}

// The snapshots after a landscape change carry the new planes, though most
// of their blocks are shared with the snapshot before: each snapshot is the
// state's own encoding as it is written. The indexed plane changes in the
// middle; nearer its start and further on at once; back further on alone;
// and back in the middle, so its digest resumes from several places, and
// once where only a stretch after the first one hashed last time moved.
TEST(LogRecorder, ALandscapeChangeReachesTheSnapshotsAfterIt) {
    RecordingRuntime r(testing::sample_start());
    // Quarters of the plane, for each change; 0 for none.
    constexpr std::array<std::array<std::size_t, 2>, 4> kIndexedAt{{{2, 0}, {1, 3}, {3, 0}, {2, 0}}};
    for (std::uint64_t tick = 0; tick < 400; ++tick) {
        if (tick % 100 == 75) {
            // Replaced, as a commit replaces the planes.
            engine::MatchCore& core = r.runtime->core();
            engine::TerrainPlanes changed = core.terrain;
            changed.mask_bits[changed.mask_bits.size() / 2] ^= 0x10;
            changed.material[changed.material.size() / 3] ^= 0x01;
            if (!changed.indexed.empty())
                for (const std::size_t quarter : kIndexedAt[tick / 100])
                    if (quarter != 0) changed.indexed[changed.indexed.size() / 4 * quarter] ^= 0x05;
            core.terrain = std::move(changed);
            ++core.landscape_revision;
        }
        std::optional<std::vector<std::uint8_t>> expected;
        if (tick % 50 == 0) {
            auto named = r.runtime->encode_snapshot(nullptr);
            ASSERT_TRUE(named.has_value()) << named.error();
            expected = std::move(named->bytes);
        }
        ASSERT_TRUE(r.runtime->step_tick(false).value()) << tick;
        if (expected) {
            ASSERT_FALSE(r.log().snapshots.empty());
            EXPECT_EQ(r.log().snapshots.back().tick, tick);
            EXPECT_EQ(r.log().snapshots.back().bytes, *expected) << tick;
        }
    }
    ASSERT_EQ(r.runtime->replay_error(), std::nullopt);
}

// A snapshot the log refuses ends the recording as if it had been written
// at its tick: the log's own text, the snapshots before it kept, nothing
// taken after it encoded or added, and no command of a later tick logged.
TEST(LogRecorder, ARefusedSnapshotEndsTheRecordingAtItsTick) {
    kx::replay::ReplayLimits limits = kRecorderCaps;
    limits.max_snapshots = 2;
    RecordingRuntime r(testing::sample_start(), limits);
    for (std::uint64_t tick = 0; tick < 400; ++tick) ASSERT_TRUE(r.runtime->step_tick(false).value()) << tick;
    ASSERT_TRUE(r.runtime->replay_error().has_value());
    EXPECT_EQ(*r.runtime->replay_error(), kx::replay::ReplayError::limit(3, 2).to_string());
    EXPECT_EQ(r.runtime->action_replay_notice(), r.runtime->replay_error());
    const kx::replay::ReplayLog& log = r.log();
    ASSERT_EQ(log.snapshots.size(), 2u);
    EXPECT_EQ(log.snapshots[0].tick, 0u);
    EXPECT_EQ(log.snapshots[1].tick, 50u);
    EXPECT_EQ(r.recorder->snapshots_encoded(), 3u);
    for (const kx::replay::AcceptedCommand& c : log.commands) EXPECT_LE(c.tick, 100u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
