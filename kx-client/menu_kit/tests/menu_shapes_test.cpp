// Menu shapes as the headless context records them: rounded outlines, rim
// fans, fills, outlines and quads.
#include "kx/client/menu_kit/menu_shapes.hpp"

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::shapes_of;

// Each call runs a frame in a harness of its own, so nothing the context holds passes from one
// call to the next. A mesh that two calls share must have been kept outside the context.
ui::FrameOutput record(const std::function<void(const ui::Painter&)>& f) {
    ui::testing::FrameHarness h;
    return h.run({}, [&](const ui::Context& ctx, int) { f(ctx.layer_painter(ui::LayerId::base(ui::Id::make("r")))); });
}

// Each corner gives n + 1 points, where n is the number of steps in its arc. With radius 0 the arc
// shrinks to one step of no length, so a square corner appears twice: 4 × 2 = 8 points.
TEST(MenuShapes, RoundedRectPointCountsAndClamping) {
    const auto square = rounded_rect_points({{10, 20}, {50, 40}}, 0);
    ASSERT_EQ(square.size(), 8u);
    const std::vector<ui::Pos2> corners = {{10, 20}, {10, 20}, {50, 20}, {50, 20},
                                           {50, 40}, {50, 40}, {10, 40}, {10, 40}};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(square[i].x, corners[i].x, 1e-4) << i;
        EXPECT_NEAR(square[i].y, corners[i].y, 1e-4) << i;
    }
    // 20 × 10 with radius 50: r = 5, n = 3; the first arc starts on the left edge.
    const auto clamped = rounded_rect_points({{0, 0}, {20, 10}}, 50);
    // The radius is cut to half the shorter side, here 10 / 2 = 5. Three steps make four points a
    // corner, 4 × 4 = 16.
    ASSERT_EQ(clamped.size(), 16u);
    EXPECT_NEAR(clamped[0].x, 0, 1e-4);
    EXPECT_NEAR(clamped[0].y, 5, 1e-4);
    EXPECT_NEAR(clamped[3].x, 5, 1e-4);  // the top edge's left end
    EXPECT_NEAR(clamped[3].y, 0, 1e-4);
    EXPECT_NEAR(clamped[4].x, 15, 1e-4);  // the top-right arc does not share it
    // A radius of 100 fits in this rectangle, as half its side is 200, so here it is the cap on
    // points that decides the count.
    EXPECT_EQ(rounded_rect_points({{0, 0}, {400, 400}}, 100).size(), kMaxRoundedRectPoints);
    // A negative radius counts as 0 and gives the 8 points of square corners.
    EXPECT_EQ(rounded_rect_points({{0, 0}, {10, 10}}, -3).size(), 8u);
}

// The mesh is one centre vertex, then a ring just inside the outline, then a ring just outside it:
// 1 + 4 + 4 = 9 vertices for a square. The outer ring has alpha 0, so the colour fades out over
// the one point between the rings.
TEST(MenuShapes, FilledPolygonRimVerticesAndTriangles) {
    const std::vector<ui::Pos2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const ui::Color32 c{200, 100, 50, 255};
    const auto out = record([&](const ui::Painter& p) { paint_filled_polygon(p, square, MenuFill::solid(c)); });
    const auto meshes = shapes_of<ui::Shape::Mesh>(out);
    ASSERT_EQ(meshes.size(), 1u);
    const ui::Mesh& m = *meshes[0]->mesh;
    ASSERT_EQ(m.vertices.size(), 9u);
    EXPECT_EQ(m.vertices[0].pos, (ui::Pos2{5, 5}));
    // The ray from the centre (5, 5) to the corner (0, 0) is diagonal, so half a point along it is
    // 0.5 / √2 ≈ 0.354 on each axis.
    const float h = 0.5f / std::sqrt(2.0f);
    EXPECT_NEAR(m.vertices[1].pos.x, h, 1e-5);   // half a point inside, along the ray from the centroid
    EXPECT_NEAR(m.vertices[5].pos.x, -h, 1e-5);  // half a point outside
    EXPECT_EQ(m.vertices[1].color, c);
    EXPECT_EQ(m.vertices[5].color.a, 0);
    EXPECT_EQ(m.texture_id, ui::TextureId::white());
    // Each edge takes three triangles, one from the centre and two across the rim: 4 × 3 × 3 = 36
    // indices.
    ASSERT_EQ(m.indices.size(), 36u);
    // The last edge must wrap round to the first point. Inner vertex 4 joins inner vertex 1, and
    // outer vertex 8 joins outer vertex 5; without the wrap the shape would have a gap between its
    // last and first points.
    const std::vector<std::uint32_t> last = {0, 4, 1, 4, 8, 5, 4, 5, 1};
    EXPECT_EQ(std::vector<std::uint32_t>(m.indices.end() - 9, m.indices.end()), last);

    // Input that has no area or no line records no shape at all, rather than an empty one: a
    // polygon of two points, an outline of one point, an outline of width 0.
    const auto none = record([&](const ui::Painter& p) {
        paint_filled_polygon(p, std::vector<ui::Pos2>{{0, 0}, {1, 1}}, MenuFill::solid(c));
        paint_menu_outline(p, std::vector<ui::Pos2>{{0, 0}}, c, 2);
        paint_menu_outline(p, square, c, 0);
    });
    EXPECT_TRUE(none.shapes.empty());
}

