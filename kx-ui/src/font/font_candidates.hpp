// Where the original frontend's fonts are looked for on this platform. The
// original looks only in fixed macOS folders; on Linux the candidates come
// from fontconfig first and then from the Debian font folders, and every
// check runs on each candidate unchanged. Files under the user's home folder
// are left out, as the user's own font folders are on macOS.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace kx::ui::font_files {

inline constexpr std::uint32_t kMaxCandidateWalkEntries = 19'999;
inline constexpr std::uint32_t kMaxCandidateWalkDepth = 4;

// Files whose name equals one of `file_names` (ASCII case ignored), or, when
// `family` is not empty, that fontconfig lists for that family. Each path at
// most once, fontconfig's first.
std::vector<std::filesystem::path> font_candidates(std::string_view family,
                                                   std::span<const std::string_view> file_names);

// The same search over explicit folders only (no fontconfig), for tests.
std::vector<std::filesystem::path> font_candidates_in(std::span<const std::filesystem::path> folders,
                                                      std::span<const std::string_view> file_names);

}  // namespace kx::ui::font_files
