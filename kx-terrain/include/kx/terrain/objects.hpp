// Object placement on the coarse cell grid: 240 × 87 cells of 8 × 8 pixels,
// each empty, partial, full or reserved. Each theme object gets a descriptor
// on the same grid saying what the ground must be under it (empty where it is
// drawn, full where it is anchored); an object dropped at a random cell slides
// toward its attachment side until its descriptor fits, then it is painted.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/job.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/terrain_error.hpp"
#include "kx/terrain/theme.hpp"

namespace kx::terrain {

inline constexpr std::int32_t kCellColumns = 240;
inline constexpr std::int32_t kCellRows = 87;

enum : std::uint8_t { kCellEmpty = 0, kCellPartial = 1, kCellFull = 2, kCellReserved = 3, kCellBlocked = 128 };

struct Cells {
    std::vector<std::uint8_t> values = std::vector<std::uint8_t>(kCellColumns * kCellRows, 0);

    static Cells create() { return {}; }
    // Outside the grid reads as 0.
    std::uint8_t at(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= kCellColumns || y >= kCellRows) return 0;
        return values[static_cast<std::size_t>(y * kCellColumns + x)];
    }
    // Writes outside the grid are skipped.
    void set(std::int64_t x, std::int64_t y, std::uint8_t v) {
        if (x < 0 || y < 0 || x >= kCellColumns || y >= kCellRows) return;
        values[static_cast<std::size_t>(y * kCellColumns + x)] = v;
    }
};

// 0, 1 or 2 for the 8 × 8 block at cell (cx, cy); pixels outside count as 0.
std::uint8_t classify_block(const IndexedPlane& plane, std::int64_t cx, std::int64_t cy);

// Re-classifies cells x0 ≤ x < x1, y0 ≤ y < y1 from the landscape.
[[nodiscard]] TerrainStatus classify_cells(Cells& cells, const IndexedPlane& landscape, std::int32_t x0,
                                           std::int32_t y0, std::int32_t x1, std::int32_t y1, JobContext& job);

// Cell values 0 (must be empty), 1 (any), 2 (must be full).
struct ObjectDescriptor {
    std::vector<std::uint8_t> cells;
    const Object* object = nullptr;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

namespace objects {
ObjectDescriptor descriptor(const Object& object);
}  // namespace objects

std::vector<ObjectDescriptor> object_descriptors(const std::vector<Object>& objects);

// Each object's selection range [begin, end) within 0..65536, by weight in
// theme order; code 6 for a zero total or a bound beyond 32 bits.
struct SelectionRange {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    friend bool operator==(const SelectionRange&, const SelectionRange&) = default;
};
[[nodiscard]] std::expected<std::vector<SelectionRange>, TerrainError> selection_ranges(
    const std::vector<Object>& objects);

// How many placements an object amount asks for: (amount × 167776) >> 19, at
// least 1; none below an amount of 4.
std::uint32_t placement_target(std::uint32_t amount);

bool descriptor_fits(const Cells& cells, const ObjectDescriptor& descriptor, std::int32_t x, std::int32_t y);

// What placement draws into besides the landscape.
struct Masks {
    MonoImage& collision;
    MonoImage& material;
};

// Placed (true), not placed (false) or a painting error.
[[nodiscard]] std::expected<bool, TerrainError> try_place_object(IndexedPlane& landscape, Masks masks, Cells& cells,
                                                                 const ObjectDescriptor& descriptor, std::int32_t x,
                                                                 std::int32_t y, std::uint8_t side, JobContext& job);

// Places up to (amount × 167776) >> 19 objects chosen by weight; `state` is the
// object generator, advanced in place.
[[nodiscard]] TerrainStatus place_objects(IndexedPlane& landscape, Masks masks, Cells& cells,
                                          const std::vector<Object>& objects, std::uint32_t amount,
                                          std::uint32_t& state, JobContext& job);

}  // namespace kx::terrain
