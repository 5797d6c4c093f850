// The camera without a window: fitted and explicit placement in both modes,
// scale clamping and refusals, centring and limits with and without an
// extent, the far edges of the view mapping, mode and viewport changes, and
// the viewports that are refused.
#include "kx/client/viewer/viewer_camera.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kx::client::viewer {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ViewerCamera camera(std::uint32_t iw, std::uint32_t ih, double vw, double vh, double ppp,
                    ViewerMode mode = ViewerMode::Classic) {
    return ViewerCamera::create(iw, ih, *Viewport::create(vw, vh, ppp), mode);
}

void expect_rect(const ImageRect& got, const ImageRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.width, want.width, 1e-9);
    EXPECT_NEAR(got.height, want.height, 1e-9);
}

void expect_point(ViewPoint got, ViewPoint want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST(ViewerCamera, PlacementTable) {
    struct Case {
        const char* name;
        std::uint32_t iw, ih;
        double vw, vh, ppp;
        ViewerMode mode;
        std::optional<double> scale;  // an explicit scale set through set_pixel_scale
        double effective;
        ImageRect rect;
    };
    const double third = 1.0 / 3.0;
    const double adaptive = 2.0 * 2000.0 / 1920.0;  // 2.0833…
    const Case cases[] = {
        // A fit below one physical pixel per image pixel is kept fractional.
        {"fit below one", 1920, 696, 640, 480, 1, ViewerMode::Classic, {}, third, {0, 124, 640, 232}},
        // 2.083 is floored to 2 in Classic: k = 1.
        {"fit above one", 1920, 696, 2000, 1000, 2, ViewerMode::Classic, {}, 2.0, {40, 152, 1920, 696}},
        {"adaptive fit unrounded", 1920, 696, 2000, 1000, 2, ViewerMode::Adaptive, {}, adaptive, {0, 137.5, 2000, 725}},
        // 640 / 100 = 6.4 fits at 6 and is centred.
        {"small image centred", 100, 50, 640, 480, 1, ViewerMode::Classic, {}, 6.0, {20, 90, 600, 300}},
        // 640 / 10 = 64 is capped at 16.
        {"cap", 10, 10, 640, 480, 1, ViewerMode::Classic, {}, 16.0, {240, 160, 160, 160}},
        {"classic explicit 2.5 draws at 2", 100, 50, 640, 480, 1, ViewerMode::Classic, 2.5, 2.0, {220, 190, 200, 100}},
        {"adaptive explicit 2.5", 100, 50, 640, 480, 1, ViewerMode::Adaptive, 2.5, 2.5, {195, 177.5, 250, 125}},
        // The origin of an odd remainder lands on a whole physical pixel in Classic.
        {"classic origin rounded", 3, 3, 10, 10, 1, ViewerMode::Classic, 1.0, 1.0, {4, 4, 3, 3}},
        {"adaptive origin kept", 3, 3, 10, 10, 1, ViewerMode::Adaptive, 1.0, 1.0, {3.5, 3.5, 3, 3}},
        // At two pixels per point the Classic origin 4.25 snaps to the half point 4.5.
        {"classic half points", 3, 3, 10, 10, 2, ViewerMode::Classic, 1.0, 1.0, {4.5, 4.5, 1.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerCamera cam = camera(c.iw, c.ih, c.vw, c.vh, c.ppp, c.mode);
        if (c.scale) cam.set_pixel_scale(*c.scale);
        EXPECT_NEAR(cam.effective_scale(), c.effective, 1e-12);
        expect_rect(cam.image_rect(), c.rect);
    }
}

TEST(ViewerCamera, ExplicitScalesAreClampedAndBrokenOnesIgnored) {
    struct Case {
        double asked;
        std::optional<double> stored;
    };
    const Case cases[] = {{0.1, 0.25}, {100, 16.0}, {3.0, 3.0}, {kNaN, {}}, {kInf, {}}, {0.0, {}}, {-2.0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ViewerCamera cam = camera(1920, 696, 640, 480, 1);
        cam.set_pixel_scale(c.asked);
        EXPECT_EQ(cam.pixel_scale, c.stored);
        if (!c.stored) expect_rect(cam.image_rect(), {0, 124, 640, 232});
    }
    ViewerCamera large = camera(1920, 696, 640, 480, 1);
    large.large_scales = true;
    large.set_pixel_scale(1000);
    EXPECT_EQ(large.pixel_scale, 255.0);
}

TEST(ViewerCamera, ASmallImageStaysCentredWhateverTheOffset) {
    ViewerCamera cam = camera(100, 50, 640, 480, 1);
    cam.offset = {50, -30};
    cam.clamp_view();
    EXPECT_EQ(cam.offset, (ViewPoint{0, 0}));
    expect_rect(cam.image_rect(), {20, 90, 600, 300});
    // Even an offset stored without clamping keeps the image inside the view.
    cam.offset = {5000, -5000};
    expect_rect(cam.image_rect(), {40, 0, 600, 300});
}

TEST(ViewerCamera, ViewToSourceAcceptsTheFarEdgesInclusively) {
    ViewerCamera cam = camera(1920, 696, 640, 480, 1, ViewerMode::Adaptive);
    cam.set_pixel_scale(1.0);  // the image covers the view, origin (-640, -108)
    struct Case {
        double x, y;
        std::optional<ViewPoint> want;
    };
    const Case cases[] = {
        {640, 480, ViewPoint{1280, 588}},
        {std::nextafter(640.0, kInf), 480, {}},
        {640, std::nextafter(480.0, kInf), {}},
        {-0.0, 0, ViewPoint{640, 108}},
        {-1e-9, 0, {}},
        {kNaN, 0, {}},
        {0, kNaN, {}},
        {-kInf, 0, {}},
        {0, kInf, {}},
        {0, -kInf, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(cam.view_to_source(c.x, c.y), c.want);
    }
    // Fitted, the image's right edge maps to the image width and is accepted;
    // the band below the image is outside it.
    const ViewerCamera fitted = camera(1920, 696, 640, 480, 1);
    const auto edge = fitted.view_to_source(640, 200);
    ASSERT_TRUE(edge);
    expect_point(*edge, {1920, 228});
    EXPECT_FALSE(fitted.view_to_source(320, 400));
}

TEST(ViewerCamera, CentringWithAndWithoutAnExtent) {
    ViewerCamera cam = camera(1920, 696, 640, 480, 1);
    cam.set_pixel_scale(3.0);
    expect_point(cam.source_center(), {960, 348});  // the fitted centre survives the scale
    cam.center_on(1000, 300);
    expect_point(cam.source_center(), {1000, 300});
    cam.center_on(100, 100);  // limited by the image's left edge, not its top
    expect_point(cam.source_center(), {320.0 / 3.0, 100});

    const ViewerCamera before = cam;
    for (const ViewPoint p : {ViewPoint{-500, 348}, ViewPoint{1921, 0}, ViewPoint{kNaN, 1}}) {
        cam.center_on(p.x, p.y);
        EXPECT_EQ(cam.offset, before.offset);
    }

    ViewerCamera extended = camera(1920, 696, 640, 480, 1);
    extended.set_pixel_scale(1.0);
    extended.extent = ImageExtent{0, 0, 1920, 696};
    extended.center_on(-500, 348);  // outside the image: as far as the extent allows
    expect_point(extended.source_center(), {320, 348});
    extended.center_on(kNaN, 0);
    expect_point(extended.source_center(), {320, 348});
}

TEST(ViewerCamera, ANarrowExtentIsCentredOnItsAxis) {
    for (const ImageExtent extent : {ImageExtent{100, 0, 300, 696}, ImageExtent{300, 0, 100, 696}}) {
        ViewerCamera cam = camera(1920, 696, 640, 480, 1);
        cam.set_pixel_scale(1.0);
        cam.extent = extent;
        for (const double offset : {-5000.0, 0.0, 5000.0}) {
            cam.offset.x = offset;
            cam.clamp_view();
            EXPECT_DOUBLE_EQ(cam.source_center().x, 200.0);
        }
    }
}

TEST(ViewerCamera, ModeSwitchesKeepWhatTheUserChose) {
    // Fitted: the new mode refits.
    ViewerCamera fitted = camera(1920, 696, 2000, 1000, 2);
    fitted.set_mode(ViewerMode::Adaptive);
    EXPECT_FALSE(fitted.pixel_scale);
    EXPECT_NEAR(fitted.effective_scale(), 2.0 * 2000.0 / 1920.0, 1e-12);
    fitted.set_mode(ViewerMode::Classic);
    EXPECT_EQ(fitted.effective_scale(), 2.0);

    // An explicit 3 keeps 3 and the centred point.
    ViewerCamera cam = camera(1920, 696, 640, 480, 1);
    cam.set_pixel_scale(3.0);
    cam.center_on(1000, 300);
    cam.set_mode(ViewerMode::Adaptive);
    EXPECT_EQ(cam.pixel_scale, 3.0);
    expect_point(cam.source_center(), {1000, 300});

    // An Adaptive 2.5 becomes Classic's 2, still centred on the same point.
    cam.set_pixel_scale(2.5);
    cam.set_mode(ViewerMode::Classic);
    EXPECT_EQ(cam.effective_scale(), 2.0);
    expect_point(cam.source_center(), {1000, 300});

    // Switching to the mode already set changes nothing.
    const ViewerCamera before = cam;
    cam.set_mode(ViewerMode::Classic);
    EXPECT_EQ(cam.offset, before.offset);
    EXPECT_EQ(cam.pixel_scale, before.pixel_scale);
}

TEST(ViewerCamera, WindowResizes) {
    ViewerCamera fitted = camera(1920, 696, 640, 480, 1);
    fitted.set_viewport(*Viewport::create(2000, 1000, 2));
    expect_rect(fitted.image_rect(), {40, 152, 1920, 696});

    // The explicit scale is physical: at two pixels per point 3 is 1.5 points.
    ViewerCamera cam = camera(1920, 696, 640, 480, 1);
    cam.set_pixel_scale(3.0);
    cam.center_on(1000, 348);
    cam.set_viewport(*Viewport::create(1280, 960, 2));
    EXPECT_EQ(cam.pixel_scale, 3.0);
    EXPECT_DOUBLE_EQ(cam.image_rect().width, 1920 * 1.5);
    expect_point(cam.source_center(), {1000, 348});
}

TEST(ViewerCamera, FitReturnsToTheWholeImage) {
    ViewerCamera cam = camera(1920, 696, 640, 480, 1);
    cam.set_pixel_scale(4.0);
    cam.center_on(10, 10);
    cam.fit();
    EXPECT_FALSE(cam.pixel_scale);
    EXPECT_EQ(cam.offset, (ViewPoint{0, 0}));
    expect_rect(cam.image_rect(), {0, 124, 640, 232});
}

TEST(Viewport, RefusesSizesThatBreakTheArithmetic) {
    const double subnormal = std::numeric_limits<double>::denorm_min();
    struct Case {
        double w, h, ppp;
        bool accepted;
    };
    const Case cases[] = {
        {640, 480, 1, true},           // the match's camera
        {1, 1, 0.25, true},            // a one-point canvas
        {kNaN, 480, 1, false},         // not a number
        {640, kInf, 1, false},         // infinite
        {640, 480, 0, false},          // zero
        {-640, 480, 1, false},         // negative
        {640, 480, subnormal, false},  // subnormal scale
        {subnormal, 480, 1, false},    // subnormal size
        {1e-300, 480, 1, false},       // divided by 2^32 - 1 it is subnormal
        {640, 1e307, 1, false},        // 64 times it overflows
        {1e200, 480, 1e200, false},    // its physical size overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " @ " << c.ppp);
        EXPECT_EQ(Viewport::create(c.w, c.h, c.ppp).has_value(), c.accepted);
    }
}

}  // namespace
}  // namespace kx::client::viewer
