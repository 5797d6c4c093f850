// The play-setup profile: what the local setup page saves of its applied
// setup (the data folder, the chosen original files and their sources, the
// seed, the notes, the page's own choices, the team selection and the four
// applied files themselves) and restores in a later run. It is stored as one
// binary file, "setup-profile.kx", in the user storage folder; older versions
// are read and upgraded in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::shell {
class Shell;
}

namespace kx::client::profile_store {

inline constexpr std::string_view kProfileFileName = "setup-profile.kx";
inline constexpr std::string_view kProfileMagic{"KXSETUP\0", 8};
inline constexpr std::uint32_t kProfileVersion = 3;
inline constexpr std::size_t kProfileMaxBytes = 1'048'576;
inline constexpr std::size_t kProfileStoredFilesMaxBytes = 1'048'576;  // the four optional files together
inline constexpr std::size_t kProfilePathMaxBytes = 4'096;
inline constexpr std::size_t kProfileNotesMaxBytes = 2'048;
inline constexpr std::size_t kProfileNotesMaxCharacters = 512;
inline constexpr std::size_t kProfileShortTextMaxBytes = 255;
inline constexpr std::size_t kProfileSeedMaxBytes = 10;
inline constexpr std::size_t kProfileAssetPaths = 6;
inline constexpr std::size_t kProfileTeamSlots = 6;

inline constexpr std::string_view kInvalidFieldsText = "Saved setup has invalid or oversized profile fields.";
inline constexpr std::string_view kTeamsWithoutPoolText = "Saved setup selects teams without a stored team pool.";
inline constexpr std::string_view kNoProfileText = "No saved setup profile was found.";
inline constexpr std::string_view kMigratedText = "Older setup migrated in memory. Save to commit the current format.";

using StoredFile = std::optional<std::vector<std::uint8_t>>;

struct UserProfile {
    std::string data_folder;  // absolute
    // Further original files chosen on the setup page; the fourth holds at
    // most 255 bytes.
    std::array<std::string, kProfileAssetPaths> asset_paths;
    // Where the four applied files came from, as asset paths.
    std::string game_setup_source;
    std::string team_pool_source;
    std::string option_scheme_source;
    std::string weapon_scheme_source;
    std::string seed;  // empty, or an unsigned 32-bit decimal number
    std::string notes;
    std::string extra_text;       // a further name of the setup
    std::uint8_t setup_mode = 0;  // 0 through 3
    std::uint16_t scale = 100;    // hundredths, 100 through 200
    std::array<std::uint8_t, 9> choices{0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::array<std::int32_t, kProfileTeamSlots> team_selection{-1, -1, -1, -1, -1, -1};
    StoredFile team_pool;
    StoredFile option_scheme;
    StoredFile weapon_scheme;
    StoredFile game_setup;
    // Read from a version 1 file, which stores none of the four files.
    bool migrated = false;

    // The file's bytes; a profile that could not be restored is refused.
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> encode(const UserProfile& profile);
    [[nodiscard]] static std::expected<UserProfile, std::string> decode(std::span<const std::uint8_t> bytes);
    // The field check, then `prepare_shell`.
    [[nodiscard]] static std::expected<void, std::string> validate(const UserProfile& profile);
    // A fresh shell in the hotseat setup with the profile applied.
    [[nodiscard]] static std::expected<shell::Shell, std::string> prepare_shell(const UserProfile& profile);
    // The bounds and forms of every field, without the imports.
    [[nodiscard]] static std::expected<void, std::string> check_fields(const UserProfile& profile);

    friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

}  // namespace kx::client::profile_store
