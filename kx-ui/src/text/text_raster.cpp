// Rasterising one tile of a galley: rows meeting the tile are found by binary
// search on their monotonic ink ranges; each glyph gets its background,
// its coverage (outline) or pixels (bitmap) blended in straight alpha, then
// its decorations.
#include "kx/ui/text/text_raster.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "kx/base/utf8.hpp"

namespace kx::ui {
namespace {

constexpr double kLimit = 4.611686018427388e18;  // 2^62

// Rounds half away from zero into 0..255, as std::round then a clamp would,
// without a library call per channel: below 2^23 the fraction is exact.
std::uint8_t clamp_round(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    const auto whole = static_cast<std::uint32_t>(v);
    return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1u : 0u));
}

// Blends a source colour with coverage into one pixel (straight alpha).
// Inlined into the pixel loops, where the source colour stays the same.
[[gnu::always_inline]] inline void blend(Color32& dst, Color32 src, float coverage) {
    // An opaque colour has a = (coverage · 255) / 255, which is not always
    // the coverage itself; yet for every coverage in (0, 1] the two take the
    // same branches below and round to the same alpha byte (checked over all
    // such floats), so the common case of opaque text where nothing shows
    // through skips the multiply and divide.
    if (src.a == 255 && coverage <= 1.0f && (coverage == 1.0f || (dst.a == 0 && coverage >= 1e-30f))) {
        dst = {src.r, src.g, src.b, clamp_round(coverage * 255.0f)};
        return;
    }
    const float a = coverage * static_cast<float>(src.a) / 255.0f;
    if (!(a > 0.0f)) return;
    if (a == 1.0f || (dst.a == 0 && a >= 1e-30f)) {
        // Nothing of the old pixel shows through, so each channel is the
        // source's own: (a * s) / a rounds back to s for any normal a.
        dst = {src.r, src.g, src.b, clamp_round(a * 255.0f)};
        return;
    }
    const float d = (1.0f - a) * static_cast<float>(dst.a) / 255.0f;
    const float g = a + d;
    auto ch = [&](std::uint8_t s, std::uint8_t t) {
        return clamp_round((a * static_cast<float>(s) + d * static_cast<float>(t)) / g);
    };
    dst = {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), clamp_round(g * 255.0f)};
}

// blend() for an opaque source colour whose bytes without alpha are `rgb`,
// at a coverage of at most 1, where 0 leaves the pixel as it was. The common
// case, where nothing of the old pixel shows through, is a select instead of
// branches: from one pixel of a glyph to the next the coverage changes between
// none, some and all too often for a branch to be foreseen.
[[gnu::always_inline]] inline void blend_opaque(Color32& dst, Color32 src, std::uint32_t rgb, float coverage) {
    const auto old = std::bit_cast<std::uint32_t>(dst);
    const bool own = (coverage == 1.0f) | (((old >> 24) == 0) & (coverage >= 1e-30f));
    if (!own && coverage > 0.0f) [[unlikely]] {
        blend(dst, src, coverage);
        return;
    }
    // clamp_round of the alpha, whose value here lies in (0, 255].
    const float v = (own ? coverage : 1.0f) * 255.0f;
    const auto whole = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    const std::uint32_t alpha = whole + (v - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
    const std::uint32_t out = own ? rgb | (alpha << 24) : old;
    dst = std::bit_cast<Color32>(out);
}

// Collects a glyph outline, transformed to window pixels, into the raster.
class RasterSink final : public PathSink {
public:
    RasterSink(CoverageRaster& r, float sx, float sy, float ox, float oy) : r_(r), sx_(sx), sy_(sy), ox_(ox), oy_(oy) {}
    void move_to(float x, float y) override {
        close();
        start_ = cur_ = map(x, y);
        open_ = true;
    }
    void line_to(float x, float y) override {
        const Pos2 p = map(x, y);
        r_.line(cur_, p);
        cur_ = p;
    }
    void quad_to(float cx, float cy, float x, float y) override {
        const Pos2 p = map(x, y);
        r_.quad(cur_, map(cx, cy), p);
        cur_ = p;
    }
    void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
        const Pos2 p = map(x, y);
        r_.cubic(cur_, map(c1x, c1y), map(c2x, c2y), p);
        cur_ = p;
    }
    void close() override {
        if (open_ && !(cur_ == start_)) r_.line(cur_, start_);
        cur_ = start_;
        open_ = false;
    }

private:
    Pos2 map(float x, float y) const { return {ox_ + sx_ * x, oy_ - sy_ * y}; }
    CoverageRaster& r_;
    float sx_, sy_, ox_, oy_;
    Pos2 start_, cur_;
    bool open_ = false;
};

