// Rope pixel lines: the stepping, the clip and the painted mesh.
#include "kx/client/hotseat_match/presentation/pixel_lines.hpp"

#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using testing::px;
using transforms::Point;

// Left, top, right, bottom in whole pixels, far enough out that no point used with it is clipped.
constexpr WorldClip kWide{-1000, -1000, 1000, 1000};

TEST(PixelLines, SteppingAlongTheMajorAxis) {
    std::vector<ClusterTrailEmission> out;
    // Two points a pixel apart: one step, 8 outline then 4 core pixels.
    out = pixel_line_emissions(kWide, std::vector<Point>{{px(10), px(5)}, {px(11), px(5)}});
    // 8 + 4 = 12. Each emission is x, y and a flag, 0 for outline and 1 for core. The core pixels
    // are the 2 × 2 block from (10, 5) to (11, 6), and they follow the outline.
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], (ClusterTrailEmission{10, 4, 0}));
    EXPECT_EQ(out[8], (ClusterTrailEmission{10, 5, 1}));
    EXPECT_EQ(out[11], (ClusterTrailEmission{11, 6, 1}));
    // A mid-pixel start steps four times.
    out.clear();
    // From 10.5 to 14.5 is a distance of 4 pixels, so four steps with the four core offsets each
    // give 16 emissions.
    step_cluster_trail(kWide, {px(10) + 32768, px(5)}, {px(14) + 32768, px(5)}, 0, kCoreOffsets, 1, out);
    EXPECT_EQ(out.size(), 4u * 4u);
    // One point, or both ends in one pixel: nothing.
    EXPECT_TRUE(pixel_line_emissions(kWide, std::vector<Point>{{px(10), px(5)}}).empty());
    // An offset of 100 is far below the 65536 units of one pixel, so the segment has no whole step
    // to take.
    EXPECT_TRUE(pixel_line_emissions(kWide, std::vector<Point>{{px(10), px(5)}, {px(10) + 100, px(5)}}).empty());
    // A steep segment steps along y.
    out = pixel_line_emissions(kWide, std::vector<Point>{{px(3), px(9)}, {px(3), px(1)}});
    // x stays at 3 and y runs upwards from 9 to 1: 8 steps of 12 emissions, so the direction does
    // not matter.
    EXPECT_EQ(out.size(), 8u * 12u);
    // The clip keeps only pixels inside it, right and bottom exclusive.
    out = pixel_line_emissions({0, 0, 12, 100}, std::vector<Point>{{px(5), px(5)}, {px(20), px(5)}});
    for (const auto& e : out) EXPECT_LT(e.x, 12);
    // Keeps the loop above from passing on an empty list.
    EXPECT_FALSE(out.empty());
}

