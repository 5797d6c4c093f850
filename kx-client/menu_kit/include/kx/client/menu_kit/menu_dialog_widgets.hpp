// Four small widgets of the modern menu built directly on the toolkit: a
// choice field, a value note, a marked row and the delete confirmation on a
// modal card. None keeps state between frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}  // namespace kx::ui

namespace kx::client::menu {

// The cue an unmarked row's activation queues.
inline constexpr std::uint8_t kCueMark = 5;

MenuInteraction menu_choice_field(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                  std::string_view value, bool active);
void editor_value_note(ui::Ui& ui, ui::Rect rect, std::string_view text, bool working, float scale);
MenuInteraction menu_marked_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view text, bool with_marker,
                                bool marked);

struct ModalButton {
    std::string text;
    std::uint8_t kind = 0;  // the option-row look of the button
};
struct ModalDecision {
    bool decided = false;
    std::size_t index = 0;
};
// A modal card with a title, a body and a row of 2 or 3 buttons over the page.
ModalDecision menu_modal_card(MenuFrame& frame, ui::Id id, std::string_view title, std::string_view body,
                              std::span<const ModalButton> buttons, std::size_t cancel_index);

inline constexpr std::uint8_t kDeleteUndecided = 2;
inline constexpr std::uint8_t kDeleteConfirmed = 1;
inline constexpr std::uint8_t kDeleteKept = 0;
// 2 while undecided, 1 on "Delete", 0 on "Keep it" or the menu's cancel.
std::uint8_t confirm_delete_saved(MenuFrame& frame, ui::Id id, std::string_view kind, std::string_view plural,
                                  std::string_view name);

}  // namespace kx::client::menu
