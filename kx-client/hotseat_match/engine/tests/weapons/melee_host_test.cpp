/*
 * Drives melee weapons at three depths: the contact sweep on its own, single visits of a melee
 * actor, and whole match ticks from a fire command to the end of the use. The Melee fixture sets
 * up a turn already in progress and shares its slots, controls and journal with the contexts it
 * makes, so a test can change a word and see the next call react. A use runs from wind-up through
 * the strike to recovery or flight, then to ready or done. Small tests on actor movement, on
 * pushed world records and on a weapon that sends a child projectile complete the set.
 */
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/actor_messages.hpp"

#include "contact_burst.hpp"
#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::px;

// A full square stamp footprint of `side` pixels centred on its hotspot.
StampFootprint square(std::uint16_t side) {
    StampFootprint f;
    f.layout = sim::MaskLayout::packed(side, side);
    f.bits.assign(f.layout.storage_length, 0);
    // The mask writes into f.bits through a view, so the bits must have their full size before it
    // is made.
    sim::MonoMaskMut mask{f.bits, f.layout};
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) mask.put(x, y, true);
    // Integer division puts the hotspot on the middle pixel of an odd side: -1 for 3 pixels, -2
    // for 5.
    f.dx = -(side / 2);
    f.dy = -(side / 2);
    return f;
}

// The planes a cut can be staged into: an image, a material mask and a theme.
void retain(TerrainPlanes& p) {
    // The image takes one byte for each pixel, while the material mask is sized by the planes' own
    // byte_length.
    p.indexed.assign(std::size_t{p.width} * p.height, 1);
    p.material.assign(static_cast<std::size_t>(p.byte_length), 0);
    p.theme = std::make_shared<std::vector<std::uint8_t>>(256 * 256, 2);
}

// A list shorter than seven leaves the remaining fields zero.
sim::MeleeProfile profile(std::uint32_t kind, std::array<std::uint32_t, 7> fields) { return {kind, fields}; }

// The kind is stored twice, in the commands and in the melee profile, and both come from the same
// p here so that they agree. The actions argument is the number of strikes one use allows.
PreparedWeaponRecord melee_weapon(std::uint8_t id, sim::MeleeProfile p, std::int32_t actions = 1) {
    PreparedWeaponRecord r{id, 1, id, 1000};
    r.commands.melee_kind = static_cast<std::int32_t>(p.kind);
    r.melee = MeleeWeaponProfile{p, actions, 1000};
    return r;
}

// Poses whose progress completes in one tick of the movement control.
struct FastPoses : MatchPoses {
    std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
        return sim::PoseRecord{0, number, 0x10000, 0, 1};
    }
};

// Slot 0 (team 1) is the active kelbo of a running turn at x = 100 on a
// floor at row 600; slot 8 (team 2) stands 20 pixels to its right. Both
// stand still, at the same height, facing right.
struct Melee : testing::WorkingMatch<> {
    testing::NumberedPoses poses;
    BlastHooks hooks;

    Melee() {
        begin(2, {{0, 256, 600}}, {{0, 100}, {8, 120}});
        // The turn is made active by hand, with team 1 and kelbo 1 as its owner, which is slot 0.
        // No tick has to run first.
        core->state.turn.phase = sim::turn_phase::kActive;
        core->state.turn.set_active(sim::TurnOwner{1, 1});
        // Given in seconds; the bat test reads it back as a retreat bound of 3000 ms.
        core->state.turn.config.retreat = 3;
        auto res = std::make_shared<StampResources>();
        res->melee_masks = {square(3), square(3), square(3)};
        res->melee_ring = {square(5), square(5), square(5)};
        core->stamp_resources = res;
        retain(core->terrain);
        reset();
        for (std::size_t s : {0u, 8u}) {
            auto& w = slot(s).movement.words;
            w[W::kX] = static_cast<std::uint32_t>(px(s == 0 ? 100 : 120));
            w[W::kY] = static_cast<std::uint32_t>(px(580));
            // Speed has to be zero for the sweep tests: an exclusive sweep passes over a moving
            // kelbo.
            w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
            w[W::kFacing] = 1;
            w[W::kFootprintClass] = 9;
        }
    }
    // Puts the newest record in slot 0's hand, so a later call replaces the earlier choice. The
    // index is size() - 1 and is right only after the push. It goes into both core->controls and
    // the fixture's own controls, which have to agree.
    void select(const PreparedWeaponRecord& record) {
        core->weapons.push_back(record);
        const auto d = static_cast<std::int32_t>(core->weapons.size() - 1);
        core->controls.slots[0].current_selection = true;
        core->controls.slots[0].descriptor = d;
        controls.slots[0].current_selection = true;
        controls.slots[0].descriptor = d;
    }
    NormalMeleeContext melee_context() { return NormalMeleeContext(*flow, poses, hooks); }
    std::int32_t health(std::size_t s) { return static_cast<std::int32_t>(slot(s).binding.health); }
    std::uint32_t mode(std::size_t s = 0) { return slot(s).movement.words[W::kMode]; }
    void set_mode(std::uint32_t m, std::size_t s = 0) { slot(s).movement.words[W::kMode] = m; }
    MeleeState& melee() { return controls.slots[0].melee; }
    // Makes a new context for each visit. Phase, health and poses persist in the fixture between
    // visits, but a flag kept on the context, such as kamikaze_started, does not.
    PrincipalResult visit() {
        NormalMeleeContext c = melee_context();
        return visit_melee_actor(c, 0);
    }
};

