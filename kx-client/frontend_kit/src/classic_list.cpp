// The classic list box, its rows, keyboard navigation and list node.
#include "kx/client/frontend_kit/classic_list.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

constexpr ui::Color32 kDisabledRowText{166, 166, 166, 255};

// The key press is consumed, so other widgets asking later in the frame do not find it again.
bool take_key(ui::InputState& input, ui::Key key) { return input.count_and_consume_key(ui::Modifiers::none(), key) > 0; }

}  // namespace

ListRowStyle list_row_style(const ui::Ui& ui) {
    const ui::Style& style = ui.style();
    ListRowStyle s;
    s.font = style.override_font.value_or(ui::FontId::proportional(14.0f));
    // A 13.5 point font gives 14 + 4 = 18 points.
    s.row_height = std::ceil(s.font.size) + 4.0f;
    // The classic style's general selection colour is exchanged for the list's own with white
    // text; a style with any other selection colour, such as a contrast theme, keeps its own pair.
    if (style.selection_fill == kClassicSelection) {
        s.selection_fill = kListSelection;
        s.selection_text = ui::Color32::from_rgb(255, 255, 255);
    } else {
        s.selection_fill = style.selection_fill;
        s.selection_text = style.selection_stroke.color;
    }
    return s;
}

ui::Response original_list_row(ui::Ui& ui, std::string_view text, bool selected, bool enabled, const ListRowStyle& style) {
    const ui::Rect rect = ui.reserve({ui.max_rect().width(), style.row_height});
    ui::UiOptions options;
    options.max_rect = rect;
    // The row is disabled through a region of its own, which leaves the parent's state untouched
    // for the next row.
    options.disabled = !enabled || !ui.enabled();
    ui::Ui row = ui.new_child(options);
    const ui::Response r = row.interact(rect, ui::Id::child_str(row.id(), "row"), ui::Sense::clickable());
    if (selected) row.painter().rect_filled(rect, {}, style.selection_fill);
    // Selected text keeps the selection colour even on a disabled row.
    const ui::Color32 colour = selected ? style.selection_text : r.interactive ? ui::Color32::kBlack : kDisabledRowText;
    paint_text_no_wrap(row.painter().with_clip_rect(rect), {rect.min.x + 2.0f, rect.center().y}, TextAnchor{0, true},
                       text, style.font, colour);
    row.ctx().register_widget(r.id, rect,
                              ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, selected,
                                                                std::string(text)));
    row.ctx().edit_accessible_node(r.id, [](ui::AccessNode& node) { node.role = ui::Role::ListOption; });
    paint_original_focus_frame(row, r, selected ? ui::Color32::from_rgb(255, 255, 255) : ui::Color32::kBlack, true);
    return r;
}

std::optional<std::size_t> original_list_navigation(const ui::Context& ctx, std::span<const ui::Response> rows,
                                                    bool horizontal) {
    // Movement counts in places among the enabled rows, so disabled ones are stepped over. With
    // rows 0 to 4 and row 1 disabled the list is 0, 2, 3, 4, and Down from row 0 lands on row 2.
    std::vector<std::size_t> enabled;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].interactive) enabled.push_back(i);
    if (enabled.empty()) return std::nullopt;
    std::optional<std::size_t> at;
    for (std::size_t k = 0; k < enabled.size(); ++k)
        if (rows[enabled[k]].has_focus()) at = k;
    // Without a focused row no key is touched, so the keys stay available to whatever has the
    // focus.
    if (!at) return std::nullopt;
    const std::size_t last = enabled.size() - 1;
    std::optional<std::size_t> to;
    // At most one key is taken per call, the first match in this order. A key at either end is
    // still consumed and answers with the row already focused. The tests before subtracting keep
    // the unsigned place from wrapping below zero.
    ctx.with_input([&](ui::InputState& input) {
        if (take_key(input, ui::Key::Home)) to = 0;
        else if (take_key(input, ui::Key::End)) to = last;
        else if (take_key(input, horizontal ? ui::Key::ArrowLeft : ui::Key::ArrowUp)) to = *at == 0 ? 0 : *at - 1;
        else if (take_key(input, horizontal ? ui::Key::ArrowRight : ui::Key::ArrowDown)) to = std::min(*at + 1, last);
        else if (!horizontal && take_key(input, ui::Key::PageUp)) to = *at < kListPageRows ? 0 : *at - kListPageRows;
        else if (!horizontal && take_key(input, ui::Key::PageDown)) to = std::min(*at + kListPageRows, last);
    });
    if (!to) return std::nullopt;
    const ui::Response& row = rows[enabled[*to]];
    row.request_focus();
    row.scroll_to_me(ui::kAlignCenter);
    // The place among the enabled rows is turned back into an index into the caller's rows.
    return enabled[*to];
}

