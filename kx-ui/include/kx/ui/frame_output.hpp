// What one frame hands the host: shapes in paint order, texture changes, scale, cursor, copied
// text, output events, the accessibility update and per-viewport commands.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/viewport_command.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::ui {

struct ViewportOutput {
    std::vector<ViewportCommand> commands;
    Duration repaint_delay;
};

struct FrameOutput {
    std::vector<ClippedShape> shapes;
    TexturesDelta textures_delta;
    float pixels_per_point = 1.0f;
    CursorIcon cursor = CursorIcon::Default;
    std::string copied_text;
    std::vector<OutputEvent> events;
    std::optional<TreeUpdate> accessibility_update;
    std::map<std::uint64_t, ViewportOutput> viewport_outputs;  // 0 is the window
};

}  // namespace kx::ui
