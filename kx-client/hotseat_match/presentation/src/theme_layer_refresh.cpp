// Refreshing a theme layer's cache record and texture.
#include "kx/client/hotseat_match/presentation/theme_layer_refresh.hpp"

#include <utility>

namespace kx::client::hotseat_match::presentation {

// Replaces a theme layer's cached record and pushes the matching image into its texture, taking
// the record's indexed image first and the RGBA bytes only when there is none.
std::optional<ui::ImageData> theme_layer_image(const ThemeLayerRecord& record, std::span<const std::uint8_t> rgba,
                                               ui::ImageSize size) {
    if (record.indexed) return ui::ImageData(std::make_shared<const ui::IndexedImage>(*record.indexed));
    // Four bytes per pixel must match exactly: a 64 by 2 image needs 512 bytes.
    if (rgba.size() != std::size_t{size.width} * size.height * 4) return std::nullopt;
    return ui::ImageData(ui::ColorImage::from_rgba_unmultiplied(size, rgba));
}

void refresh_theme_layer_texture(ThemeLayerRecord& record, ThemeLayerRecord layer, std::span<const std::uint8_t> rgba,
                                 ui::ImageSize size, const std::optional<ui::TextureHandle>& texture) {
    // Stored before any early return, so the record changes even when no texture is updated, and
    // the image below is built from the new record.
    record = std::move(layer);
    if (!texture) return;
    // Pixels that do not cover their size leave the texture as it was.
    auto image = theme_layer_image(record, rgba, size);
    if (!image) return;
    texture->set(std::move(*image), kThemeLayerOptions);
}

std::string unresolved_tail_color_error(std::vector<std::uint8_t> rejected) {
    rejected.clear();
    rejected.shrink_to_fit();
    return "Selected ordinary theme has an unresolved nonzero global tail color.";
}

}  // namespace kx::client::hotseat_match::presentation
