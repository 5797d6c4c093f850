// Host-text labels of the world, and the content key of a cached
// palette-indexed texture.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {
class Painter;
}

namespace kx::client::hotseat_match::presentation {

// One line of host text centred on `centre`; returns the painted rectangle.
ui::Rect paint_text_label(const ui::Painter& painter, std::string text, ui::FontId font, ui::Color32 colour,
                          ui::Pos2 centre);

// 64-bit FNV-1a over the pixels, the 256 palette entries (red, green, blue,
// alpha) and the width and height as little-endian signed 64-bit values.
std::uint64_t indexed_image_key(std::span<const std::uint8_t> pixels, std::span<const ui::Color32, 256> palette,
                                std::int64_t width, std::int64_t height);

}  // namespace kx::client::hotseat_match::presentation
