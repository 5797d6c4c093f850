// The drop-down choice: the field, its list in a pop-up with a scroll area,
// keyboard walking of the rows, and the closing rules.
#include "kx/ui/widgets/choice_dropdown.hpp"

#include <algorithm>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::ui {
namespace {

std::vector<Id> rows_of(const Context& ctx, Id anchor) {
    std::vector<Id> rows;
    ctx.with_typed_values(
        [&](TypedValues& v) { rows = v.get_value<std::vector<Id>>(Popup::rows_key(anchor)).value_or(rows); });
    return rows;
}

// Moves the focus along the rows: the first navigation key pressed counts.
void walk_rows(const Context& ctx, Id field, const std::vector<Id>& rows) {
    // The list must not be empty: n - 1 would wrap round and rows[0] would not exist. If the focus
    // is on none of the rows, counting starts from the first.
    const std::size_t n = rows.size();
    const std::optional<Id> focus = ctx.focused();
    std::size_t i = 0;
    if (focus) {
        if (auto it = std::find(rows.begin(), rows.end(), *focus); it != rows.end())
            i = static_cast<std::size_t>(it - rows.begin());
    }
    std::optional<std::size_t> target;
    ctx.with_input([&](InputState& in) {
        // The order of these tests decides when several keys arrive in one frame, and the keys
        // after the match stay unconsumed. Repeated presses within a frame still move one row. The
        // ends do not wrap: in a list of three, ArrowDown on index 2 gives min(3, 2) = 2.
        if (in.count_and_consume_key(Modifiers::none(), Key::ArrowDown) > 0) {
            target = std::min(i + 1, n - 1);
        } else if (in.count_and_consume_key(Modifiers::none(), Key::ArrowUp) > 0) {
            target = i == 0 ? 0 : i - 1;
        } else if (in.count_and_consume_key(Modifiers::none(), Key::Home) > 0) {
            target = 0;
        } else if (in.count_and_consume_key(Modifiers::none(), Key::End) > 0) {
            target = n - 1;
        }
    });
    if (target) {
        ctx.set_focus(rows[*target]);
        if (auto r = ctx.read_response(rows[*target])) r->scroll_to_me(kAlignCenter);
    } else if (focus == field) {
        ctx.set_focus(rows[0]);
    }
}

// The field is excluded so that the release that clicks it open does not also close the list in
// the same frame. Without a pointer position nothing counts as outside.
bool released_outside(const Context& ctx, Rect list, Rect field) {
    bool outside = false;
    ctx.with_input([&](InputState& in) {
        outside = in.buttons_released != 0 && in.pointer && !list.contains(*in.pointer) && !field.contains(*in.pointer);
    });
    return outside;
}

// The list of an open field: placed, painted, filled by the page, walked from
// the keyboard, and closed by Escape or a release outside.
void draw_list(Ui& region, Id field_id, Rect field, float w, const std::function<void(Ui&)>& rows) {
    const Context& ctx = region.ctx();
    const Style& style = region.style();
    const Rect c = ctx.content_rect();
    const float below = c.max.y - field.max.y;
    // The height stays between 80 and 280. With 200 below the field the list is 196 high and hangs
    // under it. With only 40 below, it is 80 high and goes above the field, but never above the
    // content's top.
    const float h = std::min(std::max(below - 4.0f, 80.0f), 280.0f);
    const float top = below >= 80.0f ? field.max.y : std::max(field.min.y - h, c.min.y);
    // The list shifts left to fit; the outer max comes last, so one wider than the content starts
    // at its left edge.
    const float left = std::max(std::min(field.min.x, c.max.x - w), c.min.x);
    const Rect list{{left, top}, {left + w, top + h}};

    const LayerId layer = Popup::layer(field_id);
    ctx.set_modal_layer(layer);
    ctx.layer_painter(layer).add(
        Shape{Shape::Rect{list, CornerRadius{}, style.popup_fill, style.inactive.bg_stroke, StrokeKind::Middle}});

    UiOptions o;
    o.id = Popup::region_id(field_id);
    o.layer = layer;
    o.max_rect = list.shrink(3.0f);
    Ui popup = Ui::create(ctx, Popup::region_id(field_id), o);
    popup.set_style(region.shared_style());
    popup.set_clip_rect(list.intersect(c));
    // Rows find their list through this anchor, which new_child passes on, so rows inside nested
    // regions register too.
    popup.set_popup_anchor(field_id);
    // Emptied before the page draws, so rows it no longer shows drop out of the keyboard walk.
    ctx.with_typed_values([&](TypedValues& v) { v.insert_value(Popup::rows_key(field_id), std::vector<Id>{}); });

    ScrollAreaOptions scroll;
    // The 6 is the 3 that the popup's rectangle was shrunk by, at top and bottom.
    scroll.max_height = h - 6.0f;
    scroll.bar_thickness = 8.0f;
    ScrollArea(scroll).show(popup, [&](Ui& content) { rows(content); });

    const std::vector<Id> placed = rows_of(ctx, field_id);
    // A clicked row closes the pop-up during show, so the anchor is checked again before any focus
    // is moved into the list.
    if (!placed.empty() && Popup::anchor(ctx) == field_id) walk_rows(ctx, field_id, placed);

    std::uint32_t escapes = 0;
    // Escape is consumed whenever the list was drawn, so code that reads the input later does not
    // act on the same press.
    ctx.with_input([&](InputState& in) { escapes = in.count_and_consume_key(Modifiers::none(), Key::Escape); });
    if (escapes > 0) {
        Popup::close_all(ctx);
    } else if (released_outside(ctx, list, field)) {
        Popup::close_all(ctx);
    }
}

}  // namespace

