// Classes of compact-index frames through the picture's group mapping.
#include "kx/client/hotseat_match/presentation/palette_group.hpp"

#include <fmt/format.h>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"

namespace kx::client::hotseat_match::presentation::environment {

std::expected<std::vector<std::uint8_t>, std::string> build_palette_group(
    std::span<const std::uint8_t> indices, std::uint64_t pixel_count, std::uint32_t row_width,
    std::span<const std::uint8_t> mapping, std::span<const std::uint8_t> rgba, std::uint64_t bound) {
    if (auto checked = check_palette_group_pixels(pixel_count, rgba, bound); !checked)
        return std::unexpected(std::move(checked.error()));
    if (row_width == 0 || indices.size() != pixel_count)
        return std::unexpected(std::string("Palette group indices differ from their pixel count."));
    const std::uint32_t compact = row_width & ~3u;
    std::vector<std::uint8_t> classes(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t c = indices[i];
        if (c == 0) continue;
        if (i % row_width >= compact) {
            classes[i] = palette_class(c);
            continue;
        }
        if (c > mapping.size())
            return std::unexpected(fmt::format("Palette group compact index{} has no group slot.", c));
        classes[i] = palette_class(mapping[c - 1]);
    }
    return classes;
}

}  // namespace kx::client::hotseat_match::presentation::environment
