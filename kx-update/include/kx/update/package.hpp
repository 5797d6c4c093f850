// A Linux system package handed to the system's package tool, started with
// administrator rights through pkexec, and its outcome as one sentence.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/update/install.hpp"

namespace kx::update::package {

inline constexpr std::string_view kNoTool = "No system package tool with pkexec was found.";
inline constexpr std::string_view kCancelled = "The password prompt was cancelled, so nothing was installed.";
inline constexpr std::string_view kRefused =
    "The system did not allow the install: the password was refused or no password prompt could be shown.";
inline constexpr std::size_t kErrorReadLimit = 65'536;  // of the tool's error output
inline constexpr std::size_t kReasonLimit = 200;        // characters of its first line

// Where tools are looked for, in order.
std::vector<std::filesystem::path> system_tool_folders();

// The first `name` in the folders that is a regular file (a link to one counts).
std::optional<std::filesystem::path> find_tool(std::string_view name,
                                               std::span<const std::filesystem::path> folders = system_tool_folders());

// pkexec with the first tool of the kind found: apt-get, then dpkg, for a
// deb; dnf, zypper, then rpm for an rpm.
[[nodiscard]] std::expected<void, std::string> install_package(
    PackageKind kind, const std::filesystem::path& package,
    std::span<const std::filesystem::path> folders = system_tool_folders());

// The reason an unknown failure gives: the first line of the error output
// that is not blank, trimmed and cut to 200 characters.
std::string failure_reason(std::string_view error_output);

}  // namespace kx::update::package
