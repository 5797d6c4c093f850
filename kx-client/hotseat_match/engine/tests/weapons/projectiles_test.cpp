// Staged contacts, launches, the projectile visit and blasts on the records,
// each on a small match of two teams on one floor.
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/weapons/world_visits.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/ballistics.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::kFloor;
using testing::ProjectileMatch;
using testing::px;

// ---------------------------------------------------------------------------
// Staged contacts

TEST(StagedContacts, AStartOverlapIsPassedThroughForTheWholeStep) {
    ProjectileMatch f;
    StagedContacts contacts(f.footprints);
    contacts.install_kelbo_rows(*f.actors);
    contacts.use_terrain(f.core->terrain);
    ASSERT_TRUE(contacts.set_moving_footprint(f.projectile_foot).has_value());
    contacts.stage_body_rows(f.state.projectiles, std::nullopt, 3);
    const std::uint32_t mask = 1u << 13;
    // Starting inside kelbo 0, the body passes through it.
    ASSERT_TRUE(contacts.prepare(f.x(0), f.y(0)).has_value());
    EXPECT_EQ(*contacts.query(f.x(0), f.y(0), mask), std::nullopt);
    EXPECT_EQ(*contacts.query(f.x(8), f.y(8), mask), (StagedContact{8, 0, 0, 13}));
    // A later step that starts clear of it is stopped by it.
    ASSERT_TRUE(contacts.prepare(f.x(0) - px(40), f.y(0)).has_value());
    EXPECT_EQ(*contacts.query(f.x(0), f.y(0), mask), (StagedContact{0, 0, 0, 13}));
    // Presence 0 (body flag clear) is never hit.
    f.slot(0).movement.words[41] = 0;
    contacts.install_kelbo_rows(*f.actors);
    EXPECT_EQ(*contacts.query(f.x(0), f.y(0), mask), std::nullopt);
}

TEST(StagedContacts, CategoryBeforeEntityIdKelboBeforeBodyTerrainOnlyWithItsBit) {
    ProjectileMatch f;
    // A crate (category 14) in slot 0 and a mine (category 13) in slot 1, on one spot.
    f.place_object(world_kind::kCrate, 100, 500);
    f.place_object(world_kind::kMine, 100, 500);
    // A weapon body without a mine state in slot 2 has no row.
    const std::size_t grenade = f.place_object(world_kind::kPlain, 100, 500);
    StagedContacts contacts(f.footprints);
    contacts.install_kelbo_rows(*f.actors);
    contacts.use_terrain(f.core->terrain);
    ASSERT_TRUE(contacts.set_moving_footprint(f.projectile_foot).has_value());
    contacts.stage_body_rows(f.state.projectiles, std::nullopt, 3);
    EXPECT_EQ(contacts.body_rows().size(), 2u);
    ASSERT_TRUE(contacts.prepare(px(10), px(10)).has_value());
    EXPECT_EQ(contacts.query(px(100), px(500), 1u << 13 | 1u << 14)->value().entity, 49u);
    EXPECT_EQ(contacts.query(px(100), px(500), 1u << 14)->value().entity, 48u);
    // A kelbo and a body of one category: the kelbo's id is lower.
    f.slot(0).movement.words[W::kX] = static_cast<std::uint32_t>(px(100));
    f.slot(0).movement.words[W::kY] = static_cast<std::uint32_t>(px(500));
    contacts.install_kelbo_rows(*f.actors);
    EXPECT_EQ(contacts.query(px(100), px(500), 1u << 13)->value().entity, 0u);
    // The floor: only with bit 18, and it is entity 608 at rest.
    EXPECT_EQ(*contacts.query(px(200), px(kFloor + 1), 1u << 13), std::nullopt);
    EXPECT_EQ(*contacts.query(px(200), px(kFloor + 1), 1u << 18), (StagedContact{608, 0, 0, 18}));
    // The mine state makes the weapon body a target of category 13.
    f.state.projectiles[grenade].mine_state = true;
    contacts.stage_body_rows(f.state.projectiles, 0, 3);
    EXPECT_EQ(contacts.body_rows().size(), 2u);
    EXPECT_EQ(contacts.body_rows()[1].slot, grenade);
}

