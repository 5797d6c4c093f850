// The Ruze Vovir, the Pneumatic Drill and the Girder: the host's operations,
// the per-tick use through the synchronous visits, the Girder's admission and
// stamps, and the torch exit.
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/actor_messages.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::command;
using testing::px;
constexpr std::string_view kInvalidHostSlot = "movement session: invalid match actor slot";

struct EveryToolPose : MatchPoses {
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
        return sim::PoseRecord{0, number, 0, 0, 1};
    }
};

struct CountingServices : ActorStepServices {
    void present(TickWork&, std::size_t, const sim::PreparedControl&) override {}
};

// Slot 0 (team 1) standing on the floor at row 600, the active kelbo of a
// running turn, with the terrain tool `id` selected (GAME id 25 + id).
struct Tools : testing::WorkingMatch<> {
    EveryToolPose poses;
    SynchronousPrincipals principals;
    CountingServices services;
    BlastHooks hooks;
    sim::MovementTerrain terrain;
    std::int32_t floor_y = 0;

    explicit Tools(std::int32_t id = 2, std::int32_t actions = 1) {
        begin(1, {{0, 256, 600}}, {{0, 100}});
        core->state.turn.phase = sim::turn_phase::kActive;
        core->state.turn.set_active(sim::TurnOwner{1, 1});
        PreparedWeaponRecord tool{static_cast<std::uint8_t>(25 + std::min(id, 2)), 0, 0, 2000};
        tool.commands.terrain_tool = id;
        tool.commands.actions = actions;
        tool.terrain_tool = TerrainToolProfile{id, 10, 20, 45, 1000, actions, 2000, 0};
        core->weapons.push_back(tool);
        SlotControls& s = core->controls.slots[0];
        s.current_selection = true;
        s.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
        core->controls.teams[0].remembered_entry = 0;
        core->controls.entry_weapons[0] = static_cast<std::int16_t>(s.descriptor);
        core->controls.teams[0].stock[static_cast<std::size_t>(s.descriptor)] = 4;
        std::array<GirderImage, 18> bank{};
        bank.fill(GirderImage{3, 2, std::vector<std::uint8_t>(6, 7), true});
        core->girders = bank;
        core->girder_range = 500;
        core->terrain.indexed.assign(std::size_t{core->terrain.width} * core->terrain.height, 0);
        core->terrain.material.assign(core->terrain.mask_bits.size(), 0);
        core->terrain.theme =
            std::make_shared<std::vector<std::uint8_t>>(TerrainPlanes::kThemeSide * TerrainPlanes::kThemeSide, 2);
        // One-pixel tool bites, so the staged landscape can be taken.
        auto resources = std::make_shared<StampResources>();
        StampFootprint bite;
        bite.layout = sim::MaskLayout::packed(1, 1);
        bite.bits.assign(bite.layout.storage_length, 0xFF);
        StampFootprint ring = bite;
        ring.bits.assign(ring.layout.storage_length, 0);
        StampResources::Tool tool_bites;
        tool_bites.mask.fill(bite);
        tool_bites.ring.fill(ring);
        resources->tool = tool_bites;
        core->stamp_resources = resources;
        floor_y = static_cast<std::int32_t>(core->actors->slots[0].movement.words[W::kY]);
        reset();
        terrain = sim::MovementTerrain{};
        terrain.terrain = core->terrain.mask();
        terrain.footprint = m.foot.mask();
        terrain.class_mask = ~0u;
    }
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> visit() {
        const SynchronousVisit v{poses, principals, services, terrain, false, true, false};
        return visit_synchronous_actors(*flow, v, 0);
    }
    sim::PreparedControl& kelbo() { return actors->slots[0]; }
    std::uint32_t& w(std::size_t i) { return kelbo().movement.words[i]; }
    TerrainToolRecord& record() { return controls.slots[0].terrain_tool; }
    std::string detail() { return context.error_slot.take().value_or(""); }
    // The messages on the kelbo's queue of `kind`, by their value.
    std::vector<std::uint32_t> messages(std::uint32_t kind) {
        std::vector<std::uint32_t> out;
        for (const auto& r : journal->requests)
            if (r.payload[0] == kind) out.push_back(r.payload[3]);
        for (const auto& m : kelbo().messages)
            if ((m.present & 1u) != 0 && m.kind == kind) out.push_back(m.values[2]);
        return out;
    }
};

