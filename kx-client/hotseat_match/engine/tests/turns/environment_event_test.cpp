#include "kx/client/hotseat_match/engine/turns/environment_event.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_teams;

TEST(EnvironmentEvent, IndicatorEasing) {
    EXPECT_EQ(ease_indicator(0, 600), 524);    // 5 % of 600 is 30: at least 524
    EXPECT_EQ(ease_indicator(0, 20000), 999);  // 5 % of 20000
    EXPECT_EQ(ease_indicator(0, 500), 500);    // within 525: the target
    EXPECT_EQ(ease_indicator(0, 524), 524);
    EXPECT_EQ(ease_indicator(0, 525), 524);
    EXPECT_EQ(ease_indicator(20000, 0), 20000 - 999);
    EXPECT_EQ(ease_indicator(65536, 0), 65536 - 3276);
}

// A slot that qualifies for the idle cue: marked, still, long idle and with
// an indicator value at 0.
void make_idle(MatchCore& core, std::size_t slot) {
    core.controls.slots[slot].mark = 1;
    core.state.indicators[slot].idle_ticks = 250;
}

struct Host : EnvironmentHost {
    std::optional<std::string> fire_error;
    std::optional<bool> ready = true;
    bool add_task = false;
    [[nodiscard]] std::expected<void, std::string> visit_fire_children(EnvironmentWork& work) override {
        if (add_task) {
            SceneEmission emission;
            emission.kind = 2;
            if (auto r = emit_scene_child(work.scene_tasks(), emission, 0, work.journal); !r) return r;
        }
        if (fire_error) return std::unexpected(*fire_error);
        return {};
    }
    std::optional<bool> weapon_ready(const EnvironmentWork&, std::size_t, std::int32_t) override { return ready; }
};

TEST(EnvironmentEvent, IdleCuesAndTheReadyMask) {
    auto core = MatchCore::create(make_teams({3, 2}));
    for (std::size_t s : {0, 1, 2, 8}) make_idle(*core, s);
    core->state.indicators[0].targets = {600, 0};
    core->state.indicators[1].idle_ticks = 249;  // not idle long enough
    core->controls.slots[2].selected_weapon = 0;
    core->controls.slots[8].selected_weapon = 0;
    core->actors->slots[9].movement.words[sim::KelboMovementWords::kVx] = 5;
    make_idle(*core, 9);  // moving

    Host host;
    host.ready = std::nullopt;  // slot 2's and slot 8's weapon has no descriptor
    auto outcome = environment_base_event(*core, {}, true, false, host);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(core->state.indicators[0].values, (std::array<std::int32_t, 2>{524, 0}));
    EXPECT_EQ(core->state.indicators[0].targets, (std::array<std::int32_t, 2>{65536, 65536}));
    EXPECT_EQ(core->state.indicators[1].targets, (std::array<std::int32_t, 2>{}));
    EXPECT_EQ(core->state.ready_mask, 1u);  // slots 2 and 8 qualified but have no descriptor
    ASSERT_EQ(outcome->requests.size(), 3u);
    EXPECT_EQ(outcome->requests[0].owner, 0u);
    EXPECT_EQ(outcome->requests[0].payload, (std::array<std::uint32_t, 4>{20, 20, 8, 1}));
    EXPECT_EQ(outcome->requests[1].owner, 2u);
    EXPECT_EQ(outcome->requests[2].owner, 8u);

    // With descriptors the weapon's busy check decides; the second cue choice.
    for (std::size_t s : {0, 2, 8}) core->state.indicators[s] = IdleIndicator{{0, 0}, {0, 0}, 300};
    host.ready = false;
    outcome = environment_base_event(*core, {}, true, true, host);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(core->state.ready_mask, 1u);
    EXPECT_EQ(outcome->requests[0].payload[1], 8u);
    for (std::size_t s : {0, 2, 8}) core->state.indicators[s] = IdleIndicator{{0, 0}, {0, 0}, 300};
    host.ready = true;
    core->state.idle_cue_mode = 2;  // no idle cues at all
    outcome = environment_base_event(*core, {}, true, true, host);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(core->state.ready_mask, (1u << 0) | (1u << 2) | (1u << 8));
    EXPECT_TRUE(outcome->requests.empty());
}

