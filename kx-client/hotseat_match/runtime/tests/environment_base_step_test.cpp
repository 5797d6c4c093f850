// The environment base step: the easing of the four levels, the focus from
// the box of what moves or the interest candidates with their lock,
// smoothing, the fade, the network refusal, and the program's step over the
// sample match through the runtime's ticks.
#include "kx/client/hotseat_match/runtime/environment_base_step.hpp"

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

constexpr std::int32_t px = 65536;

TEST(EnvironmentLevels, EachLevelEasesByItsOwnRule) {
    struct Case {
        const char* what;
        std::int32_t got, want;
    };
    const Case cases[] = {
        {"A just below its target snaps up", ease_level_a(px - 1, 1), px},
        {"A 6553 above snaps down", ease_level_a(6553, 0), 0},
        {"A 6554 above drops 3276", ease_level_a(6554, 0), 6554 - 3276},
        {"B rises a tenth of the distance", ease_level_b(0, true), 6553},
        {"B falls at least 1966", ease_level_b(10000, false), 10000 - 1966},
        {"B closer than its step snaps", ease_level_b(px - 1000, true), px},
        {"D rises 1638", ease_level_d(0, true), 1638},
        {"D stops at its hold", ease_level_d(29000, true), 29491},
        {"D holds", ease_level_d(29491, true), 29491},
        {"D above falls 196", ease_level_d(40000, true), 39804},
        {"D drops at once without its flags", ease_level_d(29491, false), 0},
        {"C rises 655 towards D", ease_level_c(0, 29491), 655},
        {"C falls 196 towards D", ease_level_c(1000, 0), 804},
        {"C stops at D", ease_level_c(29000, 29491), 29491},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(EnvironmentLevels, SmoothingDriftAndFade) {
    // Within 0.2 pixel (13107) either way the focus snaps; beyond it blends.
    struct Snap {
        std::int32_t old, target, next;
    };
    for (const Snap c : {Snap{0, 13106, 13106}, Snap{0, 13107, 13107}, Snap{0, 13108, (13108 * 13107) >> 16},
                         Snap{13107, 0, 0}, Snap{13108, 0, (13108 * 52428) >> 16}, Snap{-5, 13102, 13102},
                         Snap{-6, 13102, (13102 * 13107 - 6 * 52428) >> 16}})
        EXPECT_EQ(smooth_focus(c.old, c.target), c.next) << c.old << " -> " << c.target;
    EXPECT_EQ(smooth_focus(0, 100 * px), (100 * px * std::int64_t{13107}) >> 16);
    EXPECT_EQ(smooth_focus(100 * px, 0), (100 * px * std::int64_t{52428}) >> 16);
    EXPECT_EQ(decay_drift(px), 58982);
    EXPECT_EQ(decay_drift(14000), 0);  // 12599 is below the floor

    FadeState f;
    f.level = 1000;
    step_fade(f);  // 0: out, counted
    EXPECT_EQ(f.level, 0);
    EXPECT_EQ(f.count, 1u);
    f = FadeState{1, px - 1000, 0, 0, false, false};
    step_fade(f);  // 1: in, then held
    EXPECT_EQ(f.level, px);
    EXPECT_EQ(f.state, 2);
    step_fade(f);  // 2 holds
    EXPECT_EQ(f.level, px);
    f = FadeState{1, px - 1000, 0, 0, false, true};
    step_fade(f);  // with the release flag: on to 3
    EXPECT_EQ(f.state, 3);
    f.level = 1966;
    step_fade(f);  // 3: the last step back to 0, counted
    EXPECT_EQ(f.state, 0);
    EXPECT_EQ(f.level, 0);
    EXPECT_EQ(f.count, 1u);
}

struct Step : Rig {
    EnvironmentBaseState state;
    PresentationState presentation;
    std::expected<void, std::string> run(bool live = true, std::optional<std::uint64_t> record = std::nullopt) {
        return environment_base_step(state, presentation, core(), live, record);
    }
    void projectile(std::int32_t x, std::int32_t y) {
        engine::MatchProjectile p;
        p.state = 1;
        p.set(54, -1);  // a weapon's, not a world object
        engine::BallisticBody body = p.body();
        body.x = x;
        body.y = y;
        p.set_body(body);
        core().state.projectiles.push_back(p);
    }
};

TEST(EnvironmentStep, TheBoxOfWhatMovesZoomsAndHoldsTheFocus) {
    Step s;
    s.presentation.environment_view.view_width = 400 * px;
    s.presentation.environment_view.view_height = 300 * px;
    s.projectile(500 * px, 200 * px);
    ASSERT_TRUE(s.run());  // a point: a zero-width box neither zooms nor refuses
    EXPECT_EQ(s.state.zoom, px);
    s.state.focus_x = 500 * px;
    s.state.focus_y = 200 * px;
    s.projectile(900 * px, 200 * px);  // 400 pixels wide over a span of 200
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.state.zoom, px / 2);
    // The focus heads a fifth of the way for the middle of a box too wide
    // to keep within half a span (100 pixels) of it.
    const auto blend = [](std::int64_t old, std::int64_t target) { return (target * 13107 + old * 52428) >> 16; };
    EXPECT_EQ(s.state.focus_x, blend(500 * px, 700 * px));
    EXPECT_EQ(s.state.steps, 2u);
    // A box that fits is kept within half a span: the focus moves only as
    // far as that needs (to 560 for a box from 500 to 660).
    s.core().state.projectiles.back().state = engine::MatchProjectile::kEmpty;
    s.projectile(660 * px, 200 * px);
    s.state.focus_x = 300 * px;
    s.presentation.environment_view.view_width = 400 * px;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.state.focus_x, blend(300 * px, 560 * px));
}

