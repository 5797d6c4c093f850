// A Ui is one rectangular region of one pass in which widgets are placed one
// after another. It carries what a widget needs to place, identify, paint and
// interact: its layer and clip, the shared style, its own Id, a placement
// cursor and the scroll areas enclosing it. Lives for one pass only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"

namespace kx::ui {

class Fonts;
struct Style;

struct Columns {
    std::size_t count = 0;
    std::size_t index = 0;  // the column the next reservation goes to
    float width = 0.0f;
};

struct UiLayout {
    bool vertical = true;
    bool wrap = false;
};

struct UiOptions {
    std::optional<Id> id;
    std::optional<std::uint64_t> id_salt;  // the child's id becomes Id::with(parent id, salt)
    std::optional<LayerId> layer;
    std::optional<Rect> max_rect;
    std::optional<UiLayout> layout;
    bool disabled = false;
};

class Ui {
public:
    // A region nested in no other: a pass's root, or a page's region on a
    // layer of its own.
    static Ui create(Context ctx, Id id, UiOptions options = {});
    // A child inside this region; reserves nothing here, but takes one
    // automatic id.
    Ui new_child(UiOptions options = {});

    // Id::with(region id, count); callers advance the count right after.
    Id next_auto_id() const { return Id::with(id_, widget_count_); }
    void advance_auto_id() { ++widget_count_; }
    Id take_auto_id() {
        const Id id = next_auto_id();
        advance_auto_id();
        return id;
    }

    // Places the next item and returns its rectangle; nothing is clipped or
    // refused, an item larger than the region overflows it.
    Rect reserve(Vec2 size);
    std::pair<Rect, Response> allocate_exact_size(Vec2 size, Sense sense);
    Response interact(Rect rect, Id id, Sense sense);
    // The same in two steps, for a widget that holds the frame (WidgetLock)
    // over its interaction: the interaction, then, once the hold has ended,
    // the scroll into view that a focus move or the screen reader asked for.
    Response interact_only(Rect rect, Id id, Sense sense) const;
    void reveal_if_asked(const Response& response);
    void set_clip_rect(Rect rect);
    Response separator();
    // The width a new item may take on the current row; never below 0.
    float available_width() const;
    // The height a layout sizing itself to the visible height may take: the
    // innermost vertically scrolling area's view height, limited by the height
    // left below the cursor when the region is bounded; without such an area,
    // the height left below the cursor. Never below 0.
    float available_height() const;

    const Context& ctx() const { return ctx_; }
    const Painter& painter() const { return painter_; }
    const Style& style() const { return *style_; }
    // The context's fonts as this region found them when it was created.
    const Fonts& fonts() const { return *fonts_; }
    const std::shared_ptr<const Fonts>& shared_fonts() const { return fonts_; }
    const std::shared_ptr<const Style>& shared_style() const { return style_; }
    void set_style(std::shared_ptr<const Style> style) { style_ = std::move(style); }
    Id id() const { return id_; }
    LayerId layer() const { return layer_; }
    Rect max_rect() const { return max_rect_; }
    Rect clip_rect() const { return clip_rect_; }
    Rect min_rect() const { return min_rect_; }
    Pos2 cursor() const { return cursor_; }
    void set_cursor(Pos2 p) { cursor_ = p; }
    std::uint64_t widget_count() const { return widget_count_; }
    float row_height() const { return row_height_; }
    bool vertical() const { return vertical_; }
    bool wrap() const { return wrap_; }
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool bounded() const { return bounded_; }
    // A scroll area's content region is not bounded by its view.
    void set_bounded(bool bounded) { bounded_ = bounded; }
    const std::optional<Columns>& columns() const { return columns_; }
    void set_columns(std::optional<Columns> c) { columns_ = c; }
    const std::optional<Vec2>& next_size() const { return next_size_; }
    void set_next_size(std::optional<Vec2> s) { next_size_ = s; }
    const std::optional<Id>& popup_anchor() const { return popup_anchor_; }
    void set_popup_anchor(std::optional<Id> a) { popup_anchor_ = a; }
    const std::vector<ScrollAncestor>& scroll_ancestors() const { return scroll_ancestors_; }
    void set_scroll_ancestors(std::vector<ScrollAncestor> a) { scroll_ancestors_ = std::move(a); }

private:
    Ui(Context ctx, LayerId layer, Rect clip) : painter_(ctx, layer, clip), ctx_(std::move(ctx)) {}
    void start_new_row();
    bool scroll_into_view_requested(Id id) const;

    std::optional<Columns> columns_;
    std::optional<Id> popup_anchor_;
    std::vector<ScrollAncestor> scroll_ancestors_;
    LayerId layer_;
    Painter painter_;
    Context ctx_;
    std::shared_ptr<const Style> style_;
    std::shared_ptr<const Fonts> fonts_;
    Id id_ = Id::from_value(1);
    Rect max_rect_;
    Rect clip_rect_;
    Rect min_rect_;
    Pos2 cursor_;
    std::uint64_t widget_count_ = 0;
    std::optional<Vec2> next_size_;
    float row_height_ = 0.0f;
    bool vertical_ = true;
    bool wrap_ = false;
    bool enabled_ = true;
    bool bounded_ = false;
};

}  // namespace kx::ui
