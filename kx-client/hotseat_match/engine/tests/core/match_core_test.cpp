/*
 * The tests check how a match core is built from a prepared start and how the parts it holds
 * behave afterwards. Creation registers actors and initial world objects in a ranked registry and
 * hangs them in the draw task tree; further tests work on that tree, the shared random word and
 * the caption ring directly. The last tests compare an incremental tick copy into reused cores
 * with a whole copy into a fresh one. The incremental copy relies on each core travelling with the
 * present entries returned by its previous copy.
 */
#include "kx/client/hotseat_match/engine/core/match_core.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_random.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_start;

// Slots 0 and 8 belong to different teams. The registry ranks the higher slot first, while the
// draw task lists stay grouped by team.
TEST(MatchCore, HigherSlotTakesRankZero) {
    auto core = MatchCore::create(make_start(2, {{0}, {8}}));
    EXPECT_EQ(core->common_registry.live(), 2u);
    EXPECT_EQ(core->common_registry.rank(RegistryEntity::actor(8)), 0u);
    EXPECT_EQ(core->common_registry.rank(RegistryEntity::actor(0)), 1u);
    EXPECT_EQ(core->state.draw_tasks.teams[0], std::vector<RegistryEntity>{RegistryEntity::actor(0)});
    EXPECT_EQ(core->state.draw_tasks.teams[1], std::vector<RegistryEntity>{RegistryEntity::actor(8)});
    EXPECT_EQ(core->state.root_hud.teams, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(core->team_kelbo_counts, (std::array<std::uint8_t, 6>{1, 1, 0, 0, 0, 0}));
}

// The maximum is the largest team sum: 50 + 70 = 120 for the first team, against nothing from the
// second.
TEST(MatchCore, HealthBarMaximumIgnoresNegativeHealth) {
    auto core = MatchCore::create(make_start(2, {{0, 50}, {1, 70}, {8, -5}, {9, -7}}));
    EXPECT_EQ(core->state.environment.health_bars.maximum, 120);
    // With no non-negative health at all the maximum is 0, not a negative number.
    auto negative = MatchCore::create(make_start(2, {{0, -1}, {8, -5}}));
    EXPECT_EQ(negative->state.environment.health_bars.maximum, 0);
    // Within a team only non-negative healths count.
    auto mixed = MatchCore::create(make_start(2, {{0, 40}, {1, -30}, {8, 10}}));
    // The -30 is skipped, not subtracted, so the first team counts 40 and not 10, and still beats
    // the second team's 10.
    EXPECT_EQ(mixed->state.environment.health_bars.maximum, 40);
}

TEST(MatchCore, InitialWorldObjectsByRegistrationMode) {
    auto start = make_start(2, {{0}, {8}});
    const auto mine = RegistryEntity::projectile(0, 1);
    const auto drum = RegistryEntity::projectile(1, 2);
    const auto decor = RegistryEntity::projectile(2, 3);
    // The last argument is the registration mode. Mode 0 places the object behind the actors, mode
    // 1 ahead of them, and mode 2 leaves it out of the registry while still attaching it to its
    // parent.
    start.initial_world_objects = {
        TaskOperation::construct(mine, ParentAddress{6, 0}, 0),
        TaskOperation::construct(drum, ParentAddress{6, 0}, 1),
        TaskOperation::construct(decor, ParentAddress{5, 0}, 2),
    };
    auto core = MatchCore::create(std::move(start));
    // The resulting order is drum, actor 8, actor 0, mine, so the drum pushes each actor down by
    // one rank.
    EXPECT_EQ(core->common_registry.rank(drum), 0u);
    EXPECT_EQ(core->common_registry.rank(RegistryEntity::actor(8)), 1u);
    EXPECT_EQ(core->common_registry.rank(mine), 3u);
    EXPECT_FALSE(core->common_registry.rank(decor).has_value());
    // The draw list keeps the order of the operations, whatever the registry ranks are.
    EXPECT_EQ(core->state.draw_tasks.address6, (std::vector<RegistryEntity>{mine, drum}));
    ASSERT_EQ(core->state.draw_tasks.address5.size(), 1u);
    EXPECT_EQ(core->state.draw_tasks.address5[0].entity, decor);
}

TEST(MatchCore, TakesSharedWordsAsPreparedAndIdlesTheRest) {
    auto start = make_start(2, {{0}, {8}});
    // A value that creation would not produce itself shows that the prepared random word is kept
    // and not reseeded.
    start.actors->shared[sim::shared_word::kMatchRandom] = 0xDEADBEEF;
    auto core = MatchCore::create(std::move(start));
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], 0xDEADBEEFu);
    // Water levels are 16.16 as well: pixel 696. Start and target are equal, so the water has
    // nowhere to move at first.
    EXPECT_EQ(core->state.environment.water_start, 696 << 16);
    EXPECT_EQ(core->state.environment.water_target, 696 << 16);
    for (const auto& grave : core->state.graves) EXPECT_FALSE(grave.present());
    for (const auto& caption : core->state.root_hud.captions) EXPECT_EQ(caption.tag, RootCaption::kEmpty);
    EXPECT_EQ(core->state.lead.pending_cheats, 0);
    EXPECT_TRUE(core->state.environment.actors[8].occupied);
    EXPECT_EQ(core->state.environment.actors[8].x, 108 << 16);
    EXPECT_FALSE(core->state.environment.actors[1].occupied);
}