TEST(StagedContacts, FootprintSelectors) {
    ProjectileMatch f;
    ProjectileFootprints bare{&f.kelbo_foot, &f.projectile_foot, nullptr, nullptr, nullptr};
    EXPECT_EQ(*projectile_footprint(f.footprints, 3), &f.projectile_foot);
    EXPECT_EQ(*projectile_footprint(f.footprints, 6), &f.object_foot);
    EXPECT_EQ(projectile_footprint(bare, 4).error(), "The checked world-object footprint is unavailable.");
    EXPECT_EQ(projectile_footprint(bare, 6).error(), "The checked world-object footprint is unavailable.");
    EXPECT_EQ(projectile_footprint(bare, 5).error(), "The checked selector5 footprint is unavailable.");
    EXPECT_EQ(projectile_footprint(bare, 7).error(), "The projectile footprint selector 7 is unsupported.");
    // The same table for the terrain's footprint queries, by selector group.
    const SelectorFootprints table(bare);
    EXPECT_EQ(table.projectile_footprint(FootprintSelector{3, 13})->width, 4);
    EXPECT_EQ(table.projectile_footprint(FootprintSelector{4, 14}).error(),
              "The checked world-object footprint is unavailable.");
    // A row whose footprint is missing fails the query.
    f.place_object(world_kind::kCrate, 100, 500);
    StagedContacts contacts(bare);
    ASSERT_TRUE(contacts.set_moving_footprint(f.projectile_foot).has_value());
    contacts.stage_body_rows(f.state.projectiles, std::nullopt, 3);
    EXPECT_EQ(contacts.prepare(px(100), px(500)).error(), "The checked world-object footprint is unavailable.");
}

// The body physics step keeps the rows from one moving body to the next:
// after each step they must be the rows a fresh staging gives, whichever way
// the moving slot goes and whether or not the bodies have rows.
TEST(StagedContacts, KeptRowsAreTheRowsOfAFreshStaging) {
    ProjectileMatch f;
    f.place_object(world_kind::kMine, 100, 500);
    f.place_object(world_kind::kCrate, 130, 500);
    const std::size_t grenade = f.place_object(world_kind::kPlain, 160, 500);  // no row
    f.place_object(world_kind::kOilDrum, 190, 500);
    f.place_object(world_kind::kAnonymous, 220, 500);
    std::vector<MatchProjectile>& records = f.state.projectiles;
    StagedContacts kept(f.footprints);
    StagedContacts fresh(f.footprints);
    kept.stage_body_rows(records, 0, 3);
    struct Step {
        std::size_t moving;
        std::uint32_t selector;
    };
    std::size_t previous = 0;
    for (const Step& step : {Step{1, 4}, Step{grenade, 3}, Step{3, 6}, Step{4, 3}, Step{1, 4}, Step{4, 3}}) {
        // The body that moved last: a new position, velocity and flags.
        BallisticBody moved = records[previous].body();
        moved.x += px(3);
        moved.vy = 0x1234;
        moved.removed = previous == 3 ? 1 : 0;
        records[previous].set_body(moved);
        // A contact changed the velocity of the first other row.
        BodyRow& hit = kept.body_rows().front();
        hit.vx = 0x777;
        hit.changed = 1;
        hit.start_overlap = 1;
        write_changed_rows(kept, records);
        kept.restage_body_rows(records, step.moving, step.selector);
        fresh.stage_body_rows(records, step.moving, step.selector);
        EXPECT_EQ(kept.body_rows(), fresh.body_rows()) << step.moving;
        EXPECT_EQ(kept.moving_selector(), step.selector);
        previous = step.moving;
    }
    // A table that grew is staged afresh.
    f.place_object(world_kind::kMine, 250, 500);
    kept.restage_body_rows(records, 0, 3);
    fresh.stage_body_rows(records, 0, 3);
    EXPECT_EQ(kept.body_rows(), fresh.body_rows());
    EXPECT_EQ(kept.body_rows().size(), 4u);
}

// ---------------------------------------------------------------------------
// Launch