TEST(TerrainToolHost, OperationsOnEmptySlots) {
    Tools t;
    NormalMeleeContext melee(*t.flow, t.poses, t.hooks);
    TerrainToolHost host(melee, &t.terrain);
    EXPECT_TRUE(host.loop_volume(1, 9));
    EXPECT_TRUE(host.clear_aim_tracking(1));
    EXPECT_EQ(host.actor_update(1).error(), kInvalidHostSlot);
    EXPECT_EQ(host.collision_mask(1, 0).error(), kInvalidHostSlot);
    EXPECT_EQ(host.provider_phase(1, 0).error(), kInvalidHostSlot);
    EXPECT_EQ(host.view(1).error(), kInvalidHostSlot);
    EXPECT_EQ(host.body_90(1, 1).error(), kInvalidHostSlot);
    EXPECT_EQ(host.loop_volume(48, 0).error(), kTerrainToolIdentity);
    EXPECT_EQ(host.registry_collision(48, 0, 0).error(), kTerrainToolIdentity);

    // A held pose keeps its progress.
    sim::PoseRecord held = sim::current_pose(t.kelbo().movement);
    held.rate = 3;
    held.phase = 11;
    sim::set_current_pose(t.kelbo().movement, held);
    ASSERT_TRUE(host.provider_phase(0, 0x8000));
    EXPECT_EQ(sim::current_pose(t.kelbo().movement).phase, 11u);

    // A full queue refuses the restart and keeps the provider words.
    for (std::size_t i = 0; i < sim::kMessageCapacity; ++i) ASSERT_TRUE(sim::post_message(t.kelbo(), 9, 0, 0, 0));
    const sim::PreparedControl before = t.kelbo();
    EXPECT_EQ(host.provider(0, 147, true).error(), "movement actor slot 0: movement request capacity exceeded");
    EXPECT_EQ(std::memcmp(&before, &t.kelbo(), sizeof before), 0);
}

// With nothing queued the collision reads the landscape; after a queued
// change it reads the staged landscape, so a pixel just cleared is free.
TEST(TerrainToolHost, CollisionsSeeTheStagedLandscape) {
    Tools t;
    t.core->terrain.indexed.clear();  // a mask-only landscape
    t.core->terrain.material.clear();
    t.core->terrain.theme = nullptr;
    NormalMeleeContext melee(*t.flow, t.poses, t.hooks);
    TerrainToolHost host(melee, &t.terrain);
    const std::int32_t x = static_cast<std::int32_t>(t.w(W::kX));
    auto deep = host.registry_collision(0, x, px(640));
    ASSERT_TRUE(deep) << deep.error();
    EXPECT_TRUE(*deep);
    t.context.terrain_changes.queue_blast(MatchBlast{x, px(640), 20});
    deep = host.registry_collision(0, x, px(640));
    ASSERT_TRUE(deep) << deep.error();
    EXPECT_FALSE(*deep);
}

TEST(TerrainToolHost, TheStampBudget) {
    Tools t;
    NormalMeleeContext melee(*t.flow, t.poses, t.hooks);
    TerrainToolHost host(melee, &t.terrain);
    for (int i = 0; i < 127816; ++i) ASSERT_TRUE(host.erase(1, 10, 10));
    EXPECT_EQ(host.erase(1, 10, 10).error(), "The accepted tick exceeds its bounded terrain stamp budget.");
    EXPECT_EQ(t.context.terrain_changes.stamps().back(), (Stamp{Stamp::tool_bite(1), 0, Stamp::point(10, 10)}));
}

