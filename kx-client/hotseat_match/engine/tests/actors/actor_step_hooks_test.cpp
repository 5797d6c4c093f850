// The actor pass's hooks into the rope host, the player controls, the
// terrain staging and the presentation, watched through a recording host.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/actors/actor_step.hpp"
#include "kx/sim/provider_phase.hpp"
#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// Answers the actor pass from values that a test sets and records the calls it gets. The records
// build up over ticks, so a test that ticks more than once must clear them or compare the last
// entry.
class RecordingHost : public ActorStepHost {
public:
    PendingTerrain pending_terrain(TickWork&) override { return pending; }
    [[nodiscard]] std::expected<TerrainPlanes, std::string> stage_terrain_edits(TickWork& work) override {
        ++staged_calls;
        // The call is counted before the test, so stage_ok_calls is compared with the total since
        // the host was made and not with the calls of one tick.
        if (stage_text && staged_calls > stage_ok_calls) return std::unexpected(*stage_text);
        return work.core.terrain;
    }
    [[nodiscard]] std::expected<TerrainPlanes, std::string> apply_terrain_change(TickWork& work) override {
        ++applied_calls;
        // Without planted planes the terrain is handed back unchanged, so a test can count calls
        // without altering the ground.
        if (applied_planes) return *applied_planes;
        return work.core.terrain;
    }
    [[nodiscard]] std::expected<TerrainPlanes, std::string> staged_terrain_mask(TickWork& work) override {
        ++mask_calls;
        if (mask_planes) return *mask_planes;
        return work.core.terrain;
    }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> world_physics(TickWork& work,
                                                                               sim::ActorTable&) override {
        // This is how a test sets the clock that the observations are taken from.
        work.context.milliseconds = milliseconds;
        return {};
    }
    [[nodiscard]] std::expected<std::size_t, sim::MovementSessionError> journal_fall_sprites(TickWork&, RequestJournal&,
                                                                                             bool final) override {
        // Recorded before the planted error is returned, so failing calls are listed too.
        finals.push_back(final);
        if (sprite_error) return std::unexpected(*sprite_error);
        return 0;
    }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> actor_prefix(
        TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain) override {
        // The real prefix runs first and the test's change is laid over its result. Made before
        // the tick, the change could be overwritten by the prefix.
        auto r = ActorStepHost::actor_prefix(work, table, slot, terrain);
        if (r && after_prefix) after_prefix(table.slots[slot]);
        return r;
    }
    // Rope and aim poses are left to the synchronous visits.
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> visit_synchronous_actors(
        TickWork&, sim::ActorTable&, std::size_t, const sim::MovementTerrain&) override {
        return finish_in_visits;
    }
    std::uint32_t observation_flag(TickWork&, std::size_t team) override { return team_flags[team]; }
    RopeSmoothing* rope_smoothing(TickWork&, std::size_t slot) override { return &smoothing[slot]; }
    std::int32_t control_value(TickWork&, std::size_t) override { return control; }
    void count_idle_tick(TickWork&, std::size_t slot) override { ++idle[slot]; }
    std::optional<std::size_t> idle_weapon_decision(TickWork&, std::size_t slot, std::uint32_t,
                                                    bool standing_still) override {
        decisions.push_back({slot, standing_still});
        return idle_record;
    }
    bool weapon_has_rope(TickWork&, std::size_t record) override { return record == rope_record; }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> rope_idle_weapon_draw(TickWork&, sim::ActorTable&,
                                                                                       std::size_t,
                                                                                       std::size_t record) override {
        // Both kinds of draw share one list, 'r' for the rope and 'c' for the controls, so a test
        // sees which was taken and in what order.
        draws.push_back({'r', record});
        return {};
    }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> controls_idle_weapon_draw(
        TickWork&, sim::ActorTable& table, std::size_t slot, std::size_t record) override {
        draws.push_back({'c', record});
        if (draw_error) return std::unexpected(*draw_error);
        // Replaces the whole movement record, which is how tests plant a mode or pose in the
        // middle of the pass. It works only if idle_record names a weapon that is not rope_record;
        // otherwise this draw is not reached.
        if (pose_after_draw) table.slots[slot].movement = *pose_after_draw;
        return {};
    }
    bool aim_provider_allowed(TickWork&, std::uint32_t provider, std::int32_t) override {
        return provider == allowed_provider;
    }
    RopeSlot rope_slot(TickWork&, const sim::ActorTable&, std::size_t) override { return rope; }
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> rope_flight(TickWork&, sim::ActorTable&,
                                                                             std::size_t slot,
                                                                             const sim::MovementTerrain&) override {
        flights.push_back(slot);
        return flight_changes_landscape;
    }
    [[nodiscard]] std::expected<DrowningOutcome, std::string> check_actor_drowning(TickWork& work,
                                                                                   sim::ActorTable& table,
                                                                                   std::size_t slot) override {
        // The three seen_ values are a snapshot taken on entry to the drowning check, and each
        // later actor overwrites it. Tests that read them use a single actor.
        seen_landscape_changed = work.context.landscape_changed;
        seen_fault_label = work.journal.fault_label;
        seen_pose = sim::current_pose(table.slots[slot].movement);
        if (outcome) return *outcome;
        // Without a planted outcome the real check decides.
        return ActorStepHost::check_actor_drowning(work, table, slot);
    }
    [[nodiscard]] std::expected<void, std::string> actor_footprint_contacts(TickWork&, sim::ActorTable&,
                                                                            std::size_t) override {
        if (contacts_text) return std::unexpected(*contacts_text);
        return {};
    }
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> ordinary_death(TickWork&, sim::ActorTable&,
                                                                                std::size_t,
                                                                                const sim::MovementTerrain&) override {
        // The sense is turned round: a dying actor is reported as false.
        return !dying;
    }
    std::optional<std::size_t> death_effects_owner(TickWork&) override { return owner; }
    [[nodiscard]] std::expected<void, std::string> visit_fire_children(TickWork&, sim::ActorTable&, std::size_t slot,
                                                                       const TerrainPlanes* staged) override {
        // Keeps only whether staged planes were passed, not their contents.
        fire_visits.push_back({slot, staged != nullptr});
        if (fire_text) return std::unexpected(*fire_text);
        return {};
    }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> consume_pending_ammunition(TickWork&,
                                                                                            std::size_t slot) override {
        consumed.push_back(slot);
        return {};
    }
    void reset_control_records(TickWork& work, std::size_t slot, std::uint32_t mode) override {
        resets.push_back({slot, mode});
        // The base reset still runs, so a test can look at the control records as well as at the
        // call.
        ActorStepHost::reset_control_records(work, slot, mode);
    }
    std::optional<sim::PreparedControl> take_presented_actor(TickWork&, std::size_t slot) override {
        taken.push_back(slot);
        // Hands out the same earlier record on every call, for whichever slot is asked.
        return earlier;
    }
    void update_camera_regions(TickWork&, std::size_t slot, const sim::PreparedControl&,
                               const sim::PreparedControl&) override {
        camera_updates.push_back(slot);
    }