struct Bounds {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

// A glyph outline as the face gave it, so that later copies of the glyph in
// the same tile replay the same calls instead of decoding it again.
class RecordedOutline final : public PathSink {
public:
    void move_to(float x, float y) override { put(Op::Move, {x, y}); }
    void line_to(float x, float y) override { put(Op::Line, {x, y}); }
    void quad_to(float cx, float cy, float x, float y) override { put(Op::Quad, {cx, cy, x, y}); }
    void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
        put(Op::Cubic, {c1x, c1y, c2x, c2y, x, y});
    }
    void close() override { put(Op::Close, {}); }

    // A template, so that a final sink's calls are direct and inlined.
    template <class Sink>
    void replay(Sink& sink) const {
        const float* v = values_.data();
        for (const Op op : ops_) {
            switch (op) {
                case Op::Move:
                    sink.move_to(v[0], v[1]);
                    v += 2;
                    break;
                case Op::Line:
                    sink.line_to(v[0], v[1]);
                    v += 2;
                    break;
                case Op::Quad:
                    sink.quad_to(v[0], v[1], v[2], v[3]);
                    v += 4;
                    break;
                case Op::Cubic:
                    sink.cubic_to(v[0], v[1], v[2], v[3], v[4], v[5]);
                    v += 6;
                    break;
                case Op::Close: sink.close(); break;
            }
        }
    }

private:
    enum class Op : std::uint8_t { Move, Line, Quad, Cubic, Close };
    void put(Op op, std::initializer_list<float> values) {
        ops_.push_back(op);
        values_.insert(values_.end(), values);
    }
    std::vector<Op> ops_;
    std::vector<float> values_;
};

// What one tile has asked of the faces for each glyph, kept from glyph to
// glyph: its bounds and its outline. The faces are held, so that no other
// face can take the place of one asked before.
class GlyphScratch {
public:
    struct Glyph {
        std::optional<GlyphBounds> bounds;
        RecordedOutline outline;
        bool outline_recorded = false;
    };

    // The coverage window, cleared for each glyph; its memory is kept.
    CoverageRaster raster{0, 0};

    Glyph& glyph(const OutlineFontPtr& font, std::uint16_t glyph) {
        std::size_t slot = 0;
        while (slot < fonts_.size() && fonts_[slot] != font) ++slot;
        if (slot == fonts_.size()) fonts_.push_back(font);
        auto [it, added] = glyphs_.try_emplace((static_cast<std::uint64_t>(slot) << 16) | glyph);
        if (added) it->second.bounds = font->bounds(glyph);
        return it->second;
    }

private:
    std::vector<OutlineFontPtr> fonts_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
};

int segments_for(float deviation) {
    // n chords of a curve whose second difference is D deviate at most D/(4n²)
    // (quadratic; the cubic bound is folded into the caller's D).
    const float n = std::ceil(std::sqrt(deviation / (4.0f * kCurveTolerance)));
    return static_cast<int>(std::clamp(n, 1.0f, 256.0f));
}

float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

// One cell ahead of the first row: rounding can put the end of a line folded
// onto the left edge a hair below x = 0, so its area lands one cell left of
// column 0. In later rows that cell is the previous row's last spill cell,
// which the running sum reaches just before column 0; the extra cell gives the
// first row the same.
CoverageRaster::CoverageRaster(std::size_t width, std::size_t height) { reset(width, height); }

void CoverageRaster::reset(std::size_t width, std::size_t height) {
    w_ = width;
    h_ = height;
    wf_ = static_cast<float>(width);
    hf_ = static_cast<float>(height);
    stride_ = width + 2;
    acc_.assign(1 + stride_ * height + 4, 0.0f);
}

