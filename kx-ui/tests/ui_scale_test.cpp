/*
 * Checks how a scale policy, a surface size in pixels and a native factor become one UI scale. The
 * first tests call the resolving function directly with values in and a result out. The later ones
 * go through a Context, which stores the policy and the native factor but works out a resolution
 * only when a surface begins. Order therefore matters there: a policy set after the surface has no
 * effect until the next surface.
 */
#include "kx/ui/context/ui_scale.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"

namespace kx::ui {
namespace {

TEST(UiScale, PolicyTable) {
    struct Case {
        UiScalePolicy policy;
        std::uint32_t w, h;
        float native;
        float requested, scale;
        bool limited;
    };
    // The surface caps the scale at the smaller of w / 640 and h / 480, but never below 1.
    // integer(3) on 1280x960 gets min(2, 2) = 2 and is limited; 600x400 would fit less than 1, so
    // it stays at 1 and is still marked limited. A percentage multiplies the native factor: 150 %
    // of 2 is 3.
    const Case cases[] = {
        {UiScalePolicy::automatic(), 2560, 1600, 1.0f, 3.0f, 3.0f, false},
        {UiScalePolicy::integer(3), 1280, 960, 1.0f, 3.0f, 2.0f, true},
        {UiScalePolicy::automatic(), 600, 400, 1.0f, 1.0f, 1.0f, true},
        {UiScalePolicy::percent(150), 2560, 1600, 2.0f, 3.0f, 3.0f, false},
        {UiScalePolicy::percent(200), 2560, 1600, 2.0f, 4.0f, 1600.0f / 480.0f, true},
        {UiScalePolicy::integer(255), 640 * 300, 480 * 300, 1.0f, 255.0f, 255.0f, false},
        {UiScalePolicy::integer(1), 640, 480, 0.0f, 1.0f, 1.0f, false},  // an unset native factor counts as 1
    };
    for (const Case& c : cases) {
        const auto r = resolve_ui_scale(c.policy, c.w, c.h, c.native);
        ASSERT_TRUE(r) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r->requested, c.requested) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r->scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(r->limited, c.limited) << c.w << "x" << c.h;
    }
    // The logical size is the surface divided by the resolved scale, left unrounded: 2560 / 3 is
    // about 853.3.
    const auto r = resolve_ui_scale(UiScalePolicy::automatic(), 2560, 1600, 1.0f);
    EXPECT_FLOAT_EQ(r->logical_size.x, 2560.0f / 3.0f);
    EXPECT_FLOAT_EQ(r->logical_size.y, 1600.0f / 3.0f);
}

TEST(UiScale, NoResolutionForEmptySurfaceOrBadNativeFactor) {
    EXPECT_FALSE(resolve_ui_scale(UiScalePolicy::automatic(), 0, 480, 1.0f));
    EXPECT_FALSE(resolve_ui_scale(UiScalePolicy::automatic(), 640, 0, 1.0f));
    EXPECT_FALSE(resolve_ui_scale(UiScalePolicy::automatic(), 640, 480, std::numeric_limits<float>::infinity()));
    // A factor that is not above 0 (NaN included) counts as 1.
    EXPECT_TRUE(resolve_ui_scale(UiScalePolicy::percent(100), 640, 480, std::numeric_limits<float>::quiet_NaN()));
    // The smallest denormal is above 0, so it does not count as 1; it gives no resolution.
    EXPECT_FALSE(resolve_ui_scale(UiScalePolicy::automatic(), 640, 480, std::numeric_limits<float>::denorm_min()));
}

TEST(UiScale, PolicyValidity) {
    const Context ctx;
    EXPECT_FALSE(ctx.set_ui_scale_policy(UiScalePolicy::percent(49)));
    EXPECT_FALSE(ctx.ui_scale_policy());
    EXPECT_TRUE(ctx.set_ui_scale_policy(UiScalePolicy::integer(2)));
    // A refused policy must leave the earlier one in place, here integer(2). The percentages sit
    // one step outside the accepted ends, 50 and 300.
    for (UiScalePolicy bad : {UiScalePolicy::percent(49), UiScalePolicy::percent(301), UiScalePolicy::integer(0)}) {
        EXPECT_FALSE(ctx.set_ui_scale_policy(bad));
        EXPECT_EQ(ctx.ui_scale_policy(), UiScalePolicy::integer(2));
    }
    for (UiScalePolicy good : {UiScalePolicy::percent(50), UiScalePolicy::percent(300), UiScalePolicy::integer(255),
                               UiScalePolicy::automatic()}) {
        EXPECT_TRUE(ctx.set_ui_scale_policy(good));
        EXPECT_EQ(ctx.ui_scale_policy(), good);
    }
}

TEST(UiScale, ContextFollowsTheSurface) {
    const Context ctx;
    // No policy yet: the native factor, or 1.
    EXPECT_FALSE(ctx.ui_scale_resolution());
    EXPECT_EQ(ctx.pixels_per_point(), 1.0f);
    ctx.begin_ui_scale_surface(2560, 1600);
    EXPECT_FALSE(ctx.ui_scale_resolution());
    ctx.set_native_pixels_per_point(2.0f);
    EXPECT_EQ(ctx.pixels_per_point(), 2.0f);

    ASSERT_TRUE(ctx.set_ui_scale_policy(UiScalePolicy::automatic()));
    EXPECT_EQ(ctx.pixels_per_point(), 2.0f);  // not resolved yet
    ctx.begin_ui_scale_surface(2560, 1600);
    EXPECT_EQ(ctx.pixels_per_point(), 3.0f);
    // 800 / 480 is about 1.67, which automatic rounds down to 1. The native factor of 2 plays no
    // part, and rounding down does not count as limited.
    ctx.begin_ui_scale_surface(1280, 800);
    EXPECT_EQ(ctx.pixels_per_point(), 1.0f);
    EXPECT_FALSE(ctx.ui_scale_resolution()->limited);
    // A zero side clears the resolution and falls back to the native factor.
    ctx.begin_ui_scale_surface(0, 800);
    EXPECT_FALSE(ctx.ui_scale_resolution());
    EXPECT_EQ(ctx.pixels_per_point(), 2.0f);
}

}  // namespace
}  // namespace kx::ui
