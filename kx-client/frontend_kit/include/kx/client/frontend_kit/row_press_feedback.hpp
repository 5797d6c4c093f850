// The press feedback of the original-look multiplayer rows (players,
// members, teams, the host's Setup): a row answers the moment the button
// goes down, and a list that opens items on a double press recognises a
// second press of the same row. One press record serves the whole window,
// under "multiplayer-tree-press"; a page collects the cue and requests it
// from the shell once per frame.
#pragma once

#include <cstdint>

#include "kx/ui/id.hpp"

namespace kx::ui {
class Context;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

// The feedback modes: none, single presses, and single and double presses.
inline constexpr std::uint8_t kNoPressFeedback = 0;
inline constexpr std::uint8_t kSinglePressFeedback = 1;
inline constexpr std::uint8_t kDoublePressFeedback = 2;
// The frontend cues of a press and of a double press.
inline constexpr std::uint32_t kRowPressCue = 25;
inline constexpr std::uint32_t kRowDoublePressCue = 9;
inline constexpr double kDoublePressSeconds = 0.5;
inline constexpr float kDoublePressDistance = 4.0f;

struct RowPress {
    bool pressed = false;
    std::uint32_t cue = 0;  // with `pressed` only
    friend bool operator==(const RowPress&, const RowPress&) = default;
};

// Where the window's press record lives in the UI memory.
ui::Id row_press_record_key();

// Whether `row` was pressed in this frame, and the cue it asks for: a
// pointer press on it (a double press in mode 2 when the same row was
// pressed at most half a second and 4 points before), or its activation
// from the keyboard. The release of a pointer press gives nothing more.
RowPress row_press_feedback(const ui::Context& ctx, const ui::Response& row, std::uint8_t mode);

}  // namespace kx::client::frontend
