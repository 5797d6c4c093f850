// Fuzz target: LND landscapes taken as match terrain, with everything a
// preparation derives from them: archive paths, placement keys and the owned
// terrain with its borders.
#include "kx/client/terrain_source/terrain_source.hpp"

#include <cstddef>
#include <cstdint>

#include "kx/base/check.hpp"

using namespace kx::client::terrain_source;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto source = TerrainSource::parse(bytes);
    if (!source) {
        (void)source.error().to_string();
        KX_CHECK(check_landscape_file(bytes).has_value(), "a refused landscape has a text");
        return 0;
    }
    KX_CHECK(source->byte_length() == source->row_stride() * source->height(), "the mask covers every row");
    if (auto paths = source->archive_paths()) {
        KX_CHECK(paths->first.text().ends_with("/Level.dir") || paths->first.text() == "Level.dir", "level archive");
    } else {
        (void)paths.error().to_string();
    }
    const PlacementKeys keys = source->placement_keys();
    KX_CHECK(keys.count <= PlacementKeys::kCapacity, "placement keys fit their table");
    OwnedTerrain terrain = std::move(*source).into_owned();
    const auto interior = terrain.prepare_borders(size % 2 == 0);
    KX_CHECK(interior.x0 <= interior.x1 && interior.y0 <= interior.y1, "the interior is a rectangle");
    return 0;
}
