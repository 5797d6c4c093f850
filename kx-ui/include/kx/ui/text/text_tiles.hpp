// Text shapes as tiles for the GPU: the visible part of a text's pixel
// bounds is cut into tiles of at most 512 × 512 pixels, each rasterised with
// a one-pixel apron (so linear filtering at a seam reads the neighbour's
// pixels), cached between frames, and drawn as a white-tinted textured
// rectangle. Tiles unused for more than 600 frames are dropped with their
// textures. The renderer supplies the texture operations.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kx/ui/text/text_raster.hpp"

namespace kx::ui {

inline constexpr std::int64_t kTextTileSide = 512;
inline constexpr std::uint64_t kTextTileMaxAge = 600;

struct PixelScissor {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct TextTileQuad {
    std::uint64_t tile = 0;  // texture number
    Rect rect;               // points
    Rect uv;
};

class TextTiles {
public:
    using Install = std::function<void(std::uint64_t tile, const ColorImage& image)>;
    using Remove = std::function<void(std::uint64_t tile)>;

    TextTiles(OutlineResolver resolver, Install install, Remove remove);

    // Appends the quads of one text shape; rasterises and installs missing tiles.
    void draw(const Shape::Text& text, PixelScissor scissor, float pixels_per_point, std::uint64_t frame,
              std::vector<TextTileQuad>& out);
    // Drops tiles last used more than 600 frames before `frame`.
    void evict(std::uint64_t frame);

    const TextTileCache& cache() const { return cache_; }
    std::uint64_t next_tile() const { return next_tile_; }

private:
    std::optional<std::uint64_t> tile_for(const Shape::Text& text, float p, const PixelRect& tile,
                                          const PixelRect& apron, std::uint64_t frame);

    OutlineResolver resolver_;
    Install install_;
    Remove remove_;
    TextTileCache cache_;
    std::uint64_t next_tile_ = 0;
};

// The drawing position of a text: snapped to whole device pixels when every
// section uses an original bitmap face.
Pos2 snapped_text_position(const Galley& galley, Pos2 pos, float pixels_per_point);

}  // namespace kx::ui
