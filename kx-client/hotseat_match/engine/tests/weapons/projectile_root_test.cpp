#include "kx/client/hotseat_match/engine/weapons/projectile_root.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::px;
using testing::WorkingMatch;
using W = sim::KelboMovementWords;

// Records what the root asks of the projectile half; refuses where told.
struct RecordingRootLaunch : AttachedLaunchServices {
    std::vector<std::pair<std::size_t, std::string>> launched;
    bool refuse = false;
    [[nodiscard]] StepValue<std::size_t> launch_projectile(TickWork&, std::size_t weapon, const LaunchRequest&,
                                                           std::string_view refusal) override {
        if (refuse) return std::unexpected(std::string("launch refused"));
        launched.emplace_back(weapon, std::string(refusal));
        return 0;
    }
    [[nodiscard]] StepResult explode_flagged_projectiles(TurnFlow&, std::string_view) override { return {}; }
};

struct ProjectileRoot : ::testing::Test {
    WorkingMatch<> w;
    RecordingRootLaunch services;
    std::vector<AttachedLaunchEntry> launches;

    // Team 1 with two revivo, kelbo 1 the active one; weapon record 1 is
    // weapon 3 of class byte 7 with a retreat time of 2 s.
    void SetUp() override {
        w.begin(1, {{0, 256, 300}}, {{0, 40}, {1, 120}});
        PreparedWeaponRecord record{3, 1, 0, 2000};
        record.class_byte = 7;
        w.core->weapons.push_back(record);
        w.core->state.turn.set_active(sim::TurnOwner{1, 1});
        w.core->state.turn.config.retreat = 5;
        auto& team = w.core->controls.teams[0];
        team.remembered_entry = 4;
        w.core->controls.entry_weapons[4] = 3;
        team.stock[3] = 2;
        w.reset();
    }
    [[nodiscard]] StepResult fire(std::uint64_t slot = 0) {
        return emit_projectile_root(*w.flow, services, launches, RootFire{slot, 1, LaunchRequest{1, 1, px(40)}});
    }
    std::vector<std::array<std::uint32_t, 4>> requests_of(std::uint64_t slot) const {
        std::vector<std::array<std::uint32_t, 4>> out;
        for (const JournalRequest& r : w.journal->requests)
            if (r.owner == slot) out.push_back(r.payload);
        return out;
    }
};

TEST_F(ProjectileRoot, BooksTheShotAndLaunchesIt) {
    w.state.turn.retreat_bound = 1000;
    ASSERT_TRUE(fire().has_value());
    EXPECT_TRUE(w.controls.slots[0].fired_this_turn);
    // Request 1060 with the identity words and the class byte, then the firing sound.
    EXPECT_EQ(requests_of(0), (std::vector<std::array<std::uint32_t, 4>>{{1060, 1, 1, 7}, {20, 29, 3, 1}}));
    // The active kelbo fires alive: at least the 5 s retreat of the rules.
    EXPECT_EQ(w.state.turn.retreat_bound, 5000);
    EXPECT_EQ(w.controls.teams[0].stock[3], 2);  // a single shot leaves the stock to the controls
    ASSERT_EQ(services.launched.size(), 1u);
    EXPECT_EQ(services.launched[0], (std::pair<std::size_t, std::string>{1, std::string(kAnimalRootRefusal)}));
    EXPECT_EQ(launches, (std::vector<AttachedLaunchEntry>{{1, LaunchRequest{1, 1, px(40)}}}));
}

