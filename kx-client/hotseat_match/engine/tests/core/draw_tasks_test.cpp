/*
 * Checks the tree of draw tasks from both ends, the operations that change it and the walk that
 * reads it back. Tasks are attached under a parent address and found again by identity, while
 * scene tasks are matched by slot and order. Emitting a scene child fills a free place in the
 * scene table and journals the matching attach event, so table and tree can stay in step.
 * observe_draw_tasks then walks the tree in drawing order and refuses it when a task disagrees
 * with the match state that owns it.
 */
#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Runs against a single tree, so the later steps depend on what the earlier ones left attached.
// Actor and grave indices end at 47 and projectile indices at 63,763, and the first value past
// each end is refused.
TEST(DrawTasks, ConstructAndRemoveErrors) {
    DrawTaskTree tree;
    EXPECT_EQ(construct_task(tree, RegistryEntity::actor(48), ParentAddress{2, 1}).error(),
              "The task identity is outside its normal owner pool.");
    EXPECT_EQ(construct_task(tree, RegistryEntity::grave(48, 0), ParentAddress{6, 0}).error(),
              "The task identity is outside its normal owner pool.");
    EXPECT_TRUE(construct_task(tree, RegistryEntity::projectile(63'763, 1), ParentAddress{5, 0}).has_value());
    EXPECT_EQ(construct_task(tree, RegistryEntity::projectile(63'764, 1), ParentAddress{5, 0}).error(),
              "The task identity is outside its normal owner pool.");
    // Address 2 needs a team number, and 0 and 7 both fall outside its range; address 6 is
    // accepted with 0 but not with 1, and address 3 cannot hold a constructed task.
    for (ParentAddress bad : {ParentAddress{2, 7}, ParentAddress{6, 1}, ParentAddress{2, 0}, ParentAddress{3, 0}})
        EXPECT_EQ(construct_task(tree, RegistryEntity::actor(1), bad).error(),
                  "The constructed task has no supported original parent address.");
    ASSERT_TRUE(construct_task(tree, RegistryEntity::actor(17), ParentAddress{2, 3}).has_value());
    // An identity may hang in one place at a time, so a second construct is refused even under a
    // different parent. It has to be removed first, as the next steps do.
    EXPECT_EQ(construct_task(tree, RegistryEntity::actor(17), ParentAddress{6, 0}).error(),
              "The normal task identity is already attached to a parent.");
    const TaskOperation remove = TaskOperation::remove(RegistryEntity::actor(17));
    ASSERT_TRUE(apply_task_operations(tree, std::span(&remove, 1)).has_value());
    EXPECT_TRUE(construct_task(tree, RegistryEntity::actor(17), ParentAddress{6, 0}).has_value());
    EXPECT_EQ(apply_task_operations(tree, std::span(&remove, 1)).has_value(), true);
    EXPECT_EQ(apply_task_operations(tree, std::span(&remove, 1)).error(),
              "The removed task is absent from its retained parent.");
    // Actor 2 is in range and not yet attached, so the cleared parent is the one thing left to
    // refuse.
    TaskOperation orphan = TaskOperation::construct(RegistryEntity::actor(2), ParentAddress{6, 0}, 0);
    orphan.parent.reset();
    EXPECT_EQ(apply_task_operations(tree, std::span(&orphan, 1)).error(),
              "The task constructor has no recovered parent address.");
}

TEST(DrawTasks, SceneOperations) {
    DrawTaskTree tree;
    const TaskOperation ops[] = {TaskOperation::scene(4, 96, 0)};
    EXPECT_EQ(attach_scene_task(tree, ops).error(), "The scene task identity is outside its normal owner pool.");
    // Operations apply one after another with no rollback: the first attach stays in the tree when
    // the second fails on the same slot. A caller cannot treat a failed batch as having done
    // nothing.
    const TaskOperation twice[] = {TaskOperation::scene(4, 3, 0), TaskOperation::scene(4, 3, 1)};
    EXPECT_EQ(attach_scene_task(tree, twice).error(), "The scene task slot is already attached to address5.");
    ASSERT_EQ(tree.address5.size(), 1u);  // the first stays applied
    // Slot 3 is attached with order 0, so a detach asking for order 1 finds nothing. Matching on
    // both keeps a late removal from taking a newer child that reuses the slot.
    const TaskOperation wrong_order[] = {TaskOperation::scene(5, 3, 1)};
    EXPECT_EQ(attach_scene_task(tree, wrong_order).error(), "The removed scene task is absent from address5.");
    // Kind 9 detaches just as kind 5 does, provided slot and order both match.
    const TaskOperation detach[] = {TaskOperation::scene(9, 3, 0)};
    ASSERT_TRUE(attach_scene_task(tree, detach).has_value());
    EXPECT_TRUE(tree.address5.empty());
    // Fills the child list to its bound directly, so that one more attach, otherwise valid, is
    // refused.
    tree.address5.resize(DrawTaskTree::kAddress5Bound);
    EXPECT_EQ(attach_scene_task(tree, std::span(twice, 1)).error(),
              "The normal task parent exceeds its live child bound.");
}

TEST(SceneChildren, EmissionFieldsAndTheFullTable) {
    SceneTasks scene;
    // State 255 marks a place in the table as free; any other state, including 0, counts as
    // occupied.
    for (auto& c : scene.children) c.state = 255;
    CommonRegistry registry;
    RequestJournal journal(registry);
    // kind x 39321 + 26215: about 1.0, 1.6, 2.2 and 2.8
    const std::int32_t scales[] = {65536, 104857, 144178, 183499};
    // Each round takes the lowest free place and the next order number, so kind 1 lands in place 0
    // with order 0 and kind 4 in place 3 with order 3.
    for (std::uint32_t kind = 1; kind <= 4; ++kind) {
        const SceneEmission e{10 << 16, static_cast<std::int32_t>((100 + kind) << 16), 7, -8, kind};
        ASSERT_TRUE(emit_scene_child(scene, e, 102, journal).has_value());
        const SceneChild& c = scene.children[kind - 1];
        EXPECT_EQ(c.sprite, static_cast<std::int32_t>(665 + kind));
        EXPECT_EQ(c.scale, scales[kind - 1]);
        EXPECT_EQ(c.order, kind - 1);
        EXPECT_EQ(c.state, kind == 1 ? 1 : 0) << kind;  // row 101 is above the limit 102, row 102 is not
        EXPECT_EQ(c.emission,
                  (std::array<std::int32_t, 4>{10 << 16, static_cast<std::int32_t>((100 + kind) << 16), 7, -8}));
        EXPECT_EQ(journal.task_events.back().kind, 4u);
        EXPECT_EQ(journal.task_events.back().scene_slot, kind - 1);
        EXPECT_EQ(journal.task_events.back().order, kind - 1);
    }
    EXPECT_EQ(emit_scene_child(scene, SceneEmission{0, 0, 0, 0, 5}, 0, journal).error(),
              "Unsupported normal scene emission kind.");
    // Place 1 is now the lowest free one, so it is where a child would appear if a refused call
    // wrote before finishing its checks.
    scene.children[1].state = 255;
    // The highest order value is never given out, since the counter could not move on from it
    // without wrapping.
    scene.next_order = UINT64_MAX;
    EXPECT_EQ(emit_scene_child(scene, SceneEmission{}, 0, journal).error(), "Scene child order exhausted.");
    EXPECT_EQ(scene.children[1].state, 255);
    scene.next_order = 10;
    // With the journal closed no attach event can be recorded, so neither the child nor its order
    // number may be used up. A child without its event would have no draw task.
    journal.exhausted = true;
    EXPECT_EQ(emit_scene_child(scene, SceneEmission{}, 0, journal).error(),
              "The match task event budget is exhausted.");
    EXPECT_EQ(scene.children[1].state, 255);
    EXPECT_EQ(scene.next_order, 10u);
    journal.exhausted = false;

    // With every place occupied, the emission is dropped but still reports success, leaving no
    // event and no gap in the order numbers.
    for (auto& c : scene.children) c.state = 0;
    const std::size_t events = journal.task_events.size();
    ASSERT_TRUE(emit_scene_child(scene, SceneEmission{}, 0, journal).has_value());
    EXPECT_EQ(journal.task_events.size(), events);
    EXPECT_EQ(scene.next_order, 10u);
}

// Builds a two-team match with actors in slots 0 and 9, adds one projectile and one scene child by
// hand, and attaches tasks for both. After the full walk is checked, the owners are altered one at
// a time to break the agreement.
TEST(ObserveDrawTasks, VisitingOrderAndConsistency) {
    auto core = MatchCore::create(testing::make_start(2, {{0}, {9}}));
    for (auto& c : core->state.environment.scene_tasks.children) c.state = 255;
    core->state.projectiles.resize(4);
    core->state.projectiles[3] = MatchProjectile{};
    core->state.projectiles[3].state = 0;
    core->state.projectiles[3].serial = 42;
    // The order 7 must equal the order in the scene operation below, just as the projectile's
    // index 3 and serial 42 must equal those in its construct.
    core->state.environment.scene_tasks.children[5] = SceneChild{0, 7, {}, 0, 0, 666};
    const TaskOperation ops[] = {
        TaskOperation::construct(RegistryEntity::projectile(3, 42), ParentAddress{6, 0}, 0),
        TaskOperation::scene(4, 5, 7),
    };
    ASSERT_TRUE(attach_scene_task(core->state.draw_tasks, ops).has_value());

    auto visits = observe_draw_tasks(*core);
    ASSERT_TRUE(visits.has_value()) << visits.error();
    // The scene child comes first and then the projectile under address 6. Each team header, 1 and
    // 2, is directly followed by its own actor, slot 0 and slot 9.
    const std::vector<DrawTaskVisit> expected{
        {4, 5, 7, 0}, {3, 1, 3, 42}, {0, 0, 0, 0}, {1, 1, 0, 0}, {3, 0, 0, 0}, {1, 2, 0, 0}, {3, 0, 9, 0}, {2, 0, 0, 0},
    };
    EXPECT_EQ(*visits, expected);  // two teams: headers 1 and 2 only

    const char* mismatch = "The normal draw task no longer matches its committed owner.";
    // Each owner is put back before the next is altered, so every mismatch has a single cause.
    core->state.projectiles[3].serial = 43;
    EXPECT_EQ(observe_draw_tasks(*core).error(), mismatch);
    core->state.projectiles[3].serial = 42;
    core->state.environment.scene_tasks.children[5].order = 8;
    EXPECT_EQ(observe_draw_tasks(*core).error(), mismatch);
    core->state.environment.scene_tasks.children[5].order = 7;
    // Emptying the first message's presence word makes actor 9 absent while its task is still in
    // the tree.
    core->actors->slots[9].messages[0].present = sim::kEmptySlotWord;
    EXPECT_EQ(observe_draw_tasks(*core).error(), mismatch);
    // Actor 9 is still mismatched at this point, so getting the other error shows that the team
    // count is checked before the tasks are compared.
    core->team_count = 7;
    EXPECT_EQ(observe_draw_tasks(*core).error(), "Draw tasks contain an unregistered physical team parent.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
