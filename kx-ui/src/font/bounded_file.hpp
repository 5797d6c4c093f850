// Reads a whole font file with its size bound enforced before and while
// reading: a regular file (symbolic links followed only to a regular file),
// at most `max_bytes` long, of which at most max_bytes + 1 are ever read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kx::ui::font_files {

// The size of the regular file at the path, or none.
std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path);
std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace kx::ui::font_files
