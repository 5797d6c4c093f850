// Shelf packing of decoded frames into the scene atlas.
#include "kx/client/match_scene/scene_atlas.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace kx::client::match_scene {
namespace {

using AtlasKind = SceneAtlasError::Kind;

// No member initialisers: build_atlas's arrays of them are written before
// they are read, and clearing them would cost as much as a packing.
struct Cell {
    std::uint32_t x, y;
};
struct Size {
    std::uint32_t width, height;
};
struct Extent {
    std::uint32_t width = 0, height = 0;
};

// The extent of `sizes` on shelves no wider than `limit`, each cell's corner
// written to `cells` when given, or none (an empty extent) when they do not
// fit the atlas bounds or cover at least `area`: the extent only grows as
// cells are added, so a packing that reaches `area` can stop there. A plain
// pair of words rather than an optional, which returns through memory and
// is read back whole right after its flag byte is written.
Extent pack(std::span<const Size> sizes, std::uint32_t limit, Cell* cells, std::uint64_t area = ~std::uint64_t{0}) {
    constexpr Extent kNone{};
    Extent e;
    std::uint32_t x = 0, shelf_top = 0, shelf_height = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const auto [w, h] = sizes[k];
        if (x > 0 && x + w > limit) {
            shelf_top += shelf_height;
            x = 0;
            shelf_height = 0;
        }
        if (shelf_top + h > kAtlasMaxSide) return kNone;
        if (cells) cells[k] = {x, shelf_top};
        x += w;
        shelf_height = std::max(shelf_height, h);
        e.width = std::max(e.width, x);
        if (std::uint64_t{e.width} * (shelf_top + shelf_height) >= area) return kNone;
    }
    e.height = shelf_top + shelf_height;
    if (std::uint64_t{e.width} * e.height * 4 > kAtlasMaxBytes) return kNone;
    return e;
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
    std::array<Size, kAtlasMaxFrames> sizes;
    std::uint32_t widest = 0, row = 0;  // the widest cell, and all cells side by side
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const sprite_preview::SpritePreview* f = frames[k];
        const std::uint32_t w = f->width, h = f->height;
        if (w == 0 || h == 0 || w != f->frame_width || h != f->frame_height ||
            (with_pixels && (f->pixels.size() != std::size_t{w} * h * 4 || !binary_alpha(f->pixels))))
            return std::unexpected(SceneAtlasError{AtlasKind::InvalidFrame});
        if (w > kAtlasMaxSide - 2 || h > kAtlasMaxSide - 2)
            return std::unexpected(SceneAtlasError{AtlasKind::Capacity});
        sizes[k] = {w + 2, h + 2};
        widest = std::max(widest, w + 2);
        row += w + 2;
    }
    const std::span<const Size> cells(sizes.data(), frames.size());

    // Candidates: the widest cell, the next power of two above it, then
    // doubling, all capped at the largest side. Only their extents are
    // compared; the winner's cells are laid out once it is known.
    Extent best;  // none while its width is 0
    std::uint32_t best_limit = 0;
    const auto try_limit = [&](std::uint32_t limit) {
        const std::uint64_t area = best.width != 0 ? std::uint64_t{best.width} * best.height : ~std::uint64_t{0};
        const Extent e = pack(cells, limit, nullptr, area);
        if (e.width != 0 && std::uint64_t{e.width} * e.height < area) {
            best = e;
            best_limit = limit;
        }
    };
    try_limit(widest);
    std::uint32_t power = 1;
    while (power <= widest && power < kAtlasMaxSide) power *= 2;
    std::uint32_t limit = widest;
    if (power != widest) try_limit(limit = std::min(power, kAtlasMaxSide));
    // From a limit that holds every cell on one shelf on, each extent is
    // that shelf's, which cannot win again.
    while (limit < kAtlasMaxSide && limit < row) try_limit(limit = std::min(limit * 2, kAtlasMaxSide));
    if (best.width == 0) return std::unexpected(SceneAtlasError{AtlasKind::Capacity});
    std::array<Cell, kAtlasMaxFrames> placed;
    pack(cells, best_limit, placed.data());

    SceneAtlas atlas;
    try {
        atlas.pixels.resize(std::size_t{best.width} * best.height * 4);
        atlas.frames.reserve(frames.size());
    } catch (const std::bad_alloc&) {
        return std::unexpected(SceneAtlasError{AtlasKind::Reserve});
    }
    atlas.width = static_cast<std::uint16_t>(best.width);
    atlas.height = static_cast<std::uint16_t>(best.height);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const sprite_preview::SpritePreview& f = *frames[k];
        const Cell cell = placed[k];
        const std::size_t w = f.width, h = f.height;
        // Each row of the cell: the frame's nearest row, its edge pixels
        // repeated once on either side.
        for (std::size_t j = 0; with_pixels && j < h + 2; ++j) {
            const std::uint8_t* from = f.pixels.data() + 4 * w * std::clamp<std::size_t>(j, 1, h) - 4 * w;
            std::uint8_t* to = atlas.pixels.data() + 4 * ((cell.y + j) * best.width + cell.x);
            std::copy_n(from, 4, to);
            std::copy_n(from, 4 * w, to + 4);
            std::copy_n(from + 4 * (w - 1), 4, to + 4 * (w + 1));
        }
        atlas.frames.push_back(
            {cell.x + 1, cell.y + 1, f.phase, f.center_x, f.center_y, f.frame_index, f.frame_count, f.width, f.height});
    }
    if (with_pixels) clear_uncovered(atlas, atlas.pixels.data(), 4);
    return atlas;
}

}  // namespace

