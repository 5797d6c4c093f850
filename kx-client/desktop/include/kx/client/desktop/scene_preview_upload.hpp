// Keeps the scene preview's two textures, "scene-preview" (the picture) and
// "scene-atlas" (its sprite atlas), in step with the scene the shell holds,
// sending only what changed, and gives the scene viewer's camera a fresh
// start when a new scene arrives. A page that redraws the same scene every
// frame causes no texture traffic unless it forces an upload.
#pragma once

#include <memory>

namespace kx::ui {
struct ColorImage;
class Context;
class TextureHandle;
struct TextureOptions;
}  // namespace kx::ui

namespace kx::client::match_scene {
struct SceneAtlas;
}

namespace kx::client::desktop {

class DesktopShell;
struct SceneAtlasDescription;

// `force` re-uploads the picture and resets the camera even when nothing
// seems changed (the atlas too when neither side describes it).
void upload_scene_preview(DesktopShell& shell, const ui::Context& ctx, bool force);

// Swaps the pixels and options of an existing texture, holding the textures'
// write lock for this one change.
void replace_texture_image(const ui::TextureHandle& handle, std::shared_ptr<const ui::ColorImage> image,
                           ui::TextureOptions options);

// The identity of an atlas: the SHA-256 of its pixels, its size and frame
// layout.
SceneAtlasDescription describe_scene_atlas(const match_scene::SceneAtlas& atlas);

}  // namespace kx::client::desktop
