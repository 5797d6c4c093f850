// The scene composer over a small scene: the viewport, the colour regions by
// detail level, the projections, the bands, the scene children and the
// world view.
#include "kx/client/hotseat_match/presentation/scene_composition.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"

#include "sidecar_fixture.hpp"

namespace kx::client::hotseat_match::presentation::environment::scene {
namespace {

// Turns whole pixels into 16.16 fixed point. The product must fit a signed 32-bit word, so v may
// run from -32768 to 32767.
constexpr std::int32_t px(std::int32_t v) { return v * 65536; }

// An opaque white RGBA frame with its other fields left at their defaults. The size is computed as
// size_t from the first factor on.
plain::PlainFrame plain_frame(std::uint16_t w, std::uint16_t h) {
    plain::PlainFrame f;
    f.width = w;
    f.height = h;
    f.rgba.assign(std::size_t{w} * h * 4, 255);
    return f;
}

// A scene of every part, its records with `colours` gradient colours and a
// canvas of 640 × 480 points at ratio 1 looking at the world centre.
struct Rig {
    ThemeScene scene;
    std::shared_ptr<resources::ThemeSceneRecords> records = std::make_shared<resources::ThemeSceneRecords>();
    engine::MatchCore core;
    SceneCompositionInputs in;
    SceneFrame frame;
    SceneComposition out;

