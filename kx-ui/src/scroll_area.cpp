// Scroll areas: available size, requests, wheel and clamping around the
// content region, then the bars; and the bar itself in its thin and classic looks.
#include "kx/ui/containers/scroll_area.hpp"

#include <algorithm>

#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::ui {
namespace {

// Runs a scroll area in two halves around the caller's content. begin loads the stored offset,
// applies requests and the wheel, and returns a child Ui shifted by the offset and clipped to the
// view. After the caller has filled that child, end measures it, draws the bars, which may change
// the offset, and stores offset and content size for the next begin. The same Prepared value must
// therefore travel from begin to end.
float clamp_offset(float v, float max) { return std::clamp(v, 0.0f, std::max(max, 0.0f)); }

}  // namespace

ScrollArea::Prepared ScrollArea::begin(Ui& ui) {
    const Context& ctx = ui.ctx();
    const Id id = next_id(ui);
    ScrollState state;
    std::optional<ScrollRequest> request;
    ctx.with_typed_values([&](TypedValues& v) {
        state = v.get_value<ScrollState>(scroll_state_key(id)).value_or(ScrollState{});
        request = v.get_value<ScrollRequest>(scroll_request_key(id));
    });

    const float a = std::max(ui.available_height(), 1.0f);
    const float m = options_.max_height.value_or(std::numeric_limits<float>::infinity());
    // The height is the smaller of the limit and the available space, but not below 16 unless less
    // is available: 500 available gives 200 under a limit of 200, and 16 under a limit of 5.
    const Vec2 size{std::max(ui.available_width(), 1.0f), std::max(std::min(m, a), std::min(a, 16.0f))};
    const Rect view{ui.cursor(), ui.cursor() + size};

    Vec2 offset = state.offset;
    // A request counts in the frame that recorded it and in the next: one from frame 10 is ignored
    // from frame 12 on. Nothing here removes it, so this test is what ends it.
    if (request && ctx.cumulative_frame_nr() <= request->frame + 1) {
        // Turns the content-relative rectangle into its place on screen under the stored offset,
        // as reveal_delta compares it with the view.
        const Rect target = request->rect.translate(view.min.to_vec2() - offset);
        if (options_.scroll_x)
            offset.x += reveal_delta(target.min.x, target.max.x, view.min.x, view.max.x, request->alignment);
        if (options_.scroll_y)
            offset.y += reveal_delta(target.min.y, target.max.y, view.min.y, view.max.y, request->alignment);
    }
    ctx.with_input([&](InputState& in) {
        // Only the part of the view left by the outer clip reacts to the wheel, so a half-hidden
        // area ignores the pointer over its hidden part.
        const Rect hit = view.intersect(ui.clip_rect());
        if (in.pointer && hit.contains(*in.pointer)) {
            if (options_.scroll_x) offset.x -= in.scroll_delta.x;
            if (options_.scroll_y) offset.y -= in.scroll_delta.y;
        }
    });
    // This pass's content is not laid out yet, so the limit uses the size stored by the previous
    // end.
    offset.x = clamp_offset(offset.x, state.content_size.x - size.x);
    offset.y = clamp_offset(offset.y, state.content_size.y - size.y);

    // Scrolling moves the content the opposite way: a view top of 100 with an offset of 30 starts
    // the content at 70.
    const Pos2 origin = view.min - offset;
    UiOptions o;
    o.id = id;
    o.max_rect = view.translate(-offset);
    Ui content = ui.new_child(o);
    // The clip stays at the unshifted view, which is what hides the scrolled-out content.
    content.set_clip_rect(view.intersect(ui.clip_rect()));
    std::vector<ScrollAncestor> ancestors = ui.scroll_ancestors();
    // Appended last, so the list runs from outermost to innermost. request_scroll_into_view
    // depends on that order when it walks the list backwards.
    ancestors.push_back(ScrollAncestor{view, id, origin, options_.scroll_x, options_.scroll_y});
    content.set_scroll_ancestors(std::move(ancestors));
    // The view moved by the offset is where the content starts, not a bound:
    // layouts inside size themselves to the view's height.
    content.set_bounded(false);
    // end reads the offset from this state, so it must be updated before the copy goes into
    // Prepared.
    state.offset = offset;
    return Prepared{id, state, view, origin, std::move(content)};
}

void ScrollArea::end(Ui& ui, Prepared& p) {
    const Context& ctx = ui.ctx();
    // Measured from the shifted origin, so the scroll offset cancels out of the size.
    const Vec2 content_size = p.content.min_rect().max - p.content_origin;
    const Vec2 view = p.view.size();
    const Vec2 max_offset{std::max(content_size.x - view.x, 0.0f), std::max(content_size.y - view.y, 0.0f)};
    // Clamped again with the fresh size, since the content may have shrunk since the limit used in
    // begin.
    Vec2 offset{clamp_offset(p.state.offset.x, max_offset.x), clamp_offset(p.state.offset.y, max_offset.y)};
    const float t = options_.bar_thickness;
    if (max_offset.y > 0.0f) {
        const Rect bar{{p.view.max.x - t, p.view.min.y}, p.view.max};
        const Response r = ui.interact(bar, Id::child_str(p.id, "v-bar"), Sense::click_and_drag());
        offset.y =
            containers::scroll::classic_scrollbar(ui, r, bar, true, t, view.y, content_size.y, max_offset.y, offset.y);
    }
    if (options_.scroll_x && max_offset.x > 0.0f) {
        const Rect bar{{p.view.min.x, p.view.max.y - t}, p.view.max};
        const Response r = ui.interact(bar, Id::child_str(p.id, "h-bar"), Sense::click_and_drag());
        offset.x =
            containers::scroll::classic_scrollbar(ui, r, bar, false, t, view.x, content_size.x, max_offset.x, offset.x);
    }
    ctx.with_typed_values([&](TypedValues& v) {
        // An offset changed by a bar takes effect at the next begin, because this pass's content
        // has already been placed.
        v.insert_value(scroll_state_key(p.id), ScrollState{offset, content_size});
    });
    // The parent gives up just the visible extent: content 1000 high in a view of 300 takes 300,
    // and content 50 high takes 50.
    ui.reserve({std::min(content_size.x, view.x), std::min(content_size.y, view.y)});
}