TEST(MenuShapes, FillSampling) {
    const ui::Color32 top{0, 0, 0, 255}, bottom{255, 100, 10, 255};
    const ui::Rect b{{0, 0}, {100, 50}};
    // y = 25 is halfway down the 50 high bounds, so each channel is half the bottom colour: 255 /
    // 2 = 127.5 rounds up to 128. The x of the point plays no part.
    EXPECT_EQ(menu_fill_vertex(MenuFill::vertical(top, bottom), b, {30, 25}).color, (ui::Color32{128, 50, 5, 255}));
    EXPECT_EQ(menu_fill_vertex(MenuFill::vertical(top, bottom), b, {30, 90}).color, bottom);  // clamped
    // x = 25 is a quarter of the 100 wide bounds: 63.75 rounds to 64, and 2.5 rounds up to 3.
    EXPECT_EQ(menu_fill_vertex(MenuFill::horizontal(top, bottom), b, {25, 0}).color, (ui::Color32{64, 25, 3, 255}));
    const MenuFill textured{
        MenuFill::Textured{ui::TextureId::managed(3), {{10, 10}, {30, 50}}, {{0, 0}, {0.5f, 1}}, top}};
    // A textured fill maps through its own position rectangle and not through the bounds b. The
    // point is halfway across and halfway down that rectangle, so its uv is halfway through (0, 0)
    // to (0.5, 1). The colour is the tint, unchanged.
    EXPECT_EQ(menu_fill_vertex(textured, b, {20, 30}), (FillSample{top, {0.25f, 0.5f}}));

    // A flat polygon under a vertical gradient takes the top colour everywhere.
    const auto out = record([&](const ui::Painter& p) {
        // The bounds have no height here, so dividing by it to find the place in the gradient
        // would be 0 / 0. The three points also average to (10, 5), which is the middle one, so
        // that point has no ray to be moved along.
        paint_filled_polygon(p, std::vector<ui::Pos2>{{0, 5}, {10, 5}, {20, 5}}, MenuFill::vertical(top, bottom));
    });
    const ui::Mesh& m = *shapes_of<ui::Shape::Mesh>(out).at(0)->mesh;
    // Vertex 0 is the centre and 1 to 3 are the inner ring. The outer ring is left out because its
    // alpha fades to 0.
    for (std::size_t i = 0; i <= 3; ++i) EXPECT_EQ(m.vertices[i].color, top) << i;
}

TEST(MenuShapes, OutlineAndQuad) {
    const std::vector<ui::Pos2> tri = {{0, 0}, {10, 0}, {5, 5}};
    const auto out = record([&](const ui::Painter& p) { paint_menu_outline(p, tri, kInk, 2); });
    const auto paths = shapes_of<ui::Shape::Path>(out);
    ASSERT_EQ(paths.size(), 1u);
    // The first point is repeated at the end to close the outline, and the path itself stays
    // marked as open. Three points therefore become four.
    EXPECT_EQ(paths[0]->points.size(), 4u);
    EXPECT_EQ(paths[0]->points.back(), tri[0]);
    EXPECT_FALSE(paths[0]->closed);
    EXPECT_EQ(paths[0]->stroke, (ui::Stroke{2, kInk}));

    ui::Mesh m;
    // Two vertices are already there, so the quad's indices must start at 2. Indices counted from
    // 0 would draw the older vertices instead.
    m.vertices.resize(2);
    mesh_add_quad(m, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, kInk);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{2, 3, 4, 2, 4, 5}));
    EXPECT_EQ(m.vertices[5].uv, (ui::Pos2{0, 0}));
}

