// The rest of the menu's row kit: the settings column with its focused row's
// help, the ‹ value › stepper row and its painter, the segmented tab bar, and
// the workshop's compact rows. Pages keep the values; the widgets keep only
// animation values under child identities of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Painter;
}  // namespace kx::ui

namespace kx::client::menu {

inline constexpr ui::Color32 kArrowWhite{255, 250, 240, 255};
inline constexpr ui::Color32 kTabYellow{247, 231, 161, 255};
inline constexpr ui::Color32 kTabShadow{226, 198, 106, 255};
inline constexpr ui::Color32 kTabGround{20, 8, 2, 179};
inline constexpr ui::Color32 kFocusRingYellow{255, 207, 63, 255};
inline constexpr ui::Color32 kMutedValue{107, 58, 18, 255};

inline constexpr std::string_view kImportedTitle = "Kept as imported";
inline constexpr std::string_view kImportedDetail = "This value is outside what the editor can set";

// The layout column of a settings page, made by its screen each frame.
struct MenuColumn {
    float left = 0.0f;
    float right = 0.0f;
    float y = 0.0f;  // the top of the next row
    std::optional<std::string> help;
    ui::Rect help_rect;
    bool help_set = false;
    bool register_first = false;  // the next row becomes the layer's first focus
    bool focus_first = false;     // ... and takes the focus at once

    // The next row, 2.7u high; the cursor moves past it and a 0.32u gap.
    ui::Rect next_row(float u);
};

// After every row: the first row of a fresh column is remembered as the
// layer's first focus (and focused when asked); the focused row's help and
// rectangle become the column's.
void menu_row_help(MenuColumn& column, MenuFrame& frame, ui::Id row, ui::Rect rect, std::string_view help);
// Wrapped body text at u × factor in the colour, at the cursor.
void menu_column_paragraph(MenuColumn& column, const ui::Painter& painter, std::string_view text, ui::Color32 colour,
                           float u, float factor);

struct StepperLayout {
    ui::Pos2 left;   // the left arrow's centre
    ui::Pos2 right;  // the right arrow's centre
    ui::Rect value;  // the value box, at least 3.1u wide
};
StepperLayout menu_stepper_layout(const ui::Context& ctx, std::string_view value, float u, ui::Rect rect);
// Paints ‹ value › at the rectangle's right edge; a pulse of −1 or +1 presses
// that arrow this frame.
void menu_stepper(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view value, bool highlighted, bool enabled,
                  std::int32_t pulse);
// A stepper row: −1, 0 or +1 this frame; the caller changes its value.
std::int32_t menu_labelled_value_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                     std::string_view value, bool enabled);

// The segmented bar of two to six labels centred on cx with its top at ty;
// true when `selected` changed this frame.
bool menu_tab_bar(MenuFrame& frame, ui::Id id, std::span<const std::string_view> labels, std::size_t& selected,
                  float cx, float ty);

// The workshop's row background with a label shrunk to its 46 % share;
// returns the value rectangle.
ui::Rect menu_compact_row_highlight(const ui::Painter& painter, ui::Rect row, std::string_view label, bool enabled,
                                    float u, float h);
// A read-only row for a value the editor cannot set.
void menu_imported_value_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                             std::string_view value);

}  // namespace kx::client::menu