TEST(ProjectileLaunch, LowestEmptySlotAndIncreasingKeys) {
    ProjectileMatch f;
    const std::uint64_t first = f.state.world.appearance;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(*f.launch(0, f.sky(20 + 30 * static_cast<std::int32_t>(i))), i);
    ASSERT_TRUE(drop_projectile(*f.work, 1).has_value());
    EXPECT_EQ(*f.launch(0, f.sky(200)), 1u);  // reused
    EXPECT_EQ(*f.launch(0, f.sky(230)), 3u);  // appended
    EXPECT_EQ(f.state.projectiles[0].key(), first);
    EXPECT_EQ(f.state.projectiles[2].key(), first + 2);
    EXPECT_EQ(f.state.projectiles[1].key(), first + 3);
    EXPECT_EQ(f.state.projectiles[3].key(), first + 4);
    // Each is registered under its key.
    EXPECT_TRUE(f.journal->registry.slot_of(RegistryEntity::projectile(1, first + 3)).has_value());
    const MatchProjectile& r = f.state.projectiles[1];
    EXPECT_EQ(r.kind(), world_kind::kPlain);
    EXPECT_EQ(r.body().enabled, 1);
    EXPECT_EQ(r.body().fuse1, 3000);
}

TEST(ProjectileLaunch, RefusalsUseNothing) {
    ProjectileMatch f;
    const std::uint64_t key = f.state.world.appearance;
    EXPECT_EQ(f.launch(1, f.sky(20)).error(), "A terrain tool uses the authoritative actor, not a ballistic child.");
    EXPECT_EQ(f.launch(3, f.sky(20)).error(), "The selected weapon has no child projectile profile.");
    EXPECT_TRUE(f.state.projectiles.empty());
    EXPECT_EQ(f.state.world.appearance, key);
    f.state.world.appearance = UINT64_MAX;
    EXPECT_EQ(f.launch(0, f.sky(20)).error(), "The projectile sequence is exhausted.");
    EXPECT_TRUE(f.state.projectiles.empty());
    // The table grows to the arena bound and no further.
    f.state.world.appearance = key;
    f.state.projectiles.resize(kTaskArenaRecords);
    for (auto& r : f.state.projectiles) r.state = 0;
    EXPECT_EQ(f.launch(0, f.sky(20)).error(),
              "The shared task registry is full at the original 0x900000-byte task arena bound.");
    EXPECT_EQ(kTaskArenaRecords, 11'565u);
}

TEST(ProjectileLaunch, ContactAtLaunch) {
    ProjectileMatch f;
    // The owner standing exactly at the launch point is left out.
    LaunchRequest at_owner{1, 1, f.x(0), f.y(0), 0, 0};
    const std::size_t a = *f.launch(0, at_owner);
    EXPECT_EQ(f.state.projectiles[a].body().detonating, 0);
    // One pixel away it overlaps its owner: detonating from the start.
    at_owner.x += px(1);
    const std::size_t b = *f.launch(0, at_owner);
    EXPECT_EQ(f.state.projectiles[b].body().enabled, 0);
    EXPECT_EQ(f.state.projectiles[b].body().detonating, 1);
    // The terrain counts even though the mask lacks bit 18.
    const std::size_t c = *f.launch(0, LaunchRequest{0, 0, px(200), px(kFloor + 1), 0, 0});
    EXPECT_EQ(f.state.projectiles[c].body().detonating, 1);
    EXPECT_EQ(f.state.projectiles[*f.launch(0, f.sky(200))].body().detonating, 0);
}

TEST(ProjectileLaunch, TheMineFreeFlag) {
    ProjectileMatch f;
    ASSERT_TRUE(f.launch(2, LaunchRequest{0, 0, px(200), px(kFloor), 0, 0}).has_value());  // touching the floor
    ASSERT_TRUE(f.launch(2, f.sky(200)).has_value());                                      // in the open
    ASSERT_TRUE(
        f.launch(2, LaunchRequest{0, 0, f.x(8), f.y(8) - px(3), 0, 0}).has_value());  // on a kelbo of category 13
    f.slot(8).movement.words[W::kFootprintClass] = 18;
    ASSERT_TRUE(f.launch(2, LaunchRequest{0, 0, f.x(8), f.y(8) - px(3), 0, 0}).has_value());  // one of category 18
    EXPECT_EQ(f.profiles.mine_free, (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(f.state.projectiles[0].mine_state);
    // A mine put down in the open is not fixed where it lies: its slide flag.
    std::vector<std::int32_t> slides;
    for (std::size_t i = 0; i < 4; ++i) slides.push_back(f.state.projectiles[i].mine_slide);
    EXPECT_EQ(slides, (std::vector<std::int32_t>{0, 1, 1, 0}));
}

// ---------------------------------------------------------------------------
// The visit

// Records the plain records stepped, through the homing hook.
class RecordingKinds : public ProjectileKindVisits {
public:
    std::vector<std::size_t> stepped;
    ProjectileMatch* match = nullptr;
    bool launch_from_world = false;
    [[nodiscard]] StepResult homing_steer(ProjectileVisit&, std::size_t slot) override {
        stepped.push_back(slot);
        return {};
    }
    [[nodiscard]] std::expected<bool, std::string> visit_world(ProjectileVisit&, std::size_t) override {
        if (!launch_from_world) return false;
        launch_from_world = false;
        auto child = match->launch(0, match->sky(10));
        if (!child) return std::unexpected(child.error());
        match->state.projectiles[*child].homing.mode = 1;
        return false;
    }
};

TEST(ProjectileVisit, AnEmptyVisitStillDrainsTheActorMessages) {
    ProjectileMatch f;
    ASSERT_TRUE(sim::post_actor_message_9(*f.actors, 0, 7).has_value());
    const std::size_t before = f.journal->requests.size();
    ASSERT_TRUE(f.run_visit().has_value());
    EXPECT_EQ(f.slot(0).message_count(), 0u);
    EXPECT_GT(f.journal->requests.size(), before);
}

TEST(ProjectileVisit, KeyOrderAndChildrenSteppedInTheSameVisit) {
    ProjectileMatch f;
    RecordingKinds kinds;
    kinds.match = &f;
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::size_t s = *f.launch(0, f.sky(40 + 40 * i));
        f.state.projectiles[s].homing.mode = 1;
    }
    // Keys reversed against the slots; a world record launches a child.
    std::swap(f.state.projectiles[0].serial, f.state.projectiles[2].serial);
    f.place_object(world_kind::kCrate, 230, 300);
    kinds.launch_from_world = true;
    auto v = f.visit(kinds);
    ASSERT_TRUE(visit_projectiles(v).has_value());
    EXPECT_EQ(kinds.stepped, (std::vector<std::size_t>{2, 1, 0, 4}));
    // Held records are passed over.
    kinds.stepped.clear();
    f.state.projectiles[1].hold[1] = 1;
    ASSERT_TRUE(visit_projectiles(v).has_value());
    EXPECT_EQ(kinds.stepped, (std::vector<std::size_t>{2, 0, 4}));
}

TEST(ProjectileVisit, ADetonatingLaunchExplodesOnItsFirstVisitAndItsSlotIsReused) {
    ProjectileMatch f;
    const std::size_t s = *f.launch(0, LaunchRequest{2, 1, f.x(8) + px(1), f.y(8), 0, 0});
    const std::uint64_t key = f.state.projectiles[s].key();
    ASSERT_TRUE(f.run_visit().has_value());
    EXPECT_TRUE(f.state.projectiles[s].empty());
    EXPECT_FALSE(f.journal->registry.slot_of(RegistryEntity::projectile(static_cast<std::uint16_t>(s), key)));
    EXPECT_EQ(f.slot(8).binding.health, 80u);  // a power-20 blast at its centre
    ASSERT_EQ(f.context.terrain_changes.blasts().size(), 1u);
    EXPECT_EQ(f.state.blasts_applied, 1u);
    EXPECT_EQ(*f.launch(0, f.sky(20)), s);
}

TEST(ProjectileVisit, FusesRunOutAndDropTheLaunchEffect) {
    ProjectileMatch f;
    f.profiles.plain.weapon_id = 17;  // a looping launch effect
    f.profiles.plain.body.primary_fuse = 40;
    const std::size_t s = *f.launch(0, f.sky(100));
    ASSERT_EQ(f.state.projectiles[s].launch_effect, 65'570);
    ASSERT_TRUE(f.run_visit().has_value());
    EXPECT_EQ(f.state.projectiles[s].body().fuse1, 20);
    EXPECT_TRUE(f.state.projectiles[s].launch_effect.has_value());
    ASSERT_TRUE(f.run_visit().has_value());
    EXPECT_EQ(f.state.projectiles[s].body().fuse1, 0);
    EXPECT_FALSE(f.state.projectiles[s].launch_effect.has_value());
}

MatchGrave grave_at(std::int32_t x_px, std::int32_t y_px) {
    MatchGrave g;
    g.body.contact.present = 0;
    g.body.x = px(x_px);
    g.body.y = px(y_px);
    return g;
}

TEST(ProjectileVisit, GravesSinkAndBreakAtTheirBoundaries) {
    ProjectileMatch f;
    const std::int32_t sink = f.core->terrain.height;  // the default sink row
    f.state.graves[0] = grave_at(20, sink);            // at the limit: removed
    f.state.graves[1] = grave_at(40, sink - 1);        // one row above, sinking
    f.state.graves[1].body.wet = 1;
    f.state.graves[1].bubble_phase = 0xC000;
    f.state.graves[2] = grave_at(200, 400);  // at rest, 99 damage
    f.state.graves[2].damage = 99;
    f.state.graves[3] = grave_at(0, 0);  // at rest 10 pixels above kelbo 8, 100 damage
    f.state.graves[3].body.x = f.x(8);
    f.state.graves[3].body.y = f.y(8) - px(10);
    f.state.graves[3].damage = 100;
    for (std::uint16_t i = 0; i < 4; ++i)
        ASSERT_TRUE(construct_child_task(*f.journal, RegistryEntity::grave(i, 0), 0, 0, 0, ParentAddress{2, 1}));
    const std::uint32_t effects = f.actors->shared[sim::shared_word::kEffectsRandom];
    ASSERT_TRUE(f.run_visit().has_value());
    EXPECT_FALSE(f.state.graves[0].present());
    ASSERT_TRUE(f.state.graves[1].present());
    EXPECT_EQ(f.state.graves[1].wet, 1);
    EXPECT_EQ(f.state.graves[1].body.mask, 0x400000u);
    EXPECT_EQ(f.state.graves[1].bubble_phase, 0);
    EXPECT_EQ(f.state.graves[1].phase, 1'310);
    const std::uint32_t drawn = effects * 1'664'525u + 1'013'904'223u;
    EXPECT_EQ(f.actors->shared[sim::shared_word::kEffectsRandom], drawn);
    EXPECT_EQ(f.state.environment.scene_tasks.children[0].sprite, static_cast<std::int32_t>(665 + (drawn & 3) + 1));
    EXPECT_TRUE(f.state.graves[2].present());
    EXPECT_FALSE(f.state.graves[3].present());
    ASSERT_EQ(f.context.terrain_changes.blasts().size(), 1u);
    EXPECT_EQ(f.context.terrain_changes.blasts()[0], (MatchBlast{f.x(8), f.y(8), 20, 100, 0}));
    EXPECT_EQ(f.slot(8).binding.health, 80u);  // the grave's blast is applied in the same visit
    EXPECT_FALSE(f.journal->registry.slot_of(RegistryEntity::grave(3, 0)));
}

TEST(ProjectileVisit, TheDyingKelboBecomesItsGrave) {
    ProjectileMatch f;
    const std::int32_t x = f.x(8), y = f.y(8);
    f.context.dying_actor = 8;
    ASSERT_TRUE(f.run_visit().has_value());
    EXPECT_TRUE(f.slot(8).empty());
    const MatchGrave& g = f.state.graves[8];
    ASSERT_TRUE(g.present());
    EXPECT_EQ(g.body.x, x);
    EXPECT_EQ(g.body.y, y);
    EXPECT_EQ(g.body.vy, -131'072);
    EXPECT_EQ(g.body.mask, 0x440000u);
    EXPECT_EQ(g.body.motion.bc, 65'536);  // friction 100 %
    EXPECT_EQ(g.team, 2);
    EXPECT_TRUE(f.journal->registry.slot_of(RegistryEntity::grave(8, 0)).has_value());
    EXPECT_FALSE(f.journal->registry.slot_of(RegistryEntity::actor(8)).has_value());
    EXPECT_FALSE(f.context.dying_actor.has_value());
    f.context.dying_actor = 8;
    EXPECT_EQ(f.run_visit().error(), "movement session: invalid match actor slot");
}

// ---------------------------------------------------------------------------
// Blasts on the records

TEST(BlastHitReceiver, DamagePushCratesDrumsAndHeldBodies) {
    ProjectileMatch f;
    const std::size_t crate = f.place_object(world_kind::kCrate, 100, 300);
    const std::size_t drum = f.place_object(world_kind::kOilDrum, 110, 300);
    const std::size_t held = f.place_object(world_kind::kMine, 90, 300);
    BallisticBody hb = f.state.projectiles[held].body();
    hb.held90 = 1;
    f.state.projectiles[held].set_body(hb);
    const std::size_t half = f.place_object(world_kind::kMine, 100, 310);
    BallisticBody half_body = f.state.projectiles[half].body();
    half_body.impulse94 = 0x8000;
    f.state.projectiles[half].set_body(half_body);
    BlastNotice notice;
    ASSERT_TRUE(blast_hit_receiver(f.state.projectiles, MatchBlast{px(100), px(320), 30, 100, 1}, false, 0, notice));
    const auto hit = *sim::blast_hit(px(100), px(310), px(100), px(320), 30, 100);
    EXPECT_EQ(f.state.projectiles[half].body().vy, hit.push_y / 2);
    EXPECT_EQ(f.state.projectiles[half].blast_damage, hit.damage);
    EXPECT_EQ(f.state.projectiles[held].body().vx, 0);
    EXPECT_EQ(f.state.projectiles[held].body().vy, 0);
    EXPECT_NE(f.state.projectiles[held].blast_damage, 0);
    EXPECT_EQ(f.state.projectiles[crate].word(59), crate_mode::kBreakUp);
    EXPECT_EQ(f.state.projectiles[crate].word(object_word::kMotionFactor), 0x10000);
    EXPECT_EQ(f.state.projectiles[drum].word(55), 1);
    EXPECT_NE(notice.bits, 0);
}

TEST(BlastHitReceiver, FlamesTakeHeatExceptAtTheCentre) {
    ProjectileMatch f;
    for (const std::int32_t x_px : {100, 130}) {
        const std::size_t s = f.place_object(world_kind::kPlain, x_px, 300);
        f.state.projectiles[s].part = ProjectilePart::kFlame;
        sim::FlameState flame;
        flame.words[sim::FlameState::kX] = px(x_px);
        flame.words[sim::FlameState::kY] = px(300);
        f.state.projectiles[s].flame = flame;
    }
    BlastNotice notice;
    ASSERT_TRUE(blast_hit_receiver(f.state.projectiles, MatchBlast{px(100), px(300), 10, 100, 1}, false, 0, notice));
    EXPECT_EQ(f.state.projectiles[0].flame->words[sim::FlameState::kHeat], 0);  // at the centre: nothing
    EXPECT_GT(f.state.projectiles[1].flame->words[sim::FlameState::kHeat], 0);
    EXPECT_EQ(notice.bits, 0);  // flames raise no notice
}

TEST(BlastHitReceiver, PowerZeroWithTheNoticeFailsAtTheFirstRecordThatIsNoDrum) {
    ProjectileMatch f;
    f.place_object(world_kind::kOilDrum, 100, 300);
    BlastNotice notice;
    EXPECT_TRUE(blast_hit_receiver(f.state.projectiles, MatchBlast{px(100), px(300), 0, 100, 1}, false, 0, notice));
    f.place_object(world_kind::kMine, 100, 300);
    EXPECT_EQ(
        blast_hit_receiver(f.state.projectiles, MatchBlast{px(100), px(300), 0, 100, 1}, false, 0, notice).error(),
        "A percentage blast notice has no admitted power divisor.");
    EXPECT_EQ(
        blast_hit_receiver(f.state.projectiles, MatchBlast{px(100), px(300), 300, 100, 0}, false, 0, notice).error(),
        "Projectile blast is unavailable: common terrain burst power outside0..255: 300");
}

// ---------------------------------------------------------------------------
// Through the tick: a projectile launched onto a kelbo explodes in the next
// tick's visit; the kelbo's damage and the crater are in the committed match.

TEST(ProjectileVisit, AnExplosionThroughTheTick) {
    ProjectileMatch f;
    EngineTickPhases phases(f.m.footprints, f.m.captions);
    phases.set_projectile_footprint(f.projectile_foot);
    phases.set_projectile_profiles(&f.profiles);
    auto& core = *f.core;
    const auto& kelbo = core.actors->slots[0].movement.words;
    const std::int32_t kx = static_cast<std::int32_t>(kelbo[W::kX]), ky = static_cast<std::int32_t>(kelbo[W::kY]);
    core.state.deferred_constructors.push_back({0, LaunchRequest{0, 0, kx, ky, 0, 0}, false});
    core.weapons[0].kind = 29;  // a deferred constructor
    // The kelbo's own category is in the plain profile's mask.
    core.actors->slots[0].movement.words[W::kFootprintClass] = 13;
    core.actors->slots[0].movement.words[41] = 1;
    auto outcome = tick_match(core, {}, 0, phases);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(core.state.deferred_constructors[0].launched);
    EXPECT_EQ(core.actors->slots[0].binding.health, 80u);
    EXPECT_TRUE(outcome->landscape_replaced);
    EXPECT_FALSE(core.terrain.solid(kx >> 16, ky >> 16));
    for (const auto& r : core.state.projectiles) EXPECT_TRUE(r.empty());
}

TEST(WorldProjectileVisit, MinesLiveTheOtherWorldKindsWaitAndAMineWithoutItsStateFails) {
    ProjectileMatch f;
    const std::size_t crate = f.place_object(world_kind::kCrate, 100, 300);
    const std::size_t drum = f.place_object(world_kind::kOilDrum, 120, 300);
    const std::size_t mine = f.place_object(world_kind::kMine, 200, 300);
    f.state.projectiles[mine].mine = MineFamilyState{};
    f.state.projectiles[mine].mine->arming_ms = 40;
    const auto before = f.state.projectiles;
    ASSERT_TRUE(f.run_visit().has_value());
    for (const std::size_t untouched : {crate, drum})
        EXPECT_EQ(f.state.projectiles[untouched].words, before[untouched].words) << untouched;
    ASSERT_TRUE(f.state.projectiles[mine].mine);
    EXPECT_EQ(f.state.projectiles[mine].mine->arming_ms, 20);
    EXPECT_FALSE(f.state.projectiles[mine].mine->armed);
    ASSERT_TRUE(f.run_visit().has_value());
    EXPECT_TRUE(f.state.projectiles[mine].mine->armed);

    f.state.projectiles[mine].mine.reset();
    EXPECT_EQ(f.run_visit().error(), "The mine event has no retained family state.");
}

TEST(NormalMineContext, ProximityCountsWholePixelsOnEachAxisWithinTheMask) {
    ProjectileMatch f;
    const std::size_t mine = f.place_object(world_kind::kMine, 0, 0);
    auto v = f.visit(f.kinds);
    NormalMineContext context(v);
    const std::uint32_t kelbo = 1u << 13;  // the kelbo's category here
    struct Case {
        std::int32_t dx;  // mine x - kelbo x, 16.16
        std::int32_t dy;
        std::int32_t radius;
        std::uint32_t mask;
        bool near;
    };
    const Case cases[] = {
        {px(10), 0, 10, kelbo, true},           // exactly the radius
        {px(6), -px(4), 10, kelbo, true},       // the axes add up
        {px(6), -px(4) - 1, 10, kelbo, false},  // a negative fraction is one more pixel
        {px(11), 0, 10, kelbo, false},
        {-0x8000, 0, 0, kelbo, false},  // the kelbo half a pixel to the right: 1 pixel
        {-0x8000, 0, 1, kelbo, true},
        {0x8000, 0, 0, kelbo, true},  // half a pixel to the left: 0 pixels
        {0, 0, 10, 0, false},         // a mask of 0 never triggers
        {0, 0, 10, ~kelbo, false},
    };
    for (const Case& c : cases) {
        BallisticBody body = f.state.projectiles[mine].body();
        body.x = f.x(0) + c.dx;
        body.y = f.y(0) + c.dy;
        f.state.projectiles[mine].set_body(body);
        auto near = context.proximity(*f.work, mine, c.radius, c.mask);
        ASSERT_TRUE(near.has_value());
        EXPECT_EQ(*near, c.near) << c.dx << " " << c.dy << " " << c.radius;
    }
    // Another live record counts by its category; the mine itself never does.
    const std::size_t other = f.place_object(world_kind::kCrate, 0, 0);  // category 14
    BallisticBody at = f.state.projectiles[other].body();
    at.x = f.state.projectiles[mine].body().x;
    at.y = f.state.projectiles[mine].body().y - px(300);
    f.state.projectiles[other].set_body(at);
    EXPECT_TRUE(*context.proximity(*f.work, mine, 300, 1u << 14));
    EXPECT_FALSE(*context.proximity(*f.work, mine, 299, 1u << 14));
    EXPECT_TRUE(*context.proximity(*f.work, mine, 0, 1u << 13));  // the kelbo under it
    f.state.projectiles[other].set_removed();
    EXPECT_FALSE(*context.proximity(*f.work, mine, 300, 1u << 14));
}

// The kind flags come before the contact class: a gripped record counts as
// 19, a carried one as 17 and one that is no ballistic body (a flame, a
// melee child, a carrier) as 20.
TEST(NormalMineContext, KindFlagsGiveTheirCategoriesFirst) {
    ProjectileMatch f;
    const std::size_t mine = f.place_object(world_kind::kMine, 0, 0);
    const std::size_t other = f.place_object(world_kind::kCrate, 300, 0);
    auto v = f.visit(f.kinds);
    NormalMineContext context(v);
    auto near = [&](std::uint32_t category) { return *context.proximity(*f.work, mine, 400, 1u << category); };
    EXPECT_TRUE(near(14));
    f.state.projectiles[other].part = ProjectilePart::kFlame;
    EXPECT_TRUE(near(20));
    EXPECT_FALSE(near(14));
    f.state.projectiles[other].set(object_word::kCarried, 1);
    EXPECT_TRUE(near(17));
    EXPECT_FALSE(near(20));
    f.state.projectiles[other].set(object_word::kGrip, 1);
    EXPECT_TRUE(near(19));
    EXPECT_FALSE(near(17));
}

// Past the gap of the identity range: with 600 records the mine in record
// 550 is identity 647, and the scan reaches the last record, identity 696.
// The mine's sound is booked for its own identity, within the journal's
// effect budget.
TEST(NormalMineContext, IdentitiesPastTheGapAndTheSoundBudget) {
    ProjectileMatch f;
    while (f.state.projectiles.size() < 600) f.place_object(world_kind::kOilDrum, 0, 0);
    for (MatchProjectile& r : f.state.projectiles) r.set_removed();
    const std::size_t mine = 550;
    f.state.projectiles[mine] = MatchProjectile{};
    f.state.projectiles[mine].state = 0;
    BallisticBody body;
    body.x = px(100);
    body.y = px(100);
    body.enabled = 1;
    f.state.projectiles[mine].set_body(body);
    f.state.projectiles[mine].set(object_word::kKind, world_kind::kMine);
    MatchProjectile& last = f.state.projectiles[599];
    last = MatchProjectile{};
    last.state = 0;
    body.x = px(100 + 40);
    last.set_body(body);
    last.set(object_word::kKind, world_kind::kCrate);
    auto v = f.visit(f.kinds);
    NormalMineContext context(v);
    EXPECT_TRUE(*context.proximity(*f.work, mine, 40, 1u << 14));
    EXPECT_FALSE(*context.proximity(*f.work, mine, 39, 1u << 14));
    EXPECT_EQ(projectile_entity(mine), 647u);
    EXPECT_EQ(projectile_entity(599), 696u);

    const std::size_t effects = f.journal->entity_effects.size();
    ASSERT_TRUE(context.sound(*f.work, mine, {60, 0, 0, 0}));
    ASSERT_EQ(f.journal->entity_effects.size(), effects + 1);
    EXPECT_EQ(f.journal->entity_effects.back().entity, 647u);
    // The journal full of requests refuses the effect with its budget text.
    f.journal->requests.resize(0x40000);
    EXPECT_EQ(context.sound(*f.work, mine, {60, 0, 0, 0}).error(), "match unowned entity effect budget");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