    // An empty optional leaves the matching hook at its ordinary answer; a filled one forces the
    // outcome or the failure.
    std::optional<DrowningOutcome> outcome;
    std::optional<std::string> contacts_text, fire_text;
    bool dying = false;
    std::optional<std::size_t> owner;
    std::vector<std::pair<std::size_t, bool>> fire_visits;
    std::vector<std::size_t> consumed;
    std::vector<std::pair<std::size_t, std::uint32_t>> resets;
    std::function<void(sim::PreparedControl&)> after_prefix;
    bool finish_in_visits = false;
    PendingTerrain pending;
    std::optional<std::string> stage_text;
    int stage_ok_calls = 0;  // staging calls that succeed before stage_text is reported
    std::optional<TerrainPlanes> applied_planes, mask_planes;
    int staged_calls = 0, applied_calls = 0, mask_calls = 0;
    std::int64_t milliseconds = 0;
    std::vector<bool> finals;
    std::optional<sim::MovementSessionError> sprite_error;
    std::array<std::uint32_t, 6> team_flags{};
    std::array<RopeSmoothing, sim::kActorSlots> smoothing{};
    std::int32_t control = 0;
    // Counts over the host's whole life, not for one tick.
    std::array<int, sim::kActorSlots> idle{};
    std::optional<std::size_t> idle_record;
    // Matches none of the records the tests name, so a draw goes to the controls until a test says
    // otherwise.
    std::size_t rope_record = 99;
    std::vector<std::pair<std::size_t, bool>> decisions;
    std::vector<std::pair<char, std::size_t>> draws;
    std::optional<sim::MovementSessionError> draw_error;
    std::optional<sim::KelboMovementWords> pose_after_draw;
    std::uint32_t allowed_provider = 0xFFFF'FFFF;
    RopeSlot rope;
    std::vector<std::size_t> flights;
    bool flight_changes_landscape = false;
    bool seen_landscape_changed = false;
    std::optional<std::string> seen_fault_label;
    sim::PoseRecord seen_pose;
    std::optional<sim::PreparedControl> earlier;
    std::vector<std::size_t> taken, camera_updates;
};