    // Red holds the index of each gradient colour, so no two entries are equal. A count of 0
    // leaves the gradient empty, which the composer must refuse. Debris is a default value and
    // details and clouds are empty lists: present without an error, but adding no draws.
    explicit Rig(std::size_t colours = 3, std::uint32_t level = 5) {
        auto palette = std::make_shared<ScenePalette>();
        for (std::size_t i = 0; i < colours; ++i) palette->gradient.push_back(Rgb{static_cast<std::uint8_t>(i), 1, 2});
        palette->water = Rgb{0, 0, 90};
        records->scene_palette = palette;
        scene.visual_detail_flag = 1;
        scene.visual_detail_level = level;
        scene.gradient = Gradient{std::vector<std::uint8_t>(64 * 4 * 4, 255), 4, nullptr, {}};
        scene.back = std::vector<plain::PlainFrame>{};
        scene.back->push_back(plain_frame(100, 20));
        scene.water = std::vector<plain::PlainFrame>{};
        scene.water->push_back(plain_frame(128, 16));
        scene.debris = debris::Debris{};
        scene.details = std::vector<detail::DetailInstance>{};
        scene.clouds = std::vector<clouds::Cloud>{};
        in.waterline = 600;
        in.canvas_width = 640;
        in.canvas_height = 480;
        in.camera_x = px(960);
        in.camera_y = px(348);
    }
    // Gives true for a composed scene, false when there is nothing to compose, and a text on
    // failure. The frame and the output belong to the rig and carry over from one call to the
    // next, which the tests that compose twice rely on.
    std::expected<bool, std::string> compose() {
        return compose_scene(scene, resources::ThemeScene(std::shared_ptr<const resources::ThemeSceneRecords>(records)),
                             core, in, frame, out);
    }
    // The prepared draws of a rank, in order.
    std::vector<ScenePreparedDraw> draws(std::int32_t rank) const {
        std::vector<ScenePreparedDraw> d;
        for (const auto& x : out.draws)
            if (x.rank == rank) d.push_back(x);
        return d;
    }
};

TEST(SceneComposition, ScaleAndViewportAreBounded) {
    // The smallest denormal is positive and finite, yet 640 divided by it overflows to infinity,
    // so a check for a ratio above zero would not be enough.
    for (const double ratio : {0.0, -1.0, std::numeric_limits<double>::denorm_min(), std::nan(""),
                               std::numeric_limits<double>::infinity()}) {
        Rig r;
        r.in.ratio = ratio;
        EXPECT_EQ(r.compose().error(), "Invalid scene scale.") << ratio;
    }
    Rig r;
    // At ratio 1 the logical width equals the canvas width, so 4096 is the largest extent accepted
    // and 4097 the first one refused.
    r.in.canvas_width = 4096;
    EXPECT_TRUE(r.compose().value());
    EXPECT_EQ(r.frame.world_view.width, 4096);
    r.in.canvas_width = 4097;
    EXPECT_EQ(r.compose().error(), "The logical scene viewport exceeds its bounded pixel extent.");
    r.in.canvas_width = 640;
    r.in.canvas_height = 0.25;  // a quarter point still needs one row
    EXPECT_TRUE(r.compose().value());
    EXPECT_EQ(r.frame.world_view.height, 1);
}

TEST(SceneComposition, AFailedCompositionKeepsThePreviousFrame) {
    Rig r;
    ASSERT_TRUE(r.compose().value());
    const std::size_t layers = r.frame.layers.size();
    ASSERT_GT(layers, 0u);
    // The frame was filled by the successful call above. The failing call must leave both its
    // layers and its world view as they were.
    r.in.ratio = 0.0;
    ASSERT_FALSE(r.compose().has_value());
    EXPECT_EQ(r.frame.layers.size(), layers);
    EXPECT_EQ(r.frame.world_view.kind, 1);
}

TEST(SceneComposition, MinimalVisualsComposeNothing) {
    Rig r;
    ASSERT_TRUE(r.compose().value());
    // Turning visuals off is a success with the value false, not an error. Unlike a failure, it
    // clears the old layers and draws, so nothing stale remains to be painted.
    r.scene.visual_detail_flag = 0;
    EXPECT_FALSE(r.compose().value());
    EXPECT_TRUE(r.frame.layers.empty());
    EXPECT_TRUE(r.out.draws.empty());
    EXPECT_EQ(r.frame.world_view.kind, 0);
}

TEST(SceneComposition, GradientColourCountsAndTheirBands) {
    // The counts just outside the accepted range of 1 to 20.
    for (const std::size_t n : {std::size_t{0}, std::size_t{21}}) {
        Rig r(n, 2);
        EXPECT_EQ(r.compose().error(), "The prepared scene gradient requires one to twenty retained colors.");
    }
    // Level 2 draws one band per colour, 916 ÷ n pixels each, from -256:
    // with the camera at y 348 and a 480-row viewport, world y maps to
    // y - 348 + 240.
    const auto band_rows = [](std::size_t n) {
        // Collects the top and bottom rows of the gradient's bands. Draws with variant 1 have a
        // layer in the frame, and d.layer is its index; the layer's rect is in fixed point and is
        // shifted down to whole pixels.
        Rig r(n, 2);
        r.in.canvas_height = 2000;  // every band in view: world y - 348 + 1000
        EXPECT_TRUE(r.compose().value());
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
        for (const auto& d : r.draws(0x170000))
            if (d.variant == 1)
                rows.emplace_back(r.frame.layers[d.layer].rect[1] >> 16, r.frame.layers[d.layer].rect[3] >> 16);
        return rows;
    };
    EXPECT_EQ(band_rows(1), (std::vector<std::pair<std::int32_t, std::int32_t>>{{-256 + 652, 660 + 652}}));
    // Whole division gives 916 / 3 = 305 rows a band: -256 to 49, 49 to 354, 354 to 659. The
    // remainder is not handed out, so three bands end one row above the single band's 660.
    EXPECT_EQ(band_rows(3), (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                {-256 + 652, 49 + 652}, {49 + 652, 354 + 652}, {354 + 652, 659 + 652}}));
}

TEST(SceneComposition, BandSlotsAndRegionsFollowTheDetailLevel) {
    struct Case {
        std::uint32_t level;
        std::size_t bands, regions;
        bool gradient;
    };
    // Level 2 has 3 + 4 regions because each of the three gradient colours becomes a band of its
    // own. From level 3 on the gradient layer takes their place and four regions are left.
    for (const Case c : {Case{0, 3, 4, false}, Case{1, 3, 5, false}, Case{2, 5, 3 + 4, false}, Case{3, 5, 4, true},
                         Case{4, 5, 4, true}, Case{5, 6, 4, true}}) {
        Rig r(3, c.level);
        ASSERT_TRUE(r.compose().value()) << c.level;
        std::size_t bands = 0, regions = 0, gradients = 0;
        for (const SceneLayer& l : r.frame.layers) {
            bands += l.variant == 3;
            gradients += l.variant == 1;
        }
        // Region draws are told apart by their width of 32.
        for (const auto& d : r.out.draws) regions += d.size[0] == 32;
        // An upper limit only: a band out of view still has its draw but puts no layer into the
        // frame.
        EXPECT_LE(bands, c.bands) << c.level;
        // What remains after the regions, the leading terrain draw and the gradient are the bands.
        // At level 5 that is 12 draws - 4 - 1 - 1 = 6.
        EXPECT_EQ(r.out.draws.size() - regions - 1 - (c.gradient ? 1 : 0), c.bands) << c.level;
        EXPECT_EQ(regions, c.regions) << c.level;
        EXPECT_EQ(gradients, c.gradient ? 1u : 0u) << c.level;
        EXPECT_EQ(r.out.draws.front().rank, kTerrainSceneRank);
        EXPECT_EQ(r.frame.band.has_value(), true) << c.level;
        // The world's band switches to mode 1 at level 2.
        EXPECT_EQ(r.frame.band->mode, c.level >= 2 ? 1 : 0);
    }
}

TEST(SceneComposition, RegionsOutsideTheViewportDrawNothing) {
    // Level 0 with a margin of 100: the black region 100 … 0 lies left of
    // a viewport looking at x 960, so it gets a hidden draw and no layer.
    Rig r(1, 0);
    r.in.margin = px(-100);
    r.in.top = px(-50);
    ASSERT_TRUE(r.compose().value());
    const auto black = r.draws(0x170000);
    // The hidden region still counts here, so the number of draws does not depend on where the
    // camera looks.
    ASSERT_EQ(black.size(), 3u);
    EXPECT_EQ(black[0].variant, 2);
    EXPECT_EQ(black[0].size, (std::array<std::uint32_t, 2>{32, 32}));
    for (const SceneLayer& l : r.frame.layers)
        if (l.variant == 0) {
            // Fill layers are clipped to the 640-pixel viewport and must not start left of it or
            // end right of it.
            EXPECT_GE(l.rect[0], 0);
            EXPECT_LE(l.rect[2], px(640));
        }
}

TEST(SceneComposition, ColoursTakeTheModeOfTheirDeviceSlot) {
    Rig r(1, 0);
    // The sidecar is filled while the record is still mutable and is then handed over as a pointer
    // to const. Registering black as well gives the black regions a colour to find in the group.
    r.records->palette_prefix = [] {
        auto prefix = std::make_shared<PalettePrefixRecord>();
        prefix->sidecar = testing_sidecar({}, {}, {{0, 0, 90}});
        (void)prefix->sidecar->groups[0].register_color({0, 0, 0});
        return std::shared_ptr<const resources::PalettePrefix>(prefix);
    }();
    // The 480-row viewport now shows world rows 460 to 940, which takes in the waterline at 600.
    r.in.camera_y = px(700);  // the water in view
    ASSERT_TRUE(r.compose().value());
    std::vector<std::uint8_t> modes;
    for (const SceneLayer& l : r.frame.layers)
        if (l.variant == 0) modes.push_back(l.colour_mode);
    EXPECT_EQ(modes, (std::vector<std::uint8_t>{2}));  // water at slot 137

    // Without a sidecar every fill keeps its colour with mode 255; an
    // indexed word needs a registered global colour.
    Rig plain(1, 3);
    auto palette = std::make_shared<ScenePalette>();
    // The gradient's only colour is an index into global colours, and nothing in this scene
    // registers index 7.
    palette->gradient = {colors::GlobalIndex{7}};
    plain.records->scene_palette = palette;
    // Shows world rows -540 to -60, so the fill above the gradient, which needs that colour, is in
    // view. The composition must fail and not put another colour in its place.
    plain.in.camera_y = px(-300);
    EXPECT_EQ(plain.compose().error(),
              "Selected theme uses unresolved global color index 7; no RGB substitute was installed.");
}

TEST(SceneComposition, ProjectionsScaleByDepthAndFailWithFixedTexts) {
    // The camera stands at (100, 50), so the results below are offsets from that point.
    const ProjectionView view{px(100), px(50), 0, kSceneFar};
    // At depth 0 the scale is 1, which leaves 110 - 100 = 10. The last two arguments, 7 and 8,
    // come back unchanged.
    EXPECT_EQ(std::get<Projected>(project_point(view, 0, px(110), px(50), 0, 0, 7, 8)), (Projected{px(10), 0, 7, 8}));
    // Depth 256 halves the offset; flag 1 takes x from depth b only.
    EXPECT_EQ(std::get<Projected>(project_point(view, 1, px(110), px(70), 0, px(256), 0, 0)),
              (Projected{px(5), px(20), 0, 0}));
    // At depth -256 the divisor would be 0. The point is reported as not visible, before any
    // division can fail.
    EXPECT_TRUE(std::holds_alternative<NotVisible>(project_point(view, 0, 0, 0, px(-256), 0, 0, 0)));
    EXPECT_TRUE(std::holds_alternative<NotVisible>(project_point(view, 2, 0, 0, 0, px(-300), 0, 0)));
    EXPECT_EQ(std::get<std::uint8_t>(project_point({0, 0, 1, 0}, 0, 0, 0, 10, 0, 0, 0)), 0);
    // One raw unit in front of that limit the divisor is as small as it can be, so an offset of
    // 100 pixels overflows the word. The code 1 is the number that fixed_division_text turns into
    // its message.
    EXPECT_EQ(std::get<std::uint8_t>(project_point(view, 0, 0, 0, -kSceneFar + 1, 0, 0, 0)), 1);
    EXPECT_EQ(fixed_division_text(0), "fixed division denominator is zero");
    EXPECT_EQ(fixed_division_text(1), "fixed division quotient exceeds a signed word");
    // Takes whole pixels instead of fixed point: 99 is one pixel left of the camera.
    EXPECT_EQ(std::get<Projected>(project_pixel_point(view, 99, 50, 0)).x, -1);
    // 256 ÷ 260 of -256 pixels is -252.06, whole pixels toward minus infinity.
    EXPECT_EQ(std::get<Projected>(project_y(view, px(-206), px(4), 0)).y, -253);
}

TEST(SceneComposition, SceneBandIsTheVisiblePartOfTheWorld) {
    // The world's corner lies at screen (-100, 200). The first rectangle is the visible part on
    // the screen, the second is the same part in world pixels: 0 + 100 to 640 + 100 across, and
    // 200 - 200 to 480 - 200 down.
    EXPECT_EQ(scene_band({-100, 200}, 640, 480, 600, 1), (SceneBand{{0, 200, 640, 480}, {100, 0, 740, 280}, 1}));
    EXPECT_EQ(scene_band({0, 0}, 640, 480, 900, 0)->inside[3], 480);
    // A waterline at 0 leaves the band no height.
    EXPECT_FALSE(scene_band({0, 0}, 640, 480, 0, 1));
    // Moved left by 1920 pixels, the world's right edge touches screen column 0, and touching does
    // not count as visible.
    EXPECT_FALSE(scene_band({-1920, 0}, 640, 480, 600, 1));
}

TEST(SceneComposition, SceneChildrenAreAdmittedUnlessEmptyOrText) {
    Rig r;
    // Only three children are set up. The others keep their default state and must not be
    // admitted, so the count of two below covers them too.
    auto& children = r.core.state.environment.scene_tasks.children;
    children[3].state = 0;
    children[3].order = 77;
    children[3].emission = {px(970), px(350), 0, 0};
    children[3].sprite = 616;
    children[5].state = 2;  // a moving text: no admission
    children[9].state = 1;
    children[9].order = 78;
    ASSERT_TRUE(r.compose().value());
    ASSERT_EQ(r.out.admissions.size(), 2u);
    // Admissions come in the order of the child slots and carry both the slot and the child's own
    // order number as identity.
    EXPECT_EQ(r.out.admissions[0].child, 3u);
    EXPECT_EQ(r.out.admissions[0].identity, 77u);
    ASSERT_TRUE(r.out.admissions[0].draw);
    EXPECT_EQ(r.out.admissions[0].draw->rank, kSceneChildRank);
    const SceneLayer& sprite = r.frame.layers[r.out.admissions[0].draw->layer];
    EXPECT_EQ(sprite.variant, 4);
    // The child is 970 - 960 = 10 pixels right of the camera, and the camera sits in the middle of
    // the viewport, at 320.
    EXPECT_EQ(sprite.x, px(320 + 10));
    EXPECT_EQ(sprite.sprite, 616u);
    EXPECT_EQ(r.out.admissions[1].child, 9u);
}

TEST(SceneComposition, TheWorldViewCentresTheCamera) {
    Rig r;
    r.in.canvas_x = 10;
    r.in.canvas_y = 20;
    r.in.ratio = 2.0;
    ASSERT_TRUE(r.compose().value());
    const SceneWorldView& v = r.frame.world_view;
    EXPECT_EQ(v.kind, 1);
    // Ratio 2 halves the logical viewport, 640 / 2 by 480 / 2, while the canvas position in base
    // stays unscaled.
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 240);
    EXPECT_EQ(v.base, (std::array<double, 2>{10.0, 20.0}));
    EXPECT_EQ(v.origin_x, px(960));
    EXPECT_EQ(v.far, kSceneFar);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation::environment::scene
