// The terrain's water archive as the preparation reads it: its path from the
// cached resolution or from the landscape, then the bounded read and the
// parse through the archive cache. Texts name the caller's label.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"

namespace kx::client::hotseat_match::resources {

struct WaterArchive {
    assets::AssetPath path;
    SharedDirectory directory;
};

[[nodiscard]] std::expected<WaterArchive, std::string> read_water_archive(
    PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded, std::string_view label);

}  // namespace kx::client::hotseat_match::resources