// The accumulation proper, kept beside its only caller so that the compiler
// can fold it into both of line's paths.
[[gnu::always_inline]] inline void CoverageRaster::accumulate(Pos2 p0, Pos2 p1) {
    if (!(std::fabs(p0.y - p1.y) > 1.1920929e-7f)) return;
    float dir = 1.0f;
    if (p0.y > p1.y) {
        std::swap(p0, p1);
        dir = -1.0f;
    }
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    float x = p0.x;
    if (p0.y < 0.0f) x -= p0.y * dxdy;
    // The rows met, cut to the window; inside it truncation is floor and ceil.
    const float h = hf_;
    const std::int64_t y_start = p0.y <= 0.0f ? 0
                                 : p0.y >= h  ? static_cast<std::int64_t>(h_)
                                              : static_cast<std::int64_t>(p0.y);
    std::int64_t y_end = p1.y >= h ? static_cast<std::int64_t>(h_) : p1.y <= 0.0f ? 0 : static_cast<std::int64_t>(p1.y);
    if (p1.y > 0.0f && p1.y < h && static_cast<float>(y_end) < p1.y) ++y_end;
    float* row = acc_.data() + 1 + static_cast<std::size_t>(y_start) * stride_;
    if (p0.x == p1.x) {
        // A vertical line keeps its x in every row, so it always falls in the
        // loop's one- or two-cell case below with the same cell and the same
        // split of each row's area; only the rows' heights differ.
        const float x0floor = std::floor(x);
        const auto x0i = static_cast<std::ptrdiff_t>(x0floor);
        const float xmf = 0.5f * (x + x) - x0floor;
        float top = static_cast<float>(y_start);
        for (std::int64_t y = y_start; y < y_end; ++y, row += stride_, top += 1.0f) {
            const float dy = std::min(top + 1.0f, p1.y) - std::max(top, p0.y);
            const float d = dy * dir;
            row[x0i] += d - d * xmf;
            row[x0i + 1] += d * xmf;
        }
        return;
    }
    // The row's top as a float counts on beside it: every row number of a
    // window is exact in a float, so this is the conversion without one.
    float top = static_cast<float>(y_start);
    for (std::int64_t y = y_start; y < y_end; ++y, row += stride_, top += 1.0f) {
        const float dy = std::min(top + 1.0f, p1.y) - std::max(top, p0.y);
        const float xnext = x + dxdy * dy;
        const float d = dy * dir;
        const float x0 = std::min(x, xnext), x1 = std::max(x, xnext);
        // Whole cells by truncation, which is floor and ceil for an x this
        // close to the window (only the sign of a zero may differ, which no
        // sum below can show).
        const auto x0t = static_cast<std::int32_t>(x0), x1t = static_cast<std::int32_t>(x1);
        // Truncation rounds down for an x of 0 or more, so only a negative
        // x0 needs the comparison with its truncation.
        const bool x0down = x0 < 0.0f && x0 < static_cast<float>(x0t);
        const bool x1up = x1 > static_cast<float>(x1t);
        const std::ptrdiff_t x0i = x0t - (x0down ? 1 : 0), x1i = x1t + (x1up ? 1 : 0);
        const float x0floor = static_cast<float>(x0i), x1ceil = static_cast<float>(x1i);
        if (x1i <= x0i + 1) {
            const float xmf = 0.5f * (x + xnext) - x0floor;
            row[x0i] += d - d * xmf;
            row[x0i + 1] += d * xmf;
        } else {
            const float s = 1.0f / (x1 - x0);
            const float x0f = x0 - x0floor;
            const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
            const float x1f = x1 - x1ceil + 1.0f;
            const float am = 0.5f * s * x1f * x1f;
            row[x0i] += d * a0;
            if (x1i == x0i + 2) {
                row[x0i + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - x0f);
                row[x0i + 1] += d * (a1 - a0);
                for (std::ptrdiff_t xi = x0i + 2; xi + 1 < x1i; ++xi) row[xi] += d * s;
                const float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
                row[x1i - 1] += d * (1.0f - a2 - am);
            }
            row[x1i] += d * am;
        }
        x = xnext;
    }
}

// The pieces of a line that crosses a side edge: rare, so kept out of line's
// own path.
[[gnu::noinline]] void CoverageRaster::accumulate_piece(Pos2 a, Pos2 b) { accumulate(a, b); }

void CoverageRaster::line(Pos2 a, Pos2 b) {
    // Split where the line crosses the window's side edges, then fold the
    // pieces outside onto the edges: what lies left of the window covers its
    // first column fully, what lies right of it only the spill columns.
    const float edges[2] = {0.0f, wf_};
    // A line with both ends on or inside the side edges crosses neither (no
    // crossing parameter can fall strictly between 0 and 1) and needs no
    // fold, so it goes straight to the accumulation.
    if (a.x >= edges[0] && a.x <= edges[1] && b.x >= edges[0] && b.x <= edges[1]) [[likely]] {
        accumulate(a, b);
        return;
    }
    Pos2 pts[4] = {a};
    std::size_t n = 1;
    float ts[2];
    std::size_t nt = 0;
    if (a.x != b.x) {
        for (float e : edges) {
            const float t = (e - a.x) / (b.x - a.x);
            if (t > 0.0f && t < 1.0f) ts[nt++] = t;
        }
        if (nt == 2 && ts[0] > ts[1]) std::swap(ts[0], ts[1]);
    }
    for (std::size_t i = 0; i < nt; ++i) pts[n++] = {a.x + (b.x - a.x) * ts[i], a.y + (b.y - a.y) * ts[i]};
    pts[n++] = b;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        Pos2 p = pts[i], q = pts[i + 1];
        p.x = std::clamp(p.x, edges[0], edges[1]);
        q.x = std::clamp(q.x, edges[0], edges[1]);
        accumulate_piece(p, q);
    }
}