// Builds a sweep area without going through a weapon profile, so that bounds can be set to the
// exact unit. Bit 9 of the category mask is set, 9 being the category the contact walk gives
// kelbos.
MeleeGeometry box(std::int32_t x, std::int32_t y, std::int32_t half_w, std::int32_t half_h, bool exclusive) {
    MeleeGeometry g;
    g.x = x;
    g.y = y;
    g.half_width = half_w;
    g.half_height = half_h;
    g.damage = 40;
    g.category_mask = 0x2600;
    g.exclusive = exclusive;
    return g;
}

// An exclusive sweep spares the attacker and moving kelbos and deals its full damage. The other
// sort includes both and lets the damage fall off with distance.
TEST(MeleeSweep, BoundsSkipsAndFallOff) {
    struct Case {
        const char* name;
        MeleeGeometry g;
        bool target_moving;
        std::int32_t attacker_loss;
        std::int32_t target_loss;
    };
    // The bound is strict: at 100 + 20 the target at 120 is missed, and moving the centre one
    // 16.16 unit closer hits it. The reach when falling off is the sum of the half extents, 21 +
    // 19 = 40 pixels. In the last case the sum is 0xFFFF, one unit short of a pixel, and then not
    // even the attacker at distance 0 is hurt.
    const std::vector<Case> cases{
        // The target 20 pixels right of the attacker.
        {"exactly half a width away", box(px(100), px(580), px(20), px(30), true), false, 0, 0},
        {"one unit inside", box(px(100) + 1, px(580), px(20), px(30), true), false, 0, 40},
        {"a moving contact", box(px(110), px(580), px(20), px(30), true), true, 0, 0},
        // Falling off (reach 40 pixels): the attacker at distance 0 takes
        // the whole damage, the target at d = 20 pixels (40 - 16) / 40 of it.
        {"falling off", box(px(100), px(580), px(21), px(19), false), false, 40, 24},
        {"falling off, moving", box(px(100), px(580), px(21), px(19), false), true, 40, 24},
        {"half extents under a pixel", box(px(100), px(580), 0x8000, 0x7FFF, false), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs fresh kelbos, since a hit takes health and may set its target moving.
        Melee m;
        // A speed of 1/256 pixel a tick is enough to count as moving.
        if (c.target_moving) m.slot(8).movement.words[W::kVx] = 0x100;
        const std::int32_t a = m.health(0);
        const std::int32_t t = m.health(8);
        NormalMeleeContext context = m.melee_context();
        auto hits = melee_contact_sweep(context, 0, c.g);
        ASSERT_TRUE(hits) << hits.error();
        EXPECT_EQ(a - m.health(0), c.attacker_loss);
        EXPECT_EQ(t - m.health(8), c.target_loss);
        EXPECT_EQ(*hits, static_cast<std::uint32_t>((c.attacker_loss > 0) + (c.target_loss > 0)));
    }
}

TEST(MeleeSweep, HitsTheTargetWithPushEffectAndSprite) {
    Melee m;
    // Facing right with a level aim, the bat's centre lies 26 pixels ahead of the attacker, 6
    // beyond the target at 120.
    auto g = melee_geometry(profile(melee_kind::kBaseballBat, {30, 50}), px(100), px(580), 1, 0x10000, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, px(126));
    EXPECT_EQ(g->push_x, 5 * 0x10000);
    NormalMeleeContext context = m.melee_context();
    auto hits = melee_contact_sweep(context, 0, *g);
    ASSERT_TRUE(hits) << hits.error();
    // The attacker is not counted among the hits.
    EXPECT_EQ(*hits, 1u);
    EXPECT_EQ(m.health(8), 70);
    // The push (5 pixels a tick) knocks the target the way it was hit.
    EXPECT_EQ(m.mode(8), 125u);
    EXPECT_GT(static_cast<std::int32_t>(m.slot(8).movement.words[W::kVx]), 0);
    // The hit's sound goes to the attacker; its sprite sits at the centre.
    const bool sound = std::any_of(m.journal->requests.begin(), m.journal->requests.end(), [](const JournalRequest& r) {
        return r.owner == 0 && r.payload[0] == sim::message_kind::kEffectSound && r.payload[2] == 65;
    });
    EXPECT_TRUE(sound);
    ASSERT_EQ(m.state.sprites.count, 1u);
    EXPECT_EQ(m.state.sprites.records[0].sprite, 506);
    EXPECT_EQ(m.state.sprites.records[0].x, px(126));
}

TEST(MeleeContacts, IdentitiesCategoriesAndTheWalkEnd) {
    Melee m;
    // With 513 records the last index, 512, falls beyond the gap in the identities.
    m.state.projectiles.resize(513);
    // Fills in just enough of a record for the walk to find it. The other 510 records stay as
    // constructed and must not turn up in the list.
    auto place = [&](std::size_t i, std::int32_t kind, std::uint8_t marker) {
        MatchProjectile& r = m.state.projectiles[i];
        r.state = 0;
        r.set(54, kind);
        r.set_byte(164, 1);
        r.set_byte(736, marker);
    };
    place(0, 1, 0);
    place(511, -1, 2);
    place(512, -1, 0);
    NormalMeleeContext context = m.melee_context();
    std::vector<std::pair<std::uint32_t, std::uint8_t>> seen;
    // next() moves the cursor past the contact it returns, so the caller only passes the same
    // variable back in.
    std::uint32_t cursor = 0;
    while (true) {
        auto c = context.next(cursor);
        ASSERT_TRUE(c);
        // An empty contact without an error marks the end of the walk.
        if (!*c) break;
        seen.emplace_back((*c)->identity, (*c)->category);
    }
    // The walk ends one past the last possible identity: record 512 has 512 + 97 = 609, so the
    // cursor stops at 610. Record 0 has identity 48, right after the kelbo slots.
    EXPECT_EQ(cursor, 513u + 97u);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0, 9}, {8, 9}, {48, 20}, {559, 20}, {609, 13}}));

    // Categories by world kind, one rule for every weapon.
    struct Kind {
        std::int32_t kind;
        std::uint8_t marker;
        std::uint8_t category;
    };
    // The marker counts for kind -1 alone: with marker 2 that kind is category 20, while kind 0
    // with the same marker stays at 13. Kinds 3 and 7 share category 23, and kinds without a rule
    // of their own fall to 13.
    for (const Kind k : {Kind{1, 0, 20}, Kind{2, 0, 14}, Kind{3, 0, 23}, Kind{7, 0, 23}, Kind{-1, 2, 20},
                         Kind{-1, 0, 13}, Kind{0, 2, 13}, Kind{-2, 0, 13}}) {
        MatchProjectile r;
        r.set(54, k.kind);
        r.set_byte(736, k.marker);
        EXPECT_EQ(world_record_category(r), k.category) << k.kind;
    }
    // A grave is never hit, and the terrain's identity is never a contact.
    EXPECT_EQ(context.hit(560, ContactHit{}).error(), "The contacted physical entity is unavailable.");
}

