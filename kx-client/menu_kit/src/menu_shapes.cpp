// Menu polygons: fans from the centroid with a one-point rim whose outer ring
// fades to transparent, so that edges look smooth without multisampling.
#include "kx/client/menu_kit/menu_shapes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/keyed_hash.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {
namespace {

// What a card's title takes of its content, in units of the scale.
constexpr float kCardTitleHeight = 1.2f;

std::uint8_t blend_channel(std::uint8_t a, std::uint8_t b, float t) {
    // Rounded half away from zero and clamped, as std::round would, without
    // the library call a vertex: the part below the point of a float under
    // 255 is exact.
    const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    const int whole = static_cast<int>(v);
    return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}
ui::Color32 blend(ui::Color32 a, ui::Color32 b, float t) {
    return {blend_channel(a.r, b.r, t), blend_channel(a.g, b.g, t), blend_channel(a.b, b.b, t),
            blend_channel(a.a, b.a, t)};
}
float fraction(float v, float min, float span) { return std::clamp((v - min) / std::max(span, 1.0f), 0.0f, 1.0f); }

ui::Rect bounds_of(std::span<const ui::Pos2> points) {
    ui::Rect b{points[0], points[0]};
    for (const ui::Pos2 p : points) b = b.union_with({p, p});
    return b;
}

ui::Vec2 unit(ui::Vec2 v) {
    const float len = std::sqrt(v.length_sq());
    return len > 0.0f ? ui::Vec2{v.x / len, v.y / len} : ui::Vec2{};
}

// The sample of each kind of fill at a point of a polygon with bounds `b`.
FillSample fill_sample(const MenuFill::Solid& s, ui::Rect, ui::Pos2) { return {s.color, {0, 0}}; }
FillSample fill_sample(const MenuFill::VerticalGradient& g, ui::Rect b, ui::Pos2 p) {
    return {blend(g.top, g.bottom, fraction(p.y, b.min.y, b.height())), {0, 0}};
}
FillSample fill_sample(const MenuFill::HorizontalGradient& g, ui::Rect b, ui::Pos2 p) {
    return {blend(g.left, g.right, fraction(p.x, b.min.x, b.width())), {0, 0}};
}
FillSample fill_sample(const MenuFill::Textured& t, ui::Rect, ui::Pos2 p) {
    const ui::Rect& P = t.position;
    const ui::Rect& U = t.uv;
    return {t.tint,
            {U.min.x + (p.x - P.min.x) / std::max(P.width(), 1.0f) * (U.max.x - U.min.x),
             U.min.y + (p.y - P.min.y) / std::max(P.height(), 1.0f) * (U.max.y - U.min.y)}};
}

// Appends the rim fan of a polygon: centre vertex, inner ring, outer ring at
// alpha 0, with `inner`/`outer` distances along the ray from the centroid.
// The fill's kind is looked at once for the polygon, and the mesh grows once.
void add_rim_fan(ui::Mesh& mesh, std::span<const ui::Pos2> points, const MenuFill& fill, ui::Vec2 shift, float inner,
                 float outer) {
    const ui::Rect bounds = bounds_of(points);
    const std::size_t n = points.size();
    ui::Pos2 c{0, 0};
    for (const ui::Pos2 p : points) c = {c.x + p.x, c.y + p.y};
    c = {c.x / static_cast<float>(n) + shift.x, c.y / static_cast<float>(n) + shift.y};
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.resize(mesh.vertices.size() + 2 * n + 1);
    ui::Vertex* const vertex = mesh.vertices.data() + base;
    std::visit(
        [&](const auto& kind) {
            const auto sample = [&](ui::Pos2 p, bool clear) -> ui::Vertex {
                FillSample s = fill_sample(kind, bounds, p);
                if (clear) s.color.a = 0;
                return {p, s.uv, s.color};
            };
            vertex[0] = sample(c, false);
            // Both rings lie on the same ray from the centre: its direction is
            // worked out once a point.
            for (std::size_t i = 0; i < n; ++i) {
                const ui::Pos2 p = points[i] + shift;
                const ui::Vec2 u = unit(p - c);
                vertex[1 + i] = sample(p - u * inner, false);
                vertex[1 + n + i] = sample(p + u * outer, true);
            }
        },
        fill.kind);
    const auto nn = static_cast<std::uint32_t>(n);
    const std::size_t first = mesh.indices.size();
    mesh.indices.resize(first + 9 * n);
    std::uint32_t* at = mesh.indices.data() + first;
    for (std::uint32_t i = 1; i <= nn; ++i, at += 9) {
        const std::uint32_t j = i == nn ? 1 : i + 1;
        const std::uint32_t bi = base + i, bj = base + j;
        at[0] = base;
        at[1] = bi;
        at[2] = bj;
        at[3] = bi;
        at[4] = bi + nn;
        at[5] = bj + nn;
        at[6] = bi;
        at[7] = bj + nn;
        at[8] = bj;
    }
}

// A rounded rectangle's outline, its points tilted by a variant for a paper
// panel's ragged edge or left as they are.
struct Outline {
    ui::Rect rect;
    float radius = 0.0f;
    std::uint32_t variant = 0;
    bool ragged = false;

