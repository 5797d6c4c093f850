// Regions: placement arithmetic, child regions and interaction through the
// region's layer, clip and scroll areas.
#include "kx/ui/ui.hpp"

#include <algorithm>
#include <cmath>

#include "kx/ui/input.hpp"
#include "kx/ui/style.hpp"

namespace kx::ui {
namespace {

// NaN is tested first because std::max(NaN, 0.0f) would return the NaN.
float non_negative(float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); }

}  // namespace

// An explicit id wins over a salt, and a salt over the plain id. The default layer comes from the
// id argument, whichever of these is chosen.
Ui Ui::create(Context ctx, Id id, UiOptions options) {
    const Rect max_rect = options.max_rect.value_or(ctx.content_rect());
    const LayerId layer = options.layer.value_or(LayerId::base(id));
    Ui ui(ctx, layer, max_rect);
    if (options.id) {
        ui.id_ = *options.id;
    } else if (options.id_salt) {
        ui.id_ = Id::with(id, *options.id_salt);
    } else {
        ui.id_ = id;
    }
    ui.layer_ = layer;
    ui.style_ = ctx.style();
    ui.fonts_ = ctx.fonts();
    ui.max_rect_ = max_rect;
    ui.clip_rect_ = max_rect;
    // The used area starts as an empty rectangle at the top left and grows by union in reserve.
    ui.min_rect_ = Rect{max_rect.min, max_rect.min};
    ui.cursor_ = max_rect.min;
    const UiLayout layout = options.layout.value_or(UiLayout{});
    ui.vertical_ = layout.vertical;
    ui.wrap_ = layout.wrap;
    ui.enabled_ = !options.disabled;
    ui.bounded_ = options.max_rect.has_value();
    return ui;
}

// The new row starts below the lowest edge reserved so far, not below the last item, so a tall
// item earlier in the row is cleared as well.
void Ui::start_new_row() {
    cursor_.x = max_rect_.min.x;
    cursor_.y = min_rect_.max.y + style_->item_spacing.y;
    row_height_ = 0.0f;
    if (columns_) columns_->index = 0;
}

// Makes a child region without reserving any space for it. The caller must reserve the child's
// min_rect afterwards, as choice_dropdown does, or the next item lands on top of it. The auto id
// is taken even if an explicit one is given, so the ids of later siblings do not depend on that
// choice.
Ui Ui::new_child(UiOptions options) {
    if (columns_ && columns_->count > 0 && columns_->index >= columns_->count) start_new_row();
    const Id auto_id = take_auto_id();
    std::optional<Id> explicit_id = options.id;
    // The salt is mixed with this region's id, not the auto id, so a salted child keeps its id
    // when siblings come or go.
    if (options.id_salt) explicit_id = Id::with(id_, *options.id_salt);
    const LayerId layer = options.layer.value_or(layer_);

    Rect rect;
    if (options.max_rect) {
        rect = *options.max_rect;
    } else if (columns_) {
        // With columns 100 wide and a spacing of 8, index 2 starts 216 to the right of the
        // region's edge.
        const float x =
            max_rect_.min.x + (columns_->width + style_->item_spacing.x) * static_cast<float>(columns_->index);
        rect = Rect{{x, cursor_.y}, {x + columns_->width, max_rect_.max.y}};
    } else {
        rect = Rect{cursor_, max_rect_.max};
    }

    UiOptions child_options;
    child_options.id = explicit_id;
    child_options.layer = layer;
    child_options.max_rect = rect;
    child_options.layout = options.layout;
    child_options.disabled = options.disabled;
    Ui child = create(ctx_, auto_id, child_options);
    // create fills these from the context and the new rectangle, so what the child inherits has to
    // be set after it. A child of a disabled region stays disabled, whatever its options say.
    child.style_ = style_;
    child.fonts_ = fonts_;
    child.enabled_ = child.enabled_ && enabled_;
    child.clip_rect_ = clip_rect_;
    child.painter_ = Painter(ctx_, layer, clip_rect_);
    child.scroll_ancestors_ = scroll_ancestors_;
    child.popup_anchor_ = popup_anchor_;
    child.bounded_ = bounded_ || options.max_rect.has_value();
    if (child.id_ != id_) ctx_.set_accessibility_parent(child.id_, id_);
    return child;
}