namespace {

// The Bernstein weights of the chord ends at t = i / n, worked out once for
// the usual counts of chords, with the very operations a curve would use, so
// that a tabled point equals a computed one bit for bit.
constexpr int kTabledChords = 32;

struct ChordWeights {
    float quad[kTabledChords + 1][kTabledChords + 1][3];
    float cubic[kTabledChords + 1][kTabledChords + 1][4];
    float quad_limit[kTabledChords + 1];
    float cubic_limit[kTabledChords + 1];
};

void quad_weights(int i, int n, float w[3]) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float mt = 1.0f - t;
    w[0] = mt * mt;
    w[1] = 2 * mt * t;
    w[2] = t * t;
}

void cubic_weights(int i, int n, float w[4]) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float mt = 1.0f - t;
    w[0] = mt * mt * mt;
    w[1] = 3 * mt * mt * t;
    w[2] = 3 * mt * t * t;
    w[3] = t * t * t;
}

int quad_chords_of(float squared) { return segments_for(std::sqrt(squared)); }
int cubic_chords_of(float squared) { return segments_for(3.0f * std::sqrt(squared)); }

// The largest squared length (a float of 0 or more) whose count of chords is
// at most n. The count only grows with the length, so a search over the
// floats' bit patterns, which order like the floats, finds the step.
template <class Count>
float chord_limit(Count count, int n) {
    std::uint32_t lo = 0, hi = std::bit_cast<std::uint32_t>(INFINITY);  // count(lo) <= n < count(hi)
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        (count(std::bit_cast<float>(mid)) <= n ? lo : hi) = mid;
    }
    return std::bit_cast<float>(lo);
}

ChordWeights make_chord_weights() {
    ChordWeights t{};
    for (int n = 1; n <= kTabledChords; ++n) {
        for (int i = 1; i <= n; ++i) {
            quad_weights(i, n, t.quad[n][i]);
            cubic_weights(i, n, t.cubic[n][i]);
        }
        t.quad_limit[n] = chord_limit(quad_chords_of, n);
        t.cubic_limit[n] = chord_limit(cubic_chords_of, n);
    }
    return t;
}

const ChordWeights kChordWeights = make_chord_weights();

// The count of chords for a squared length, by the table's steps where it
// reaches; the same count as computing it.
int tabled_chords(float squared, const float (&limit)[kTabledChords + 1], int (*count)(float)) {
    if (!(squared <= limit[kTabledChords])) return count(squared);
    int n = 1;
    while (squared > limit[n]) ++n;
    return n;
}

float squared_len(Vec2 v) { return v.x * v.x + v.y * v.y; }

}  // namespace

void CoverageRaster::quad(Pos2 a, Pos2 c, Pos2 b) {
    const int n = tabled_chords(squared_len((a - c) + (b - c)), kChordWeights.quad_limit, quad_chords_of);
    const ChordWeights& table = kChordWeights;
    Pos2 prev = a;
    for (int i = 1; i <= n; ++i) {
        float computed[3];
        const float* w = computed;
        if (n <= kTabledChords) {
            w = table.quad[n][i];
        } else {
            quad_weights(i, n, computed);
        }
        const Pos2 p{w[0] * a.x + w[1] * c.x + w[2] * b.x, w[0] * a.y + w[1] * c.y + w[2] * b.y};
        line(prev, i == n ? b : p);
        prev = p;
    }
}

void CoverageRaster::cubic(Pos2 a, Pos2 c1, Pos2 c2, Pos2 b) {
    // The second derivative is at most 6·M; chords then deviate at most 0.75·M/n².
    // The larger length has the larger square, so the count follows the squares.
    const float u = squared_len((a - c1) + (c2 - c1)), v = squared_len((c1 - c2) + (b - c2));
    const int n = u <= kChordWeights.cubic_limit[kTabledChords] && v <= kChordWeights.cubic_limit[kTabledChords]
                      ? tabled_chords(std::max(u, v), kChordWeights.cubic_limit, cubic_chords_of)
                      : segments_for(3.0f * std::max(len((a - c1) + (c2 - c1)), len((c1 - c2) + (b - c2))));
    const ChordWeights& table = kChordWeights;
    Pos2 prev = a;
    for (int i = 1; i <= n; ++i) {
        float computed[4];
        const float* w = computed;
        if (n <= kTabledChords) {
            w = table.cubic[n][i];
        } else {
            cubic_weights(i, n, computed);
        }
        const Pos2 p{w[0] * a.x + w[1] * c1.x + w[2] * c2.x + w[3] * b.x,
                     w[0] * a.y + w[1] * c1.y + w[2] * c2.y + w[3] * b.y};
        line(prev, i == n ? b : p);
        prev = p;
    }
}

