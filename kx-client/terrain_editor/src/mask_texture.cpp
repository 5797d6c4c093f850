// The drawing as the terrain pages show it: solid pixels light, empty dark.
#include "kx/client/terrain_editor/mask_texture.hpp"

#include <string>
#include <vector>

#include "kx/client/terrain_editor/terrain_editor.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::terrain_editor {

bool terrain_editor_mask_texture(const TerrainEditor& editor, MaskTexture& mask, const ui::Context& ctx) {
    if (!editor.current || ctx.max_texture_side() < kDrawingWidth) return false;
    if (mask.texture && mask.revision == editor.revision) return true;
    const std::vector<std::uint8_t>& bits = *editor.current->drawing;
    std::vector<std::uint8_t> rgba(std::size_t{kDrawingWidth} * kDrawingHeight * 4);
    for (std::size_t y = 0; y < kDrawingHeight; ++y) {
        for (std::size_t x = 0; x < kDrawingWidth; ++x) {
            const bool solid = (bits[y * kDrawingStride + x / 8] >> (x % 8)) & 1;
            const std::uint8_t level = solid ? 240 : 20;
            std::uint8_t* px = rgba.data() + (y * kDrawingWidth + x) * 4;
            px[0] = px[1] = px[2] = level;
            px[3] = 255;
        }
    }
    auto image = ui::ColorImage::from_rgba_unmultiplied({kDrawingWidth, kDrawingHeight}, rgba);
    if (mask.texture)
        mask.texture->set(std::move(image), ui::TextureOptions{});
    else
        mask.texture = ctx.add_named_texture("terrain-editor-mask", std::move(image), ui::TextureOptions{});
    mask.revision = editor.revision;
    return true;
}

}  // namespace kx::client::terrain_editor
