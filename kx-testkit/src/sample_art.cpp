// Procedural art of the sample data folder.
#include "sample_art.hpp"

#include <algorithm>
#include <cstddef>

namespace kx::testkit::sample {

namespace {

// Glyphs of the block font: five rows of three pixels, '#' inked.
struct Glyph {
    char ch;
    // Pixel (c, r) is character r * 3 + c. 'A' reads as .#. then #.# then ### then #.# and #.#
    // again.
    const char* rows;  // 15 characters
};

constexpr Glyph kGlyphs[] = {
    {'A', ".#.#.#####.##.#"}, {'B', "##.#.###.#.###."}, {'C', ".###..#..#...##"}, {'D', "##.#.##.##.###."},
    {'E', "####..##.#..###"}, {'F', "####..##.#..#.."}, {'G', ".###..#.##.#.##"}, {'H', "#.##.#####.##.#"},
    {'I', "###.#..#..#.###"}, {'J', "..#..#..##.#.#."}, {'K', "#.##.###.#.##.#"}, {'L', "#..#..#..#..###"},
    {'M', "#.########.##.#"}, {'N', "##.#.##.##.##.#"}, {'O', ".#.#.##.##.#.#."}, {'P', "##.#.###.#..#.."},
    {'Q', ".#.#.##.###..##"}, {'R', "##.#.###.#.##.#"}, {'S', ".###...#...###."}, {'T', "###.#..#..#..#."},
    {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."}, {'W', "#.##.########.#"}, {'X', "#.##.#.#.#.##.#"},
    {'Y', "#.##.#.#..#..#."}, {'Z', "###..#.#.#..###"}, {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"},
    {'2', "##...#.#.#..###"}, {'3', "##...#.#...###."}, {'4', "#.##.####..#..#"}, {'5', "####..##...###."},
    {'6', ".###..####.####"}, {'7', "###..#.#..#..#."}, {'8', "####.#####.####"}, {'9', "####.####..###."},
    {'-', "......###......"}, {'.', ".............#."}, {'!', ".#..#..#.....#."}, {'?', "##...#.#.....#."},
};

// Lower case is folded to capitals. A character without a glyph, such as a space, gives null,
// which text() draws as a blank cell.
const char* glyph_rows(char ch) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (const Glyph& g : kGlyphs)
        if (g.ch == ch) return g.rows;
    return nullptr;
}

}  // namespace

Canvas::Canvas(int w, int h, std::uint8_t fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

void Canvas::put(int x, int y, std::uint8_t v) {
    // Clipping here lets shapes and labels run over the edge without checks by the caller.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = v;
}

std::uint8_t Canvas::at(int x, int y) const {
    // Outside the canvas reads as 0, the transparent value.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

void Canvas::rect(int x0, int y0, int x1, int y1, std::uint8_t v) {
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) put(x, y, v);
}

void Canvas::ellipse(int x0, int y0, int x1, int y1, std::uint8_t v) {
    // Inside when ((2x - cx2) / w)^2 + ((2y - cy2) / h)^2 <= 1, on doubled
    // coordinates of pixel centres, in 64-bit integers.
    const std::int64_t w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Twice the distance from the pixel's centre to the ellipse's centre, which keeps
            // halves out of the arithmetic. In a 4 × 4 box a corner has dx = dy = -3 and 288 >
            // 256, so it stays empty; its neighbour with dx = -1 gives 160 and is filled.
            const std::int64_t dx = 2 * (x - x0) + 1 - w, dy = 2 * (y - y0) + 1 - h;
            if (dx * dx * h * h + dy * dy * w * w <= w * w * h * h) put(x, y, v);
        }
}

// The four strips overlap at the corners, which does no harm as they share one value.
void Canvas::frame(int x0, int y0, int x1, int y1, std::uint8_t v) {
    rect(x0, y0, x1, y0 + 1, v);
    rect(x0, y1 - 1, x1, y1, v);
    rect(x0, y0, x0 + 1, y1, v);
    rect(x1 - 1, y0, x1, y1, v);
}

void Canvas::text(int x, int y, std::string_view line, std::uint8_t v, int scale) {
    for (char ch : line) {
        if (const char* rows = glyph_rows(ch))
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 3; ++c)
                    if (rows[r * 3 + c] == '#')
                        rect(x + c * scale, y + r * scale, x + (c + 1) * scale, y + (r + 1) * scale, v);
        // Three pixels of glyph and one of gap, also for characters that draw nothing, so that
        // text_width() can go by length alone.
        x += 4 * scale;
    }
}

std::vector<std::uint8_t> Canvas::packed_bits() const {
    // Each row starts on a new byte: a width of 10 takes 2 bytes, and pixel 9 is bit 1 of the
    // second.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<std::uint8_t> out(row_bytes * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) != 0)
                out[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(1u << (x % 8));
    return out;
}

int text_width(std::string_view line, int scale) {
    // The gap after the last character is not counted: two characters at scale 2 measure 16 - 2 =
    // 14 pixels.
    return line.empty() ? 0 : static_cast<int>(line.size()) * 4 * scale - scale;
}

std::uint32_t name_hash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    // The unsigned loop variable keeps bytes above 127 from being sign-extended into the hash. The
    // product wraps modulo 2^32, and an empty name returns the starting value.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

std::vector<std::uint8_t> sprite_palette() {
    // Darkest and lightest colour of each ramp.
    constexpr std::array<std::array<std::uint8_t, 6>, 9> kRamps{{
        {{96, 48, 40, 255, 200, 176}},  // skin
        {{80, 0, 0, 255, 128, 128}},    // red
        {{0, 0, 96, 128, 160, 255}},    // blue
        {{0, 64, 0, 128, 255, 128}},    // green
        {{96, 80, 0, 255, 255, 128}},   // yellow
        {{64, 0, 80, 224, 128, 255}},   // purple
        {{0, 64, 80, 128, 255, 255}},   // cyan
        {{32, 32, 32, 224, 224, 224}},  // grey
        {{56, 32, 8, 200, 144, 88}},    // brown
    }};
    // A sprite's palette starts at pixel value 1 (0 is transparent and has
    // no entry), so the first triple is kWhite's and the second kOutline's.
    std::vector<std::uint8_t> p = {255, 255, 255, 24, 16, 16};
    // Ramp r begins at triple 2 + 8 * r, which is pixel value 3 + 8 * r as ramp() computes it. The
    // order of kRamps and the eight shades are therefore tied to that function; the lightest brown
    // is 74.
    for (const auto& r : kRamps) {
        const auto ramp = gradient_palette({r[0], r[1], r[2]}, {r[3], r[4], r[5]}, 8);
        p.insert(p.end(), ramp.begin(), ramp.end());
    }
    // Six greys from 200 to 250 take pixel values 75 to 80 and complete 2 + 72 + 6 = 80 triples.
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) p.push_back(static_cast<std::uint8_t>(200 + 10 * i));
    return p;  // 80 triples, for pixel values 1 to 80
}

std::vector<std::uint8_t> gradient_palette(std::array<std::uint8_t, 3> from, std::array<std::uint8_t, 3> to,
                                           int count) {
    std::vector<std::uint8_t> p;
    p.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            // Dividing by count - 1 makes the last step land exactly on the end colour, and a
            // single entry gets the start colour without a division by zero. From 80 to 255 in
            // eight steps, step 3 is 80 + 175 * 3 / 7 = 155. Signed arithmetic lets a channel fall
            // as well as rise.
            const int span = count > 1 ? count - 1 : 1;
            p.push_back(static_cast<std::uint8_t>(from[c] + (to[c] - from[c]) * i / span));
        }
    return p;
}

}  // namespace kx::testkit::sample