// Follows one full strike by visits alone, then begins the second of two allowed strikes. The
// phase returns to ready instead of done because a strike is left.
TEST(MeleeVisit, BaseballBatSwingsTwiceWhileActive) {
    Melee m;
    m.select(melee_weapon(28, profile(melee_kind::kBaseballBat, {30, 50}), 2));
    NormalMeleeContext start = m.melee_context();
    ASSERT_TRUE(*start_melee_use(start, 0));
    EXPECT_EQ(m.mode(), 105u);
    EXPECT_EQ(m.melee().phase, melee_phase::kWindUp);
    // Wind-up until the pose has played, then the swing.
    int ticks = 0;
    // Nothing but this loop moves the pose on, as visits do not run the movement control. Steps of
    // 0x4000 complete it at 0x10000, after four rounds; the limit of 100 stops a wind-up that
    // never ends.
    while (m.melee().phase == melee_phase::kWindUp && ticks < 100) {
        auto r = m.visit();
        ASSERT_TRUE(r) << r.error();
        auto pose = sim::current_pose(m.slot(0).movement);
        pose.phase += 0x4000;  // the movement control's clock
        sim::set_current_pose(m.slot(0).movement, pose);
        ++ticks;
    }
    EXPECT_EQ(m.melee().phase, melee_phase::kRecovery);
    EXPECT_EQ(m.melee().remaining, 25u);
    EXPECT_EQ(m.mode(), 106u);
    EXPECT_EQ(m.health(8), 70);
    // The strike leaves its ammunition pending at this point; it has yet to be charged.
    EXPECT_EQ(m.controls.slots[0].pending_ammunition, 1);
    EXPECT_EQ(m.state.turn.attacked, 1);
    EXPECT_EQ(m.state.turn.retreat_bound, 3000);
    // 25 ticks of recovery, then the finish; one strike is left, so the
    // active kelbo is ready again.
    for (int i = 0; i < 27; ++i) ASSERT_TRUE(m.visit());
    EXPECT_EQ(m.melee().phase, melee_phase::kReady);
    EXPECT_EQ(m.mode(), 103u);
    EXPECT_EQ(m.melee().actions_used, 1u);
    NormalMeleeContext again = m.melee_context();
    ASSERT_TRUE(*start_melee_use(again, 0));
    // A strike is counted when it starts, not when it lands, so the count is already 2 before the
    // second swing.
    EXPECT_EQ(m.melee().actions_used, 2u);
}

