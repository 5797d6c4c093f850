// The canvas through which a page shows an image under a ViewerCamera: it
// keeps the camera's viewport equal to the canvas on screen and turns drag,
// arrow keys and Alt+wheel into camera moves. The image canvas adds the
// painted texture and a Ctrl-click pick of an image pixel. Main thread, once
// per frame inside a page's drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/client/viewer/scene_placement.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::viewer::presentation {

// Canvas backgrounds the pages use.
inline constexpr ui::Color32 kWorldBackground = ui::Color32::from_rgb(18, 29, 46);     // match, scene preview
inline constexpr ui::Color32 kResourceBackground = ui::Color32::from_rgb(40, 40, 40);  // resource viewer

// Points panned per arrow key press.
inline constexpr double kArrowPanStep = 32.0;
// Points of wheel scroll that multiply the scale by e.
inline constexpr double kWheelZoomPoints = 200.0;

struct CanvasResponse {
    ui::Rect image_rect;  // where the whole image lies on screen, in points
    ui::Response response;
};

struct ImageCanvasResponse {
    ui::Rect image_rect;
    ui::Response response;
    std::optional<PixelPick> pick;  // the image pixel a Ctrl-click chose
};

// Sizes below one point, and sizes that are not numbers, are one point.
CanvasResponse canvas_with_focus(ui::Ui& ui, ViewerCamera& camera, std::string_view label, ui::Color32 background,
                                 bool focusable, bool draggable, float width, float height);

// The camera takes `mode` first, so a change of mode is measured this frame.
ImageCanvasResponse image_canvas(ui::Ui& ui, ViewerMode mode, ViewerCamera& camera, ui::TextureId texture,
                                 ui::Color32 background, std::string_view label, float width, float height);

}  // namespace kx::client::viewer::presentation
