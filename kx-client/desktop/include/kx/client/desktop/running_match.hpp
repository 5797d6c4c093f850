// The running match in the frontend frame: on Match and Results the frame
// belongs to it. The immersive layout gives the whole window to the world
// widget, which the match draws itself, with the match menu and the comfort
// captions over it; the page layout shows the status or results page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

struct ComfortChoice;

inline constexpr std::string_view kWorldLabel = "Match landscape; game controls active. Escape opens the match menu.";
inline constexpr float kCaptionsMaxWidth = 760.0f;

void draw_running_match(desktop::DesktopShell& shell, ui::Ui& root);

// The captions' box and font size for a region and the comfort choice;
// `text_height` is the height of the wrapped lines.
struct CaptionBox {
    ui::Rect rect;
    float font_size = 16.0f;
    float wrap_width = 1.0f;
};
float caption_font_size(const std::optional<ComfortChoice>& comfort);
CaptionBox caption_box(ui::Rect region, float font_size, float text_height);
// The newest event line and the newest sound description, at most two.
std::vector<std::string> caption_lines(const std::vector<std::string>& events, const std::vector<std::string>& sounds);

}  // namespace kx::client::frontend
