// The few operations through which the presentation makes, replaces and
// drops its GPU textures: the terrain texture "match-terrain", one texture
// per sprite atlas, the scene layers and the cached girder preview. They are
// the UI toolkit's managed textures: an upload only queues the image, and
// the renderer uploads it at the frame's end, so all of this runs on the main
// thread while dropping a handle is safe anywhere. Also here: the terrain's
// sampling rule, the texture-size check of a frame, and the stripped copy of
// a sprite list that a later presentation reuses.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/presentation/sprites.hpp"
#include "kx/client/hotseat_match/presentation/texture_slot.hpp"
#include "kx/client/hotseat_match/presentation/theme_scene.hpp"
#include "kx/ui/paint/color.hpp"

namespace kx::ui {
class Context;
}
namespace kx::client::viewer {
struct ViewerCamera;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kTerrainTextureName = "match-terrain";
inline constexpr std::string_view kGirderPreviewName = "normal-original-girder-preview";
inline constexpr std::string_view kGirderPreviewKey = "normal-current-girder-bank-cell";
inline constexpr std::string_view kTextureLimitText = "The graphics device cannot display this match's textures.";

inline constexpr ui::TextureOptions kSharpSampling = ui::TextureOptions::nearest();
inline constexpr ui::TextureOptions kSmoothSampling = ui::TextureOptions::linear();

// A new managed texture holding `image`, queued for the renderer; each
// upload takes the next identity whatever its name.
ui::TextureHandle upload_presentation_texture(const ui::Context& ctx, std::string_view name, ui::ImageData image,
                                              ui::TextureOptions options);
// The whole image of a texture replaced; its identity and name stay.
void update_presentation_texture(const ui::TextureHandle& handle, std::shared_ptr<const ui::IndexedImage> image,
                                 ui::TextureOptions options);
void replace_texture(const ui::TextureHandle& handle, ui::ColorImage image, ui::TextureOptions options);

// Sharp for a whole-number pixel scale of the camera, smooth otherwise.
ui::TextureOptions terrain_sampling(const viewer::ViewerCamera& camera);

struct TerrainTextureRequest {
    std::uint16_t width = 0, height = 0;
    const ui::IndexedImage* indexed = nullptr;  // the terrain's indexed image, when it has one
    std::span<const std::uint8_t> rgba;         // the terrain picture otherwise
    const viewer::ViewerCamera* camera = nullptr;
};
// Fills an empty slot; a filled slot is left alone (the palette refresh
// keeps its image in step).
void refresh_terrain_texture(const ui::Context& ctx, TextureSlot& slot, const TerrainTextureRequest& request);
// The colour of the terrain's first pixel; the picture is never empty here.
ui::Color32 terrain_first_pixel(const ui::IndexedImage* indexed, std::span<const std::uint8_t> rgba);

// Whether any texture the scene draws at its visual detail level is larger
// than the device's largest side.
bool scene_exceeds_texture_limit(const ThemeScene& scene, std::uint64_t max_side);
// Lowers the scene's detail level, one level at a time, until what it draws
// fits the device's largest side. False when not even the lowest level
// fits; the level is then left as it was.
[[nodiscard]] bool fit_scene_to_texture_limit(ThemeScene& scene, std::uint64_t max_side);
// The same against the device's largest side as the context reports it:
// the frame's failure text when no level of the scene can be shown.
[[nodiscard]] std::expected<void, std::string> check_scene_textures(const ui::Context& ctx, ThemeScene& scene);

// A copy of the list for a later presentation: pixel stores and palette
// images shared, every texture handle, shaded copy and device image dropped,
// so that presentation's first frame makes its own textures.
std::vector<sprites::Sprite> release_scene_textures(const std::vector<sprites::Sprite>& sprites);

// The girder preview texture kept in the UI memory between frames.
struct GirderPreviewCache {
    ui::TextureHandle handle;
    std::uint64_t key = 0;
    std::uint32_t width = 0, height = 0;
};
std::optional<GirderPreviewCache> cached_girder_preview(const ui::Context& ctx);
void store_girder_preview(const ui::Context& ctx, GirderPreviewCache cache);
// The cached texture when key and size match, else a new upload stored in
// the cache in place of the earlier one.
ui::TextureHandle girder_preview_texture(const ui::Context& ctx, std::uint64_t key, ui::ColorImage image);

}  // namespace kx::client::hotseat_match::presentation
