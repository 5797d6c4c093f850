// The host-setup list box, its rows with pictures and their press tracking.
#include "kx/client/frontend_kit/host_setup_list.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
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
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::frontend {

namespace {

constexpr float kFrameInset = 2.0f;
constexpr float kBarThickness = 8.0f;
constexpr double kRepeatSeconds = 0.5;
constexpr float kRepeatDistance = 4.0f;
const ui::Color32 kListWhite = ui::Color32::from_rgb(255, 255, 255);

// The last press of a multiplayer row, under "multiplayer-tree-press".
struct RowPress {
    ui::Id row = ui::Id::from_value(1);
    double time = 0.0;
    ui::Pos2 at;
};

float clamp_offset(float v, float max) { return std::clamp(v, 0.0f, std::max(max, 0.0f)); }

std::size_t picture_number(const HostListItem& item, bool highlighted) {
    if (highlighted) return kHighlightedPicture;
    return item.flag != 0 ? kFlaggedPicture : kPlainPicture;
}

// The view's offset after this frame's scroll request and wheel, within the
// previous frame's content.
float scrolled_offset(const ui::Ui& inner, ui::Id scroll, ui::Rect view, const ui::ScrollState& state) {
    const ui::Context& ctx = inner.ctx();
    float offset = state.offset.y;
    std::optional<ui::ScrollRequest> request;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { request = v.get_value<ui::ScrollRequest>(ui::scroll_request_key(scroll)); });
    if (request && ctx.cumulative_frame_nr() <= request->frame + 1) {
        const ui::Rect target = request->rect.translate(ui::Vec2{0.0f, view.min.y - offset});
        offset += ui::reveal_delta(target.min.y, target.max.y, view.min.y, view.max.y, request->alignment);
    }
    ctx.with_input([&](ui::InputState& in) {
        if (in.pointer && view.intersect(inner.clip_rect()).contains(*in.pointer)) offset -= in.scroll_delta.y;
    });
    return clamp_offset(offset, state.content_size.y - view.height());
}

}  // namespace

std::optional<HostListPicture> host_list_picture(const MenuPanel& panel, std::size_t number) {
    const image_lists::Cells& records = panel.lists.a;
    if (number >= records.size()) return std::nullopt;
    const image_lists::Cell& c = records[number];
    const auto it = panel.menu_images.find(c.bitmap);
    if (it == panel.menu_images.end() || c.bitmap_width == 0) return std::nullopt;
    const float whole = c.bitmap_width;
    return HostListPicture{it->second.id(), ui::Rect{{c.x / whole, 0.0f}, {(c.x + c.width) / whole, 1.0f}},
                           ui::Vec2{static_cast<float>(c.width), static_cast<float>(c.height)}};
}

ui::Response host_list_row(ui::Ui& content, const HostListItem& item, bool highlighted,
                           const std::optional<HostListPicture>& picture) {
    const float height = picture ? picture->size.y : kHostListRowHeight;
    const ui::Rect rect = content.reserve({content.max_rect().width(), height});
    const ui::Id id = content.take_auto_id();
    const ui::Response r = content.interact(rect, id, ui::Sense::clickable());
    const ListRowStyle style = list_row_style(content);
    const ui::Painter painter = content.painter().with_clip_rect(content.clip_rect().intersect(rect));
    if (highlighted) painter.rect_filled(rect, {}, style.selection_fill);
    float text_left = rect.min.x + 2.0f;
    if (picture) {
        painter.image(picture->texture, ui::Rect::from_min_size(rect.min, picture->size), picture->uv, kListWhite);
        text_left += picture->size.x;
    }
    const ui::FontId font = content.style().override_font.value_or(ui::FontId::proportional(11.0f));
    paint_text_no_wrap(painter, {text_left, rect.center().y}, TextAnchor{0, true}, item.text, font,
                       highlighted ? style.selection_text : ui::Color32::kBlack);
    content.ctx().register_widget(
        id, rect, ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, highlighted, item.text));
    content.ctx().edit_accessible_node(id, [](ui::AccessNode& n) { n.role = ui::Role::ListOption; });
    ui::set_accessible_selected(content, r, highlighted, false);
    paint_original_focus_frame(content, r, highlighted ? kListWhite : ui::Color32::kBlack, true);
    return r;
}

