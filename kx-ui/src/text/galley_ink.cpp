// Where a galley's pixels are: the union of the glyph ink boxes, and per row
// the vertical ink range including decorations, made monotonic down the rows
// so a painter can find the rows that touch a clip area.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kx/ui/text/text_engine.hpp"

namespace kx::ui {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

bool printable(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

std::optional<Rect> bitmap_box(const BitmapFont& bf, const PlacedGlyph& g) {
    const BitmapGlyph& glyph = bf.face->glyph_for(g.ch);
    const std::size_t h = bf.face->pixel_height;
    // Bold draws the glyph a second time one pixel to the right, so it needs an extra column.
    const std::size_t w = glyph.width + (bf.bold ? 1 : 0);
    // The bounds start inverted, so x0 >= x1 afterwards means that no pixel was set. The upper
    // bounds are exclusive: ink in columns 2 to 4 gives 2 and 5, which is 6 wide at scale 2.
    std::size_t x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const bool set = (x < glyph.width && glyph.ink(x, y)) ||
                             (bf.bold && x > 0 && x - 1 < glyph.width && glyph.ink(x - 1, y));
            if (!set) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
    if (x0 >= x1) return std::nullopt;
    const float s = bf.scale;
    const Pos2 origin{g.x, g.baseline - static_cast<float>(bf.face->ascent) * s};
    return Rect{{origin.x + static_cast<float>(x0) * s, origin.y + static_cast<float>(y0) * s},
                {origin.x + static_cast<float>(x1) * s, origin.y + static_cast<float>(y1) * s}};
}

// `s` is outline_scale(f, g.font_id.size).
std::optional<Rect> outline_box(const OutlineFont& f, float s, const PlacedGlyph& g) {
    if (is_unicode_whitespace(g.ch)) return std::nullopt;
    const std::uint16_t glyph = f.glyph(g.ch);
    const auto b = f.bounds(glyph);
    if (!b) return std::nullopt;
    // The whole-pixel part is split off and added back after rounding outwards. At x 10.25, scaled
    // bounds 0.5 to 6 become 10 to 17. Font y points up, so y_max gives the top edge.
    const float wx = std::floor(g.x), fx = g.x - wx;
    const float wy = std::floor(g.baseline), fy = g.baseline - wy;
    return Rect{{std::floor(fx + b->x_min * s) + wx, std::floor(fy - b->y_max * s) + wy},
                {std::ceil(fx + b->x_max * s) + wx, std::ceil(fy - b->y_min * s) + wy}};
}

}  // namespace

// Needs final glyph positions and rows, and overwrites earlier ink values.
void measure_ink(Galley& galley, const OutlineResolver& resolver) {
    // Stays inverted when no glyph has ink, so a reader must allow for that.
    galley.ink_rect = {{kInf, kInf}, {-kInf, -kInf}};
    for (const PlacedGlyph& g : galley.glyphs) {
        if (!std::isfinite(g.x) || !std::isfinite(g.baseline)) {
            // One non-finite position gives every row an unbounded range, so a clip test skips
            // none of them; ink_rect stays inverted.
            for (TextRow& r : galley.rows) r.ink_top = -kInf, r.ink_bottom = kInf;
            return;
        }
    }
    const std::vector<LayoutSection>* sections = galley.job ? &galley.job->sections : nullptr;
    std::optional<FontId> last_font;
    bool last_italic = false;
    ResolvedFont rf;
    float scale = 0.0f;
    for (TextRow& r : galley.rows) {
        // Starting from the row's box means the range can grow beyond the row but never shrink
        // inside it.
        r.ink_top = r.top;
        r.ink_bottom = r.top + r.height;
        for (std::size_t gi = r.glyph_start; gi < r.glyph_end && gi < galley.glyphs.size(); ++gi) {
            const PlacedGlyph& g = galley.glyphs[gi];
            if (printable(g.ch)) {
                // Neighbouring glyphs usually share a font, so it is resolved again only on a
                // change. The scale depends on the size, which is part of the compared font id.
                if (!last_font || !(*last_font == g.font_id) || last_italic != g.italics) {
                    rf = resolve_font(g.font_id, g.italics, resolver);
                    last_font = g.font_id;
                    last_italic = g.italics;
                    if (rf.outline) scale = outline_scale(*rf.outline, g.font_id.size);
                }
                std::optional<Rect> box;
                if (rf.bitmap)
                    box = bitmap_box(*rf.bitmap, g);
                else if (rf.outline)
                    box = outline_box(*rf.outline, scale, g);
                if (box) {
                    r.ink_top = std::min(r.ink_top, box->min.y);
                    r.ink_bottom = std::max(r.ink_bottom, box->max.y);
                    galley.ink_rect = galley.ink_rect.union_with(*box);
                }
            }
            // Outside the printable test on purpose of effect: decorations under unprintable
            // characters count towards the row too, though not towards ink_rect.
            if (g.section && sections && *g.section < sections->size()) {
                const TextFormat& f = (*sections)[*g.section].format;
                auto extend = [&](const Stroke& s, float top) {
                    if (!(s.width > 0.0f) || s.color.a == 0) return;
                    r.ink_top = std::min(r.ink_top, top);
                    r.ink_bottom = std::max(r.ink_bottom, top + s.width);
                };
                extend(f.underline, g.baseline + 1.0f);
                // With baseline 20 and size 10, the strikethrough starts at 17 and the underline
                // at 21.
                extend(f.strikethrough, g.baseline - 0.3f * g.font_id.size);
            }
        }
    }
    // Bottoms carry the largest value downwards and tops the smallest value upwards, so both never
    // decrease from row to row. Bottoms 20, 45, 40 become 20, 45, 45; tops 0, 18, 15 become 0, 15,
    // 15. Ranges only widen, so no inked row is lost.
    for (std::size_t i = 1; i < galley.rows.size(); ++i)
        galley.rows[i].ink_bottom = std::max(galley.rows[i].ink_bottom, galley.rows[i - 1].ink_bottom);
    for (std::size_t i = galley.rows.size(); i-- > 1;)
        galley.rows[i - 1].ink_top = std::min(galley.rows[i - 1].ink_top, galley.rows[i].ink_top);
}

}  // namespace kx::ui
