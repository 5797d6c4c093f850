// The vector icon painter: meshes per run between groups, clipping, shapes
// that keep their proportions, stars, and the nation table.
#include "kx/client/menu_kit/vector_icon.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "kx/ui/painter.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::shapes_of;

const ui::Rect kClip{{0, 0}, {640, 480}};

ui::FrameOutput paint(ui::Rect rect, const IconList& list) {
    ui::testing::FrameHarness h;
    return h.run({}, [&](const ui::Context& ctx, int) {
        paint_vector_icon(ui::Painter(ctx, ui::LayerId::base(ui::Id::make("r")), kClip), rect, list);
    });
}
IconPrimitive P(auto v) { return IconPrimitive{std::move(v)}; }
const ui::Color32 kRed{200, 0, 0, 255};
const ui::Color32 kInkColour{58, 26, 8, 255};

TEST(VectorIcon, OneMeshPerRunBetweenGroups) {
    const auto child = std::make_shared<const IconList>(IconList{P(icon::Fill{kRed})});
    const ui::Rect rect{{100, 100}, {200, 150}};
    EXPECT_TRUE(paint(rect, {}).shapes.empty());
    // Nothing with triangles: no shape.
    EXPECT_TRUE(paint(rect, {P(icon::Polygon{kRed, {{0, 0}, {1, 1}}}), P(icon::HorizontalBands{}),
                             P(icon::Checkerboard{0, 3, 0, 0, 1, 1, kRed}), P(icon::Petals{0, 0.5f, 0.5f, 1, kRed})})
                    .shapes.empty());

    auto out = paint(rect, {P(icon::Group{0, 0, 0.5f, 0.5f, child}), P(icon::Fill{kRed})});
    ASSERT_EQ(out.shapes.size(), 2u);  // a leading group adds nothing before its children
    EXPECT_EQ(out.shapes[0].clip_rect, (ui::Rect{{100, 100}, {150, 125}}));
    EXPECT_EQ(out.shapes[1].clip_rect, rect);

    out = paint(rect, {P(icon::Fill{kRed}), P(icon::Rectangle{0, 0, 1, 1, kRed}),
                       P(icon::Group{0.5f, 0.5f, 1, 1, child}), P(icon::Fill{kRed})});
    ASSERT_EQ(out.shapes.size(), 3u);
    EXPECT_EQ(shapes_of<ui::Shape::Mesh>(out)[0]->mesh->vertices.size(), 8u);  // fill and rectangle share a mesh
    EXPECT_EQ(out.shapes[1].clip_rect, (ui::Rect{{150, 125}, {200, 150}}));
}

TEST(VectorIcon, GeometryKeepsItsProportions) {
    // A circle of radius 0.3 in a 300 × 100 rectangle: 30 points, round.
    auto out = paint({{0, 0}, {300, 100}}, {P(icon::Circle{0.5f, 0.5f, 0.3f, kRed})});
    const ui::Mesh& circle = *shapes_of<ui::Shape::Mesh>(out).at(0)->mesh;
    ASSERT_EQ(circle.vertices.size(), 48u);
    EXPECT_EQ(circle.indices.size(), 46u * 3);
    EXPECT_NEAR(circle.vertices[0].pos.x, 180, 1e-4);
    EXPECT_NEAR(circle.vertices[12].pos.y, 80, 1e-4);

    // A segment 0.2 high thick is 20 points across; a coinciding one is a point.
    out = paint({{0, 0}, {300, 100}},
                {P(icon::Segment{0, 0.5f, 1, 0.5f, 0.2f, kRed}), P(icon::Segment{0.5f, 0.5f, 0.5f, 0.5f, 0.2f, kRed})});
    const ui::Mesh& seg = *shapes_of<ui::Shape::Mesh>(out).at(0)->mesh;
    EXPECT_EQ(seg.vertices[0].pos, (ui::Pos2{0, 60}));
    EXPECT_EQ(seg.vertices[3].pos, (ui::Pos2{0, 40}));
    EXPECT_EQ(seg.vertices[4].pos, seg.vertices[6].pos);

    // Bands, a centred polygon's closed fan and a checkerboard's even cells.
    out = paint({{0, 0}, {90, 30}}, {P(icon::VerticalBands{{kRed, kInkColour, kRed}}),
                                     P(icon::CenteredPolygon{0.5f, 0.5f, 0.5f, kRed, {{-1, -1}, {1, -1}, {0, 1}}}),
                                     P(icon::Checkerboard{3, 2, 0, 0, 1, 1, kRed})});
    const ui::Mesh& m = *shapes_of<ui::Shape::Mesh>(out).at(0)->mesh;
    EXPECT_EQ(m.vertices[4].pos, (ui::Pos2{30, 0}));
    EXPECT_EQ(m.vertices[4].color, kInkColour);
    EXPECT_EQ(m.vertices[13].pos, (ui::Pos2{30, 0}));  // offsets scale by the height
    EXPECT_EQ(m.vertices.size(), 12u + 4 + 3 * 4);
    EXPECT_EQ(m.indices.size(), 6u * 3 + 9 + 6u * 3);
}