// The Girder's strike at the end of its wind-up: without a placement the
// tick fails; with one it queues both layers at the placement and posts
// messages 27 (3) and 28 (10), then recovers and, with a use left, readies
// the next girder (pose 103, sprite 94).
TEST(TerrainToolActions, RepeatedGirdersAndTheirStamps) {
    Tools lost;
    lost.w(W::kMode) = 105;
    lost.record().phase = 1;
    auto r = lost.visit();
    ASSERT_FALSE(r);
    EXPECT_EQ(lost.detail(), kGirderWithoutPlacement);

    Tools t(2, 2);
    t.w(W::kMode) = 105;
    t.record().phase = 1;
    t.record().actions_used = 1;
    t.record().girder = GirderPlacement{true, 40, 500, 3, 2, 4};
    r = t.visit();
    ASSERT_TRUE(r) << sim::to_string(r.error()) << " " << t.detail();
    const auto stamps = t.context.terrain_changes.stamps();
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0], (Stamp{Stamp::girder(4, false), 0, Stamp::point(40, 500)}));
    EXPECT_EQ(stamps[1], (Stamp{Stamp::girder(4, true), 0, Stamp::point(40, 500)}));
    EXPECT_EQ(t.messages(sim::message_kind::kTerrainTool), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(t.messages(sim::message_kind::kTerrainToolFlagged), (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(t.record().phase, 3);
    EXPECT_EQ(t.w(W::kMode), 106u);
    EXPECT_EQ(t.controls.slots[0].pending_ammunition, 1);
    ASSERT_TRUE(t.visit());  // recovery
    EXPECT_EQ(t.record().phase, 4);
    EXPECT_EQ(t.record().remaining, -1);  // 0xFFFFFFFF
    EXPECT_EQ(t.w(W::kMode), 107u);
    ASSERT_TRUE(t.visit());  // a use left: ready again
    EXPECT_EQ(t.record().phase, 0);
    EXPECT_EQ(t.w(W::kMode), 103u);
    EXPECT_EQ(
        sim::ring_pose(t.kelbo().movement, 0).provider == 94 || sim::current_pose(t.kelbo().movement).provider == 94,
        true);
}

// A Ruze Vovir kelbo thrown out of its pose during the work ends the use on
// the next visit, which reports it finished.
TEST(TerrainToolActions, KnockedOutTorchWorkEndsTheUse) {
    Tools t(0);
    t.w(W::kMode) = 125;
    t.record().phase = 2;
    t.controls.slots[0].pending_ammunition = 1;
    ASSERT_TRUE(t.visit());
    EXPECT_EQ(t.record().phase, 5);
    EXPECT_EQ(t.controls.slots[0].pending_ammunition, 0);
    EXPECT_EQ(t.controls.teams[0].stock[static_cast<std::size_t>(t.controls.slots[0].descriptor)], 3);
    EXPECT_TRUE(t.context.action_complete);

    // A profile that disagrees with the weapon's GAME id fails.
    Tools wrong(0);
    wrong.core->weapons.back().weapon_number = 26;
    wrong.reset();
    wrong.record().phase = 1;
    ASSERT_FALSE(wrong.visit());
    EXPECT_EQ(wrong.detail(), "The selected weapon and terrain-tool profile disagree.");
}

// The drill's strike puts the kelbo into its work pose and the work runs
// by the drill's rule until its time is over: the loop starts once and
// sounds while ground is under the drill, debris bites are queued from the
// match random source, and the kelbo returns to pose 101.
TEST(TerrainToolActions, TheDrillDigsUntilItsTimeIsOver) {
    Tools t(1);
    t.w(W::kMode) = 105;
    t.record().phase = 1;
    ASSERT_TRUE(t.visit()) << t.detail();
    EXPECT_EQ(t.w(W::kMode), 110u);
    EXPECT_EQ(t.record().phase, 2);
    EXPECT_EQ(t.record().remaining_ms250, 1000);
    EXPECT_EQ(t.record().remaining, -1);
    EXPECT_FALSE(t.controls.slots[0].firearm_loop);
    const std::uint32_t seed = t.actors->shared[sim::shared_word::kMatchRandom];
    int ticks = 0;
    while (t.record().phase == 2 && ticks < 100) {
        ASSERT_TRUE(t.visit()) << t.detail();
        if (ticks == 0) {
            EXPECT_TRUE(t.controls.slots[0].firearm_loop);
            EXPECT_EQ(t.controls.slots[0].terrain_tool.loop_parameter,
                      (std::array<std::uint32_t, 4>{0x10034, 0x10000, 0x10000, 0}));
            EXPECT_EQ(t.controls.slots[0].terrain_tool.loop_volume, 0x10000u);  // the floor is under the drill
        }
        ++ticks;
    }
    EXPECT_EQ(ticks, 50);  // 1000 ms at 20 ms a tick
    EXPECT_EQ(t.record().phase, 5);
    EXPECT_EQ(t.w(W::kMode), 101u);
    EXPECT_NE(t.actors->shared[sim::shared_word::kMatchRandom], seed);
    // Five chances in sixteen a tick of a debris bite near the drill.
    const auto stamps = t.context.terrain_changes.stamps();
    EXPECT_GT(stamps.size(), 0u);
    EXPECT_LT(stamps.size(), 50u);
    const std::int32_t x = static_cast<std::int32_t>(t.w(W::kX)) >> 16;
    for (const Stamp& s : stamps) {
        EXPECT_EQ(s.kind_word, Stamp::tool_bite(0));
        const auto sx = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.parameters));
        EXPECT_GE(sx, x - 4);
        EXPECT_LE(sx, x + 3);
    }
    EXPECT_TRUE(t.context.terrain_edits_queued);
}