// Gives each class the same mask, so results do not depend on an actor's footprint class.
sim::KelboFootprints footprints(const testkit::KelboFootprint& foot) {
    sim::KelboFootprints f;
    for (auto& m : f.by_class) m = foot.mask();
    return f;
}

// A floor at row 100 with kelbo standing on it.
std::unique_ptr<MatchCore> floor_core(std::initializer_list<std::size_t> slots) {
    PreparedHotseatStart start;
    start.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*start.actors);
    auto& shared = start.actors->shared;
    // The waterline lies 90 rows below the top of the floor, so a kelbo standing on it is well
    // clear of the water.
    shared[sim::shared_word::kWaterline] = 190;
    shared[sim::shared_word::kRegistryForce] = 0x6000;
    shared[sim::shared_word::kMatchRandom] = 7;
    shared[sim::shared_word::kMatchFlags] = 1;
    start.team_count = 2;
    // Place and team follow from the slot. Slot 9 stands at x = 20 + 10 * 9 = 110 and is member 9
    // % 8 + 1 = 2 of team 9 / 8 + 1 = 2.
    for (auto slot : slots)
        start.actors->slots[slot] =
            testkit::spawned_kelbo(static_cast<std::int32_t>(20 + 10 * slot), 94,
                                   static_cast<std::uint32_t>(slot / 8 + 1), static_cast<std::uint32_t>(slot % 8 + 1));
    // Only teams 1 and 2 exist, so a test may use slots 0 to 15.
    for (std::uint8_t t = 1; t <= 2; ++t) start.teams.push_back(TeamRecord{"Team", {}, t, {}});
    start.weapons.push_back(PreparedWeaponRecord{1, PreparedWeaponRecord::kRopeOnlyKind});
    TerrainPlanes planes = TerrainPlanes::blank(240, 200);
    // Rows 100 to 199 are solid over the whole width, and there is nothing above them.
    for (std::int32_t y = 100; y < 200; ++y)
        for (std::int32_t x = 0; x < 240; ++x) planes.set_solid(x, y, true);
    start.terrain = std::move(planes);
    return MatchCore::create(std::move(start));
}

// One host and one set of phases serve every tick of a test, even when it makes a new core. foot
// and host are declared before phases because phases is built from them.
struct HooksFixture : ::testing::Test {
    testkit::KelboFootprint foot;
    RecordingHost host;
    MovementTickPhases phases{footprints(foot), &host};

    // Runs a tick without any input, so what happens comes from the core and the host alone.
    [[nodiscard]] std::expected<TickOutcome, std::string> tick(MatchCore& core) {
        return tick_match(core, {}, 0, phases);
    }
};