    friend bool operator==(const Outline&, const Outline&) = default;
};

std::vector<ui::Pos2> outline_points(const Outline& o) {
    std::vector<ui::Pos2> points = rounded_rect_points(o.rect, o.radius);
    if (!o.ragged) return points;
    // The variant tilts the paper's edge by a fraction of a point so that
    // neighbouring panels do not look stamped from one sheet.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float wobble = static_cast<float>(((o.variant * 7 + i * 13) % 5)) * 0.1f - 0.2f;
        points[i].x += wobble;
        points[i].y -= wobble;
    }
    return points;
}

// The rim fans a page draws every frame are mostly the same from one frame
// to the next. Their meshes are kept under every input they are built from
// (the points, the fill with its colours, texture and mapping, the shift and
// both distances), so an unchanged one is shared again and any change builds
// anew. Two generations bound what is kept: when the newer fills up it
// becomes the older and the older is dropped; a hit in the older moves up.
class RimFanMeshes {
public:
    // A fan over the points, or over an outline's points (kept under the
    // outline itself, a much shorter key).
    template <class Source>
    std::shared_ptr<const ui::Mesh> get(const Source& source, const MenuFill& fill, ui::Vec2 shift, float inner,
                                        float outer) {
        write_key(fill, shift, inner, outer);
        put_source(source);
        if (const auto it = newer_.find(std::string_view(key_)); it != newer_.end()) return it->second;
        std::shared_ptr<const ui::Mesh> mesh;
        if (const auto it = older_.find(std::string_view(key_)); it != older_.end()) {
            mesh = it->second;
        } else {
            auto built = std::make_shared<ui::Mesh>();
            if (const auto* t = std::get_if<MenuFill::Textured>(&fill.kind)) built->texture_id = t->texture;
            if constexpr (std::is_same_v<Source, Outline>)
                add_rim_fan(*built, outline_points(source), fill, shift, inner, outer);
            else
                add_rim_fan(*built, source, fill, shift, inner, outer);
            mesh = std::move(built);
        }
        if (newer_.size() >= kKept) {
            older_ = std::move(newer_);
            newer_.clear();
        }
        newer_.emplace(key_, mesh);
        return mesh;
    }

private:
    static constexpr std::size_t kKept = 512;

    // A key runs to hundreds of bytes (a rounded panel's outline), so it is
    // hashed sixteen bytes at a time.
    struct Hash {
        using is_transparent = void;
        ui::KeyedHash keyed;
        std::size_t operator()(std::string_view s) const { return static_cast<std::size_t>(keyed(s)); }
    };
    using Kept = std::unordered_map<std::string, std::shared_ptr<const ui::Mesh>, Hash, std::equal_to<>>;

    template <class T>
    void put(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto at = key_.size();
        key_.resize(at + sizeof v);
        std::memcpy(key_.data() + at, &v, sizeof v);
    }
    void put(ui::Color32 c) { put(std::array<std::uint8_t, 4>{c.r, c.g, c.b, c.a}); }
    void put(ui::Rect r) { put(std::array<float, 4>{r.min.x, r.min.y, r.max.x, r.max.y}); }

