// What the text editor paints: frame, selection or composition highlights, the
// text or its dimmed hint, and the cursor; and the horizontal scroll that keeps
// the cursor of a single-line editor inside the frame (a multi-line editor asks
// its scroll area instead).
#include <algorithm>
#include <cmath>

#include "kx/ui/painter.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

#include "widgets/text_edit_pass.hpp"

namespace kx::ui::text_edit_detail {
namespace {

Color32 scale_alpha(Color32 c, float factor) {
    c.a = static_cast<std::uint8_t>(std::min(std::round(static_cast<float>(c.a) * factor), 255.0f));
    return c;
}

std::uint8_t corner(float rounding) {
    if (!(rounding > 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::min(std::round(rounding), 255.0f));
}

// Highlights over a character range of a galley: a fill, an underline, or both.
void paint_text_highlight(const Painter& painter, const Galley& galley, Pos2 origin, std::size_t char_start,
                          std::size_t char_end, std::optional<Color32> fill, std::optional<Stroke> underline) {
    for (const Rect& r : galley.selection_rects(char_start, char_end)) {
        const Rect at = r.translate(origin.to_vec2());
        if (fill) painter.add(Shape::rect_filled(at, CornerRadius{}, *fill));
        if (underline) painter.line_segment({at.min.x, at.max.y - 1.0f}, {at.max.x, at.max.y - 1.0f}, *underline);
    }
}

// The frame's visuals by interaction state; a focused editor looks hovered.
void paint_frame(const EditPass& p) {
    const Style& style = p.ui->style();
    const Response& r = p.response;
    const WidgetVisuals& v = style.interact_visuals(r.interactive, r.pointer_down, r.hovered || p.focused);
    const Painter& painter = p.ui->painter();
    const CornerRadius radius = CornerRadius::same(corner(v.rounding));
    painter.add(Shape{Shape::Rect{p.rect, radius, v.bg_fill, v.bg_stroke, StrokeKind::Middle}});
    if (r.has_focus()) {
        painter.add(Shape{Shape::Rect{Rect{p.rect.min + Vec2{1, 1}, p.rect.max - Vec2{1, 1}}, radius,
                                      Color32::kTransparent, style.selection_stroke, StrokeKind::Middle}});
    }
}

}  // namespace

void paint(EditPass& p) {
    const Style& style = p.ui->style();

    // The displayed text: the composition stands in place of the selection.
    std::size_t pre_start = 0;
    std::size_t displayed_cursor = static_cast<std::size_t>(p.cursor);
    p.displayed_text = p.text;
    if (p.preedit) {
        const auto [start, end] = p.selection();
        const std::string& pre = p.preedit->text;
        p.displayed_text.replace(start, end - start, pre);
        pre_start = start;
        displayed_cursor = start + (p.preedit->range ? char_index_to_byte(pre, p.preedit->range->second) : pre.size());
    }

    if (p.options->frame) paint_frame(p);
    const Painter painter = p.ui->painter().with_clip_rect(p.inner);

    p.displayed = p.layout(p.displayed_text, p.inner.width());
    const Galley& g = *p.displayed;
    const std::size_t cursor_char = chars_before(p.displayed_text, displayed_cursor);
    const Pos2 at = g.pos_from_char(cursor_char);
    const float h = row_height_at(g, at.y);

    // Origin, and the scroll that keeps the cursor in view.
    const float left = left_overhang(g);
    if (p.options->multiline) {
        p.origin = Pos2{p.inner.min.x + left - p.scroll_x, p.inner.min.y};
        if (p.response.interactive && p.focused && (p.cursor_or_selection_changed || p.response.gained_focus)) {
            const Rect caret{{p.origin.x + at.x, p.origin.y + at.y}, {p.origin.x + at.x + 1.0f, p.origin.y + at.y + h}};
            request_scroll_into_view(p.ui->ctx(), caret, kAlignNone, p.ui->scroll_ancestors());
        }
    } else {
        const float w = p.inner.width();
        const float avail = std::max(w - left, 1.0f);
        float offset = content_width(g) > w - 2.0f ? p.scroll_x : 0.0f;
        offset = std::min(offset, at.x);
        if (at.x - offset > avail - 2.0f) offset = std::max(at.x - avail + 2.0f, 0.0f);
        p.scroll_x = offset;
        p.origin = Pos2{p.inner.min.x + left - offset, p.inner.min.y};
    }

    // Highlights: the selection while nothing is being composed, else the composition.
    std::optional<Shape::Highlight> selected_glyphs;
    if (!p.preedit && p.focused && p.has_selection()) {
        const auto [start, end] = p.selection();
        const std::size_t c0 = chars_before(p.text, start);
        const std::size_t c1 = chars_before(p.text, end);
        paint_text_highlight(painter, g, p.origin, c0, c1, style.selection_fill, std::nullopt);
        selected_glyphs = Shape::Highlight{char_index_to_byte(g.text(), c0), char_index_to_byte(g.text(), c1),
                                           style.selection_stroke.color};
    }
    if (p.preedit) {
        const std::string& pre = p.preedit->text;
        const std::size_t c0 = chars_before(p.displayed_text, pre_start);
        const std::size_t n = char_count(pre);
        paint_text_highlight(painter, g, p.origin, c0, c0 + n, std::nullopt, Stroke{1.0f, p.colour});
        if (const auto& range = p.preedit->range) {
            paint_text_highlight(painter, g, p.origin, c0 + range->first, c0 + range->second,
                                 scale_alpha(style.selection_fill, 0.35f), Stroke{2.0f, p.colour});
        }
    }

    // The text, or the hint in its place; the hint does not scroll.
    if (p.displayed_text.empty() && !p.options->hint_text.empty()) {
        const Color32 dim = scale_alpha(p.colour, 0.65f);
        auto hint = p.ui->ctx().fonts()->layout_no_wrap(p.options->hint_text, p.font, dim);
        const Pos2 pos{p.inner.min.x + left_overhang(*hint), p.origin.y};
        painter.add(Shape{Shape::Text{pos, std::move(hint), dim, std::nullopt}});
    } else {
        painter.add(Shape{Shape::Text{p.origin, p.displayed, p.colour, selected_glyphs}});
    }

    // The cursor, every frame, not blinking; a read-only editor shows none.
    if (p.focused && p.is_mutable) {
        painter.line_segment({p.origin.x + at.x, p.origin.y + at.y}, {p.origin.x + at.x, p.origin.y + at.y + h},
                             Stroke{1.0f, p.colour});
    }
}

}  // namespace kx::ui::text_edit_detail