// The expected figures fit (value * 0xCCCC >> 16) + (control * 0x3333 >> 16) for the value and
// (weight * 0xCCCC >> 16) + 0x3333 for the weight. In the first row that is 0xCCCC - 0x3333 =
// 0x9999, and 0 + 0x3333. The rows at the ends of the 32-bit range need products wider than 32
// bits.
TEST(RopeSmoothing, ExactArithmetic) {
    struct Case {
        RopeSmoothing in;
        std::int32_t control;
        std::int32_t value, weight;
    };
    const Case cases[] = {
        {{1, 1, 0x10000, 0}, -0x10000, 0x9999, 0x3333},
        {{1, 1, -1, -1}, 0, -1, 0x3332},  // arithmetic shifts round down, not towards zero
        {{1, 1, 0, 0x10000}, 0x10000, 0x3333, 0xFFFF},
        {{1, 1, INT32_MAX, INT32_MAX}, INT32_MAX, 0x7FFF7FFE, 0x66663332},
        {{1, 1, INT32_MIN, INT32_MIN}, INT32_MIN, -0x7FFF8000, -0x6665CCCD},
    };
    for (const auto& c : cases) {
        const auto out = smooth_rope_control(c.in, c.control);
        EXPECT_EQ(out.value, c.value) << c.in.value << " " << c.control;
        EXPECT_EQ(out.weight, c.weight) << c.in.weight;
    }
}

TEST(CameraRegions, ModeExclusions) {
    sim::PreparedControl c = testkit::spawned_kelbo(20, 94, 1, 1);
    for (std::uint32_t mode = 100; mode <= 132; ++mode) {
        c.movement.words[W::kMode] = mode;
        c.movement.words[W::kVx] = 0;
        // These modes are left out whether the kelbo moves or not.
        const bool fixed = (mode >= 101 && mode <= 113) || mode == 115 || mode == 129 || mode == 130;
        // These are left out only at rest, so a speed of 0x100 in the second half of the loop
        // brings them back.
        const bool resting_excluded = mode == 120 || mode == 121 || mode == 127 || mode == 128;
        EXPECT_EQ(counts_for_camera_regions(c), !fixed && !resting_excluded) << mode;
        c.movement.words[W::kVx] = 0x100;
        EXPECT_EQ(counts_for_camera_regions(c), !fixed) << mode;
    }
}

// The kelbo in the core stays as floor_core made it; the rope mode is planted in the earlier
// record only, so it is that record whose motion decides.
TEST_F(HooksFixture, AKelboInRopeModeUpdatesTheCameraRegionsOnlyWhileMoving) {
    auto core = floor_core({3});
    sim::PreparedControl earlier = core->actors->slots[3];
    earlier.movement.words[W::kMode] = 120;
    // The motion words are all cleared, so that the record counts as resting.
    for (auto w : {W::kVy, W::kVx, W::kInWater, W::kFurtherMotion, W::kGravityActing}) earlier.movement.words[w] = 0;
    host.earlier = earlier;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    // The earlier record is taken even when no camera update follows.
    EXPECT_EQ(host.taken, std::vector<std::size_t>{3});
    EXPECT_TRUE(host.camera_updates.empty());

    // A change in one word, the vertical speed, is enough to count as moving.
    host.earlier->movement.words[W::kVy] = 0x2000;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(host.camera_updates, std::vector<std::size_t>{3});

    // Without an earlier record nothing is updated.
    host.earlier.reset();
    host.camera_updates.clear();
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_TRUE(host.camera_updates.empty());
}

