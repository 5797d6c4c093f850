// Shape tessellation: fills are fans of convex polygons, strokes are one quad
// per segment without joins (neighbouring quads overlap at the corners).
#include "kx/ui/paint/tessellate.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace kx::ui {
namespace {

// Turns shapes into flat triangle lists, grouped in runs of consecutive triangles that share a
// texture. tessellate picks a path by shape type and recurses through groups. The helpers append
// to the last run when its texture matches and open a new one otherwise, so paint order is kept.
// Solid fills and strokes use the white texture, while a mesh brings its own. Rounded rectangles
// and circles first become closed point lists, which then go through the same fan and stroke
// helpers as paths.
constexpr float kSegmentEpsilon = 1.1920929e-7f;
// Four corners of seven arc points each, the most rounded_rect_outline can emit.
constexpr std::size_t kRoundedOutlineMax = 28;

// The returned reference points into the last element of out, so it must not be used after another
// run is pushed.
std::vector<Vertex>& solid_run(std::vector<TriangleRun>& out) {
    if (out.empty() || !out.back().texture.is_white()) out.push_back({TextureId::white(), {}});
    return out.back().vertices;
}

void fill_convex(std::span<const Pos2> points, Color32 color, std::vector<TriangleRun>& out) {
    // Tested before solid_run, so an invisible or degenerate fill neither opens an empty run nor
    // splits a textured one.
    if (points.size() < 3 || color.a == 0) return;
    auto& v = solid_run(out);
    v.reserve(v.size() + (points.size() - 2) * 3);
    // A fan around the first point, which covers the right area only for convex outlines. Five
    // points give three triangles: 0-1-2, 0-2-3 and 0-3-4.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        v.push_back({points[0], {}, color});
        v.push_back({points[i], {}, color});
        v.push_back({points[i + 1], {}, color});
    }
}

void stroke_segment(Pos2 a, Pos2 b, const Stroke& stroke, std::vector<Vertex>& v) {
    const Vec2 d = b - a;
    const float len_sq = d.length_sq();
    // Compared with the squared length, so segments shorter than about 0.000345 are dropped. This
    // also keeps the divisions by len away from zero.
    if (len_sq <= kSegmentEpsilon) return;
    const float len = std::sqrt(len_sq);
    // The direction turned by 90 degrees and scaled to length one. For a segment from (0, 0) to
    // (10, 0) of width 2, the offset is (0, 1) and the quad spans y from -1 to 1.
    const Vec2 n{-d.y / len, d.x / len};
    const Vec2 off = n * (stroke.width / 2.0f);
    const Pos2 q[4] = {a + off, b + off, b - off, a - off};
    v.push_back({q[0], {}, stroke.color});
    v.push_back({q[1], {}, stroke.color});
    v.push_back({q[2], {}, stroke.color});
    v.push_back({q[0], {}, stroke.color});
    v.push_back({q[2], {}, stroke.color});
    v.push_back({q[3], {}, stroke.color});
}

void stroke_path(std::span<const Pos2> points, bool closed, const Stroke& stroke, std::vector<TriangleRun>& out) {
    if (stroke.is_empty() || points.size() < 2) return;
    auto& v = solid_run(out);
    // A closed path has one more segment, from the last point back to the first: four points give
    // four segments instead of three.
    const std::size_t segments = closed ? points.size() : points.size() - 1;
    v.reserve(v.size() + segments * 6);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) stroke_segment(points[i], points[i + 1], stroke, v);
    if (closed) stroke_segment(points.back(), points.front(), stroke, v);
}

void tessellate_mesh(const Mesh& mesh, std::vector<TriangleRun>& out) {
    // Leaves before a run is added, so a mesh without a whole triangle has no effect on the run
    // list.
    if (mesh.indices.size() < 3) return;
    if (out.empty() || out.back().texture != mesh.texture_id) out.push_back({mesh.texture_id, {}});
    auto& v = out.back().vertices;
    const std::size_t n = mesh.vertices.size();
    v.reserve(v.size() + mesh.indices.size() / 3 * 3);
    // Leftover indices that do not fill a triple are ignored: eight indices give two triangles.
    for (std::size_t i = 0; i + 3 <= mesh.indices.size(); i += 3) {
        const auto a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // One index out of range drops its whole triangle, and the remaining triangles are still
        // emitted.
        if (a >= n || b >= n || c >= n) continue;
        v.push_back(mesh.vertices[a]);
        v.push_back(mesh.vertices[b]);
        v.push_back(mesh.vertices[c]);
    }
}

