// The scene preview's textures follow the scene the shell holds: the picture
// is sent again only when its size changed or the caller forces it, the atlas
// only when its description changed, and a new scene refits the camera.
#include "kx/client/desktop/scene_preview_upload.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "kx/base/sha256.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_scene/scene_atlas.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::desktop {

namespace {

// The camera is given its real viewport by the screen that shows the scene.
constexpr double kStartViewportWidth = 640.0;
constexpr double kStartViewportHeight = 320.0;

constexpr std::size_t kPictureTexture = 0;
constexpr std::size_t kAtlasTexture = 1;

// Both textures sample as the camera's scale asks; before there is a camera,
// smoothly when the adaptive preview is chosen, else by the default options.
ui::TextureOptions scene_sampling(const DesktopShell& shell) {
    if (shell.scene_preview.camera) return viewer::presentation::sampling_options(*shell.scene_preview.camera);
    return shell.adaptive_scene_preview ? ui::TextureOptions::linear() : ui::TextureOptions{};
}

// Creates the named texture or swaps the pixels of the one there.
void send(const ui::Context& ctx, std::optional<ui::TextureHandle>& slot, const char* name,
          const std::shared_ptr<const ui::ColorImage>& image, ui::TextureOptions options) {
    if (!slot)
        slot = ctx.add_named_texture(name, ui::ImageData(image), options);
    else
        replace_texture_image(*slot, image, options);
}

std::shared_ptr<const ui::ColorImage> color_image(std::uint32_t width, std::uint32_t height,
                                                  std::span<const std::uint8_t> rgba) {
    return std::make_shared<const ui::ColorImage>(ui::ColorImage::from_rgba_unmultiplied({width, height}, rgba));
}

// The composite's pixels inside `box`, sent over the texture in place.
void send_patch(const ui::TextureHandle& slot, const match_scene::WorldScene& scene, const match_scene::SceneRect& box,
                ui::TextureOptions options) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) * 4);
    const std::size_t row = static_cast<std::size_t>(box.width) * 4;
    for (std::int32_t y = 0; y < box.height; ++y) {
        const std::size_t from =
            (static_cast<std::size_t>(box.y + y) * scene.scene_width + static_cast<std::size_t>(box.x)) * 4;
        std::copy_n(scene.composite.begin() + static_cast<std::ptrdiff_t>(from), row,
                    rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
    }
    const ui::ImageSize size{static_cast<std::size_t>(box.width), static_cast<std::size_t>(box.height)};
    slot.set_partial({static_cast<std::size_t>(box.x), static_cast<std::size_t>(box.y)},
                     ui::ColorImage::from_rgba_unmultiplied(size, rows), options);
}

void upload_picture(DesktopShell& shell, const ui::Context& ctx, const match_scene::WorldScene& scene,
                    ui::TextureOptions options, bool force) {
    RetainedScene& shown = shell.scene_preview;
    std::optional<ui::TextureHandle>& slot = shell.scene_textures[kPictureTexture];
    const bool same_size = shown.uploaded_picture && shown.uploaded_picture->size.width == scene.scene_width &&
                           shown.uploaded_picture->size.height == scene.scene_height;
    const bool repainted = shown.uploaded_revision != scene.batch.revision;
    if (!force && slot && same_size && !repainted) return;
    // One repaint since the last upload: only its box is sent.
    if (!force && slot && same_size && scene.batch.revision == shown.uploaded_revision + 1) {
        shown.uploaded_revision = scene.batch.revision;
        if (scene.batch.repainted) send_patch(*slot, scene, *scene.batch.repainted, options);
        return;
    }
    auto image = color_image(scene.scene_width, scene.scene_height, scene.composite);
    send(ctx, slot, "scene-preview", image, options);
    shown.uploaded_picture = std::move(image);
    shown.uploaded_revision = scene.batch.revision;
}

