/*
 * Checks the path from shapes to triangles: outlines and circle points are generated first, fills
 * become fans over them, and strokes become one quad for each segment. The results are appended to
 * a list of runs, each with one texture and a flat list of vertices, three to a triangle. Because
 * calls append, a test that reuses its list either clears it or counts what has built up. Meshes
 * carry indices instead, which are expanded into the same flat form.
 */
#include "kx/ui/paint/tessellate.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace kx::ui {
namespace {

constexpr Color32 kRed{255, 0, 0, 255};

std::size_t triangle_count(const std::vector<TriangleRun>& runs) {
    std::size_t n = 0;
    for (const auto& r : runs) n += r.vertices.size() / 3;
    return n;
}

TEST(Mesh, AddRectWithUv) {
    Mesh mesh;
    mesh.vertices.push_back({});  // one existing vertex shifts the indices
    mesh.add_rect_with_uv({{1, 2}, {11, 22}}, {{0, 0}, {1, 1}}, kRed);
    ASSERT_EQ(mesh.vertices.size(), 5u);
    EXPECT_EQ(mesh.vertices[1], (Vertex{{1, 2}, {0, 0}, kRed}));
    EXPECT_EQ(mesh.vertices[2], (Vertex{{11, 2}, {1, 0}, kRed}));
    EXPECT_EQ(mesh.vertices[3], (Vertex{{11, 22}, {1, 1}, kRed}));
    EXPECT_EQ(mesh.vertices[4], (Vertex{{1, 22}, {0, 1}, kRed}));
    // The quad's own pattern 0, 1, 2, 0, 2, 3 is shifted by the one vertex already present.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{1, 2, 3, 1, 3, 4}));
}

TEST(Tessellate, SquareFillIsTwoTrianglesWithUv) {
    std::vector<TriangleRun> out;
    tessellate(Shape::rect_filled({{0, 0}, {4, 2}}, {}, kRed), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].texture.is_white());
    const auto& v = out[0].vertices;
    // The two triangles repeat the top-left and bottom-right corners, so index 2 is the
    // bottom-right corner and index 5 the bottom-left.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].pos, (Pos2{0, 0}));
    EXPECT_EQ(v[1].pos, (Pos2{4, 0}));
    EXPECT_EQ(v[2].pos, (Pos2{4, 2}));
    EXPECT_EQ(v[2].uv, (Pos2{1, 1}));
    EXPECT_EQ(v[5].pos, (Pos2{0, 2}));
    EXPECT_EQ(v[5].uv, (Pos2{0, 1}));
}

TEST(Tessellate, InvalidOrTransparentSquareFillDrawsNothing) {
    std::vector<TriangleRun> out;
    // The first rectangle has no width; the second has an extent but a fill with zero alpha.
    tessellate(Shape::rect_filled({{4, 0}, {4, 2}}, {}, kRed), out);
    tessellate(Shape::rect_filled({{0, 0}, {4, 2}}, {}, Color32{255, 0, 0, 0}), out);
    EXPECT_EQ(triangle_count(out), 0u);
}

TEST(Tessellate, MiddleStrokeOfSquareRectIsFourCentredQuads) {
    std::vector<TriangleRun> out;
    tessellate(Shape::rect_stroke({{0, 0}, {10, 10}}, {}, {1.0f, kRed}, StrokeKind::Middle), out);
    ASSERT_EQ(out.size(), 1u);
    const auto& v = out[0].vertices;
    ASSERT_EQ(v.size(), 4u * 6u);
    // Top edge (0,0)->(10,0): normal (0,1), so the quad spans y -0.5..0.5.
    EXPECT_EQ(v[0].pos, (Pos2{0, 0.5f}));
    EXPECT_EQ(v[1].pos, (Pos2{10, 0.5f}));
    EXPECT_EQ(v[2].pos, (Pos2{10, -0.5f}));
    EXPECT_EQ(v[5].pos, (Pos2{0, -0.5f}));
}

TEST(Tessellate, InsideAndOutsideStrokeMoveTheOutline) {
    // The centre line moves by half the stroke width: 2 / 2 = 1 point down for Inside, 1 point up
    // for Outside. Vertices 0 and 2 lie on opposite sides of that line, so their mean gives its y.
    for (auto [kind, edge_y] : {std::pair{StrokeKind::Inside, 1.0f}, std::pair{StrokeKind::Outside, -1.0f}}) {
        std::vector<TriangleRun> out;
        tessellate(Shape::rect_stroke({{0, 0}, {10, 10}}, {}, {2.0f, kRed}, kind), out);
        ASSERT_EQ(out[0].vertices.size(), 24u);
        // First quad centred on the moved top edge.
        EXPECT_FLOAT_EQ((out[0].vertices[0].pos.y + out[0].vertices[2].pos.y) / 2, edge_y);
    }
}

TEST(RoundedOutline, RadiusClampedToHalfTheSmallerSide) {
    const Rect r{{0, 0}, {20, 10}};
    // The radius of 255 is cut to min(20, 10) / 2 = 5. Each rounded corner gives 7 points, so four
    // give 28.
    const auto pts = rounded_rect_outline(r, CornerRadius::same(255));
    ASSERT_EQ(pts.size(), 28u);
    // Top-left arc around (5, 5): starts pointing left, ends pointing up.
    EXPECT_NEAR(pts[0].x, 0.0f, 1e-5);
    EXPECT_NEAR(pts[0].y, 5.0f, 1e-5);
    EXPECT_NEAR(pts[6].x, 5.0f, 1e-5);
    EXPECT_NEAR(pts[6].y, 0.0f, 1e-5);
    // Top-right arc around (15, 5), up then right.
    EXPECT_NEAR(pts[13].x, 20.0f, 1e-5);
    EXPECT_NEAR(pts[13].y, 5.0f, 1e-5);
}

