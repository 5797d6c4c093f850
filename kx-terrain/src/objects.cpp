// Cell classification, object descriptors and the sliding placement.
#include "kx/terrain/objects.hpp"

#include <algorithm>
#include <limits>

#include "kx/base/expected.hpp"
#include "kx/terrain/outline.hpp"
#include "kx/terrain/paint.hpp"

namespace kx::terrain {

// Views the landscape as a grid of 8 by 8 pixel cells and stamps objects into it where the grid
// allows. Each object is first reduced to a descriptor of per-cell demands; place_objects then
// draws an object and a start cell from the lcg state, and try_place_object slides from there
// until the demands match. A placement updates pixels and cells together, so later objects are
// tested against earlier ones. The cells must be classified from the pixels before the first test.
std::uint8_t classify_block(const IndexedPlane& plane, std::int64_t cx, std::int64_t cy) {
    std::uint32_t count = 0;
    // Pixels outside the plane are skipped, not counted as ground, so a block that hangs over the
    // edge is partial at best. In an image 12 pixels wide, a block of the second column has at
    // most 32 pixels to count.
    for (std::int64_t y = cy * 8; y < cy * 8 + 8; ++y) {
        if (y < 0 || y >= plane.height) continue;
        for (std::int64_t x = cx * 8; x < cx * 8 + 8; ++x)
            if (x >= 0 && x < plane.width &&
                plane.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) != 0)
                ++count;
    }
    return count == 0 ? kCellEmpty : count == 64 ? kCellFull : kCellPartial;
}

// The range is half open and clamped to the grid, so a rectangle that overhangs it is accepted. A
// stop at a checkpoint leaves the rows above already updated.
[[nodiscard]] TerrainStatus classify_cells(Cells& cells, const IndexedPlane& landscape, std::int32_t x0,
                                           std::int32_t y0, std::int32_t x1, std::int32_t y1, JobContext& job) {
    for (std::int32_t y = std::max(y0, 0); y < std::min(y1, kCellRows); ++y) {
        KX_TRY(job.checkpoint());
        for (std::int32_t x = std::max(x0, 0); x < std::min(x1, kCellColumns); ++x)
            cells.set(x, y, classify_block(landscape, x, y));
    }
    return {};
}

namespace objects {

// The result keeps a pointer to the object, which must outlive it. Cell demands are 0 for empty
// ground only, 1 for any content and 2 for full ground only, as descriptor_fits reads them.
ObjectDescriptor descriptor(const Object& object) {
    ObjectDescriptor d;
    d.object = &object;
    d.columns = (object.image.width + 7) / 8;
    d.rows = (object.image.height + 7) / 8;
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(d.columns * d.rows));
    for (std::int32_t r = 0; r < d.rows; ++r)
        for (std::int32_t c = 0; c < d.columns; ++c) blocks[r * d.columns + c] = classify_block(object.image, c, r);
    d.cells.resize(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) d.cells[i] = blocks[i] == kCellEmpty ? 1 : 0;

    // For 20 columns by 12 rows attached at the left, e is 32, so the nonempty cells of 2 anchor
    // layers must sit in solid ground and 4 slack layers may overlap ground freely. room holds
    // back the last layer: an object one cell deep gets neither.
    const std::int32_t e = d.columns + d.rows;
    const bool horizontal = object.side <= kSideRight;
    const std::int32_t depth = horizontal ? d.columns : d.rows;
    const std::int32_t room = std::max(depth - 1, 0);
    const std::int32_t anchor = std::min(std::max(e >> 4, 1), room);
    const std::int32_t slack = std::min(std::max(e >> 3, 1), room - anchor);

    // Layer `layer` counted inward from the attachment side.
    const auto cell_of_layer = [&](std::int32_t layer, std::int32_t along) -> std::size_t {
        std::int32_t c = 0, r = 0;
        switch (object.side) {
            case kSideLeft: c = layer, r = along; break;
            case kSideRight: c = d.columns - 1 - layer, r = along; break;
            case kSideUp: c = along, r = layer; break;
            default: c = along, r = d.rows - 1 - layer; break;
        }
        return static_cast<std::size_t>(r * d.columns + c);
    };
    const std::int32_t breadth = horizontal ? d.rows : d.columns;
    for (std::int32_t layer = 0; layer < anchor + slack; ++layer)
        for (std::int32_t along = 0; along < breadth; ++along) {
            const std::size_t i = cell_of_layer(layer, along);
            d.cells[i] = layer < anchor ? (blocks[i] == kCellEmpty ? 1 : 2) : 1;
        }
    return d;
}

}  // namespace objects

std::vector<ObjectDescriptor> object_descriptors(const std::vector<Object>& objects) {
    std::vector<ObjectDescriptor> out;
    out.reserve(objects.size());
    for (const Object& o : objects) out.push_back(objects::descriptor(o));
    return out;
}

bool descriptor_fits(const Cells& cells, const ObjectDescriptor& d, std::int32_t x, std::int32_t y) {
    for (std::int32_t r = 0; r < d.rows; ++r)
        for (std::int32_t c = 0; c < d.columns; ++c) {
            const std::uint8_t f = d.cells[static_cast<std::size_t>(r * d.columns + c)];
            const std::uint8_t g = cells.at(std::int64_t{x} + c, std::int64_t{y} + r);
            // Reserved and blocked cells fail even where the demand is 1, so an object's empty
            // cells can't cover them either.
            if (g == kCellReserved || g >= kCellBlocked) return false;
            if (f == 0 && g != kCellEmpty) return false;
            if (f == 2 && g != kCellFull) return false;
        }
    return true;
}

