// The files of saved action replays: ".kxreplay" files, each the bytes of
// one replay log, in a folder the caller names. Names and folders are
// checked before anything is touched, a save replaces its file atomically
// (a reader sees the old file or the whole new one), the listing comes
// newest first, and a load is bounded. The bytes are interpreted only to
// tell a whole replay from a torn one in a temporary that a killed save left
// behind. Every failure is one sentence the page shows as it stands.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/atomic_file.hpp"

namespace kx::client::action_replay::storage {

inline constexpr std::string_view kReplayExtension = ".kxreplay";
inline constexpr std::size_t kMaxStemCharacters = 64;
inline constexpr std::size_t kMaxFileNameBytes = kMaxStemCharacters + kReplayExtension.size();  // 73
inline constexpr std::size_t kMaxReplayBytes = 4'194'304;
inline constexpr std::uint32_t kTemporarySlots = 32;
inline constexpr std::size_t kListedEntryLimit = 4'096;
inline constexpr std::size_t kListedNameLimit = 256;

inline constexpr std::string_view kNameCharacters =
    "Replay file name must use only ASCII letters, digits, '-' or '_'.";
inline constexpr std::string_view kRefusesNonDirectories = "Replay storage refuses symlinks and non-directory paths.";
inline constexpr std::string_view kRefusesNonRegular = "Replay storage refuses symlinks and non-regular files.";
inline constexpr std::string_view kNoFreeSlot = "Replay storage has no free temporary slot; retry shortly.";

// "Replay file exceeds the 4194304 byte size limit."
std::string size_limit_text();

[[nodiscard]] std::expected<void, std::string> validate_replay_stem(std::string_view stem);
[[nodiscard]] std::expected<void, std::string> check_replay_file_name(std::string_view name);
// Whether the folder exists; with `create` a missing one is made with its parents.
[[nodiscard]] std::expected<bool, std::string> prepare_replay_directory(const std::filesystem::path& directory,
                                                                        bool create);
// An absent path or a regular file is accepted; a link or anything else is not.
[[nodiscard]] std::expected<void, std::string> check_replay_target(const std::filesystem::path& path);

// A temporary file created new beside its target, open for writing; closed
// when dropped (the file itself stays until it is renamed or removed).
using TemporaryReplayFile = base::TemporaryFile;
// "." + the target's name + ".tmp." + the first free slot of 32 (a stale
// leftover is reclaimed, see base::create_temporary_file).
[[nodiscard]] std::expected<TemporaryReplayFile, std::string> create_temporary_replay_file(
    const std::filesystem::path& target);

// Temporaries that a save killed between its first byte and its rename left
// behind in the folder: one whose bytes are a whole replay log becomes the
// file it was to be (kept and listed); a torn one is removed once it has been
// untouched for base::kStaleSlotSeconds. A temporary some writer still holds
// locked is left alone. A whole one whose file exists meanwhile never
// replaces it: it is removed when it holds that file's bytes, else kept as
// "STEM-2.kxreplay" (or the next free number).
// Best effort: what cannot be read or moved stays for a later listing.
void recover_replay_temporaries(const std::filesystem::path& directory);

// The saved file's path.
[[nodiscard]] std::expected<std::filesystem::path, std::string> save_replay(const std::filesystem::path& directory,
                                                                            std::string_view stem,
                                                                            std::span<const std::uint8_t> bytes);
// The replay files, newest first, at most 256; none when the folder does not exist.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> list_replays(
    const std::filesystem::path& directory);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> load_replay_bytes(
    const std::filesystem::path& directory, std::string_view file_name);

// One listed file: its name and modification time (none when unknown).
struct ListedReplay {
    std::string name;
    std::optional<std::pair<std::int64_t, std::int64_t>> modified;  // seconds, nanoseconds
};
// Newest first, unknown times last; equal times by name, descending.
void order_listed_replays(std::vector<ListedReplay>& entries);

namespace detail {
// The load with a step run between the checks and the read, so that a test
// can change the file there.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> load_replay_bytes(
    const std::filesystem::path& directory, std::string_view file_name, const std::function<void(int fd)>& checked);
}  // namespace detail

}  // namespace kx::client::action_replay::storage