// The torch's first stride by its rule: the cut at the head 12 pixels
// ahead of the stride's start, level for a level aim.
TEST(TerrainToolActions, TheTorchCutsAheadOfTheKelbo) {
    Tools t(0);
    t.w(W::kMode) = 105;
    t.w(W::kFacing) = 1;
    t.controls.slots[0].aim = 0x8000;
    t.record().phase = 1;
    ASSERT_TRUE(t.visit()) << t.detail();
    ASSERT_EQ(t.w(W::kMode), 113u);
    ASSERT_EQ(t.record().phase, 2);
    const std::int32_t anchor = t.record().torch_anchor1e4;
    const std::int32_t y = static_cast<std::int32_t>(t.w(W::kY));
    // The strike put the kelbo on its walk sprite; outside it the torch
    // refuses to work.
    const auto sprite = W::kCurrentPose + 1;
    EXPECT_EQ(t.w(sprite), 115u);
    t.w(sprite) = 0;
    ASSERT_FALSE(t.visit());
    EXPECT_EQ(t.detail(), "The torch requires the kelbo's state 115, not 0.");
    t.w(sprite) = 115;
    const std::size_t before = t.context.terrain_changes.stamps().size();
    ASSERT_TRUE(t.visit()) << t.detail();
    EXPECT_EQ(t.record().torch_phase1e0, 3932);
    const auto stamps = t.context.terrain_changes.stamps();
    ASSERT_EQ(stamps.size(), before + 1);
    EXPECT_EQ(stamps.back().kind_word, Stamp::tool_bite(5));
    EXPECT_EQ(stamps.back().parameters, Stamp::point((anchor >> 16) + 12, y >> 16));
}

// --- Girder placement ---------------------------------------------------------

struct Placement : Tools {
    Placement(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixels) {
        std::array<GirderImage, 18> bank{};
        bank.fill(GirderImage{width, height, std::move(pixels), true});
        core->girders = bank;
        core->girder_range = 5000;
    }
    [[nodiscard]] std::expected<std::optional<GirderPlacement>, std::string> admit(std::int32_t x, std::int32_t y) {
        controls.slots[0].target = TargetChoice{true, px(x), px(y)};
        return admit_tick_girder(*work, 0, terrain.footprint);
    }
};

TEST(GirderPlacement, TheLeftEdgeOfAFullWidthImage) {
    Placement p(1920, 1, std::vector<std::uint8_t>(1920, 0));
    auto at = p.admit(960, 100);
    ASSERT_TRUE(at) << at.error();
    ASSERT_TRUE(*at);
    EXPECT_EQ((*at)->left, 0);
    at = p.admit(961, 100);
    ASSERT_TRUE(at);
    EXPECT_FALSE(*at);
}

TEST(GirderPlacement, TheDistanceIsMeasuredAtTheTopLeftCorner) {
    Placement p(3, 2, std::vector<std::uint8_t>(6, 0));
    const std::int32_t kx = static_cast<std::int32_t>(p.w(W::kX)) >> 16;
    const std::int32_t ky = static_cast<std::int32_t>(p.w(W::kY)) >> 16;
    // The corner of a girder centred on (kx + 51, ky - 99) is (kx + 50, ky - 100).
    p.core->girder_range = 150;
    auto at = p.admit(kx + 51, ky - 99);
    ASSERT_TRUE(at) << at.error();
    EXPECT_TRUE(*at);
    p.core->girder_range = 149;
    at = p.admit(kx + 51, ky - 99);
    ASSERT_TRUE(at);
    EXPECT_FALSE(*at);
}

