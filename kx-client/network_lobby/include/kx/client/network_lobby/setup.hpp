// The host's Setup as it travels to every joiner before a network match,
// encoded as "KXSU" version 2 with its SHA-256 digest: the team pool and the
// six team slots, the option and weapon schemes, the game choices, the nine
// match option bytes, the seed, and the identities of the two original files
// the match needs (the landscape and the sprite archive), plus, for a terrain
// of the terrain editor, the recipe a joiner rebuilds it from. Original files
// never travel: the Setup names them by relative path and digest, and every
// joiner reads and checks its own copy.
//
// Every failure is one user-facing text; no operation changes its input, so
// a caller that gets one keeps its previous Setup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/network_lobby/terrain.hpp"

namespace kx::assets {
class AssetSource;
}
namespace kx::client::shell {
class Shell;
}
namespace kx::client::hotseat_match::preparation {
struct PreparedHotseatStart;
}

namespace kx::client::network_lobby {

inline constexpr std::size_t kSetupLimit = 1'048'576;
inline constexpr std::uint16_t kSetupVersion = 2;
inline constexpr std::size_t kSetupPathMaxBytes = 260;
inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFF;
inline constexpr std::size_t kSetupSlots = 6;
inline constexpr std::size_t kTeamRecordBytes = 412;

inline constexpr std::string_view kSetupVersionText = "The host's Setup format is from a different game version.";
inline constexpr std::string_view kSetupTooLargeText = "The Setup is too large to share.";
inline constexpr std::string_view kSetupPathText = "Setup asset path is empty or too long.";
inline constexpr std::string_view kApplyTerrainText = "Apply a terrain in the terrain editor first.";
inline constexpr std::string_view kTeamsWithoutPoolText = "The host's Setup selects teams without a team pool.";
inline constexpr std::string_view kWrongRecordSizeText = "A team record has the wrong size.";
inline constexpr std::string_view kUnnamedTeamText = "An offered team has no name.";

// What preparing a match from a checked setup left: its immutable start and
// what kind of match it is. The network match marks it as its own.
struct PreparedWorld {
    enum Kind : std::uint8_t { kLocal = 0, kNetwork = 1, kMission = 2 };
    std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart> start;
    std::uint8_t kind = kLocal;
};

// One entry per team of a merged Setup, in pool order: a team of the host's
// own Setup, or one a joiner entered.
struct Reservation {
    enum Kind : std::uint32_t { kNone = 0, kEntered = 1 };
    std::uint32_t kind = kNone;
    std::uint32_t peer = 0;  // the entering peer; no meaning for kNone
    friend bool operator==(const Reservation&, const Reservation&) = default;
};

// Teams a joiner offers: whole original team records.
struct TeamOffer {
    std::uint32_t peer = 0;
    std::vector<std::vector<std::uint8_t>> records;
};

struct NetworkSetup;
struct MergedSetup;

// What the host's Setup is built from: the setup shell, the game data, the
// terrain source's two paths, the nine option bytes, the seed drawn in case
// the shell has none entered, the applied terrain of the terrain editor, and
// the GAME configuration record.
struct HostSetupInputs {
    const shell::Shell& shell;
    const assets::AssetSource& source;
    std::string_view landscape_path;
    std::string_view sprite_archive_path;
    hotseat_match::configuration::SupportedMatchOptions options;
    std::uint32_t fallback_seed = 0;
    const terrain_editor::TerrainDocument* document = nullptr;
    std::optional<std::span<const std::uint8_t>> game_choices;
};

struct NetworkSetup {
    SetupAsset landscape;       // "UserTerrain/Selected.lnd": the editor's terrain, as a recipe
    SetupAsset sprite_archive;  // the sprite archive the terrain source names
    std::optional<std::vector<std::uint8_t>> team_pool;      // 412-byte records end to end
    std::optional<std::vector<std::uint8_t>> option_scheme;  // "OPTFILE" record
    std::optional<std::vector<std::uint8_t>> weapon_scheme;
    std::optional<std::vector<std::uint8_t>> game_choices;  // GAME configuration record
    std::optional<TerrainRecipe> terrain_recipe;            // exactly with the editor's path
    std::array<std::uint32_t, kSetupSlots> team_slots{kEmptySlot, kEmptySlot, kEmptySlot,
                                                      kEmptySlot, kEmptySlot, kEmptySlot};
    std::uint32_t seed = 0;
    bool seed_entered = false;  // typed by the host; else drawn for this Setup
    hotseat_match::configuration::SupportedMatchOptions options;

    friend bool operator==(const NetworkSetup&, const NetworkSetup&) = default;

    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode() const;
    [[nodiscard]] std::expected<std::array<std::uint8_t, 32>, std::string> digest() const;
    [[nodiscard]] static std::expected<NetworkSetup, std::string> decode(std::span<const std::uint8_t> bytes);

    // Host side: the Setup of the local setup, encoded once to prove it can
    // be shared.
    [[nodiscard]] static std::expected<NetworkSetup, std::string> from_host_with_terrain(const HostSetupInputs& in);
    // Host side: the teams joiners entered appended after the host's own,
    // up to `team_limit` (raised to 2, cut to 6).
    [[nodiscard]] std::expected<MergedSetup, std::string> with_entered_teams(std::span<const TeamOffer> offers,
                                                                             std::size_t team_limit) const;
    // The names of the occupied slots in slot order, each name byte the
    // character of its value, so every machine shows the same names.
    std::vector<std::string> team_names() const;
    // The records of the teams the slots select from the pool, in slot
    // order, or why the pool or a slot cannot give them (no pool is one).
    [[nodiscard]] std::expected<std::vector<std::vector<std::uint8_t>>, std::string> slot_team_records() const;

    // A fresh local-hotseat shell holding the Setup's choices.
    [[nodiscard]] std::expected<shell::Shell, std::string> prepare_shell() const;
    // Checks the Setup against the local game data (rebuilding the editor's
    // terrain), and prepares the match world from it.
    [[nodiscard]] std::expected<PreparedWorld, std::string> prepare_start(const assets::AssetSource& source) const;
};

struct MergedSetup {
    NetworkSetup setup;
    std::vector<Reservation> reservations;
};

}  // namespace kx::client::network_lobby
