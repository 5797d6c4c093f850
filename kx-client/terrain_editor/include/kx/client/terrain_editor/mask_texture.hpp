// The terrain pages' texture of the current drawing, "terrain-editor-mask":
// rebuilt only when the editor's revision moved since it was last built.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "kx/ui/context/textures.hpp"

namespace kx::ui {
class Context;
struct ColorImage;
}  // namespace kx::ui

namespace kx::client::terrain_editor {

class TerrainEditor;

struct MaskTexture {
    std::optional<ui::TextureHandle> texture;
    std::optional<std::uint64_t> revision;  // the editor revision it was built for
    // Two pictures taken in turn: one the textures may still hold, the other
    // refilled in place once nothing else shares it.
    std::array<std::shared_ptr<ui::ColorImage>, 2> pictures;
};

// Refreshes the texture for the current document; false without a document
// or on a display whose largest texture side is below 1920.
bool terrain_editor_mask_texture(const TerrainEditor& editor, MaskTexture& mask, const ui::Context& ctx);

}  // namespace kx::client::terrain_editor
