/*
 * Checks which crate a collector picks up and what the pickup changes. Tests place crates relative
 * to the actor in slot 0 and either call the collection directly or go through the actor step,
 * which collects only while a flag word is set. The results are then read from the outcome, the
 * crate slots, health or weapon stock, the pickup notices and the random word. Later calls in a
 * test build on the state left by earlier ones, so their order matters.
 */
#include "kx/client/hotseat_match/engine/objects/crate_pickups.hpp"

#include <gtest/gtest.h>

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::kOne;
using testing::World;
namespace ow = object_word;
using W = sim::KelboMovementWords;

struct Pickups : World {
    Pickups() {
        state.crates.rules.booby_deck = sim::booby_trap_deck(0);  // never trapped
    }
    std::int32_t kx() { return static_cast<std::int32_t>(slot(0).movement.words[W::kX]); }
    std::int32_t ky() { return static_cast<std::int32_t>(slot(0).movement.words[W::kY]); }
    Collector collector() { return Collector{1, 1, kx(), ky(), std::nullopt}; }
    [[nodiscard]] std::expected<PickupOutcome, std::string> collect(std::uint8_t health = 25) {
        return collect_crates_near(*work, *actors, collector(), health);
    }
    // A crate at an offset (16.16) from the kelbo.
    std::size_t crate_near(std::int32_t dx, std::int32_t dy, std::int32_t content, std::int32_t amount = 1) {
        const std::size_t i = crate(0, 0, content, amount);
        // The position words are overwritten after the crate is made, which allows offsets as fine
        // as 1/65536 of a pixel; the reach test needs that precision.
        state.projectiles[i].set(ow::kX, kx() + dx);
        state.projectiles[i].set(ow::kY, ky() + dy);
        return i;
    }
};

TEST(CratePickup, ReachIsStrictlyWithin32Pixels) {
    Pickups p;
    // Exactly 32 pixels, 2097152 units, is out of reach; one unit less, 2097151, is within it. The
    // first crate therefore remains and the final count is 1.
    p.crate_near(32 * kOne, 0, 0);
    auto outcome = p.collect();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->kind, PickupOutcome::Kind::Nothing);
    const std::size_t near = p.crate_near(0, 32 * kOne - 1, 0);
    outcome = p.collect();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->kind, PickupOutcome::Kind::Collected);
    EXPECT_EQ(outcome->crate.index, near);
    EXPECT_TRUE(p.state.projectiles[near].empty());
    EXPECT_EQ(p.state.crates.count, 1u);
}

TEST(CratePickup, HealthCapAndWhatAFullKelboPassesOver) {
    Pickups p;
    p.slot(0).binding.health = 9990;
    p.crate_near(0, 0, 0);
    const std::uint32_t seed = p.random();
    auto outcome = p.collect(25);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    // 9990 + 25 would be 10015 and is capped at 9999, while the notice still reports the crate's
    // full 25.
    EXPECT_EQ(p.slot(0).binding.health, 9999u);
    EXPECT_EQ(p.random(), seed);  // a health crate draws nothing
    EXPECT_EQ(p.state.world.pickup_notices.back(), (PickupNotice{0, 25, 0, 0, 1, 1}));

    // At 9999 the health crate (smaller key) stays and the weapon crate behind it is taken.
    const std::size_t health = p.crate_near(0, 0, 0);
    const std::size_t weapon = p.crate_near(kOne, 0, 1, 3);
    p.controls.teams[0].stock[0] = 2;
    outcome = p.collect();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->crate.index, weapon);
    EXPECT_TRUE(p.state.projectiles[health].live());
    EXPECT_EQ(p.controls.teams[0].stock[0], 5);
    EXPECT_EQ(p.random(), sim::lcg_advance(seed));  // one draw for the weapon crate
    EXPECT_EQ(p.state.world.pickup_notices.back(), (PickupNotice{1, 0, 1, 3, 1, 1}));
    // Notice, cue request (9: team, 7, 1) and the collected request (1007).
    const auto& requests = p.journal->requests;
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].payload, (std::array<std::uint32_t, 4>{9, 1, 7, 1}));
    EXPECT_EQ(requests.back().payload, (std::array<std::uint32_t, 4>{1007, 0, 0, 0}));
}

