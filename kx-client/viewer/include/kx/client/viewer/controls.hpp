// The viewer's control strip: a Fit button, "1× pixels", the two presentation
// modes, the "Pixel scale" trackbar and a status line, in one row that wraps.
#pragma once

#include <array>
#include <string_view>

#include "kx/client/viewer/viewer_camera.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::viewer::presentation {

inline constexpr std::string_view kPixelScaleDescription =
    "Physical pixels per world/image pixel. Fit can show the whole image below this range.";

// The trackbar's keyboard and screen-reader step: a hundredth of the range.
constexpr double pixel_scale_step(double cap) { return (cap - kMinPixelScale) / 100.0; }

// The thumb's fraction for a scale, and the scale at a fraction, both on the
// logarithmic travel from 0.25 to the cap.
double pixel_scale_fraction(double scale, double cap);
double pixel_scale_at(double fraction, double cap);

// `mode_labels` name Classic first, then Adaptive.
void controls(ui::Ui& ui, ViewerCamera& camera, std::string_view fit_label,
              std::array<std::string_view, 2> mode_labels);

}  // namespace kx::client::viewer::presentation