// Each phase expects its own pose. Recovery belongs to pose 106, so a kelbo found in 101 has been
// taken out of the strike by something else, and the use has to end without charging for it.
TEST(MeleeVisit, APoseThatNoLongerFitsEndsTheUse) {
    Melee m;
    m.select(melee_weapon(16, profile(melee_kind::kProd, {10, 20, 45})));
    // The recovery state is written directly, which spares the test the wind-up and the strike.
    m.melee().phase = melee_phase::kRecovery;
    m.controls.slots[0].pending_ammunition = 1;
    m.set_mode(101);
    auto r = m.visit();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (PrincipalOutcome{false, true}));
    EXPECT_EQ(m.melee().phase, melee_phase::kDone);
    // Clearing the pending ammunition here means the broken-off use is not paid for later.
    EXPECT_EQ(m.controls.slots[0].pending_ammunition, 0);
}

TEST(MeleeVisit, DuviZarirThatDoesNotRiseGoesStraightToRecovery) {
    Melee m;
    m.select(melee_weapon(13, profile(melee_kind::kDuviZarir, {30, 45, 40, 0})));
    NormalMeleeContext c = m.melee_context();
    // Calling the action directly skips the wind-up, so the strike happens at once.
    ASSERT_TRUE(perform_melee_action(c, 0));
    // A jump of 0 percent: the kelbo stands in its rising pose, not moving.
    EXPECT_EQ(m.mode(), 108u);
    EXPECT_EQ(m.melee().phase, melee_phase::kMoving);
    EXPECT_EQ(static_cast<std::int32_t>(m.slot(0).movement.words[W::kVy]), 0);
    auto r = m.visit();
    ASSERT_TRUE(r) << r.error();
    // The kelbo is still there and the use goes on, now in recovery: the visit found no upward
    // speed and left the moving phase at once.
    EXPECT_EQ(*r, (PrincipalOutcome{false, true}));
    EXPECT_EQ(m.melee().phase, melee_phase::kRecovery);
    EXPECT_EQ(m.mode(), 106u);
    EXPECT_TRUE(m.context.terrain_changes.stamps().empty());  // no rise, no cut
}