void upload_atlas(DesktopShell& shell, const ui::Context& ctx, const match_scene::WorldScene& scene,
                  ui::TextureOptions options, bool force) {
    RetainedScene& shown = shell.scene_preview;
    std::optional<ui::TextureHandle>& slot = shell.scene_textures[kAtlasTexture];
    const bool same = slot && shown.uploaded_atlas && shown.atlas_description == shown.uploaded_description;
    // Undescribed on both sides, nothing says the atlas is the same: a forced call sends it.
    const bool undescribed = !shown.atlas_description && !shown.uploaded_description;
    if (same && !(force && undescribed)) return;
    auto image = color_image(scene.atlas.width, scene.atlas.height, scene.atlas.pixels);
    send(ctx, slot, "scene-atlas", image, options);
    shown.uploaded_atlas = std::move(image);
    shown.uploaded_description = shown.atlas_description;
}

// Fitted, zoom 1, centred, on a start viewport; a scene without pixels or a
// context whose scale cannot form the viewport leaves the camera as it was.
void reset_camera(DesktopShell& shell, const ui::Context& ctx, const match_scene::WorldScene& scene) {
    if (scene.scene_width == 0 || scene.scene_height == 0) return;
    const auto viewport = viewer::Viewport::create(kStartViewportWidth, kStartViewportHeight, ctx.pixels_per_point());
    if (!viewport) return;
    const viewer::ViewerMode mode =
        shell.adaptive_scene_preview ? viewer::ViewerMode::Adaptive : viewer::ViewerMode::Classic;
    shell.scene_preview.camera = viewer::ViewerCamera::create(scene.scene_width, scene.scene_height, *viewport, mode);
}

}  // namespace

void replace_texture_image(const ui::TextureHandle& handle, std::shared_ptr<const ui::ColorImage> image,
                           ui::TextureOptions options) {
    handle.set(ui::ImageData(std::move(image)), options);
}

SceneAtlasDescription describe_scene_atlas(const match_scene::SceneAtlas& atlas) {
    SceneAtlasDescription d;
    const base::Sha256Digest digest = base::Sha256::digest(atlas.pixels);
    d.bytes.assign(digest.begin(), digest.end());
    d.layout[0] = atlas.width;
    d.layout[1] = atlas.height;
    d.layout[2] = atlas.frames.size();
    for (const match_scene::AtlasFrame& f : atlas.frames) {
        d.layout[3] += f.x;
        d.layout[4] += f.y;
        d.layout[5] += f.frame_width;
        d.layout[6] += f.frame_height;
        d.layout[7] += f.phase;
    }
    d.value = atlas.frames.empty() ? 0 : atlas.frames.front().frame_count;
    return d;
}

namespace {

// A scene is prepared whole; one without pixels, or whose bytes do not
// cover its size, is not sent (a texture of no pixels is no texture), and
// the textures and camera stay as they were.
bool uploadable(const match_scene::WorldScene& scene) {
    const auto covers = [](std::uint32_t w, std::uint32_t h, std::size_t bytes) {
        return w > 0 && h > 0 && bytes == std::size_t{w} * h * 4;
    };
    return covers(scene.scene_width, scene.scene_height, scene.composite.size()) &&
           covers(scene.atlas.width, scene.atlas.height, scene.atlas.pixels.size());
}

}  // namespace

void upload_scene_preview(DesktopShell& shell, const ui::Context& ctx, bool force) {
    if (!shell.scene_preview.scene || !uploadable(*shell.scene_preview.scene)) return;
    const match_scene::WorldScene& scene = *shell.scene_preview.scene;
    // A first camera comes before the textures, so that they start with the
    // sampling it asks for and the screen's sampling check sends nothing more.
    const bool fresh = !shell.scene_preview.camera;
    if (fresh) reset_camera(shell, ctx, scene);
    const ui::TextureOptions options = scene_sampling(shell);
    upload_picture(shell, ctx, scene, options, force);
    upload_atlas(shell, ctx, scene, options, force);
    if (force && !fresh) reset_camera(shell, ctx, scene);
}

}  // namespace kx::client::desktop
