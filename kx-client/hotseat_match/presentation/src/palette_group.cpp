// Palette groups of compact-index blocks through the picture's mapping.
#include "kx/client/hotseat_match/presentation/palette_group.hpp"

#include <algorithm>
#include <array>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"

namespace kx::client::hotseat_match::presentation::environment {

// Returns one class byte per pixel, in the order of the input. In each row the columns up to the
// last multiple of 4 hold indices into the mapping, and the rest hold global colours directly. An
// empty picture passes the width check, and the row loops then do nothing.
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
    // A width of 10 gives 8 compact columns and 2 tail columns; a width below 4 has no compact
    // column, so the mapping is not consulted.
    const std::size_t compact = width - width % 4;
    // Every compact pixel must name an entry of the mapping before any output
    // exists; tail pixels are global colours and need none.
    if (compact != 0) {
        std::uint8_t highest = 0;
        for (std::size_t row = 0; row < pixels.size(); row += width)
            for (std::size_t col = 0; col < compact; ++col) highest = std::max(highest, pixels[row + col]);
        // Indices are 1-based, so a mapping of 5 entries allows values 0 to 5.
        if (highest > mapping.size())
            return std::unexpected(std::string("A palette group pixel has no checked compact mapping."));
    }

    // Both kinds of column become one table lookup per pixel.
    std::array<std::uint8_t, 256> global{}, mapped{};
    for (std::size_t v = 0; v < 256; ++v) global[v] = palette_class(static_cast<std::uint8_t>(v));
    // Index p reads mapping[p - 1], so pixel 3 takes the class of mapping[2]. mapped[0] stays 0,
    // which gives compact pixels of value 0 class 0 without a mapping entry.
    for (std::size_t p = 1; p <= mapping.size() && p < 256; ++p) mapped[p] = global[mapping[p - 1]];

    std::vector<std::uint8_t> groups(pixels.size());
    std::uint8_t* out = groups.data();
    for (std::size_t row = 0; row < pixels.size(); row += width) {
        const std::uint8_t* in = pixels.data() + row;
        for (std::size_t col = 0; col < compact; ++col) out[row + col] = mapped[in[col]];
        for (std::size_t col = compact; col < width; ++col) out[row + col] = global[in[col]];
    }
    return groups;
}

}  // namespace kx::client::hotseat_match::presentation::environment
