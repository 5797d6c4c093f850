// The fixed steps, the repaint interval and the saturating sums.
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::runtime {
namespace {

using namespace std::chrono_literals;

// The accumulator is both input and output: whole steps are taken out and the remainder stays for
// the next frame. 15 ms + 10 ms gives one step and leaves 5 ms. The sum is capped at 250 ms, which
// is 12 steps of 20 ms with 10 ms left.
TEST(FrameClock, FixedStepsTakeWhole20MsStepsAndDropTimePast250Ms) {
    struct Case {
        Nanos accumulator;
        Nanos elapsed;
        std::uint32_t steps;
        Nanos left;
    };
    const Case cases[] = {
        {0ns, 19ms, 0, 19ms},
        {15ms, 10ms, 1, 5ms},
        {0ns, 40ms, 2, 0ns},
        {0ns, 250ms, 12, 10ms},
        {0ns, 1s, 12, 10ms},            // the rest is dropped, never caught up
        {Nanos::max(), 1ns, 12, 10ms},  // an overflowing sum counts as the cap
        {15ms, 30ms, 2, 5ms},
        {0ns, 5s, 12, 10ms},  // a suspended window
        {19'999'999ns, 0ns, 0, 19'999'999ns},
    };
    for (const Case& c : cases) {
        Nanos accumulator = c.accumulator;
        EXPECT_EQ(presentation::accumulate_fixed_steps(accumulator, c.elapsed), c.steps);
        EXPECT_EQ(accumulator, c.left);
    }
}

// The choices 0 to 3 are 60, 120, 144 and 240 repaints a second. The nanoseconds are rounded down:
// 1,000,000,000 / 144 gives 6,944,444.
TEST(FrameClock, RedrawIntervalIsOneOverTheChosenRate) {
    EXPECT_EQ(redraw_interval(0), (ui::Duration{0, 16'666'666}));
    EXPECT_EQ(redraw_interval(1), (ui::Duration{0, 8'333'333}));
    EXPECT_EQ(redraw_interval(2), (ui::Duration{0, 6'944'444}));
    EXPECT_EQ(redraw_interval(3), (ui::Duration{0, 4'166'666}));
}

TEST(FrameClock, SumsSaturate) {
    // A plain signed sum would overflow here, which is undefined behaviour; the unsigned one below
    // would wrap to 0.
    EXPECT_EQ(saturating_add(Nanos::max() - 1ns, 5ns), Nanos::max());
    EXPECT_EQ(saturating_add(1s, 5ns), 1s + 5ns);
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(saturating_add(kMax, std::uint64_t{1}), kMax);
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