std::pair<bool, std::uint32_t> host_list_row_press(const ui::Context& ctx, const ui::Response& row) {
    if (!row.clicked) return {false, 0};
    double now = 0.0;
    ui::Pos2 at = row.rect.center();
    ctx.with_input([&](ui::InputState& in) {
        now = in.time;
        if (in.pointer) at = *in.pointer;
    });
    if (row.pointer_pos) at = *row.pointer_pos;
    const ui::Id key = ui::Id::from_text("multiplayer-tree-press");
    bool repeated = false;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        const std::optional<RowPress> last = v.get_value<RowPress>(key);
        repeated = last && last->row == row.id && now - last->time >= 0.0 && now - last->time <= kRepeatSeconds &&
                   std::abs(at.x - last->at.x) <= kRepeatDistance && std::abs(at.y - last->at.y) <= kRepeatDistance;
        // A repeated press ends the pair: the next press is a plain one.
        if (repeated)
            v.take_value<RowPress>(key);
        else
            v.insert_value(key, RowPress{row.id, now, at});
    });
    return {true, repeated ? kHostListRepeatedPress : kHostListPress};
}

void host_setup_list_box(HostListOutcome& out, ui::Ui& page, const MenuPanel& panel, ui::Rect rect,
                         std::string_view id_text, std::string_view name, std::span<const HostListItem> items,
                         bool highlight, std::size_t highlight_index) {
    out = HostListOutcome{0, items.size(), 0, 0};
    // 1-2. The sunken white frame and the classic region inside it.
    paint_classic_bevel(page.painter(), rect, true, kListWhite);
    ui::UiOptions inner_options;
    inner_options.id = ui::Id::from_text(id_text);
    inner_options.max_rect = rect.shrink(kFrameInset);
    ui::Ui inner = page.new_child(inner_options);
    inner.set_clip_rect(inner.clip_rect().intersect(*inner_options.max_rect));
    frontend_ui::apply_classic_style(inner);

    // 3. The scroll view, its state under the list's own scroll id.
    const ui::Id scroll = ui::Id::child_str(ui::Id::with(inner.id(), ui::Id::from_text(id_text).value()), "scroll");
    ui::ScrollState state;
    inner.ctx().with_typed_values([&](ui::TypedValues& v) {
        state = v.get_value<ui::ScrollState>(ui::scroll_state_key(scroll)).value_or(ui::ScrollState{});
    });
    const ui::Rect area = *inner_options.max_rect;
    const ui::Rect view{area.min, {area.max.x, area.min.y + std::max(area.height(), 1.0f)}};
    const float offset = scrolled_offset(inner, scroll, view, state);

    // 4. The content, shifted up by the offset and clipped to the view.
    ui::UiOptions content_options;
    content_options.id = scroll;
    content_options.max_rect = view.translate(ui::Vec2{0.0f, -offset});
    ui::Ui content = inner.new_child(content_options);
    content.set_clip_rect(view.intersect(inner.clip_rect()));
    std::vector<ui::ScrollAncestor> ancestors = inner.scroll_ancestors();
    ancestors.push_back(ui::ScrollAncestor{view, scroll, view.min - ui::Vec2{0.0f, offset}, false, true});
    content.set_scroll_ancestors(std::move(ancestors));
    content.set_bounded(false);

    // 5. The rows; the first row a press tracker answers for gives the activation.
    std::vector<ui::Response> rows;
    rows.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool highlighted = highlight && i == highlight_index;
        rows.push_back(host_list_row(content, items[i], highlighted,
                                     host_list_picture(panel, picture_number(items[i], highlighted))));
        if (out.activated == 0) {
            const auto [activated, code] = host_list_row_press(content.ctx(), rows.back());
            if (activated) {
                out.activated = 1;
                out.activation = code;
            }
        }
        if (rows.back().clicked) {
            out.changed = 1;
            out.index = i;
        }
    }
    // 6. The keyboard wins over a click.
    if (const std::optional<std::size_t> moved = original_list_navigation(content.ctx(), rows, false)) {
        out.changed = 1;
        out.index = *moved;
        out.activated = 1;
        out.activation = kHostListPress;
    }
    // 7. The list node over the rows.
    original_list_rows(content, name, rows, false);

    // 8-9. The bar when the content is taller than the view, and the offset kept.
    const float content_height = content.min_rect().max.y - (view.min.y - offset);
    const float max_offset = std::max(content_height - view.height(), 0.0f);
    float kept = clamp_offset(offset, max_offset);
    if (max_offset > 0.0f) {
        const ui::Rect bar{{view.max.x - kBarThickness, view.min.y}, view.max};
        const ui::Response r = inner.interact(bar, ui::Id::child_str(scroll, "v-bar"), ui::Sense::click_and_drag());
        kept = ui::containers::scroll::classic_scrollbar(inner, r, bar, true, kBarThickness, view.height(),
                                                         content_height, max_offset, kept);
    }
    inner.ctx().with_typed_values([&](ui::TypedValues& v) {
        v.insert_value(ui::scroll_state_key(scroll), ui::ScrollState{{0.0f, kept}, {view.width(), content_height}});
    });
}

}  // namespace kx::client::frontend
