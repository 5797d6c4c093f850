// The strip of plain controls around the world of a windowed match: the
// homing target panel (read-out, tool panel, feedback), the runtime's status
// notes, the motion options, the camera controls and the visual detail
// field. The frame draws it unless the view is immersive.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "kx/client/hotseat_match/presentation/targeting.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kHomingTargetKey = "normal-homing-target";
inline constexpr std::string_view kTargetFeedbackKey = "target-feedback";
inline constexpr std::string_view kChooseTargetText = "Choose a target before firing this weapon.";

// The read-out, the tool panel and the feedback line, when the current
// weapon takes a target; a pick of the panel lands in `pick`.
void homing_target_panel(ui::Ui& region, MatchPresentation& p, const engine::MatchCore& core,
                         const ClickedTargetCheck& check, std::optional<WorldPoint>& pick);

// The camera-framing note, the timing line (both figures in ms, or none)
// and the motion options.
void strip_status_notes(ui::Ui& region, FrameState& frame, const std::optional<std::array<double, 2>>& timing_ms);

// The camera controls, the visual detail field and the "Focus active kelbo"
// button, then the scene's detail note; whether the button was clicked.
[[nodiscard]] bool strip_camera_controls(ui::Ui& region, MatchPresentation& p, const engine::MatchCore& core);

}  // namespace kx::client::hotseat_match::presentation
