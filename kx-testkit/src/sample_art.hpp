// Procedural art for the sample data folder: palette-indexed canvases with
// flat fills, simple shapes and labels in a small block font. Everything is
// integer arithmetic, so the same bytes come out on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kx::testkit::sample {

// An 8-bit canvas; pixel value 0 is transparent (or "no colour").
struct Canvas {
    Canvas(int width, int height, std::uint8_t fill = 0);

    int width;
    int height;
    std::vector<std::uint8_t> pixels;  // row by row, width bytes a row

    void put(int x, int y, std::uint8_t v);
    std::uint8_t at(int x, int y) const;
    // Half-open rectangle [x0, x1) × [y0, y1), clipped to the canvas.
    void rect(int x0, int y0, int x1, int y1, std::uint8_t v);
    // The filled ellipse inscribed in the half-open rectangle.
    void ellipse(int x0, int y0, int x1, int y1, std::uint8_t v);
    // One-pixel border inside the rectangle.
    void frame(int x0, int y0, int x1, int y1, std::uint8_t v);
    // A line of 3 × 5 capitals, digits and a little punctuation, each pixel
    // drawn as a `scale` × `scale` square; other characters are blanks.
    void text(int x, int y, std::string_view line, std::uint8_t v, int scale = 1);
    // Rows packed to one bit a pixel, least significant bit first (pixel x
    // is bit x mod 8 of byte x / 8), as the one-bit planes of landscapes
    // store collision rows: a pixel is set when its value is not 0.
    std::vector<std::uint8_t> packed_bits() const;
};

// Width in pixels of a text line at the scale.
int text_width(std::string_view line, int scale = 1);

// A 32-bit FNV-1a hash, to give each named resource its own colours.
std::uint32_t name_hash(std::string_view name);

// RGB triples of the match sprites' 80-entry palette: entry 0 black (never
// shown), 1 white, 2 a dark outline, then ramps of skin, red, blue, green,
// yellow, purple, cyan, grey and brown, eight shades each; the last five
// entries are light greys.
std::vector<std::uint8_t> sprite_palette();
inline constexpr std::uint8_t kWhite = 1;
inline constexpr std::uint8_t kOutline = 2;
// Index of ramp r (0 skin, 1 red, 2 blue, 3 green, 4 yellow, 5 purple,
// 6 cyan, 7 grey, 8 brown) at shade s (0 darkest, 7 lightest).
constexpr std::uint8_t ramp(int r, int s) { return static_cast<std::uint8_t>(3 + 8 * r + s); }

// A palette of `count` RGB triples stepping from one colour to another.
std::vector<std::uint8_t> gradient_palette(std::array<std::uint8_t, 3> from, std::array<std::uint8_t, 3> to, int count);

}  // namespace kx::testkit::sample
