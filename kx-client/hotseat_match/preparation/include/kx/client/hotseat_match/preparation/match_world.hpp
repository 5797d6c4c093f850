// One preparation's match world: the resources (loaded, or the cached copy),
// the option scheme and the friction, the checked setup in runtime team
// order, the weapon list, the reads its teams, weapons and world objects
// need, the turn configuration and the start identity.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/preparation/start_order.hpp"
#include "kx/client/hotseat_match/resources/theme_layers.hpp"

namespace kx::client::hotseat_match::preparation {

inline constexpr std::size_t kSharedRegistryEntries = 256;

// What a mission changes in its match world: its two team sizes and starting
// health values by selected slot (0 the player, 1 the computer), whether the
// player's team starts, and the crate byte of the world-object options.
struct MissionRecord {
    std::array<std::uint8_t, 2> revivo{};
    std::array<std::uint16_t, 2> health{};
    bool player_first = false;
    std::uint8_t world_object_byte = 0;
    friend bool operator==(const MissionRecord&, const MissionRecord&) = default;
};

// A mission's fixed match seed: (mission − 1) × 14,627,238 − 123,456,789, wrapping.
inline std::uint32_t mission_match_seed(std::uint8_t mission) {
    return (static_cast<std::uint32_t>(mission) - 1u) * 14'627'238u - 123'456'789u;
}

struct MatchWorldInputs {
    const configuration::ShellSetupState& shell;
    const configuration::SetupSelection& selection;
    const assets::AssetSource& reads;
    std::string_view terrain_path;
    std::string_view sprite_archive;
    std::optional<StartOrderRequest> request;
    configuration::SupportedMatchOptions options;
    std::uint32_t fallback_seed = 0;
    std::optional<std::span<const std::uint8_t>> preloaded;  // the landscape's bytes when held
    std::uint8_t default_friction = 0;                       // the shell's
    std::optional<MissionRecord> mission{};                  // mission mode when present
};

// The world-object option bytes: option words 23, 24, 25, 27, 4, 5, 31 (0
// for a 131-byte scheme) and 20 × word 26, byte 0 first.
std::uint64_t pack_world_object_options(const formats::RuleConfiguration& rules);

// Every weapon names its physical slot (id 0 is refused), and no id twice.
[[nodiscard]] std::expected<void, std::string> check_weapon_ids(std::span<const configuration::MatchWeapon> weapons);
// The occupied actor slots and the initial world objects share the original
// 256-entry physical registry.
[[nodiscard]] std::expected<void, std::string> check_shared_registry(std::size_t occupied_slots,
                                                                     std::size_t world_objects);
// The match's turns: a nonzero turn time and a previous team below 7.
[[nodiscard]] std::expected<TurnConfiguration, std::string> turn_configuration(
    const configuration::CheckedHotseatSetup& setup);

// With `cached` resources nothing is loaded and the two read passes are
// skipped: the cached copy already holds what they add. The start leaves out
// the resources' cluster-terrain working copy; when `cluster_working_copy` is
// given, the copy is moved there (a cache keeps it, so that a repeated start
// builds its world objects without reading the landscape again).
[[nodiscard]] std::expected<PreparedHotseatStart, std::string> prepare_match_world(
    const MatchWorldInputs& inputs, std::optional<resources::PreparedMatchResources> cached,
    std::optional<resources::ClusterTerrain>* cluster_working_copy = nullptr);

}  // namespace kx::client::hotseat_match::preparation
