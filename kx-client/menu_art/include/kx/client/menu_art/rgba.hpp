// A plain RGBA image of the menu art (what the decoders produce and what the
// menu uploads as a texture), and the selection masks its cut-outs are made
// with. Mask arithmetic is 32-bit float under strict IEEE rules, so every
// build selects the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kx::client::menu_art {

struct Mask;

// Four bytes a pixel (red, green, blue, alpha), rows top to bottom with no gap;
// `pixels` always holds exactly width × height × 4 bytes.
struct Rgba {
    std::vector<std::uint8_t> pixels;
    std::size_t width = 0;
    std::size_t height = 0;

    // The image, or nothing (the bytes dropped) when the length does not fit.
    static std::optional<Rgba> create(std::size_t width, std::size_t height, std::vector<std::uint8_t> pixels);

    // The sub-image, or nothing when it leaves the image.
    std::optional<Rgba> crop(std::size_t x, std::size_t y, std::size_t w, std::size_t h) const;
    // The smallest sub-image holding every pixel of nonzero alpha; an image
    // without one comes back unchanged.
    Rgba trim() const;
    // Alpha limited by the mask; soft takes the mean of each 3 × 3 neighbourhood.
    Rgba apply_mask(const Mask& mask, bool soft) const;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// One byte a pixel, 1 selected and 0 not, with the image's size.
struct Mask {
    std::vector<std::uint8_t> data;
    std::size_t width = 0;
    std::size_t height = 0;

    // Where `a` differs from `b` by more than `threshold` in some channel,
    // except where it is a uniform darkening of `b` (a shadow). Pixels
    // outside `b` are selected.
    static Mask difference(const Rgba& a, const Rgba& b, std::uint8_t threshold, float spread_limit, float dark_limit);
    // Grown (dilated) or shrunk (eroded) by a disc; outside counts as 0.
    Mask morph(int radius, bool grow) const;
    // Every 8-connected region of fewer than `min_size` pixels inverted.
    Mask drop_small_regions(std::size_t min_size) const;

    friend bool operator==(const Mask&, const Mask&) = default;
};

}  // namespace kx::client::menu_art
