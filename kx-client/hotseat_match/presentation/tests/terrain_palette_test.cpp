/*
 * Tests how an indexed terrain plane, its colours and an optional sidecar become the palette and
 * image used for drawing. A preparation has three outcomes: an error text, a success without a
 * palette, or a success with one. The tests move from the plane's size through its own colours to
 * the classes that a sidecar assigns, and end with the message that explains a missing palette.
 * Terrain owns the buffers, and each view borrows from it.
 */
#include "kx/client/hotseat_match/presentation/terrain_palette.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/ui/paint/indexed.hpp"

#include "sidecar_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Must outlive its views, which hold spans and a pointer into it. The retained registry covers
// slots 1 to 255, so slot 0 is never private.
struct Terrain {
    std::vector<std::uint8_t> plane = std::vector<std::uint8_t>(kTerrainPlaneBytes, 0);
    std::vector<std::uint8_t> colors = std::vector<std::uint8_t>(768, 0);
    formats::PaletteRegistry retained = *formats::PaletteRegistry::create(1, 255);

    Terrain() {
        // Gives index v the colour {v, 0, 0}, so a red value in a result names the index it came
        // from.
        for (std::size_t v = 0; v < 256; ++v) colors[3 * v] = static_cast<std::uint8_t>(v);
    }
    // The row count may not reach past the plane, because first() requires a count within the
    // span.
    IndexedTerrain view(std::uint32_t rows = kTerrainRows) const {
        return {std::span(plane).first(std::size_t{kTerrainRowWidth} * rows), kTerrainRowWidth, colors, &retained};
    }
};

TEST(TerrainPalette, NeedsTheFullIndexedExtent) {
    const Terrain t;
    const IndexedTerrain short_plane = t.view(695);
    EXPECT_EQ(prepare_terrain_palette(&short_plane, false, nullptr).error(),
              "Normal terrain requires its checked indexed extent.");
    // No terrain is a success with an empty optional, not an error.
    EXPECT_FALSE(prepare_terrain_palette(nullptr, false, nullptr)->has_value());
    const IndexedTerrain full = t.view();
    EXPECT_FALSE(prepare_terrain_palette(&full, true, nullptr)->has_value());  // loaded without a sidecar
}

TEST(TerrainPalette, WithoutThemeRecordsTheTerrainKeepsItsOwnColours) {
    Terrain t;
    t.plane[5] = 9;
    const IndexedTerrain view = t.view();
    const auto state = prepare_terrain_palette(&view, false, nullptr);
    ASSERT_TRUE(state.has_value() && state->has_value()) << (state ? "" : state.error());
    const auto& palette = *(*state)->palette;
    // Index 0 turns into a fully transparent entry, while index 9 takes red 9 from the ramp with
    // alpha 255.
    EXPECT_EQ(palette[0], (environment::PaletteEntry{0, 0, 0, 0, 0}));
    EXPECT_EQ(palette[9], (environment::PaletteEntry{0, 9, 0, 0, 255}));
    EXPECT_EQ((*state)->image->width, kTerrainRowWidth);
    EXPECT_EQ((*state)->image->index_at(5), 9);
}

TEST(TerrainPalette, UsedColoursAreClassedByTheirGroupThreeSlot) {
    const PaletteSidecar sidecar = testing_sidecar({{7, 0, 0}}, {});
    Terrain t;
    // A plane of zeros uses no colour that needs a class, so the empty retained registry is no
    // obstacle yet.
    const IndexedTerrain only_zero = t.view();
    const auto zero = prepare_terrain_palette(&only_zero, true, &sidecar);
    ASSERT_TRUE(zero.has_value()) << zero.error();
    for (const auto& e : *(*zero)->palette) EXPECT_EQ(e.palette_class, 0);

    t.plane[100] = 7;
    const IndexedTerrain unretained = t.view();
    // The ramp does have a colour at 7, but with a sidecar that is not enough: the slot must also
    // have been taken in the retained registry.
    EXPECT_EQ(prepare_terrain_palette(&unretained, true, &sidecar).error(),
              "Terrain private slot7 has no retained source colour.");
    ASSERT_TRUE(t.retained.take(7, {7, 0, 0}));
    const IndexedTerrain used = t.view();
    const auto classed = prepare_terrain_palette(&used, true, &sidecar);
    ASSERT_TRUE(classed.has_value()) << classed.error();
    EXPECT_EQ((*(*classed)->palette)[7].palette_class, 3);

    // Slot 8 is retained, but its colour is missing from the sidecar's group. Slot 7 is still in
    // use and still resolves, so the error names slot 8.
    ASSERT_TRUE(t.retained.take(8, {1, 2, 3}));
    t.plane[101] = 8;
    const IndexedTerrain unknown = t.view();
    EXPECT_EQ(prepare_terrain_palette(&unknown, true, &sidecar).error(),
              "Terrain private slot8, native group3, RGB[1, 2, 3]: The selected color was not registered in its "
              "original palette group. Native group3, compact index1, RGB[1, 2, 3].");

    // A group whose range starts at slot 0 can hand out slot 0.
    PaletteSidecar zero_slot = sidecar;
    // groups counts from 0, so element 2 is native group 3. Its range has the single slot 0, which
    // the colour {7, 0, 0} therefore receives.
    zero_slot.groups[2] = *formats::PaletteRegistry::create(0, 0);
    (void)zero_slot.groups[2].register_color({7, 0, 0});
    // Takes slot 8 off the plane again, since its unregistered colour could otherwise be the one
    // refused.
    t.plane[101] = 0;
    const IndexedTerrain mapped_to_zero = t.view();
    EXPECT_EQ(prepare_terrain_palette(&mapped_to_zero, true, &zero_slot).error(),
              "A live terrain pixel has no registered group3 colour.");
}

TEST(TerrainPalette, MissingIdentityNamesWhatFailed) {
    const std::string base = "Normal terrain has no checked device palette identity.";
    // Reasons are appended in a fixed order, first the terrain plane and then the theme scene.
    EXPECT_EQ(terrain_palette_missing_text(std::nullopt, resources::ThemeScene(std::string("No Level.dir."))),
              base +
                  " The indexed terrain plane was not prepared. Environment scene art preparation failed: No "
                  "Level.dir.");
    auto records = std::make_shared<resources::ThemeSceneRecords>();
    records->palette_prefix = std::string("Scene palette requires fill.img.");
    EXPECT_EQ(terrain_palette_missing_text(std::nullopt, resources::ThemeScene(records)),
              base +
                  " The indexed terrain plane was not prepared. Device palette prefix preparation failed: Scene "
                  "palette requires fill.img.");
    // With scene records, palette prefix and terrain all prepared, there is no reason to append
    // and the base sentence stands alone.
    records->palette_prefix = std::make_shared<const PalettePrefixRecord>();
    const Terrain t;
    const IndexedTerrain view = t.view();
    const auto state = prepare_terrain_palette(&view, false, nullptr);
    EXPECT_EQ(terrain_palette_missing_text(*state, resources::ThemeScene(records)), base);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
