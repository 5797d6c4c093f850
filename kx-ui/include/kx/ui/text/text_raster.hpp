// Text drawn on the processor: a laid-out galley becomes RGBA tiles at the
// window's pixel density. Outline glyphs are rasterised by exact signed-area
// coverage without hinting, at their subpixel position; bitmap glyphs of the
// original faces are drawn pixel for pixel. Curves are flattened into lines
// that stay within 1/8 device pixel of the curve (kCurveTolerance), so the
// coverage of a glyph is the same on every machine.
//
// The tile cache keeps rasterised tiles between frames, bounded to 256 tiles
// and 32 MiB, and drops tiles unused for more than 600 frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/text/font_services.hpp"

namespace kx::ui {

inline constexpr float kCurveTolerance = 0.125f;  // device pixels
inline constexpr std::int64_t kMaxTileSide = 4'096;
inline constexpr std::int64_t kMaxTilePixels = 2'097'152;
inline constexpr std::size_t kMaxCachedTiles = 256;
inline constexpr std::size_t kMaxCachedTileBytes = 33'554'432;

// Whole device pixels relative to the text position; right and bottom exclusive.
struct PixelRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
    constexpr bool empty() const { return left >= right || top >= bottom; }
    constexpr std::int64_t width() const { return right - left; }
    constexpr std::int64_t height() const { return bottom - top; }
    constexpr PixelRect intersect(const PixelRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
};

using TextHighlight = Shape::Highlight;

// The union of the galley's layout and ink rectangles at p, grown by one
// pixel on every side; none when it is not finite or beyond 2^62.
std::optional<PixelRect> text_pixel_bounds(const Galley& galley, float pixels_per_point);

struct RasterTile {
    ColorImage image;  // straight alpha
    PixelRect rect;    // the pixels it holds
    Vec2 size_points;
};

// Rasterises the part `apron` of the text; none for an oversized or empty
// tile, or when a glyph's family has no face.
std::optional<RasterTile> rasterise_text(const Galley& galley, Color32 default_color,
                                         const std::optional<TextHighlight>& highlight, float pixels_per_point,
                                         const PixelRect& apron, const OutlineResolver& resolver);

// Straight-alpha "over" fill of a rectangle given in the text's physical
// pixels into a tile whose top-left pixel is at `origin`.
void fill_tile_rect(ColorImage& tile, std::int64_t origin_x, std::int64_t origin_y, const Rect& rect, Color32 color);

// Blends `color` at `coverage` (0..1) into one straight-alpha pixel, as the
// raster does for every pixel a glyph covers.
void blend_text_pixel(Color32& pixel, Color32 color, float coverage);

// Coverage of a path in a window of device pixels: lines, quadratic and cubic
// curves are accumulated as signed areas, and a running sum gives coverage.
// Parts of the path left or right of the window are folded onto its edges,
// which keeps the coverage inside the window exact.
class CoverageRaster {
public:
    CoverageRaster(std::size_t width, std::size_t height);
    // Clears the window and gives it a new size, keeping the buffer's memory.
    void reset(std::size_t width, std::size_t height);
    void line(Pos2 a, Pos2 b);
    void quad(Pos2 a, Pos2 c, Pos2 b);
    void cubic(Pos2 a, Pos2 c1, Pos2 c2, Pos2 b);
    // Coverage 0..1 row by row.
    std::vector<float> coverage() const;
    // Calls visit(x, y, coverage) for each pixel whose coverage is above 0,
    // row by row: the same values as coverage(), without building them.
    template <class Visit>
    void for_each_covered(Visit&& visit) const {
        for_each_pixel([&visit](std::size_t x, std::size_t y, float c) {
            if (c > 0.0f) visit(x, y, c);
        });
    }
    // Calls visit(x, y, coverage) for every pixel, coverage 0 included, row
    // by row: for a caller whose work per pixel costs less than a branch on
    // the coverage that cannot be foreseen.
    template <class Visit>
    void for_each_pixel(Visit&& visit) const {
        const float* cell = acc_.data();
        float sum = 0.0f + *cell++;
        for (std::size_t y = 0; y < h_; ++y) {
            for (std::size_t x = 0; x < w_; ++x) {
                sum += *cell++;
                visit(x, y, std::min(std::fabs(sum), 1.0f));
            }
            sum += *cell++;  // the two spill cells
            sum += *cell++;
        }
    }
    std::size_t width() const { return w_; }
    std::size_t height() const { return h_; }

private:
    void accumulate(Pos2 a, Pos2 b);
    void accumulate_piece(Pos2 a, Pos2 b);
    std::size_t w_, h_, stride_;
    float wf_, hf_;  // the sizes as every line compares them, converted once a window
    std::vector<float> acc_;
};

struct TextTileKey {
    std::optional<TextHighlight> highlight;
    std::shared_ptr<const std::string> identity;  // the galley's layout identity
    std::string owned_identity;                   // formed from the galley when it has none
    Color32 color;
    float pixels_per_point = 1.0f;
    PixelRect tile;
    PixelRect apron;

    std::string_view identity_bytes() const { return identity ? std::string_view(*identity) : owned_identity; }
    friend bool operator==(const TextTileKey& a, const TextTileKey& b);
};

struct TextTileKeyHash {
    std::size_t operator()(const TextTileKey& k) const;
};

// An identity for a galley without one: its text, sections and geometry.
std::string owned_galley_identity(const Galley& galley);

class TextTileCache {
public:
    struct Entry {
        std::uint64_t tile = 0;  // texture number
        std::uint64_t last_used = 0;
        std::uint64_t insertion = 0;
        std::size_t cost = 0;
    };
    using Remove = std::function<void(std::uint64_t tile)>;

    // A hit refreshes the entry's frame.
    std::optional<std::uint64_t> find(const TextTileKey& key, std::uint64_t frame);
    // Removes entries not used in `frame`, oldest first, until the new cost
    // fits the bounds; entries of this frame stay even when that is not enough.
    void make_room(std::size_t new_cost, std::uint64_t frame, const Remove& remove);
    void insert(TextTileKey key, std::uint64_t tile, std::size_t cost, std::uint64_t frame);
    void remove(const TextTileKey& key, const Remove& remove);
    // Drops every entry last used more than `age` frames before `frame`.
    void evict_older_than(std::uint64_t frame, std::uint64_t age, const Remove& remove);

    std::size_t size() const { return map_.size(); }
    std::size_t total_cost() const { return total_; }

private:
    std::unordered_map<TextTileKey, Entry, TextTileKeyHash> map_;
    std::size_t total_ = 0;
    std::uint64_t insertions_ = 0;
};

}  // namespace kx::ui
