// The class rule's checks, the palette image builder, the transform and the
// shading. Every check runs before any output is allocated.
#include "kx/client/hotseat_match/presentation/palette_classes.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {
namespace environment {
namespace {

bool binary_alpha(std::span<const std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0 && rgba[i] != 255) return false;
    return true;
}

// Open addressing over twice the entry bound: a key is the class above the
// four colour bytes, and 0 marks a free cell, so keys are stored plus one.
// The table has twice as many cells as the image can hold entries (at most
// one per pixel, and never above the bound), so a small atlas clears a small
// table; positions follow first appearance whatever the table's size.
class EntryTable {
public:
    static constexpr std::size_t kMaxCells = 2 * kPaletteImageMaxEntries;

    explicit EntryTable(std::size_t pixels) {
        while (cells_ < kMaxCells && cells_ < 2 * pixels) {
            cells_ *= 2;
            --shift_;
        }
        std::fill_n(keys_.begin(), cells_, 0);
    }

    std::optional<std::uint16_t> find_or_add(std::uint64_t key, std::size_t next) {
        const std::uint64_t stored = key + 1;
        std::size_t cell = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & (cells_ - 1);
        while (keys_[cell] != 0) {
            if (keys_[cell] == stored) return positions_[cell];
            cell = (cell + 1) & (cells_ - 1);
        }
        if (next >= kPaletteImageMaxEntries) return std::nullopt;
        keys_[cell] = stored;
        positions_[cell] = static_cast<std::uint16_t>(next);
        return positions_[cell];
    }

private:
    std::size_t cells_ = 2;
    int shift_ = 63;
    std::array<std::uint64_t, kMaxCells> keys_;
    std::array<std::uint16_t, kMaxCells> positions_;
};

std::uint8_t darkened(std::uint8_t c, std::uint32_t level) {
    const std::uint32_t cut = (std::uint32_t{c} * level + 65535) / 65536;
    return static_cast<std::uint8_t>(c - cut);
}

}  // namespace

std::expected<void, std::string> check_palette_group_pixels(std::uint64_t pixel_count,
                                                            std::span<const std::uint8_t> rgba, std::uint64_t bound) {
    if (pixel_count > bound) return fail("Palette group pixels exceed the bounded sidecar cache.");
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(pixel_count, std::uint64_t{4}, &bytes))
        return fail("Palette group RGBA length overflow.");
    if (rgba.size() != bytes) return fail("Palette group and base RGBA pixel counts differ.");
    if (!binary_alpha(rgba)) return fail("Indexed palette pixels require the original binary alpha.");
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> classify_palette_pixels(std::span<const std::uint8_t> indices,
                                                                              std::span<const std::uint8_t> rgba,
                                                                              std::uint64_t bound) {
    if (auto checked = check_palette_group_pixels(indices.size(), rgba, bound); !checked)
        return std::unexpected(std::move(checked.error()));
    std::vector<std::uint8_t> classes(indices.size());
    std::ranges::transform(indices, classes.begin(), palette_class);
    return classes;
}

