// The menu panel's textures: every image of the loaded frontend resources
// becomes one named texture, made on the main thread once the menu job's
// result is installed.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "kx/ui/context/textures.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::frontend_menu {

struct MenuAssets;
struct MenuImage;

inline constexpr std::string_view kMenuTexturePrefix = "original-frontend-menu-";
inline constexpr std::string_view kIconTexturePrefix = "original-frontend-icon-";
inline constexpr std::string_view kVideoPreviewTexturePrefix = "original-video-preview-";

// The texture of one image, named by the prefix and the image's id; the
// original pixels are magnified without smoothing.
ui::TextureHandle menu_texture(const MenuImage& image, std::string_view prefix, const ui::Context& ctx);

// The menu panel's three maps from image id to texture.
struct MenuTextures {
    std::map<std::uint16_t, ui::TextureHandle> menu;            // menu images, backgrounds, faces, results
    std::map<std::uint16_t, ui::TextureHandle> icons;           // the editor icons and the setup strip
    std::map<std::uint16_t, ui::TextureHandle> video_previews;  // the six previews
};
MenuTextures make_menu_textures(const MenuAssets& assets, const ui::Context& ctx);

}  // namespace kx::client::frontend_menu
