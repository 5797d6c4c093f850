// The one way pages turn RGBA images into named textures, and the two caches
// built on it: the menu's artwork by key ("menu-" + key, smooth sampling)
// and the diorama's sprite sheets ("diorama " + name, nearest pixels).
// Identifiers come from the texture manager's counter, so they only grow;
// a replacement keeps its identifier, so painters that kept it go on drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::menu {

// Menu images: linear both ways. Diorama textures: nearest both ways.
inline constexpr ui::TextureOptions kMenuImageOptions = ui::TextureOptions::linear();
inline constexpr ui::TextureOptions kDioramaOptions = ui::TextureOptions::nearest();

// Adds a named texture; the renderer uploads it before the next frame.
ui::TextureHandle upload_texture(const ui::Context& ctx, std::string_view name, ui::ColorImage image,
                                 ui::TextureOptions options);
ui::TextureHandle upload_texture_image(const ui::Context& ctx, std::string name, ui::ColorImage image,
                                       ui::TextureOptions options);
// The same for an image a worker made and shares: its pixels are not copied.
ui::TextureHandle upload_shared_texture(const ui::Context& ctx, std::string_view name,
                                        std::shared_ptr<const ui::ColorImage> image, ui::TextureOptions options);
// New pixels and options under the handle's identifier, under the texture lock.
void replace_texture(const ui::TextureHandle& handle, ui::ColorImage image, ui::TextureOptions options);

// One entry of the menu's artwork: the texture and the image's size in pixels.
struct MenuImage {
    ui::TextureHandle texture;
    ui::Vec2 size;
};
// Ordered by key, bytes compared.
using MenuArt = std::map<std::string, MenuImage, std::less<>>;

// Puts "menu-" + key into the cache under the key, replacing (and releasing)
// an entry of the same key. Pixels whose count is not width × height × 4
// install nothing.
void menu_image_texture(MenuArt& cache, const ui::Context& ctx, std::string_view key, std::size_t width,
                        std::size_t height, std::span<const std::uint8_t> rgba);

// One sprite sheet of a diorama sprite set.
struct DioramaSprite {
    std::string name;
    ui::ColorImage sheet;
};
struct Tex {
    ui::TextureHandle texture;
    ui::Vec2 size;  // the sheet's size in pixels
};
using GfxTextures = std::map<std::string, Tex, std::less<>>;
// Every sprite as "diorama " + name; of two sprites of one name the later is kept.
GfxTextures upload_diorama_textures(const ui::Context& ctx, std::span<const DioramaSprite> sprites);

}  // namespace kx::client::menu
