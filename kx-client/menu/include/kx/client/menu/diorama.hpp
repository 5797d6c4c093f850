// The live battlefield behind the modern menu: the loaded theme installed
// and faded in, an island of the theme's land with a few of its objects,
// revivo that idle, walk, jump and fall, debris, clouds, waves and water,
// all advanced on the UI clock in ticks of 0.02 s and painted each frame.
// Strikes blast craters into the island, throw the revivo and queue one
// event each for the frame's cues and rumble. Every draw comes from the
// diorama's own Mulberry32 states, never from a match.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
class Painter;
}  // namespace kx::ui

namespace kx::client::menu {

struct MenuDiorama;

inline constexpr double kDioramaTick = 0.02;          // seconds
inline constexpr std::uint32_t kDioramaMaxTicks = 5;  // per frame
inline constexpr double kDioramaLagReset = 0.2;       // seconds behind before the clock jumps
inline constexpr double kDioramaFade = 0.18;          // seconds of a full fade
inline constexpr std::size_t kDebrisFlakes = 24;
inline constexpr float kMenuStrikeRadius = 22.0f;  // a strike the frontend asks for

// One strike of this frame, as the router turns it into a cue and rumble.
struct DioramaEvent {
    float strength = 0.0f;  // 0 … 2, radius / 30
};

// Advances the diorama to `now` (seconds on the UI clock) and paints it over
// `area`. `camera_target` is the pointer's place over the area, −1 … 1 per axis.
void draw_diorama(MenuDiorama& diorama, ui::Ui& ui, ui::Rect area, double now, ui::Vec2 camera_target);
// Blasts a crater of `radius` diorama pixels at a point of the window; does
// nothing before a scene is installed and painted once.
void strike_diorama(MenuDiorama& diorama, ui::Pos2 point, float radius);
// Where the island lies in the window as last painted (points); none before
// the first painted frame.
std::optional<ui::Rect> diorama_island_rect(const MenuDiorama& diorama);
// This frame's strike events, emptied.
std::vector<DioramaEvent> take_diorama_events(MenuDiorama& diorama);

// One falling debris flake in scene pixels.
struct DebrisFlake {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double scale = 0.4;       // 0.4 … 1.0, also the flake's speed and opacity
    std::uint32_t frame = 0;  // 0 … 127, the phase of its animation
};
// What a flake is spawned from: the scene's size and its running state,
// which the spawn advances.
struct DebrisScene {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t random_state = 0;
};

// The Mulberry32 value of one stream state, in [0, 1).
double mulberry_unit(std::uint32_t state);
// A new flake: anywhere in the scene with `fill`, else just above it.
DebrisFlake spawn_debris_flake(DebrisScene& scene, bool fill);
// The menu backdrop: a dark radial gradient over `rect` at `opacity`
// (nothing at 0 or below).
void paint_radial_backdrop(const ui::Painter& painter, ui::Rect rect, float opacity);

}  // namespace kx::client::menu