TEST(VectorIcon, Stars) {
    ui::Mesh m;
    add_star(m, 5, kRed, {10, 10}, 4, 0.5f);
    ASSERT_EQ(m.vertices.size(), 11u);
    EXPECT_NEAR(m.vertices[1].pos.x, 10, 1e-5);
    EXPECT_NEAR(m.vertices[1].pos.y, 6, 1e-5);  // straight above the centre
    EXPECT_EQ(m.indices.size(), 30u);
    EXPECT_EQ(std::vector<std::uint32_t>(m.indices.end() - 3, m.indices.end()), (std::vector<std::uint32_t>{0, 10, 1}));
    ui::Mesh bare;
    add_star(bare, 0, kRed, {1, 1}, 4, 0.5f);
    EXPECT_EQ(bare.vertices.size(), 1u);
    EXPECT_TRUE(bare.indices.empty());

    // Nine rows of six: 6 stars in even rows, 5 in odd rows, 50 in all.
    const auto out = paint({{0, 0}, {100, 100}}, {P(icon::StarRows{9, 6, 0, 0, 1, 1, 0.02f, kRed})});
    EXPECT_EQ(shapes_of<ui::Shape::Mesh>(out).at(0)->mesh->vertices.size(), 50u * 11);
}

TEST(VectorIcon, NationTable) {
    EXPECT_EQ(nation_icon(0), nullptr);
    EXPECT_EQ(nation_icon(50), nullptr);
    for (int n = 1; n <= kNationIcons; ++n) {
        const IconList* list = nation_icon(n);
        ASSERT_NE(list, nullptr) << n;
        EXPECT_GE(list->size(), 1u) << n;
        EXPECT_LE(list->size(), 11u) << n;
        // Every icon paints something of its own.
        EXPECT_FALSE(paint({{0, 0}, {60, 40}}, *list).shapes.empty()) << n;
    }
    // Nations 3 and 36 hold nation 1's list over their top-left quarter.
    for (int n : {3, 36}) {
        const auto* g = std::get_if<icon::Group>(&(*nation_icon(n))[1].kind);
        ASSERT_NE(g, nullptr) << n;
        EXPECT_EQ(g->children->size(), nation_icon(1)->size());
        EXPECT_EQ(g->right, 0.5f);
    }
    // No two nations look alike: their recorded meshes differ.
    std::vector<std::vector<ui::Vertex>> seen;
    for (int n = 1; n <= kNationIcons; ++n) {
        std::vector<ui::Vertex> all;
        const ui::FrameOutput out = paint({{0, 0}, {60, 40}}, *nation_icon(n));
        for (const auto* m : shapes_of<ui::Shape::Mesh>(out)) {
            all.insert(all.end(), m->mesh->vertices.begin(), m->mesh->vertices.end());
        }
        for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_NE(all, seen[k]) << n << " and " << k + 1;
        seen.push_back(std::move(all));
    }
}

}  // namespace
}  // namespace kx::client::menu