// A polygon's mesh is shared again while everything it is built from holds,
// and built anew when any of it changes: each case changes one input of the
// base drawing and must get a mesh of its own, equal to the one a thread that
// never drew anything builds.
TEST(MenuShapes, KeptMeshesFollowEveryInputTheyAreBuiltFrom) {
    // One drawing with every input that can shape its mesh. A new input to the paint calls needs a
    // field here and a case below, or the test won't notice a kept mesh that ignores it.
    struct Drawing {
        std::vector<ui::Pos2> points{{0, 0}, {40, 0}, {40, 20}, {0, 20}};
        MenuFill fill = MenuFill::vertical({10, 20, 30, 255}, {200, 150, 100, 255});
        bool polyline = false;  // a thick polyline of the solid colour instead
        ui::Color32 color{0, 0, 0, 60};
        float offset = 3.0f, feather = 6.0f;
    };
    // Returns the shared pointer and not a copy of the mesh, so that comparing two results tells
    // whether the same mesh was handed out twice. The pointer also keeps the mesh alive after the
    // frame's output is gone.
    const auto mesh_of = [](const Drawing& d) {
        const auto out = record([&](const ui::Painter& p) {
            if (d.polyline)
                paint_thick_polyline(p, d.points, d.color, d.offset, d.feather);
            else
                paint_filled_polygon(p, d.points, d.fill);
        });
        return shapes_of<ui::Shape::Mesh>(out).at(0)->mesh;
    };
    // A new thread starts with none of this thread's thread_local state. Joining at once finishes
    // the write to mesh before it is returned, and keeps the captured references valid.
    const auto fresh_mesh_of = [&](const Drawing& d) {
        std::shared_ptr<const ui::Mesh> mesh;
        std::thread([&] { mesh = mesh_of(d); }).join();
        return mesh;
    };
    const auto textured = [](ui::TextureId t, ui::Rect position, ui::Rect uv, ui::Color32 tint) {
        return MenuFill{MenuFill::Textured{t, position, uv, tint}};
    };
    const ui::Rect position{{0, 0}, {40, 20}}, uv{{0, 0}, {1, 1}};
    const ui::Color32 white{255, 255, 255, 255};
    // Most changes are as small as they can be, such as one step of one channel, or the direction
    // alone with both colours the same. The textured cases are also told apart from each other:
    // the one with texture 5 has the same vertices as the one with texture 4.
    const std::vector<std::pair<const char*, std::function<void(Drawing&)>>> cases = {
        {"a point moved", [](Drawing& d) { d.points[2].x = 41; }},
        {"a point more", [](Drawing& d) { d.points.push_back({-5, 10}); }},
        {"top colour", [](Drawing& d) { d.fill = MenuFill::vertical({11, 20, 30, 255}, {200, 150, 100, 255}); }},
        {"bottom alpha", [](Drawing& d) { d.fill = MenuFill::vertical({10, 20, 30, 255}, {200, 150, 100, 254}); }},
        {"across, same colours",
         [](Drawing& d) { d.fill = MenuFill::horizontal({10, 20, 30, 255}, {200, 150, 100, 255}); }},
        {"solid", [](Drawing& d) { d.fill = MenuFill::solid({10, 20, 30, 255}); }},
        {"textured", [&](Drawing& d) { d.fill = textured(ui::TextureId::managed(4), position, uv, white); }},
        {"another texture", [&](Drawing& d) { d.fill = textured(ui::TextureId::managed(5), position, uv, white); }},
        {"mapped from elsewhere",
         [&](Drawing& d) { d.fill = textured(ui::TextureId::managed(4), {{0, 0}, {80, 20}}, uv, white); }},
        {"other uv",
         [&](Drawing& d) { d.fill = textured(ui::TextureId::managed(4), position, {{0, 0}, {1, 0.5f}}, white); }},
        {"tinted",
         [&](Drawing& d) { d.fill = textured(ui::TextureId::managed(4), position, uv, {255, 255, 255, 128}); }},
        {"polyline", [](Drawing& d) { d.polyline = true; }},
        {"polyline colour",
         [](Drawing& d) {
             // The flag has to be set along with the colour, because mesh_of reads colour, offset
             // and feather only for a polyline. The case then differs from the plain polyline in
             // just one input.
             d.polyline = true;
             d.color = {0, 0, 0, 61};
         }},
        {"polyline offset",
         [](Drawing& d) {
             d.polyline = true;
             d.offset = 4.0f;
         }},
        {"polyline feather",
         [](Drawing& d) {
             d.polyline = true;
             d.feather = 7.0f;
         }},
    };
    const Drawing base;
    const auto first = mesh_of(base);
    EXPECT_EQ(mesh_of(base), first) << "an unchanged polygon shares its mesh";
    // Holding the pointers keeps each earlier mesh alive. If one were freed, a new mesh could land
    // at its address and the pointer comparison below would fail for no reason.
    std::vector<std::shared_ptr<const ui::Mesh>> seen{first};
    for (const auto& [name, change] : cases) {
        Drawing d;
        change(d);
        const auto mesh = mesh_of(d);
        for (const auto& other : seen) {
            EXPECT_NE(mesh, other) << name;
            // A new pointer alone could still carry the old contents. Indices aren't compared,
            // since polygons with equally many points can share the same ones.
            EXPECT_TRUE(mesh->texture_id != other->texture_id || mesh->vertices != other->vertices) << name;
        }
        seen.push_back(mesh);
        const auto fresh = fresh_mesh_of(d);
        EXPECT_EQ(mesh->texture_id, fresh->texture_id) << name;
        EXPECT_EQ(mesh->vertices, fresh->vertices) << name;
        EXPECT_EQ(mesh->indices, fresh->indices) << name;
        EXPECT_EQ(mesh_of(d), mesh) << name << ": drawn again unchanged";
    }
    // The base drawing still gets its own mesh after all the others.
    EXPECT_EQ(mesh_of(base)->vertices, first->vertices);

    // Past what is kept, every polygon still gets the mesh it would get fresh.
    for (int i = 0; i < 1500; ++i) {
        Drawing d;
        d.points[1].x = 40.0f + static_cast<float>(i % 700);
        const auto mesh = mesh_of(d);
        // Each comparison starts a thread, so only six of the 1500 rounds make one.
        if (i % 250 == 0) {
            EXPECT_EQ(mesh->vertices, fresh_mesh_of(d)->vertices) << i;
        }
        // Vertex 2 is the inner vertex of point 1, less than half a point to its left. Widths
        // differ by whole points, so a mesh kept for any other width would be more than half a
        // point off and fail here.
        EXPECT_NEAR(mesh->vertices[2].pos.x, d.points[1].x, 0.5f) << i;
    }
}

