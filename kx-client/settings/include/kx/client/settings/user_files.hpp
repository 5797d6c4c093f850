// Removing named entries of the user storage folder, for the resets. Only
// the listed names are touched, each as an entry of the folder itself: a
// symbolic link is removed as a link and never followed, and a folder's
// contents are removed through its own descriptor, so nothing outside the
// storage folder can be reached through a link planted inside it.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kx::client::desktop {

// The number of names removed; a name that does not exist is skipped, and the
// first failure stops the run with "Could not remove " + the joined path +
// ": " + the system's error. Only single names are taken: one with a
// separator, ".", ".." or nothing fails before anything is removed. The
// folder must lie outside the original data.
[[nodiscard]] std::expected<std::size_t, std::string> remove_user_files(const std::filesystem::path& folder,
                                                                        std::span<const std::string_view> names,
                                                                        std::span<const std::filesystem::path> roots);

}  // namespace kx::client::desktop