TEST(MeleeVisit, DuviZarirRisesCuttingAndStriking) {
    Melee m;
    // The last field is the jump in percent: 100 gives the rise of 6 pixels a tick checked below,
    // where the test before used 0.
    m.select(melee_weapon(13, profile(melee_kind::kDuviZarir, {30, 90, 40, 100})));
    NormalMeleeContext c = m.melee_context();
    ASSERT_TRUE(perform_melee_action(c, 0));
    EXPECT_EQ(static_cast<std::int32_t>(m.slot(0).movement.words[W::kVy]), -0x60000);
    // The action itself makes the first cut, before any visit; the visit below adds the second.
    ASSERT_EQ(m.context.terrain_changes.stamps().size(), 1u);
    // The cut is centred on row 572: 6 pixels for the coming tick's rise above 580, and 2 more.
    EXPECT_EQ(m.context.terrain_changes.stamps()[0].parameters, Stamp::point(100, 580 - 6 - 2));
    auto r = m.visit();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(m.melee().phase, melee_phase::kMoving);
    EXPECT_EQ(m.health(8), 70);  // the punch 8 pixels ahead reaches the kelbo 20 away
    EXPECT_EQ(m.context.terrain_changes.stamps().size(), 2u);
}

// Runs the same flight twice with only the waterline changed. Both end the use, but a drowned
// kelbo keeps its slot and enters mode 131, while an exploding one leaves its slot empty and one
// blast behind.
TEST(MeleeVisit, KamikazeFlightEndsInTheWaterOrInABlast) {
    for (const bool water : {true, false}) {
        SCOPED_TRACE(water ? "water" : "air");
        Melee m;
        m.select(melee_weapon(15, profile(melee_kind::kKamikaze, {20, 30, 63, 20, 10, 45})));
        // Rows grow downward, so a waterline at 560 lies above the kelbo at 599 and one at 690
        // lies below the floor at 600.
        m.actors->shared[sim::shared_word::kWaterline] = water ? 560 : 690;
        m.controls.slots[0].aim = 0x4000;                                       // down and forward
        m.slot(0).movement.words[W::kY] = static_cast<std::uint32_t>(px(599));  // the cut's mask meets the floor
        NormalMeleeContext c = m.melee_context();
        ASSERT_TRUE(perform_melee_action(c, 0));
        // The flag is set on the context that performed the action, so c has to be kept to read
        // it.
        EXPECT_TRUE(c.kamikaze_started);
        EXPECT_EQ(m.melee().phase, melee_phase::kMoving);
        EXPECT_EQ(m.melee().remaining_dig_ms, 20u);
        EXPECT_EQ(m.mode(), 109u);
        auto r = m.visit();
        ASSERT_TRUE(r) << r.error();
        // 20 ms of digging run out in the first tick: no cut.
        EXPECT_EQ(m.melee().remaining_dig_ms, 0u);
        EXPECT_TRUE(m.context.terrain_changes.stamps().empty());
        if (water) {
            // At or below the waterline the kelbo drowns; nothing explodes.
            EXPECT_EQ(*r, (PrincipalOutcome{true, false}));
            EXPECT_EQ(m.mode(), 131u);
            EXPECT_TRUE(m.context.terrain_changes.blasts().empty());
        } else {
            // Diagonal into the floor: the terrain stops it and it explodes.
            EXPECT_EQ(*r, (PrincipalOutcome{true, false}));
            EXPECT_TRUE(m.slot(0).empty());
            ASSERT_EQ(m.context.terrain_changes.blasts().size(), 1u);
            EXPECT_EQ(m.context.terrain_changes.blasts()[0].power, 30);
        }
        EXPECT_EQ(m.melee().phase, melee_phase::kDone);
    }
}

// Bit 1 of the applied cheats, value 2, turns the action into an immediate end: the phase goes to
// done without passing through the moving phase.
TEST(MeleeVisit, KamikazeUnderCheatOneNeverFlies) {
    Melee m;
    m.select(melee_weapon(15, profile(melee_kind::kKamikaze, {20, 30, 63, 20, 10, 45})));
    m.state.lead.applied_cheats = 1u << 1;
    m.set_mode(118);  // started from the air
    NormalMeleeContext c = m.melee_context();
    ASSERT_TRUE(perform_melee_action(c, 0));
    EXPECT_EQ(m.melee().phase, melee_phase::kDone);
}

