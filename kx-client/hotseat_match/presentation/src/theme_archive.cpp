// The theme archive helpers of match preparation.
#include "kx/client/hotseat_match/presentation/theme_archive.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/base/expected.hpp"

namespace kx::client::hotseat_match::presentation {

// The hash and length tests discard most entries cheaply, and the name comparison decides, so a
// hash collision cannot return the wrong member. With duplicates the first in archive order wins.
std::expected<formats::ArchiveEntry, std::string> theme_member(std::span<const formats::ArchiveEntry> entries,
                                                               std::string_view label, std::string_view name) {
    const std::uint32_t hash = formats::archive_name_hash(name);
    for (const formats::ArchiveEntry& e : entries)
        if (e.bucket == hash && e.name.size() == name.size() && base::equal_ignoring_ascii_case(e.name, name)) return e;
    return fail(fmt::format("{} is missing {}.", label, name));
}

// Gives the colour of the first pixel in a row, either as RGB from the image's own palette or as a
// global index.
std::expected<colors::ScenePixelColor, std::string> scene_row_color(const formats::ImageRecord& image,
                                                                    std::uint32_t row) {
    if (!image.eight_bit) return fail("Scene color preparation requires an indexed IMG.");
    // The range test comes before the narrowing cast; without it row 65536 would be read as row 0.
    const auto bytes = row <= 0xFFFF ? image.row_at(static_cast<std::uint16_t>(row)) : std::nullopt;
    if (image.width == 0 || !bytes || bytes->empty()) return fail("Scene color pixel is outside the selected IMG.");
    const std::uint8_t c = (*bytes)[0];
    // Index 0 stays a global index even when the image has a palette, which also keeps c - 1 below
    // from wrapping.
    if (!image.palette || c == 0) return colors::GlobalIndex{c};
    const formats::Bytes palette = *image.palette;
    if (image.palette_count > 255 || palette.size() != 3u * image.palette_count || c > image.palette_count)
        return fail(fmt::format("Scene IMG stored index{} exceeds its compact palette.", c));
    // Stored indices count from 1: index 1 reads bytes 0 to 2, index 4 reads bytes 9 to 11.
    const std::size_t at = 3u * (c - 1u);
    return Rgb{palette[at], palette[at + 1], palette[at + 2]};
}

// Collects the distinct colours down the first column in order of appearance, beside the colour of
// row 0.
std::expected<GradientColors, std::string> gradient_first_column_colors(const formats::ImageRecord& gradient) {
    auto first = scene_row_color(gradient, 0);
    if (!first) return std::unexpected(std::move(first.error()));
    if (gradient.height == 0) return fail("The selected gradient has no first-column color.");
    GradientColors out{{}, *first};
    // Stops once kGradientMaxColors distinct colours are held, so a bad row after that point is
    // never read and cannot fail the call.
    for (std::uint32_t row = 0; row < gradient.height && out.colors.size() < kGradientMaxColors; ++row) {
        auto color = scene_row_color(gradient, row);
        if (!color) return std::unexpected(std::move(color.error()));
        if (std::ranges::find(out.colors, *color) == out.colors.end()) out.colors.push_back(*color);
    }
    return out;
}

std::string join_error_detail(std::string_view context, std::string&& detail) {
    std::string joined = fmt::format("{}: {}", context, detail);
    // Swapping with a temporary empties the caller's string and releases its buffer within this
    // statement.
    std::string().swap(detail);
    return joined;
}

}  // namespace kx::client::hotseat_match::presentation