std::expected<std::shared_ptr<const PaletteImage>, std::string> palette_image(std::uint32_t width, std::uint32_t height,
                                                                              std::span<const std::uint8_t> rgba,
                                                                              std::span<const std::uint8_t> classes) {
    if (rgba.size() > kPaletteImageMaxBytes || rgba.size() != 4 * std::uint64_t{classes.size()})
        return fail("Palette image exceeds its checked pixel extent.");
    constexpr std::string_view kAlphaError = "Palette image requires retained binary source alpha.";
    const std::uint64_t n = classes.size();
    if (width < 1 || height < 1 || width > ui::IndexedPixels::kMaxSide || height > ui::IndexedPixels::kMaxSide ||
        std::uint64_t{width} * height > ui::IndexedPixels::kMaxPixels || std::uint64_t{width} * height != n) {
        // A plane the indexed image refuses: the checks before it decide
        // the error, and the plane's own refusal comes last.
        if (!binary_alpha(rgba)) return fail(kAlphaError);
        auto table = std::make_unique<EntryTable>(classes.size());
        std::size_t entries = 0;
        std::uint64_t last_key = ~std::uint64_t{0};
        for (std::size_t i = 0; i < classes.size(); ++i) {
            std::uint32_t colour;
            std::memcpy(&colour, rgba.data() + 4 * i, 4);
            const std::uint64_t key = std::uint64_t{classes[i]} << 32 | colour;
            if (key == last_key) continue;
            const auto position = table->find_or_add(key, entries);
            if (!position) return fail("Palette image exceeds its4096-colour bound.");
            if (*position == entries) ++entries;
            last_key = key;
        }
        return fail(std::string(ui::to_string(ui::IndexedImageError::ExceedsExtent)));
    }

    // The positions go straight into the plane, 16 bits each, little-endian,
    // and its largest index is the last entry added. The alpha is checked on
    // the same pass; where the colour bound stops the pass, the rest of the
    // alpha is checked before that error is given.
    auto plane = std::make_shared<ui::IndexedPixels>();
    plane->data.assign((2 * n + 3) / 4 * 4, 0);
    plane->width = width;
    plane->height = height;
    plane->bits = 16;
    auto table = std::make_unique<EntryTable>(classes.size());
    auto palette = std::make_shared<std::vector<PaletteEntry>>();
    std::uint8_t* out = plane->data.data();
    // The keys of the last two runs and their positions: a sprite mostly
    // alternates between its transparent surround and a colour.
    std::uint64_t last_key = ~std::uint64_t{0}, other_key = ~std::uint64_t{0};
    std::uint16_t last_position = 0, other_position = 0;
    bool binary = true;
    // A pixel whose key is neither of those: its position, or none past the
    // colour bound.
    const auto look_up = [&](std::size_t i, std::uint64_t key) __attribute__((noinline)) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        const auto position = table->find_or_add(key, palette->size());
        if (!position) return false;
        if (*position == palette->size()) palette->push_back({classes[i], p[0], p[1], p[2], p[3]});
        other_key = last_key;
        other_position = last_position;
        last_key = key;
        last_position = *position;
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        // The class above the four colour bytes as they lie in memory: a key
        // only has to tell entries apart.
        std::uint32_t colour;
        std::memcpy(&colour, p, 4);
        binary &= static_cast<std::uint8_t>(p[3] + 1) <= 1;
        const std::uint64_t key = std::uint64_t{classes[i]} << 32 | colour;
        const bool repeated = key == last_key;
        if (!repeated) {
            if (key == other_key) {
                std::swap(last_key, other_key);
                std::swap(last_position, other_position);
            } else if (!look_up(i, key)) [[unlikely]] {
                if (!binary || !binary_alpha(rgba.subspan(4 * i))) return fail(kAlphaError);
                return fail("Palette image exceeds its4096-colour bound.");
            }
        }
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(last_position),
                                       static_cast<std::uint8_t>(last_position >> 8)};
        std::memcpy(out + 2 * i, bytes, 2);
        if (!repeated) continue;
        // Inside a run: four pixels at a time while all four repeat its key,
        // whose alpha was taken with the run's first pixel.
        const std::uint32_t run_colour = static_cast<std::uint32_t>(last_key);
        const std::uint8_t run_class = static_cast<std::uint8_t>(last_key >> 32);
        std::uint8_t two_colours[8], four_classes[4], four_positions[8];
        for (std::size_t k = 0; k < 2; ++k) std::memcpy(two_colours + 4 * k, &run_colour, 4);
        std::memset(four_classes, run_class, 4);
        for (std::size_t k = 0; k < 4; ++k) std::memcpy(four_positions + 2 * k, bytes, 2);
        while (i + 5 <= n && std::memcmp(rgba.data() + 4 * (i + 1), two_colours, 8) == 0 &&
               std::memcmp(rgba.data() + 4 * (i + 3), two_colours, 8) == 0 &&
               std::memcmp(classes.data() + i + 1, four_classes, 4) == 0) {
            std::memcpy(out + 2 * (i + 1), four_positions, 8);
            i += 4;
        }
    }
    if (!binary) return fail(kAlphaError);
    plane->max_index = static_cast<std::uint16_t>(palette->size() - 1);
    return std::make_shared<const PaletteImage>(PaletteImage{std::move(plane), std::move(palette)});
}

