// The scene's own painters and the recolouring of its frames: the band
// builder cuts a water or back layer frame into the tiles that repeat across
// the viewport; the refresh recolours the scene frames this frame uses for
// the palette levels; the painters draw the sky gradient, the debris
// particles and the plain layer bands as textured rectangles. Every scene
// image becomes a texture the first time it is painted and is kept in its
// frame record; it is recoloured only when the levels differ from those of
// its cached image.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/presentation/theme_scene.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::ui {
class Painter;
}

namespace kx::client::hotseat_match::presentation::environment::scene {

inline constexpr std::string_view kGradientTextureName = "normal-selected-gradient";
inline constexpr std::string_view kDebrisTextureName = "normal-selected-debris";
inline constexpr std::string_view kPlainTextureName = "normal-selected-plain-layer";
inline constexpr std::uint32_t kBandRepeat = 0x10000;  // band flags bit 16

// The frame a 16-bit phase selects among `count` frames (flags bit 0 wraps
// the phase, bit 1 runs back and forth), or "unsupported SPR phase
// selection: {}".
[[nodiscard]] std::expected<std::uint32_t, std::string> select_scene_frame(std::uint32_t count, std::uint16_t flags,
                                                                           std::int32_t phase);

// The band record of a layer frame placed at `screen` (whole viewport
// pixels) in a viewport of left, top, right, bottom.
[[nodiscard]] std::expected<BandRecord, std::string> build_plain_band(std::span<const plain::PlainFrame> frames,
                                                                      std::uint16_t phase_flags,
                                                                      std::array<std::int32_t, 2> screen,
                                                                      std::int32_t phase, std::uint32_t band_flags,
                                                                      std::array<std::int32_t, 4> viewport);

// Recolours what the composed layer list uses for the two levels and
// replaces the texture of a frame that already has one.
[[nodiscard]] std::expected<void, std::string> refresh_scene_palettes(ThemeScene& scene, std::int32_t fade,
                                                                      std::int32_t whiteout);

// The viewport's top-left on screen, its size in logical pixels and the
// points per logical pixel.
struct ScreenView {
    ui::Pos2 origin;
    std::int32_t width = 0, height = 0;
    float scale = 1.0f;
};

void paint_sky_gradient(const ui::Painter& painter, const ScreenView& view, std::int32_t row, Gradient& gradient);
void paint_debris_particle(const ui::Painter& painter, const ScreenView& view, std::int32_t x, std::int32_t y,
                           std::int32_t phase, debris::Debris& debris);
void paint_plain_band(const ui::Painter& painter, const ScreenView& view, std::span<plain::PlainFrame> frames,
                      const BandRecord& band);

// The image a scene frame is uploaded from: its RGBA pixels, or its
// recoloured indexed image when it has one.
ui::ImageData scene_image_source(const SceneImageCache& cache, std::span<const std::uint8_t> rgba, std::uint32_t width,
                                 std::uint32_t height);

}  // namespace kx::client::hotseat_match::presentation::environment::scene
