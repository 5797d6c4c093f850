// The menu panel's named textures.
#include "kx/client/frontend_menu/menu_textures.hpp"

#include <string>

#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::frontend_menu {

// Turns the decoded menu images into named UI textures, grouped in three maps keyed by image
// number. make_menu_textures passes each image through image_complete and menu_texture, and skips
// groups that the assets lack. From the multiplayer artwork it takes just the numbers in the image
// list range, which this function selects as pointers into the assets, so the assets must outlive
// the list.
std::vector<const MenuImage*> image_list_bitmaps(const MenuAssets& assets) {
    std::vector<const MenuImage*> out;
    if (!assets.multiplayer_artwork) return out;
    for (const MenuImage& image : *assets.multiplayer_artwork)
        if (image.id >= kFirstImageListBitmap && image.id <= kLastImageListBitmap) out.push_back(&image);
    return out;
}

bool image_complete(const MenuImage& image) {
    // Four bytes for each pixel: a 2 by 3 image needs 24. The width is widened first so that the
    // product is not formed in a narrower type.
    return image.pixels.size() == std::size_t{image.width} * image.height * 4;
}

ui::TextureHandle menu_texture(const MenuImage& image, std::string_view prefix, const ui::Context& ctx) {
    const ui::ImageSize size{image.width, image.height};
    return ctx.add_named_texture(std::string(prefix) + std::to_string(image.id),
                                 ui::ColorImage::from_rgba_unmultiplied(size, image.pixels),
                                 ui::TextureOptions::nearest());
}

MenuTextures make_menu_textures(const MenuAssets& assets, const ui::Context& ctx) {
    MenuTextures out;
    const auto add = [&](std::map<std::uint16_t, ui::TextureHandle>& into, const MenuImage& image,
                         std::string_view prefix) {
        // An incomplete image is left out without an error, and an earlier image with the same
        // number then stays in place.
        if (!image_complete(image)) return;
        // In sequence order, so a repeated number keeps its last image.
        into.insert_or_assign(image.id, menu_texture(image, prefix, ctx));
    };
    // The order of these groups matters because they share one map: a number used again in a later
    // group replaces the earlier texture.
    for (const MenuImage& image : assets.images) add(out.menu, image, kMenuTexturePrefix);
    for (const auto* single :
         {&assets.credits_background, &assets.statistics_background, &assets.mission_failure_background})
        if (*single) add(out.menu, **single, kMenuTexturePrefix);
    if (assets.missions_button_faces)
        for (const MenuImage& face : *assets.missions_button_faces) add(out.menu, face, kMenuTexturePrefix);
    if (assets.results_artwork)
        for (const MenuImage& image : *assets.results_artwork) add(out.menu, image, kMenuTexturePrefix);
    for (const MenuImage* bitmap : image_list_bitmaps(assets)) add(out.menu, *bitmap, kMenuTexturePrefix);
    // Icons and video previews have their own maps and prefixes, so their numbers cannot displace
    // a menu image.
    if (assets.editor_icons)
        for (const MenuImage& icon : *assets.editor_icons) add(out.icons, icon, kIconTexturePrefix);
    if (assets.video_previews)
        for (const MenuImage& preview : *assets.video_previews)
            add(out.video_previews, preview, kVideoPreviewTexturePrefix);
    return out;
}

}  // namespace kx::client::frontend_menu
