// A variation of the terrain family rendered again: its image put into the
// family's slot and its preview uploaded as the slot's thumbnail, then the
// family refresh goes on with the next slot. On any failure the refresh in
// progress is dropped whole; the caller keeps the terrain adopted before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/terrain/mono_image.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::desktop {

inline constexpr std::size_t kFamilySlots = 5;  // the centre terrain and its four variations
inline constexpr std::uint32_t kThumbnailWidth = 160;
inline constexpr std::uint32_t kThumbnailHeight = 58;

inline constexpr std::string_view kVariationNotProduced = "A refreshed variation did not produce its thumbnail.";
inline constexpr std::string_view kVariationNoPreview = "A refreshed variation has no preview image.";
inline constexpr std::string_view kThumbnailUnshowable = "This display cannot show a refreshed terrain thumbnail.";

// What a variation's job ended with: a produced terrain's one-bit image.
struct RefreshedVariation {
    bool produced = false;
    std::vector<std::uint8_t> bits;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// The variation's preview: unmultiplied RGBA, four bytes a pixel.
struct ThumbnailPreview {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The family refresh in progress: the five slots' thumbnails and images,
// its generation and the slots still to render from `position` on.
struct TerrainFamilyRefresh {
    std::array<std::optional<ui::TextureHandle>, kFamilySlots> thumbnails;
    std::array<terrain::SharedMonoImage, kFamilySlots> images;
    std::uint64_t generation = 0;
    std::vector<std::uint8_t> slots;
    std::uint64_t position = 0;
};

using FamilyRefreshResult = std::expected<std::unique_ptr<TerrainFamilyRefresh>, std::string>;

// The family refresh's next step from the state it is handed back.
FamilyRefreshResult terrain_family_refresh(std::unique_ptr<TerrainFamilyRefresh> state, std::uint64_t continuation);

// `slot` lies in 0..4. The thumbnail is named "terrain-refresh-{generation}-{slot}".
[[nodiscard]] FamilyRefreshResult refresh_terrain_thumbnail(const RefreshedVariation& variation,
                                                            const std::optional<ThumbnailPreview>& preview,
                                                            std::unique_ptr<TerrainFamilyRefresh> state,
                                                            std::size_t slot, const ui::Context& ctx,
                                                            std::uint64_t continuation);

}  // namespace kx::client::desktop
