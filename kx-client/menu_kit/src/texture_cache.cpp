// Named textures and the menu's two texture caches.
#include "kx/client/menu_kit/texture_cache.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "kx/ui/context.hpp"

namespace kx::client::menu {

namespace {

// Uploads images as named textures through the UI context and keeps the handles beside their pixel
// sizes. The upload functions all end in add_named_texture and differ in how the pixels arrive,
// while replace_texture sets a new image on a handle that already exists. The menu cache is filled
// one key at a time from raw RGBA bytes, whereas the diorama map is built afresh from a whole list
// of sprites.
ui::Vec2 size_of(const ui::ColorImage& image) {
    return {static_cast<float>(image.size.width), static_cast<float>(image.size.height)};
}

}  // namespace

ui::TextureHandle upload_texture(const ui::Context& ctx, std::string_view name, ui::ColorImage image,
                                 ui::TextureOptions options) {
    return upload_texture_image(ctx, std::string(name), std::move(image), options);
}

ui::TextureHandle upload_texture_image(const ui::Context& ctx, std::string name, ui::ColorImage image,
                                       ui::TextureOptions options) {
    return ctx.add_named_texture(std::move(name), ui::ImageData(std::make_shared<const ui::ColorImage>(std::move(image))),
                                 options);
}

// The caller's shared image is passed on as it is, so no pixels are copied here.
ui::TextureHandle upload_shared_texture(const ui::Context& ctx, std::string_view name,
                                        std::shared_ptr<const ui::ColorImage> image, ui::TextureOptions options) {
    return ctx.add_named_texture(std::string(name), ui::ImageData(std::move(image)), options);
}

void replace_texture(const ui::TextureHandle& handle, ui::ColorImage image, ui::TextureOptions options) {
    handle.set(ui::ImageData(std::make_shared<const ui::ColorImage>(std::move(image))), options);
}

void menu_image_texture(MenuArt& cache, const ui::Context& ctx, std::string_view key, std::size_t width,
                        std::size_t height, std::span<const std::uint8_t> rgba) {
    // Dividing keeps the products below from wrapping: 32 bytes at width 2 allow a height of at
    // most 32 / 4 / 2 = 4. Width 0 skips the division, and then only an empty span passes the next
    // check.
    if (width != 0 && height > rgba.size() / 4 / width) return;
    if (rgba.size() != width * height * 4) return;
    ui::ColorImage image = ui::ColorImage::from_rgba_unmultiplied({width, height}, rgba);
    // The size has to be read before the image is moved into the upload.
    const ui::Vec2 size = size_of(image);
    ui::TextureHandle texture = upload_texture_image(ctx, "menu-" + std::string(key), std::move(image), kMenuImageOptions);
    // An entry of the same key gives up its handle here.
    cache.insert_or_assign(std::string(key), MenuImage{std::move(texture), size});
}

GfxTextures upload_diorama_textures(const ui::Context& ctx, std::span<const DioramaSprite> sprites) {
    std::vector<std::pair<std::string, Tex>> uploaded;
    uploaded.reserve(sprites.size());
    for (const DioramaSprite& s : sprites) {
        // The sheet is copied because the sprites are const, which also leaves it intact for
        // size_of.
        uploaded.emplace_back(s.name, Tex{upload_texture_image(ctx, "diorama " + s.name, s.sheet, kDioramaOptions),
                                          size_of(s.sheet)});
    }
    // Stability keeps sprites of equal name in input order, so the assignment below lets the last
    // one win.
    std::stable_sort(uploaded.begin(), uploaded.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    GfxTextures textures;
    for (auto& [name, tex] : uploaded) textures.insert_or_assign(std::move(name), std::move(tex));
    return textures;
}

}  // namespace kx::client::menu
