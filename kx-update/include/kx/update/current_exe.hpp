// The path of the running executable, as the system reports it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kx::update {

// "Could not find the running client: {}" with the system's text on failure.
[[nodiscard]] std::expected<std::filesystem::path, std::string> current_exe();

}  // namespace kx::update
