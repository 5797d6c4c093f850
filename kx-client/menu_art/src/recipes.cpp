// Image operations and the cut-out recipes of the menu art.
#include "kx/client/menu_art/recipes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kx::client::menu_art {

namespace {

// Cuts figures out of flat pictures by turning colour tests into masks and masks into
// transparency. A recipe builds a mask with one byte per pixel, 1 for keep and 0 for cut, cleans
// it with morph and drop_small_regions, lowers alpha through apply_mask and trims the empty
// margin. The operations return new images or masks and leave their inputs as they were, so a
// recipe can chain them. Pixels are four bytes with alpha last, in rows without padding.
std::uint8_t rounded_byte(float value) { return static_cast<std::uint8_t>(std::min(std::round(value), 255.0f)); }

std::vector<std::pair<int, int>> disc(int radius) {
    std::vector<std::pair<int, int>> offsets;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius) offsets.emplace_back(dx, dy);
    return offsets;
}

}  // namespace

std::optional<Rgba> Rgba::crop(std::size_t x, std::size_t y, std::size_t w, std::size_t h) const {
    // Subtracting only after the first test has passed keeps the unsigned values from wrapping:
    // with width 10, x 8 and w 3, 3 is more than the 2 columns left and the crop is refused.
    if (x > width || w > width - x || y > height || h > height - y) return std::nullopt;
    Rgba out{std::vector<std::uint8_t>(w * h * 4), w, h};
    for (std::size_t r = 0; r < h; ++r)
        if (w != 0) std::memcpy(out.pixels.data() + r * w * 4, pixels.data() + ((y + r) * width + x) * 4, w * 4);
    return out;
}

Rgba Rgba::trim() const {
    std::size_t min_x = width, min_y = height, max_x = 0, max_y = 0;
    bool any = false;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            if (pixels[(y * width + x) * 4 + 3] != 0) {
                any = true;
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
            }
    // A fully transparent image has no bounding box, so it comes back at full size.
    if (!any) return *this;
    return *crop(min_x, min_y, max_x - min_x + 1, max_y - min_y + 1);
}

Rgba Rgba::apply_mask(const Mask& mask, bool soft) const {
    Rgba out = *this;
    // The index uses the image's width, so the mask must have the same width; positions past the
    // mask's end read as cut.
    const auto at = [&](std::size_t x, std::size_t y) -> std::uint8_t {
        const std::size_t i = y * width + x;
        return i < mask.data.size() ? mask.data[i] : 0;
    };
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t limit = 0;
            if (!soft) {
                limit = at(x, y) != 0 ? 255 : 0;
            } else {
                // Averages the 3 by 3 block clipped to the image and divides by the cells actually
                // visited, so borders do not fade merely for lacking neighbours. With 6 of 9 cells
                // set the limit is 170.
                unsigned sum = 0, count = 0;
                for (std::size_t ny = (y == 0 ? 0 : y - 1); ny <= std::min(y + 1, height - 1); ++ny)
                    for (std::size_t nx = (x == 0 ? 0 : x - 1); nx <= std::min(x + 1, width - 1); ++nx) {
                        sum += at(nx, ny);
                        ++count;
                    }
                const float m = static_cast<float>(sum) / static_cast<float>(count);
                limit = rounded_byte(m * 255.0f);
            }
            std::uint8_t& alpha = out.pixels[(y * width + x) * 4 + 3];
            alpha = std::min(alpha, limit);
        }
    return out;
}

Mask Mask::difference(const Rgba& a, const Rgba& b, std::uint8_t threshold, float spread_limit, float dark_limit) {
    Mask m{std::vector<std::uint8_t>(a.width * a.height, 0), a.width, a.height};
    for (std::size_t y = 0; y < a.height; ++y)
        for (std::size_t x = 0; x < a.width; ++x) {
            std::uint8_t& out = m.data[y * a.width + x];
            if (x >= b.width || y >= b.height) {
                out = 1;
                continue;
            }
            const std::uint8_t* pa = a.pixels.data() + (y * a.width + x) * 4;
            const std::uint8_t* pb = b.pixels.data() + (y * b.width + x) * 4;
            int d = 0;
            float ratio[3];
            for (int c = 0; c < 3; ++c) {
                d = std::max(d, std::abs(int{pa[c]} - int{pb[c]}));
                ratio[c] = static_cast<float>(pa[c]) / static_cast<float>(std::max<int>(pb[c], 1));
            }
            const float mean = (ratio[0] + ratio[1] + ratio[2]) / 3.0f;
            const float spread = std::max({ratio[0], ratio[1], ratio[2]}) - std::min({ratio[0], ratio[1], ratio[2]});
            // A shadow darkens the three channels by a similar factor. Background (200, 180, 160)
            // against image (120, 108, 96) gives ratios of 0.6 and almost no spread, so with
            // logo's limits the pixel is dropped although d is 80.
            const bool shadow = dark_limit <= mean && mean < 1.0f && spread < spread_limit;
            out = (d > threshold && !shadow) ? 1 : 0;
        }
    return m;
}

