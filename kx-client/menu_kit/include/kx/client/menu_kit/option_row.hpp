// The modern menu's own buttons, text field and title cards, and the
// right-aligned capitals caption.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/response.hpp"

namespace kx::client::menu {

// The cue every activated option row queues.
inline constexpr std::uint8_t kCueActivate = 1;
inline constexpr std::uint8_t kOptionLooks = 7;

// A pressable option in one of seven looks: 0, 1, 3 and 6 raised buttons,
// 2 a flat button, 4 a link, 5 plain text; any other look draws as look 0.
MenuInteraction menu_option_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label, std::uint8_t look,
                                bool enabled);

// A single-line field editing `text` in place, in the light or dark look;
// a password field shows every character masked.
ui::Response menu_text_edit(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string& text, std::string_view hint,
                            std::uint64_t char_limit, bool dark, bool password = false);

// The backdrop a title card lays over its page, as it fades in from its
// opening time.
ui::Color32 menu_title_backdrop(const MenuFrame& frame, double opened_at);
// An animated modal card over a backdrop; returns its content rectangle.
ui::Rect paint_menu_title_card(MenuFrame& frame, ui::Rect page, ui::Vec2 wanted, std::string_view title,
                               std::optional<std::uint32_t> artwork, double opened_at);

// The x at which a capitals caption must start to end 0.4u short of `right`.
float align_menu_caps_right(const MenuFrame& frame, std::string_view caption, float right);

// The largest size from `start` down in 1-point steps (stopping at 8 or
// below) at which the text fits `room`; a start of 8 or less is kept.
float fit_menu_text_size(const ui::Context& ctx, std::string_view text, const MenuTextStyle& style, float start,
                         float room);

}  // namespace kx::client::menu
