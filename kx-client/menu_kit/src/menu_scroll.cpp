// Scroll panels and drop-down lists of the modern menu.
#include "kx/client/menu_kit/menu_scroll.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {

namespace {

// Scrolls panels and builds the drop-down list on top of them. In a frame, menu_scroll_offset
// applies wheel and drag, menu_scrolled_ui makes a clipped child for the content, and
// menu_scroll_bar paints the bar last. The bar stores content height, track and thumb in
// MenuScroll, and the next frame's menu_scroll_offset tests the pointer against them, so the calls
// must keep this order. menu_dropdown_list runs the same three steps on a raised focus layer and
// reports whether it is open, chosen from or dismissed.
constexpr ui::Color32 kTrack{58, 26, 8, 31};
constexpr ui::Color32 kListFill{255, 250, 240, 255};
constexpr ui::Color32 kListEdge{156, 116, 61, 255};
constexpr ui::Color32 kListShadow{0, 0, 0, 90};

// The viewports panels registered this frame and the last: a panel leaves
// the wheel to a smaller panel inside it that lies under the pointer.
struct ScrollViewports {
    // Number of the frame `current` belongs to; a different number tells the first panel of a new
    // frame to rotate the lists.
    std::uint64_t frame = 0;
    std::vector<ui::Rect> current;
    std::vector<ui::Rect> previous;
};
const ui::Id& viewports_key() {
    static const ui::Id key = ui::Id::from_text("menu-scroll-viewports");
    return key;
}

// The panel's own rectangle from last frame is in the list too. Without `r != outer` it would
// count as its own inner panel and never take the wheel.
bool inner_panel_under(const std::vector<ui::Rect>& panels, ui::Rect outer, ui::Pos2 pointer) {
    return std::any_of(panels.begin(), panels.end(), [&](const ui::Rect& r) {
        const bool inside = outer.contains(r.min) && outer.contains(r.max) && r != outer;
        return inside && r.contains(pointer);
    });
}

// Raises the focus layer for a card or list above the page, and lowers it again.
class RaisedLayer {
public:
    // Widgets registered during this object's life get the higher order. modal_next keeps the
    // highest order raised in the frame, so closing an inner layer does not lower it; the page
    // below is blocked from the next begin_frame on.
    explicit RaisedLayer(MenuFocus& focus) : focus_(focus), saved_(focus.order) {
        focus_.order = saved_ + 1;
        focus_.modal_next = std::max(focus_.modal_next, focus_.order);
    }
    // Restores the order on whichever path the owner returns.
    ~RaisedLayer() { focus_.order = saved_; }
    RaisedLayer(const RaisedLayer&) = delete;
    RaisedLayer& operator=(const RaisedLayer&) = delete;

private:
    MenuFocus& focus_;
    std::uint32_t saved_;
};

// Shrinks in steps of one until the text fits or the size is 8 or less. From 14.5 the last step
// goes from 8.5 to 7.5, and a long text may still be wider than the room there. A start of 8 or
// less comes back unchanged.
float fitted_label_size(const ui::Context& ctx, std::string_view text, MenuTextStyle style, float start, float room) {
    float size = start;
    while (size > 8.0f && measure_menu_text(ctx, text, style, size).x > room) size -= 1.0f;
    return size;
}

}  // namespace

