// The attention blink over frames driven by a test clock: normal for half a
// second, red for the next half, a restart after one frame without attention,
// and a cycle kept only from the frame before.
#include "kx/client/frontend_kit/attention_blink.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::frontend {
namespace {

constexpr ui::Color32 kGrey = ui::Color32::from_rgb(40, 40, 40);

struct Frames {
    ui::Context ctx;
    ui::Id id = ui::Id::from_text("password-field");
    ui::Duration repaint;

    // One frame at `time`; `ask` says whether the control is painted in it at all.
    std::optional<ui::Color32> frame(double time, bool active, bool ask = true) {
        ui::RawInput raw;
        raw.time = time;
        ctx.begin_frame(std::move(raw));
        std::optional<ui::Color32> colour;
        if (ask) colour = attention_blink(ctx, id, kGrey, active);
        repaint = ctx.end_frame().viewport_outputs[0].repaint_delay;
        return colour;
    }
};

TEST(AttentionBlink, AlternatesEveryHalfSecondFromItsNormalColour) {
    Frames f;
    const std::pair<double, ui::Color32> steps[] = {
        {10.0, kGrey}, {10.25, kGrey}, {10.5, kAttentionRed}, {10.99, kAttentionRed}, {11.0, kGrey}, {11.6, kAttentionRed}};
    for (auto [time, want] : steps) EXPECT_EQ(f.frame(time, true), want) << time;
    // The repaint is asked for at the next flip: 11.6 is 0.1 s into a phase.
    EXPECT_EQ(f.repaint.secs, 0u);
    EXPECT_NEAR(f.repaint.nanos / 1e9, 0.4, 1e-6);
}

TEST(AttentionBlink, OneInactiveFrameRestartsTheCycle) {
    Frames f;
    EXPECT_EQ(f.frame(0.0, true), kGrey);
    EXPECT_EQ(f.frame(0.6, true), kAttentionRed);
    EXPECT_EQ(f.frame(0.7, false), kGrey);
    EXPECT_EQ(f.frame(0.8, true), kGrey);  // a fresh start at 0.8
    EXPECT_EQ(f.frame(1.35, true), kAttentionRed);
}

TEST(AttentionBlink, TheRecordOfThePreviousFrameKeepsTheCycleAnOlderOneRestartsIt) {
    Frames f;
    EXPECT_EQ(f.frame(0.0, true), kGrey);
    EXPECT_EQ(f.frame(0.6, true), kAttentionRed);  // seen one frame before: same cycle
    f.frame(0.7, true, false);                     // a frame in which the control is not painted
    EXPECT_EQ(f.frame(0.8, true), kGrey);          // seen two frames before: started again at 0.8
    EXPECT_EQ(f.frame(1.3, true), kAttentionRed);
}

TEST(AttentionBlink, AClockRunningBackwardsShowsTheNormalColour) {
    Frames f;
    EXPECT_EQ(f.frame(5.0, true), kGrey);
    EXPECT_EQ(f.frame(4.0, true), kGrey);
    EXPECT_NEAR(f.repaint.nanos / 1e9, 0.5, 1e-6);
}

}  // namespace
}  // namespace kx::client::frontend
