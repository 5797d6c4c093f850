// The vector icon painter and the nation icon table.
#include "kx/client/menu_kit/vector_icon.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/ui/painter.hpp"

namespace kx::client::menu {
namespace {

// Paints small icons described as lists of primitives in unit coordinates, and holds the table of
// nation icons built from them. paint_vector_icon walks a list in order and add_primitive turns
// each entry into coloured triangles in one shared mesh, which flush hands to the painter at a
// group or at the end. Groups recurse into a sub-rectangle with a mesh of their own. Order is
// depth throughout: later entries cover earlier ones. nation_icon builds the table on its first
// call and hands out pointers into it.
constexpr int kCircleSegments = 48;
constexpr int kPetalSegments = 16;

// Maps unit coordinates to the target rectangle, (0, 0) being its min corner and (1, 1) its max.
// With min (10, 20) and size 60 by 40, (0.5, 0.25) becomes (40, 30). Nothing is clamped; the
// painter's clip rectangle cuts what falls outside.
struct Mapper {
    ui::Rect rect;
    float w, h;
    ui::Pos2 operator()(float u, float v) const { return {rect.min.x + u * w, rect.min.y + v * h}; }
};

void quad(ui::Mesh& m, ui::Pos2 a, ui::Pos2 b, ui::Pos2 c, ui::Pos2 d, ui::Color32 col) {
    const ui::Pos2 corners[4] = {a, b, c, d};
    mesh_add_quad(m, corners, col);
}
void unit_quad(ui::Mesh& m, const Mapper& map, float l, float t, float r, float b, ui::Color32 col) {
    quad(m, map(l, t), map(r, t), map(r, b), map(l, b), col);
}

// A fan from the first of the `count` vertices appended from `base`.
void fan_from_first(ui::Mesh& m, std::uint32_t base, std::uint32_t count) {
    // Five vertices give the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4), and fewer than three
    // give none. The outline must be convex, or at least wholly visible from its first vertex.
    for (std::uint32_t j = 1; j + 1 < count; ++j) {
        for (std::uint32_t k : {0u, j, j + 1}) m.indices.push_back(base + k);
    }
}
// A closed fan around the centre vertex `centre` over `rim` rim vertices after it.
void closed_fan(ui::Mesh& m, std::uint32_t centre, std::uint32_t rim) {
    if (rim == 0) return;
    for (std::uint32_t i = 0; i < rim; ++i) {
        const std::uint32_t a = centre + 1 + i;
        // The modulo closes the ring: with centre 10 and a rim of 4, the last triangle is (10, 14,
        // 11). Notched outlines work too, as long as straight lines from the centre reach the
        // whole rim.
        const std::uint32_t b = centre + 1 + (i + 1) % rim;
        for (std::uint32_t k : {centre, a, b}) m.indices.push_back(k);
    }
}
// Also the index the next vertex will get, so callers read it before appending to learn their
// base.
std::uint32_t vertex_count(const ui::Mesh& m) { return static_cast<std::uint32_t>(m.vertices.size()); }
void vertex(ui::Mesh& m, ui::Pos2 p, ui::Color32 c) { m.vertices.push_back({p, {0, 0}, c}); }

void bands(ui::Mesh& m, const Mapper& map, const std::vector<ui::Color32>& colors, bool horizontal) {
    const auto n = static_cast<float>(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // A band's end and the next band's start come from the same expression, so neighbours meet
        // exactly without a gap. With three colours the middle band runs from 1/3 to 2/3.
        const float a = static_cast<float>(i) / n, b = static_cast<float>(i + 1) / n;
        if (horizontal) {
            unit_quad(m, map, 0, a, 1, b, colors[i]);
        } else {
            unit_quad(m, map, a, 0, b, 1, colors[i]);
        }
    }
}

// Appends one primitive to a mesh that may already hold others, so indices are always offset by
// the current vertex count. Positions scale with both sides of the rectangle, but radii and stroke
// widths scale with the height alone, which keeps circles round in a wide icon. A Group matches no
// branch here; paint_vector_icon handles it before calling.
void add_primitive(ui::Mesh& m, const Mapper& map, const IconPrimitive& prim) {
    using namespace icon;
    const float h = map.h;
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, Fill>) {
                unit_quad(m, map, 0, 0, 1, 1, p.color);
            } else if constexpr (std::is_same_v<T, HorizontalBands>) {
                bands(m, map, p.colors, true);
            } else if constexpr (std::is_same_v<T, VerticalBands>) {
                bands(m, map, p.colors, false);
            } else if constexpr (std::is_same_v<T, AlternatingBands>) {
                for (int i = 0; i < p.count; ++i) {
                    const float n = p.count;
                    // Bands are counted from the top starting with the even colour, so an odd
                    // count begins and ends with the same colour.
                    unit_quad(m, map, 0, static_cast<float>(i) / n, 1, static_cast<float>(i + 1) / n,
                              i % 2 == 0 ? p.even : p.odd);
                }
            } else if constexpr (std::is_same_v<T, Rectangle>) {
                unit_quad(m, map, p.left, p.top, p.right, p.bottom, p.color);
            } else if constexpr (std::is_same_v<T, Polygon>) {
                const std::uint32_t base = vertex_count(m);
                for (const ui::Pos2 q : p.points) vertex(m, map(q.x, q.y), p.color);
                // With fewer than three points the vertices stay in the mesh, but no triangle
                // refers to them.
                if (p.points.size() >= 3) fan_from_first(m, base, static_cast<std::uint32_t>(p.points.size()));
            } else if constexpr (std::is_same_v<T, Segment>) {
                const ui::Pos2 a = map(p.x0, p.y0), b = map(p.x1, p.y1);
                // The direction is taken after mapping, so a diagonal keeps an even thickness in a
                // rectangle that isn't square.
                const ui::Vec2 d = b - a;
                const float len = std::sqrt(d.length_sq());
                // Equal end points would divide by zero; the zero vector collapses the stroke to a
                // single point instead.
                const ui::Vec2 hat = len > 0.0f ? ui::Vec2{d.x / len, d.y / len} : ui::Vec2{};
                // Half the stroke width, since the quad extends to both sides of the line: height
                // 30 and width 0.2 give 3 each way, 6 in total.
                const float t = h * p.width / 2.0f;
                const ui::Vec2 n{-hat.y * t, hat.x * t};
                quad(m, a + n, b + n, b - n, a - n, p.color);
            } else if constexpr (std::is_same_v<T, Circle>) {
                const ui::Pos2 c = map(p.x, p.y);
                const float r = h * p.radius;
                const std::uint32_t base = vertex_count(m);
                for (int i = 0; i < kCircleSegments; ++i) {
                    const double a = i * 2.0 * std::numbers::pi / kCircleSegments;
                    vertex(m, {c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a))},
                           p.color);
                }
                // A circle is convex, so no centre vertex is needed: 48 rim vertices make 46
                // triangles.
                fan_from_first(m, base, kCircleSegments);
            } else if constexpr (std::is_same_v<T, Star>) {
                add_star(m, p.points, p.color, map(p.x, p.y), h * p.radius, p.inner);
            } else if constexpr (std::is_same_v<T, CenteredPolygon>) {
                const ui::Pos2 c = map(p.x, p.y);
                const float s = h * p.scale;
                const std::uint32_t centre = vertex_count(m);
                vertex(m, c, p.color);
                // Both axes use the height-based scale, so the shape isn't stretched with the
                // icon. The offsets must run in order around the centre, because the closed fan
                // joins each one to the next.
                for (const ui::Pos2 o : p.offsets) vertex(m, {c.x + s * o.x, c.y + s * o.y}, p.color);
                closed_fan(m, centre, static_cast<std::uint32_t>(p.offsets.size()));
            } else if constexpr (std::is_same_v<T, Petals>) {
                const ui::Pos2 c = map(p.x, p.y);
                const float R = h * p.radius;
                for (int i = 0; i < p.count; ++i) {
                    // Starts at -90 degrees, which is straight up because y grows downwards. Five
                    // petals sit at -90, -18, 54, 126 and 198 degrees.
                    const double theta = (i * 360.0 / p.count - 90.0) * std::numbers::pi / 180.0;
                    // Each petal's long axis is turned 30 degrees away from its spoke, which gives
                    // the flower a pinwheel look.
                    const double turn = theta + 30.0 * std::numbers::pi / 180.0;
                    const double mx = c.x + R / 2.0 * std::cos(theta), my = c.y + R / 2.0 * std::sin(theta);
                    const std::uint32_t base = vertex_count(m);
                    for (int k = 0; k < kPetalSegments; ++k) {
                        const double al = k * 2.0 * std::numbers::pi / kPetalSegments;
                        const double ex = 0.52 * R * std::cos(al), ey = 0.26 * R * std::sin(al);
                        // Rotates the ellipse point by the turn first and then moves it to the
                        // petal's middle, half a radius out from the flower's centre.
                        vertex(m,
                               {static_cast<float>(mx + ex * std::cos(turn) - ey * std::sin(turn)),
                                static_cast<float>(my + ex * std::sin(turn) + ey * std::cos(turn))},
                               p.color);
                    }
                    fan_from_first(m, base, kPetalSegments);
                }
            } else if constexpr (std::is_same_v<T, Checkerboard>) {
                // Leaves only this visitor call, before the divisions below could divide by zero.
                if (p.columns == 0 || p.rows == 0) return;
                const float cw = (p.right - p.left) / p.columns, ch = (p.bottom - p.top) / p.rows;
                for (int r = 0; r < p.rows; ++r) {
                    for (int c = 0; c < p.columns; ++c) {
                        // Only cells with an even column and row sum are painted, starting with
                        // the top left one. The rest show whatever was painted earlier, so the
                        // second colour has to be laid down first.
                        if ((c + r) % 2 != 0) continue;
                        const float l = p.left + cw * c, t = p.top + ch * r;
                        unit_quad(m, map, l, t, l + cw, t + ch, p.color);
                    }
                }
            } else if constexpr (std::is_same_v<T, StarRows>) {
                for (int r = 0; r < p.rows; ++r) {
                    // Odd rows hold one star fewer and sit half a step to the right, so their
                    // stars fall between those of the row above.
                    const int count = p.stars - r % 2;
                    const float v = p.top + (p.bottom - p.top) * (static_cast<float>(r) + 0.5f) / p.rows;
                    for (int k = 0; k < count; ++k) {
                        // With 6 stars, even rows place them at 1/12, 3/12 up to 11/12 of the
                        // width, and odd rows at 2/12, 4/12 up to 10/12.
                        const float u = p.left + (p.right - p.left) * static_cast<float>(2 * k + r % 2 + 1) /
                                                     static_cast<float>(2 * p.stars);
                        add_star(m, 5, p.color, map(u, v), h * p.star_radius, 0.382f);
                    }
                }
            }
        },
        prim.kind);
}

