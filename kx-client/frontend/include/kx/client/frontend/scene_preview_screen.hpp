// The scene preview screen: the user's terrain with one kelbo standing on it,
// walked one step per press of the preview keys, let fall one update per
// click, placed with Ctrl-click, all under the shared viewer camera; and the
// "Scene sources" window that names the terrain and the kelbo's sprite.
// Drawn every frame by the hub; it works on the scene the shell holds.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::match_scene {
struct WorldScene;
}
namespace kx::client::source {
class SourceWorker;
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

// The three file names the "Scene sources" window edits.
struct SceneFileNames {
    std::string& scene_terrain;
    std::string& scene_archive;
    std::string& scene_entry;
};

// What the screen reads and writes of the shell: the scene it holds (the
// scene, its camera, its label and whether the sources window is open), the
// scene's two textures (picture and atlas), the camera mode, the two preview
// keys, the kelbo's anchor, the file names, the data status line and folder,
// the source worker, and what it asks of the shell: the textures to follow
// the scene (keeping the camera) and the scene's load.
struct ScenePreviewView {
    const std::shared_ptr<match_scene::WorldScene>& scene;
    std::optional<viewer::ViewerCamera>& camera;
    const std::string& label;
    bool& source_open;
    const std::array<std::optional<ui::TextureHandle>, 2>& scene_textures;
    bool& adaptive_scene_preview;
    const std::array<ui::Key, 2>& preview_keys;
    std::uint16_t& anchor_x;
    std::uint16_t& anchor_y;
    SceneFileNames file_names;
    std::string& data_notice;
    const std::optional<std::filesystem::path>& data_folder;
    source::SourceWorker& source_worker;
    std::function<void(const ui::Context&)> follow_scene;
    std::function<void()> request_scene_preview;
};

ScenePreviewIds scene_preview_screen(const ScenePreviewView& view, const ui::Context& ctx, ui::Ui& ui);

// One walking step as `request` asks (its side flags and the walking
// resource); nothing without a scene. The outcome goes to the data status
// line and the textures follow, keeping the camera.
void step_scene_walk(const ScenePreviewView& view, const ui::Context& ctx, const walk_preview::WalkRequest& request);

// Places the kelbo standing at (x, y), back to walking; false without a scene.
bool move_preview_anchor(const ScenePreviewView& view, const ui::Context& ctx, std::int16_t x, std::int16_t y);

// Where the "Kelbo 1" tag goes: centred over the kelbo's box on screen,
// kept 4 points inside the visible canvas, above the box where there is room.
// `text` is the tag text's size.
ui::Rect kelbo_tag_rect(ui::Rect kelbo, ui::Rect visible, ui::Vec2 text);

}  // namespace kx::client::frontend