// Returns how far the content is scrolled, always between 0 and max_offset. The limit rests on the
// content height stored earlier; while that is 0 the offset is held at 0.
float menu_scroll_offset(MenuScroll& scroll, MenuFrame& frame, ui::Rect viewport) {
    const ui::Context& ctx = frame.ui.ctx();
    const float visible = viewport.height();
    const float max_offset = std::max(scroll.content_height - visible, 0.0f);
    const std::uint64_t frame_nr = ctx.cumulative_frame_nr();
    std::vector<ui::Rect> inner_panels;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        auto& panels = v.value_or_insert_default<ScrollViewports>(viewports_key());
        if (panels.frame != frame_nr) {
            panels.previous = std::exchange(panels.current, {});
            panels.frame = frame_nr;
        }
        panels.current.push_back(viewport);
        // Last frame's list is the one to test, because a panel nested in this one's content
        // registers only after this call has dealt with the wheel.
        inner_panels = panels.previous;
    });

    // Content that fits, or a panel under a modal layer, drops a running drag; the offset is still
    // clamped at the end.
    if (max_offset <= 0.0f || menu_layer_blocked(frame)) {
        scroll.dragging = 0;
    } else {
        bool held = false;
        ctx.with_input([&](ui::InputState& in) {
            if (in.pointer && viewport.contains(*in.pointer) && !inner_panel_under(inner_panels, viewport, *in.pointer)) {
                // A positive wheel delta moves towards the top. Both deltas are then cleared so
                // that a panel asked later in the frame does not scroll by the same movement.
                scroll.offset -= in.scroll_delta.y;
                in.scroll_delta = {};
                in.raw_scroll_delta = {};
            }
            const float track_h = scroll.track.height();
            if (scroll.bar_shown != 0 && in.pointer && in.button_pressed(ui::PointerButton::Primary)) {
                const ui::Pos2 p = *in.pointer;
                // Widens the bar's hit area sideways: the 0.3u bar takes presses over a width of
                // 1.0u.
                const float reach = 0.35f * frame.u;
                const bool on_track = p.y >= scroll.track.min.y && p.y <= scroll.track.max.y &&
                                      p.x >= scroll.track.min.x - reach && p.x <= scroll.track.max.x + reach;
                if (on_track) {
                    scroll.dragging = 1;
                    const float thumb_top = scroll.track.min.y + (track_h - scroll.thumb_height) *
                                                                     std::clamp(scroll.offset / max_offset, 0.0f, 1.0f);
                    const bool on_thumb = p.y >= thumb_top && p.y <= thumb_top + scroll.thumb_height;
                    // A press on the thumb keeps the gripped point under the pointer. A press
                    // elsewhere on the track grips the thumb by its middle, so it jumps there at
                    // once.
                    scroll.grab_offset = on_thumb ? p.y - thumb_top : scroll.thumb_height / 2.0f;
                }
            }
            // Does not ask whether the pointer is still on the track, so a drag goes on when the
            // pointer strays sideways.
            if (scroll.dragging != 0 && in.pointer) {
                // At least 1, since a thumb as long as its track would divide by zero. With a
                // track of 200, a thumb of 50 and max_offset 300, a thumb top 75 below the track's
                // start gives 75 / 150 * 300 = 150.
                const float travel = std::max(track_h - scroll.thumb_height, 1.0f);
                scroll.offset =
                    max_offset *
                    std::clamp((in.pointer->y - scroll.grab_offset - scroll.track.min.y) / travel, 0.0f, 1.0f);
                held = true;
            }
            // Tested after the drag step, so the frame of the release still applies the pointer's
            // last position.
            if (!in.button_down(ui::PointerButton::Primary)) scroll.dragging = 0;
        });
        if (held) {
            // Stores the frame number, not a flag, so the mark goes stale by itself once no panel
            // is held.
            ctx.with_typed_values(
                [&](ui::TypedValues& v) { v.insert_value<std::uint64_t>(ui::Id::from_text(kScrollHeldKey), frame_nr); });
            ctx.request_repaint();
        }
    }
    scroll.offset = std::clamp(scroll.offset, 0.0f, max_offset);
    return scroll.offset;
}

// Clips to the viewport but does not shift the content: the caller subtracts the offset from its
// own positions, as menu_dropdown_list does for its rows.
ui::Ui menu_scrolled_ui(ui::Ui& ui, ui::Id id, ui::Rect viewport, float offset) {
    ui::UiOptions options;
    options.max_rect = viewport;
    ui::Ui inner = ui.new_child(options);
    inner.set_clip_rect(viewport);
    std::vector<ui::ScrollAncestor> ancestors = ui.scroll_ancestors();
    // Records where the content's origin lies: a viewport top of 100 scrolled by 40 gives 60.
    ancestors.push_back(ui::ScrollAncestor{viewport, id, viewport.min - ui::Vec2{0.0f, offset}, false, false});
    inner.set_scroll_ancestors(std::move(ancestors));
    return inner;
}

