// The texture sampling that suits a camera's scale: sharp pixel art at whole
// scales and always in Classic mode, linear at fractional Adaptive scales.
// A change is submitted as a one-pixel update of the texture, and only on
// the frame where the choice changes; the UI memory keeps what was last
// submitted per texture.
#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {
class Context;
class TextureHandle;
}  // namespace kx::ui

namespace kx::client::viewer::presentation {

// The UI memory key of the options last submitted per texture.
inline constexpr std::string_view kSamplerRecordKey = "presentation-camera-samplers";
using SamplerRecord = std::map<ui::TextureId, ui::TextureOptions>;

// How far from a whole number an Adaptive scale may be and still count as one.
inline constexpr double kWholeScaleTolerance = 1e-6;

// The options the camera's current effective scale asks for.
ui::TextureOptions sampling_options(const ViewerCamera& camera);

// `first_pixel` is the texture's own top-left pixel, as the caller uploaded it.
void update_sampling(const ui::Context& ctx, const ui::TextureHandle& texture, ui::Color32 first_pixel,
                     const ViewerCamera& camera);

// Nothing for a texture that is not live; else what was last submitted, or
// the texture's own options.
std::optional<ui::TextureOptions> submitted_texture_options(const ui::Context& ctx, ui::TextureId texture);

}  // namespace kx::client::viewer::presentation
