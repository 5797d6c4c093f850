// The frontend's standard modal window: a dimmed backdrop that swallows
// clicks, a window centred on whole physical pixels whose width follows the
// content rectangle (40 points narrower, 240 to 680 wide) and whose height
// is the one laid out in the previous frame, and the close rules every
// frontend modal shares. Used by the setup's "More setup options" and by the
// home items' information.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/ui/id.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::frontend {

inline constexpr float kModalMinWidth = 240.0f;
inline constexpr float kModalMaxWidth = 680.0f;
inline constexpr float kModalInset = 12.0f;

// The window's rectangle for a content rectangle: width content − 40 clamped
// to 240..680, the remembered height (else `default_height`), centred, the
// corner snapped to whole physical pixels.
ui::Rect frontend_modal_window(ui::Rect content, std::optional<float> height, float default_height,
                               float pixels_per_point);

struct FrontendModal {
    ui::Id id = ui::Id::from_value(1);
    ui::LayerId layer;
    ui::Rect window;
    ui::Rect inner;
    std::uint64_t frame = 0;
    std::uint64_t first_frame = 0;
};

// Keeps "modal-presence", makes the layer modal, paints the backdrop and
// the window and swallows clicks on the backdrop.
FrontendModal begin_frontend_modal(ui::Ui& root, ui::Id modal, float default_height);
// Stores the window's laid-out height under "modal-size" and answers whether
// the modal closes: Escape (consumed), or a primary press outside the window
// after the modal's first frame.
bool end_frontend_modal(const ui::Context& ctx, const FrontendModal& modal, float content_bottom);
// Whether this frame's input holds an Escape press (left in the input).
bool escape_pressed(const ui::Context& ctx);

}  // namespace kx::client::frontend
