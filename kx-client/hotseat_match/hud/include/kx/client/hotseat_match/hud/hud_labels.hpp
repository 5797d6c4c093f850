// The bottom HUD of the match view, painted each frame over the world: the
// turn clock in its team-coloured box, one row per team with its name and
// health bar, the wind bar with its scrolling strip, and the round clock
// with the round status; then, during an action replay, the replay frame's
// accessibility node. The HUD follows the original 640 × 480 screen,
// anchored at the bottom of the view and never scaled. Every piece is a
// widget a screen reader can read; a failing piece becomes its node's
// description and the rest is painted.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kx/client/hotseat_match/hud/hud_model.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::resources {
struct MatchUiArt;
}
namespace kx::client::hotseat_match::presentation {
struct TeamFonts;
struct HudFrame;
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::hud {

inline constexpr std::string_view kNoClockOwnerText = "No accepted attribution owner supplies an original clock.";
inline constexpr std::string_view kClockOperandText =
    "Original nonzero clock font needs an unavailable committed controller operand.";
inline constexpr std::string_view kClockFontText = "The selected original clock font is unavailable.";
inline constexpr std::string_view kClockInitialFontText = "Original initial clock-cache font is unavailable.";
inline constexpr std::string_view kWindArtworkText = "Original wind artwork is unavailable.";
inline constexpr std::string_view kWindCropText =
    "Original wind source crop exceeds its prepared extent; no tiling rule is invented.";
inline constexpr std::string_view kNoRoundOwnerText = "No accepted attribution owner supplies an original round clock.";
inline constexpr std::string_view kRoundOperandText =
    "Original nonzero round-clock font needs an unavailable committed controller operand.";
inline constexpr std::string_view kRoundFontText = "The selected original round-clock font is unavailable.";
inline constexpr std::string_view kRoundInitialFontText = "Original initial round-clock font15 is unavailable.";
inline constexpr std::string_view kWindCacheKey = "round67-original-wind";
inline constexpr std::string_view kReplayFrameKey = "round67-original-replay-frame";

// The frame's colouring: the fade and whiteout levels (16.16) and the HUD
// raise level (16.16; 1.0 puts the clock box at its place).
struct HudShade {
    std::int32_t fade = 0;
    std::int32_t whiteout = 0;
    std::uint32_t raise = 65536;
    // c − ⌈c × fade / 65536⌉ on red, green and blue; always opaque.
    ui::Color32 darken(ui::Color32 c) const;
};

// The observed scene wind: wind (16.16; 21846 fills half the box),
// visibility (16.16) and the animation phase word.
struct SceneWind {
    std::int32_t wind = 0;
    std::int32_t visibility = 65536;
    std::int32_t phase = 0;
};

// What the HUD reads of the match's prepared fonts and art.
struct HudResources {
    const presentation::TeamFonts* team_fonts = nullptr;  // roles 9 to 15
    const resources::MatchUiArt* art = nullptr;           // roles 1 to 8 and 16 to 27, wind, replay notes
};

// The clock box's top-left corner (shared by the turn and round clocks).
ui::Pos2 clock_box_origin(ui::Rect hud, std::uint32_t raise);
// The seconds the turn clock shows, and its font role (none: `failure`).
std::string clock_seconds(std::int32_t turn_time);
struct ClockFont {
    std::uint32_t role = 0;
    std::string_view failure;  // set when no role can be chosen
};
ClockFont clock_font_role(std::int32_t turn_time, const ControllerOperands& operands, bool reduce_flashing);
// The round clock's "mm:ss".
std::string round_clock_text(std::int32_t round_time);

void paint_hud_labels(ui::Ui& ui, ui::Rect hud, const HudBaselineModel& model, const HudShade& shade,
                      const HudResources& resources, const SceneWind& wind);

// The action-replay frame's node over the view while the frame shows.
void describe_replay_frame(std::int32_t level, ui::Ui& ui, ui::Rect view, const resources::MatchUiArt* art);

// The frame driver's HUD step: the model of the frame, the HUD and the
// replay frame's node.
void paint_match_hud(const presentation::HudFrame& frame);

}  // namespace kx::client::hotseat_match::hud