// The engine's own readiness: a use under way is not ready unless its weapon
// allows a remote second fire, and a weapon whose shot still flies is busy.
TEST(EnvironmentEvent, TheReadyMaskOfTheEngine) {
    auto base = make_teams({2, 2});
    base.weapons.resize(2);
    base.weapons[1].control.stage_control = 2;
    auto core = MatchCore::create(std::move(base));
    struct Case {
        std::int32_t weapon;
        std::uint8_t phase;
        bool remote, busy_shot, other_team_shot;
        bool ready;
    };
    const Case cases[] = {
        {-1, 3, false, false, false, true},                                      // nothing selected
        {7, 0, false, false, false, false},                                      // no prepared descriptor
        {0, 0, false, false, false, true},  {0, 3, false, false, false, false},  // released
        {0, 3, true, false, false, true},    // released, but a remote second fire is allowed
        {0, 1, false, false, false, true},   // charging a weapon of stage 0
        {1, 1, false, false, false, false},  // charging a weapon of stage 2
        {1, 2, true, false, false, true},   {0, 0, false, true, false, false},  // its shot still flies
        {0, 0, false, false, true, true},  // the other team's shot of the same weapon
    };
    for (const Case& c : cases) {
        make_idle(*core, 0);
        core->state.indicators[0] = IdleIndicator{{0, 0}, {0, 0}, 300};
        core->controls.slots[0].selected_weapon = c.weapon;
        core->controls.slots[0].shot_phase = c.phase;
        for (auto& w : core->weapons) w.remote_second_fire = c.remote;
        core->state.projectiles.clear();
        if (c.busy_shot || c.other_team_shot) {
            MatchProjectile shot;
            shot.state = 0;
            shot.weapon = 0;
            shot.owner_team = c.busy_shot ? 1 : 2;
            shot.set(54, -1);  // a plain projectile keeps no world state: busy while it lives
            core->state.projectiles.push_back(shot);
        }
        ASSERT_TRUE(environment_base_event(*core, EnvironmentInputs{}).has_value());
        EXPECT_EQ(core->state.ready_mask & 1u, c.ready ? 1u : 0u) << c.weapon << "/" << int{c.phase};
    }
}

TEST(EnvironmentEvent, EmissionAndSprites) {
    auto core = MatchCore::create(make_teams({1, 1}));
    sim::CommonSpriteRecord sprite;
    sprite.lifetime = 10;
    sprite.age_rate = 10;
    core->state.sprites.push(sprite);
    EmissionRequest emission;
    emission.kind = 1;
    emission.x = 0x50000;
    ASSERT_TRUE(environment_base_event(*core, emission, false, false).has_value());
    EXPECT_EQ(core->state.sprites.count, 0u);
    const auto& children = core->state.environment.scene_tasks.children;
    EXPECT_EQ(children[0].emission[0], 0x50000);
    EXPECT_EQ(children[0].emission[1], 696 << 16);
    ASSERT_EQ(core->state.draw_tasks.address5.size(), 1u);
    EXPECT_EQ(core->state.draw_tasks.address5[0].scene, 1);
}

