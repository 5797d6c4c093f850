/*
 * Runs the environment steps of a turn (rising water, sudden death and damage texts) one call at a
 * time on a fresh World. The steps take the World's work, flow and actors, and the checks read
 * back what was written there: shared words, staged terrain, health bindings, notices, the scene
 * table and the journal. Each test also drives its step to a limit or a broken precondition and
 * compares the exact error text.
 */
#include "kx/client/hotseat_match/engine/turns/environment_hosts.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::World;

TEST(WaterRise, RowsInsideAndOutsideTheTerrain) {
    World w;
    w.actors->shared[sim::shared_word::kMatchFlags] = 0x1237;
    // Row 700 lies outside the terrain, so the waterline moves without a landscape change. The
    // slot still takes the low byte of the match flags into its fall damage factor: 0x37 out of
    // 0x1237.
    ASSERT_TRUE(lower_waterline_one(*w.work, *w.actors, 700));
    EXPECT_EQ(w.actors->shared[sim::shared_word::kWaterline], 700u);
    EXPECT_FALSE(w.context.landscape_changed);
    EXPECT_EQ(w.slot(0).fall_damage_factor & 0xFFu, 0x37u);

    ASSERT_TRUE(lower_waterline_one(*w.work, *w.actors, 650));
    EXPECT_TRUE(w.context.landscape_changed);
    const TerrainPlanes& staged = *w.context.staged_terrain;
    for (std::int32_t x = 0; x < staged.width; ++x) {
        EXPECT_FALSE(staged.solid(x, 650));
        EXPECT_TRUE(staged.solid(x, 651));
    }
    EXPECT_TRUE(w.core->terrain.solid(0, 650));  // the match's planes wait for the commit

    // The painted image loses the row's pixels with the mask.
    TerrainPlanes& planes = *w.context.staged_terrain;
    // A stride 8 samples wider than the terrain tells the two extents apart: the row offset must
    // step by samples, while the clearing must stop at width.
    planes.samples = planes.width + 8u;
    planes.indexed.assign(planes.samples * planes.height, 7);
    ASSERT_TRUE(lower_waterline_one(*w.work, *w.actors, 649));
    const std::size_t row = 649 * planes.samples;
    for (std::size_t x = 0; x < planes.width; ++x) {
        EXPECT_EQ(planes.indexed[row + x], 0) << x;
        EXPECT_EQ(planes.indexed[row + planes.samples + x], 7) << x;
    }
    EXPECT_EQ(planes.indexed[row + planes.width], 7);  // the padding past the width stays
    EXPECT_EQ(planes.indexed[row - 1], 7);

    // One sample less than samples * height is refused, and so is, below, a stride narrower than
    // the terrain.
    planes.indexed.pop_back();
    EXPECT_EQ(lower_waterline_one(*w.work, *w.actors, 640).error(),
              "Environmental terrain has incompatible indexed row extents.");
    planes.indexed.push_back(7);
    planes.samples = planes.width - 1u;
    EXPECT_EQ(lower_waterline_one(*w.work, *w.actors, 640).error(),
              "Environmental terrain has incompatible indexed row extents.");
    planes.samples = 0;
    planes.indexed.assign(static_cast<std::size_t>(planes.width) * planes.height, 7);
    const std::size_t length = planes.mask_bits.size();
    // length is taken before the byte is removed, so the text has to give the real size, length -
    // 1, first and the required size second.
    planes.mask_bits.pop_back();
    EXPECT_EQ(lower_waterline_one(*w.work, *w.actors, 640).error(),
              fmt::format("mask storage has {} bytes; expected {}", length - 1, length));
}

TEST(SuddenDeath, ReductionLeavesOneHealthAndNeverHeals) {
    World w({{0, 30}, {1, 60}, {8, 230}});
    w.slot(0).binding.health = 0;
    w.slot(1).binding.health = 1;
    // The three slots cover the cases of the cut: 0 stays 0, so the dead are not revived, 1 stays
    // 1, and 230 drops to 1.
    ASSERT_TRUE(forward_energy_reduction_419(*w.work, *w.actors));
    EXPECT_EQ(w.slot(0).binding.health, 0u);
    EXPECT_EQ(w.slot(1).binding.health, 1u);
    EXPECT_EQ(w.slot(8).binding.health, 1u);
    EXPECT_EQ(w.slot(0).binding.damage_total, 0u);

    w.slot(8).binding_present = 0;
    EXPECT_EQ(forward_energy_reduction_419(*w.work, *w.actors).error(),
              "Environmental419 requires the existing actor health binding.");
}

TEST(SuddenDeath, AnnouncementAndItsNoticeBudget) {
    World w;
    const std::uint32_t seed = w.random();
    ASSERT_TRUE(announce_sudden_death(*w.flow, *w.actors));
    EXPECT_EQ(w.state.world.environment_notices[0], (EnvironmentNotice{{62, 8, 65536, 65536, 0}}));
    EXPECT_EQ(w.random(), sim::lcg_advance(seed));  // the caption's draw
    const RootCaption& caption = w.state.root_hud.captions[0];
    EXPECT_EQ(caption.style, 23u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(caption.text.data())), "group 3 team 0 argument 1");
    // One notice is already stored, so 63 more fill the budget of 64 and the next call is refused.
    for (int i = 1; i < 64; ++i) ASSERT_TRUE(announce_sudden_death(*w.flow, *w.actors));
    EXPECT_EQ(announce_sudden_death(*w.flow, *w.actors).error(),
              "Environmental notice budget exceeded; the tick was not committed.");
}

TEST(DamageText, FillsTheSceneTableAndDropsTheRest) {
    World w;
    // State 255 marks a free slot, so the 96 texts below fill the table in order from index 0.
    for (auto& child : w.state.environment.scene_tasks.children) child.state = 255;
    EXPECT_EQ(push_damage_text(*w.work, 0, 1, 5, 0).error(), "The removed damage text has no checked team font.");
    EXPECT_EQ(push_damage_text(*w.work, 7, 1, 5, 0).error(), "The removed damage text has no checked team font.");
    const std::uint64_t first_order = w.state.environment.scene_tasks.next_order;
    for (std::uint32_t i = 0; i < 96; ++i) ASSERT_TRUE(push_damage_text(*w.work, 2, 3, 120 + i, 7));
    // A full table is no error: the call succeeds, but it adds no task event and uses up no order
    // number, so next_order ends at first_order + 96.
    ASSERT_TRUE(push_damage_text(*w.work, 2, 3, 999, 7));  // no free slot: dropped
    EXPECT_EQ(w.journal->task_events.size(), 96u);
    const SceneChild& c = w.state.environment.scene_tasks.children[0];
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.font, 10);
    EXPECT_EQ(c.word, 7);
    EXPECT_EQ(std::string(c.text.data()), "120");
    EXPECT_EQ(c.value, 3);
    EXPECT_EQ(c.rise_speed, 78643);
    EXPECT_EQ(c.order, first_order);
    EXPECT_EQ(std::string(w.state.environment.scene_tasks.children[95].text.data()), "215");
    EXPECT_EQ(w.journal->task_events[95].scene_slot, 95);
    EXPECT_EQ(w.state.environment.scene_tasks.next_order, first_order + 96);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