TEST_F(ProjectileRoot, RepeatedShotsAndTheRetreatOfOthers) {
    struct Case {
        std::uint64_t slot;
        std::uint32_t repeating;  // movement word 27
        std::int32_t shot_counter, use_counter, stock;
        std::int32_t stock_after;
        bool sound;
        std::int32_t bound_after;
    };
    const Case cases[] = {
        {0, 1, 2, 1, 2, 1, true, 5000},    // a repeated shot takes one; the first use still sounds
        {0, 1, 2, 2, 2, 1, false, 5000},   // a later use of a repeating weapon is silent
        {0, 1, 1, 1, 2, 2, true, 5000},    // a shot counter of 1 takes nothing
        {0, 1, 3, 1, -1, -1, true, 5000},  // unlimited stays unlimited
        {0, 0, 3, 2, 2, 2, true, 5000},    // not repeating: nothing taken, the sound plays
        {1, 0, 0, 0, 2, 2, true, 2000},    // not the active kelbo: only the weapon's own time
    };
    for (const Case& c : cases) {
        SetUp();
        w.slot(c.slot).movement.words[W::kEntryFlag] = c.repeating;
        w.controls.slots[c.slot].shot_counter = c.shot_counter;
        w.controls.slots[c.slot].use_counter = c.use_counter;
        w.controls.teams[0].stock[3] = c.stock;
        ASSERT_TRUE(fire(c.slot).has_value()) << c.slot << "/" << c.shot_counter;
        EXPECT_EQ(w.controls.teams[0].stock[3], c.stock_after) << c.shot_counter << "/" << c.stock;
        EXPECT_EQ(requests_of(c.slot).size(), c.sound ? 2u : 1u) << c.use_counter;
        EXPECT_EQ(w.state.turn.retreat_bound, c.bound_after) << c.slot;
    }
}

TEST_F(ProjectileRoot, AFailureLeavesTheSlotAsItWas) {
    w.slot(0).movement.words[W::kEntryFlag] = 1;
    w.controls.slots[0].shot_counter = 2;
    w.controls.slots[0].use_counter = 1;
    const sim::PreparedControl actor = w.slot(0);
    const SlotControls controls = w.controls.slots[0];
    const TeamControls team = w.controls.teams[0];

    // The launch itself refused: the stock, the fired mark and the retreat go back.
    services.refuse = true;
    EXPECT_EQ(fire().error(), "launch refused");
    EXPECT_EQ(std::memcmp(&w.slot(0), &actor, sizeof actor), 0);
    EXPECT_EQ(w.controls.slots[0], controls);
    EXPECT_EQ(w.controls.teams[0], team);
    EXPECT_EQ(w.state.turn.retreat_bound, 0);
    EXPECT_TRUE(launches.empty());

    // The journal's budget refuses request 1060.
    services.refuse = false;
    w.journal->requests.resize(0x40000);
    EXPECT_EQ(fire().error(), "match detached request budget");
    EXPECT_EQ(w.controls.slots[0], controls);
    EXPECT_TRUE(services.launched.empty());

    // An empty slot and a weapon record the match does not hold.
    EXPECT_EQ(fire(5).error(), "movement session: invalid match actor slot");
    EXPECT_EQ(emit_projectile_root(*w.flow, services, launches, RootFire{0, 9, {}}).error(),
              "movement session: invalid match selected capability");
}

// A shot the controls release from the ground flies as a projectile of the
// tick: the actor step fires its root through the phases' own launch.
struct ReleasingControls : ActorStepServices {
    std::size_t slot = 0;
    std::size_t weapon = 0;
    ReleasedShot shot;
    int releases = 1;
    [[nodiscard]] std::expected<std::optional<WeaponUse>, std::string> control(TickWork&, std::size_t s) override {
        if (s != slot || releases == 0) return std::nullopt;
        --releases;
        WeaponUse use;
        use.record = weapon;
        use.weapon = 3;
        use.firing = true;
        use.shot = shot;
        return use;
    }
};

// Weapon 3 with a projectile that flies: the weapon of the shots below.
PreparedWeaponRecord flying_shot_weapon() {
    PreparedWeaponRecord weapon;
    weapon.weapon_number = 3;
    weapon.class_byte = 7;
    ProjectileDescriptor d;
    d.primary.body.collision_mask = 0x2000;
    d.primary.body.primary_fuse = 3000;
    d.primary.body.velocity = 100;
    d.primary.body.gravity = 100;
    weapon.projectile = d;
    return weapon;
}

// The one live projectile record of the match, or none when there are
// none or several.
const MatchProjectile* only_live_projectile(const MatchCore& core) {
    const auto live = [](const MatchProjectile& p) { return !p.empty(); };
    const auto& records = core.state.projectiles;
    if (std::count_if(records.begin(), records.end(), live) != 1) return nullptr;
    return &*std::find_if(records.begin(), records.end(), live);
}