namespace containers::scroll {

// Draws the bar with the incoming offset, then handles the pointer and returns the new offset. A
// change is thus not in the thumb just drawn, which is why each changing branch asks for a
// repaint.
float classic_scrollbar(Ui& ui, const Response& response, Rect rect, bool vertical, float thickness, float view_length,
                        float content_length, float max_offset, float offset) {
    const Painter& painter = ui.painter();
    const Style& style = ui.style();
    const float l = view_length;
    // Bars at least 14 thick get end buttons, and a of 0 selects the thin look. On a very short
    // bar each button takes half the length, leaving no track.
    const float a = thickness >= 14.0f ? std::min(thickness, l / 2.0f) : 0.0f;
    const float track = std::max(l - 2.0f * a, 0.0f);
    // The thumb takes the visible share of the track: a track and view of 100 with content of 400
    // give 25. Content of 1000 would give 10, which is raised to 16. The outer min keeps the thumb
    // inside a shorter track.
    const float thumb = std::min(std::max(l * track / std::max(content_length, l), std::min(track, 16.0f)), track);
    const float start = (vertical ? rect.min.y : rect.min.x) + a;
    // The offset maps onto the travel left beside the thumb: 150 of 300 with travel 75 puts the
    // thumb 37.5 past the start.
    const float thumb_start = max_offset > 0.0f ? start + (offset / max_offset) * (track - thumb) : start;
    auto span = [&](float from, float to) {
        return vertical ? Rect{{rect.min.x, from}, {rect.min.x + thickness, to}}
                        : Rect{{from, rect.min.y}, {to, rect.min.y + thickness}};
    };
    const Rect thumb_rect = span(thumb_start, thumb_start + thumb);
    const float axis_min = vertical ? rect.min.y : rect.min.x;
    const float axis_max = vertical ? rect.max.y : rect.max.x;
    const Rect first = span(axis_min, axis_min + a);
    const Rect second = span(axis_max - a, axis_max);

    if (a <= 0.0f) {
        painter.rect_filled(rect, CornerRadius{}, style.scroll_track_fill);
        painter.rect_filled(thumb_rect, CornerRadius{}, style.inactive.fg_stroke.color);
    } else {
        const Color32 face = Color32::from_rgb(245, 245, 245);
        painter.rect_filled(rect, CornerRadius{}, Color32::from_rgb(238, 238, 238));
        auto button = [&](const Rect& b, bool is_first) {
            // Pressed needs both a held pointer and a position on this button, so holding the
            // thumb does not sink the buttons.
            const bool pressed = response.pointer_down && response.pointer_pos && b.contains(*response.pointer_pos);
            painter.rect_filled(b, CornerRadius{}, face);
            paint_widget_bevel(painter, b, pressed);
            // A pressed button's arrow shifts by one unit right and down along with the bevel.
            const Pos2 c = b.center() + (pressed ? Vec2{1, 1} : Vec2{0, 0});
            std::vector<Pos2> pts;
            if (vertical) {
                // Each arrow is a triangle with its tip listed first, so it meets the convex rule
                // of the path fill.
                pts = is_first ? std::vector<Pos2>{{c.x, c.y - 2}, {c.x - 4, c.y + 2}, {c.x + 4, c.y + 2}}
                               : std::vector<Pos2>{{c.x, c.y + 2}, {c.x - 4, c.y - 2}, {c.x + 4, c.y - 2}};
            } else {
                pts = is_first ? std::vector<Pos2>{{c.x - 2, c.y}, {c.x + 2, c.y - 4}, {c.x + 2, c.y + 4}}
                               : std::vector<Pos2>{{c.x + 2, c.y}, {c.x - 2, c.y - 4}, {c.x - 2, c.y + 4}};
            }
            painter.add(Shape{Shape::Path{std::move(pts), true, Color32::kBlack, Stroke{}}});
        };
        button(first, true);
        button(second, false);
        painter.rect_filled(thumb_rect, CornerRadius{}, face);
        paint_widget_bevel(painter, thumb_rect, false);
    }

    if (!response.pointer_pos) return offset;
    const Pos2 p = *response.pointer_pos;
    // The end buttons are checked before the track, or a click on one would be taken as a jump to
    // that end.
    if (response.clicked && a > 0.0f) {
        if (first.contains(p)) {
            ui.ctx().request_repaint();
            return clamp_offset(offset - 16.0f, max_offset);
        }
        if (second.contains(p)) {
            ui.ctx().request_repaint();
            return clamp_offset(offset + 16.0f, max_offset);
        }
    }
    if (response.dragged || response.clicked) {
        const float along = vertical ? p.y : p.x;
        // Centres the thumb on the pointer. With a track of 100, a thumb of 25 and the pointer 50
        // past the start, 37.5 / 75 gives 0.5, so a max_offset of 300 returns 150. The floor of 1
        // avoids dividing by zero when the thumb fills the track.
        const float t = std::clamp((along - start - thumb / 2.0f) / std::max(track - thumb, 1.0f), 0.0f, 1.0f);
        ui.ctx().request_repaint();
        return max_offset * t;
    }
    return offset;
}

}  // namespace containers::scroll
}  // namespace kx::ui
