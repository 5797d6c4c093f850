// The lobby and room chat as the original-look pages show it: a scrolling
// transcript in a sunken white box, each line in its kind's colour. It
// draws the lines the page chose and keeps nothing but its scroll state.
#pragma once

#include <cstdint>
#include <span>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::network_chat {
struct ChatLine;
}

namespace kx::client::multiplayer_pages {

// The colour of a line of kind 0 (said to everyone), 1 (an action line),
// 2 (a notice), 3 (private to the local player) or 4 (a private message
// between others).
ui::Color32 chat_line_colour(std::uint8_t kind);

// Draws `lines`, oldest first, in `rect`.
void chat_transcript(ui::Ui& ui, ui::Rect rect, std::span<const network_chat::ChatLine> lines);
// The same for lines the page picked out of a longer log.
void chat_transcript(ui::Ui& ui, ui::Rect rect, std::span<const network_chat::ChatLine* const> lines);

}  // namespace kx::client::multiplayer_pages
