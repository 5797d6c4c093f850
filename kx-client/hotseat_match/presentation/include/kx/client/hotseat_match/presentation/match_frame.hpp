// One frame of a running match, drawn into the region the desktop gives
// the match: the palette levels and their refresh, the camera, the terrain
// texture, the world under the frame's (shaken) camera, and the pieces of
// the action-replay border. It reads the engine's state and never changes
// it; what it keeps between frames lives in the presentation's frame state
// and the UI memory. A failing step ends the frame with its text, which the
// runtime shows at the top of its next frame; the match goes on.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/presentation/match_camera.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/targeting.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::engine {
struct TurnStatus;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kComfortKey = "normal-ui-comfort-choice";
inline constexpr std::string_view kNoCameraExtentText = "The match image has no camera extent.";
inline constexpr std::string_view kInvalidViewportText = "The match viewport has invalid dimensions.";
inline constexpr std::string_view kFocusKelboText = "Focus active kelbo";
inline constexpr std::string_view kCounterUnavailableTemplate = "Original outer presentation counter unavailable: {}";

// What the match frame takes of the comfort choice: its generation (the
// comfort record's revision) and four of its switches. The frontend keeps
// it beside its own comfort choice, under the same key.
struct MatchComfort {
    std::uint64_t generation = 0;
    bool reduce_motion = false;
    bool reduce_flashing = false;
    bool smooth_motion = true;
    bool follow_action = true;
    friend bool operator==(const MatchComfort&, const MatchComfort&) = default;
};

// The HUD step of a frame, painted over the world; the HUD is a module
// above this one, so the runtime hands it in.
struct HudFrame;
using HudStep = void (*)(const HudFrame&);

// The frame's view of its runtime's display clock and of the engine's
// presentation words.
struct MatchFrameInputs {
    bool action_replay = false;
    // The outer presentation counter (50 a second), or why it is unavailable.
    std::expected<std::uint32_t, std::string> outer_counter = 0u;
    std::int32_t fade_value = 0;  // the same clock's fade, 16.16
    CameraWords words;
    HudStep hud = nullptr;  // none: the frame has no HUD
    // The runtime lets the player act now, so targeting may be armed.
    bool targeting_switch = false;
    // The active team could switch to another kelbo now.
    bool manual_selection = false;
    // The engine's clicked-target check; none refuses the Teleport and the Girder.
    ClickedTargetCheck target_check;
    // The runtime's timing figures in ms (input to work, work to frame), once measured.
    std::optional<std::array<double, 2>> timing_ms;
};

// Kind 0: nothing picked; kind 1: a world point in 16.16.
struct FramePick {
    std::uint8_t kind = 0;
    WorldPoint point;
    friend bool operator==(const FramePick&, const FramePick&) = default;
};
using MatchFrameOutcome = std::expected<FramePick, std::string>;

[[nodiscard]] MatchFrameOutcome present_match_frame(MatchPresentation& presentation, ui::Ui& region,
                                                    const engine::MatchCore& core, const engine::TurnStatus& status,
                                                    const MatchFrameInputs& inputs);

// One piece of the action-replay border: a 16.16 offset on the classic
// 640 × 480 screen, its rank, sprite number and phase.
struct ReplayBorderPiece {
    std::int32_t x = 0, y = 0;
    std::uint32_t rank = 0;
    std::uint32_t number = 0;
    std::int32_t phase = 0;
    friend bool operator==(const ReplayBorderPiece&, const ReplayBorderPiece&) = default;
};
// None while the border is hidden (level 0).
std::optional<std::array<ReplayBorderPiece, 6>> replay_border_pieces(std::int32_t level, std::uint32_t outer_counter);

// The palette levels of a frame: the clock's fade, and the engine's shake
// level as whiteout unless flashing is reduced; both clamped to 0 .. 1.
struct FrameLevels {
    std::int32_t fade = 0;
    std::int32_t whiteout = 0;
};
FrameLevels frame_levels(std::int32_t fade_value, std::int32_t shake_level, bool reduce_flashing);

// What the HUD step is handed: the region and the match view's rectangle,
// the match, its turn status, the presentation and the frame's levels.
struct HudFrame {
    ui::Ui& region;
    ui::Rect view;
    const engine::MatchCore& core;
    const engine::TurnStatus& status;
    const MatchPresentation& presentation;
    FrameLevels levels;
};

// Records the current kelbo's cursor and this frame's cursor request.
void team_cursor_state(FrameState& frame, const engine::MatchCore& core, CursorRequest request);

}  // namespace kx::client::hotseat_match::presentation
