// The checks a loaded theme must pass before anything is painted with it.
#include "kx/terrain/theme.hpp"

#include <array>
#include <limits>

namespace kx::terrain {
namespace {

bool valid_image(const IndexedPlane& p) {
    // The product is formed in std::size_t so that a narrower type cannot wrap before the limit is
    // compared.
    return p.width != 0 && p.height != 0 && std::size_t{p.width} * p.height <= kThemeImageMaxPixels && p.consistent();
}

}  // namespace

// The first failed check decides the error, so the order of the checks decides which code a theme
// with several faults gets.
TerrainStatus Theme::validate() const {
    if (objects.size() > kThemeMaxObjects) return std::unexpected(TerrainError::UnsupportedTheme);
    const std::array<const IndexedPlane*, 6> fixed = {&land_texture, &soil,   &grass,
                                                      &bridge_left,  &bridge, &bridge_right};
    for (const IndexedPlane* p : fixed)
        if (!valid_image(*p)) return std::unexpected(TerrainError::InvalidImage);
    for (const Object& o : objects)
        if (!valid_image(o.image)) return std::unexpected(TerrainError::InvalidImage);
    if (land_texture.width != 256 || land_texture.height != 256 || grass.width < 128)
        return std::unexpected(TerrainError::UnsupportedTheme);
    std::int64_t weights = 0;
    for (const Object& o : objects) {
        // The 64-bit sum is tested after each addition: weights of 2147483647 and 1 fail at the
        // second object. A sum of zero passes here and is refused later by selection_ranges.
        weights += o.weight;
        if (o.side > kSideDown || o.weight < 0 || o.image.width > kObjectMaxWidth ||
            o.image.height > kObjectMaxHeight || weights > std::numeric_limits<std::int32_t>::max())
            return std::unexpected(TerrainError::ObjectSettings);
    }
    // Images that each keep to the pixel limit can still be too large together.
    std::size_t bytes = 0;
    for (const IndexedPlane* p : fixed) bytes += p->pixels.size();
    for (const Object& o : objects) bytes += o.image.pixels.size();
    if (bytes > kThemeMaxPixelBytes) return std::unexpected(TerrainError::UnsupportedTheme);
    return {};
}

}  // namespace kx::terrain
