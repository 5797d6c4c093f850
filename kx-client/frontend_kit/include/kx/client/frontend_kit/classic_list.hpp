// The single-selection list boxes of the original dialogs: one row per
// entry, the selected row in the selection colour, the keyboard moving the
// selection among the enabled rows, and one accessibility node for the list
// with its rows as children. Pages with rows of their own call the
// navigation and the list node directly. The list draws no frame and no
// scroll bar: the page places it in a scroll area of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {
class Context;
class Ui;
struct Response;
struct ScrollState;
}  // namespace kx::ui

namespace kx::client::frontend {

// The classic selection drawn darker in a list.
inline constexpr ui::Color32 kListSelection{0, 70, 130, 255};
inline constexpr std::size_t kListPageRows = 8;

struct ListRowStyle {
    ui::FontId font;
    float row_height = 18.0f;
    ui::Color32 selection_fill;
    ui::Color32 selection_text;
};
ListRowStyle list_row_style(const ui::Ui& ui);

ui::Response original_list_row(ui::Ui& ui, std::string_view text, bool selected, bool enabled, const ListRowStyle& style);
// The row the keyboard moved to, as its index among all rows; keys are
// taken only while one of the enabled rows has the focus.
std::optional<std::size_t> original_list_navigation(const ui::Context& ctx, std::span<const ui::Response> rows,
                                                    bool horizontal);
void original_list_rows(ui::Ui& ui, std::string_view label, std::span<const ui::Response> rows, bool multiselectable);
// The row clicked or moved to in this frame (the keyboard wins); the caller
// keeps the selection.
std::optional<std::size_t> original_list_box(ui::Ui& ui, std::string_view label, std::span<const std::string> items,
                                             const std::optional<std::string>& selected, bool enabled);

// A list's scroll offset, kept within 0 and `max` (0 when `max` is negative).
float clamp_list_offset(float offset, float max);

// The offset of a list's view after this frame's scroll request and the
// wheel over the view, within the content measured in the previous frame.
float classic_list_offset(const ui::Ui& inner, ui::Id scroll, ui::Rect view, const ui::ScrollState& state);

// After a list's rows are drawn at `offset`, ending at `content_bottom`: the
// 8-point classic bar when they are taller than the view, and the offset
// and content size kept for the next frame.
void finish_classic_list_scroll(ui::Ui& inner, ui::Id scroll, ui::Rect view, float offset, float content_bottom);

}  // namespace kx::client::frontend
