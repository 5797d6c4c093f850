/*
 * Draws text as raster tiles cut on a fixed grid over the galley's own pixels. For each grid cell
 * the scissor touches, draw asks tile_for for a tile number and appends one textured quad.
 * tile_for answers from the cache, or rasterises the text, makes room, installs the image and
 * records it under its key. The key leaves out the text's position, so a galley that merely moves
 * keeps its tiles. Both draw and evict take the frame number by which the cache judges age, so
 * callers must pass them the same counter.
 */
#include "kx/ui/text/text_tiles.hpp"

#include <cmath>

namespace kx::ui {
namespace {

// std::isnormal turns away zero, subnormals, NaN and infinity, so later code can divide by the
// value.
bool positive_normal(float v) { return std::isnormal(v) && v > 0.0f; }

// One section with another kind of font, or a size outside 1 to 512, makes the whole galley count
// as not bitmap; so does a galley without a job or sections.
bool all_bitmap(const Galley& g) {
    if (!g.job || g.job->sections.empty()) return false;
    for (const LayoutSection& s : g.job->sections) {
        const FontId& f = s.format.font_id;
        // The size test is written as a negated range so that NaN fails it too.
        if (f.family.kind() != FontFamily::Kind::Name || !parse_bitmap_family(f.family.name()) ||
            !(f.size >= 1.0f && f.size <= 512.0f)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Bitmap text is moved down to a whole pixel: with p = 1.5, x = 2.5 gives 3.75 pixels, floored to
// 3, so x becomes 2.0. The 0.001 keeps a product such as 2.9999, really pixel 3, from dropping to
// 2. Other text keeps its position.
Pos2 snapped_text_position(const Galley& galley, Pos2 pos, float p) {
    if (!positive_normal(p) || !all_bitmap(galley)) return pos;
    return {std::floor(pos.x * p + 0.001f) / p, std::floor(pos.y * p + 0.001f) / p};
}

TextTiles::TextTiles(OutlineResolver resolver, Install install, Remove remove)
    : resolver_(std::move(resolver)), install_(std::move(install)), remove_(std::move(remove)) {}

std::optional<std::uint64_t> TextTiles::tile_for(const Shape::Text& text, float p, const PixelRect& tile,
                                                 const PixelRect& apron, std::uint64_t frame) {
    TextTileKey key;
    key.highlight = text.highlight;
    key.identity = text.galley->identity;
    if (!key.identity) key.owned_identity = owned_galley_identity(*text.galley);
    key.color = text.color;
    key.pixels_per_point = p;
    key.tile = tile;
    key.apron = apron;
    if (auto hit = cache_.find(key, frame)) return hit;

    // Rasterise first: a tile that yields nothing is not recorded, so it
    // must not push other tiles out.
    auto raster = rasterise_text(*text.galley, text.color, text.highlight, p, apron, resolver_);
    if (!raster) return std::nullopt;
    // The cost is taken while the key still owns its identity string, because the insert below
    // moves the key away.
    const std::size_t cost = 4 * raster->image.size.width * raster->image.size.height + key.owned_identity.capacity();
    cache_.make_room(cost, frame, remove_);
    const std::uint64_t number = next_tile_++;
    install_(number, raster->image);
    cache_.insert(std::move(key), number, cost, frame);
    return number;
}

void TextTiles::draw(const Shape::Text& text, PixelScissor s, float p, std::uint64_t frame,
                     std::vector<TextTileQuad>& out) {
    if (!text.galley || !positive_normal(p) || text.galley->rows.empty()) return;
    const Pos2 pos = snapped_text_position(*text.galley, text.pos, p);
    const auto bounds = text_pixel_bounds(*text.galley, p);
    // The finite checks must come before the casts to int64 below, which are undefined for NaN or
    // infinity.
    if (!bounds || !std::isfinite(pos.x) || !std::isfinite(pos.y) || bounds->empty() || s.width == 0 || s.height == 0) {
        return;
    }
    const double px = double{pos.x} * p, py = double{pos.y} * p;
    // The scissor is shifted into galley pixels and rounded outwards, so partly covered pixels
    // count. With s.x = 100, width 50 and px = 90.4, it spans floor(9.6) = 9 to ceil(59.6) = 60.
    const double vl = std::max(static_cast<double>(bounds->left), std::floor(double(s.x) - px));
    const double vt = std::max(static_cast<double>(bounds->top), std::floor(double(s.y) - py));
    const double vr = std::min(static_cast<double>(bounds->right), std::ceil(double(s.x) + double(s.width) - px));
    const double vb = std::min(static_cast<double>(bounds->bottom), std::ceil(double(s.y) + double(s.height) - py));
    if (!(vl < vr) || !(vt < vb)) return;
    const auto l = bounds->left, t = bounds->top;
    const auto c0 = (static_cast<std::int64_t>(vl) - l) / kTextTileSide;
    // The right edge is exclusive, so 1 is taken off before dividing; otherwise an edge exactly on
    // a tile border would pull in the next column.
    const auto c1 = (static_cast<std::int64_t>(vr) - 1 - l) / kTextTileSide;
    const auto r0 = (static_cast<std::int64_t>(vt) - t) / kTextTileSide;
    const auto r1 = (static_cast<std::int64_t>(vb) - 1 - t) / kTextTileSide;
    for (std::int64_t row = r0; row <= r1; ++row) {
        for (std::int64_t col = c0; col <= c1; ++col) {
            PixelRect tile;
            tile.left = l + kTextTileSide * col;
            tile.top = t + kTextTileSide * row;
            tile.right = std::min(tile.left + kTextTileSide, bounds->right);
            tile.bottom = std::min(tile.top + kTextTileSide, bounds->bottom);
            // The image holds one extra pixel on each side, except at the galley's bounds, so
            // filtering at a tile's edge can read its real neighbour.
            const PixelRect apron{std::max(l, tile.left - 1), std::max(t, tile.top - 1),
                                  std::min(tile.right + 1, bounds->right), std::min(tile.bottom + 1, bounds->bottom)};
            const auto number = tile_for(text, p, tile, apron, frame);
            if (!number) continue;
            const auto aw = static_cast<float>(apron.width()), ah = static_cast<float>(apron.height());
            TextTileQuad q;
            q.tile = *number;
            q.rect = {{pos.x + static_cast<float>(tile.left) / p, pos.y + static_cast<float>(tile.top) / p},
                      {pos.x + static_cast<float>(tile.right) / p, pos.y + static_cast<float>(tile.bottom) / p}};
            // The uv leaves the apron out: an 8 pixel tile inside a 10 pixel apron runs from 0.1
            // to 0.9, while one at the left bound starts at 0.
            q.uv = {
                {static_cast<float>(tile.left - apron.left) / aw, static_cast<float>(tile.top - apron.top) / ah},
                {static_cast<float>(tile.right - apron.left) / aw, static_cast<float>(tile.bottom - apron.top) / ah}};
            out.push_back(q);
        }
    }
}

void TextTiles::evict(std::uint64_t frame) { cache_.evict_older_than(frame, kTextTileMaxAge, remove_); }

}  // namespace kx::ui