TEST(ProjectileRootTick, AReleasedShotFliesFromTheTick) {
    testing::ProjectileMatch f;
    auto& core = *f.core;
    core.weapons = {flying_shot_weapon()};
    // Kelbo 1 of team 1 holds its weapon in the release mode.
    core.actors->slots[0].movement.words[W::kMode] = 105;
    EngineTickPhases phases(f.m.footprints, f.m.captions);
    phases.set_projectile_footprint(f.projectile_foot);
    ReleasingControls controls;
    controls.shot = ReleasedShot{f.x(0), f.y(0) - px(20), px(3), -px(2), 0, 0, {}};
    phases.set_actor_step_services(&controls);

    auto outcome = tick_match(core, {}, 0, phases);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    const MatchProjectile* shot = only_live_projectile(core);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->weapon, 0);
    EXPECT_EQ(shot->owner_team, 1u);
    EXPECT_TRUE(core.controls.slots[0].fired_this_turn);
}

// Outside its turn's own ticks a kelbo busy with a plain weapon shoots
// through the player controls' shooting step in its ordinary step: the
// released shot flies from the tick and one use is owed until it is over.
TEST(ProjectileRootTick, TheControlsReleaseAShotOutsideTheTurnsOwnTicks) {
    testing::ProjectileMatch f;
    auto& core = *f.core;
    PreparedWeaponRecord weapon = flying_shot_weapon();
    weapon.retreat_time = 2500;
    core.weapons = {weapon};
    core.actors->slots[0].movement.words[W::kMode] = 105;
    SlotControls& s = core.controls.slots[0];
    s.current_selection = true;
    s.descriptor = 0;
    s.shot_phase = 2;  // prefire, with no time left: the shot goes
    s.remaining = 0;
    s.aim = 0x8000;
    EngineTickPhases phases(f.m.footprints, f.m.captions);
    phases.set_projectile_footprint(f.projectile_foot);

    auto outcome = tick_match(core, {}, 0, phases);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    const MatchProjectile* shot = only_live_projectile(core);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->weapon, 0);
    EXPECT_EQ(shot->owner_team, 1u);
    EXPECT_EQ(core.controls.slots[0].pending_ammunition, 1);
    EXPECT_EQ(core.state.turn.retreat_bound, 2500);
    EXPECT_EQ(core.state.turn.attacked, 1);
}

// A charge that fills up enters the prefire pose with the weapon's sprite;
// a match without that sprite fails the tick with the sprite's own text and
// keeps the charge where it was.
TEST(ProjectileRootTick, AMissingPrefireSpriteFailsTheControlStep) {
    testing::ProjectileMatch f;
    auto& core = *f.core;
    PreparedWeaponRecord weapon;
    weapon.weapon_number = 3;
    core.weapons = {weapon};
    core.actors->slots[0].movement.words[W::kMode] = 104;
    SlotControls& s = core.controls.slots[0];
    s.current_selection = true;
    s.descriptor = 0;
    s.shot_phase = 1;
    s.charge = 65536 - 873;  // full after this tick
    EngineTickPhases phases(f.m.footprints, f.m.captions);
    const std::uint64_t tick = core.actors->tick_counter();
    auto outcome = tick_match(core, {}, 0, phases);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "The prepared match has no pose for match sprite 348.");
    EXPECT_EQ(core.actors->tick_counter(), tick);
    EXPECT_EQ(core.controls.slots[0].charge, 65536 - 873);
    EXPECT_EQ(core.controls.slots[0].shot_phase, 1);
}

// A weapon without a projectile descriptor refuses the launch: the tick
// fails with the weapon side's text and leaves the match unchanged.
TEST(ProjectileRootTick, ALaunchRefusalFailsTheTick) {
    testing::ProjectileMatch f;
    auto& core = *f.core;
    PreparedWeaponRecord weapon;
    weapon.weapon_number = 3;
    core.weapons = {weapon};
    core.actors->slots[0].movement.words[W::kMode] = 105;
    EngineTickPhases phases(f.m.footprints, f.m.captions);
    ReleasingControls controls;
    phases.set_actor_step_services(&controls);
    const std::uint64_t tick = core.actors->tick_counter();
    auto outcome = tick_match(core, {}, 0, phases);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "The selected weapon has no child projectile profile.");
    EXPECT_EQ(core.actors->tick_counter(), tick);
    EXPECT_FALSE(core.controls.slots[0].fired_this_turn);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