TEST(RoundedOutline, MixedAndSquareCorners) {
    const Rect r{{0, 0}, {40, 40}};
    EXPECT_EQ(rounded_rect_outline(r, {}).size(), 4u);
    const auto pts = rounded_rect_outline(r, {0, 8, 0, 0});
    // A square corner gives one point and a rounded one gives 7.
    ASSERT_EQ(pts.size(), 3u + 7u);
    EXPECT_EQ(pts[0], (Pos2{0, 0}));
    EXPECT_EQ(pts.back(), (Pos2{0, 40}));
    // A rectangle with no extent has nothing to round.
    EXPECT_EQ(rounded_rect_outline({{3, 3}, {3, 9}}, CornerRadius::same(4)).size(), 4u);
}

TEST(Tessellate, RoundedFillIsAFanOfTheOutline) {
    std::vector<TriangleRun> out;
    tessellate(Shape::rect_filled({{0, 0}, {20, 10}}, CornerRadius::same(255), kRed), out);
    // A fan over n points has n - 2 triangles: 28 - 2 = 26.
    EXPECT_EQ(triangle_count(out), 26u);
}

TEST(Circle, PointCounts) {
    // Small circles stay at 16 points and large ones at 96, with the count growing in between. The
    // sign of the radius does not matter.
    EXPECT_EQ(circle_point_count(10), 16u);
    EXPECT_EQ(circle_point_count(100), 75u);
    EXPECT_EQ(circle_point_count(1000), 96u);
    EXPECT_EQ(circle_point_count(-100), 75u);
    const auto pts = circle_points({1, 2}, 100);
    ASSERT_EQ(pts.size(), 75u);
    // The first point lies at angle zero: 1 + 100 = 101 on the centre's row.
    EXPECT_EQ(pts[0], (Pos2{101, 2}));
}

TEST(Tessellate, CircleFillAndStroke) {
    std::vector<TriangleRun> out;
    tessellate(Shape{Shape::Circle{{0, 0}, {1.0f, kRed}, 10.0f, kRed}}, out);
    // Sixteen points fill with 14 triangles, and the closed outline has 16 segments of two
    // triangles.
    EXPECT_EQ(triangle_count(out), 14u + 16u * 2u);
}

TEST(Tessellate, OpenPathIsNeverFilled) {
    std::vector<TriangleRun> out;
    tessellate(Shape{Shape::Path{{{0, 0}, {10, 0}, {10, 10}}, false, kRed, {1.0f, kRed}}}, out);
    // The open path has two segments and no fill. Closed, it gains a third segment and one fill
    // triangle.
    EXPECT_EQ(triangle_count(out), 2u * 2u);
    out.clear();
    tessellate(Shape{Shape::Path{{{0, 0}, {10, 0}, {10, 10}}, true, kRed, {1.0f, kRed}}}, out);
    EXPECT_EQ(triangle_count(out), 1u + 3u * 2u);
}

TEST(Tessellate, DegenerateStrokesDrawNothing) {
    std::vector<TriangleRun> out;
    // The three cases are no length, which leaves no direction to widen the line in, no width, and
    // a colour with zero alpha.
    tessellate(Shape::line_segment({3, 3}, {3, 3}, {2.0f, kRed}), out);
    tessellate(Shape::line_segment({0, 0}, {9, 9}, {0.0f, kRed}), out);
    tessellate(Shape::line_segment({0, 0}, {9, 9}, {2.0f, Color32{1, 2, 3, 0}}), out);
    EXPECT_EQ(triangle_count(out), 0u);
}

TEST(Tessellate, MeshSkipsOutOfRangeTrianglesAndTrailingIndices) {
    Mesh mesh;
    mesh.texture_id = TextureId::managed(7);
    mesh.add_rect_with_uv({{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, kRed);
    // The mesh has four vertices, so index 9 is out of range and drops its whole triangle; 2 and 3
    // are too few to form another. The quad's six indices survive.
    mesh.indices.insert(mesh.indices.end(), {0, 1, 9, 2, 3});  // one bad triangle, two leftovers
    std::vector<TriangleRun> out;
    tessellate(Shape::mesh(mesh), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].texture, TextureId::managed(7));
    EXPECT_EQ(out[0].vertices.size(), 6u);

    Mesh white;
    white.add_rect_with_uv({{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, kRed);
    tessellate(Shape::mesh(white), out);
    // The second mesh has another texture, so it cannot join the existing run and starts a new
    // one.
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[1].texture.is_white());
}

TEST(Tessellate, GroupsPaintInOrderAndNoopNothing) {
    Shape::Group g;
    g.shapes.push_back(Shape{});
    g.shapes.push_back(Shape::rect_filled({{0, 0}, {1, 1}}, {}, kRed));
    g.shapes.push_back(Shape::circle_filled({0, 0}, 1, kRed));
    std::vector<TriangleRun> out;
    tessellate(Shape{std::move(g)}, out);
    // The rectangle and the circle both use the white texture, so they share one run: 2 + 14
    // triangles. The empty shape adds nothing.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].vertices.size(), (2u + 14u) * 3u);
}

TEST(Color32, WordIsLittleEndian) {
    constexpr Color32 c{0x11, 0x22, 0x33, 0x44};
    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(c.to_word(), 0x44332211u);
    EXPECT_EQ(Color32::from_word(0x44332211u), c);
}

}  // namespace
}  // namespace kx::ui
