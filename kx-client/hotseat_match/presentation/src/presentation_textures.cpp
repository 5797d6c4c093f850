// Presentation textures: uploads, replacements, the terrain slot and its
// sampling, the texture-size check and the stripped sprite copy.
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"

#include <cmath>

#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {

ui::TextureHandle upload_presentation_texture(const ui::Context& ctx, std::string_view name, ui::ImageData image,
                                              ui::TextureOptions options) {
    // The context takes the manager's lock for the identity and its meta and
    // queues the image after releasing it.
    return ctx.add_named_texture(std::string(name), std::move(image), options);
}

// Swaps the pixels behind an existing handle, so holders of that handle need no new one.
void update_presentation_texture(const ui::TextureHandle& handle, std::shared_ptr<const ui::IndexedImage> image,
                                 ui::TextureOptions options) {
    handle.set(ui::ImageData(std::move(image)), options);
}

void replace_texture(const ui::TextureHandle& handle, ui::ColorImage image, ui::TextureOptions options) {
    handle.set(ui::ImageData(std::move(image)), options);
}

// Modes other than Adaptive sample sharply. Adaptive does so only when one texel covers a whole
// number of pixels: a scale of 2.0 is sharp, while 1.5 and 0.5 are smooth.
ui::TextureOptions terrain_sampling(const viewer::ViewerCamera& camera) {
    if (camera.mode != viewer::ViewerMode::Adaptive) return kSharpSampling;
    const double ppp = camera.viewport.pixels_per_point();
    const double s = camera.effective_scale() / ppp * ppp;
    // The small tolerance lets a whole scale that picked up rounding error still count as whole.
    return s >= 1.0 && std::abs(s - std::round(s)) < 0.000001 ? kSharpSampling : kSmoothSampling;
}

// A filled slot is left as it is, even if the request or the camera has changed, so the slot must
// be emptied before new terrain can be uploaded.
void refresh_terrain_texture(const ui::Context& ctx, TextureSlot& slot, const TerrainTextureRequest& request) {
    if (slot.filled()) return;
    ui::ImageData image;
    if (request.indexed) {
        // Shares the indexed pixels, copies the palette.
        image = ui::ImageData(std::make_shared<const ui::IndexedImage>(*request.indexed));
    } else {
        image = ui::ImageData(ui::ColorImage::from_rgba_unmultiplied({request.width, request.height}, request.rgba));
    }
    // The chosen options are kept in the slot beside the handle, as a record of how the texture
    // was uploaded. Without a camera the sampling is sharp.
    const ui::TextureOptions options = request.camera ? terrain_sampling(*request.camera) : kSharpSampling;
    slot.handle = upload_presentation_texture(ctx, kTerrainTextureName, std::move(image), options);
    slot.options = options;
}

// The indexed image wins when there is one. Otherwise rgba must hold at least four bytes, since
// they are read without a size check.
ui::Color32 terrain_first_pixel(const ui::IndexedImage* indexed, std::span<const std::uint8_t> rgba) {
    if (indexed) return indexed->first_pixel();
    return ui::Color32::from_rgba(rgba[0], rgba[1], rgba[2], rgba[3]);
}

namespace {

// A part that isn't there exceeds nothing. With both_sides a frame lacking either side is skipped;
// without it only a frame lacking both is, so a 0 by 5000 frame still counts against a limit of
// 4096.
template <class Frames>
bool any_wider(const ScenePart<Frames>& frames, std::uint64_t m, bool both_sides) {
    if (!frames) return false;
    for (const auto& f : *frames) {
        const std::uint64_t w = f.width, h = f.height;
        if (both_sides ? (w == 0 || h == 0) : (w == 0 && h == 0)) continue;
        if (w > m || h > m) return true;
    }
    return false;
}

}  // namespace

// Looks only at what the detail level brings in: water at each level, the gradient from 3, the
// back layer from 4 and debris from 5.
bool scene_exceeds_texture_limit(const ThemeScene& scene, std::uint64_t m) {
    if (scene.visual_detail_flag != 1) return false;  // minimal visuals draw no scene
    const std::uint32_t d = scene.visual_detail_level;
    if (d > 2) {
        // The gradient needs a side of at least 64 as well as room for its rows.
        if (scene.gradient && (m < 64 || m < scene.gradient->rows)) return true;
        if (d != 3 && any_wider(scene.back, m, false)) return true;
    }
    if (any_wider(scene.water, m, true)) return true;
    if (d > 4 && scene.debris) {
        for (const debris::DebrisFrame& f : scene.debris->frames)
            if (!f.frame.pixels.empty() && (f.frame.width > m || f.frame.height > m)) return true;
    }
    return false;
}

// Lowers the detail level one step at a time until the rest fits, and leaves the lower level in
// the scene. If only the debris is too large, level 5 becomes 4.
bool fit_scene_to_texture_limit(ThemeScene& scene, std::uint64_t m) {
    const std::uint32_t chosen = scene.visual_detail_level;
    while (scene_exceeds_texture_limit(scene, m)) {
        // Level 0 still checks the water, so it can fail too. The chosen level is then put back,
        // and the return comes before the unsigned level could wrap below zero.
        if (scene.visual_detail_level == 0) {
            scene.visual_detail_level = chosen;
            return false;
        }
        --scene.visual_detail_level;
    }
    return true;
}

// Success may still have changed the scene, since fitting can lower its detail level.
std::expected<void, std::string> check_scene_textures(const ui::Context& ctx, ThemeScene& scene) {
    if (!fit_scene_to_texture_limit(scene, ctx.max_texture_side()))
        return std::unexpected(std::string(kTextureLimitText));
    return {};
}

// Works on a copy, so the caller's list keeps its textures. The copy loses the texture, the shaded
// pixels and the device image, but keeps the other atlas data.
std::vector<sprites::Sprite> release_scene_textures(const std::vector<sprites::Sprite>& list) {
    std::vector<sprites::Sprite> copy = list;
    for (sprites::Sprite& s : copy)
        for (sprites::Atlas& a : s.atlases) {
            a.texture.clear();  // frees the texture only when the copy held its last handle
            a.shaded_rgba.reset();
            a.device_image.reset();
        }
    return copy;
}

// The value is carried out of the callback through a local, which is empty when no preview has
// been stored.
std::optional<GirderPreviewCache> cached_girder_preview(const ui::Context& ctx) {
    std::optional<GirderPreviewCache> out;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        out = values.get_value<GirderPreviewCache>(ui::Id::from_text(kGirderPreviewKey));
    });
    return out;
}

void store_girder_preview(const ui::Context& ctx, GirderPreviewCache cache) {
    ctx.with_typed_values(
        [&](ui::TypedValues& values) { values.insert_value(ui::Id::from_text(kGirderPreviewKey), std::move(cache)); });
}

// Reuses the cached texture only if key, width and height all match; the same key at another size
// uploads again and replaces the entry. The size is read first because the image is moved into the
// upload.
ui::TextureHandle girder_preview_texture(const ui::Context& ctx, std::uint64_t key, ui::ColorImage image) {
    const auto width = static_cast<std::uint32_t>(image.size.width);
    const auto height = static_cast<std::uint32_t>(image.size.height);
    if (auto cached = cached_girder_preview(ctx);
        cached && cached->key == key && cached->width == width && cached->height == height)
        return cached->handle;
    ui::TextureHandle handle = upload_presentation_texture(ctx, kGirderPreviewName, std::move(image), kSharpSampling);
    store_girder_preview(ctx, GirderPreviewCache{handle, key, width, height});
    return handle;
}

}  // namespace kx::client::hotseat_match::presentation
