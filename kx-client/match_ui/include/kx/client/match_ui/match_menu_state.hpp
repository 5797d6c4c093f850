// The match menu's records: the one in UI memory that both looks share
// (whether the menu is open, and for which match), and the modern look's
// page state kept in the modern menu's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::match_ui {

// The three choices that ask for confirmation; none is 255.
inline constexpr std::uint8_t kForceSuddenDeath = 0;
inline constexpr std::uint8_t kDrawGame = 1;
inline constexpr std::uint8_t kQuitGame = 2;
inline constexpr std::uint8_t kNoChoice = 255;

inline constexpr std::string_view kMatchMenuKey = "original-match-menu131";

// Where the original menu cursor sprite goes this frame.
struct MatchMenuMarker {
    ui::Rect clip;
    ui::Pos2 point;
    ui::Id widget = ui::Id::from_value(1);
    ui::LayerId layer;
};

struct MatchMenuState {
    std::uint64_t key = 0;
    bool open = false;
    std::optional<ui::Id> return_focus_to;
    std::uint8_t pending_choice = kNoChoice;
    std::uint8_t refocus_entry = kNoChoice;
    bool focus_request = false;
    bool return_focus_request = false;
    std::optional<std::uint64_t> confirmed_frame;
    std::optional<ui::Rect> dialog_rect;
    bool sound_request = false;
    std::uint32_t sound_effect = 0;
    std::optional<MatchMenuMarker> marker;
};

// The record of the match `key`; a fresh one (closed) when the memory holds
// none or one of another match.
MatchMenuState match_menu_state(const ui::Context& ctx, std::uint64_t key);
void store_match_menu_state(const ui::Context& ctx, const MatchMenuState& state);
// Opens or closes the menu of match `key`, dropping its pending choice, its
// sound request and its marker.
void set_match_menu_open(const ui::Context& ctx, std::uint64_t key, bool open);

// The modern look's page state, kept beside the modern menu's own.
struct ModernMatchMenu {
    std::optional<std::uint64_t> key;
    bool options_open = false;
    std::uint8_t pending_choice = kNoChoice;
    std::optional<ui::Id> pending_focus;
    double changed_at = 0.0;
    // The kit's per-frame widget state: its focus navigation, the page's
    // focus record and its timed notice.
    menu::MenuFocusState navigation;
    menu::MenuFocus focus;
    std::optional<menu::MenuNotice> notice;
    // The Options view: its scroll, the content height and the focus of the
    // last frame, the focused row's hint and a capture the view armed.
    menu::MenuScroll options_scroll;
    float options_content_height = 0.0f;
    std::optional<ui::Id> options_last_focus;
    std::string options_hint;
    bool binding_capture_armed = false;

    // Forgets everything of another match.
    void reset_for(std::uint64_t match);
};

}  // namespace kx::client::match_ui
