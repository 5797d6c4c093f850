// The scene preview screen: the user's terrain with one kelbo standing on it,
// walked one step per press of the preview keys, let fall one update per
// click, placed with Ctrl-click, all under the shared viewer camera; and the
// "Scene sources" window that names the terrain and the kelbo's sprite.
// Drawn every frame by the hub; it works on the scene the shell holds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::desktop {
class DesktopShell;
}
namespace kx::client::walk_preview {
struct WalkRequest;
}

namespace kx::client::frontend {

// The identities a frame of the screen gave its controls, for the caller's
// focus order: the two step buttons, the canvas when drawn, and the three
// text fields and two numeric fields of the "Scene sources" window while it
// is open.
struct ScenePreviewIds {
    ui::Id step_left = ui::Id::from_value(0);
    ui::Id step_right = ui::Id::from_value(0);
    std::optional<ui::Id> canvas;
    std::vector<ui::Id> source_fields;
};

ScenePreviewIds scene_preview_screen(desktop::DesktopShell& shell, const ui::Context& ctx, ui::Ui& ui);

// One walking step as `request` asks (its side flags and the walking
// resource); nothing without a scene. The outcome goes to the data status
// line and the textures follow, keeping the camera.
void step_scene_walk(desktop::DesktopShell& shell, const ui::Context& ctx, const walk_preview::WalkRequest& request);

// Places the kelbo standing at (x, y), back to walking; false without a scene.
bool move_preview_anchor(desktop::DesktopShell& shell, const ui::Context& ctx, std::int16_t x, std::int16_t y);

// Where the "Kelbo 1" tag goes: centred over the kelbo's box on screen,
// kept 4 points inside the visible canvas, above the box where there is room.
// `text` is the tag text's size.
ui::Rect kelbo_tag_rect(ui::Rect kelbo, ui::Rect visible, ui::Vec2 text);

}  // namespace kx::client::frontend
