// The fade and whiteout of the match picture act on palettes, not on stored
// pixels: each frame compares its two palette levels with the last applied
// ones and, when they changed (or the landscape did), rebuilds the colours
// of the terrain texture and of every sprite atlas. In device-palette mode
// only the palettes of indexed images are rebuilt and the GPU expands them;
// in RGBA mode, for a match without device palette identities, the colours
// are computed here. Every new image is made before anything is stored, so
// a failure leaves the last good images and levels for the next frame.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"

namespace kx::ui {
class Context;
class IndexedImage;
struct IndexedPixels;
}  // namespace kx::ui
namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::presentation {

struct MatchPresentation;

inline constexpr std::string_view kLostRecipientText = "Normal indexed terrain lost its checked recipient.";
inline constexpr std::string_view kNoDeviceMetadataText = "The retained palette texture has no device metadata.";
inline constexpr std::string_view kAtlasExtentText = "Normal atlas palette extent changed.";
inline constexpr std::string_view kAtlasIdentityText = "Normal sprite atlas has no checked device palette identity.";
inline constexpr std::string_view kFallbackExtentText = "Normal fallback terrain has an invalid RGBA extent.";
inline constexpr std::string_view kNoRetainedPaletteText = "Normal terrain has no retained source palette.";
inline constexpr std::string_view kPlaneWidthText =
    "Normal terrain palette requires its admitted1920-wide indexed plane.";
inline constexpr std::uint64_t kTerrainClassBound = 1'336'320;

// The frame's two levels, 16.16 in 0 .. 1.
struct PaletteLevels {
    std::int32_t fade = 0;
    std::int32_t whiteout = 0;
    friend bool operator==(const PaletteLevels&, const PaletteLevels&) = default;
};

// An indexed image over the same pixels (shared) with the palette entries
// recoloured: class 0 kept, class 2 whitened then darkened, others darkened.
[[nodiscard]] std::expected<std::shared_ptr<const ui::IndexedImage>, std::string> device_palette_image(
    const std::shared_ptr<const ui::IndexedPixels>& pixels, const std::vector<environment::PaletteEntry>& palette,
    PaletteLevels levels);

// The darkening the HUD's colours take: a 0x00BBGGRR word under the level.
struct FadeColour {
    std::int32_t level = 0;
    std::uint32_t operator()(std::uint32_t word) const;
};

std::vector<std::uint8_t> remap_indices(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t, 256> table);

// One atlas list of shaded pixels appended to the outer list (RGBA mode).
using AtlasPixels = std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>;
void push_palette_pixels(std::vector<AtlasPixels>& outer, AtlasPixels sprite);

// Whether the terrain and every atlas have device palette identities.
bool device_palette_mode(const MatchPresentation& presentation);
// Whether some atlas has no class plane to shade by.
bool has_unclassed_atlas(const MatchPresentation& presentation);

// Rebuilds what the levels or a landscape change ask for; true when a
// refresh ran. The presentation's landscape-changed flag is an input.
[[nodiscard]] std::expected<bool, std::string> refresh_palettes(MatchPresentation& presentation,
                                                                const engine::MatchCore& core, const ui::Context& ctx,
                                                                PaletteLevels levels);

}  // namespace kx::client::hotseat_match::presentation
