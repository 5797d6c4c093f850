// What the terrain jobs of the source worker are handed beside the folder
// index: the user-terrain import request, the adoption request and the match
// preparation's resource reader that adoption runs.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/source/inspection.hpp"

namespace kx::assets {
class AssetSource;
}

namespace kx::client::source {

inline constexpr std::uint64_t kAdoptionLandscapeBytes = 16'777'216;
inline constexpr std::string_view kAdoptionTooLargeText = "Terrain adoption exceeds the bounded landscape limit.";

struct TerrainAdoptionRequest {
    std::string landscape_path;  // "UserTerrain/Selected.lnd" from the desktop
    std::string resource_path;   // the setup's selected terrain resource
    std::shared_ptr<const std::vector<std::uint8_t>> landscape;
    std::uint64_t request = 0;
};

// Match preparation's reading of everything a match takes from the original
// data for one landscape; the result is the prepared resources (a
// `PreparedMatchResources`), owned on the heap, or their error text. Tests
// put a recording reader in its place.
class MatchResourceServices {
public:
    virtual ~MatchResourceServices() = default;
    [[nodiscard]] virtual std::expected<OwnedPayload, std::string> load_match_resources(
        const assets::AssetSource& source, std::string_view landscape_path, std::string_view resource_path,
        std::span<const std::uint8_t> landscape);
};

}  // namespace kx::client::source
