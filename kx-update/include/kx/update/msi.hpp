// The Windows installer, which only the Windows release runs.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kx::update::msi {

inline constexpr std::string_view kNotWindows = "Only the Windows release updates through an installer.";

// Starts the saved installer; outside Windows it only refuses.
[[nodiscard]] std::expected<void, std::string> run_installer(const std::filesystem::path& installer);

}  // namespace kx::update::msi
