// Reading the frontend executable's menu bitmaps and cutting them into the
// menu's art. The bitmap reader here is lenient on purpose (any of the
// common depths, either row order) but bounded on every field.
#include "kx/client/menu_art/frontend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "kx/client/frontend_menu/pe.hpp"
#include "kx/client/menu_art/recipes.hpp"

namespace kx::client::menu_art::frontend {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Named menu images are produced from the bitmaps inside an executable. derive parses the
// executable, fetches bitmaps by number through BitmapCache, has decode_dib turn each into
// top-down RGBA, and then crops, keys or cuts them into the result map. A bitmap that is absent or
// does not decode only leaves out the images made from it; derive itself fails only when the
// executable does not parse. The little-endian readers u32 and u16 check no bounds, so callers
// must test the length first.
std::uint32_t u32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

constexpr std::array<std::uint16_t, 30> kStickers{211, 218, 212, 219, 216, 217, 262, 264, 265, 266,
                                                  270, 271, 272, 273, 334, 335, 242, 440, 442, 438,
                                                  439, 446, 443, 444, 445, 447, 448, 449, 451, 452};
constexpr std::array<std::uint16_t, 19> kPlain{249, 227, 231, 233, 234, 235, 236, 237, 238, 239,
                                               256, 257, 258, 394, 395, 275, 278, 323, 324};

// Weighted brightness with the Rec. 709 factors, leaving alpha as it is. Pure green (0, 255, 0)
// gives 182.4 and is stored as 182 in all three channels.
Rgba grey(const Rgba& image) {
    Rgba out = image;
    for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        const float y = 0.2126f * static_cast<float>(out.pixels[i]) + 0.7152f * static_cast<float>(out.pixels[i + 1]) +
                        0.0722f * static_cast<float>(out.pixels[i + 2]);
        const auto v = static_cast<std::uint8_t>(std::min(std::round(y), 255.0f));
        out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = v;
    }
    return out;
}

// Only an exact colour match becomes transparent; a shade one step away stays opaque. The colour
// bytes of keyed pixels are kept.
Rgba keyed(const Rgba& image, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Rgba out = image;
    for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4)
        if (out.pixels[i] == r && out.pixels[i + 1] == g && out.pixels[i + 2] == b) out.pixels[i + 3] = 0;
    return out;
}

// Each bitmap is looked up and decoded at most once per derivation.
class BitmapCache {
public:
    // Only a reference is stored, so the parsed image must outlive the cache.
    explicit BitmapCache(const frontend_menu::pe::PeImage& image) : image_(image) {}
    const Rgba* get(std::uint16_t id) {
        // The empty entry is inserted before the lookup, so a failure is remembered as well and
        // not retried. Map nodes do not move, so a pointer returned earlier stays valid while
        // other bitmaps are fetched; derive relies on this when it holds the paper and asks for
        // the title.
        auto [it, fresh] = cache_.try_emplace(id);
        if (fresh) {
            const auto found = frontend_menu::pe::read_menu_bitmap(image_, id);
            if (found && *found) it->second = decode_dib(**found);
        }
        return it->second ? &*it->second : nullptr;
    }

private:
    const frontend_menu::pe::PeImage& image_;
    std::map<std::uint16_t, std::optional<Rgba>> cache_;
};

}  // namespace