// Growing sets a pixel when any disc cell is set, shrinking keeps it when all are. Cells outside
// the image count as clear, so shrinking a full 5 by 5 mask by 1 leaves the inner 3 by 3.
Mask Mask::morph(int radius, bool grow) const {
    const auto offsets = disc(radius);
    Mask out{std::vector<std::uint8_t>(data.size(), 0), width, height};
    const auto w = static_cast<long>(width), h = static_cast<long>(height);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            bool any = false, all = true;
            for (const auto& [dx, dy] : offsets) {
                const long nx = x + dx, ny = y + dy;
                const bool inside = nx >= 0 && ny >= 0 && nx < w && ny < h;
                const bool set = inside && data[static_cast<std::size_t>(ny * w + nx)] == 1;
                any = any || set;
                all = all && set;
            }
            out.data[static_cast<std::size_t>(y * w + x)] = (grow ? any : all) ? 1 : 0;
        }
    return out;
}

// Flood-fills areas of equal value, diagonals included, and flips those below min_size, which
// removes specks and fills holes alike. Sizes are measured on the unmodified data, so one flip
// does not affect the next region.
Mask Mask::drop_small_regions(std::size_t min_size) const {
    Mask out = *this;
    std::vector<std::uint8_t> seen(data.size(), 0);
    std::vector<std::size_t> stack, region;
    for (std::size_t start = 0; start < data.size(); ++start) {
        if (seen[start]) continue;
        const std::uint8_t value = data[start];
        region.clear();
        stack.push_back(start);
        seen[start] = 1;
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            region.push_back(i);
            const std::size_t x = i % width, y = i / width;
            for (std::size_t ny = (y == 0 ? 0 : y - 1); ny <= std::min(y + 1, height - 1); ++ny)
                for (std::size_t nx = (x == 0 ? 0 : x - 1); nx <= std::min(x + 1, width - 1); ++nx) {
                    const std::size_t j = ny * width + nx;
                    if (!seen[j] && data[j] == value) {
                        seen[j] = 1;
                        stack.push_back(j);
                    }
                }
        }
        if (region.size() < min_size)
            for (const std::size_t i : region) out.data[i] = value == 0 ? 1 : 0;
    }
    return out;
}

Rgba sticker(const Rgba& image) {
    Mask m{std::vector<std::uint8_t>(image.width * image.height, 1), image.width, image.height};
    for (std::size_t i = 0; i < m.data.size(); ++i) {
        const int r = image.pixels[i * 4], g = image.pixels[i * 4 + 1], b = image.pixels[i * 4 + 2];
        // Clears the yellowish backdrop: (180, 150, 90) passes the three tests, while white fails
        // because g - b is 0.
        if (g >= 98 && g - b >= 27 && r >= 129) m.data[i] = 0;
    }
    // Shrink then grow removes thin specks; grow then shrink closes narrow gaps. Swapping the
    // pairs would let specks merge before they are removed.
    m = m.morph(1, false).morph(1, true).morph(1, true).morph(1, false).drop_small_regions(60);
    return image.apply_mask(m, true).trim();
}

Rgba logo(const Rgba& image, const Rgba& background) {
    // Gaps are closed before the size filter so that nearby pieces count together towards 800
    // pixels; the last shrink pulls the edge in by one pixel.
    const Mask m = Mask::difference(image, background, 24, 0.15f, 0.45f)
                       .morph(2, true)
                       .morph(2, false)
                       .drop_small_regions(800)
                       .morph(1, false);
    return image.apply_mask(m, true).trim();
}

std::optional<Rgba> kelbo_strip(const Rgba& image) {
    // Below 12 the subtractions would wrap. Exactly 12 by 12 passes and gives an empty image.
    if (image.width < 12 || image.height < 12) return std::nullopt;
    return sticker(*image.crop(6, 6, image.width - 12, image.height - 12));
}

}  // namespace kx::client::menu_art
