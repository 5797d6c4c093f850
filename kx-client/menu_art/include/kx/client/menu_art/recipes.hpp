// The fixed recipes that turn the frontend's menu bitmaps into clean
// cut-outs with transparent surroundings.
#pragma once

#include <optional>

#include "kx/client/menu_art/rgba.hpp"

namespace kx::client::menu_art {

// A sticker without its warm yellow card, softly edged and trimmed.
Rgba sticker(const Rgba& image);
// The title logo lifted off the paper it was painted on.
Rgba logo(const Rgba& image, const Rgba& background);
// The kelbo strip without its 6-pixel frame; nothing under 12 × 12 pixels.
std::optional<Rgba> kelbo_strip(const Rgba& image);

}  // namespace kx::client::menu_art
