// What a match reads after its resources are loaded, and in which order: the
// common scene, which depends on the number of teams only, and the weapon
// resources, which depend on the final weapon list. Every read goes through
// the preparation's reads; a sprite already held is not read again, and the
// cluster landscape is read at most once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/configuration/match_weapon.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/hotseat_match/resources/weapon_resource_sets.hpp"

namespace kx::client::hotseat_match::preparation {

struct ScheduleInputs {
    resources::PreparedMatchResources& resources;
    const assets::AssetSource& reads;
    std::string_view terrain_path;
    std::string_view sprite_archive;
    std::optional<std::span<const std::uint8_t>> preloaded;  // the landscape's bytes when held
};

// `team_count` must be 2 to 6.
[[nodiscard]] std::expected<void, std::string> read_common_scene(const ScheduleInputs& inputs, std::size_t team_count);

// Ends with the terrain's borders, on every side when `force_borders`.
[[nodiscard]] std::expected<void, std::string> read_weapon_resources(
    const ScheduleInputs& inputs, std::span<const configuration::MatchWeapon> weapons, bool force_borders);

// The strike reads' view of a weapon's strike profile.
resources::StrikeResourceProfile strike_resource_profile(const configuration::StrikeProfile& profile);

}  // namespace kx::client::hotseat_match::preparation