void original_list_rows(ui::Ui& ui, std::string_view label, std::span<const ui::Response> rows, bool multiselectable) {
    const ui::Context& ctx = ui.ctx();
    const ui::Response list = ui.interact(ui.max_rect(), ui.id(), ui::Sense::hover());
    const auto count = static_cast<std::uint32_t>(rows.size());
    bool any_enabled = false;
    std::vector<ui::Id> children;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        any_enabled = any_enabled || rows[i].interactive;
        ctx.edit_accessible_node(rows[i].id, [&](ui::AccessNode& node) {
            // Positions count from 1 and include disabled rows, unlike the navigation's places.
            node.position_in_set = static_cast<std::uint32_t>(i + 1);
            node.size_of_set = count;
        });
        children.push_back(rows[i].id);
    }
    // An empty list stays enabled as long as its region is; a list with rows is disabled when none
    // of them can be used.
    const bool disabled = !ui.enabled() || (!rows.empty() && !any_enabled);
    ctx.edit_accessible_node(list.id, [&](ui::AccessNode& node) {
        node.label = std::string(label);
        node.orientation = ui::Orientation::Vertical;
        node.size_of_set = count;
        node.multiselectable = multiselectable;
        node.disabled = disabled;
        node.children = std::move(children);
    });
}

std::optional<std::size_t> original_list_box(ui::Ui& ui, std::string_view label, std::span<const std::string> items,
                                             const std::optional<std::string>& selected, bool enabled) {
    const ListRowStyle style = list_row_style(ui);
    std::vector<ui::Response> rows;
    rows.reserve(items.size());
    std::optional<std::size_t> result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Selection is matched by text, so equal items are all shown as selected.
        rows.push_back(original_list_row(ui, items[i], selected == items[i], enabled, style));
        if (rows.back().clicked) result = i;
    }
    // A key move replaces a click made in the same frame.
    if (const auto moved = original_list_navigation(ui.ctx(), rows, false)) result = moved;
    // The nodes are marked after the choice is known, so a screen reader hears the new selection
    // at once, although the rows were painted with the old one.
    const std::optional<std::string> shown = result ? std::optional(items[*result]) : selected;
    for (std::size_t i = 0; i < rows.size(); ++i)
        ui::set_accessible_selected(ui, rows[i], shown == items[i], false);
    original_list_rows(ui, label, rows, false);
    return result;
}

// The upper limit is raised to 0 first, because std::clamp needs its low bound not to exceed the
// high one and content shorter than its view gives a negative limit.
float clamp_list_offset(float offset, float max) { return std::clamp(offset, 0.0f, std::max(max, 0.0f)); }

float classic_list_offset(const ui::Ui& inner, ui::Id scroll, ui::Rect view, const ui::ScrollState& state) {
    const ui::Context& ctx = inner.ctx();
    float offset = state.offset.y;
    std::optional<ui::ScrollRequest> request;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { request = v.get_value<ui::ScrollRequest>(ui::scroll_request_key(scroll)); });
    // A reveal request counts in the frame it was made and in the next one; an older one is
    // ignored, so that it cannot pull the list back after the user scrolls away.
    if (request && ctx.cumulative_frame_nr() <= request->frame + 1) {
        // The request's rectangle is measured from the top of the content. With the view at y 100
        // and an offset of 30, a row at 50 lies at 120 on the screen, and it is there that it is
        // compared with the view.
        const ui::Rect target = request->rect.translate(ui::Vec2{0.0f, view.min.y - offset});
        offset += ui::reveal_delta(target.min.y, target.max.y, view.min.y, view.max.y, request->alignment);
    }
    ctx.with_input([&](ui::InputState& in) {
        // The wheel moves the list while the pointer is over the visible part of the view.
        if (in.pointer && view.intersect(inner.clip_rect()).contains(*in.pointer)) offset -= in.scroll_delta.y;
    });
    return clamp_list_offset(offset, state.content_size.y - view.height());
}

void finish_classic_list_scroll(ui::Ui& inner, ui::Id scroll, ui::Rect view, float offset, float content_bottom) {
    constexpr float kBarThickness = 8.0f;
    // The content's top lies at the view's top less the offset. With the view at 100, an offset of
    // 40 and the content ending at 360, the height is 360 - 60 = 300, and a view 200 points high
    // can scroll by 100.
    const float content_height = content_bottom - (view.min.y - offset);
    const float max_offset = std::max(content_height - view.height(), 0.0f);
    // Clamping again with the height just measured pulls the offset back when the list has become
    // shorter.
    float kept = clamp_list_offset(offset, max_offset);
    if (max_offset > 0.0f) {
        const ui::Rect bar{{view.max.x - kBarThickness, view.min.y}, view.max};
        const ui::Response r = inner.interact(bar, ui::Id::child_str(scroll, "v-bar"), ui::Sense::click_and_drag());
        kept = ui::containers::scroll::classic_scrollbar(inner, r, bar, true, kBarThickness, view.height(),
                                                         content_height, max_offset, kept);
    }
    // The bar's movement comes after the rows were laid out, so it takes effect through this
    // stored state. The height saved with it is the limit classic_list_offset uses when it is
    // given this state.
    inner.ctx().with_typed_values([&](ui::TypedValues& v) {
        v.insert_value(ui::scroll_state_key(scroll), ui::ScrollState{{0.0f, kept}, {view.width(), content_height}});
    });
}

}  // namespace kx::client::frontend