// Slots 0 and 1 belong to the first team and slot 9 to the second, which has index 1 in
// team_flags. The three slots stand for the plain case, a kelbo without health and a team with its
// flag set.
TEST_F(HooksFixture, ObservationsFollowTheTeamFlagAndTheHealthBinding) {
    auto core = floor_core({0, 1, 9});
    core->actors->slots[1].binding.health = 0;
    core->actors->slots[9].aux[3] = 77;
    core->actors->slots[0].aux[3] = 5;
    host.team_flags[1] = 1;
    // -2999 / 1000 gives -2 in integer division; rounding down would give -3.
    host.milliseconds = -2999;  // truncates towards zero
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    const auto& report = phases.report();
    EXPECT_EQ(report.seconds[0], -2);
    EXPECT_EQ(report.seconds[1], 0);  // no health
    EXPECT_EQ(report.seconds[9], 0);  // its team's flag is set
    EXPECT_EQ(report.word_1115[0], 5u);
    // The flag holds back the seconds but not this word, which comes from aux[3].
    EXPECT_EQ(report.word_1115[9], 77u);

    host.team_flags[1] = 0;
    host.milliseconds = 61'500;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    // 61500 ms gives 61 whole seconds once the flag is cleared, which shows that the zero above
    // came from the flag.
    EXPECT_EQ(phases.report().seconds[9], 61);
}

TEST_F(HooksFixture, SmoothingRunsOnlyWithBothRopeWords) {
    auto core = floor_core({2, 4});
    host.smoothing[2] = {1, 2, 0x10000, 0};
    // Same figures as slot 2 except that the second rope word is 0, so this slot must keep its
    // value and weight.
    host.smoothing[4] = {1, 0, 0x10000, 0};
    host.control = -0x10000;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    // As in the first row of ExactArithmetic, 0xCCCC - 0x3333 = 0x9999.
    EXPECT_EQ(host.smoothing[2].value, 0x9999);
    EXPECT_EQ(host.smoothing[2].weight, 0x3333);
    EXPECT_EQ(host.smoothing[4].value, 0x10000);
    EXPECT_EQ(host.smoothing[4].weight, 0);
}

TEST_F(HooksFixture, IdleWeaponDrawGoesToTheRopeOrTheControls) {
    auto core = floor_core({5});
    host.idle_record = 3;
    // The weapon named by the idle decision is the one with a rope, so the draw goes to the rope.
    host.rope_record = 3;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    ASSERT_EQ(host.decisions.size(), 1u);
    EXPECT_EQ(host.decisions[0].first, 5u);
    EXPECT_EQ(host.draws, (std::vector<std::pair<char, std::size_t>>{{'r', 3}}));

    // The same weapon no longer counts as a rope weapon, and the draw goes to the controls.
    host.rope_record = 99;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(host.draws.back(), (std::pair<char, std::size_t>{'c', 3}));

    // No weapon named: no draw.
    host.idle_record.reset();
    host.draws.clear();
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_TRUE(host.draws.empty());

    // A failing draw fails the tick and leaves the table.
    host.idle_record = 3;
    // rope_record is still 99, so the draw reaches the controls hook, the one that returns
    // draw_error.
    host.draw_error = sim::MovementSessionError::bounds("idle weapon pose");
    const sim::ActorTable before = *core->actors;
    auto failed = tick(*core);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "movement session: invalid idle weapon pose");
    // Compares the whole table byte by byte: a tick that fails late must not leave part of its
    // work behind.
    EXPECT_EQ(std::memcmp(&before, core->actors.get(), sizeof(sim::ActorTable)), 0);
}

TEST_F(HooksFixture, IdleTicksCountAKelboHeldStill) {
    auto core = floor_core({6});
    // Builds a hook that clears the other motion words and the two aux words, so only the lock and
    // the sideways speed differ between the cases.
    auto hold = [](std::uint32_t lock, std::uint32_t vx) {
        return [=](sim::PreparedControl& c) {
            for (auto w : {W::kVy, W::kInWater, W::kFurtherMotion, W::kGravityActing}) c.movement.words[w] = 0;
            c.movement.words[W::kVx] = vx;
            c.movement.words[W::kContinuationLock] = lock;
            c.aux[0] = c.aux[2] = 0;
        };
    };
    // Set here, as in the other tests that plant a pose or a hold, so the synchronous visits
    // answer true for the actor.
    host.finish_in_visits = true;
    host.after_prefix = hold(1, 0);
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    ASSERT_EQ(host.decisions.size(), 1u);
    EXPECT_EQ(host.idle[6], 1);
    EXPECT_TRUE(host.decisions[0].second);

    // Each case breaks one condition: first the lock is missing, then the kelbo moves sideways.
    for (auto still : {hold(0, 0), hold(1, 0x100)}) {
        host.after_prefix = still;
        host.decisions.clear();
        {
            auto r = tick(*core);
            ASSERT_TRUE(r) << r.error();
        }
        // The count is still the 1 from the first tick, since the host does not reset it.
        EXPECT_EQ(host.idle[6], 1);
        EXPECT_FALSE(host.decisions[0].second);
    }
}