TEST(EnvironmentStep, ARecentCandidateIsNotOvertakenFromBelow) {
    Step s;  // no kelbo is active yet, so the followed candidate is absent
    ASSERT_FALSE(s.core().state.turn.active());
    s.state.candidates[2] = InterestCandidate{true, InterestBox{10 * px, 5 * px, 10 * px, 5 * px}};
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.state.chosen, 2u);
    // Candidate 2 goes; candidate 5 waits out the 50 counts of the lock.
    s.state.candidates[2].present = false;
    s.state.candidates[5] = InterestCandidate{true, InterestBox{700 * px, 5 * px, 700 * px, 5 * px}};
    s.presentation.outer_counter = 49;
    const std::int32_t held = s.state.focus_x;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.state.chosen, 2u);
    EXPECT_EQ(s.state.focus_x, held);
    s.presentation.outer_counter = 50;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.state.chosen, 5u);
    // A higher-priority candidate takes over at once.
    s.state.candidates[1] = InterestCandidate{true, InterestBox{0, 0, 0, 0}};
    s.presentation.outer_counter = 51;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.state.chosen, 1u);
}

TEST(EnvironmentStep, HoldLevelsAndRefusals) {
    Step s;
    s.presentation.environment_view.level_a_target = 0;
    s.state.levels = {20000, 0, 0, 0};
    s.state.hold = 2;
    s.state.fade = FadeState{1, 0, 0, 3, false, false};
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.state.levels[0], 20000);  // held: level A waits
    EXPECT_EQ(s.state.hold, 1u);
    EXPECT_EQ(s.state.fade.level, 0);  // and the fade with it
    ASSERT_TRUE(s.run(false));         // recorded playback: level A and the hold stay, the fade runs
    EXPECT_EQ(s.state.levels[0], 20000);
    EXPECT_EQ(s.state.hold, 1u);
    EXPECT_EQ(s.state.fade.level, 1966);
    EXPECT_EQ(s.state.fade.countdown, 2u);

    const EnvironmentBaseState before = s.state;
    s.presentation.network_match = true;
    EXPECT_EQ(s.run().error(), "The original local-player camera identity is not bound for this session context.");
    EXPECT_EQ(s.state, before);
}

TEST(EnvironmentStep, TheProgramsStepFollowsTheActiveKelboThroughTheTicks) {
    RuntimeServices services;
    auto owned = std::make_unique<EngineEnvironmentStep>();
    EngineEnvironmentStep* step = owned.get();
    services.environment = std::move(owned);
    services.presentation =
        [](const engine::MatchCore&,
           const resources::PreparedMatchResources&) -> std::expected<std::unique_ptr<MatchPresentation>, std::string> {
        return std::make_unique<LabelPresentation>();
    };
    auto built = NormalHotseatRuntime::new_reusing(std::make_unique<preparation::EngineMatchRuntime>(sample_start()),
                                                   sample_start()->resources, std::move(services));
    ASSERT_TRUE(built);
    NormalHotseatRuntime& rt = **built;
    for (int i = 0; i < 400 && !(rt.core().state.turn.phase == 1 && rt.core().state.turn.active()); ++i)
        ASSERT_TRUE(rt.step_tick(true).value());
    const auto owner = rt.core().state.turn.active();
    ASSERT_TRUE(owner);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(rt.step_tick(true).value());
    const auto& kelbo = rt.core().actors->slots[sim::actor_slot(owner->team, owner->kelbo)].movement.words;
    EXPECT_EQ(step->state().chosen, 0u);
    EXPECT_EQ(step->state().focus_x, static_cast<std::int32_t>(kelbo[sim::KelboMovementWords::kX]));
    EXPECT_GT(step->state().steps, 60u);
    EXPECT_EQ(step->state().steps, rt.presentation().step_count);
}

// What the program's step tells the camera it follows is what a fresh
// `camera_subject` finds in the match it leaves: the active kelbo, then the
// box of a weapon's projectile, then the kelbo again once it is gone; a
// held one and a world object never make the box.
TEST(EnvironmentStep, TheProgramsStepPublishesTheSubjectOfTheMatchItLeaves) {
    Step s;
    for (int i = 0; i < 400 && !s.core().state.turn.active(); ++i) ASSERT_TRUE(s.rt().step_tick(false).value());
    ASSERT_TRUE(s.core().state.turn.active());
    EngineEnvironmentStep step;
    const auto published = [&] {
        EXPECT_TRUE(step.step(s.presentation, s.core(), true, std::nullopt));
        EXPECT_EQ(s.presentation.camera_subject, camera_subject(s.core()));
        return s.presentation.camera_subject;
    };
    const std::uint64_t kelbo = published();
    EXPECT_NE(kelbo, kMovingBoxSubject);
    s.projectile(500 * px, 200 * px);
    s.core().state.projectiles.back().hold[0] = 1;
    s.projectile(520 * px, 200 * px);
    s.core().state.projectiles.back().set(54, 3);  // a world object
    EXPECT_EQ(published(), kelbo);
    s.projectile(540 * px, 200 * px);
    EXPECT_EQ(published(), kMovingBoxSubject);
    s.core().state.projectiles.back().state = engine::MatchProjectile::kEmpty;
    EXPECT_EQ(published(), kelbo);
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