std::vector<float> CoverageRaster::coverage() const {
    std::vector<float> out(w_ * h_);
    float sum = 0.0f + acc_[0];
    for (std::size_t y = 0; y < h_; ++y)
        for (std::size_t x = 0; x < stride_; ++x) {
            sum += acc_[1 + y * stride_ + x];
            if (x < w_) out[y * w_ + x] = std::min(std::fabs(sum), 1.0f);
        }
    return out;
}

std::optional<PixelRect> text_pixel_bounds(const Galley& g, float p) {
    const Rect u = g.rect.union_with(g.ink_rect);
    const double l = std::floor(double{u.min.x} * p) - 1, t = std::floor(double{u.min.y} * p) - 1;
    const double r = std::ceil(double{u.max.x} * p) + 1, b = std::ceil(double{u.max.y} * p) + 1;
    for (double v : {l, t, r, b})
        if (!std::isfinite(v) || std::fabs(v) >= kLimit) return std::nullopt;
    return PixelRect{static_cast<std::int64_t>(l), static_cast<std::int64_t>(t), static_cast<std::int64_t>(r),
                     static_cast<std::int64_t>(b)};
}

void blend_text_pixel(Color32& pixel, Color32 color, float coverage) { blend(pixel, color, coverage); }

void fill_tile_rect(ColorImage& tile, std::int64_t ox, std::int64_t oy, const Rect& rect, Color32 color) {
    if (color.a == 0) return;
    const auto w = static_cast<std::int64_t>(tile.size.width), h = static_cast<std::int64_t>(tile.size.height);
    const double fx0 = std::floor(double{rect.min.x}), fy0 = std::floor(double{rect.min.y});
    const double fx1 = std::ceil(double{rect.max.x}), fy1 = std::ceil(double{rect.max.y});
    if (!std::isfinite(fx0) || !std::isfinite(fy0) || !std::isfinite(fx1) || !std::isfinite(fy1)) return;
    const std::int64_t x0 =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::clamp(fx0, -kLimit, kLimit)) - ox, 0, w);
    const std::int64_t x1 =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::clamp(fx1, -kLimit, kLimit)) - ox, 0, w);
    const std::int64_t y0 =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::clamp(fy0, -kLimit, kLimit)) - oy, 0, h);
    const std::int64_t y1 =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::clamp(fy1, -kLimit, kLimit)) - oy, 0, h);
    const float a = static_cast<float>(color.a) / 255.0f;
    for (std::int64_t y = y0; y < y1; ++y)
        for (std::int64_t x = x0; x < x1; ++x) {
            Color32& px = tile.pixels[static_cast<std::size_t>(y * w + x)];
            const float d = static_cast<float>(px.a) / 255.0f;
            const float out = a + (1.0f - a) * d;
            auto ch = [&](std::uint8_t c, std::uint8_t old) {
                return clamp_round((static_cast<float>(c) * a + static_cast<float>(old) * (1.0f - a) * d) / out);
            };
            px = {ch(color.r, px.r), ch(color.g, px.g), ch(color.b, px.b), clamp_round(out * 255.0f)};
        }
}

namespace {

// The tile being painted: its image, its place in window pixels and the scale.
struct TileCanvas {
    ColorImage& img;
    const PixelRect& tile;
    float p;
    std::int64_t tw;