// Hands the batched triangles to the painter and leaves an empty mesh behind, so the next batch
// counts its vertices from zero again. A mesh without indices is kept, not painted.
void flush(const ui::Painter& painter, ui::Mesh& mesh) {
    if (mesh.indices.empty()) return;
    painter.add(ui::Shape::mesh(std::exchange(mesh, ui::Mesh{})));
}

}  // namespace

// Appends a centre vertex and a rim that alternates between outer tips and inner notches, the
// first tip pointing up. Five points make 10 rim vertices 36 degrees apart, and 10 triangles. The
// fan starts at the centre because the outline is notched. With zero points the loop never runs,
// so nothing is divided by zero and no triangle is added.
void add_star(ui::Mesh& mesh, std::uint8_t points, ui::Color32 color, ui::Pos2 centre, float radius,
              float inner_ratio) {
    const std::uint32_t c = vertex_count(mesh);
    vertex(mesh, centre, color);
    const std::uint32_t rim = 2u * points;
    for (std::uint32_t i = 0; i < rim; ++i) {
        const double a = -std::numbers::pi / 2.0 + i * std::numbers::pi / points;
        const float rho = i % 2 == 0 ? radius : radius * inner_ratio;
        vertex(mesh,
               {centre.x + rho * static_cast<float>(std::cos(a)), centre.y + rho * static_cast<float>(std::sin(a))},
               color);
    }
    closed_fan(mesh, c, rim);
}