TEST(GirderPlacement, TransparentPixelsAndRevivoThatBlockNothing) {
    // A 2 × 1 image whose left pixel is transparent, its right one opaque,
    // with the floor's first row under one of them.
    Placement p(2, 1, {0, 7});
    p.core->actors->slots[0].movement.words[W::kPhysicsOn] = 0;  // the kelbo blocks nothing
    p.reset();
    // Left pixel on the floor's top row (600), right one in the air beside it.
    for (std::int32_t x = 250; x < 256; ++x) p.core->terrain.set_solid(x, 599, false);
    p.core->terrain.set_solid(100, 590, true);
    auto at = p.admit(101, 590);  // left 100 (transparent on solid), right 101
    ASSERT_TRUE(at) << at.error();
    EXPECT_TRUE(*at);
    at = p.admit(100, 590);  // left 99, right 100 (opaque on solid)
    ASSERT_TRUE(at);
    EXPECT_FALSE(*at);

    // A kelbo whose occupancy word is set blocks; one of category 18 does not.
    Placement k(4, 4, std::vector<std::uint8_t>(16, 1));
    const std::int32_t kx = static_cast<std::int32_t>(k.w(W::kX)) >> 16;
    const std::int32_t ky = static_cast<std::int32_t>(k.w(W::kY)) >> 16;
    k.w(W::kPhysicsOn) = 1;
    k.w(W::kFootprintClass) = 0;
    at = k.admit(kx, ky - 4);
    ASSERT_TRUE(at) << at.error();
    EXPECT_FALSE(*at);
    k.w(W::kFootprintClass) = 18;
    at = k.admit(kx, ky - 4);
    ASSERT_TRUE(at);
    EXPECT_TRUE(*at);
}

// Every object footprint a single solid pixel at its anchor.
class PixelFootprints : public PreparedFootprints {
public:
    [[nodiscard]] std::expected<sim::FootprintMask, std::string> projectile_footprint(
        FootprintSelector) const override {
        return sim::FootprintMask{sim::MonoMask{pixel, layout}, 1, 1, 0, 0};
    }
    sim::MaskLayout layout = sim::MaskLayout::packed(1, 1);
    std::vector<std::uint8_t> pixel = std::vector<std::uint8_t>(layout.storage_length, 0xFF);
};

TEST(GirderPlacement, AWorldObjectBlocksThroughTheOverlapMask) {
    // A 4 × 4 opaque girder centred on (100, 300) covers 98..101 in air.
    Placement p(4, 4, std::vector<std::uint8_t>(16, 1));
    PixelFootprints footprints;
    p.context.object_footprints = &footprints;
    MatchProjectile mine;
    mine.state = 0;
    mine.weapon = 0;
    mine.set(object_word::kX, px(101));
    mine.set(object_word::kY, px(299));
    p.state.projectiles.push_back(mine);
    auto at = p.admit(100, 300);
    ASSERT_TRUE(at) << at.error();
    EXPECT_FALSE(*at);
    // Clear of the object and of the revivo the same girder is admitted.
    at = p.admit(120, 300);
    ASSERT_TRUE(at) << at.error();
    ASSERT_TRUE(*at);
    EXPECT_EQ((*at)->left, 118);
    // An object the visit holds, or one taken out of play, blocks nothing.
    p.state.projectiles[0].hold[0] = 1;
    at = p.admit(100, 300);
    ASSERT_TRUE(at) << at.error();
    EXPECT_TRUE(*at);
    p.state.projectiles[0].hold[0] = 0;
    p.state.projectiles[0].set_removed();
    at = p.admit(100, 300);
    ASSERT_TRUE(at) << at.error();
    EXPECT_TRUE(*at);
    // The cursor's preview reads the committed objects with the same routine.
    p.core->state.projectiles = {mine};
    const GirderFootprintSources sources{&p.terrain.footprint, &footprints};
    auto preview = committed_girder_overlaps(*p.core, sources, 0, 98, 298);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_TRUE(*preview);
    preview = committed_girder_overlaps(*p.core, sources, 0, 118, 298);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_FALSE(*preview);
}

TEST(GirderPlacement, TheTwoTextsForImageEighteen) {
    Placement p(3, 2, std::vector<std::uint8_t>(6, 0));
    p.controls.slots[0].girder_choice = 18;
    EXPECT_EQ(p.admit(100, 100).error(), "The selected Girder source image is unavailable.");
    EXPECT_EQ(queue_girder_stamp(p.core->girders, p.context.terrain_changes, 0, GirderPlacement{true, 1, 1, 3, 2, 18})
                  .error(),
              "The selected Girder image is unavailable.");
    EXPECT_EQ(
        queue_girder_stamp(p.core->girders, p.context.terrain_changes, 0, GirderPlacement{true, 1, 1, 4, 2, 1}).error(),
        "Girder placement dimensions do not match the selected source image.");
    // An empty slot with a target is not admitted, without an error.
    p.controls.slots[0].girder_choice = 0;
    p.controls.slots[1].target = TargetChoice{true, px(100), px(100)};
    auto empty = admit_tick_girder(*p.work, 1, p.terrain.footprint);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
}

