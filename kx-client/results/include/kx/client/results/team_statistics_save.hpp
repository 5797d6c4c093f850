// Writing a decided competition into "teams-v1.kxlib": the file re-read and
// compared with the library the save started from before the write, once
// the temporary slot exists and right before the rename, so that another
// writer in between makes the save fail rather than lose its change.
// `save_team_statistics` (competition_statistics.hpp) drives it on the main thread.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kx::client::profile_store {
class ContentStore;
struct ReplaceError;
}  // namespace kx::client::profile_store

namespace kx::client::team_library {
struct TeamLibrary;
}

namespace kx::client::results {

inline constexpr std::string_view kLibraryChangedDuringSave =
    "The team library changed during competition save. Existing file retained.";

// The file loaded and decoded again equals `baseline` (identity counters,
// digest, and every team's key and record); a vanished file is a change.
[[nodiscard]] std::expected<void, std::string> ensure_team_library_unchanged(
    profile_store::ContentStore& store, const team_library::TeamLibrary& baseline);

// The bytes written through a temporary slot beside the destination and
// renamed over it, with the guard above after the slot is created and again
// (with the regular-file and newer-version checks) before the rename.
[[nodiscard]] std::expected<void, profile_store::ReplaceError> write_team_library_atomic(
    const std::filesystem::path& destination, std::span<const std::uint8_t> bytes, profile_store::ContentStore& store,
    const team_library::TeamLibrary& baseline);

}  // namespace kx::client::results