void menu_scroll_bar(MenuScroll& scroll, const ui::Painter& painter, ui::Rect viewport, float u, float content_height) {
    scroll.content_height = content_height;
    // Cleared before the early return, so that a track left from a longer content takes no more
    // presses.
    scroll.bar_shown = 0;
    const float visible = viewport.height();
    // An overflow of up to one point shows no bar. This also keeps the divisor of the thumb
    // position above 1.
    if (content_height - visible <= 1.0f) return;
    const ui::Rect track{{viewport.max.x + 0.25f * u, viewport.min.y}, {viewport.max.x + 0.55f * u, viewport.max.y}};
    paint_filled_polygon(painter, rounded_rect_points(track, 0.15f * u), MenuFill::solid(kTrack));
    // The thumb's share of the track is the visible share of the content: 400 visible of 1600
    // gives 100. The 2u minimum keeps it large enough to grab in very long content.
    const float thumb = std::max(visible * visible / content_height, 2.0f * u);
    const float top =
        viewport.min.y + (visible - thumb) * std::clamp(scroll.offset / (content_height - visible), 0.0f, 1.0f);
    const ui::Rect thumb_rect{{track.min.x, top}, {track.max.x, top + thumb}};
    const ui::Color32 colour{107, 58, 18, scroll.dragging != 0 ? std::uint8_t{242} : std::uint8_t{179}};
    paint_filled_polygon(painter, rounded_rect_points(thumb_rect, 0.15f * u), MenuFill::solid(colour));
    scroll.bar_shown = 1;
    scroll.track = track;
    scroll.thumb_height = thumb;
}