// A start from the ground returns false, which is a refusal and not an error, and uses up no
// strike: the count is still 1 after the airborne start that follows.
TEST(MeleeVisit, KamikazeStartsOnlyFromTheAir) {
    Melee m;
    m.select(melee_weapon(15, profile(melee_kind::kKamikaze, {20, 30, 63, 20, 10, 45})));
    m.controls.slots[0].animal[0] = 15;
    m.controls.slots[0].animal[5] = 1;
    NormalMeleeContext standing = m.melee_context();
    EXPECT_FALSE(*start_kamikaze(standing, 0));
    m.set_mode(118);
    NormalMeleeContext flying = m.melee_context();
    auto started = start_kamikaze(flying, 0);
    ASSERT_TRUE(started) << started.error();
    EXPECT_TRUE(*started);
    EXPECT_EQ(m.melee().actions_used, 1u);
    EXPECT_EQ(m.mode(), 109u);
    // One strike an action: a second start does nothing.
    m.melee().phase = melee_phase::kReady;
    m.set_mode(118);
    NormalMeleeContext again = m.melee_context();
    EXPECT_FALSE(*start_kamikaze(again, 0));
}

// The order matters: the first visit needs an empty hand, the second a record without a melee
// profile, and the facing check a proper weapon again.
TEST(MeleeVisit, Failures) {
    Melee m;
    EXPECT_EQ(m.visit().error(), "The melee selection is unavailable.");
    m.select(PreparedWeaponRecord{9, 1, 9});
    EXPECT_EQ(m.visit().error(), "The selected normal weapon has no melee profile.");
    NormalMeleeContext c = m.melee_context();
    // Slots run from 0 to 47, so 48 is the first number outside.
    EXPECT_EQ(visit_melee_actor(c, 48).error(), "The melee actor slot is unavailable.");
    // Identity 300 would be record 300 - 48 = 252, but the fixture holds no projectiles.
    EXPECT_EQ(apply_melee_effect(c, 300, 64, 3).error(), "The melee task has no admitted source identity.");
    EXPECT_EQ(apply_melee_effect(c, 0, 64, 4).error(), "movement session: invalid match effect sound kind");
    // A facing of 0 is neither left nor right, so the strike has no direction.
    m.slot(0).movement.words[W::kFacing] = 0;
    m.select(melee_weapon(16, profile(melee_kind::kProd, {10, 20, 45})));
    // The context was made before the Prod was selected. It still acts on the Prod, because it
    // looks up the selection when it is used.
    EXPECT_EQ(perform_melee_action(c, 0).error(), "The melee firing direction is unavailable: Facing");
}

// Through the tick: a fire command of the active kelbo with the Prod in hand
// winds up, strikes the kelbo beside it and ends the use.
TEST(MeleeTick, AProdStrikeThroughTheTick) {
    testing::TurnMatch m;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 100}, {8, 110}}, 0x1234);
    start.configuration.turn_seconds = 60;
    start.configuration.retreat_seconds = 3;
    start.configuration.selection_pause_seconds = 0;
    start.weapons.push_back(melee_weapon(16, profile(melee_kind::kProd, {25, 20, 45})));
    auto core = MatchCore::create(std::move(start));
    // The phases keep a plain pointer to the poses, so the poses are declared first and outlive
    // them.
    FastPoses poses;
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    // Ticks without commands until the turn becomes active; the limit keeps a turn that never
    // starts from hanging the test.
    for (int tick = 0; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << tick;
    ASSERT_EQ(core->state.turn.active_team, 1);
    SlotControls& s = core->controls.slots[0];
    s.current_selection = true;
    s.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    // A stock of exactly 1 makes the charge visible: it must be 0 once the use is over.
    core->controls.teams[0].stock[s.descriptor] = 1;
    core->controls.teams[0].remembered_entry = 0;  // the inventory entry whose stock pays
    core->controls.entry_weapons[0] = static_cast<std::int16_t>(s.descriptor);
    const std::int32_t before = static_cast<std::int32_t>(core->actors->slots[8].binding.health);
    // The command goes into one tick only. That tick already begins the wind-up, and the later
    // ticks run without input.
    const MatchCommand fire = testing::command(command_kind::kFirePressed, 0);
    auto fired = tick_match(*core, std::span(&fire, 1), 0, phases);
    ASSERT_TRUE(fired) << fired.error();
    EXPECT_EQ(core->controls.slots[0].melee.phase, melee_phase::kWindUp);
    EXPECT_EQ(core->actors->slots[0].movement.words[W::kMode], 105u);
    // This weapon allows one strike, so the use ends in done and not in ready as with the
    // two-strike bat.
    for (int tick = 0; tick < 200 && core->controls.slots[0].melee.phase != melee_phase::kDone; ++tick) {
        auto r = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(r) << tick << ": " << r.error();
    }
    EXPECT_EQ(core->controls.slots[0].melee.phase, melee_phase::kDone);
    EXPECT_EQ(before - static_cast<std::int32_t>(core->actors->slots[8].binding.health), 25);
    EXPECT_EQ(core->controls.teams[0].stock[s.descriptor], 0);
    EXPECT_EQ(core->state.turn.attacked, 0);  // the Prod is no attack
}

