// "play-setup-v1.conf": the last hotseat battle setup the user chose (teams,
// kelbo counts, wins, the two schemes and the terrain), kept so that the next
// run starts from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/preferences/preferences.hpp"
#include "kx/client/terrain_editor/terrain_settings.hpp"

namespace kx::client::desktop {

inline constexpr std::size_t kSetupTeamLimit = 6;
inline constexpr std::uint8_t kKelboCountLimit = 8;
inline constexpr std::size_t kSchemeByteLimit = 8192;
inline constexpr std::size_t kPlaySetupLimit = 32768;  // bytes of the whole record

struct SavedScheme {
    std::vector<std::uint8_t> bytes;  // exactly as the game's scheme file holds it
    std::optional<std::string> file;  // the original scheme file it came from
    bool operator==(const SavedScheme&) const = default;
};

struct SetupTerrain {
    terrain_editor::TerrainSettings settings;
    std::optional<std::uint8_t> preference;  // 0, 1 or 2 when present
    bool operator==(const SetupTerrain&) const = default;
};

struct BattleSetup {
    std::vector<std::uint64_t> teams;  // team identities, never 0
    std::array<std::uint8_t, 6> kelbo_counts{};
    std::uint8_t wins = 1;
    std::optional<SavedScheme> options;
    std::optional<SavedScheme> weapons;
    std::optional<SetupTerrain> terrain;
    bool operator==(const BattleSetup&) const = default;
};

[[nodiscard]] PreferenceResult<std::string> save_play_setup(const BattleSetup& setup);

// 1 through 255 bytes, no LF, CR or comma, and a valid asset path.
[[nodiscard]] PreferenceResult<void> check_play_setup_file_name(std::string_view name);

[[nodiscard]] PreferenceResult<BattleSetup> decode_play_setup(std::span<const std::uint8_t> bytes);

// Reads and decodes the record file: nothing when it is absent.
[[nodiscard]] PreferenceResult<std::optional<BattleSetup>> read_play_setup(const UserFileLocation& at);

}  // namespace kx::client::desktop
