// The girder preview: the current kelbo's girder image following the aim in
// the girder colours, from one cached texture that is rebuilt only when the
// image, its colours or the fade level change.
#include <algorithm>
#include <optional>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/text_labels.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"
#include "world_paint_frame.hpp"

namespace kx::client::hotseat_match::presentation::world_paint {

// Draws the girder image centred on the aim point, going from palette indices through a faded
// colour table to a texture. paint_girder_preview checks the image, builds the table, and derives
// a key from the pixels, table and size; only when that key differs from the cached one does
// expand_indexed_pixels run and a new texture get uploaded. The table always has 256 entries, so a
// byte index needs no range check.
std::vector<std::uint8_t> expand_indexed_pixels(std::span<const std::uint8_t> indices,
                                                std::span<const ui::Color32, 256> table) {
    std::vector<std::uint8_t> out(indices.size() * 4);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const ui::Color32 c = table[indices[i]];
        out[4 * i] = c.r;
        out[4 * i + 1] = c.g;
        out[4 * i + 2] = c.b;
        out[4 * i + 3] = c.a;
    }
    return out;
}

std::expected<void, std::string> paint_girder_preview(PaintFrame& f, const packet::GirderPreview& preview) {
    const engine::MatchCore& core = *f.view.core;
    // A cell past 17, absent girders or absent colours mean no preview, which is success and not
    // an error.
    if (preview.cell > 17 || !core.girders || !f.p.girder_colours) return {};
    const engine::GirderImage& image = (*core.girders)[preview.cell];
    if (image.indices.empty()) return {};
    const std::int64_t w = image.width, h = image.height;
    // The index count must equal width times height exactly, since the upload below takes the
    // pixels and the size as separate values. The product is taken in 64 bits.
    if (image.indices.size() > kGirderPreviewPixels || w <= 0 || h <= 0 ||
        static_cast<std::uint64_t>(w * h) != image.indices.size())
        return std::unexpected(std::string(kGirderExtentText));
    const GirderColourTable& colours = *f.p.girder_colours;
    const auto fade = static_cast<std::uint32_t>(std::clamp(f.view.fade, 0, 65536));
    // The loss is rounded up: at fade 32768 a value of 201 loses 101 and becomes 100. Fade 0
    // changes nothing, 65536 gives 0, and even fade 1 takes one step off a nonzero value.
    const auto darken = [&](std::uint32_t c) { return static_cast<std::uint8_t>(c - (c * fade + 65535) / 65536); };
    std::array<ui::Color32, 256> table{};
    std::array<bool, 256> seen{};
    for (const std::uint8_t i : image.indices) {
        // Index 0 keeps its zero-initialised, transparent entry. Checking only indices the image
        // uses means an unregistered colour matters only when a pixel needs it.
        if (i == 0 || seen[i]) continue;
        seen[i] = true;
        if (!colours.registered[i]) return std::unexpected(std::string(kGirderColourText));
        table[i] = ui::Color32::from_rgba(darken(colours.rgb[3 * i]), darken(colours.rgb[3 * i + 1]),
                                          darken(colours.rgb[3 * i + 2]), 255);
    }
    // The table is already darkened here, so a fade step that alters a used colour alters the
    // key's input too.
    const std::uint64_t key = indexed_image_key(image.indices, table, w, h);
    const ui::Context& ctx = f.region.ctx();
    const auto cached = cached_girder_preview(ctx);
    std::optional<ui::TextureHandle> texture;
    if (cached && cached->key == key) {
        texture = cached->handle;
    } else {
        ui::ColorImage rgba = ui::ColorImage::from_rgba_unmultiplied(
            {static_cast<std::size_t>(w), static_cast<std::size_t>(h)}, expand_indexed_pixels(image.indices, table));
        texture = upload_presentation_texture(ctx, kGirderPreviewName, std::move(rgba), kSharpSampling);
        store_girder_preview(ctx, GirderPreviewCache{*texture, key, static_cast<std::uint32_t>(w),
                                                     static_cast<std::uint32_t>(h)});
    }
    auto at = plane_point(f.view.view, {preview.x, preview.y});
    if (!at) return std::unexpected(std::move(at.error()));
    const float scale = f.view.view.scale;
    // Integer halves keep the offset on whole source pixels: a width of 33 puts 16 pixels left of
    // the aim point and 17 right of it.
    const ui::Pos2 min{at->x - scale * static_cast<float>(w / 2), at->y - scale * static_cast<float>(h / 2)};
    f.view.painter.image(texture->id(),
                         ui::Rect::from_min_size(min, {scale * static_cast<float>(w), scale * static_cast<float>(h)}),
                         ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
    return {};
}

}  // namespace kx::client::hotseat_match::presentation::world_paint