    Color32& at(std::int64_t x, std::int64_t y) const {
        return img.pixels[static_cast<std::size_t>((y - tile.top) * tw + (x - tile.left))];
    }
};

// Byte index of each character, only needed for a highlight.
std::vector<std::size_t> highlight_char_bytes(const Galley& galley, const std::optional<TextHighlight>& highlight) {
    std::vector<std::size_t> char_bytes;
    if (!highlight) return char_bytes;
    const std::string_view text = galley.text();
    for (std::size_t pos = 0; pos < text.size();) {
        char_bytes.push_back(pos);
        kx::base::utf8_next(text, pos);
    }
    return char_bytes;
}

// Each cell of a bitmap glyph covers whole pixels whose centres fall in it;
// bold repeats the ink one column to the right.
void paint_bitmap_glyph(const TileCanvas& c, const PlacedGlyph& g, const BitmapFont& bf, Color32 color) {
    const PixelRect& tile = c.tile;
    const BitmapGlyph& bg = bf.face->glyph_for(g.ch);
    const float cell = c.p * bf.scale;
    const float left = g.x * c.p;
    const float top = (g.baseline - bf.scale * static_cast<float>(bf.face->ascent)) * c.p;
    const std::size_t cols = bg.width + (bf.bold ? 1 : 0);
    const std::size_t h = bf.face->pixel_height;
    const double right = double{left} + double(cols) * cell;
    const double bottom = double{top} + double(h) * cell;
    const auto px0 = std::max<std::int64_t>(tile.left, static_cast<std::int64_t>(std::floor(double{left})));
    const auto px1 = std::min<std::int64_t>(tile.right, static_cast<std::int64_t>(std::ceil(right)));
    const auto py0 = std::max<std::int64_t>(tile.top, static_cast<std::int64_t>(std::floor(double{top})));
    const auto py1 = std::min<std::int64_t>(tile.bottom, static_cast<std::int64_t>(std::ceil(bottom)));
    for (std::int64_t y = py0; y < py1; ++y) {
        const double sr = std::floor((static_cast<double>(y) + 0.5 - top) / cell);
        if (sr < 0 || sr >= static_cast<double>(h)) continue;
        for (std::int64_t x = px0; x < px1; ++x) {
            const double sc = std::floor((static_cast<double>(x) + 0.5 - left) / cell);
            if (sc < 0 || sc >= static_cast<double>(cols)) continue;
            const auto col = static_cast<std::size_t>(sc), r = static_cast<std::size_t>(sr);
            const bool inked =
                (col < bg.width && bg.ink(col, r)) || (bf.bold && col > 0 && col - 1 < bg.width && bg.ink(col - 1, r));
            if (inked) blend(c.at(x, y), color, 1.0f);
        }
    }
}

// An outline glyph is rasterised into a coverage buffer the size of its box
// cut to the tile, placed at its sub-pixel offset.
void paint_outline_glyph(const TileCanvas& c, const PlacedGlyph& g, const OutlineFontPtr& font, float scale,
                         Color32 color, GlyphScratch& scratch) {
    const OutlineFont& f = *font;
    const PixelRect& tile = c.tile;
    const float p = c.p;
    const std::uint16_t glyph = f.glyph(g.ch);
    const bool blank = glyph == 0 && whitespace_advance(f, g.font_id.size, g.ch).has_value();
    if (blank) return;
    const float s = scale * p;
    const double gx = double{g.x} * p, gy = double{g.baseline} * p;
    const double ix = std::floor(gx), iy = std::floor(gy);
    const auto fx = static_cast<float>(gx - ix), fy = static_cast<float>(gy - iy);
    GlyphScratch::Glyph& known = scratch.glyph(font, glyph);
    const auto& gb = known.bounds;
    if (!gb) return;
    const Bounds bs{gb->x_min, gb->y_min, gb->x_max, gb->y_max};
    const double bx0 = std::floor(double{fx} + double{s} * bs.x0);
    const double bx1 = std::ceil(double{fx} + double{s} * bs.x1);
    const double by0 = std::floor(double{fy} - double{s} * bs.y1);
    const double by1 = std::ceil(double{fy} - double{s} * bs.y0);
    // The glyph box in tile pixels, cut to the tile.
    const double wx0 = std::max(ix + bx0, static_cast<double>(tile.left));
    const double wx1 = std::min(ix + bx1, static_cast<double>(tile.right));
    const double wy0 = std::max(iy + by0, static_cast<double>(tile.top));
    const double wy1 = std::min(iy + by1, static_cast<double>(tile.bottom));
    if (!(wx0 < wx1 && wy0 < wy1)) return;
    const auto ww = static_cast<std::size_t>(wx1 - wx0), wh = static_cast<std::size_t>(wy1 - wy0);
    CoverageRaster& raster = scratch.raster;
    raster.reset(ww, wh);
    RasterSink sink(raster, s, s, static_cast<float>(ix - wx0) + fx, static_cast<float>(iy - wy0) + fy);
    if (!known.outline_recorded) {
        f.outline(glyph, known.outline);
        known.outline_recorded = true;
    }
    known.outline.replay(sink);
    sink.close();
    Color32* const origin = &c.at(static_cast<std::int64_t>(wx0), static_cast<std::int64_t>(wy0));
    const auto stride = static_cast<std::size_t>(c.tw);
    // The colour travels by value: a pixel's bytes may alias anything the
    // loop reads through a reference, which would reload it for every pixel.
    if (color.a == 255) {
        const std::uint32_t rgb = color.to_word() & 0x00FF'FFFFu;
        raster.for_each_pixel([origin, stride, color, rgb](std::size_t x, std::size_t y, float coverage) {
            blend_opaque(origin[y * stride + x], color, rgb, coverage);
        });
        return;
    }
    raster.for_each_covered([origin, stride, color](std::size_t x, std::size_t y, float coverage) {
        blend(origin[y * stride + x], color, coverage);
    });
}

// Underline and strike-through, in the highlight colour when highlighted.
void paint_decorations(const TileCanvas& c, const PlacedGlyph& g, const TextFormat& fmt,
                       std::optional<Color32> highlight_color) {
    auto decoration = [&](const Stroke& st, float y_points) {
        if (!(st.width > 0.0f) || st.color.a == 0) return;
        const float thick = std::max(c.p * st.width, 1.0f);
        const float y = c.p * y_points;
        fill_tile_rect(c.img, c.tile.left, c.tile.top, {{g.x * c.p, y}, {(g.x + g.advance) * c.p, y + thick}},
                       highlight_color ? *highlight_color : st.color);
    };
    decoration(fmt.underline, g.baseline + 1.0f);
    decoration(fmt.strikethrough, g.baseline - 0.3f * g.font_id.size);
}

}  // namespace

