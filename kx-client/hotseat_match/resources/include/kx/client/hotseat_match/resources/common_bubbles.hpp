// The four water bubbles of a terrain's water archive, checked into the match
// sprites (ids 666 to 669) with the profile each was found under. All four
// pass or nothing is stored.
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

[[nodiscard]] std::expected<void, std::string> read_common_bubbles(
    PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded = std::nullopt);

}  // namespace kx::client::hotseat_match::resources