TEST(PixelLines, PaintedAsOneMeshOfFadedGreySquares) {
    testing::WorldFixture f;
    // Paints one rope in a pass of its own and returns the meshes found in the output. The
    // pointers borrow from f.output, so each result is read before the next call paints again.
    const auto paint = [&](float scale, std::int32_t fade, transforms::PointList points) {
        f.pass([&](ui::Ui& ui) {
            FrameWorldView view = f.view(ui, scale);
            view.fade = fade;
            WorldQueue q{{DrawIdentity{}, packet::PixelLine{std::move(points)}, 0}};
            ASSERT_TRUE(paint_world_queue(f.p, ui, std::move(q), view, QueueMode::Immediate));
        });
        std::vector<const ui::Mesh*> meshes;
        for (const auto& s : f.output.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>()) meshes.push_back(m->mesh.get());
        return meshes;
    };
    const transforms::PointList two{{px(10), px(5)}, {px(11), px(5)}};
    auto meshes = paint(2.0f, 0, two);
    ASSERT_EQ(meshes.size(), 1u);
    // A single step has no overlapping pixels, so all 12 emissions become squares of four
    // vertices.
    ASSERT_EQ(meshes[0]->vertices.size(), 12u * 4u);
    EXPECT_EQ(meshes[0]->vertices[0].color, ui::Color32::from_rgb(157, 157, 157));
    // The first outline pixel is (10, 4); at scale 2 its corner lands at (20, 8).
    EXPECT_EQ(meshes[0]->vertices[0].pos, (ui::Pos2{20, 8}));
    EXPECT_EQ(meshes[0]->vertices.back().color, ui::Color32::from_rgb(255, 255, 255));
    meshes = paint(2.0f, 32768, two);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->vertices[0].color, ui::Color32::from_rgb(78, 78, 78));  // 157 − ⌈78.5⌉
    // The white core fades by the same rounding: 255 − ⌈127.5⌉ = 127.
    EXPECT_EQ(meshes[0]->vertices.back().color, ui::Color32::from_rgb(127, 127, 127));
    // A scale of zero, NaN or a subnormal number is not a failure: painting still reports success
    // and just adds no mesh.
    EXPECT_TRUE(paint(0.0f, 0, two).empty());
    EXPECT_TRUE(paint(NAN, 0, two).empty());
    EXPECT_TRUE(paint(1e-40f, 0, two).empty());  // not a normal number
    EXPECT_TRUE(paint(2.0f, 0, {{px(10), px(5)}}).empty());
    // Overlapping steps: one square per pixel, in the colour of the pixel's
    // last emission, as painting every emission in order would show.
    const transforms::PointList jagged{{px(10), px(5)}, {px(14), px(6)}, {px(15), px(9)}, {px(11), px(9)}};
    std::map<std::pair<float, float>, ui::Color32> expected;
    // Assignment overwrites, so the map ends up with the last emission of each pixel.
    for (const ClusterTrailEmission& e : pixel_line_emissions(kWide, jagged))
        expected[{2.0f * e.x, 2.0f * e.y}] = e.flag == 1 ? ui::Color32::kWhite : ui::Color32::from_rgb(157, 157, 157);
    meshes = paint(2.0f, 0, jagged);
    ASSERT_EQ(meshes.size(), 1u);
    std::map<std::pair<float, float>, ui::Color32> painted;
    // Steps over whole squares; the first of each four vertices is the corner that carries the
    // pixel's position.
    for (std::size_t v = 0; v < meshes[0]->vertices.size(); v += 4) {
        const ui::Pos2 at = meshes[0]->vertices[v].pos;
        EXPECT_TRUE(painted.emplace(std::pair{at.x, at.y}, meshes[0]->vertices[v].color).second) << "painted twice";
    }
    EXPECT_EQ(painted, expected);
    // Fewer squares than emissions proves that this path really overlaps itself, without which the
    // checks above would show little.
    EXPECT_LT(painted.size(), pixel_line_emissions(kWide, jagged).size());
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

// In a retained queue the rope's end is moved to the interpolated tether position, provided the
// queued sprite sits where the tether currently ends. Otherwise the sprite is drawn at its queued
// place.
TEST(PixelLines, TheFiredRopesEndFollowsItsTetherInARetainedQueue) {
    testing::WorldFixture f;
    f.sprite(475, 1, 0, 2, 2, 0, 0);
    transforms::Tether t;
    // The same number as the actor in the draw identity below, which ties the sprite to this
    // tether.
    t.slot = 4;
    t.rope_line_flag = 1;
    t.previous = {{{px(0), px(0)}, {px(10), px(20)}}};
    t.current = {{{px(0), px(0)}, {px(20), px(20)}}};
    f.p.motion.tethers.push_back(t);
    const auto end_at = [&](QueueMode mode, std::int32_t x) {
        f.pass([&](ui::Ui& ui) {
            FrameWorldView view = f.view(ui, 1.0f);
            view.interpolation = 0.5;
            WorldQueue q{{DrawIdentity::actor(4), packet::EffectSprite{475, 0, x, px(20)}, 0}};
            ASSERT_TRUE(paint_world_queue(f.p, ui, std::move(q), view, mode));
        });
        const auto rects = f.rects_of(kEffectTextureName);
        // −1 stands for nothing drawn, so a missing sprite fails the comparison instead of reading
        // past an empty list.
        return rects.empty() ? -1.0f : rects[0].min.x;
    };
    // Halfway between the previous end at 10 and the current end at 20.
    EXPECT_FLOAT_EQ(end_at(QueueMode::Retained, px(20)), 15.0f);
    EXPECT_FLOAT_EQ(end_at(QueueMode::Immediate, px(20)), 20.0f);
    EXPECT_FLOAT_EQ(end_at(QueueMode::Retained, px(30)), 30.0f);  // not where the rope ends
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
