// Writer of landscape theme archives and the small synthetic theme the tests
// and the sample data folder use.
#include "kx/testkit/theme_archive.hpp"

#include <algorithm>

namespace kx::testkit {
namespace {

// Moves a colour value by 37 per variant and wraps at 256: base 120 in variant 4 is 268, so 12.
// Variant 0 keeps the base.
std::uint8_t shade(std::uint32_t base, std::uint32_t variant) {
    return static_cast<std::uint8_t>((base + 37u * variant) & 0xFFu);
}

std::vector<std::uint8_t> palette_of(std::initializer_list<std::uint32_t> rgb, std::uint32_t variant) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t c : rgb) out.push_back(shade(c, variant));
    return out;
}

// Pixels are palette indexes in row order, so the caller must pass width * height of them.
ImageSpec indexed(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> palette,
                  std::vector<std::uint8_t> pixels) {
    ImageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.eight_bit = true;
    spec.palette = std::move(palette);
    spec.pixels = std::move(pixels);
    return spec;
}

// Mixes slanted bands with a fine exclusive-or pattern and maps the sum to indexes 1 to 4, so no
// pixel is clear. At x 10, y 20 the band is 130 >> 5 = 4 and the pattern 30 % 3 = 0, which gives
// index 1.
ImageSpec land_texture(std::uint32_t variant) {
    std::vector<std::uint8_t> pixels(256 * 256);
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            pixels[y * 256 + x] = static_cast<std::uint8_t>(1 + (((x * 7 + y * 3) >> 5) + (x ^ y) % 3) % 4);
    return indexed(256, 256, palette_of({120, 84, 40, 140, 100, 52, 96, 66, 30, 160, 118, 70}, variant),
                   std::move(pixels));
}

// Columns 0..63 shape the fringe on top of the ground, 64..127 the one under
// overhangs; column 128, row 0 is the rim colour of carved caves.
ImageSpec grass(std::uint32_t variant) {
    constexpr std::uint16_t kWidth = 129;
    constexpr std::uint16_t kHeight = 12;
    std::vector<std::uint8_t> pixels(kWidth * kHeight, 0);
    for (std::uint32_t c = 0; c < 128; ++c) {
        // Rows first to last of each column are filled and the rest stays 0, giving both fringes
        // ragged edges. Column 5 fills rows 2 to 7 and column 65 rows 3 to 10. The largest
        // possible last row is 10, which stays inside the 12 rows.
        const std::uint32_t first = c < 64 ? c % 3 : 2 + c % 2;
        const std::uint32_t last = c < 64 ? 6 + c % 4 : 8 + c % 3;
        for (std::uint32_t r = first; r <= last; ++r)
            pixels[r * kWidth + c] = static_cast<std::uint8_t>(1 + (r + c) % 3);
    }
    // Row 0, column 128. Index 4 is not used by the fringes, which have 1 to 3, so the rim colour
    // can be told apart.
    pixels[128] = 4;
    return indexed(kWidth, kHeight, palette_of({40, 150, 30, 60, 180, 40, 30, 120, 20, 90, 60, 20}, variant),
                   std::move(pixels));
}

// Alternates indexes 1 and 2, so no cell is clear. Even widths give a checkerboard; an odd width
// would give vertical stripes.
ImageSpec solid(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> palette) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(1 + (i / width + i) % 2);
    return indexed(width, height, std::move(palette), std::move(pixels));
}

// An ellipse filling most of its box, so the object has drawn and clear cells.
ImageSpec blob(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> palette) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height, 0);
    const std::int64_t a = width / 2, b = height / 2;
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x) {
            // Twice the distance from the box centre to the cell centre, which keeps the
            // arithmetic in whole numbers and the shape symmetric: for width 32, x runs from -31
            // to 31.
            const std::int64_t dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
            // The ellipse equation multiplied out to avoid division. In a 32 by 24 box the corner
            // cell gives 273808 against a limit of 147456, so it stays clear.
            if (dx * dx * b * b + dy * dy * a * a <= 4 * a * a * b * b)
                pixels[y * width + x] = static_cast<std::uint8_t>(1 + (x + y) % 2);
        }
    return indexed(width, height, std::move(palette), std::move(pixels));
}

// Changes ASCII capitals only, so the result does not depend on the locale.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

}  // namespace

// The output depends on the variant alone, and the variant shifts only palette colours. Shapes,
// sizes and object settings are the same in each theme.
ThemeArchiveSpec synthetic_theme(std::uint32_t variant) {
    ThemeArchiveSpec spec;
    spec.land_texture = land_texture(variant);
    spec.soil = solid(32, 32, palette_of({70, 50, 20, 80, 60, 30}, variant));
    spec.grass = grass(variant);
    spec.bridge_left = solid(16, 8, palette_of({100, 100, 100, 130, 130, 130}, variant));
    spec.bridge = solid(48, 8, palette_of({100, 100, 100, 130, 130, 130}, variant));
    spec.bridge_right = solid(16, 8, palette_of({100, 100, 100, 130, 130, 130}, variant));
    spec.objects.push_back({"rock", "3 0 1 1 1 3\n", blob(32, 24, palette_of({90, 90, 96, 110, 110, 118}, variant))});
    spec.objects.push_back({"bush", "1 0 0 1 0 2\n", blob(24, 40, palette_of({30, 110, 30, 50, 140, 40}, variant))});
    return spec;
}

// Collects the fixed images, two files per object, the index and then the extra members. Omissions
// are applied last, so they can remove extra members and the index as well.
std::vector<DirMember> theme_members(const ThemeArchiveSpec& spec) {
    std::vector<DirMember> members = {
        {"text.img", write_image(spec.land_texture)}, {"soil.img", write_image(spec.soil)},
        {"grass.img", write_image(spec.grass)},       {"bridge-l.img", write_image(spec.bridge_left)},
        {"bridge.img", write_image(spec.bridge)},     {"bridge-r.img", write_image(spec.bridge_right)},
    };
    std::string index;
    for (const ThemeObjectSpec& object : spec.objects) {
        // The index keeps the name's own case while the file names are lower case: an object
        // "Rock" is listed as Rock and stored as rock.inf and rock.img.
        index += object.name + "\n";
        const std::string stem = lower(object.name);
        members.push_back({stem + ".inf", std::vector<std::uint8_t>(object.settings.begin(), object.settings.end())});
        members.push_back({stem + ".img", write_image(object.image)});
    }
    // A line with a lone exclamation mark closes the list; for the synthetic theme the text is
    // rock, bush and this mark.
    index += "!\n";
    // Replaces the whole text, closing mark included, while the object files above stay in the
    // archive.
    if (spec.index) index = *spec.index;
    members.push_back({"index.txt", std::vector<std::uint8_t>(index.begin(), index.end())});
    members.insert(members.end(), spec.extra_members.begin(), spec.extra_members.end());
    // Compares names exactly and removes each match. The index is not rebuilt, so it can still
    // list an object whose files are gone.
    std::erase_if(members, [&](const DirMember& m) {
        return std::find(spec.omitted_members.begin(), spec.omitted_members.end(), m.name) !=
               spec.omitted_members.end();
    });
    return members;
}

std::vector<std::uint8_t> write_theme_archive(const ThemeArchiveSpec& spec) { return write_dir(theme_members(spec)); }

}  // namespace kx::testkit
