// Shelf packing of decoded frames into the scene atlas.
#include "kx/client/match_scene/scene_atlas.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

namespace kx::client::match_scene {
namespace {

using AtlasKind = SceneAtlasError::Kind;

struct Cell {
    std::uint32_t x = 0, y = 0;
};
struct Packing {
    std::vector<Cell> cells;
    std::uint32_t width = 0, height = 0;
};

// The cells of `sizes` on shelves no wider than `limit`, or none when they do
// not fit the atlas bounds.
std::optional<Packing> pack(std::span<const std::pair<std::uint32_t, std::uint32_t>> sizes, std::uint32_t limit) {
    Packing p;
    std::uint32_t x = 0, shelf_top = 0, shelf_height = 0;
    for (const auto& [w, h] : sizes) {
        if (x > 0 && x + w > limit) {
            shelf_top += shelf_height;
            x = 0;
            shelf_height = 0;
        }
        if (shelf_top + h > kAtlasMaxSide) return std::nullopt;
        p.cells.push_back({x, shelf_top});
        x += w;
        shelf_height = std::max(shelf_height, h);
        p.width = std::max(p.width, x);
    }
    p.height = shelf_top + shelf_height;
    if (std::uint64_t{p.width} * p.height * 4 > kAtlasMaxBytes) return std::nullopt;
    return p;
}

// Whether every pixel's alpha is 0 or 255: one pass with no early exit,
// four pixels a step.
bool binary_alpha(std::span<const std::uint8_t> rgba) {
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    constexpr unsigned kShift = std::endian::native == std::endian::little ? 24 : 0;
    Lanes odd{};
    std::size_t i = 0;
    for (; i + 16 <= rgba.size(); i += 16) {
        Lanes pixels;
        std::memcpy(&pixels, rgba.data() + i, 16);
        odd |= (((pixels >> kShift) & 0xFF) + 1) & 0xFE;  // 0 for 0 and for 255 alone
    }
    std::uint32_t rest = odd[0] | odd[1] | odd[2] | odd[3];
    for (i += 3; i < rgba.size(); i += 4) rest |= (rgba[i] + 1u) & 0xFEu;
    return rest == 0;
}

}  // namespace

std::string SceneAtlasError::to_string() const {
    switch (kind) {
        case AtlasKind::FrameCount: return "Scene atlas needs between one and eighteen decoded frames.";
        case AtlasKind::InvalidFrame: return "Scene atlas frame dimensions or RGBA bytes are invalid.";
        case AtlasKind::Capacity: return "Scene atlas exceeds its bounded padded texture capacity.";
        case AtlasKind::Reserve: return "Could not reserve the retained scene atlas.";
    }
    return {};
}

namespace {

// from_frames; without `with_pixels`, the frames' pixels are neither
// checked nor copied.
std::expected<SceneAtlas, SceneAtlasError> build_atlas(std::span<const sprite_preview::SpritePreview* const> frames,
                                                       bool with_pixels) {
    if (frames.empty() || frames.size() > kAtlasMaxFrames)
        return std::unexpected(SceneAtlasError{AtlasKind::FrameCount});
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    std::uint32_t widest = 0;
    for (const sprite_preview::SpritePreview* f : frames) {
        const std::uint32_t w = f->width, h = f->height;
        if (w == 0 || h == 0 || w != f->frame_width || h != f->frame_height ||
            (with_pixels && (f->pixels.size() != std::size_t{w} * h * 4 || !binary_alpha(f->pixels))))
            return std::unexpected(SceneAtlasError{AtlasKind::InvalidFrame});
        if (w > kAtlasMaxSide - 2 || h > kAtlasMaxSide - 2)
            return std::unexpected(SceneAtlasError{AtlasKind::Capacity});
        cells.emplace_back(w + 2, h + 2);
        widest = std::max(widest, w + 2);
    }

    // Candidates: the widest cell, the next power of two above it, then
    // doubling, all capped at the largest side.
    std::vector<std::uint32_t> candidates{widest};
    std::uint32_t power = 1;
    while (power <= widest && power < kAtlasMaxSide) power *= 2;
    if (power != widest) candidates.push_back(std::min(power, kAtlasMaxSide));
    while (candidates.back() < kAtlasMaxSide) candidates.push_back(std::min(candidates.back() * 2, kAtlasMaxSide));
    std::optional<Packing> best;
    for (std::uint32_t limit : candidates) {
        auto p = pack(cells, limit);
        if (p && (!best || std::uint64_t{p->width} * p->height < std::uint64_t{best->width} * best->height))
            best = std::move(p);
    }
    if (!best) return std::unexpected(SceneAtlasError{AtlasKind::Capacity});

    SceneAtlas atlas;
    try {
        atlas.pixels.assign(std::size_t{best->width} * best->height * 4, 0);
        atlas.frames.reserve(frames.size());
    } catch (const std::bad_alloc&) {
        return std::unexpected(SceneAtlasError{AtlasKind::Reserve});
    }
    atlas.width = static_cast<std::uint16_t>(best->width);
    atlas.height = static_cast<std::uint16_t>(best->height);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const sprite_preview::SpritePreview& f = *frames[k];
        const Cell cell = best->cells[k];
        const std::size_t w = f.width, h = f.height;
        // Each row of the cell: the frame's nearest row, its edge pixels
        // repeated once on either side.
        for (std::size_t j = 0; with_pixels && j < h + 2; ++j) {
            const std::uint8_t* from = f.pixels.data() + 4 * w * std::clamp<std::size_t>(j, 1, h) - 4 * w;
            std::uint8_t* to = atlas.pixels.data() + 4 * ((cell.y + j) * best->width + cell.x);
            std::copy_n(from, 4, to);
            std::copy_n(from, 4 * w, to + 4);
            std::copy_n(from + 4 * (w - 1), 4, to + 4 * (w + 1));
        }
        atlas.frames.push_back(
            {cell.x + 1, cell.y + 1, f.phase, f.center_x, f.center_y, f.frame_index, f.frame_count, f.width, f.height});
    }
    return atlas;
}

}  // namespace

std::expected<SceneAtlas, SceneAtlasError> SceneAtlas::from_frames(
    std::span<const sprite_preview::SpritePreview* const> frames) {
    return build_atlas(frames, true);
}

std::expected<SceneAtlas, SceneAtlasError> SceneAtlas::place_frames(
    std::span<const sprite_preview::SpritePreview* const> frames) {
    return build_atlas(frames, false);
}

}  // namespace kx::client::match_scene