// Panels and rounded rectangles keep their fans under the rectangle, radius
// and variant: each change still draws what a fresh thread draws, and the
// same as filling and stroking the outline's points.
TEST(MenuShapes, KeptPanelsFollowTheirRectangleScaleAndVariant) {
    struct Panel {
        ui::Rect rect{{10, 20}, {210, 120}};
        std::uint32_t variant = 3;
        float u = 10.0f;
        bool high_contrast = false;
    };
    // Meshes are held by pointer, to see whether they are shared, while paths are copied, as only
    // their points are compared.
    struct Drawn {
        std::vector<std::shared_ptr<const ui::Mesh>> meshes;
        std::vector<std::vector<ui::Pos2>> paths;
    };
    const auto draw = [](const Panel& p) {
        const auto out = record([&](const ui::Painter& painter) {
            paint_menu_paper_panel(painter, p.rect, p.variant, p.u, p.high_contrast);
        });
        Drawn d;
        for (const auto* m : shapes_of<ui::Shape::Mesh>(out)) d.meshes.push_back(m->mesh);
        for (const auto* path : shapes_of<ui::Shape::Path>(out)) d.paths.push_back(path->points);
        return d;
    };
    const auto fresh = [&](const Panel& p) {
        Drawn d;
        std::thread([&] { d = draw(p); }).join();
        return d;
    };
    const std::vector<std::pair<const char*, std::function<void(Panel&)>>> cases = {
        {"as it is", [](Panel&) {}},
        {"moved", [](Panel& p) { p.rect = p.rect.translate({0.5f, 0}); }},
        {"taller", [](Panel& p) { p.rect.max.y += 1; }},
        {"another variant", [](Panel& p) { p.variant = 4; }},
        {"larger scale", [](Panel& p) { p.u = 11.0f; }},
        {"high contrast", [](Panel& p) { p.high_contrast = true; }},
    };
    std::vector<std::vector<ui::Vertex>> seen;
    for (const auto& [name, change] : cases) {
        Panel p;
        change(p);
        // The three are initialised from left to right, so kept is drawn first and again has
        // something to share.
        const Drawn kept = draw(p), again = draw(p), afresh = fresh(p);
        // High contrast draws one fan fewer. The counts are asserted because the loop below
        // indexes all three drawings by the same i.
        ASSERT_EQ(kept.meshes.size(), p.high_contrast ? 1u : 2u) << name;
        ASSERT_EQ(kept.paths.size(), 1u) << name;
        ASSERT_EQ(afresh.meshes.size(), kept.meshes.size()) << name;
        for (std::size_t i = 0; i < kept.meshes.size(); ++i) {
            EXPECT_EQ(again.meshes[i], kept.meshes[i]) << name << ": drawn again unchanged";
            EXPECT_EQ(kept.meshes[i]->vertices, afresh.meshes[i]->vertices) << name;
            EXPECT_EQ(kept.meshes[i]->indices, afresh.meshes[i]->indices) << name;
        }
        EXPECT_EQ(kept.paths, afresh.paths) << name;
        // The last mesh is compared because it exists in every case, with or without high
        // contrast. Its vertices must differ for each change, or the change was missed in what the
        // fan is kept under.
        for (const auto& other : seen) EXPECT_NE(kept.meshes.back()->vertices, other) << name;
        seen.push_back(kept.meshes.back()->vertices);
    }

    // A rounded rectangle is its outline's points filled and stroked.
    const ui::Rect r{{5, 5}, {65, 35}};
    const MenuFill fill = MenuFill::solid({20, 10, 30, 160});
    const auto by_rect = record([&](const ui::Painter& painter) {
        paint_filled_rounded_rect(painter, r, 7.0f, fill);
        paint_rounded_rect_outline(painter, r, 7.0f, {80, 170, 255, 255}, 2.0f);
    });
    const auto by_points = record([&](const ui::Painter& painter) {
        paint_filled_polygon(painter, rounded_rect_points(r, 7.0f), fill);
        paint_menu_outline(painter, rounded_rect_points(r, 7.0f), {80, 170, 255, 255}, 2.0f);
    });
    EXPECT_EQ(shapes_of<ui::Shape::Mesh>(by_rect).at(0)->mesh->vertices,
              shapes_of<ui::Shape::Mesh>(by_points).at(0)->mesh->vertices);
    EXPECT_EQ(shapes_of<ui::Shape::Path>(by_rect).at(0)->points, shapes_of<ui::Shape::Path>(by_points).at(0)->points);
}

