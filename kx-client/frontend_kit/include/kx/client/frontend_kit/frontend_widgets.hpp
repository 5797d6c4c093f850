// The original look's widgets built directly on the toolkit: the caption
// button (one operation for every key form) with its wrappers and the
// frontend labels. None keeps state between frames.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Painter;
class Ui;
}  // namespace kx::ui

namespace kx::client::frontend {

namespace frontend_ui {

struct CaptionButtonSpec {
    ui::FontId font;
    bool enabled = true;
    ui::Rect rect;
    bool take_focus = false;
    std::uint8_t state = 2;  // 0 toggle off, 1 toggle on, 2 a plain push button
    std::string caption;
    bool checked_face = false;
};
inline constexpr std::uint8_t kToggleOff = 0;
inline constexpr std::uint8_t kToggleOn = 1;
inline constexpr std::uint8_t kPushButton = 2;

// The key's Id separates buttons of one region; every key form hashes into one.
ui::Response caption_button(ui::Ui& ui, ui::Id key, const CaptionButtonSpec& spec);
ui::Response default_font_caption_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view caption,
                                         bool checked);

ui::Response default_font_label(ui::Ui& ui, ui::Rect rect, std::string_view text);
ui::Response default_font_label_owned(ui::Ui& ui, ui::Rect rect, std::string text);

}  // namespace frontend_ui

// The pushed-in face of a checked toggle, the outline of a pressed face and
// the greyed caption of an unavailable control.
void paint_classic_checked_face(ui::Ui& ui, ui::Rect rect);
void paint_classic_box_outline(const ui::Painter& painter, ui::Rect rect);
void paint_embossed_text(const ui::Painter& painter, std::string_view text, ui::Pos2 centre, const ui::FontId& font);

ui::Response selectable_button(ui::Ui& ui, ui::Rect rect, std::pair<std::string_view, std::string_view> key,
                               std::string_view caption, bool enabled, bool selected);
ui::Response selectable_button_alt(ui::Ui& ui, ui::Rect rect, std::pair<std::string_view, std::string_view> key,
                                   std::string_view caption, bool enabled, bool take_focus);
ui::Response indexed_caption_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::uint32_t index,
                                    std::string_view caption, bool enabled, bool take_focus);
ui::Response sized_label(ui::Ui& ui, ui::Rect rect, std::string_view text);

}  // namespace kx::client::frontend