Rect Ui::reserve(Vec2 size) {
    // A size set for the next item replaces the requested one and is cleared here, so it applies
    // once. Callers must use the returned rectangle, not the size they asked for.
    if (next_size_) size = *std::exchange(next_size_, std::nullopt);
    const float w = non_negative(size.x);
    const float h = non_negative(size.y);
    const Vec2 spacing = style_->item_spacing;

    if (columns_) {
        if (columns_->count > 0 && columns_->index >= columns_->count) start_new_row();
        if (columns_->count > 0) {
            cursor_.x = max_rect_.min.x + (columns_->width + spacing.x) * static_cast<float>(columns_->index);
        }
    }
    // Wrapping needs something already in the row. In a region from 0 to 100, a 40 wide item at 70
    // wraps, but a 120 wide item at 0 stays and overflows, since a new row would not help.
    if (!vertical_ && wrap_ && cursor_.x > max_rect_.min.x && cursor_.x + w > max_rect_.max.x) start_new_row();

    const Rect rect{cursor_, cursor_ + Vec2{w, h}};
    min_rect_ = min_rect_.union_with(rect);
    row_height_ = std::max(row_height_, h);

    if (columns_) {
        // The index may now equal the column count; the row break waits for the next item, so a
        // full last row adds no empty one.
        ++columns_->index;
        cursor_.x = max_rect_.min.x + (columns_->width + spacing.x) * static_cast<float>(columns_->index);
    } else if (vertical_) {
        cursor_.y = std::max(cursor_.y, rect.max.y + spacing.y);
        row_height_ = 0.0f;
    } else {
        cursor_.x = rect.max.x + spacing.x;
    }
    return rect;
}

float Ui::available_width() const {
    float w;
    if (columns_) {
        w = columns_->width;
    } else if (!vertical_ && wrap_) {
        // A wrapping row offers the full width even when partly filled, because an item that does
        // not fit moves to the next row.
        w = max_rect_.width();
    } else {
        w = max_rect_.max.x - cursor_.x;
    }
    return non_negative(w);
}

float Ui::available_height() const {
    const float left = non_negative(max_rect_.max.y - cursor_.y);
    // Inside a vertical scroll area the visible height counts, as the content may run far past it.
    // With a view of 200 and 50 left, a bounded region gets 50 and an unbounded one 200.
    if (!scroll_ancestors_.empty() && scroll_ancestors_.back().scroll_y) {
        const float view = non_negative(scroll_ancestors_.back().view.height());
        return bounded_ ? std::min(view, left) : view;
    }
    return left;
}

std::pair<Rect, Response> Ui::allocate_exact_size(Vec2 size, Sense sense) {
    const Id id = take_auto_id();
    const Rect rect = reserve(size);
    return {rect, interact(rect, id, sense)};
}

bool Ui::scroll_into_view_requested(Id id) const {
    bool asked = false;
    ctx_.with_input([&](InputState& in) {
        for (const Event& ev : in.events) {
            const auto* a = ev.get_if<Event::AccessibilityAction>();
            if (a != nullptr && a->request.target == id && a->request.action == action::kScrollIntoView) asked = true;
        }
    });
    return asked;
}

Response Ui::interact(Rect rect, Id id, Sense sense) {
    Response r = interact_only(rect, id, sense);
    reveal_if_asked(r);
    return r;
}

// Does not scroll, so a caller can put off reveal_if_asked; button_ui calls it only after
// releasing its hold of the frame.
Response Ui::interact_only(Rect rect, Id id, Sense sense) const {
    return ctx_.interact_under(id_, rect, clip_rect_, id, sense, enabled_, layer_, scroll_ancestors_);
}

void Ui::reveal_if_asked(const Response& r) {
    if (scroll_ancestors_.empty()) return;
    // Focus moved here (by Tab, say), or the screen reader asked to see this
    // widget: bring it into view.
    if (r.gained_focus || scroll_into_view_requested(r.id))
        request_scroll_into_view(ctx_, r.rect, kAlignNone, scroll_ancestors_);
}

void Ui::set_clip_rect(Rect rect) {
    // An inverted rectangle, such as the intersection of two that do not meet, shrinks to zero
    // size at its min corner. The painter carries its own clip and must be rebuilt with it.
    rect.max.x = std::max(rect.max.x, rect.min.x);
    rect.max.y = std::max(rect.max.y, rect.min.y);
    clip_rect_ = rect;
    painter_ = Painter(ctx_, layer_, clip_rect_);
}

Response Ui::separator() {
    const float width = available_width();
    const Id id = take_auto_id();
    const Rect rect = reserve({width, 6.0f});
    Response r = interact(rect, id, Sense::hover());
    const float y = rect.center().y;
    painter_.line_segment({rect.min.x, y}, {rect.max.x, y}, Stroke{1.0f, Color32::from_rgb(128, 128, 128)});
    return r;
}

}  // namespace kx::ui
