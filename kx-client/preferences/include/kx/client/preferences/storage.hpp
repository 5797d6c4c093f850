// The user storage folder and the file layer under the preference records:
// where the folder is, checked locations for one record file each, bounded
// reads, atomic writes that leave a newer version's file alone, and the check
// that user files stay outside the original game data. Every failure is a
// finished sentence naming the file, for callers to show unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/base/display.hpp"

namespace kx::client::desktop {

// One static description per record file.
struct UserFileSpec {
    std::string_view file_name;
    std::string_view signature;
    std::string_view label;  // starts with a capital
    std::string_view noun;   // "preferences", "record" or "settings"
    std::uint64_t bound;     // largest accepted size in bytes
};

inline constexpr UserFileSpec kWindowFile{"window-v1.conf", "tarvold-window", "Window", "preferences", 96};
inline constexpr UserFileSpec kMenuFile{"menu-v1.conf", "tarvold-menu", "Menu", "preferences", 128};
inline constexpr UserFileSpec kComfortFile{"comfort-v1.conf", "kx-comfort", "Comfort", "preferences", 128};
inline constexpr UserFileSpec kDisplayFile{"display-v1.conf", "kx-display", "Display", "preferences", 96};
inline constexpr UserFileSpec kPlaySetupFile{"play-setup-v1.conf", "tarvold-play-setup", "Battle setup", "record",
                                             32768};
inline constexpr UserFileSpec kMultiplayerFile{"multiplayer-v1.conf", "kx-multiplayer", "Multiplayer", "settings", 192};
inline constexpr UserFileSpec kMultiplayerServersFile{"multiplayer-servers-v1.conf", "kx-multiplayer-servers",
                                                      "Multiplayer servers", "settings", 256};
inline constexpr UserFileSpec kDataFolderFile{"data-folder-v1.conf", "tarvold-data-folder", "Game-data folder",
                                              "record", 16420};

struct StorageError {
    enum class Kind {
        NoHome,              // no absolute home folder
        UnboundedFolder,     // the folder path is not a bounded absolute path
        FolderRefused,       // the folder is a symbolic link or not a folder
        DestinationRefused,  // the file is a symbolic link or not a regular file
        NonRegular,          // the opened file is not a regular file
        TooLarge,
        Newer,  // a newer version wrote the file
        NoFreeSlot,
        System,  // an operating-system call failed
        InsideGameData,
    };
    Kind kind;
    std::string text;

    const std::string& to_string() const { return text; }
};

// "tarvold" under $XDG_DATA_HOME (or ~/.local/share); the older "davove2" beside
// it is used in place while "tarvold" does not exist. Creates nothing.
[[nodiscard]] std::expected<std::filesystem::path, StorageError> user_storage_dir();
// The same rule over given variable values (absent = unset).
[[nodiscard]] std::expected<std::filesystem::path, StorageError> user_storage_dir_from(
    std::optional<std::string_view> home, std::optional<std::string_view> data_home);

// "crash-last.log" in the user storage folder, when there is one.
std::optional<std::filesystem::path> crash_log_path();

// A checked location of one record file in the storage folder.
class UserFileLocation {
public:
    const std::filesystem::path& folder() const { return folder_; }
    const UserFileSpec& spec() const { return *spec_; }
    std::filesystem::path path() const { return folder_ / spec_->file_name; }
    // The format version this program writes.
    std::uint32_t version() const { return version_; }
    // The same location for a record whose current format is `version`, so the
    // newer-version guard keeps files only a later program wrote.
    UserFileLocation with_version(std::uint32_t version) const {
        UserFileLocation at = *this;
        at.version_ = version;
        return at;
    }

private:
    friend std::expected<UserFileLocation, StorageError> user_storage_file(std::filesystem::path, const UserFileSpec&);
    UserFileLocation(std::filesystem::path folder, const UserFileSpec& spec)
        : folder_(std::move(folder)), spec_(&spec) {}
    std::filesystem::path folder_;
    const UserFileSpec* spec_;
    std::uint32_t version_ = 1;
};

[[nodiscard]] std::expected<UserFileLocation, StorageError> user_storage_file(std::filesystem::path folder,
                                                                              const UserFileSpec& spec);

// Absent file: nullopt. Otherwise at most bound + 1 bytes (a file that grew
// while being read); symbolic links and non-regular files are refused.
[[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, StorageError> read_user_file(
    const UserFileLocation& at);

// Replaces the file atomically, creating missing folders. The previous file
// stays when anything fails, and a file a newer version wrote is never replaced.
[[nodiscard]] std::expected<void, StorageError> write_user_file(const UserFileLocation& at,
                                                                std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<void, StorageError> write_user_file(const UserFileLocation& at, std::string_view text);

// The path's canonical form, where the names at its end that do not exist yet
// are appended unchanged to the canonical form of the part that does; nothing
// is created.
[[nodiscard]] std::expected<std::filesystem::path, StorageError> resolve_user_config_path(
    const std::filesystem::path& path);

// From the cursor on, the canonical form of the first listed folder that
// resolves; absent and unresolvable entries are passed over. The cursor stays
// behind the entry returned; none when the list is exhausted.
std::optional<std::filesystem::path> first_resolvable_root(std::span<const std::optional<std::filesystem::path>> roots,
                                                           std::size_t& cursor);

// Refuses a path that resolves to a place inside one of the game-data roots.
[[nodiscard]] std::expected<void, StorageError> check_outside_game_data(const std::filesystem::path& path,
                                                                        std::span<const std::filesystem::path> roots);

// What stands at a user file's path, looked at without following a link.
enum class UserPathKind : std::uint8_t { Absent, Present, WrongKind };
// `directory` selects the kind expected (false: a regular file). A symbolic
// link is the wrong kind whatever it points to; a missing parent folder
// counts as absent. The error is the system's error number.
[[nodiscard]] std::expected<UserPathKind, int> check_user_path_kind(const std::filesystem::path& path, bool directory);
// The same for `name` inside the open folder `folder`.
[[nodiscard]] std::expected<UserPathKind, int> check_user_path_kind_at(int folder, const char* name, bool directory);

// "{} (os error {})" with the system's description of the error number.
std::string system_error_text(int error);

}  // namespace kx::client::desktop

template <>
inline constexpr bool kx::base::enable_display<kx::client::desktop::StorageError> = true;
