// The drawing as the terrain pages show it: solid pixels light, empty dark.
#include "kx/client/terrain_editor/mask_texture.hpp"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kx/client/terrain_editor/terrain_editor.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::terrain_editor {

namespace {

// The eight pixels of every drawing byte (bit x & 7 first), so a row is
// written a byte's worth at a time.
struct MaskByteTable {
    std::array<std::array<ui::Color32, 8>, 256> pixels{};
    MaskByteTable() {
        const ui::Color32 solid = ui::Color32::from_rgba(240, 240, 240, 255);
        const ui::Color32 empty = ui::Color32::from_rgba(20, 20, 20, 255);
        for (std::size_t b = 0; b < 256; ++b)
            for (std::size_t bit = 0; bit < 8; ++bit) pixels[b][bit] = (b >> bit) & 1 ? solid : empty;
    }
};

}  // namespace

bool terrain_editor_mask_texture(const TerrainEditor& editor, MaskTexture& mask, const ui::Context& ctx) {
    if (!editor.current || ctx.max_texture_side() < kDrawingWidth) return false;
    if (mask.texture && mask.revision == editor.revision) return true;
    static const MaskByteTable table;
    const std::vector<std::uint8_t>& bits = *editor.current->drawing;
    // A picture no one else holds is written over; else a new one is made.
    std::shared_ptr<ui::ColorImage>* spare = nullptr;
    for (auto& picture : mask.pictures)
        if (!picture || picture.use_count() == 1) spare = &picture;
    if (spare == nullptr) spare = &mask.pictures[0];
    if (!*spare || spare->use_count() != 1) {
        auto made = std::make_shared<ui::ColorImage>();
        made->size = {kDrawingWidth, kDrawingHeight};
        made->source_size = {static_cast<float>(kDrawingWidth), static_cast<float>(kDrawingHeight)};
        made->pixels.resize(std::size_t{kDrawingWidth} * kDrawingHeight);
        *spare = std::move(made);
    }
    ui::Color32* out = (*spare)->pixels.data();
    for (std::size_t i = 0; i < kDrawingBytes; ++i, out += 8)
        std::memcpy(out, table.pixels[bits[i]].data(), sizeof(table.pixels[0]));
    std::shared_ptr<const ui::ColorImage> shown = *spare;
    if (mask.texture)
        mask.texture->set(std::move(shown), ui::TextureOptions{});
    else
        mask.texture = ctx.add_named_texture("terrain-editor-mask", std::move(shown), ui::TextureOptions{});
    mask.revision = editor.revision;
    return true;
}

}  // namespace kx::client::terrain_editor