// The aim phase starts at 5 and becomes the control value, 42, only if the mode, the stopped pose
// and the provider all allow it. The first row meets all three conditions and each later row
// breaks one.
TEST_F(HooksFixture, AimWordTakesTheControlValueUnderAnAllowedProvider) {
    struct Case {
        std::uint32_t mode, rate, provider;
        std::uint32_t phase_after;
    };
    const Case cases[] = {
        {103, 0, 9, 42},  // taken
        {103, 1, 9, 5},   // the pose is running
        {103, 0, 8, 5},   // provider refused
        {101, 0, 9, 5},   // not aiming
    };
    for (const auto& c : cases) {
        auto core = floor_core({1});
        sim::KelboMovementWords words = core->actors->slots[1].movement;
        words.words[W::kMode] = c.mode;
        // The provider and rate come from the row; the phase of 5 is what a refused case must
        // still show.
        sim::set_current_pose(words, sim::PoseRecord{5, c.provider, c.rate, 0, 0});
        host.pose_after_draw = words;
        // Names a weapon only so that the controls draw runs and plants the words. The rest of the
        // pass then sees them in the same tick.
        host.idle_record = 0;
        host.allowed_provider = 9;
        host.control = 42;
        host.finish_in_visits = true;
        {
            auto r = tick(*core);
            ASSERT_TRUE(r) << r.error();
        }
        // The pose is read from the snapshot at the drowning check, which comes after the aim
        // step.
        EXPECT_EQ(host.seen_pose.phase, c.phase_after) << c.mode << " " << c.rate << " " << c.provider;
    }
}

// Three ticks with changes between them: a standing kelbo does not fly, rope mode flies with its
// entry flag, rope flag and weapon record, and an entry tail is enough in another mode.
TEST_F(HooksFixture, RopeFlightRunsInRopeModeOrWithAnEntryTail) {
    auto core = floor_core({7});
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_TRUE(host.flights.empty());

    // Rope mode with its flag, entry word and weapon record.
    sim::KelboMovementWords words = core->actors->slots[7].movement;
    words.words[W::kMode] = 120;
    words.words[W::kEntryFlag] = 1;
    host.pose_after_draw = words;
    host.idle_record = 0;
    // The rope flag is set and the weapon record is there.
    host.rope = {1, true};
    host.flight_changes_landscape = true;
    host.finish_in_visits = true;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(host.flights, std::vector<std::size_t>{7});
    // The true returned by the flight has reached the tick's context by the time of the drowning
    // check.
    EXPECT_TRUE(host.seen_landscape_changed);

    // Without the weapon record it does not fly; an entry tail alone does.
    // (Rope mode is left to the rope host from here, so every case starts afresh.)
    host.flights.clear();
    // Only the weapon record is taken away; mode, entry flag and rope flag stay as they were.
    host.rope = {1, false};
    core = floor_core({7});
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_TRUE(host.flights.empty());
    // Leaves rope mode while the weapon record is still missing, so the entry tail alone brings
    // the flight about.
    words.words[W::kMode] = 101;
    words.words[W::kEntryTail] = 1;
    host.pose_after_draw = words;
    host.flight_changes_landscape = false;
    core = floor_core({7});
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(host.flights, std::vector<std::size_t>{7});
    EXPECT_FALSE(host.seen_landscape_changed);
}

