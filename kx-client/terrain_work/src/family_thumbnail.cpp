// The refreshed variation's thumbnail for the terrain family refresh.
#include "kx/client/terrain_work/family_thumbnail.hpp"

#include <fmt/format.h>

#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::desktop {

namespace {

std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

// The byte count must match four bytes per pixel as well as the fixed dimensions, because the
// conversion to a picture relies on both agreeing. The display's texture limit has to cover width
// and height separately.
bool showable(const ThumbnailPreview& preview, const ui::Context& ctx) {
    if (preview.width != kThumbnailWidth || preview.height != kThumbnailHeight) return false;
    if (preview.rgba.size() != std::size_t{kThumbnailWidth} * kThumbnailHeight * 4) return false;
    const std::uint64_t side = ctx.max_texture_side();
    return side >= kThumbnailWidth && side >= kThumbnailHeight;
}

}  // namespace

// The family's chooser continues the refresh; until it owns the state the
// refresh ends with the slot just filled.
FamilyRefreshResult terrain_family_refresh(std::unique_ptr<TerrainFamilyRefresh> state, std::uint64_t) {
    return state;
}

// Takes the state by value, so a refusal at any step destroys it along with the slots filled
// earlier. The monochrome image is stored before the preview is examined, but a missing or
// unshowable preview still discards both.
FamilyRefreshResult refresh_terrain_thumbnail(const RefreshedVariation& variation,
                                              const std::optional<ThumbnailPreview>& preview,
                                              std::unique_ptr<TerrainFamilyRefresh> state, std::size_t slot,
                                              const ui::Context& ctx, std::uint64_t continuation) {
    // Returning without the state releases the refresh whole.
    if (!variation.produced || state == nullptr || slot >= kFamilySlots) return refuse(kVariationNotProduced);
    // A bitmap that cannot be built from the given dimensions and bits is reported with the same
    // text as a variation that was not produced.
    auto image = terrain::MonoImage::create(variation.width, variation.height, variation.bits);
    if (!image) return refuse(kVariationNotProduced);
    state->images[slot] = std::make_shared<const terrain::MonoImage>(std::move(*image));
    if (!preview) return refuse(kVariationNoPreview);
    if (!showable(*preview, ctx)) return refuse(kThumbnailUnshowable);
    ui::ColorImage picture = ui::ColorImage::from_rgba_unmultiplied({kThumbnailWidth, kThumbnailHeight}, preview->rgba);
    // Generation and slot together name the texture: generation 7, slot 2 gives
    // "terrain-refresh-7-2".
    state->thumbnails[slot] = menu::upload_texture_image(ctx, fmt::format("terrain-refresh-{}-{}", state->generation, slot),
                                                         std::move(picture), menu::kMenuImageOptions);
    // Advances only once the slot holds both its image and its thumbnail.
    ++state->position;
    return terrain_family_refresh(std::move(state), continuation);
}

}  // namespace kx::client::desktop