TEST(MenuShapes, CapsText) {
    EXPECT_EQ(menu_caps_text("Team é"), "T\u200AE\u200AA\u200AM\u200A \u200A\u00c9\u200A");
    // Upper case can be longer than its source: ß becomes two letters, each with its own hair
    // space, so six letters turn into seven.
    EXPECT_EQ(menu_caps_text("straße"), "S\u200AT\u200AR\u200AA\u200AS\u200AS\u200AE\u200A");
}

TEST(MenuShapes, CardContentIsInsetAndATitleTakesItsTop) {
    const ui::Rect rect{{0, 0}, {100, 80}};
    ui::Rect plain, titled;
    const auto card = [&](ui::Rect& content, std::string_view title) {
        ui::testing::FrameHarness h;
        // Switched on before the frame runs, because the test looks for drawn text that has no
        // accessibility node.
        h.ctx.set_accessibility_active(true);
        return h.run({}, [&](const ui::Context& ctx, int) {
            ui::UiOptions o;
            o.max_rect = ui::Rect{{0, 0}, {200, 200}};
            ui::Ui ui = ui::Ui::create(ctx, ui::Id::make("card"), o);
            content = paint_menu_card(ui, rect, 0, 10, false, title);
        });
    };
    const auto bare = card(plain, {});
    const auto named = card(titled, "Teams");
    // At scale 10 the inset is 14 at the sides and 13 at the top and bottom: 100 - 14 = 86 and 80
    // - 13 = 67. A title moves only the top, by 12 more, from 13 to 25.
    EXPECT_EQ(plain, (ui::Rect{{14, 13}, {86, 67}}));
    EXPECT_EQ(titled, (ui::Rect{{14, 25}, {86, 67}}));
    EXPECT_EQ(menu_card_content(rect, 10, true), titled);
    // The same paper under both; the title adds its caps, which the screen
    // reader reads where they are drawn.
    EXPECT_GT(named.shapes.size(), bare.shapes.size());
    EXPECT_EQ(ui::testing::texts_without_nodes(named), std::vector<std::string>{});
    // The check above would also pass if no text had been drawn, so this one makes sure that the
    // title was.
    ASSERT_FALSE(ui::testing::drawn_texts(named).empty());
}

}  // namespace
}  // namespace kx::client::menu