// Goes through the two pending marks on one host. The first stages the edits once for the tick;
// the second also applies the change for each actor. The call counts run on from tick to tick.
TEST_F(HooksFixture, PendingTerrainIsStagedAndChecked) {
    auto core = floor_core({0, 9});
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(host.staged_calls, 0);
    EXPECT_EQ(host.applied_calls, 0);

    host.pending = {true, false};
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(host.staged_calls, 1);
    EXPECT_EQ(host.applied_calls, 0);

    host.pending = {false, true};
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    // One more than before: this tick staged once, however many actors it stepped.
    EXPECT_EQ(host.staged_calls, 2);
    EXPECT_EQ(host.applied_calls, 2);  // once for each actor

    // stage_ok_calls is 0, so the next staging call fails. The tick reports its own label and not
    // the host's text.
    host.stage_text = "no room for the stamps";
    auto staged = tick(*core);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error(), "movement session: invalid physical current terrain");
    host.stage_text.reset();

    // The core's terrain has 200 rows. Planes of 150 would let row lookups run past their end, so
    // the pass must refuse them; the width is kept equal so that only the rows differ.
    TerrainPlanes short_planes = TerrainPlanes::blank(240, 150);
    host.applied_planes = short_planes;
    auto rows = tick(*core);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error(), "movement session: invalid actor current terrain rows");
}

TEST_F(HooksFixture, TheActorMovesOverTheStagedTerrain) {
    // With the floor gone from the staged planes the kelbo's own step finds
    // no ground under it.
    auto solid = floor_core({3});
    auto open = floor_core({3});
    // Runs before anything is pending, so this core steps over its own floor and gives the record
    // to compare with.
    ASSERT_TRUE(tick(*solid));
    host.pending = {false, true};
    host.applied_planes = TerrainPlanes::blank(240, 200);
    ASSERT_TRUE(tick(*open));
    // Both cores started alike and differ only in the applied planes, so a difference in the
    // movement words comes from the terrain.
    EXPECT_NE(std::memcmp(&solid->actors->slots[3].movement, &open->actors->slots[3].movement,
                          sizeof(sim::KelboMovementWords)),
              0);
}

// Plants rope mode through the draw hook with the applied change pending, which makes the pass ask
// for the staged mask. The first tick accepts a mask of full height, the second must refuse a
// shorter one.
TEST_F(HooksFixture, PostFlightTerrainMustKeepItsRows) {
    auto core = floor_core({7});
    sim::KelboMovementWords words = core->actors->slots[7].movement;
    words.words[W::kMode] = 120;
    words.words[W::kEntryFlag] = 1;
    host.pose_after_draw = words;
    host.idle_record = 0;
    host.rope = {0, true};
    host.pending = {false, true};
    host.finish_in_visits = true;
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(host.mask_calls, 1);
    EXPECT_TRUE(host.flights.empty());  // the rope flag is not set

    // 100 rows against the core's 200, with the same width.
    host.mask_planes = TerrainPlanes::blank(240, 100);
    // A new core, so the second tick starts from the same standing kelbo as the first.
    core = floor_core({7});
    auto failed = tick(*core);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "movement session: invalid post-prefix actor terrain");
}

// An error that names a label passes that label on, while one without a label gets a fixed text.
// The tick itself succeeds in both cases.
TEST_F(HooksFixture, FallSpriteFailuresLeaveAFaultLabelAndTheTickGoesOn) {
    struct Case {
        sim::MovementSessionError error;
        std::string label;
    };
    const Case cases[] = {
        {sim::MovementSessionError::bounds("fall sprite resource"), "fall sprite resource"},
        {sim::MovementSessionError{sim::MovementSessionError::TickExhausted{}}, "match fall sprite request pair"},
    };
    for (const auto& c : cases) {
        auto core = floor_core({0});
        host.sprite_error = c.error;
        {
            auto r = tick(*core);
            ASSERT_TRUE(r) << r.error();
        }
        // Read from the journal at the drowning check, so the label is in place before the actor's
        // step is over.
        EXPECT_EQ(host.seen_fault_label, c.label);
    }
    host.sprite_error.reset();
    auto core = floor_core({0});
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    // With the error gone a new core shows no label, so nothing is carried over from the failed
    // calls.
    EXPECT_FALSE(host.seen_fault_label);
    EXPECT_FALSE(host.finals.empty());
    // The list covers the failing ticks as well, and none of their calls was marked as final.
    for (bool final : host.finals) EXPECT_FALSE(final);
}

