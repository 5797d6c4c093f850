// Artwork painters and the rough outline.
#include "kx/client/menu_kit/menu_art.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/ui/painter.hpp"

namespace kx::client::menu {

namespace {

// One lattice value of the outline's noise, in [-1, 1].
float lattice(std::uint32_t seed_word, std::uint32_t index) {
    // Unsigned arithmetic wraps, so any index is valid, and the same seed and index give the same
    // value on every frame.
    std::uint32_t h = seed_word ^ (index * 668265261u);
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    // The low 16 bits, 0 to 65535, map onto the range: 0 gives -1 and 65535 / 32767.5 - 1 gives 1.
    return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
}

// Smooth noise at t: eases between the two lattice values around t * frequency. With t = 0.26 and
// frequency 40, x is 10.4, so f = 0.4 and s = 0.352, about a third of the way from lattice 10 to
// 11.
float octave(std::uint32_t seed_word, float t, float frequency) {
    const float x = t * frequency;
    const float base = std::floor(x);
    const float f = x - base;
    const float s = f * f * (3.0f - 2.0f * f);
    // t must not be negative: converting a negative float to an unsigned integer is undefined.
    const auto i = static_cast<std::uint32_t>(base);
    const float a = lattice(seed_word, i);
    return a + (lattice(seed_word, i + 1) - a) * s;
}

}  // namespace

// Returns the rectangle really covered, which may be smaller than `rect`, or nothing when the name
// is absent and nothing was painted.
std::optional<ui::Rect> paint_menu_art(const ui::Painter& painter, const MenuArt& art, std::string_view name,
                                       ui::Rect rect, ui::Color32 tint, float degrees) {
    const auto it = art.find(name);
    if (it == art.end()) return std::nullopt;
    const ui::Vec2 size = it->second.size;
    ui::Rect painted = rect;
    // Without a usable size there is no aspect ratio to keep, and the divisions below would fail,
    // so the art fills the whole rectangle.
    if (size.x > 0.0f && size.y > 0.0f) {
        // The smaller ratio fits both sides: 200x100 art in a 100x100 rectangle scales by 0.5 and
        // is painted 100x50, centred.
        const float scale = std::min(rect.width() / size.x, rect.height() / size.y);
        const ui::Vec2 half = size * (0.5f * scale);
        const ui::Pos2 c = rect.center();
        painted = {{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
    }
    paint_rotated_image(painter, it->second.texture.id(), painted, {{0.0f, 0.0f}, {1.0f, 1.0f}}, tint, degrees);
    return painted;
}

void paint_rotated_image(const ui::Painter& painter, ui::TextureId texture, ui::Rect rect, ui::Rect uv,
                         ui::Color32 tint, float degrees) {
    if (std::abs(degrees) < kUprightDegrees) {
        painter.image(texture, rect, uv, tint);
        return;
    }
    const float angle = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    const ui::Pos2 c = rect.center();
    const auto turn = [&](float x, float y) {
        // A turn about the centre; y grows downwards, so positive degrees turn clockwise.
        const float dx = x - c.x, dy = y - c.y;
        return ui::Pos2{c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
    };
    ui::Mesh mesh;
    mesh.texture_id = texture;
    mesh.vertices = {
        {turn(rect.min.x, rect.min.y), {uv.min.x, uv.min.y}, tint},
        {turn(rect.max.x, rect.min.y), {uv.max.x, uv.min.y}, tint},
        {turn(rect.max.x, rect.max.y), {uv.max.x, uv.max.y}, tint},
        {turn(rect.min.x, rect.max.y), {uv.min.x, uv.max.y}, tint},
    };
    // Two triangles sharing the diagonal from vertex 0 to vertex 2; the indices rely on the vertex
    // order above.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    painter.add(ui::Shape::mesh(std::move(mesh)));
}

std::vector<ui::Pos2> rough_outline_points(ui::Rect rect, std::uint32_t seed, float radius, float wobble) {
    const std::vector<ui::Pos2> corners = rounded_rect_points(rect, radius);
    const ui::Pos2 centre = rect.center();
    // Points sit further apart as the wobble grows, but never aim closer than 3: a wobble of 1
    // gives 3, a wobble of 5 gives 8.
    const float spacing = std::max(1.6f * wobble, 3.0f);
    std::vector<ui::Pos2> points;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const ui::Pos2 a = corners[i];
        const ui::Pos2 b = corners[(i + 1) % corners.size()];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        // At least one step, so an edge of no length still yields its corner. An edge of 10 at
        // spacing 3 gets 4 steps of 2.5.
        const auto steps = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(length / spacing)));
        // Stops short of b, which the next edge adds as its own start.
        for (std::size_t k = 0; k < steps; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(steps);
            points.push_back({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
        }
    }
    const std::uint32_t first = seed * 374761393u;
    const std::uint32_t second = (seed ^ 0x9E37u) * 374761393u;
    const auto n = static_cast<float>(std::max<std::size_t>(points.size(), 1));
    for (std::size_t j = 0; j < points.size(); ++j) {
        const float t = static_cast<float>(j) / n;
        // The weights add up to 1 and each octave stays within -1 to 1, so no point moves further
        // than `wobble`.
        const float noise = 0.7f * octave(first, t, 40.0f) + 0.3f * octave(second, t, 140.0f);
        ui::Pos2& p = points[j];
        const float dx = p.x - centre.x, dy = p.y - centre.y;
        const float d = std::hypot(dx, dy);
        // A point on the centre has no outward direction, and dividing by d would fail.
        if (d <= 0.0f) continue;
        p = {p.x + dx / d * noise * wobble, p.y + dy / d * noise * wobble};
    }
    return points;
}

bool select_menu_art(MenuArtSelection& selection, const MenuArt& art, std::string_view name) {
    if (name == selection.name || !art.contains(name)) return false;
    selection.name = std::string(name);
    ++selection.generation;
    // Both were made for the earlier name, so they go when the name changes.
    selection.artwork.reset();
    selection.derived.clear();
    return true;
}

}  // namespace kx::client::menu
