// The transport bar of an open action replay: a status line, a progress
// strip and five controls (pause or play, speed, to the end, save, return),
// centred on the bottom of the page. It keeps nothing between frames, never
// calls the runtime and turns the frame's clicks into at most one request.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
struct ActionReplayStatus;
}

namespace kx::client::action_replay {

// Nothing, a save of the replay, or a runtime command (2 return, 3 pause,
// 4 quarter speed, 5 to the end) with its flag.
struct ActionReplayControlRequest {
    enum class Kind : std::uint8_t { None, Save, Command };
    Kind kind = Kind::None;
    std::uint8_t code = 0;
    bool flag = false;
    friend bool operator==(const ActionReplayControlRequest&, const ActionReplayControlRequest&) = default;
};

inline constexpr std::size_t kTransportControls = 5;

// Where everything of the bar lies, from the line height and the controls'
// widths (caption width + 24).
struct TransportLayout {
    std::uint32_t columns = 1;
    std::uint32_t rows = 5;
    float row_height = 30.0f;
    ui::Rect bar;
    ui::Rect status_line;
    ui::Rect progress_strip;
    std::array<ui::Rect, kTransportControls> cells{};
};
TransportLayout transport_layout(ui::Rect page, float line_height,
                                 const std::array<float, kTransportControls>& control_widths);

// The status line's caption and the controls' captions, as the status gives them.
std::string_view transport_caption(const desktop::ActionReplayStatus& status);
std::array<std::string_view, kTransportControls> control_captions(const desktop::ActionReplayStatus& status);

// Where the bar stands on the page, for the page to lay the replay's world
// above it; nothing while no replay is shown.
std::optional<ui::Rect> action_replay_controls_rect(const ui::Ui& page, ui::Rect page_rect,
                                                    const desktop::ActionReplayStatus& status);

ActionReplayControlRequest action_replay_controls(ui::Ui& page, ui::Rect page_rect,
                                                  const desktop::ActionReplayStatus& status,
                                                  std::string_view notice);

}  // namespace kx::client::action_replay