// Through the tick: the Prod's hit bursts into the struck kelbo's contact
// particles, flying away from the strike's centre (6 pixels ahead of the
// attacker, so straight to the right), with the hit's damage as their power.
TEST(MeleeTick, TheProdHitBurstsIntoContactParticlesThroughTheTick) {
    testing::TurnMatch m;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 100}, {8, 110}}, 0x1234);
    start.configuration.turn_seconds = 60;
    start.configuration.selection_pause_seconds = 0;
    start.weapons.push_back(melee_weapon(16, profile(melee_kind::kProd, {25, 20, 45})));
    auto core = MatchCore::create(std::move(start));
    FastPoses poses;
    // These phases keep the particles a tick produces, so that the test can compare them one by
    // one.
    testing::ParticleKeepingPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    for (int tick = 0; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << tick;
    SlotControls& s = core->controls.slots[0];
    s.current_selection = true;
    s.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    core->controls.teams[0].stock[s.descriptor] = 1;
    const MatchCommand fire = testing::command(command_kind::kFirePressed, 0);
    ASSERT_TRUE(tick_match(*core, std::span(&fire, 1), 0, phases));
    bool hit = false;
    for (int tick = 0; tick < 200 && !hit; ++tick) {
        // The target and the random state are copied before each tick, because the expected burst
        // starts from where the kelbo stood and from the random state before the hit.
        const sim::PreparedControl before = core->actors->slots[8];
        const std::uint32_t random = core->actors->shared[sim::shared_word::kMatchRandom];
        auto r = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(r) << tick << ": " << r.error();
        hit = core->actors->slots[8].binding.health != before.binding.health;
        // Until health drops no particle may appear, so a burst during the wind-up fails here.
        if (!hit) {
            EXPECT_TRUE(phases.particles.empty()) << tick;
            continue;
        }
        ASSERT_EQ(before.binding.health - core->actors->slots[8].binding.health, 25u);
        // Power 25: n = (25 × 205) >> 12 = 1, three particles at 25 / 20 + 2 pixels a tick.
        std::uint32_t expected_random = random;
        // Computes the burst independently with the direction (0x10000, 0), straight right. The
        // call also advances expected_random by the draws it makes.
        const auto burst =
            testing::contact_burst(8, static_cast<std::int32_t>(before.movement.words[W::kX]),
                                   static_cast<std::int32_t>(before.movement.words[W::kY]), 0x10000, 0, 25,
                                   static_cast<std::int32_t>(core->actors->shared[8]), expected_random);
        ASSERT_EQ(burst.size(), 3u);
        // 25 / 20 + 2 is 3.25 pixels a tick, and 3.25 * 65536 = 212992.
        EXPECT_EQ(burst[0].record.vx, 212992);
        EXPECT_EQ(phases.particles, burst);
        // Equal states show that the tick drew as many random numbers as the burst needs. An extra
        // draw would shift later results of the match.
        EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], expected_random);
    }
    EXPECT_TRUE(hit);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// Counts the idle poses offered; it finds none.
struct IdleOffers : TurnFlowHooks {
    int offers = 0;
    // Returns success without changing the actor, so the step goes on to the mode it was asked
    // for.
    StepResult enter_idle_pose(TickWork&, sim::ActorTable&, std::size_t) override {
        ++offers;
        return {};
    }
};

