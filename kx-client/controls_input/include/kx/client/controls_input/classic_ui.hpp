// The classic look's two overlays over a running match: the weapon panel, a
// pop-up grid at the lower right from which the pointer picks a weapon, and
// the chat panel, a 640 x 76 bar that slides down from the top with the last
// chat lines, the players' labels and a one-line draft. The controls pass
// opens and closes them; this draws them and hands the choices to the match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {

inline constexpr std::size_t kChatDraftLimit = network_chat::kMaxDraftCharacters;  // characters
inline constexpr std::uint32_t kSlideFull = 65536;                                 // 16.16 fixed point

// The indices of the first four entries, in list order, whose slot lies in
// function-key column `column` (1 to 12); empty when there is none.
std::vector<std::size_t> collect_palette_entries(const std::vector<PaletteEntry>& entries, std::uint8_t column);

// The weapon panel in `area`: one row of 29 units per non-empty column under
// a 22-unit caption strip, scaled down to fit, at the area's lower right, and
// pushed off to the right as `fraction` (16.16) falls from fully in to 0.
ui::Rect classic_weapon_panel_rect(ui::Rect area, const std::vector<PaletteEntry>& entries, std::uint32_t fraction);

// The chat panel's layout relative to its top-left corner: where the message
// column ends (the rule's length) and which chat lines show, oldest first.
struct ClassicChatLayout {
    float rule = 520.0f;
    std::vector<std::size_t> lines;  // indices into the chat lines
};
ClassicChatLayout classic_chat_layout(std::size_t labels, std::size_t lines);

// One step of the chat panel's slide per committed tick passed, at most 64
// after a gap; the typing glow counts down with it.
void advance_chat_slide(ControlsState& controls, std::optional<std::uint64_t> committed_tick, bool open);

// Takes the draft for sending when it is not blank: without a match the
// status says so, a refused send shows the match's text.
void send_chat_draft(const ControlsShell& shell);

// Both panels, once a frame over the match; `root` is the window's content.
void classic_chat_panel(const ControlsShell& shell, ui::Ui& root, const std::vector<PaletteEntry>& entries);

}  // namespace kx::client::desktop