    void write_key(const MenuFill& fill, ui::Vec2 shift, float inner, float outer) {
        key_.clear();
        put(std::array<float, 4>{shift.x, shift.y, inner, outer});
        put(static_cast<std::uint8_t>(fill.kind.index()));
        std::visit(
            [&](const auto& kind) {
                using K = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<K, MenuFill::Solid>) {
                    put(kind.color);
                } else if constexpr (std::is_same_v<K, MenuFill::VerticalGradient>) {
                    put(kind.top);
                    put(kind.bottom);
                } else if constexpr (std::is_same_v<K, MenuFill::HorizontalGradient>) {
                    put(kind.left);
                    put(kind.right);
                } else {
                    put(kind.texture.kind);
                    put(kind.texture.index);
                    put(kind.position);
                    put(kind.uv);
                    put(kind.tint);
                }
            },
            fill.kind);
    }
    void put_source(std::span<const ui::Pos2> points) {
        put(std::uint8_t{0});
        static_assert(sizeof(ui::Pos2) == 2 * sizeof(float));
        const auto at = key_.size();
        key_.resize(at + points.size_bytes());
        std::memcpy(key_.data() + at, points.data(), points.size_bytes());
    }
    void put_source(const Outline& o) {
        put(std::uint8_t{1});
        put(o.rect);
        put(std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(o.radius), o.variant, o.ragged ? 1u : 0u});
    }

    std::string key_;
    Hash hash_{ui::KeyedHash::seeded()};
    Kept newer_{0, hash_}, older_{0, hash_};
};

RimFanMeshes& rim_fans() {
    thread_local RimFanMeshes kept;
    return kept;
}

std::shared_ptr<const ui::Mesh> rim_fan_mesh(std::span<const ui::Pos2> points, const MenuFill& fill, ui::Vec2 shift,
                                             float inner, float outer) {
    return rim_fans().get(points, fill, shift, inner, outer);
}

// An outline's points, kept for the panels and frames a page strokes every
// frame; bounded, a full store starts again.
const std::vector<ui::Pos2>& kept_outline_points(const Outline& o) {
    struct Hash {
        std::size_t operator()(const Outline& o) const {
            std::size_t h = o.variant * 2 + (o.ragged ? 1 : 0);
            for (const float v : {o.rect.min.x, o.rect.min.y, o.rect.max.x, o.rect.max.y, o.radius})
                h = h * 0x9E3779B97F4A7C15ull + std::bit_cast<std::uint32_t>(v + 0.0f);  // −0 as 0
            return h;
        }
    };
    thread_local std::unordered_map<Outline, std::vector<ui::Pos2>, Hash> kept;
    if (const auto it = kept.find(o); it != kept.end()) return it->second;
    if (kept.size() >= 256) kept.clear();
    return kept.emplace(o, outline_points(o)).first->second;
}

// A page draws the same paper panels every frame: each one's two fans and
// its edge are kept under its rectangle, scale and variant.
struct PanelKey {
    Outline outline;
    float u = 0.0f;

    friend bool operator==(const PanelKey&, const PanelKey&) = default;
    struct Hash {
        std::size_t operator()(const PanelKey& k) const {
            const Outline& o = k.outline;
            std::size_t h = o.variant;
            for (const float v : {o.rect.min.x, o.rect.min.y, o.rect.max.x, o.rect.max.y, k.u})
                h = h * 0x9E3779B97F4A7C15ull + std::bit_cast<std::uint32_t>(v + 0.0f);  // −0 as 0
            return h ^ (h >> 29);
        }
    };
};
struct KeptPanel {
    std::shared_ptr<const ui::Mesh> shadow, paper;
    std::vector<ui::Pos2> edge;
};

}  // namespace

ui::Color32 with_opacity(ui::Color32 c, float opacity) {
    c.a = static_cast<std::uint8_t>(
        std::min(std::round(static_cast<float>(c.a) * std::clamp(opacity, 0.0f, 1.0f)), 255.0f));
    return c;
}

FillSample menu_fill_vertex(const MenuFill& fill, ui::Rect b, ui::Pos2 p) {
    return std::visit([&](const auto& kind) { return fill_sample(kind, b, p); }, fill.kind);
}