std::optional<RasterTile> rasterise_text(const Galley& galley, Color32 default_color,
                                         const std::optional<TextHighlight>& highlight, float p, const PixelRect& apron,
                                         const OutlineResolver& resolver) {
    const auto bounds = text_pixel_bounds(galley, p);
    if (!bounds) return std::nullopt;
    const PixelRect tile = bounds->intersect(apron);
    if (tile.empty() || tile.width() > kMaxTileSide || tile.height() > kMaxTileSide ||
        tile.width() * tile.height() > kMaxTilePixels) {
        return std::nullopt;
    }
    RasterTile out;
    out.rect = tile;
    out.image = ColorImage(ImageSize{static_cast<std::size_t>(tile.width()), static_cast<std::size_t>(tile.height())},
                           Color32::kTransparent);
    out.size_points = {static_cast<float>(tile.width()) / p, static_cast<float>(tile.height()) / p};
    const TileCanvas canvas{out.image, tile, p, tile.width()};

    const std::vector<std::size_t> char_bytes = highlight_char_bytes(galley, highlight);
    auto in_highlight = [&](const PlacedGlyph& g) {
        if (!highlight || g.char_index >= char_bytes.size()) return false;
        const std::uint64_t b = char_bytes[g.char_index];
        return b >= highlight->start && b < highlight->end;
    };
    const std::vector<LayoutSection>* sections = galley.job ? &galley.job->sections : nullptr;
    auto format_of = [&](const PlacedGlyph& g) -> const TextFormat* {
        return g.section && sections && *g.section < sections->size() ? &(*sections)[*g.section].format : nullptr;
    };

    // Rows meeting the tile, by their monotonic ink ranges.
    const auto& rows = galley.rows;
    const auto first = std::partition_point(rows.begin(), rows.end(), [&](const TextRow& r) {
        return double{r.ink_bottom} * p <= static_cast<double>(tile.top);
    });
    const auto last = std::partition_point(
        first, rows.end(), [&](const TextRow& r) { return double{r.ink_top} * p < static_cast<double>(tile.bottom); });

    std::optional<FontId> last_font;
    bool last_italic = false;
    ResolvedFont rf;
    float scale = 0.0f;  // the outline's units to points, asked once for each font
    GlyphScratch scratch;
    for (auto row = first; row != last; ++row) {
        for (std::size_t gi = row->glyph_start; gi < row->glyph_end && gi < galley.glyphs.size(); ++gi) {
            const PlacedGlyph& g = galley.glyphs[gi];
            const TextFormat* fmt = format_of(g);
            const bool lit = in_highlight(g);
            const Color32 color = lit ? highlight->color : fmt ? fmt->color : default_color;
            if (fmt && !lit && fmt->background.a != 0) {
                fill_tile_rect(canvas.img, tile.left, tile.top,
                               {{g.x * p, g.row_top * p}, {(g.x + g.advance) * p, (g.row_top + g.row_height) * p}},
                               fmt->background);
            }
            if (!is_invisible_control(g.ch)) {
                if (!last_font || !(*last_font == g.font_id) || last_italic != g.italics) {
                    rf = resolve_font(g.font_id, g.italics, resolver);
                    if (rf.outline) scale = outline_scale(*rf.outline, g.font_id.size);
                    last_font = g.font_id;
                    last_italic = g.italics;
                }
                if (rf.bitmap) {
                    paint_bitmap_glyph(canvas, g, *rf.bitmap, color);
                } else if (rf.outline) {
                    paint_outline_glyph(canvas, g, rf.outline, scale, color, scratch);
                } else {
                    return std::nullopt;
                }
            }
            if (fmt) paint_decorations(canvas, g, *fmt, lit ? std::optional<Color32>(highlight->color) : std::nullopt);
        }
    }
    return out;
}