// False means the object slid off the grid without a match and nothing was changed; an error means
// a failed blit or a stop.
[[nodiscard]] std::expected<bool, TerrainError> try_place_object(IndexedPlane& landscape, Masks masks, Cells& cells,
                                                                 const ObjectDescriptor& d, std::int32_t x,
                                                                 std::int32_t y, std::uint8_t side, JobContext& job) {
    const Object& object = *d.object;
    while (x >= 0 && y >= 0 && x + d.columns <= kCellColumns && y + d.rows <= kCellRows) {
        if (descriptor_fits(cells, d, x, y)) {
            if (object.overwrite != 0) {
                if (auto s = paint::blit(landscape, object.image, 8 * x, 8 * y, false); !s)
                    return std::unexpected(s.error());
            } else {
                paint::blit_into_empty(landscape, object.image, 8 * x, 8 * y);
            }
            if (object.collision) paint::blit_mono(masks.collision, object.image, 8 * x, 8 * y);
            if (object.material) paint::blit_mono(masks.material, object.image, 8 * x, 8 * y);
            // A reserving object claims its whole bounding box, empty cells included, so
            // descriptor_fits turns down later objects there. Otherwise the cells are read back
            // from the new pixels, and the object can serve as ground for the next one.
            if (object.reserve_cells) {
                for (std::int32_t r = 0; r < d.rows; ++r)
                    for (std::int32_t c = 0; c < d.columns; ++c) cells.set(x + c, y + r, kCellReserved);
            } else {
                if (auto s = classify_cells(cells, landscape, x, y, x + d.columns, y + d.rows, job); !s)
                    return std::unexpected(s.error());
            }
            return true;
        }
        KX_TRY(job.checkpoint());
        switch (side) {
            case kSideLeft: --x; break;
            case kSideRight: ++x; break;
            case kSideUp: --y; break;
            default: ++y; break;
        }
    }
    return false;
}

// Spreads the weights over 0 to 65536 as half-open ranges: weights 1 and 3 give 0 to 16384 and
// 16384 to 65536. One range's end and the next one's begin come from the same quotient, so
// rounding leaves no gap. A zero total is refused before it becomes a divisor.
[[nodiscard]] std::expected<std::vector<SelectionRange>, TerrainError> selection_ranges(
    const std::vector<Object>& objects) {
    std::int64_t sum = 0;
    for (const Object& o : objects) sum += o.weight;
    const std::int64_t total = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));  // a 32-bit sum
    if (total == 0) return std::unexpected(TerrainError::CoordinateRange);
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::vector<SelectionRange> ranges;
    std::int64_t c = 0;
    for (const Object& o : objects) {
        const SelectionRange r{c * 65536 / total, (c + o.weight) * 65536 / total};
        if (r.begin < kMin || r.begin > kMax || r.end < kMin || r.end > kMax)
            return std::unexpected(TerrainError::CoordinateRange);
        ranges.push_back(r);
        c += o.weight;
    }
    return ranges;
}

// The factor is about 0.32 in 19 fraction bits: 100 gives 32, 50 gives 16 and 4 gives 1.
std::uint32_t placement_target(std::uint32_t amount) {
    if (amount < 4) return 0;
    return std::max<std::uint32_t>((amount * 167776u) >> 19, 1u);
}

// An amount below 4 or an empty list returns before state and cells are touched, so the cells may
// still be unclassified afterwards.
[[nodiscard]] TerrainStatus place_objects(IndexedPlane& landscape, Masks masks, Cells& cells,
                                          const std::vector<Object>& objects, std::uint32_t amount,
                                          std::uint32_t& state, JobContext& job) {
    if (amount < 4 || objects.empty()) return {};
    auto ranges = selection_ranges(objects);
    if (!ranges) return std::unexpected(ranges.error());
    const std::uint32_t target = placement_target(amount);

    const std::vector<ObjectDescriptor> descriptors = object_descriptors(objects);
    KX_TRY(classify_cells(cells, landscape, 0, 0, kCellColumns, kCellRows, job));

    for (std::uint32_t n = 0; n < target; ++n) {
        KX_TRY(job.checkpoint());
        state = lcg_step(state);
        const std::int64_t pick = state & 0xFFFFu;
        std::size_t chosen = 0;
        for (std::size_t i = 0; i < ranges->size(); ++i)
            if (pick >= (*ranges)[i].begin && pick < (*ranges)[i].end) {
                chosen = i;
                break;
            }
        const ObjectDescriptor& d = descriptors[chosen];
        // Each attempt spends two lcg steps whatever its outcome, so the number of failures shifts
        // all later draws. After 16 failures the object is given up and still counts towards
        // target.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::uint32_t s1 = lcg_step(state);
            state = s1;
            const auto x =
                static_cast<std::int32_t>((s1 & 0xFFFFu) % static_cast<std::uint32_t>(kCellColumns - d.columns));
            state = lcg_step(s1);
            const auto y =
                static_cast<std::int32_t>((state & 0xFFFFu) % static_cast<std::uint32_t>(kCellRows - d.rows));
            auto placed = try_place_object(landscape, masks, cells, d, x, y, d.object->side, job);
            if (!placed) return std::unexpected(placed.error());
            if (*placed) break;
            // The second try restarts at the same cell with the lowest bit of side flipped; the
            // descriptor, and with it the anchor side, stays the same.
            placed = try_place_object(landscape, masks, cells, d, x, y, d.object->side ^ 1, job);
            if (!placed) return std::unexpected(placed.error());
            if (*placed) break;
        }
    }
    return {};
}

}  // namespace kx::terrain