void mesh_add_quad(ui::Mesh& mesh, const ui::Pos2 (&corners)[4], ui::Color32 color) {
    const auto b = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const ui::Pos2 p : corners) mesh.vertices.push_back({p, {0, 0}, color});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(b + k);
}

std::vector<ui::Pos2> rounded_rect_points(ui::Rect rect, float radius) {
    const float r = std::max(std::min({radius, rect.width() * 0.5f, rect.height() * 0.5f}), 0.0f);
    const int n = std::clamp(static_cast<int>(std::ceil(r / 2.0f)), 1, 12);
    std::vector<ui::Pos2> points;
    points.reserve(4 * static_cast<std::size_t>(n + 1));
    // Every page draws many of these: the corners' unit vectors are worked
    // out once per point count, in the same arithmetic as ever.
    static constexpr std::array<float, 4> kStarts{180.0f, 270.0f, 0.0f, 90.0f};
    using Corner = std::array<std::array<ui::Vec2, 13>, 4>;
    static const std::array<Corner, 13> kUnits = [] {
        std::array<Corner, 13> units{};
        for (int count = 1; count <= 12; ++count)
            for (std::size_t arc = 0; arc < 4; ++arc)
                for (int k = 0; k <= count; ++k) {
                    const double a = (kStarts[arc] + 90.0 * k / count) * std::numbers::pi / 180.0;
                    units[static_cast<std::size_t>(count)][arc][static_cast<std::size_t>(k)] = {
                        static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
                }
        return units;
    }();
    const std::array<ui::Pos2, 4> centres{
        ui::Pos2{rect.min.x + r, rect.min.y + r}, ui::Pos2{rect.max.x - r, rect.min.y + r},
        ui::Pos2{rect.max.x - r, rect.max.y - r}, ui::Pos2{rect.min.x + r, rect.max.y - r}};
    const Corner& corner = kUnits[static_cast<std::size_t>(n)];
    for (std::size_t arc = 0; arc < 4; ++arc) {
        for (int k = 0; k <= n; ++k) {
            const ui::Vec2 unit = corner[arc][static_cast<std::size_t>(k)];
            points.push_back({centres[arc].x + r * unit.x, centres[arc].y + r * unit.y});
        }
    }
    return points;
}

void paint_filled_polygon(const ui::Painter& painter, std::span<const ui::Pos2> points, const MenuFill& fill) {
    if (points.size() < 3) return;
    painter.add(ui::Shape::Mesh{rim_fan_mesh(points, fill, {0, 0}, 0.5f, 0.5f)});
}

void paint_filled_rounded_rect(const ui::Painter& painter, ui::Rect rect, float radius, const MenuFill& fill) {
    painter.add(ui::Shape::Mesh{rim_fans().get(Outline{rect, radius}, fill, {0, 0}, 0.5f, 0.5f)});
}

void paint_rounded_rect_outline(const ui::Painter& painter, ui::Rect rect, float radius, ui::Color32 color,
                                float width) {
    paint_menu_outline(painter, kept_outline_points(Outline{rect, radius}), color, width);
}

void paint_menu_outline(const ui::Painter& painter, std::span<const ui::Pos2> points, ui::Color32 color, float width) {
    if (points.size() < 2 || !(width > 0.0f)) return;
    std::vector<ui::Pos2> path(points.begin(), points.end());
    path.push_back(points[0]);
    painter.add(ui::Shape::Path{std::move(path), false, ui::Color32::kTransparent, {width, color}});
}

void paint_thick_polyline(const ui::Painter& painter, std::span<const ui::Pos2> points, ui::Color32 color, float offset,
                          float feather) {
    if (points.size() < 3 || color.a == 0) return;
    const float f = std::max(feather, 0.0f);
    painter.add(ui::Shape::Mesh{rim_fan_mesh(points, MenuFill::solid(color), {0, offset}, f * 0.5f, f)});
}

namespace {

std::string caps_text_uncached(std::string_view caption) {
    icu::UnicodeString upper =
        icu::UnicodeString::fromUTF8(icu::StringPiece(caption.data(), static_cast<std::int32_t>(caption.size())));
    upper.toUpper(icu::Locale::getRoot());
    icu::UnicodeString spaced;
    for (std::int32_t i = 0; i < upper.length();) {
        const UChar32 c = upper.char32At(i);
        spaced.append(c);
        spaced.append(static_cast<UChar32>(0x200A));
        i += U16_LENGTH(c);
    }
    std::string out;
    spaced.toUTF8String(out);
    return out;
}

// The pages spell the same few captions in capitals every frame; the case
// mapping goes through ICU, so the spellings are kept, a bounded number of
// them (a full list starts again).
constexpr std::size_t kKeptCaps = 64;

}  // namespace

std::string menu_caps_text(std::string_view caption) {
    thread_local std::unordered_map<std::string, std::string> kept;
    if (const auto it = kept.find(std::string(caption)); it != kept.end()) return it->second;
    std::string caps = caps_text_uncached(caption);
    if (kept.size() >= kKeptCaps) kept.clear();
    kept.emplace(std::string(caption), caps);
    return caps;
}

void paint_menu_caps(const ui::Painter& painter, std::string_view caption, ui::Color32 color, ui::Pos2 pos, float u) {
    paint_menu_text(painter, menu_caps_text(caption), MenuTextStyle::body(color), pos.x, pos.y, 0.72f * u);
}

void paint_menu_paper_panel(const ui::Painter& painter, ui::Rect rect, std::uint32_t variant, float u,
                            bool high_contrast) {
    const float radius = 0.6f * u;
    if (high_contrast) {
        paint_filled_rounded_rect(painter, rect, radius, MenuFill::solid(ui::Color32::from_rgb(0xf7, 0xe7, 0xa1)));
        paint_rounded_rect_outline(painter, rect, radius, ui::Color32::from_rgb(0x3a, 0x1a, 0x08), 3.0f);
        return;
    }
    thread_local std::unordered_map<PanelKey, KeptPanel, PanelKey::Hash> kept;
    const Outline ragged{rect, radius, variant, true};
    auto it = kept.find(PanelKey{ragged, u});
    if (it == kept.end()) {
        if (kept.size() >= 256) kept.clear();
        // A feathered shadow moved down, the paper, and its pencilled edge.
        const float feather = std::max(0.6f * u, 0.0f);
        KeptPanel panel{
            rim_fans().get(ragged, MenuFill::solid(ui::Color32{0, 0, 0, 60}), {0, 0.3f * u}, feather * 0.5f, feather),
            rim_fans().get(
                ragged,
                MenuFill::vertical(ui::Color32::from_rgb(0xff, 0xf6, 0xe0), ui::Color32::from_rgb(0xf2, 0xe2, 0xbf)),
                {0, 0}, 0.5f, 0.5f),
            outline_points(ragged)};
        it = kept.emplace(PanelKey{ragged, u}, std::move(panel)).first;
    }
    painter.add(ui::Shape::Mesh{it->second.shadow});
    painter.add(ui::Shape::Mesh{it->second.paper});
    paint_menu_outline(painter, it->second.edge, ui::Color32{152, 115, 60, 153}, 1.5f);
}

ui::Rect menu_card_content(ui::Rect rect, float u, bool titled) {
    ui::Rect content = rect;
    content.min.x += 1.4f * u;
    content.max.x -= 1.4f * u;
    content.min.y += 1.3f * u;
    content.max.y -= 1.3f * u;
    // The title's caps line (0.72u) and a gap below it.
    if (titled) content.min.y += kCardTitleHeight * u;
    return content;
}

ui::Rect paint_menu_card(ui::Ui& ui, ui::Rect rect, std::uint32_t variant, float u, bool high_contrast,
                         std::string_view title) {
    const ui::Painter& painter = ui.painter();
    paint_menu_paper_panel(painter, rect, variant, u, high_contrast);
    const ui::Rect content = menu_card_content(rect, u, !title.empty());
    if (!title.empty()) {
        const ui::Pos2 at{content.min.x, rect.min.y + 1.3f * u};
        paint_menu_caps(painter, title, ui::Color32::from_rgb(0x3a, 0x1a, 0x08), at, u);
        register_menu_widget(ui, ui::Id::with_number("menu-card-heading", variant),
                             ui::Rect{at, {content.max.x, at.y + u}}.intersect(painter.clip_rect()),
                             ui::WidgetType::Label, title, true);
    }
    return content;
}

}  // namespace kx::client::menu