void tessellate_rect(const Shape::Rect& s, std::vector<TriangleRun>& out) {
    const CornerRadius& r = s.corner_radius;
    const bool square = r.nw == 0 && r.ne == 0 && r.sw == 0 && r.se == 0;
    if (square) {
        if (s.fill.a != 0 && s.rect.is_positive()) {
            auto& v = solid_run(out);
            const Rect& q = s.rect;
            // These corners carry texture coordinates over the unit square, unlike the fan fills,
            // which leave them at their default.
            const Vertex mm{q.min, {0, 0}, s.fill}, xm{q.right_top(), {1, 0}, s.fill}, xx{q.max, {1, 1}, s.fill},
                mx{q.left_bottom(), {0, 1}, s.fill};
            v.insert(v.end(), {mm, xm, xx, mm, xx, mx});
        }
    } else {
        fill_convex(rounded_rect_outline(s.rect, r), s.fill, out);
    }
    // Written as a negated comparison so that a NaN width is rejected as well.
    if (!(s.stroke.width > 0.0f) || s.stroke.color.a == 0) return;
    // stroke_segment centres a stroke on its path, so the path moves by half the width: an Outside
    // stroke of width 2 grows the rectangle by 1, which puts the stroke's inner edge on the
    // original border.
    float grow = 0.0f;
    if (s.stroke_kind == StrokeKind::Outside) grow = s.stroke.width / 2.0f;
    if (s.stroke_kind == StrokeKind::Inside) grow = -s.stroke.width / 2.0f;
    stroke_path(rounded_rect_outline(s.rect.expand(grow), r), true, s.stroke, out);
}

}  // namespace

// Walks the corners from top left through top right, bottom right and bottom left. The first point
// is not repeated at the end, so callers must treat the list as closed. A square corner adds one
// point and a rounded one seven.
std::vector<Pos2> rounded_rect_outline(const Rect& rect, CornerRadius radius) {
    // Radii are capped at half the shorter side so that neighbouring arcs cannot cross: a 100 by
    // 20 rectangle turns a radius of 50 into 10. A negative size gives a cap of 0.
    const float limit = std::max(0.0f, std::min(rect.width(), rect.height()) / 2.0f);
    const float nw = std::min(float(radius.nw), limit), ne = std::min(float(radius.ne), limit);
    const float sw = std::min(float(radius.sw), limit), se = std::min(float(radius.se), limit);
    std::vector<Pos2> points;
    points.reserve(kRoundedOutlineMax);
    if (nw == 0.0f && ne == 0.0f && sw == 0.0f && se == 0.0f) {
        points.insert(points.end(), {rect.min, rect.right_top(), rect.max, rect.left_bottom()});
        return points;
    }
    // Arcs at 15-degree steps; angles measured with y growing downwards, so
    // 180 points left, 270 up, 0 right and 90 down.
    auto corner = [&](Pos2 corner_point, float r, Pos2 centre, float start_deg) {
        if (r == 0.0f) {
            points.push_back(corner_point);
            return;
        }
        // Seven samples include both ends of the quarter turn, from 0 to 90 degrees.
        for (int k = 0; k < 7; ++k) {
            const float theta = (start_deg + 15.0f * float(k)) * (std::numbers::pi_v<float> / 180.0f);
            points.push_back({centre.x + r * std::cos(theta), centre.y + r * std::sin(theta)});
        }
    };
    corner(rect.min, nw, {rect.min.x + nw, rect.min.y + nw}, 180.0f);
    corner(rect.right_top(), ne, {rect.max.x - ne, rect.min.y + ne}, 270.0f);
    corner(rect.max, se, {rect.max.x - se, rect.max.y - se}, 0.0f);
    corner(rect.left_bottom(), sw, {rect.min.x + sw, rect.max.y - sw}, 90.0f);
    return points;
}

// Three quarters of the radius, rounded up and held between 16 and 96: radius 10 gives 16, radius
// 40 gives 30 and radius 200 gives 96. The early returns also keep infinity out of the integer
// conversion.
std::size_t circle_point_count(float radius) {
    const float n = std::ceil(0.75f * std::fabs(radius));
    if (!(n >= 16.0f)) return 16;  // NaN lands here too
    if (n >= 96.0f) return 96;
    return static_cast<std::size_t>(n);
}

std::vector<Pos2> circle_points(Pos2 center, float radius) {
    const std::size_t count = circle_point_count(radius);
    std::vector<Pos2> points;
    points.reserve(count);
    const float tau = 2.0f * std::numbers::pi_v<float>;
    for (std::size_t j = 0; j < count; ++j) {
        // The angle stops one step short of a full turn, because the closed stroke supplies the
        // last segment itself.
        const float theta = float(j) * tau / float(count);
        points.push_back({center.x + radius * std::cos(theta), center.y + radius * std::sin(theta)});
    }
    return points;
}

void tessellate(const Shape& shape, std::vector<TriangleRun>& out) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Shape::Group>) {
                for (const Shape& member : s.shapes) tessellate(member, out);
            } else if constexpr (std::is_same_v<T, Shape::Rect>) {
                tessellate_rect(s, out);
            } else if constexpr (std::is_same_v<T, Shape::Circle>) {
                const auto points = circle_points(s.center, s.radius);
                // The fill goes first so that the outline is painted over its edge.
                fill_convex(points, s.fill, out);
                stroke_path(points, true, s.stroke, out);
            } else if constexpr (std::is_same_v<T, Shape::LineSegment>) {
                stroke_path(s.points, false, s.stroke, out);
            } else if constexpr (std::is_same_v<T, Shape::Path>) {
                // An open path is stroked but not filled. The points of a closed one must be
                // convex for the fan to match the outline.
                if (s.closed) fill_convex(s.points, s.fill, out);
                stroke_path(s.points, s.closed, s.stroke, out);
            } else if constexpr (std::is_same_v<T, Shape::Mesh>) {
                if (s.mesh) tessellate_mesh(*s.mesh, out);
            }
            // Noop paints nothing; Text becomes glyph tiles in the renderer.
        },
        shape.value());
}

}  // namespace kx::ui