DropdownResponse choice_dropdown(Ui& ui, Id key, WidgetText text, const std::function<void(Ui&)>& rows,
                                 std::optional<float> width) {
    // The field lives in a child region of its own, whose id is mixed with the key, so the same
    // key can be used again in another drop-down.
    Ui region = ui.new_child();
    const Context& ctx = region.ctx();
    const Style& style = region.style();
    const Id field_id = Id::with(region.id(), key);
    const Vec2 pad = style.button_padding;

    // The wish is cut to the room there is, but not below 1: a width of 200 with 150 available
    // gives 150.
    const float w =
        std::max(1.0f, std::min(width.value_or(style.combo_width), std::max(0.0f, region.available_width())));
    // Copied now because the next statement moves the text away, while registration still needs
    // the label.
    const std::string label = text.text;
    const auto galley = std::move(text).into_galley(region, 0, std::max(w - 2.0f * pad.x - style.icon_width, 1.0f),
                                                    TextStyle::Kind::Button);
    const float h = std::max(galley->size().y + 2.0f * pad.y, style.interact_size.y);
    region.advance_auto_id();
    const Rect rect = region.reserve({w, h});
    DropdownResponse out;
    out.field = region.interact(rect, field_id, Sense::clickable());

    // A click on an open field closes it. This runs before the anchor is read for drawing, so the
    // list appears or goes in the same frame as the click.
    if (out.field.clicked) {
        if (Popup::anchor(ctx) == field_id) {
            Popup::close_all(ctx);
        } else {
            Popup::open(ctx, field_id);
            out.field.request_focus();
        }
    }

    const Painter& painter = region.painter();
    painter.add(
        Shape{Shape::Rect{rect, CornerRadius{}, style.inactive.bg_fill, style.inactive.bg_stroke, StrokeKind::Middle}});
    const Color32 colour = style.text_color();
    painter.with_clip_rect(Rect{rect.min + pad, rect.max - pad})
        .galley({rect.min.x + pad.x, rect.center().y - galley->size().y / 2.0f}, galley, colour);
    const float x = rect.max.x - pad.x - style.icon_width / 2.0f;
    const float cy = rect.center().y;
    painter.add(Shape{Shape::Path{{{x - 4, cy - 2}, {x + 4, cy - 2}, {x, cy + 3}}, true, colour, Stroke{}}});

    ctx.register_widget(field_id, rect, WidgetInfo::labelled(WidgetType::ChoiceDropdown, out.field.interactive, label));
    const bool open = Popup::anchor(ctx) == field_id;
    ctx.edit_accessible_node(field_id, [&](AccessNode& n) { n.expanded = open; });

    if (open) {
        draw_list(region, field_id, rect, w, rows);
        out.list_drawn = true;
        // Set when the list closed while being drawn, be it by a row, Escape or a release outside.
        // It does not tell that another value was chosen; combo_select_string reports that on the
        // row's response.
        if (Popup::anchor(ctx) != field_id) out.field.changed = true;
    }

    // The parent is charged for the field alone, since the list is a separate region on its own
    // layer and does not push later items down.
    const Rect used = region.min_rect();
    ui.reserve(used.size());
    out.area = ui.interact(used, region.id(), Sense::hover());
    return out;
}

Response choice_dropdown_row(Ui& ui, bool selected, WidgetText label) {
    Button button(std::move(label));
    button.selected = selected;
    button.toggle = true;
    Response r = std::move(button).ui(ui);
    const Context& ctx = ui.ctx();
    const std::optional<Id> anchor = ui.popup_anchor();
    if (anchor) {
        ctx.with_typed_values([&](TypedValues& v) {
            // Rows are appended in drawing order, which is the order the arrow keys follow. Each
            // read starts from an empty list if nothing is stored.
            std::vector<Id> rows = v.get_value<std::vector<Id>>(Popup::rows_key(*anchor)).value_or(std::vector<Id>{});
            rows.push_back(r.id);
            v.insert_value(Popup::rows_key(*anchor), std::move(rows));
        });
    }
    // Must follow the button's own registration, which marked it as a toggle; the node is turned
    // into a list option with a selected state instead.
    ctx.edit_accessible_node(r.id, [&](AccessNode& n) {
        n.role = Role::ListOption;
        n.toggled.reset();
        n.selected = selected;
    });
    // The selected row takes the focus only from the field itself, so it does not pull it back
    // once the user has walked to another row.
    if (selected && anchor && ctx.has_focus(*anchor)) r.request_focus();
    // Picking the row that is already selected closes the list as well.
    if (r.clicked) Popup::close_all(ctx);
    return r;
}

// The string is replaced, and changed set, only when the click picks a different value. The choice
// is moved from last, after both comparisons.
Response combo_select_string(Ui& ui, std::string& current, std::string choice, WidgetText label) {
    Response r = choice_dropdown_row(ui, current == choice, std::move(label));
    if (r.clicked && current != choice) {
        current = std::move(choice);
        r.changed = true;
    }
    return r;
}

}  // namespace kx::ui