void paint_vector_icon(const ui::Painter& outer, ui::Rect rect, std::span<const IconPrimitive> list) {
    const ui::Painter painter = outer.with_clip_rect(rect);
    const Mapper map{rect, rect.width(), rect.height()};
    ui::Mesh mesh;
    for (const IconPrimitive& prim : list) {
        if (const auto* g = std::get_if<icon::Group>(&prim.kind)) {
            // Whatever is batched so far must be painted before the group, or it would end up on
            // top of the group's shapes.
            flush(painter, mesh);
            // The group's bounds are in this icon's unit coordinates. In a 60 by 40 icon, the top
            // left quarter becomes 30 by 20, and the children's radii and strokes halve too, since
            // they scale with the new height.
            const ui::Rect sub{map(g->left, g->top), map(g->right, g->bottom)};
            if (g->children) paint_vector_icon(painter, sub, *g->children);
            continue;
        }
        add_primitive(mesh, map, prim);
    }
    flush(painter, mesh);
}

// ---- the nation icons ----

namespace {

using namespace icon;
constexpr ui::Color32 icon_hex(std::uint32_t rgb) {
    // The casts keep the low eight bits of each shift, so 0xc8102e splits into 200, 16 and 46.
    return ui::Color32::from_rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb));
}
constexpr ui::Color32 kWhite = ui::Color32::kWhite;
constexpr ui::Color32 kBlack = ui::Color32::kBlack;

