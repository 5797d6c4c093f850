// A theme scene layer prepared again: its cache record takes the new layer
// whole, and a layer that already has a texture gets the new pixels in
// place, palette-indexed when the layer keeps an indexed image, else RGBA.
// Also the text for a theme whose palette tail colour cannot be resolved.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/indexed.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::hotseat_match::presentation {

// Theme layers sample nearest, clamped at the edges.
inline constexpr ui::TextureOptions kThemeLayerOptions{ui::TextureFilter::Sharp, ui::TextureFilter::Sharp,
                                                       ui::TextureWrapMode::ClampToEdge};

// One palette tuple of a layer's palette groups.
using ThemePaletteTuple = std::array<std::uint8_t, 4>;

// The cache record kept beside a layer's texture, fields in their stored order.
struct ThemeLayerRecord {
    std::array<std::uint8_t, 32> layout{};  // the layer's geometry and parameters
    std::optional<ui::IndexedImage> indexed;
    std::array<float, 2> factors{};
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // the shared indexed pixels
    std::shared_ptr<const std::vector<ThemePaletteTuple>> palette_groups;
};

// The texture data of a record: its indexed image when it has one, else the
// given RGBA pixels (unmultiplied alpha) of `size`; none when those bytes do
// not cover the size.
std::optional<ui::ImageData> theme_layer_image(const ThemeLayerRecord& record, std::span<const std::uint8_t> rgba,
                                               ui::ImageSize size);

// The record becomes `layer`; with a texture handle, the texture's data is
// replaced under the textures' write lock, held for that one change.
void refresh_theme_layer_texture(ThemeLayerRecord& record, ThemeLayerRecord layer, std::span<const std::uint8_t> rgba,
                                 ui::ImageSize size, const std::optional<ui::TextureHandle>& texture);

// The error of a theme refused for its tail colour; the refused buffer goes with the call.
std::string unresolved_tail_color_error(std::vector<std::uint8_t> rejected);

}  // namespace kx::client::hotseat_match::presentation