// --- The torch exit -----------------------------------------------------------

// The ground is `floor` pixels below the kelbo's position.
struct FloorBelow : TorchExitRegistry {
    std::int32_t floor = 0;
    std::int32_t origin = 0;
    [[nodiscard]] std::expected<bool, std::string> collides(const sim::ActorTable&, std::size_t, std::int32_t,
                                                            std::int32_t y) override {
        return y - origin >= floor * 65536;
    }
};

TEST(TorchExit, OtherPosesFreeSpaceAndAnExitThatCannotMove) {
    Tools t(0);
    // Another pose is left alone, even without a registry.
    t.w(W::kMode) = 101;
    const sim::PreparedControl standing = t.kelbo();
    ASSERT_TRUE(exit_torch_mode(*t.work, &t.poses, nullptr, *t.actors, 0));
    EXPECT_EQ(std::memcmp(&standing, &t.kelbo(), sizeof standing), 0);

    t.w(W::kMode) = 113;
    t.w(W::kGroundAnglePending) = 0;
    EXPECT_EQ(exit_torch_mode(*t.work, &t.poses, nullptr, *t.actors, 0).error(),
              "The Torch exit requires its current physical registry.");
    FloorBelow floor;
    floor.origin = static_cast<std::int32_t>(t.w(W::kY));
    // More than six pixels free below: only word 460 is cleared.
    floor.floor = 7;
    t.w(W::kPhysicsSuspended) = 1;
    ASSERT_TRUE(exit_torch_mode(*t.work, &t.poses, &floor, *t.actors, 0));
    EXPECT_EQ(t.w(W::kPhysicsSuspended), 0u);
    EXPECT_EQ(static_cast<std::int32_t>(t.w(W::kY)), floor.origin);
    EXPECT_EQ(t.w(W::kGroundAnglePending), 0u);

    // Three pixels free: lowered by three.
    floor.floor = 4;
    ASSERT_TRUE(exit_torch_mode(*t.work, &t.poses, &floor, *t.actors, 0));
    EXPECT_EQ(static_cast<std::int32_t>(t.w(W::kY)), floor.origin + px(3));
    EXPECT_EQ(t.w(W::kGroundAnglePending), 1u);

    // The place one pixel lower taken: not moved, but the queue cleared and
    // the ready sprite queued.
    Tools drill(1);
    drill.w(W::kMode) = 113;
    FloorBelow close;
    close.origin = static_cast<std::int32_t>(drill.w(W::kY));
    close.floor = 1;
    auto r = exit_torch_mode(*drill.work, &drill.poses, &close, *drill.actors, 0);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(static_cast<std::int32_t>(drill.w(W::kY)), close.origin);
    EXPECT_EQ(drill.w(W::kGroundAnglePending), 1u);
    EXPECT_EQ(sim::current_pose(drill.kelbo().movement).provider == 144 ||
                  sim::ring_pose(drill.kelbo().movement, 0).provider == 144,
              true);
}

