// The modern menu's per-frame front end: the frame's keys and pointer become
// six menu actions and a direction, and the menu focus moves spatially among
// the items the previous frame registered, remembered per group, so that the
// menu works by keyboard or controller without the pointer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::menu {

// Item kinds beside the menu frame's: one that takes no focus.
inline constexpr std::uint8_t kFocusNone = 255;

struct FocusItem {
    ui::Id id;
    ui::Rect rect;
    std::uint32_t group = 0;
    std::uint8_t kind = kFocusButton;
};

enum MenuAction : std::uint8_t { kActivate = 0, kBack = 1, kActionX = 2, kActionF1 = 3, kActionQ = 4, kActionE = 5 };
inline constexpr std::size_t kKeyboardUsed = 6;
inline constexpr std::size_t kDirection = 7;
enum MenuDirection : std::uint8_t { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kNoDirection = 255 };
inline constexpr std::uint8_t kNoAction = 255;

struct MenuFocusState {
    std::optional<ui::Id> focus;
    std::optional<ui::Id> focus_changed;
    bool typing = false;
    ui::Id typing_id = ui::Id::from_value(1);
    // This frame's back input only took the keyboard focus from the text
    // field `typing_id`; a page whose field has nothing to confirm may close.
    bool typing_left = false;
    std::vector<FocusItem> items;
    std::vector<FocusItem> previous_items;
    std::map<std::uint32_t, ui::Id> focus_memory;
    std::uint32_t current_group = 0;
    std::map<std::uint32_t, ui::Id> requested_focus;
    std::map<std::uint32_t, ui::Id> previous_requested_focus;
    std::uint32_t top_group = 0;
    bool pointer_known = false;
    ui::Pos2 pointer_position;
    bool pointer_moved = false;
    bool pointer_active = false;
    bool navigated = false;
    std::uint8_t pointer_override = kNoAction;
    std::array<std::uint8_t, 8> actions{0, 0, 0, 0, 0, 0, 0, kNoDirection};
    std::uint8_t pending_controller_action = kNoAction;
};

// Turns this frame's input into the actions and moves or chooses the focus.
void menu_frame_input(MenuFocusState& state, const ui::Context& ctx);
// Forgets the focus and what every group remembered.
void reset_menu_focus(MenuFocusState& state);

}  // namespace kx::client::menu