// Drowning is forced through the host, so the modes alone differ between the rounds. Ammunition is
// consumed and the controls are reset in each of them, but the reset clears the control byte only
// in mode 101.
TEST_F(HooksFixture, ADrowningKelboSettlesItsAmmunitionAndResetsItsControls) {
    for (std::uint32_t mode : {101u, 110u, 113u}) {
        auto core = floor_core({4});
        // A value other than 0, so that a cleared byte can be told from one left alone.
        core->controls.slots[4].control_byte = 0x7F;
        host.consumed.clear();
        host.resets.clear();
        host.outcome = DrowningOutcome::Drowning;
        // The mode is set after the prefix, so it is the one handed on to the reset.
        host.after_prefix = [mode](sim::PreparedControl& c) { c.movement.words[W::kMode] = mode; };
        auto outcome = tick(*core);
        ASSERT_TRUE(outcome) << outcome.error();
        // A drowning kelbo does not count as stepped, though its tick succeeds.
        EXPECT_EQ(outcome->stepped_slots, 0u);
        EXPECT_EQ(host.consumed, std::vector<std::size_t>{4});
        EXPECT_EQ(host.resets, (std::vector<std::pair<std::size_t, std::uint32_t>>{{4, mode}}));
        EXPECT_EQ(core->controls.slots[4].control_byte, mode == 101 ? 0 : 0x7F) << mode;
    }
}

// Both kelbo are dying, but only the owner of the death effects visits fire children. The test
// then follows the staged terrain and the two failures on this path.
TEST_F(HooksFixture, TheDeathEffectsOwnerVisitsItsFireChildren) {
    auto core = floor_core({1, 2});
    host.dying = true;
    host.owner = 2;
    {
        auto outcome = tick(*core);
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->stepped_slots, 0u);  // both are dying
    }
    // Nothing is pending, so no staged planes are passed. Slot 1 does not appear because it is not
    // the owner.
    EXPECT_EQ(host.fire_visits, (std::vector<std::pair<std::size_t, bool>>{{2, false}}));

    host.pending = {true, false};
    {
        auto r = tick(*core);
        ASSERT_TRUE(r) << r.error();
    }
    // With edits pending the visit is given the staged planes.
    EXPECT_EQ(host.fire_visits.back(), (std::pair<std::size_t, bool>{2, true}));

    host.fire_text = "The fire has nowhere to go.";
    auto failed = tick(*core);
    ASSERT_FALSE(failed);
    // The host's text comes through unchanged, without a label in front.
    EXPECT_EQ(failed.error(), "The fire has nowhere to go.");
    host.fire_text.reset();

    // The world phase stages first; the dying kelbo's staging fails.
    host.stage_text = "no room";
    // staged_calls counts the ticks before this one too, so adding 1 lets exactly one more call
    // succeed: the world phase's. The next one, for the dying kelbo, then fails.
    host.stage_ok_calls = host.staged_calls + 1;
    auto staged = tick(*core);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error(), "movement session: invalid ordinary death current terrain");
}

// The text must reach the caller as the host gave it, without the "movement session" prefix that
// session errors carry.
TEST_F(HooksFixture, FailingFootprintContactsReportTheirOwnText) {
    auto core = floor_core({0});
    host.contacts_text = "The footprint of the actor is unavailable.";
    auto failed = tick(*core);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "The footprint of the actor is unavailable.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
