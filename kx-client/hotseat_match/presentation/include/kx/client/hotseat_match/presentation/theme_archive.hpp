// Helpers for reading a match's theme art out of its archives on the
// preparation worker: the member lookup by the archive's 10-bit name hash,
// the scene colour of an image row, the gradient's first-column colours, and
// the joining of an error with its context.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/image.hpp"

namespace kx::client::hotseat_match::presentation {

namespace colors {

// A colour from an image's own palette, or a global palette index resolved
// later through the palette sidecar.
struct GlobalIndex {
    std::uint8_t index = 0;
    friend bool operator==(const GlobalIndex&, const GlobalIndex&) = default;
};
using ScenePixelColor = std::variant<Rgb, GlobalIndex>;

}  // namespace colors

inline constexpr std::size_t kGradientMaxColors = 20;

struct GradientColors {
    std::vector<colors::ScenePixelColor> colors;  // distinct, in order of first appearance
    colors::ScenePixelColor first;                // row 0's
};

// The first entry whose hash, length and name (ignoring ASCII case) match.
[[nodiscard]] std::expected<formats::ArchiveEntry, std::string> theme_member(
    std::span<const formats::ArchiveEntry> entries, std::string_view label, std::string_view name);

[[nodiscard]] std::expected<colors::ScenePixelColor, std::string> scene_row_color(const formats::ImageRecord& image,
                                                                                  std::uint32_t row);
[[nodiscard]] std::expected<GradientColors, std::string> gradient_first_column_colors(
    const formats::ImageRecord& gradient);

// "context: detail".
[[nodiscard]] std::string join_error_detail(std::string_view context, std::string&& detail);

}  // namespace kx::client::hotseat_match::presentation