void clear_uncovered(const SceneAtlas& atlas, std::uint8_t* plane, std::size_t pixel_bytes) {
    const std::size_t row = std::size_t{atlas.width} * pixel_bytes;
    const auto clear = [&](std::size_t x, std::size_t y, std::size_t width, std::size_t height) {
        if (width == 0) return;
        for (std::size_t j = y; j < y + height; ++j)
            std::memset(plane + j * row + x * pixel_bytes, 0, width * pixel_bytes);
    };
    // The cells of a shelf share their top and lie side by side from the
    // left edge; below each cell down to the shelf's foot, and right of its
    // last cell, nothing lies.
    std::size_t top = 0;
    for (std::size_t first = 0; first < atlas.frames.size();) {
        const std::size_t cell_top = atlas.frames[first].y - 1;
        std::size_t last = first, bottom = cell_top;
        for (; last < atlas.frames.size() && atlas.frames[last].y - 1 == cell_top; ++last)
            bottom = std::max<std::size_t>(bottom, cell_top + atlas.frames[last].frame_height + 2);
        clear(0, top, atlas.width, cell_top - top);
        std::size_t right = 0;
        for (std::size_t k = first; k < last; ++k) {
            const AtlasFrame& f = atlas.frames[k];
            const std::size_t foot = cell_top + f.frame_height + 2;
            clear(f.x - 1, foot, std::size_t{f.frame_width} + 2, bottom - foot);
            right = std::max<std::size_t>(right, f.x + f.frame_width + 1);
        }
        clear(right, cell_top, atlas.width - right, bottom - cell_top);
        top = bottom;
        first = last;
    }
    clear(0, top, atlas.width, atlas.height - top);
}

std::expected<SceneAtlas, SceneAtlasError> SceneAtlas::from_frames(
    std::span<const sprite_preview::SpritePreview* const> frames) {
    return build_atlas(frames, true);
}

std::expected<SceneAtlas, SceneAtlasError> SceneAtlas::place_frames(
    std::span<const sprite_preview::SpritePreview* const> frames) {
    return build_atlas(frames, false);
}

}  // namespace kx::client::match_scene
