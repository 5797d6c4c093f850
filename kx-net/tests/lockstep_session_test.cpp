// Whole sessions of several machines, every message as bytes: the lockstep
// agreeing tick after tick through every session control, and a diverged
// player found, captured and rebuilt from the host's snapshot.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "lockstep_rig.hpp"

namespace kx::net {
namespace {

using namespace lockstep_testing;

// A few rounds while paused: the host agrees nothing.
void stay_paused(LockstepRig& rig) {
    const std::uint64_t at = rig.host().coordinator.next_tick();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(rig.step());
    EXPECT_EQ(rig.host().coordinator.next_tick(), at);
}

// The snapshot's chunks, each through its message bytes, in shuffled order.
std::vector<RecoveryChunk> shuffled_chunks(const RecoverySnapshot& snapshot, std::uint32_t seed) {
    auto chunks = snapshot.chunks();
    EXPECT_TRUE(chunks);
    std::vector<RecoveryChunk> out;
    for (const RecoveryChunk& chunk : *chunks) out.push_back(travel(chunk));
    std::shuffle(out.begin(), out.end(), std::mt19937(seed));
    return out;
}

TEST(LockstepSession, FourMachinesAgreeAtEveryTickForTwoThousandTicks) {
    LockstepRig rig(session_config(2), 20261230, true);
    rig.start();
    rig.run_to(300);
    rig.control(control::Pause{true});
    stay_paused(rig);
    rig.control(control::Pause{false});

    rig.run_to(600);
    rig.control(control::PeerLost{3, true});
    stay_paused(rig);
    rig.control(control::PeerRestored{3});
    stay_paused(rig);
    rig.control(control::Pause{false});

    rig.run_to(900);
    rig.control(control::PeerDiverged{2, 890});
    rig.control(control::PeerRestored{2});
    rig.control(control::Pause{false});

    rig.run_to(1000);
    const RecoverySnapshot snapshot = rig.snapshot();
    ASSERT_TRUE(snapshot.validate(rig.config()));
    EXPECT_EQ(snapshot.checkpoints.size(), 4u);  // after ticks 249, 499, 749 and 999

    rig.run_to(1500);
    rig.control(control::PeerForfeited{3});
    rig.run_to(2000);
    rig.control(control::End{EndReason::MatchOver});

    // Every machine executed the same 2,000 ticks and agrees at each one.
    const auto& agreed = rig.host().checkpoints_by_tick;
    ASSERT_EQ(agreed.size(), 2000u);
    for (RigMachine& m : rig.machines()) {
        EXPECT_EQ(m.checkpoints_by_tick, agreed) << "machine " << m.id;
        EXPECT_EQ(m.state, rig.host().state) << "machine " << m.id;
        EXPECT_EQ(m.coordinator.end_reason(), EndReason::MatchOver) << "machine " << m.id;
        EXPECT_TRUE(m.ledger.divergences().empty()) << "machine " << m.id;
        EXPECT_EQ(*m.coordinator.checkpoint_digest(), *rig.host().coordinator.checkpoint_digest());
    }
    EXPECT_EQ(rig.host().ledger.agreed_through_of(2), 1999u);
    EXPECT_EQ(rig.machine(kSpectator).ledger.agreed_through_of(1), 1999u);
    EXPECT_GT(rig.moved_inputs(), 0u);
    EXPECT_EQ(rig.host().coordinator.control_sequence(), 10u);

    // The snapshot of tick 1,000, cut into chunks and delivered in any
    // order, comes back whole and rebuilds exactly the host's batches.
    RecoveryAssembler assembler;
    const Coordinator joiner = *Coordinator::for_recovery(rig.config(), 2);
    std::optional<RecoverySnapshot> assembled;
    for (const RecoveryChunk& chunk : shuffled_chunks(snapshot, 5)) {
        auto done = assembler.accept(joiner, kHost, chunk);
        ASSERT_TRUE(done) << done.error().to_string();
        if (*done) assembled = std::move(**done);
    }
    ASSERT_TRUE(assembled.has_value());
    EXPECT_EQ(*assembled, snapshot);
    for (std::uint64_t t = 0; t < 1000; ++t) {
        auto batch = assembled->batch(rig.config(), t);
        ASSERT_TRUE(batch) << t;
        ASSERT_EQ(*batch, rig.host_batches()[t]) << t;
    }
    EXPECT_EQ(outcome(assembled->batch(rig.config(), 1000)), kind_name(Kind::OutOfWindow));

    // A machine replaying it reaches the host's state of tick 1,000.
    std::optional<RigMachine> replica;
    rig.rebuilt(2, false, *assembled, replica);
    ASSERT_TRUE(replica.has_value());
    EXPECT_EQ(replica->coordinator.next_tick(), 1000u);
    EXPECT_EQ(replica->state, snapshot.canonical_digest);
}

TEST(LockstepSession, ADivergedPlayerIsFoundCapturedAndRebuilt) {
    LockstepRig rig(session_config(3), 77, true);
    rig.start();
    rig.machine(3).spoil_after = 20;
    for (int round = 0; !rig.host().ledger.divergence_of(3); ++round) {
        ASSERT_LT(round, 1000);
        rig.step();
    }
    // Found at the player's next report, the one that ends with tick 31.
    const Divergence divergence = *rig.host().ledger.divergence_of(3);
    EXPECT_EQ(divergence.tick, 20u);
    EXPECT_EQ(divergence.peer, 3u);
    EXPECT_LE(rig.host().coordinator.next_tick(), 40u);
    EXPECT_EQ(rig.host().ledger.agreed_through_of(3), 19u);
    EXPECT_FALSE(rig.host().ledger.divergence_of(2));
    EXPECT_EQ(rig.machine(kSpectator).ledger.divergence_of(3)->tick, 20u);
    EXPECT_EQ(rig.machine(3).ledger.divergence_of(1)->tick, 20u);

    // The host keeps its capture of ticks 5 to 20.
    const auto capture = DesyncCapture::capture(rig.config(), kHost, divergence, rig.host().ledger, rig.host().ring);
    ASSERT_TRUE(capture);
    ASSERT_EQ(capture->ticks.size(), 16u);
    EXPECT_EQ(capture->ticks.front().tick, 5u);
    EXPECT_EQ(capture->agreed_through, 19u);
    auto bytes = capture->encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "KXDC");
    EXPECT_EQ((*bytes)[195], 16);