std::expected<std::vector<std::uint8_t>, std::string> apply_palette_transform(const PaletteSidecar& sidecar,
                                                                              std::uint32_t group,
                                                                              std::span<const std::uint8_t> palette) {
    if (group < 1 || group > 3) return fail("Invalid scene palette group.");
    const formats::PaletteRegistry& registry = sidecar.groups[group - 1];
    // The used slots by colour, each colour's first in the registry's order
    // first among its equals: a search finds the slot a walk of the order
    // would meet first.
    struct ColorSlot {
        std::uint64_t color;
        std::uint8_t slot;
    };
    const auto packed = [](const formats::PaletteColor& c) {
        return std::uint64_t{c.red} << 32 | std::uint64_t{c.green} << 16 | c.blue;
    };
    std::vector<ColorSlot> by_color;
    by_color.reserve(registry.order().size());
    for (const std::uint8_t slot : registry.order())
        if (registry.slots()[slot].used) by_color.push_back({packed(registry.slots()[slot].color), slot});
    std::ranges::stable_sort(by_color, {}, &ColorSlot::color);
    std::vector<std::uint8_t> slots;
    slots.reserve(palette.size() / 3);
    for (std::size_t k = 0; k + 3 <= palette.size(); k += 3) {
        const std::uint64_t color = packed(formats::PaletteColor{palette[k], palette[k + 1], palette[k + 2]});
        const auto found = std::ranges::lower_bound(by_color, color, {}, &ColorSlot::color);
        if (found == by_color.end() || found->color != color)
            return fail(fmt::format(
                "The selected color was not registered in its original palette group. Native group{}, compact "
                "index{}, RGB[{}, {}, {}].",
                group, k / 3 + 1, palette[k], palette[k + 1], palette[k + 2]));
        slots.push_back(found->slot);
    }
    return slots;
}

std::expected<std::vector<std::uint8_t>, std::string> shade_palette_pixels(std::int32_t darken, std::int32_t brighten,
                                                                           std::span<const std::uint8_t> rgba,
                                                                           std::span<const std::uint8_t> classes) {
    if (rgba.size() > kPaletteImageMaxBytes || rgba.size() != 4 * std::uint64_t{classes.size()})
        return fail("Palette transform exceeds its checked RGBA pixel extent.");
    if (!binary_alpha(rgba)) return fail("Palette transform requires the retained binary source alpha.");
    std::vector<std::uint8_t> out;
    try {
        out.assign(rgba.begin(), rgba.end());
    } catch (const std::bad_alloc&) {
        return fail("Could not reserve the bounded transformed palette pixels.");
    }
    const auto a = static_cast<std::uint32_t>(std::clamp(darken, 0, kLevelOne));
    const auto b = static_cast<std::uint32_t>(std::clamp(brighten, 0, kLevelOne));
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (classes[i] == 0) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint8_t& c = out[4 * i + k];
            if (classes[i] == 2) c = static_cast<std::uint8_t>(c + (255u - c) * b / 65536);
            c = darkened(c, a);
        }
    }
    return out;
}

}  // namespace environment

namespace palette_pixels {

std::expected<void, std::string> classify_indices(PalettePixelCache& cache, std::span<const std::uint8_t> indices,
                                                  std::span<const std::uint8_t> rgba, std::uint64_t bound) {
    auto classes = environment::classify_palette_pixels(indices, rgba, bound);
    if (!classes) return std::unexpected(std::move(classes.error()));
    cache.emplace_back(std::move(*classes));
    return {};
}

}  // namespace palette_pixels
}  // namespace kx::client::hotseat_match::presentation
