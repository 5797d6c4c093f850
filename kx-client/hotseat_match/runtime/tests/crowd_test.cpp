// The crowd's steps and its catch-up, compared with single stepping.
#include "kx/client/hotseat_match/runtime/crowd.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace kx::client::hotseat_match::runtime {
namespace {

// The model and the three values that have to survive between calls. The context is rebuilt for
// each call, and what the step leaves in pending, counter and diagnostic shows up here afterwards.
struct CrowdRun {
    CrowdModel model;
    std::uint64_t pending = 0;
    std::uint32_t counter = 0;
    std::optional<std::string_view> diagnostic;
    // New steps are added to what is still pending, so steps that an earlier call refused are
    // offered again together with the new ones.
    void advance(std::uint64_t steps) {
        pending += steps;
        advance_crowd(model, CrowdContext{pending, counter, diagnostic, false});
    }
    // The same steps, never more than the single-step limit in one call.
    void single(std::uint64_t steps) {
        for (; steps != 0; --steps) advance(1);
    }
};

// Eighteen rises of 1638 give 29484, just under 29491, so the nineteenth still adds a full 1638
// and lands at 31122. From there each step falls 196: after eight the level is 29554, still above,
// and the ninth brings it to 29358.
TEST(Crowd, ExcitementRisesOvershootsAndFallsBack) {
    std::int32_t e = 0, h = 0;
    for (int i = 0; i < 18; ++i) step_crowd_levels(e, h, true);
    EXPECT_EQ(e, 29484);
    step_crowd_levels(e, h, true);
    EXPECT_EQ(e, 31122);
    for (int i = 0; i < 9; ++i) step_crowd_levels(e, h, true);
    EXPECT_EQ(e, 31122 - 9 * 196);  // below 29491 again: the next step rises
    step_crowd_levels(e, h, true);
    EXPECT_EQ(e, 31122 - 9 * 196 + 1638);
    e = 40000;
    // Without the flag the level does not ease down by 196; it drops to 0 in one step from any
    // height.
    step_crowd_levels(e, h, false);
    EXPECT_EQ(e, 0);
}

TEST(Crowd, TheLevelsEnterACycleOf1703StepsAfter46) {
    std::map<std::pair<std::int32_t, std::int32_t>, int> seen;
    std::pair<std::int32_t, std::int32_t> p{0, 0};
    int i = 0;
    while (!seen.contains(p)) {
        // The index is stored before the step is taken, so it equals the number of steps that led
        // to this pair. The first pair met twice closes the cycle: its stored index is the length
        // of the lead-in, and i minus that index is the length of the cycle.
        seen[p] = i++;
        step_crowd_levels(p.first, p.second, true);
    }
    EXPECT_EQ(seen[p], 46);
    EXPECT_EQ(i - seen[p], 1703);
}

TEST(Crowd, TheCatchUpMatchesSingleStepping) {
    // 1749 is 46 + 1703, the lead-in plus exactly one full cycle; the larger counts go round the
    // cycle several times.
    for (const std::uint64_t steps : {89ull, 134ull, 1749ull, 15000ull, 123457ull}) {
        for (const bool mode : {false, true}) {
            CrowdRun caught, single;
            caught.model.crowd_mode = single.model.crowd_mode = mode ? 1 : 0;
            caught.model.crowd_mode_level = single.model.crowd_mode_level = mode ? 65536 : 0;
            // Both runs start with the crowd level at 40000, so the catch-up also has to get the
            // way down from a raised level right.
            caught.model.crowd_level = single.model.crowd_level = 40000;
            caught.advance(steps);
            single.single(steps);
            EXPECT_EQ(caught.model, single.model) << steps;
            EXPECT_EQ(caught.counter, single.counter);
            EXPECT_EQ(caught.counter, steps);  // every idle step counts
            EXPECT_EQ(caught.pending, 0u);
            EXPECT_FALSE(caught.diagnostic);
        }
    }
    // A cheer request excites the crowd without crowd mode.
    CrowdRun cheer;
    cheer.model.cheer_request = true;
    cheer.advance(3);
    EXPECT_EQ(cheer.model.crowd_excitement, 3 * 1638);
}

TEST(Crowd, TheSwellHoldsRisesAndRefusesAnUnprovedCatchUp) {
    CrowdRun held;
    // Phase 2 at the full level repeats itself, so 500 steps can be dropped at once. They leave
    // pending empty but, unlike idle steps, do not move the counter.
    held.model.swell_phase = 2;
    held.model.swell_level = 65536;
    held.advance(500);
    EXPECT_FALSE(held.diagnostic);
    EXPECT_EQ(held.counter, 0u);
    EXPECT_EQ(held.pending, 0u);

    CrowdRun rising;
    rising.model.swell_phase = 1;
    rising.advance(34);
    EXPECT_EQ(rising.model.swell_phase, 2);
    EXPECT_EQ(rising.model.swell_level, 65536);
    CrowdRun rising_many;
    rising_many.model.swell_phase = 1;
    // The rise is over within 34 steps and ends in the hold, so the remainder of a long run can be
    // skipped without a diagnostic.
    rising_many.advance(500);
    EXPECT_EQ(rising_many.model.swell_phase, 2);
    EXPECT_FALSE(rising_many.diagnostic);
    EXPECT_EQ(rising_many.pending, 0u);

    CrowdRun released;  // a full swell that switches crowd mode on and falls
    released.model.swell_phase = 1;
    released.model.swell_auto_release = true;
    // 40 steps cover the rise of at most 34 and leave some for the release, which sets crowd mode
    // and moves on to phase 3.
    released.advance(40);
    EXPECT_EQ(released.model.crowd_mode, 1);
    EXPECT_EQ(released.model.swell_phase, 3);

    CrowdRun stuck;  // held, but it would release: no fixed point
    stuck.model.swell_phase = 2;
    stuck.model.swell_level = 65536;
    stuck.model.swell_auto_release = true;
    stuck.advance(200);
    EXPECT_EQ(stuck.diagnostic, kCrowdFixedPointDiagnostic);
    // The call still takes kCrowdSingleSteps steps one at a time; only the remainder is refused
    // and stays pending.
    EXPECT_EQ(stuck.pending, 200u - kCrowdSingleSteps);
    // Once set, the swell is suppressed and the steps stay pending.
    stuck.advance(10);
    // The second call adds its 10 steps and again works off kCrowdSingleSteps of them, so a set
    // diagnostic does not stop the single steps.
    EXPECT_EQ(stuck.pending, 210u - 2 * kCrowdSingleSteps);
    EXPECT_EQ(stuck.counter, 0u);

    CrowdRun idle;
    idle.advance(1000);
    EXPECT_EQ(idle.counter, 1000u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