std::optional<Rgba> decode_dib(std::span<const std::uint8_t> bytes) {
    // Twenty bytes cover every field up to the compression value at offset 16, which must be 0,
    // meaning uncompressed.
    if (bytes.size() < 20) return std::nullopt;
    const std::uint32_t header = u32(bytes, 0);
    if (header < 40 || header > 124) return std::nullopt;
    if (bytes.size() < 20 || u32(bytes, 16) != 0) return std::nullopt;
    const std::uint32_t width = u32(bytes, 4);
    const auto height = static_cast<std::int32_t>(u32(bytes, 8));
    // The height is widened to 64 bits before abs, because the lowest 32-bit value has no positive
    // counterpart.
    if (width < 1 || width > kDibMaxSide || height == 0 || std::abs(std::int64_t{height}) > kDibMaxSide)
        return std::nullopt;
    const std::uint16_t bits = u16(bytes, 14);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    std::size_t palette_entries = 0;
    if (bits <= 8) {
        if (bytes.size() < 36) return std::nullopt;
        const std::uint32_t used = u32(bytes, 32);
        const std::uint32_t most = 1u << bits;
        if (used > most) return std::nullopt;
        // A colour count of 0 means a full table: a 4-bit image then has 16 entries.
        palette_entries = used == 0 ? most : used;
    }
    const std::size_t palette_at = header;
    const std::size_t palette_bytes = palette_entries * 4;
    const std::size_t pixels_at = palette_at + palette_bytes;
    // Rows are padded to a multiple of four bytes. Five pixels at 24 bits need 15 bytes: (120 +
    // 31) / 8 = 18, / 4 = 4, * 4 = 16.
    const std::size_t row_bytes = ((std::size_t{width} * bits + 31) / 8) / 4 * 4;
    const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (pixels_at > bytes.size() || rows * row_bytes > bytes.size() - pixels_at) return std::nullopt;
    const Bytes palette = bytes.subspan(std::min(palette_at, bytes.size()),
                                        std::min(palette_bytes, bytes.size() - std::min(palette_at, bytes.size())));
    if (palette.size() != palette_bytes) return std::nullopt;
    std::vector<std::uint8_t> out(std::size_t{width} * rows * 4);
    const bool top_down = height < 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const Bytes row = bytes.subspan(pixels_at + r * row_bytes, row_bytes);
        // A positive height means the file stores the bottom row first, so file row 0 goes to the
        // last output row.
        const std::size_t y = top_down ? r : rows - 1 - r;
        std::uint8_t* dst = out.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x, dst += 4) {
            if (bits >= 24) {
                const std::size_t at = x * (bits / 8);
                // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored
                // and the result is opaque.
                dst[0] = row[at + 2], dst[1] = row[at + 1], dst[2] = row[at];
            } else {
                const std::size_t bit = x * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // which is byte 1 with shift 0, its low half.
                const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
                const std::size_t index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
                // A palette may be shorter than the depth allows. With 10 entries (40 bytes),
                // index 10 gives 43 and the whole image is refused.
                if (index * 4 + 3 > palette.size()) return std::nullopt;
                dst[0] = palette[index * 4 + 2], dst[1] = palette[index * 4 + 1], dst[2] = palette[index * 4];
            }
            dst[3] = 255;
        }
    }
    return Rgba::create(width, rows, std::move(out));
}

std::expected<DerivedArt, std::string> derive(std::span<const std::uint8_t> executable) {
    auto image = frontend_menu::pe::PeImage::parse(executable);
    if (!image) return std::unexpected(std::move(image.error()));
    BitmapCache bitmaps(*image);
    DerivedArt art;
    if (const Rgba* paper = bitmaps.get(249)) {
        // The size test keeps the unsigned subtractions from wrapping. A 100 by 50 sheet is cut to
        // 88 by 44.
        if (paper->width >= 12 && paper->height >= 6)
            if (auto cut = paper->crop(6, 0, paper->width - 12, paper->height - 6)) art.insert_or_assign("paper", *cut);
        if (const Rgba* title = bitmaps.get(333)) art.insert_or_assign("logo", logo(*title, *paper));
    }
    if (const Rgba* strip = bitmaps.get(230))
        if (auto cut = kelbo_strip(*strip)) art.insert_or_assign("revivOtrip", std::move(*cut));
    for (const std::uint16_t id : kStickers) {
        const Rgba* source = bitmaps.get(id);
        if (!source) continue;
        Rgba cut = sticker(*source);
        // The grey copy must be made before cut is moved into the map on the next line.
        if (id == 262) art.insert_or_assign("s262grey", grey(cut));
        art.insert_or_assign("s" + std::to_string(id), std::move(cut));
    }
    for (const std::uint16_t id : {std::uint16_t{340}, std::uint16_t{341}})
        if (const Rgba* source = bitmaps.get(id))
            art.insert_or_assign("strip" + std::to_string(id), keyed(*source, 128, 0, 128));
    if (const Rgba* source = bitmaps.get(244)) art.insert_or_assign("strip244", keyed(*source, 255, 0, 255));
    // Bitmap 249 is stored here uncropped under "249", beside the cropped "paper"; the cache
    // spares a second decode.
    for (const std::uint16_t id : kPlain)
        if (const Rgba* source = bitmaps.get(id)) art.insert_or_assign(std::to_string(id), *source);
    return art;
}

}  // namespace kx::client::menu_art::frontend
