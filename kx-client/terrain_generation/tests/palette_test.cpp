/*
 * Checks how LandgenPalette merges the compact palettes of several theme images into one table of
 * 256 colours. Decoding an image registers its colours from slot 255 downwards and rewrites its
 * stored indices to those slots, so later images depend on what earlier ones registered. The tests
 * therefore rely on the order of their decode calls.
 */
#include "kx/client/terrain_generation/palette.hpp"

#include <gtest/gtest.h>

namespace kx::client::terrain_generation {
namespace {

// An 8-bit record assembled by hand over caller-owned bytes.
formats::ImageRecord record(const std::vector<std::uint8_t>* palette, const std::vector<std::uint8_t>& pixels) {
    formats::ImageRecord r;
    r.eight_bit = true;
    // The width is cut to 16 bits while row_bytes keeps the full length. The 16,777,217-byte image
    // below thus has width 1, and its refusal reports the real byte count.
    r.width = static_cast<std::uint16_t>(pixels.size());
    r.height = 1;
    r.row_bytes = pixels.size();
    r.pixels = pixels;
    if (palette) {
        r.palette = formats::Bytes(*palette);
        r.palette_count = static_cast<std::uint16_t>(palette->size() / 3);
    }
    return r;
}

TEST(LandgenPalette, SlotsFromTheTopSharedAcrossImages) {
    LandgenPalette palette;
    // Stored indices count from 1 and 0 stays 0. Index 1 gets slot 255, index 2 gets 254, and
    // index 3 repeats the first colour and so shares 255.
    const std::vector<std::uint8_t> first = {10, 20, 30, 40, 50, 60, 10, 20, 30};  // third repeats the first
    const std::vector<std::uint8_t> pixels = {0, 1, 2, 3};
    EXPECT_EQ(*palette.decode(record(&first, pixels)), (std::vector<std::uint8_t>{0, 255, 254, 255}));
    // (40, 50, 60) is already in slot 254, so only (7, 7, 7) takes a new one, 253. Pixels {2, 1}
    // become {253, 254}.
    const std::vector<std::uint8_t> second = {40, 50, 60, 7, 7, 7};
    const std::vector<std::uint8_t> two = {2, 1};
    EXPECT_EQ(*palette.decode(record(&second, two)), (std::vector<std::uint8_t>{253, 254}));

    // Palette-less images use slots already registered.
    const std::vector<std::uint8_t> plain = {0, 254, 253};
    EXPECT_EQ(*palette.decode(record(nullptr, plain)), plain);
    const std::vector<std::uint8_t> stray = {7};
    EXPECT_EQ(palette.decode(record(nullptr, stray)).error(),
              "Terrain image refers to a color unavailable in the current theme palette.");

    auto colors = *palette.colors();
    // Three bytes per slot: slot 255 starts at byte 765, and byte 764 is the last component of
    // slot 254.
    EXPECT_EQ(colors[3 * 255], 10);
    EXPECT_EQ(colors[3 * 254 + 2], 60);
    EXPECT_EQ(colors[3 * 253], 7);
    for (std::size_t slot = 0; slot < 253; ++slot)
        EXPECT_EQ(colors[3 * slot] | colors[3 * slot + 1] | colors[3 * slot + 2], 0) << slot;
}

TEST(LandgenPalette, RefusalsOfDepthColoursAndRemapping) {
    LandgenPalette palette;
    formats::ImageRecord mono = record(nullptr, {});
    mono.eight_bit = false;
    EXPECT_EQ(palette.decode(mono).error(), "Terrain themes require indexed IMG resources.");

    // All 256 entries are one colour, so the colour table has room; it is the number of mappings
    // that is refused.
    const std::vector<std::uint8_t> same(3 * 256, 9);
    const std::vector<std::uint8_t> one = {1};
    EXPECT_EQ(palette.decode(record(&same, one)).error(),
              "Compact palette has 256 mappings; at most 255 nonzero stored indices are supported.");

    const std::vector<std::uint8_t> pair = {1, 1, 1, 2, 2, 2};
    const std::vector<std::uint8_t> big(16'777'217, 1);
    EXPECT_EQ(palette.decode(record(&pair, big)).error(),
              "Remapping 16777217 bytes exceeds the per-operation limit of 16777216.");
    // Byte 0 holds index 2, the last valid one for two entries. Positions count from 0, so the
    // first bad index is at byte 1.
    const std::vector<std::uint8_t> beyond = {2, 3, 3};
    EXPECT_EQ(palette.decode(record(&pair, beyond)).error(),
              "Stored index 3 at byte 1 has no mapping in a compact palette with 2 entries.");

    // The colour limit is met before the mapping count is judged, hence a different text than for
    // 256 equal entries.
    LandgenPalette full;
    std::vector<std::uint8_t> distinct;
    for (int i = 0; i < 256; ++i) distinct.insert(distinct.end(), {static_cast<std::uint8_t>(i), 0, 1});
    EXPECT_EQ(full.decode(record(&distinct, one)).error(), "Terrain theme exceeds 255 distinct colors.");
    EXPECT_EQ(full.registry().order().size(), 255u);  // what was registered stays
}

}  // namespace
}  // namespace kx::client::terrain_generation
