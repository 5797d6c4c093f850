// The sprites some weapons need beyond their launch poses: a strike's
// carrier, payload and exhaust with its footprint and flames, the fragments
// and theme copies of the Vovu Didu and the Duzaz Ozudaz, the placed
// explosives' theme copies with the check that their action poses animate,
// and the back poses of the weapon poses a match holds.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"

namespace kx::client::hotseat_match::resources {

// What the strike reads depend on: the strike kind (0 to 7), the carrier
// variant, and the profile's payload and fire words as the weapon check
// settled them.
struct StrikeResourceProfile {
    std::uint8_t kind = 0;
    std::uint32_t carrier_variant = 0;
    std::int32_t payload = 0;  // 5 asks for the strike footprint
    std::int32_t fire = 0;     // non-zero: the strike burns (variants 0 and 1)
};
inline constexpr std::int32_t kStrikeFootprintPayload = 5;
inline constexpr FootprintCut kStrikeCut{371, 9, 472, 27, 418, 3};

// The prepared resources, the reads and the request's paths every operation
// works on; `preloaded` is the landscape's bytes when the caller holds them.
struct WeaponResourceContext {
    PreparedMatchResources& resources;
    const assets::AssetSource& reads;
    std::string_view sprite_archive;
    std::string_view terrain_path;
    std::optional<std::span<const std::uint8_t>> preloaded;
};

[[nodiscard]] std::expected<void, std::string> read_strike_resources(const WeaponResourceContext& context,
                                                                     const StrikeResourceProfile& profile);
// Slots 38 and 48; every other slot reads nothing.
[[nodiscard]] std::expected<void, std::string> read_special_weapon_resources(const WeaponResourceContext& context,
                                                                             std::uint8_t slot);
// Slots 17, 18 and 34.
[[nodiscard]] std::expected<void, std::string> check_placed_action_poses(const PreparedMatchResources& resources,
                                                                         std::uint8_t slot);
[[nodiscard]] std::expected<void, std::string> read_placed_explosive_theme_sprites(const WeaponResourceContext& context,
                                                                                   std::uint8_t slot);
[[nodiscard]] std::expected<void, std::string> read_back_pose_sprites(const WeaponResourceContext& context);

// Weapon pose → back pose.
struct BackPosePair {
    std::uint32_t weapon;
    std::uint32_t back;
    std::uint8_t marker;  // 0 for the first 23 pairs, 1 for the rest
};
std::span<const BackPosePair> back_pose_pairs();

}  // namespace kx::client::hotseat_match::resources