// A draw stores the advanced word and returns it whole, so from the same starting word the
// sequence repeats.
TEST(MatchRandom, DrawsAdvanceSharedWordTwelve) {
    sim::ActorTable table{};
    EXPECT_EQ(draw_match_random(table), 1013904223u);
    EXPECT_EQ(draw_match_random(table), 1196435762u);
    // Back at zero, the double draw goes through the same two values. It keeps the low 16 bits of
    // the first, 62303 of 1013904223, and the second in full, and leaves the word at the second.
    table.shared[sim::shared_word::kMatchRandom] = 0;
    const auto pair = double_draw_match_random(table);
    EXPECT_EQ(pair.first_low16, static_cast<std::uint16_t>(1013904223u));
    EXPECT_EQ(pair.second, 1196435762u);
    EXPECT_EQ(table.shared[sim::shared_word::kMatchRandom], 1196435762u);
}

// Identities and parents are both checked: actor 48 is one past the last slot, while parent {2, 7}
// and {6, 1} name no list in the tree.
TEST(DrawTasks, ConstructBoundsAndParents) {
    DrawTaskTree tree;
    EXPECT_EQ(construct_task(tree, RegistryEntity::actor(48), ParentAddress{2, 1}).error(),
              "The task identity is outside its normal owner pool.");
    EXPECT_TRUE(construct_task(tree, RegistryEntity::projectile(63'763, 1), ParentAddress{6, 0}).has_value());
    EXPECT_EQ(construct_task(tree, RegistryEntity::actor(1), ParentAddress{2, 7}).error(),
              "The constructed task has no supported original parent address.");
    EXPECT_EQ(construct_task(tree, RegistryEntity::actor(1), ParentAddress{6, 1}).error(),
              "The constructed task has no supported original parent address.");
    ASSERT_TRUE(construct_task(tree, RegistryEntity::actor(17), ParentAddress{2, 3}));
    // A task has at most one parent, so attaching it again is refused even under a different
    // address. It must be removed first.
    EXPECT_EQ(construct_task(tree, RegistryEntity::actor(17), ParentAddress{6, 0}).error(),
              "The normal task identity is already attached to a parent.");
    const auto remove = TaskOperation::remove(RegistryEntity::actor(17));
    ASSERT_TRUE(apply_task_operations(tree, std::span(&remove, 1)));
    EXPECT_TRUE(construct_task(tree, RegistryEntity::actor(17), ParentAddress{6, 0}).has_value());
    EXPECT_TRUE(apply_task_operations(tree, std::span(&remove, 1)).has_value());
    // The task was attached twice and removed twice by now, so a third removal finds nothing and
    // is an error, not a silent no-op.
    EXPECT_EQ(apply_task_operations(tree, std::span(&remove, 1)).error(),
              "The removed task is absent from its retained parent.");
}

// A scene slot can be attached to address5 once. Slot 96 is one past the pool, whose slots run
// from 0 to 95.
TEST(DrawTasks, SceneChildrenAttachAndDetach) {
    DrawTaskTree tree;
    const auto attach = TaskOperation::scene(4, 5, 11);
    ASSERT_TRUE(attach_scene_task(tree, std::span(&attach, 1)));
    EXPECT_EQ(attach_scene_task(tree, std::span(&attach, 1)).error(),
              "The scene task slot is already attached to address5.");
    TaskOperation bad = attach;
    bad.scene_slot = 96;
    EXPECT_EQ(attach_scene_task(tree, std::span(&bad, 1)).error(),
              "The scene task identity is outside its normal owner pool.");
    TaskOperation detach = attach;
    // Kind 5 turns the copied operation into a removal.
    detach.kind = 5;
    // Removal must match the order as well as the slot. With 12 in place of 11 the entry counts as
    // absent and stays attached.
    detach.order = 12;
    EXPECT_EQ(attach_scene_task(tree, std::span(&detach, 1)).error(),
              "The removed scene task is absent from address5.");
    detach.order = 11;
    ASSERT_TRUE(attach_scene_task(tree, std::span(&detach, 1)));
    EXPECT_TRUE(tree.address5.empty());
}

TEST(RootHudRing, DropsWhenFullAndFlushesOnBang) {
    RootHud hud;
    // One of the eight places stays free, so that a full ring can be told from an empty one, where
    // both indices are equal.
    for (int i = 0; i < 8; ++i) queue_text_announcement(hud, "x", 23);
    EXPECT_EQ(hud.write_index, 7u);  // seven held, the eighth dropped
    hud.read_index = 1;              // the HUD takes one
    queue_text_announcement(hud, std::string(100, 'a'), 4);
    // With one place free the long text goes into caption 7 and the write index wraps from 7 to 0.
    // The text is cut to 80 bytes, followed by a terminating zero.
    EXPECT_EQ(hud.write_index, 0u);
    EXPECT_EQ(hud.captions[7].text[79], 'a');
    EXPECT_EQ(hud.captions[7].text[80], 0);
    // Captions 1 to 7 are held and the write index is right behind the read index, so the ring is
    // full again when this text arrives.
    queue_text_announcement(hud, std::string_view("ab\0cd", 5), 4);
    hud.display_state = 9;
    // The bang gets through although the ring is full. It resets the display state and leaves a
    // text caption with empty text in place 1, so the mark itself is not shown.
    queue_text_announcement(hud, "!", 2);
    EXPECT_EQ(hud.display_state, 0u);
    EXPECT_EQ(hud.write_index, 2u);
    EXPECT_EQ(hud.captions[1].text[0], 0);
    EXPECT_EQ(hud.captions[1].words[0], RootCaption::kTextKind);
}

// The tick copy into a spare whose present graves, scene tasks and
// projectiles are known writes them (and the common sprites in use) as a
// whole copy into a fresh core does, however long the spare was away and in
// whatever order spares come back: entries that became present, changed or
// vacant since, and a projectile list that grew past the known records or
// shrank, included; and it gives the copy's own present entries.
TEST(TickStateCopy, KnownPresentEntriesCopyAsAWholeCopyDoes) {
    auto live = std::make_unique<MatchCore>();
    // The present entries describe what this core holds since its last copy. The two must be moved
    // and stored together, or the next copy would clear the wrong entries.
    struct Spare {
        std::unique_ptr<MatchCore> core;
        PresentEntries present;
    };
    std::vector<Spare> spares;
    // A fixed seed makes every run take the same steps, so a failing tick can be reproduced.
    std::uint32_t seed = 777;
    // Gives a number from 0 to below - 1, taken from the higher bits because the low bits of such
    // a generator repeat quickly. A bound of 0 would divide by zero, so callers must rule it out.
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int tick = 0; tick < 400; ++tick) {
        for (std::uint32_t n = next(4); n-- > 0;) {
            MatchGrave& grave = live->state.graves[next(48)];
            if (next(3) == 0) {
                grave.clear();
            } else {
                grave.body.contact.present = 1;
                grave.damage = static_cast<std::int32_t>(next(500));
            }
        }
        for (std::uint32_t n = next(4); n-- > 0;) {
            SceneChild& child = live->state.environment.scene_tasks.children[next(96)];
            if (next(3) == 0) {
                child = SceneChild{};
            } else {
                child.state = 2;
                child.value = static_cast<std::int32_t>(next(1000));
            }
        }
        if (next(5) == 0) live->state.projectiles.resize(next(300));
        // The list may just have been resized to nothing; the empty check must come before next()
        // is given its size.
        for (std::uint32_t n = next(4); n-- > 0 && !live->state.projectiles.empty();) {
            MatchProjectile& p = live->state.projectiles[next(static_cast<std::uint32_t>(live->state.projectiles.size()))];
            if (next(3) == 0) {
                p = MatchProjectile{};
            } else {
                p.state = 1;
                p.words[next(MatchProjectile::kWords)] = next(1000);
            }
        }
        // next(65) includes 64, so the completely full list is covered too.
        live->state.sprites.count = next(5) == 0 ? next(65) : live->state.sprites.count;
        // May change a record beyond the count; the comparison below reads only the records in
        // use.
        live->state.sprites.records[next(64)].x += 1;
        // A fresh core with empty present entries is the starting case. It is used when no spare
        // exists and about one time in six otherwise.
        Spare taken{std::make_unique<MatchCore>(), {}};
        if (!spares.empty() && next(6) != 0) {
            // Half the time the newest spare is taken, otherwise a random one, so some spares miss
            // many ticks before they are used again.
            const std::size_t at = next(2) == 0 ? spares.size() - 1 : next(static_cast<std::uint32_t>(spares.size()));
            taken = std::move(spares[at]);
            spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // The old entries tell the copy what to clear in the spare. The returned ones replace them
        // and are valid for this core until its next copy.
        taken.present = copy_tick_state_but_actors_and_controls_into(*live, *taken.core, taken.present);
        // The reference: a new core has no leftovers, so a copy without present entries shows the
        // wanted result.
        MatchCore whole;
        copy_tick_state_but_actors_and_controls_into(*live, whole);
        EXPECT_EQ(taken.present, PresentEntries::of(live->state)) << "tick " << tick;
        for (std::size_t i = 0; i < 48; ++i) {
            const MatchGrave& got = taken.core->state.graves[i];
            ASSERT_EQ(got.present(), whole.state.graves[i].present()) << "tick " << tick << ", grave " << i;
            // A vacant grave may keep old contents in the spare, so only its vacancy has to agree.
            // The scene tasks and projectiles below are treated the same way.
            if (got.present()) {
                ASSERT_EQ(got, whole.state.graves[i]) << "tick " << tick << ", grave " << i;
            }
        }
        for (std::size_t i = 0; i < 96; ++i) {
            const SceneChild& got = taken.core->state.environment.scene_tasks.children[i];
            const SceneChild& want = whole.state.environment.scene_tasks.children[i];
            ASSERT_EQ(got.state, want.state) << "tick " << tick << ", scene task " << i;
            if (got.state != SceneChild{}.state) {
                ASSERT_EQ(got.value, want.value) << "tick " << tick << ", scene task " << i;
            }
        }
        const auto& projectiles = taken.core->state.projectiles;
        ASSERT_EQ(projectiles.size(), whole.state.projectiles.size()) << "tick " << tick;
        for (std::size_t i = 0; i < projectiles.size(); ++i) {
            ASSERT_EQ(projectiles[i].empty(), whole.state.projectiles[i].empty()) << "tick " << tick << ", " << i;
            if (!projectiles[i].empty()) {
                ASSERT_EQ(projectiles[i].words, whole.state.projectiles[i].words) << "tick " << tick << ", " << i;
            }
        }
        const auto& sprites = taken.core->state.sprites;
        ASSERT_EQ(sprites.count, whole.state.sprites.count) << "tick " << tick;
        for (std::size_t i = 0; i < sprites.count; ++i)
            ASSERT_EQ(sprites.records[i], whole.state.sprites.records[i]) << "tick " << tick << ", sprite " << i;
        spares.push_back(std::move(taken));
        // The list has 21 spares here and next(20) picks index 0 to 19, so the core just returned,
        // at index 20, is kept.
        if (spares.size() > 20) spares.erase(spares.begin() + next(20));
    }
}

#ifndef NDEBUG
// Present entries that are not the spare's are caught where they are used.
TEST(TickStateCopyDeathTest, RefusesPresentEntriesThatAreNotTheSpares) {
    MatchCore live;
    MatchCore spare;
    // Grave 3 is present in the spare, but the empty entries passed below do not mention it.
    // Trusting them would leave the grave standing after the copy.
    spare.state.graves[3].body.contact.present = 1;
    EXPECT_DEATH((void)copy_tick_state_but_actors_and_controls_into(live, spare, PresentEntries{}),
                 "present entries are those it was told");
}
#endif

}  // namespace
}  // namespace kx::client::hotseat_match::engine
