// The viewer's widgets ask their scroll areas to bring them into view when
// they hold keyboard focus outside the visible part of their region; focus
// moves and the screen reader's requests are revealed by the region itself.
#pragma once

#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::viewer::presentation {

inline void keep_focused_in_view(const ui::Ui& ui, const ui::Response& response) {
    if (!response.has_focus()) return;
    const ui::Rect clip = ui.clip_rect();
    if (clip.contains(response.rect.min) && clip.contains(response.rect.max)) return;
    response.scroll_to_me(ui::kAlignNone);
}

}  // namespace kx::client::viewer::presentation
