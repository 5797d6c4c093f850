#include "kx/client/hotseat_match/presentation/palette_classes.hpp"

#include <array>
#include <tuple>

#include <gtest/gtest.h>

#include "kx/ui/paint/indexed.hpp"

#include "sidecar_fixture.hpp"

namespace kx::client::hotseat_match::presentation::environment {
namespace {

// Each pixel's palette position, whatever the plane's width of index.
std::vector<std::uint16_t> positions_of(const ui::IndexedPixels& plane) {
    std::vector<std::uint16_t> out(plane.pixel_count());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = plane.index_at(i);
    return out;
}

std::vector<std::uint8_t> opaque(std::size_t pixels, std::uint8_t value = 10) {
    std::vector<std::uint8_t> rgba(pixels * 4, value);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

TEST(PaletteClasses, EveryRangeBoundaryHasItsClass) {
    const std::vector<std::uint8_t> indices{0, 1, 105, 106, 137, 138, 249, 250, 255};
    const auto classes = classify_palette_pixels(indices, opaque(indices.size()), indices.size());
    ASSERT_TRUE(classes.has_value()) << classes.error();
    EXPECT_EQ(*classes, (std::vector<std::uint8_t>{0, 1, 1, 2, 2, 3, 3, 0, 0}));
}

TEST(PaletteClasses, PixelChecksRunInOrder) {
    const std::vector<std::uint8_t> indices(4, 1);
    EXPECT_EQ(check_palette_group_pixels(4, opaque(4), 3).error(),
              "Palette group pixels exceed the bounded sidecar cache.");
    EXPECT_EQ(check_palette_group_pixels(~std::uint64_t{0}, opaque(4), ~std::uint64_t{0}).error(),
              "Palette group RGBA length overflow.");
    EXPECT_EQ(check_palette_group_pixels(4, opaque(3), 4).error(), "Palette group and base RGBA pixel counts differ.");
    auto half = opaque(4);
    half[7] = 128;
    const std::string alpha = "Indexed palette pixels require the original binary alpha.";
    EXPECT_EQ(check_palette_group_pixels(4, half, 4).error(), alpha);
    EXPECT_EQ(classify_palette_pixels(indices, half, 4).error(), alpha);
    EXPECT_EQ(palette_image(2, 2, half, std::vector<std::uint8_t>(4)).error(),
              "Palette image requires retained binary source alpha.");
    EXPECT_EQ(shade_palette_pixels(0, 0, half, std::vector<std::uint8_t>(4)).error(),
              "Palette transform requires the retained binary source alpha.");
    EXPECT_EQ(palette_image(2, 2, opaque(3), std::vector<std::uint8_t>(4)).error(),
              "Palette image exceeds its checked pixel extent.");
}

// 4,096 entries fit; one more distinct entry does not, and one colour in two
// classes is two entries.
TEST(PaletteClasses, PaletteImageKeepsAtMost4096Entries) {
    constexpr std::size_t n = 4096;
    std::vector<std::uint8_t> rgba(4 * (n + 1), 255), classes(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(i);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(i >> 8);
    }
    const auto full = palette_image(64, 64, std::span(rgba).first(4 * n), std::span(classes).first(n));
    ASSERT_TRUE(full.has_value()) << full.error();
    EXPECT_EQ((*full)->palette->size(), n);
    EXPECT_EQ((*full)->pixels->index_at(n - 1), n - 1);

    std::copy_n(rgba.begin(), 4, rgba.end() - 4);  // pixel 0's colour again, in class 1
    classes.back() = 1;
    EXPECT_EQ(palette_image(4097, 1, rgba, classes).error(), "Palette image exceeds its4096-colour bound.");
    classes.back() = 0;
    const auto same = palette_image(4097, 1, rgba, classes);
    ASSERT_TRUE(same.has_value()) << same.error();
    EXPECT_EQ((*same)->pixels->index_at(n), 0);
}

// Runs are cut by a colour and by a class alone, wherever they fall.
TEST(PaletteClasses, PaletteImagePositionsFollowEveryChange) {
    constexpr std::size_t n = 13;
    std::vector<std::uint8_t> rgba = opaque(n, 10), classes(n, 0);
    rgba[4 * 6] = 11;  // another colour
    classes[9] = 1;    // the run's colour in another class
    const auto image = palette_image(n, 1, rgba, classes);
    ASSERT_TRUE(image.has_value()) << image.error();
    std::vector<std::uint16_t> positions;
    for (std::size_t i = 0; i < n; ++i) positions.push_back((*image)->pixels->index_at(i));
    EXPECT_EQ(positions, (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ((*image)->pixels->max_index, 2);
}

// The alpha decides before the colour bound, wherever the two fall, and a
// plane of the wrong extent is refused only after both.
TEST(PaletteClasses, PaletteImageRefusalsInOrder) {
    constexpr std::size_t n = 4098;
    std::vector<std::uint8_t> rgba(4 * n, 255), classes(n, 0);
    for (std::size_t i = 0; i < 4096; ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(i);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(i >> 8);
    }
    classes[4096] = 1;  // a 4,097th entry
    const std::string alpha = "Palette image requires retained binary source alpha.";
    const std::string bound = "Palette image exceeds its4096-colour bound.";
    const std::string extent = "Indexed image exceeds its bounded pixel extent.";
    EXPECT_EQ(palette_image(4098, 1, rgba, classes).error(), bound);
    EXPECT_EQ(palette_image(4097, 1, rgba, classes).error(), bound);
    rgba[4 * 4097 + 3] = 128;  // after the bound is passed
    EXPECT_EQ(palette_image(4098, 1, rgba, classes).error(), alpha);
    EXPECT_EQ(palette_image(4097, 1, rgba, classes).error(), alpha);

    const auto two = opaque(2);
    EXPECT_EQ(palette_image(3, 1, two, std::vector<std::uint8_t>(2)).error(), extent);
    EXPECT_EQ((*palette_image(1, 2, two, std::vector<std::uint8_t>{0, 1}))->pixels->max_index, 1);
}

TEST(PaletteClasses, ShadingByClassAtTheLevelLimits) {
    const std::vector<std::uint8_t> rgba{10, 100, 200, 255, 10, 100, 200, 255, 10, 100, 200, 0};
    const std::vector<std::uint8_t> classes{0, 2, 1};
    struct Case {
        std::int32_t darken, brighten;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {0, kLevelOne, {10, 100, 200, 255, 255, 255, 255, 255, 10, 100, 200, 0}},
        {kLevelOne, 0, {10, 100, 200, 255, 0, 0, 0, 255, 0, 0, 0, 0}},
        {-5, 1 << 20, {10, 100, 200, 255, 255, 255, 255, 255, 10, 100, 200, 0}},  // clamped to 0 and 1
        {32768, 0, {10, 100, 200, 255, 5, 50, 100, 255, 5, 50, 100, 0}},
        {1, 0, {10, 100, 200, 255, 9, 99, 199, 255, 9, 99, 199, 0}},  // the cut rounds up
    };
    for (const Case& c : cases) {
        const auto shaded = shade_palette_pixels(c.darken, c.brighten, rgba, classes);
        ASSERT_TRUE(shaded.has_value()) << shaded.error();
        EXPECT_EQ(*shaded, c.expected) << c.darken << " " << c.brighten;
    }
}

// An indexed picture makes the image its colours and classes laid out pixel
// by pixel make, refusals included: indices sharing one entry share one
// position, and a bad alpha counts only where an index uses it. The picture
// it writes beside the image is those colours and classes.
TEST(PaletteClasses, IndexedPaletteImageIsThePerPixelImage) {
    std::array<PaletteEntry, 256> table{};
    for (std::size_t v = 1; v < 256; ++v) {
        const auto c = static_cast<std::uint8_t>(v);
        table[v] = {palette_class(c), c, static_cast<std::uint8_t>(255 - c), 7, 255};
    }
    table[9] = table[3];
    table[12] = {};  // reads as index 0
    table[5].alpha = 128;
    struct Case {
        std::uint32_t width, height;
        std::vector<std::uint8_t> indices;
    };
    std::vector<Case> cases{
        {5, 3, {0, 0, 3, 3, 3, 9, 3, 200, 200, 12, 0, 7, 7, 7, 9}},
        {9, 1, {200, 9, 3, 200, 1, 2, 250, 106, 138}},
        {1, 1, {12}},
        {3, 2, {1, 2, 3, 4, 5, 6}},  // index 5's alpha
        {2, 2, {1, 2, 3, 4}},        // table[5] unused
        {4, 2, {1, 2, 3, 4}},        // an extent the indices do not fill
        {8193, 1, std::vector<std::uint8_t>(8193, 7)},
    };
    // Runs of one index, long and short, met first and met again, across
    // rows: an index first seen inside a run of sixteen, and one that shares
    // its entry with an index seen earlier.
    Case runs{40, 3, {}};
    for (const auto& [value, length] : std::vector<std::pair<std::uint8_t, std::size_t>>{
             {0, 16}, {3, 21}, {9, 16}, {200, 3}, {12, 17}, {0, 5}, {7, 32}, {3, 1}, {200, 9}})
        runs.indices.insert(runs.indices.end(), length, value);
    cases.push_back(std::move(runs));
    // Few indices over many 32-pixel steps, as a sprite atlas holds them:
    // each met first at another offset inside a step, 9 and 12 sharing the
    // entries of 3 and 0, sixteen indices and then a seventeenth and more.
    Case few{37, 23, {}};
    const std::uint8_t order[] = {0, 3, 9, 7, 12, 200, 1, 2, 250, 106, 138, 40, 41, 42, 43, 44, 45, 46};
    for (std::size_t i = 0; i < 37 * 23; ++i) {
        const std::size_t known = std::min(std::size(order), 1 + i / 45);
        few.indices.push_back(order[(i * 7 + i / 3) % known]);
    }
    cases.push_back(std::move(few));
    // Indices sharing their low four bits, as a ramp 16 apart gives them,
    // with bit 7 set and clear: up to four such first, then a fifth, and
    // indices one bit apart from others.
    for (const std::vector<std::uint8_t>& shared :
         {std::vector<std::uint8_t>{0, 0x10, 0x91, 0x20, 1, 0x30, 0x11, 0xF0, 0x21, 7},
          std::vector<std::uint8_t>{0, 0x10, 0x20, 0x30, 0x40, 0x50, 1, 0x81, 0x60, 0xF1},
          std::vector<std::uint8_t>{0, 200, 201, 0xC9, 0x48, 0x49, 2, 3, 0x82, 0x83, 0x12, 0x13, 0x22, 0x23, 0x32,
                                    0x33}}) {
        Case c{29, 31, {}};
        for (std::size_t i = 0; i < 29 * 31; ++i) {
            const std::size_t known = std::min(shared.size(), 1 + i / 53);
            c.indices.push_back(shared[(i * 5 + i / 7) % known]);
        }
        cases.push_back(std::move(c));
    }
    // A sprite-like picture: runs of the surround between stretches of
    // changing colours, each colour first met at another offset, and all
    // 256 indices by its end.
    Case sprite{61, 29, {}};
    for (std::uint32_t seed = 1; sprite.indices.size() < 61 * 29;) {
        seed = seed * 1103515245 + 12345;
        const std::size_t length = seed >> 28;
        const auto value =
            static_cast<std::uint8_t>(seed % 7 == 0 ? 0 : (seed >> 8) % (16 + sprite.indices.size() / 8));
        sprite.indices.insert(sprite.indices.end(), length, value == 5 ? 6 : value);  // index 5's alpha refuses
    }
    sprite.indices.resize(61 * 29);
    for (std::size_t v = 0; v < 256; ++v)
        sprite.indices[sprite.indices.size() - 256 + v] = static_cast<std::uint8_t>(v == 5 ? 6 : v);
    cases.push_back(std::move(sprite));
    // Each picture over the table and over a copy whose alpha is binary
    // throughout, which the image is made from index by index; each in the
    // processor's widest lanes, in 32-byte ones and in 16-byte ones. The
    // pictures are also made one after another over one set of working
    // words, which each must leave as it found them.
    std::array<PaletteEntry, 256> binary = table;
    binary[5].alpha = 255;
    for (const std::array<PaletteEntry, 256>* entries : {&table, &binary})
        for (const IndexedLanes lanes : {IndexedLanes::Widest, IndexedLanes::Wide, IndexedLanes::Narrow}) {
            const IndexedTable prepared(*entries);
            IndexedWords words(prepared);
            for (const Case& c : cases) {
                std::vector<std::uint8_t> rgba, classes;
                for (const std::uint8_t v : c.indices) {
                    const PaletteEntry& e = (*entries)[v];
                    rgba.insert(rgba.end(), {e.red, e.green, e.blue, e.alpha});
                    classes.push_back(e.palette_class);
                }
                const auto want = palette_image(c.width, c.height, rgba, classes);
                std::vector<std::uint8_t> picture_rgba(rgba.size()), picture_classes(classes.size());
                const IndexedPicture picture{picture_rgba, picture_classes};
                const auto got = indexed_palette_image(c.width, c.height, c.indices, prepared, &picture, lanes);
                SCOPED_TRACE(::testing::Message()
                             << c.width << " x " << c.height << (lanes == IndexedLanes::Narrow ? ", narrow" : "")
                             << (lanes == IndexedLanes::Wide ? ", wide" : "") << (entries == &table ? "" : ", binary"));
                EXPECT_EQ(picture_rgba, rgba);
                EXPECT_EQ(picture_classes, classes);
                const auto bare = indexed_palette_image(c.width, c.height, c.indices, prepared, nullptr, lanes);
                ASSERT_EQ(bare.has_value(), want.has_value());
                if (bare) {
                    EXPECT_EQ(positions_of(*(*bare)->pixels), positions_of(*(*want)->pixels));
                }
                const auto store = std::make_shared<IndexedImageStore>();
                const auto reused = indexed_palette_image_in(*store, store, c.width, c.height, c.indices, prepared,
                                                             nullptr, lanes, &words);
                ASSERT_EQ(reused.has_value(), want.has_value());
                if (reused) {
                    EXPECT_EQ(positions_of(*reused->pixels), positions_of(*(*want)->pixels));
                    EXPECT_EQ(*reused->palette, *(*want)->palette);
                }
                ASSERT_EQ(got.has_value(), want.has_value());
                if (!want) {
                    EXPECT_EQ(got.error(), want.error());
                    continue;
                }
                const ui::IndexedPixels &a = *(*got)->pixels, &b = *(*want)->pixels;
                EXPECT_EQ(positions_of(a), positions_of(b));
                EXPECT_EQ(a.bits, entries == &binary ? 8 : 16);
                EXPECT_EQ(a.data.size() % 4, 0u);
                EXPECT_EQ(std::tie(a.width, a.height, a.max_index), std::tie(b.width, b.height, b.max_index));
                EXPECT_EQ(*(*got)->palette, *(*want)->palette);
            }
        }
}

TEST(PaletteClasses, TransformFindsTheFirstRegisteredSlotOfItsGroup) {
    const PaletteSidecar sidecar = testing_sidecar({{1, 2, 3}, {4, 5, 6}}, {});
    const std::vector<std::uint8_t> palette{4, 5, 6, 1, 2, 3};
    const auto slots = apply_palette_transform(sidecar, 3, palette);
    ASSERT_TRUE(slots.has_value()) << slots.error();
    EXPECT_EQ(*slots, (std::vector<std::uint8_t>{248, 249}));
    EXPECT_EQ(apply_palette_transform(sidecar, 4, palette).error(), "Invalid scene palette group.");
    const std::vector<std::uint8_t> unknown{1, 2, 3, 12, 34, 56};
    EXPECT_EQ(apply_palette_transform(sidecar, 3, unknown).error(),
              "The selected color was not registered in its original palette group. Native group3, compact index2, "
              "RGB[12, 34, 56].");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation::environment