bool operator==(const TextTileKey& a, const TextTileKey& b) {
    const bool hl =
        a.highlight.has_value() == b.highlight.has_value() &&
        (!a.highlight || (a.highlight->start == b.highlight->start && a.highlight->end == b.highlight->end &&
                          a.highlight->color == b.highlight->color));
    return hl && a.identity_bytes() == b.identity_bytes() && a.color == b.color &&
           std::bit_cast<std::uint32_t>(a.pixels_per_point) == std::bit_cast<std::uint32_t>(b.pixels_per_point) &&
           a.tile == b.tile && a.apron == b.apron;
}

std::size_t TextTileKeyHash::operator()(const TextTileKey& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.identity_bytes());
    auto mix = [&](std::uint64_t v) {
        h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    mix(k.color.to_word());
    mix(std::bit_cast<std::uint32_t>(k.pixels_per_point));
    for (std::int64_t v : {k.tile.left, k.tile.top, k.apron.right, k.apron.bottom}) mix(static_cast<std::uint64_t>(v));
    if (k.highlight) mix(k.highlight->start * 31 + k.highlight->end);
    return h;
}

std::string owned_galley_identity(const Galley& g) {
    std::string out(g.text());
    auto put = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    put(static_cast<std::uint32_t>(g.glyphs.size()));
    for (const PlacedGlyph& pg : g.glyphs) {
        put(std::bit_cast<std::uint32_t>(pg.x));
        put(std::bit_cast<std::uint32_t>(pg.baseline));
        put(std::bit_cast<std::uint32_t>(pg.font_id.size));
        put(static_cast<std::uint32_t>(pg.ch));
        out.append(pg.font_id.family.name());
        put(pg.italics ? 1u : 0u);
    }
    if (g.job)
        for (const LayoutSection& s : g.job->sections) {
            put(s.format.color.to_word());
            put(s.format.background.to_word());
            put(std::bit_cast<std::uint32_t>(s.format.underline.width));
            put(s.format.underline.color.to_word());
            put(std::bit_cast<std::uint32_t>(s.format.strikethrough.width));
            put(s.format.strikethrough.color.to_word());
        }
    return out;
}

std::optional<std::uint64_t> TextTileCache::find(const TextTileKey& key, std::uint64_t frame) {
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    it->second.last_used = frame;
    return it->second.tile;
}

void TextTileCache::make_room(std::size_t new_cost, std::uint64_t frame, const Remove& remove) {
    while (total_ + new_cost > kMaxCachedTileBytes || map_.size() >= kMaxCachedTiles) {
        auto victim = map_.end();
        for (auto it = map_.begin(); it != map_.end(); ++it) {
            if (it->second.last_used == frame) continue;
            if (victim == map_.end() || it->second.last_used < victim->second.last_used ||
                (it->second.last_used == victim->second.last_used && it->second.insertion < victim->second.insertion)) {
                victim = it;
            }
        }
        if (victim == map_.end()) return;
        total_ -= std::min(total_, victim->second.cost);
        if (remove) remove(victim->second.tile);
        map_.erase(victim);
    }
}

void TextTileCache::insert(TextTileKey key, std::uint64_t tile, std::size_t cost, std::uint64_t frame) {
    total_ += cost;
    map_[std::move(key)] = Entry{tile, frame, ++insertions_, cost};
}

void TextTileCache::remove(const TextTileKey& key, const Remove& remove) {
    auto it = map_.find(key);
    if (it == map_.end()) return;
    total_ -= std::min(total_, it->second.cost);
    if (remove) remove(it->second.tile);
    map_.erase(it);
}

void TextTileCache::evict_older_than(std::uint64_t frame, std::uint64_t age, const Remove& remove) {
    for (auto it = map_.begin(); it != map_.end();) {
        if (frame > it->second.last_used && frame - it->second.last_used > age) {
            total_ -= std::min(total_, it->second.cost);
            if (remove) remove(it->second.tile);
            it = map_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kx::ui