IconPrimitive P(auto v) { return IconPrimitive{std::move(v)}; }
IconPrimitive hbands(std::vector<ui::Color32> c) { return P(HorizontalBands{std::move(c)}); }
IconPrimitive vbands(std::vector<ui::Color32> c) { return P(VerticalBands{std::move(c)}); }
IconPrimitive fill(std::uint32_t c) { return P(Fill{icon_hex(c)}); }
IconPrimitive rect(float l, float t, float r, float b, ui::Color32 c) { return P(Rectangle{l, t, r, b, c}); }
IconPrimitive seg(float x0, float y0, float x1, float y1, float w, ui::Color32 c) {
    return P(Segment{x0, y0, x1, y1, w, c});
}
IconPrimitive circle(float x, float y, float r, ui::Color32 c) { return P(Circle{x, y, r, c}); }
IconPrimitive star(std::uint8_t n, float x, float y, float r, float inner, ui::Color32 c) {
    return P(Star{n, x, y, r, inner, c});
}
IconPrimitive poly(ui::Color32 c, std::vector<ui::Pos2> pts) { return P(Polygon{c, std::move(pts)}); }
// A Nordic cross: upright at x from a to b, bar at y from c to d.
std::vector<IconPrimitive> cross(float a, float b, float c, float d, ui::Color32 col) {
    // The two bars overlap where they cross, which goes unseen only while the colour is opaque.
    return {rect(a, 0, b, 1, col), rect(0, c, 1, d, col)};
}
IconList join(std::initializer_list<std::vector<IconPrimitive>> parts) {
    IconList out;
    // Elements of an initializer list are const, so the primitives are copied. The order of the
    // parts becomes the paint order.
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::array<IconList, kNationIcons> build_nation_icons() {
    std::array<IconList, kNationIcons> t;
    // Icons are numbered from 1 and the array from 0. The index isn't checked, so n must stay
    // within 1 to kNationIcons.
    auto at = [&](int n) -> IconList& { return t[static_cast<std::size_t>(n - 1)]; };
    const ui::Color32 red1 = icon_hex(0xc8102e);
    // Each wide white stroke comes before the narrower red one on the same line, leaving a white
    // border on both sides. The upright cross comes last so that it covers the diagonals.
    at(1) = {fill(0x012169),
             seg(0, 0, 1, 1, 0.2f, kWhite),
             seg(0, 1, 1, 0, 0.2f, kWhite),
             seg(0, 0, 1, 1, 0.067f, red1),
             seg(0, 1, 1, 0, 0.067f, red1),
             seg(0.5f, 0, 0.5f, 1, 0.333f, kWhite),
             seg(0, 0.5f, 1, 0.5f, 0.333f, kWhite),
             seg(0.5f, 0, 0.5f, 1, 0.2f, red1),
             seg(0, 0.5f, 1, 0.5f, 0.2f, red1)};
    // Must come after icon 1 is filled, since it copies that list. Icons 3 and 36 share the copy
    // as their top left quarter.
    const auto quarter = std::make_shared<const IconList>(at(1));
    at(2) = {vbands({icon_hex(0x009246), kWhite, icon_hex(0xce2b37)})};
    at(3) = {fill(0x00008b),
             P(Group{0, 0, 0.5f, 0.5f, quarter}),
             star(7, 0.25f, 0.76f, 0.14f, 0.45f, kWhite),
             star(7, 0.76f, 0.83f, 0.075f, 0.45f, kWhite),
             star(7, 0.62f, 0.43f, 0.075f, 0.45f, kWhite),
             star(7, 0.76f, 0.17f, 0.075f, 0.45f, kWhite),
             star(7, 0.88f, 0.37f, 0.075f, 0.45f, kWhite),
             star(5, 0.81f, 0.53f, 0.04f, 0.382f, kWhite)};
    at(4) = {hbands({red1, kWhite, red1})};
    at(5) = {hbands({kBlack, icon_hex(0xdd0000), icon_hex(0xffce00)})};
    at(6) = {hbands({kWhite, icon_hex(0x0039a6), icon_hex(0xd52b1e)})};
    at(7) = join({{fill(0x006aa7)}, cross(0.3f, 0.42f, 0.42f, 0.58f, icon_hex(0xfecc00))});
    // The white rectangle has the same bounds as the checkerboard and supplies its white cells;
    // without it the bands would show through.
    at(8) = {hbands({icon_hex(0xff0000), kWhite, icon_hex(0x171796)}), rect(0.41f, 0.3f, 0.59f, 0.65f, kWhite),
             P(Checkerboard{5, 7, 0.41f, 0.3f, 0.59f, 0.65f, icon_hex(0xff0000)})};
    at(9) = join({{fill(0xc8102e)}, cross(0.3f, 0.42f, 0.42f, 0.58f, kWhite)});
    // The wide white cross goes first, and the narrower one on top leaves a white edge: 0.04 of
    // the width beside the upright and 0.06 of the height along the bar.
    at(10) = join({{fill(0xba0c2f)},
                   cross(0.27f, 0.45f, 0.38f, 0.62f, kWhite),
                   cross(0.31f, 0.41f, 0.44f, 0.56f, icon_hex(0x00205b))});
    at(11) = {hbands({kWhite, icon_hex(0xd7141a)}), poly(icon_hex(0x11457e), {{0, 0}, {0.5f, 0.5f}, {0, 1}})};
    at(12) = {hbands({icon_hex(0xae1c28), kWhite, icon_hex(0x21468b)})};
    at(13) = {hbands({kWhite, icon_hex(0xdc143c)})};
    at(14) = {vbands({icon_hex(0x0055a4), kWhite, icon_hex(0xef4135)})};
    at(15) = {vbands({icon_hex(0x169b62), kWhite, icon_hex(0xff883e)})};
    at(16) = {vbands({kBlack, icon_hex(0xfdda24), icon_hex(0xef3340)})};
    at(17) = {fill(0xd52b1e), rect(0.42f, 0.18f, 0.58f, 0.82f, kWhite), rect(0.3f, 0.4f, 0.7f, 0.6f, kWhite)};
    at(18) = {fill(0xde2910), P(Petals{5, 0.5f, 0.5f, 0.33f, kWhite})};
    at(19) = {hbands({icon_hex(0xd52b1e), kWhite})};
    at(20) = {hbands({icon_hex(0x0057b7), icon_hex(0xffd700)})};
    at(21) = {vbands({icon_hex(0x002395), icon_hex(0xfcd116), icon_hex(0xce1126)})};
    at(22) = {fill(0x009b3a), poly(icon_hex(0xfedf00), {{0.5f, 0.1f}, {0.92f, 0.5f}, {0.5f, 0.9f}, {0.08f, 0.5f}}),
              circle(0.5f, 0.5f, 0.2f, icon_hex(0x002776))};
    at(23) = {hbands({icon_hex(0x74acdf), kWhite, icon_hex(0x74acdf)}), circle(0.5f, 0.5f, 0.1f, icon_hex(0xf6b40e))};
    at(24) = {vbands({icon_hex(0x006847), kWhite, icon_hex(0xce1126)}), circle(0.5f, 0.5f, 0.12f, icon_hex(0x8c5e2a))};
    at(25) = {hbands({icon_hex(0xff9933), kWhite, icon_hex(0x138808)}), circle(0.5f, 0.5f, 0.1f, icon_hex(0x000080))};
    at(26) = {fill(0xee1c25), star(5, 0.25f, 0.3f, 0.15f, 0.382f, icon_hex(0xffff00))};
    at(27) = {fill(0xda251d), star(5, 0.5f, 0.5f, 0.3f, 0.382f, icon_hex(0xffff00))};
    at(28) = {fill(0xffffff), circle(0.5f, 0.5f, 0.3f, icon_hex(0xbc002d))};
    // The group covers the lower half, so its radius of 0.5 is measured against half the height
    // and equals the 0.25 of the full circle. Its centre at y 0 lies on the icon's middle line,
    // and the clip keeps only the lower half of the disc.
    at(29) = {
        fill(0xffffff), circle(0.5f, 0.5f, 0.25f, icon_hex(0xcd2e3a)),
        P(Group{0, 0.5f, 1, 1, std::make_shared<const IconList>(IconList{circle(0.5f, 0, 0.5f, icon_hex(0x0047a0))})})};
    at(30) = {fill(0xffffff), rect(0, 0.1f, 1, 0.22f, icon_hex(0x0038b8)), rect(0, 0.78f, 1, 0.9f, icon_hex(0x0038b8)),
              star(6, 0.5f, 0.5f, 0.2f, 0.58f, icon_hex(0x0038b8))};
    // The crescent is a white disc partly covered by a smaller one in the background colour, so
    // that second colour must match the fill.
    at(31) = {fill(0xe30a17), circle(0.42f, 0.5f, 0.25f, kWhite), circle(0.48f, 0.5f, 0.2f, icon_hex(0xe30a17)),
              star(5, 0.66f, 0.5f, 0.09f, 0.382f, kWhite)};
    at(32) = {fill(0x006c35), seg(0.2f, 0.7f, 0.8f, 0.7f, 0.05f, kWhite)};
    at(33) = {hbands({icon_hex(0xce1126), kWhite, kBlack})};
    at(34) = {hbands({kBlack, kWhite, icon_hex(0x007a3d)}), poly(icon_hex(0xce1126), {{0, 0}, {0.4f, 0.5f}, {0, 1}})};
    at(35) = {fill(0x0033a0), star(5, 0.5f, 0.5f, 0.35f, 0.382f, kWhite)};
    const ui::Color32 red36 = icon_hex(0xcc142b);
    at(36) = {fill(0x00247d),
              P(Group{0, 0, 0.5f, 0.5f, quarter}),
              star(5, 0.75f, 0.3f, 0.07f, 0.382f, red36),
              star(5, 0.65f, 0.55f, 0.07f, 0.382f, red36),
              star(5, 0.85f, 0.5f, 0.06f, 0.382f, red36),
              star(5, 0.75f, 0.8f, 0.08f, 0.382f, red36)};
    at(37) = {hbands({icon_hex(0xfcd116), icon_hex(0x003893), icon_hex(0xce1126)})};
    at(38) = {hbands({icon_hex(0x00966e), kWhite, icon_hex(0xd62612)}), circle(0.5f, 0.5f, 0.1f, icon_hex(0xd62612))};
    at(39) = {vbands({icon_hex(0xd52b1e), kWhite, icon_hex(0xd52b1e)}), star(7, 0.5f, 0.5f, 0.22f, 0.5f, icon_hex(0xd52b1e))};
    at(40) = {fill(0x0052b4), P(Checkerboard{8, 8, 0, 0, 1, 1, kWhite})};
    // The corner block ends at 0.556, about 5/9, so its lower edge meets the end of the fifth
    // band.
    at(41) = {P(AlternatingBands{9, icon_hex(0x0d5eaf), kWhite}), rect(0, 0, 0.37f, 0.556f, icon_hex(0x0d5eaf)),
              rect(0.15f, 0, 0.22f, 0.556f, kWhite), rect(0, 0.24f, 0.37f, 0.316f, kWhite)};
    at(42) = {hbands({icon_hex(0xce1126), icon_hex(0xfcd116), icon_hex(0x007a5e)})};
    // The triangle covers the upper left half and leaves the fill visible in the lower right; the
    // stroke then runs along the border between them.
    at(43) = {fill(0x009e49), poly(icon_hex(0xfcd116), {{0, 0}, {1, 0}, {0, 1}}), seg(0, 1, 1, 0, 0.18f, kBlack)};
    at(44) = {fill(0xffffff), P(Petals{6, 0.5f, 0.5f, 0.35f, icon_hex(0x0057b8)})};
    at(45) = {fill(0xce1126), P(StarRows{2, 3, 0.2f, 0.3f, 0.8f, 0.7f, 0.08f, kWhite})};
    at(46) = {hbands({icon_hex(0x00205b), icon_hex(0xffd100)}),
              P(CenteredPolygon{0.5f, 0.5f, 0.2f, icon_hex(0xe4002b), {{0, -1}, {0.87f, 0.5f}, {-0.87f, 0.5f}}})};
    // Twelve corners trace a plus sign around the centre. At a height of 100 the arms reach 31 out
    // and are about 20 thick. A fan from the first corner would fill the notches, so this is a
    // CenteredPolygon.
    at(47) = {fill(0xda291c), P(CenteredPolygon{0.5f,
                                                0.5f,
                                                0.31f,
                                                kWhite,
                                                {{-0.32f, -1},
                                                 {0.32f, -1},
                                                 {0.32f, -0.32f},
                                                 {1, -0.32f},
                                                 {1, 0.32f},
                                                 {0.32f, 0.32f},
                                                 {0.32f, 1},
                                                 {-0.32f, 1},
                                                 {-0.32f, 0.32f},
                                                 {-1, 0.32f},
                                                 {-1, -0.32f},
                                                 {-0.32f, -0.32f}}})};
    at(48) = {fill(0x00843d), circle(0.5f, 0.5f, 0.3f, icon_hex(0xffcd00)), circle(0.5f, 0.5f, 0.15f, icon_hex(0x00843d))};
    // The corner block ends at 0.538, about 7/13, level with the seventh band. Nine rows
    // alternating six and five stars make 50.
    at(49) = {P(AlternatingBands{13, icon_hex(0xb22234), kWhite}), rect(0, 0, 0.45f, 0.538f, icon_hex(0x3c3b6e)),
              P(StarRows{9, 6, 0, 0, 0.45f, 0.538f, 0.024f, kWhite})};
    return t;
}

}  // namespace

// Returns null for a number outside 1 to kNationIcons. Otherwise the pointer refers to the static
// table, which is built once and never changed afterwards, so callers may keep it but must not
// delete it.
const IconList* nation_icon(int nation) {
    static const std::array<IconList, kNationIcons> table = build_nation_icons();
    if (nation < 1 || nation > kNationIcons) return nullptr;
    return &table[static_cast<std::size_t>(nation - 1)];
}

}  // namespace kx::client::menu
