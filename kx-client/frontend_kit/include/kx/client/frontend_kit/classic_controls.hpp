// What the pages drawn like the old game's dialogs share: the classic bevel,
// a framed box with its caption on the top edge, the held test, and the help
// text of a control for the screen reader and the page's context help; and
// the accessibility registration of rectangles the modern menu draws itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::ui {
class Painter;
class Ui;
struct FontId;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

inline constexpr ui::Color32 kCaptionPatch{245, 245, 245, 255};
inline constexpr std::uint16_t kControlHelpString = 371;

void paint_classic_bevel(const ui::Painter& painter, ui::Rect rect, bool sunken, std::optional<ui::Color32> fill);
void paint_classic_group_box(ui::Ui& ui, ui::Rect rect, std::string_view caption, const ui::FontId& font);
// Gives a text painted at `rect` (a caption drawn on a frame, not a widget)
// a label node over the part of it the region shows, so that a screen reader
// reads what the eye sees; nothing when none of it shows.
void register_painted_text(const ui::Ui& ui, ui::Rect rect, std::string_view text);
// Whether the control shows as pressed: held under the pointer, or activated
// from the keyboard in this pass.
bool response_is_held(const ui::Ui& ui, const ui::Response& response);

void register_original_control(const ui::Ui& ui, const ui::Response& response, std::optional<std::string_view> help);

// The string tables the frontend's help string can come from.
using StringTable = std::map<std::uint16_t, std::string>;
struct FrontendStrings {
    const StringTable* menu_bundle = nullptr;  // the menu bundle's own table, when it has one
    bool language_set = false;
    bool language_ready = false;
    const StringTable* language = nullptr;
};
void register_original_control_text(const ui::Ui& ui, const ui::Response& response, const FrontendStrings& strings,
                                    bool enabled);

}  // namespace kx::client::frontend

namespace kx::client::menu {

// Senses the rectangle for this pass (no click, no focus) and registers it
// with the kind, label and enabled flag; clicks go through the caller's own
// interaction under the same id.
void register_menu_widget(ui::Ui& ui, ui::Id id, ui::Rect rect, ui::WidgetType kind, std::string_view label,
                          bool enabled);
// The same for a check box, switch or marked row, with its state as the
// screen reader's checked state.
void register_menu_toggle(ui::Ui& ui, ui::Id id, ui::Rect rect, ui::WidgetType kind, std::string_view label,
                          bool enabled, bool on);
// The same for a slider the page draws: its value and the range it moves in.
void register_menu_slider(ui::Ui& ui, ui::Id id, ui::Rect rect, std::string_view label, double value,
                          ui::NumericRange range);

// While the widget is hovered, makes the text its node's description; the
// node's label and value stay. Hands the response back.
ui::Response update_accessible_node(ui::Response response, std::string text);

}  // namespace kx::client::menu