// The hook comes first and the requested mode is the fallback, as mode 101 after the first call
// shows. The counter must then stay at 1 through the two calls that skip the hook.
TEST(WeaponActorServices, StepActorMovementOffersTheIdlePoseToAPlainReturnOnly) {
    testing::WorkingMatch<IdleOffers> m;
    m.begin(2, {{0, 256, 600}}, {{0, 100}, {8, 120}});
    testing::NumberedPoses poses;
    ASSERT_TRUE(step_actor_movement(*m.flow, poses, 0, 101, false, 4, std::nullopt));
    EXPECT_EQ(m.hooks.offers, 1);
    EXPECT_EQ(m.slot(0).movement.words[W::kMode], 101u);
    // A frame selector, or a restart, skips the offer.
    ASSERT_TRUE(step_actor_movement(*m.flow, poses, 0, 101, false, 4, 0x8000u));
    ASSERT_TRUE(step_actor_movement(*m.flow, poses, 0, 101, true, 4, std::nullopt));
    EXPECT_EQ(m.hooks.offers, 1);
    // Slot 5 belongs to team 1 but holds no kelbo, which is refused just like a number outside the
    // table.
    EXPECT_EQ(step_actor_movement(*m.flow, poses, 5, 101, false, 4, std::nullopt).error(),
              "movement session: invalid match actor slot");
    EXPECT_EQ(step_actor_movement(*m.flow, poses, 0, 105, false, 999, std::nullopt).error(),
              "The match sprite has no pose 999.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// One swing meets three sorts of contact and treats each in its own way: the kelbo is hurt, the
// mine is pushed, and the drum is only marked.
TEST(MeleeHits, RecordsArePushedAndDrumsBurst) {
    Melee m;
    m.state.projectiles.resize(2);
    for (std::size_t i = 0; i < 2; ++i) {
        MatchProjectile& r = m.state.projectiles[i];
        r.state = 0;
        BallisticBody b;
        b.x = px(126);
        b.y = px(580);
        b.enabled = 1;
        // Both records start asleep, so the mine's cleared flag below proves that the push woke
        // it.
        b.sleeping = 1;
        r.set_body(b);
        r.set(object_word::kKind, i == 0 ? world_kind::kMine : world_kind::kOilDrum);
    }
    auto g = melee_geometry(profile(melee_kind::kBaseballBat, {30, 50}), px(100), px(580), 1, 0x10000, 0);
    ASSERT_TRUE(g);
    NormalMeleeContext context = m.melee_context();
    auto hits = melee_contact_sweep(context, 0, *g);
    ASSERT_TRUE(hits) << hits.error();
    EXPECT_EQ(*hits, 3u);  // the kelbo, the mine and the drum
    const BallisticBody mine = m.state.projectiles[0].body();
    EXPECT_EQ(mine.vx, 5 * 0x10000);
    EXPECT_EQ(mine.sleeping, 0);
    // The mine keeps the bat's damage of 30 in its own record.
    EXPECT_EQ(m.state.projectiles[0].blast_damage, 30);
    EXPECT_EQ(m.state.projectiles[1].word(object_word::kState), 1);  // marked to burst
    // The drum is marked but gets no speed from the same hit.
    EXPECT_EQ(m.state.projectiles[1].body().vx, 0);
}

// This weapon strikes through a projectile: the action adds one record to the match and the kelbo
// goes straight on to recovery.
TEST(MeleeVisit, ZuvureZudaSendsItsChild) {
    Melee m;
    m.select(melee_weapon(14, profile(melee_kind::kZuvureZuda, {66, 67, 503, 20, 30, 45, 3000})));
    // Pose 105 is set by hand because the direct call below skips the wind-up that would have
    // entered it.
    m.set_mode(105);
    // The target is held in 16.16 and goes to the child unchanged.
    m.controls.slots[0].target = TargetChoice{true, 300 << 16, 200 << 16};
    // Read before the action, since the child takes the current number as its key and the counter
    // then moves on by one.
    const std::uint64_t key = m.state.world.appearance;
    NormalMeleeContext c = m.melee_context();
    ASSERT_TRUE(perform_melee_action(c, 0));
    ASSERT_EQ(m.state.projectiles.size(), 1u);
    const MatchProjectile& child = m.state.projectiles[0];
    EXPECT_EQ(child.part, ProjectilePart::kMelee);
    EXPECT_EQ(child.request.target_x, 300 << 16);
    EXPECT_EQ(child.request.target_y, 200 << 16);
    EXPECT_EQ(child.key(), key);
    EXPECT_EQ(child.request.team, 1u);
    EXPECT_EQ(child.request.kelbo, 1u);
    EXPECT_EQ(child.request.vx, 0x10000);  // level along the facing
    EXPECT_EQ(child.request.extra, (std::array<std::uint32_t, 2>{30, 1000}));
    EXPECT_EQ(m.state.world.appearance, key + 1);
    // The opening sound, then recovery in pose 106.
    EXPECT_EQ(m.melee().phase, melee_phase::kRecovery);
    EXPECT_EQ(m.mode(), 106u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
