// The menu panel's textures: every image of the loaded frontend resources
// becomes one named texture, made on the main thread once the menu job's
// result is installed.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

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

// The image-list bitmaps: members 340 to 395 of the multiplayer artwork, in
// member order; none when the bundle has no multiplayer artwork.
inline constexpr std::uint16_t kFirstImageListBitmap = 340;
inline constexpr std::uint16_t kLastImageListBitmap = 395;
std::vector<const MenuImage*> image_list_bitmaps(const MenuAssets& assets);

// Whether the image holds exactly width × height RGBA pixels; the reader
// delivers no other, and the textures skip any that is not.
bool image_complete(const MenuImage& image);

// The texture of one image, named by the prefix and the image's id; the
// original pixels are magnified without smoothing.
ui::TextureHandle menu_texture(const MenuImage& image, std::string_view prefix, const ui::Context& ctx);

// The menu panel's three maps from image id to texture.
struct MenuTextures {
    // menu images, backgrounds, faces, results and the image-list bitmaps
    std::map<std::uint16_t, ui::TextureHandle> menu;
    std::map<std::uint16_t, ui::TextureHandle> icons;           // the editor icons and the setup strip
    std::map<std::uint16_t, ui::TextureHandle> video_previews;  // the six previews
};
MenuTextures make_menu_textures(const MenuAssets& assets, const ui::Context& ctx);

}  // namespace kx::client::frontend_menu