TEST(EnvironmentEvent, AFailureLeavesTheMatchUnchanged) {
    auto core = MatchCore::create(make_teams({2, 1}));
    make_idle(*core, 0);
    core->state.indicators[0].targets = {20000, 0};
    sim::CommonSpriteRecord sprite;
    sprite.lifetime = 10;
    sprite.age_rate = 10;
    core->state.sprites.push(sprite);
    const MatchState before = core->state;
    const auto registry_live = core->common_registry.live();

    Host failing;
    failing.add_task = true;
    failing.fire_error = "fire children failed";
    EXPECT_EQ(environment_base_event(*core, {1, 0, 0, 0}, true, false, failing).error(), "fire children failed");
    EXPECT_EQ(core->state.environment.scene_tasks.children[0].state, 255);
    EXPECT_EQ(core->state.draw_tasks.address5.size(), before.draw_tasks.address5.size());

    // A refused idle-cue request: the journal is full, so the fire children's
    // scene child, the indicators, the ready mask and the sprites stay as before.
    struct FullJournal : Host {
        [[nodiscard]] std::expected<void, std::string> visit_fire_children(EnvironmentWork& work) override {
            if (auto r = Host::visit_fire_children(work); !r) return r;
            work.journal.exhausted = true;
            return {};
        }
    } full;
    full.add_task = true;
    const auto refused = environment_base_event(*core, {}, true, false, full);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "movement session: invalid match detached request budget");
    EXPECT_EQ(core->state.environment.scene_tasks.children[0].state, 255);
    EXPECT_EQ(core->state.environment.scene_tasks.next_order, before.environment.scene_tasks.next_order);
    EXPECT_EQ(core->state.indicators, before.indicators);
    EXPECT_EQ(core->state.ready_mask, before.ready_mask);
    EXPECT_EQ(core->state.sprites, before.sprites);
    EXPECT_EQ(core->common_registry.live(), registry_live);

    // The same event with cues refused by the match succeeds.
    core->state.idle_cue_mode = 2;
    ASSERT_TRUE(environment_base_event(*core, {}, true, false, full).has_value());
    EXPECT_EQ(core->state.environment.scene_tasks.children[0].state, 0);
    EXPECT_EQ(core->state.indicators[0].values[0], 999);
    EXPECT_EQ(core->state.sprites.count, 0u);
}

// The undo keeps each part only once the event first writes it. Over events
// that write every mix of parts (scene children made, moving and ending,
// sprites present and all expired, idle slots), putting it back gives the
// whole copy taken before the event, and the match then runs on alike.
TEST(EnvironmentEvent, TheUndoPutsBackWhatAWholeCopyHolds) {
    auto core = MatchCore::create(make_teams({3, 2}));
    for (std::size_t s : {0, 1, 8}) make_idle(*core, s);
    core->state.indicators[1].targets = {20000, 0};
    EnvironmentUndo undo;
    std::size_t moved = 0, with_sprites = 0, without_sprites = 0;
    for (int i = 0; i < 120; ++i) {
        if (i == 30 || i == 70) {
            for (std::int32_t k = 0; k < 5; ++k) {
                sim::CommonSpriteRecord sprite;
                sprite.lifetime = 40 + 10 * k;
                sprite.age_rate = 1;
                sprite.vx = k;
                core->state.sprites.push(sprite);
            }
        }
        (core->state.sprites.count != 0 ? with_sprites : without_sprites)++;
        if (scene_children_move(core->state.environment.scene_tasks)) ++moved;
        EnvironmentInputs inputs;
        if (i % 9 == 0) inputs.emission = {1, 0x50000 + i * 0x10000, i, 0};
        inputs.cue_choice = i % 2 == 1;
        const MatchState before = core->state;
        const auto registry_live = core->common_registry.live();
        const auto shared = core->actors->shared;
        ASSERT_TRUE(environment_base_event(*core, inputs, undo).has_value()) << i;
        if (i % 3 != 0) continue;
        // As a failed tick after the event would: the match put back whole.
        undo.put_back(*core);
        core->actors->shared = shared;
        EXPECT_EQ(core->state.environment.scene_tasks, before.environment.scene_tasks) << i;
        EXPECT_EQ(core->state.draw_tasks, before.draw_tasks) << i;
        EXPECT_EQ(core->state.indicators, before.indicators) << i;
        EXPECT_EQ(core->state.ready_mask, before.ready_mask) << i;
        EXPECT_EQ(core->state.sprites, before.sprites) << i;
        EXPECT_EQ(core->common_registry.live(), registry_live) << i;
        ASSERT_TRUE(environment_base_event(*core, inputs, undo).has_value()) << i;
    }
    EXPECT_GT(moved, 10u);
    EXPECT_GT(with_sprites, 10u);
    EXPECT_GT(without_sprites, 10u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