TEST(CratePickup, UnlimitedStockTeamFlagAndOneCrateATick) {
    Pickups p;
    // A stock of -1 means unlimited and must not be added to: -1 + 2 would become 1, a finite
    // stock. The notice still reports the amount of 2.
    p.controls.teams[0].stock[0] = -1;
    const std::size_t first = p.crate_near(0, 0, 1, 2);
    // Both crates lie at the same point; the one placed first is taken and the other waits for the
    // next call. Content -1 sets the team's flag instead of adding stock.
    const std::size_t second = p.crate_near(0, 0, -1);
    auto outcome = p.collect();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->crate.index, first);
    EXPECT_EQ(p.controls.teams[0].stock[0], -1);
    EXPECT_EQ(p.state.world.pickup_notices.back(), (PickupNotice{1, 0, 1, 2, 1, 1}));
    EXPECT_TRUE(p.state.projectiles[second].live());
    outcome = p.collect();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(p.state.world.team_crate_flags[0], 1u);
    EXPECT_EQ(p.state.world.pickup_notices.back().kind, 2);
}

TEST(CratePickup, BoobyTrapsAndFailures) {
    Pickups p;
    p.state.crates.rules.booby_deck = sim::booby_trap_deck(100);
    const std::size_t trapped = p.crate_near(0, 0, 1);
    auto outcome = p.collect();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->kind, PickupOutcome::Kind::BoobyTrap);
    // A trap does not remove the crate; it switches it to break-up and leaves the burst to a later
    // lifecycle visit.
    EXPECT_EQ(p.state.projectiles[trapped].word(ow::kState + 4), crate_mode::kBreakUp);
    EXPECT_TRUE(p.state.projectiles[trapped].live());

    // The trapped crate is still in reach, so the second collection meets it and needs the deck
    // that is now marked absent.
    p.state.crates.booby_deck_present = false;
    EXPECT_EQ(p.collect().error(), "Automatic crate collection failed: UndefinedEmptyBoobyBag");

    Pickups unbound;
    unbound.crate_near(0, 0, 0);
    unbound.slot(0).binding_present = 0;
    EXPECT_EQ(unbound.collect().error(),
              "Automatic crate collection failed: HostFailure(\"The collector has no health binding.\")");

    Pickups unprepared;
    // A weapon that was not prepared ends the collection with an error; the crate is not passed
    // over as a health crate is at full health.
    unprepared.crate_near(0, 0, 9);
    EXPECT_EQ(unprepared.collect().error(),
              "Automatic crate collection failed: HostFailure(\"Crate weapon 9 was not prepared before Start.\")");
}

TEST(CratePickup, TheActorStepCollectsWhileTheFlagIsSet) {
    Pickups p;
    p.crate_near(0, 0, 0);
    auto& words = p.slot(0).movement.words;
    words[W::kMode] = 101;
    words[W::kContinuationLock] = 0;
    words[W::kEntryScratch] = 0;
    ASSERT_TRUE(collect_crates_for_actor(*p.work, *p.actors, 0));
    EXPECT_EQ(p.state.crates.collected[0], 0u);  // no flag, no collection
    words[W::kEntryScratch] = 1;
    ASSERT_TRUE(collect_crates_for_actor(*p.work, *p.actors, 0));
    EXPECT_EQ(p.state.crates.collected[0], 1u);
    EXPECT_EQ(words[W::kEntryScratch], 0u);  // standing still: the flag clears

    words[W::kEntryScratch] = 1;
    // The only crate is gone by now, so whether the flag survives depends on the lock word and not
    // on a pickup.
    words[W::kContinuationLock] = 1;
    ASSERT_TRUE(collect_crates_for_actor(*p.work, *p.actors, 0));
    EXPECT_EQ(words[W::kEntryScratch], 1u);  // the active kelbo keeps collecting
    EXPECT_EQ(collect_crates_for_actor(*p.work, *p.actors, 5).error(), "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
