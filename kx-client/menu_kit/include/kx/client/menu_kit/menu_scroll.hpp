// The menu's scroll panels and drop-down lists. A panel is drawn in three
// steps: `menu_scroll_offset` before the content (wheel and thumb input
// against the previous frame's bar), the content shifted up by the offset in
// a region clipped to the viewport, then `menu_scroll_bar` with the content's
// height. A drop-down list is drawn each frame until its outcome says it is
// no longer open.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/ui.hpp"

namespace kx::ui {
class Painter;
}

namespace kx::client::menu {

// The memory key that holds the frame number of the last frame in which a
// thumb was dragged; other controls stay inert while it names this frame.
inline constexpr std::string_view kScrollHeldKey = "menu-scroll-held";
inline constexpr std::string_view kNotNowTitle = "Not now";

// The scroll state of one panel, kept by its page between frames.
struct MenuScroll {
    std::uint32_t bar_shown = 0;
    ui::Rect track;
    float thumb_height = 0.0f;
    std::uint32_t dragging = 0;
    float grab_offset = 0.0f;
    float offset = 0.0f;
    float content_height = 0.0f;
};

// Applies the wheel (when the pointer is over the viewport and no panel
// inside it is under the pointer) and the thumb; the offset clamped to
// 0 .. max(content − viewport, 0).
float menu_scroll_offset(MenuScroll& scroll, MenuFrame& frame, ui::Rect viewport);
// Stores the content height and paints the bar right of the viewport, when
// the content is more than 1 point taller than it.
void menu_scroll_bar(MenuScroll& scroll, const ui::Painter& painter, ui::Rect viewport, float u, float content_height);
// The region a panel's content is drawn in, shifted up by `offset`: clipped
// to the viewport, and telling the screen reader only what the viewport shows
// of each control (one scrolled wholly out of it is not showing), so a row
// half under the panel's edge is not read as lying over what is below it.
ui::Ui menu_scrolled_ui(ui::Ui& ui, ui::Id id, ui::Rect viewport, float offset);

struct MenuListEntry {
    std::string label;
    bool enabled = true;
    bool marked = false;  // the entry now chosen
};
struct ListOutcome {
    enum class Kind : std::uint8_t { Chosen, Open, Dismissed };
    Kind kind = Kind::Open;
    std::size_t index = 0;  // for Chosen
};
// The list under (or, near the bottom, over) the anchor field; a refused
// disabled entry shows "Not now" with the detail, when one is given.
ListOutcome menu_dropdown_list(MenuFrame& frame, ui::Id id, ui::Rect anchor, std::span<const MenuListEntry> entries,
                               MenuScroll& scroll, std::optional<std::string_view> refusal_detail);

}  // namespace kx::client::menu