// Call it each frame while the list is open; Open means keep calling. The caller owns `scroll`,
// which carries the position between frames.
ListOutcome menu_dropdown_list(MenuFrame& frame, ui::Id id, ui::Rect anchor, std::span<const MenuListEntry> entries,
                               MenuScroll& scroll, std::optional<std::string_view> refusal_detail) {
    const float u = frame.u;
    const float h = 2.0f * u;
    const std::size_t n = entries.size();
    const ui::Context& ctx = frame.ui.ctx();
    const ui::Rect content = ctx.content_rect();

    // Placement: below the anchor when there is room, else above it.
    const float height = std::min(h * static_cast<float>(std::max<std::size_t>(n, 1)) + 0.6f * u, 18.0f * u);
    const float below = content.max.y - anchor.max.y - u;
    // Room of 10u below is enough even for a taller list. Above the anchor, the top stops at 1u
    // inside the content area.
    const float top = below >= std::min(height, 10.0f * u)
                          ? anchor.max.y + 0.2f * u
                          : std::max(anchor.min.y - 0.2f * u - height, content.min.y + u);
    const ui::Rect list{{anchor.min.x, top}, {anchor.max.x, top + height}};

    // Must live to the end of the function, since the rows register under the order it raises.
    const RaisedLayer raised(frame.focus);
    const ui::Painter& painter = frame.ui.painter();
    const auto outline = rounded_rect_points(list, 0.5f * u);
    paint_menu_outline(painter, outline, kListShadow, 0.6f * u);
    paint_filled_polygon(painter, outline, MenuFill::solid(kListFill));
    paint_menu_outline(painter, outline, kListEdge, 2.0f);

    const auto entry_id = [&](std::size_t i) { return ui::Id::with_number_text_number(id, "entry", i); };
    const ui::Rect viewport = list.shrink(0.3f * u);
    bool on_entry = false;
    // No entry has the focus when the list opens, and the block below then picks one: the marked
    // entry, else the first enabled, else the first.
    for (std::size_t i = 0; i < n; ++i) on_entry = on_entry || frame.focus.current == entry_id(i);
    if (!on_entry) {
        std::size_t first = 0;
        const auto marked = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.marked; });
        const auto enabled = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.enabled; });
        if (marked != entries.end()) {
            first = static_cast<std::size_t>(marked - entries.begin());
        } else if (enabled != entries.end()) {
            first = static_cast<std::size_t>(enabled - entries.begin());
        }
        move_menu_focus(frame.focus, entry_id(first));
        // Centres the entry: with rows of 40 in a viewport of 300, entry 5 gives 200 - 130 = 70.
        // Entries near the ends give values out of range, which menu_scroll_offset clamps.
        scroll.offset = static_cast<float>(first) * h - (viewport.height() - h) / 2.0f;
        // Set ahead of menu_scroll_bar, because the clamp in the next call would otherwise use an
        // old height and could lose the centred position.
        scroll.content_height = h * static_cast<float>(n);
    }

    const float offset = menu_scroll_offset(scroll, frame, viewport);
    ui::Ui inner = menu_scrolled_ui(frame.ui, ui::Id::child_str(id, "entries"), viewport, offset);
    // The rows get a frame built on the clipped child, so they are sensed and painted inside the
    // viewport.
    MenuFrame entries_frame{inner,      frame.focus,      frame.animations, frame.cues, frame.notice, u, frame.device,
                            frame.time, {},               {},               true,       frame.paint_art};
    const ui::Painter& entry_painter = inner.painter();
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < n; ++i) {
        const MenuListEntry& e = entries[i];
        const float y = viewport.min.y + static_cast<float>(i) * h - offset;
        const ui::Rect row{{viewport.min.x, y}, {viewport.max.x - 0.8f * u, y + h - 0.15f * u}};
        const MenuInteraction in = menu_interact_focus(entries_frame, entry_id(i), row, kFocusButton, e.enabled);
        register_menu_toggle(inner, entry_id(i), row, ui::WidgetType::RadioButton, e.label, e.enabled, e.marked);
        const auto shape = rounded_rect_points(row, 0.35f * u);
        if (e.marked) paint_filled_polygon(entry_painter, shape, MenuFill::solid({208, 33, 60, 41}));
        if (in.focused) paint_menu_outline(entry_painter, shape, kTitleRed, 2.0f);
        const MenuTextStyle style = MenuTextStyle::body(e.marked    ? kDeepRed
                                                        : e.enabled ? kInk
                                                                    : ui::Color32{58, 26, 8, 102});
        const float size = fitted_label_size(ctx, e.label, style, 0.88f * u, row.width() - 1.2f * u);
        const ui::Vec2 s = measure_menu_text(ctx, e.label, style, size);
        paint_menu_text(entry_painter, e.label, style, row.min.x + 0.6f * u, row.center().y - s.y / 2.0f, size);
        // Reached by the keys or a pad: scrolled fully into view.
        if (in.focus_arrived && !in.hovered && frame.focus.focus_moved) {
            const float entry_top = static_cast<float>(i) * h;
            const float margin = 0.4f * u;
            if (entry_top - margin < scroll.offset) {
                scroll.offset = entry_top - margin;
            } else if (entry_top + h + margin > scroll.offset + viewport.height()) {
                // With rows of 40, a margin of 8 and a viewport of 300, entry 9 ends at 400 and
                // needs an offset of 108.
                scroll.offset = entry_top + h + margin - viewport.height();
            }
            scroll.offset = std::clamp(scroll.offset, 0.0f, std::max(h * static_cast<float>(n) - viewport.height(), 0.0f));
            // The rows of this frame were placed with the older `offset`; the new one shows only
            // in the next frame.
            ctx.request_repaint();
        }
        // The loop goes on after a choice, so the remaining rows are still registered and painted.
        if (in.activated) chosen = i;
        if (!e.enabled && in.focused && frame.focus.activate && refusal_detail)
            show_menu_notice(frame, std::string(kNotNowTitle), std::string(*refusal_detail));
    }
    // Uses the outer painter, because the bar lies to the right of the viewport and the child's
    // clip would cut it off.
    menu_scroll_bar(scroll, painter, viewport, u, h * static_cast<float>(n));

    bool dismissed = false;
    ctx.with_input([&](ui::InputState& in) {
        // A press on the anchor does not dismiss the list, which leaves that press to the control
        // that opened it.
        if (in.button_pressed(ui::PointerButton::Primary) && in.pointer && !list.contains(*in.pointer) &&
            !anchor.contains(*in.pointer))
            dismissed = true;
    });
    if (frame.focus.back) {
        // Takes the back input, so that code running later in the frame does not act on it as
        // well.
        frame.focus.back = false;
        dismissed = true;
    }
    // A choice wins over a dismissal in the same frame.
    if (chosen) return {ListOutcome::Kind::Chosen, *chosen};
    return {dismissed ? ListOutcome::Kind::Dismissed : ListOutcome::Kind::Open, 0};
}

}  // namespace kx::client::menu
