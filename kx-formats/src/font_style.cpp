// Reading a font source with a bounded cursor.
#include "kx/formats/font_style.hpp"

#include <algorithm>
#include <limits>

#include "kx/base/expected.hpp"

namespace kx::formats {
namespace {

constexpr std::string_view kTruncated = "Font style source is truncated.";

// Position over the source that moves forward only. A failed read leaves at where it was, and a
// successful one never moves it past the end of bytes.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;

    [[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> read_bytes(std::size_t n) {
        // Rules out wraparound first, so that the sum at + n in the next test is exact.
        if (n > std::numeric_limits<std::size_t>::max() - at) return kx::fail("Font field size overflow.");
        if (at + n > bytes.size()) return kx::fail(kTruncated);
        const auto out = bytes.subspan(at, n);
        at += n;
        return out;
    }
    [[nodiscard]] std::expected<std::uint16_t, std::string> read_u16() {
        const auto b = read_bytes(2);
        if (!b) return std::unexpected(b.error());
        // Low byte first: 0x34 followed by 0x12 gives 0x1234.
        return static_cast<std::uint16_t>((*b)[0] | ((*b)[1] << 8));
    }
};

}  // namespace

// Reads the name, palette, character map, height and glyphs in file order, and touches the
// registry only after all of them have been accepted. On failure the caller's registry is
// unchanged.
[[nodiscard]] std::expected<BitmapFont, std::string> parse_font_style(std::span<const std::uint8_t> bytes,
                                                                      PaletteRegistry& registry) {
    if (bytes.size() > kFontSourceMaxBytes) return kx::fail("Font style source exceeds four MiB.");
    if (bytes.size() < 8) return kx::fail(kTruncated);
    // The name field covers offsets 8 to 39, but the data starts right after the NUL, not after
    // the field. For a three-letter name the NUL is at 11 and the count is read from 12.
    std::size_t nul = 8;
    while (nul < bytes.size() && nul <= 39 && bytes[nul] != 0) ++nul;
    if (nul >= bytes.size() || nul > 39) return kx::fail("Font name needs a NUL within its 32-byte field.");

    Cursor cursor{bytes, nul + 1};
    const auto count = cursor.read_u16();
    if (!count) return std::unexpected(count.error());
    // Pixel value 0 has no palette entry, so 255 colours are the most that one-byte pixel values 1
    // to 255 can name.
    if (*count >= 256) return kx::fail("Font source palette exceeds its 255 nonzero remap entries.");
    const auto palette = cursor.read_bytes(3u * *count);
    if (!palette) return std::unexpected(palette.error());
    const auto map = cursor.read_bytes(256);
    if (!map) return std::unexpected(map.error());
    const auto height = cursor.read_u16();
    if (!height) return std::unexpected(height.error());
    const auto glyph_count = cursor.read_u16();
    if (!glyph_count) return std::unexpected(glyph_count.error());
    if (*glyph_count > 256) return kx::fail("Font glyph count is outside the bounded 0..256 profile.");

    BitmapFont font;
    std::copy(map->begin(), map->end(), font.char_map.begin());
    font.height = static_cast<std::int16_t>(*height);
    // Indexed by pixel value, hence one element more than the palette has; element 0 stays 0.
    std::vector<std::uint32_t> uses(std::size_t{*count} + 1, 0);
    std::uint64_t pixel_total = 0;
    for (std::uint16_t g = 0; g < *glyph_count; ++g) {
        FontGlyph glyph;
        for (std::uint16_t* bound : {&glyph.x0, &glyph.y0, &glyph.x1, &glyph.y1}) {
            const auto v = cursor.read_u16();
            if (!v) return std::unexpected(v.error());
            *bound = *v;
        }
        // Equal bounds are allowed and give a glyph without pixels. The check also keeps both
        // differences below from going negative.
        if (glyph.x1 < glyph.x0 || glyph.y1 < glyph.y0) return kx::fail("Font glyph bounds are reversed.");
        // The far bounds are exclusive: x from 2 to 7 and y from 0 to 9 is 5 * 9 = 45 bytes. The
        // product is formed in 64 bits because two 16-bit extents can overflow an int.
        const std::uint64_t area = std::uint64_t(glyph.x1 - glyph.x0) * (glyph.y1 - glyph.y0);
        pixel_total += area;
        if (pixel_total > kFontGlyphPixelsMaxBytes) return kx::fail("Font glyph pixels exceed one MiB.");
        const auto pixels = cursor.read_bytes(static_cast<std::size_t>(area));
        if (!pixels) return std::unexpected(pixels.error());
        for (std::uint8_t p : *pixels) {
            // A value equal to the count is valid, since value p uses palette entry p - 1. This
            // also keeps the index into uses in range.
            if (p > *count) return kx::fail("Font glyph index has no source palette entry.");
            if (p != 0) ++uses[p];
        }
        glyph.pixels.assign(pixels->begin(), pixels->end());
        font.glyphs.push_back(std::move(glyph));
    }

    // Colours are registered in a copy, so running out of slots halfway leaves the shared registry
    // as it was.
    PaletteRegistry working = registry;
    for (std::size_t k = 0; k < *count; ++k) {
        const auto slot = working.register_color({(*palette)[3 * k], (*palette)[3 * k + 1], (*palette)[3 * k + 2]});
        if (!slot) return kx::fail("Font palette registration has no free colour slot.");
        font.remap.push_back(*slot);
    }
    std::array<std::uint32_t, 256> ink{};
    // Several source colours may share a slot, so their counts are added: 10 and 5 pixels landing
    // in one slot give 15.
    for (std::size_t k = 1; k <= *count; ++k) ink[font.remap[k - 1]] += uses[k];
    for (std::uint8_t slot : working.order()) {
        // Drops slots this font never draws with, including those holding colours of other
        // registry users.
        if (ink[slot] == 0) continue;
        const PaletteColor c = working.slots()[slot].color;
        font.ink.push_back({slot, static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                            static_cast<std::uint8_t>(c.blue), ink[slot]});
    }
    for (std::uint8_t slot : font.remap) {
        const PaletteColor c = working.slots()[slot].color;
        font.palette.insert(font.palette.end(), {static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                                                 static_cast<std::uint8_t>(c.blue)});
    }
    font.digest = base::Sha256::digest(bytes);
    // Published last, after the last check that can reject the source.
    registry = std::move(working);
    return font;
}

}  // namespace kx::formats