    // Paused and out of play, the player is rebuilt from the host's snapshot.
    rig.control(control::PeerDiverged{3, divergence.tick});
    const RecoverySnapshot snapshot = rig.snapshot();
    std::vector<RecoveryChunk> chunks = shuffled_chunks(snapshot, 9);
    for (const RecoveryChunk& chunk : chunks) rig.send(kHost, 3, Message{chunk});
    rig.step();
    ASSERT_TRUE(rig.machine(3).received_snapshot.has_value());
    rig.rebuild(3, *rig.machine(3).received_snapshot);
    const std::uint64_t at = rig.host().coordinator.next_tick();
    EXPECT_EQ(LockstepRig::session_digest(rig.machine(3)), LockstepRig::session_digest(rig.host()));
    rig.host().ledger.recovered(3, at);
    rig.control(control::PeerRestored{3});
    rig.control(control::Pause{false});

    rig.run_to(at + 100);
    EXPECT_FALSE(rig.host().ledger.divergence_of(3));
    EXPECT_GE(*rig.host().ledger.agreed_through_of(3), at + 60);
    const auto& host_view = rig.host().checkpoints_by_tick;
    for (const auto& [tick, digest] : rig.machine(3).checkpoints_by_tick) {
        EXPECT_EQ(digest, host_view.at(tick)) << tick;
    }
    EXPECT_EQ(rig.machine(3).state, rig.host().state);
}

}  // namespace
}  // namespace kx::net
