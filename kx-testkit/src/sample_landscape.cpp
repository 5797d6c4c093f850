// The sample's starter landscape "Data/land.dat" and the start-terrain
// library "Levels/start.dat".
#include <string>

#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/legacy_terrain.hpp"

#include "sample_art.hpp"
#include "sample_parts.hpp"

namespace kx::testkit::sample {

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 696;

// A triangle wave of the given period and amplitude, in whole pixels.
int triangle(int x, int period, int amplitude) {
    const int phase = x % period;
    const int rise = phase < period / 2 ? phase : period - phase;
    return amplitude * (4 * rise - period) / period;
}

// The surface row at column x: rolling hills with a valley in the middle.
int surface(int x) { return 430 + triangle(x, 640, 90) + triangle(x + 100, 230, 24); }

std::vector<std::uint8_t> lnd_picture(const Canvas& land) {
    ImageSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    // Value v uses triple v - 1: 1 to 8 soil, 9 to 12 grass, 13 the label.
    // The colours are those of the soil and grass images of the theme the
    // landscape names ("ART"), as a landscape made with that theme has them,
    // so every terrain colour finds its slot in the theme's palette group.
    const auto soil = gradient_palette({80, 40, 120}, {200, 150, 240}, 4);
    const auto grass = gradient_palette({200, 60, 140}, {255, 160, 220}, 4);
    std::vector<std::uint8_t> palette;
    for (const auto* r : {&soil, &soil, &grass}) palette.insert(palette.end(), r->begin(), r->end());
    palette.insert(palette.end(), soil.begin(), soil.begin() + 3);
    spec.palette = palette;
    spec.pixels = land.pixels;
    return write_image(spec);
}

std::vector<std::uint8_t> lnd_mask(const Canvas& land, int width, int height) {
    ImageSpec spec;
    spec.width = static_cast<std::uint16_t>(width);
    spec.height = static_cast<std::uint16_t>(height);
    spec.eight_bit = false;
    spec.pixels = land.packed_bits();
    return write_image(spec);
}

// A start terrain's thumbnail (160 x 58 pixels, one bit each, 20 bytes a
// row, the set bits land): hills whose shape differs with `n`, coded as one
// literal run a row.
std::vector<std::uint8_t> hills_thumbnail(std::uint32_t n) {
    constexpr int kThumbWidth = 160, kThumbHeight = 58, kRowBytes = kThumbWidth / 8;
    const int k = static_cast<int>(n);
    std::vector<RleRun> runs;
    for (int y = 0; y < kThumbHeight; ++y) {
        RleRun row{false, kRowBytes, std::vector<std::uint8_t>(kRowBytes, 0)};
        for (int x = 0; x < kThumbWidth; ++x) {
            const int top = 34 + triangle(x + 17 * k, 80 + 16 * k, 10) + triangle(x + 40, 29 + 6 * k, 3);
            if (y >= top) row.values[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        runs.push_back(std::move(row));
    }
    return write_rle_thumbnail(runs);
}

}  // namespace

void add_landscapes(Files& files) {
    Canvas land(kWidth, kHeight);
    for (int x = 0; x < kWidth; ++x) {
        const int top = surface(x);
        for (int y = top; y < kHeight; ++y) {
            const int depth = y - top;
            const std::uint8_t v = depth < 8 ? static_cast<std::uint8_t>(9 + depth / 2)
                                             : static_cast<std::uint8_t>(1 + ((x / 6 + y / 5) % 7 + depth / 64) % 8);
            land.put(x, y, v);
        }
    }
    // A readable label carved into the soil.
    land.text((kWidth - text_width("TARVOLD SAMPLE", 12)) / 2, 580, "TARVOLD SAMPLE", 13, 12);

    Canvas thumb(kWidth / 8, kHeight / 8);
    for (int y = 0; y < thumb.height; ++y)
        for (int x = 0; x < thumb.width; ++x) thumb.put(x, y, land.at(x * 8, y * 8) != 0 ? 1 : 0);

    LandscapeSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.border_word = 0;
    for (int i = 0; i < 8; ++i) {
        const int x = 120 + i * 240;
        spec.placements0.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(surface(x) - 12)});
    }
    spec.images[0] = lnd_picture(land);
    spec.images[1] = lnd_mask(land, kWidth, kHeight);
    spec.images[2] = lnd_mask(land, kWidth, kHeight);
    spec.images[3] = lnd_mask(thumb, thumb.width, thumb.height);
    spec.name0 = "Data\\Level\\" + std::string(kSampleLandTheme);
    spec.name1 = "Data\\Water\\" + std::string(kSampleLandWater);
    files.push_back({"Data/land.dat", write_landscape(spec)});

    // Five start terrains, each naming a theme and a water colour of the
    // sample, with a thumbnail of hills.
    std::vector<std::vector<std::uint8_t>> records;
    for (std::uint32_t i = 0; i < 5; ++i) {
        LegacyTerrainFields f;
        f.modes = {1, 0};
        f.generator_words = {7 + i, 0, 30 + 10 * i, 20 + 15 * i, 10 * i};
        f.names = {"", "", "", std::string(kSampleLevelThemes[3 * i]), std::string(kSampleWaterColours[i])};
        f.thumbnail = hills_thumbnail(i);
        records.push_back(write_legacy_terrain(f));
    }
    files.push_back({"Levels/start.dat", write_start_terrain_library(records)});
}

}  // namespace kx::testkit::sample
