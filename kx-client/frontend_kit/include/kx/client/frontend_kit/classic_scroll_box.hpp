// The scroll view inside a classic sunken box, for the classic lists.
#pragma once

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

// Runs `fill(content)` in a child of `inner` over `view`, scrolled by the
// offset kept under `scroll`; then shows the bar when the content is taller
// than the view and keeps the offset.
template <class Fill>
void classic_scroll_view(ui::Ui& inner, ui::Rect view, ui::Id scroll, Fill fill) {
    ui::ScrollState state;
    inner.ctx().with_typed_values([&](ui::TypedValues& v) {
        state = v.get_value<ui::ScrollState>(ui::scroll_state_key(scroll)).value_or(ui::ScrollState{});
    });
    const float offset = classic_list_offset(inner, scroll, view, state);
    ui::UiOptions content_options;
    content_options.id = scroll;
    content_options.max_rect = view.translate(ui::Vec2{0.0f, -offset});
    ui::Ui content = inner.new_child(content_options);
    content.set_clip_rect(view.intersect(inner.clip_rect()));
    std::vector<ui::ScrollAncestor> ancestors = inner.scroll_ancestors();
    ancestors.push_back(ui::ScrollAncestor{view, scroll, view.min - ui::Vec2{0.0f, offset}, false, true});
    content.set_scroll_ancestors(std::move(ancestors));
    content.set_bounded(false);
    fill(content);
    finish_classic_list_scroll(inner, scroll, view, offset, content.min_rect().max.y);
}

// The classic region inside a sunken box: a child over `rect` less its
// 2-point inset, keyed by `key`, with the classic style.
inline ui::Ui classic_box_region(ui::Ui& ui, ui::Rect rect, ui::Id key) {
    constexpr float kInset = 2.0f;
    ui::UiOptions inner_options;
    inner_options.id = key;
    inner_options.max_rect = rect.shrink(kInset);
    ui::Ui inner = ui.new_child(inner_options);
    inner.set_clip_rect(inner.clip_rect().intersect(*inner_options.max_rect));
    frontend_ui::apply_classic_style(inner);
    return inner;
}

// The box's region with one scroll view filling it, keyed by `key`.
template <class Fill>
void classic_scroll_box(ui::Ui& ui, ui::Rect rect, std::string_view key, Fill fill) {
    ui::Ui inner = classic_box_region(ui, rect, ui::Id::from_text(key));
    const ui::Id scroll = ui::Id::child_str(ui::Id::with(inner.id(), ui::Id::from_text(key).value()), "scroll");
    const ui::Rect area = inner.max_rect();
    const ui::Rect view{area.min, {area.max.x, area.min.y + std::max(area.height(), 1.0f)}};
    classic_scroll_view(inner, view, scroll, std::move(fill));
}

}  // namespace kx::client::frontend