// Through the tick and the cursor: a grave blocks a girder, in the Girder
// command's admission over the tick's landscape and in the cursor's
// read-only preview over the committed match; a grave whose body is not
// enabled, and a burning flame, block nothing. A world object of a weapon
// outside the table stops the admission with its text.
TEST(GirderTick, GravesAndObjectsInTheAdmissionAndThePreview) {
    testing::TurnMatch m;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 200}});
    start.configuration.turn_seconds = 60;
    auto core = MatchCore::create(std::move(start));
    PreparedWeaponRecord girder{27, 0, 0, 2000};
    girder.commands.terrain_tool = 2;
    girder.commands.actions = 1;
    girder.terrain_tool = TerrainToolProfile{2, 0, 0, 0, 0, 1, 2000, 0};
    core->weapons.push_back(girder);
    const auto record = static_cast<std::int32_t>(core->weapons.size() - 1);
    std::array<GirderImage, 18> bank{};
    bank.fill(GirderImage{4, 4, std::vector<std::uint8_t>(16, 7), true});
    core->girders = bank;
    core->girder_range = 500;
    // The image layer the girder is stamped into.
    core->terrain.indexed.assign(std::size_t{core->terrain.width} * core->terrain.height, 0);
    core->terrain.material.assign(core->terrain.mask_bits.size(), 0);
    core->terrain.theme =
        std::make_shared<std::vector<std::uint8_t>>(TerrainPlanes::kThemeSide * TerrainPlanes::kThemeSide, 2);
    MatchState& s = core->state;
    s.turn.phase = sim::turn_phase::kActive;
    s.turn.set_active(sim::TurnOwner{1, 1});
    s.turn.remaining = 30000;
    SlotControls& c = core->controls.slots[0];
    c.current_selection = true;
    c.descriptor = record;
    c.animal[0] = 27;
    c.animal[5] = 1;
    c.target = TargetChoice{true, px(140), px(560)};
    core->controls.teams[0].stock[static_cast<std::size_t>(record)] = 2;
    auto& w = core->actors->slots[0].movement.words;
    w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
    w[W::kMode] = 101;
    // A grave at rest in the air where the girder goes.
    MatchGrave& grave = s.graves[3];
    grave.body = BallisticBody{};
    grave.body.enabled = 1;
    grave.body.x = px(140);
    grave.body.y = px(560);
    grave.body.sleeping = 1;
    EveryToolPose poses;
    testing::Square square{4};
    const sim::FootprintMask body = square.mask();
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    phases.set_projectile_footprint(body);
    phases.set_object_footprint(body);

    const auto preview = [&]() {
        std::optional<std::string> error;
        auto target = phases.preview_target(*core, WorldPoint{px(140), px(560)}, false, true, error);
        return target ? std::string("placed") : error.value_or("");
    };
    const std::string kBlocked = "Girder cannot be placed here (blocked or out of range).";
    EXPECT_EQ(preview(), kBlocked);
    auto outcome = tick_match(*core, std::vector{command(command_kind::kFirePressed)}, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_FALSE(core->controls.slots[0].terrain_tool.girder.present);
    EXPECT_EQ(core->controls.slots[0].terrain_tool.phase, 0);

    // A flame of no weapon burning there blocks nothing and stops nothing.
    MatchProjectile flame;
    flame.state = 0;
    flame.set(object_word::kKind, world_kind::kPlain);
    flame.part = ProjectilePart::kFlame;
    flame.set(object_word::kX, px(140));
    flame.set(object_word::kY, px(560));
    // A grave whose body is not enabled lets the girder through.
    core->state.graves[3].body.enabled = 0;
    EXPECT_EQ(preview(), "placed");
    core->state.projectiles = {flame};
    EXPECT_EQ(preview(), "placed");
    // A plain ballistic object of a weapon outside the table stops the
    // preview's admission with its text.
    MatchProjectile stray = flame;
    stray.part = ProjectilePart::kNone;
    stray.weapon = 1000;
    core->state.projectiles = {stray};
    EXPECT_EQ(preview(), kGirderHolderText);
    core->state.projectiles.clear();

    outcome = tick_match(*core, std::vector{command(command_kind::kFirePressed)}, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(core->controls.slots[0].terrain_tool.girder.present);
    EXPECT_EQ(core->controls.slots[0].terrain_tool.girder.left, 138);
    EXPECT_EQ(core->controls.slots[0].terrain_tool.girder.top, 558);

    // The use runs to its end; the kelbo leaves the Girder's ready sprite 94
    // for its idle sprite 97 as it stands again.
    for (int t = 0; t < 20 && core->controls.slots[0].terrain_tool.phase != 5; ++t) {
        outcome = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome) << outcome.error();
    }
    ASSERT_EQ(core->controls.slots[0].terrain_tool.phase, 5);
    const sim::PreparedControl& kelbo = core->actors->slots[0];
    EXPECT_EQ(kelbo.movement.words[W::kMode], 101u);
    const auto queued = [&](std::uint32_t sprite) {
        if (sim::current_pose(kelbo.movement).provider == sprite) return true;
        for (std::uint32_t i = 0; i < 16; ++i)
            if (sim::ring_pose(kelbo.movement, i).provider == sprite) return true;
        return false;
    };
    EXPECT_TRUE(queued(97));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
