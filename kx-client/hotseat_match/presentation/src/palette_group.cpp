// Palette groups of compact-index blocks through the picture's mapping.
#include "kx/client/hotseat_match/presentation/palette_group.hpp"

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"

namespace kx::client::hotseat_match::presentation::environment {

std::expected<std::vector<std::uint8_t>, std::string> build_palette_group(std::span<const std::uint8_t> pixels,
                                                                          std::uint16_t row_width,
                                                                          std::span<const std::uint8_t> mapping,
                                                                          std::span<const std::uint8_t> rgba,
                                                                          std::uint64_t bound) {
    if (row_width == 0 || pixels.size() % row_width != 0)
        return std::unexpected(std::string("Palette group rows require a nonzero exact row width."));
    if (auto checked = check_palette_group_pixels(pixels.size(), rgba, bound); !checked)
        return std::unexpected(std::move(checked.error()));

    const std::size_t width = row_width;
    const std::size_t compact = width - width % 4;
    // Every compact pixel must name an entry of the mapping before any output
    // exists; tail pixels are global colours and need none.
    if (compact != 0)
        for (std::size_t row = 0; row < pixels.size(); row += width)
            for (std::size_t col = 0; col < compact; ++col)
                if (pixels[row + col] > mapping.size())
                    return std::unexpected(std::string("A palette group pixel has no checked compact mapping."));

    std::vector<std::uint8_t> groups;
    groups.reserve(pixels.size());
    for (std::size_t row = 0; row < pixels.size(); row += width) {
        for (std::size_t col = 0; col < compact; ++col) {
            const std::uint8_t p = pixels[row + col];
            groups.push_back(p == 0 ? 0 : palette_class(mapping[p - 1u]));
        }
        for (std::size_t col = compact; col < width; ++col) groups.push_back(palette_class(pixels[row + col]));
    }
    return groups;
}

}  // namespace kx::client::hotseat_match::presentation::environment
