/*
 * Checks how a fade level and a whitening level, given as fixed-point numbers with 65536 as full
 * strength, reach the match textures. A refresh works in one of two modes: it builds palettes over
 * shared indexed pixels (device mode), or it shades RGBA pixels on the processor when an atlas
 * lacks a palette image. It yields true when it did work, false when nothing had to change, and a
 * text on failure. The device images, the last applied levels and the landscape flag stay in the
 * presentation's frame between calls, so the tests refresh one fixture several times and compare
 * the state before and after.
 */
#include "kx/client/hotseat_match/presentation/palette_refresh.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/terrain_palette.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using environment::PaletteEntry;

// Four entries, one per class: fixed, ordinary, flash-marked, ordinary.
std::vector<PaletteEntry> four_classes() {
    // Each entry is class, red, green, blue, alpha. The alpha of 200 on the flash-marked entry
    // shows that shading changes the colour channels and leaves alpha alone.
    return {{0, 10, 20, 30, 255}, {1, 100, 100, 100, 255}, {2, 60, 120, 180, 200}, {3, 255, 128, 1, 255}};
}

// The creation result is dereferenced at once, so v has to hold a valid plane of w * h indices.
std::shared_ptr<const ui::IndexedPixels> u16_plane(std::uint32_t w, std::uint32_t h, std::vector<std::uint16_t> v) {
    return *ui::IndexedPixels::from_u16(w, h, v);
}

ui::Color32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return ui::Color32::from_rgba(r, g, b, a);
}

TEST(PaletteRefresh, DevicePalettesDarkenAndWhitenByClass) {
    const auto pixels = u16_plane(4, 1, {0, 1, 2, 3});
    // Levels are {fade, whiten}. Full fade takes classes 1, 2 and 3 to black, while class 0 keeps
    // its colour.
    const auto dark = device_palette_image(pixels, four_classes(), {65536, 0});
    ASSERT_TRUE(dark.has_value()) << dark.error();
    EXPECT_EQ((*dark)->pixels(), pixels);  // shared, not copied
    EXPECT_EQ((*dark)->palette(), (std::vector<ui::Color32>{rgba(10, 20, 30, 255), rgba(0, 0, 0, 255),
                                                            rgba(0, 0, 0, 200), rgba(0, 0, 0, 255)}));
    // Full whitening touches the class 2 entry alone; the ordinary entries come back exactly as
    // they went in.
    const auto white = device_palette_image(pixels, four_classes(), {0, 65536});
    EXPECT_EQ((*white)->palette(), (std::vector<ui::Color32>{rgba(10, 20, 30, 255), rgba(100, 100, 100, 255),
                                                             rgba(255, 255, 255, 200), rgba(255, 128, 1, 255)}));
    // Half: whiten first (60 + 195/2 = 157), then darken by ⌈c/2⌉ (157 − 79 = 78).
    const auto half = device_palette_image(pixels, four_classes(), {32768, 32768});
    EXPECT_EQ((*half)->palette()[2].r, 78);
    // An ordinary entry skips the whitening step, so half fade gives 100 − 50 = 50.
    EXPECT_EQ((*half)->palette()[1].r, 50);
    // Levels outside 0 .. 1 are clamped.
    EXPECT_EQ((*device_palette_image(pixels, four_classes(), {200000, -5}))->palette(), (*dark)->palette());
}

TEST(PaletteRefresh, TheHudFadeDarkensAColourWord) {
    // The top byte of the word is dropped even at zero fade, so the result is 0x00RRGGBB and
    // cannot be compared with the input directly.
    EXPECT_EQ(FadeColour{65536}(0xFF336699u), 0u);
    EXPECT_EQ(FadeColour{0}(0xFF336699u), 0x00336699u);
    EXPECT_EQ(FadeColour{32768}(0x00000003u), 0x00000001u);  // 3 − ⌈1.5⌉
}

// One presentation with matching data for both modes, so a test picks RGBA mode just by resetting
// a palette image. The constructor fills no texture slots; a test that reads pixels back with
// shown() has to call upload_textures() first.
struct Fixture {
    ui::Context ctx;
    engine::MatchCore core;
    MatchPresentation p;

    // A 4 × 2 terrain and one sprite of two atlases, all with device
    // palette identities and class atlases, under a prepared theme.
    Fixture() {
        core.terrain = engine::TerrainPlanes::blank(4, 2);
        p.terrain_width = 4;
        p.terrain_height = 2;
        // All four bytes are 200, alpha included, while the palette below gives the same grey an
        // alpha of 255. The alpha of a shown terrain pixel therefore tells which mode produced it.
        p.terrain_picture.assign(4 * 2 * 4, 200);
        std::vector<PaletteEntry> terrain(256, PaletteEntry{1, 200, 200, 200, 255});
        // Index 0 is the fully transparent entry. The terrain plane below uses index 1 throughout,
        // so tests look at palette()[1] for the terrain colour.
        terrain[0] = {0, 0, 0, 0, 0};
        p.terrain_palette =
            TerrainPalette{*ui::IndexedPixels::from_full_u8_palette(4, 2, std::vector<std::uint8_t>(8, 1)),
                           std::make_shared<const std::vector<PaletteEntry>>(terrain)};
        p.theme_records = std::make_shared<const resources::ThemeSceneRecords>();
        sprites::Sprite sprite;
        sprite.atlases.push_back(atlas());
        sprite.atlases.push_back(atlas());
        p.sprites.push_back(std::move(sprite));
    }
    static sprites::Atlas atlas() {
        sprites::Atlas a;
        auto scene = std::make_shared<match_scene::SceneAtlas>();
        scene->width = 2;
        scene->height = 1;
        // Two RGBA pixels with the same colours as the two palette entries below, so both modes
        // start from the same picture.
        scene->pixels = {100, 100, 100, 255, 60, 120, 180, 255};
        a.atlas = scene;
        // One class byte per pixel: the left pixel is ordinary (1), the right one flash-marked
        // (2). The length must match width * height, here 2.
        a.class_atlas = std::make_shared<const base::ByteBuffer>(base::ByteBuffer{1, 2});
        a.palette_image = environment::PaletteImage{
            u16_plane(2, 1, {0, 1}), std::make_shared<const std::vector<PaletteEntry>>(
                                         std::vector<PaletteEntry>{{1, 100, 100, 100, 255}, {2, 60, 120, 180, 255}})};
        return a;
    }
    sprites::Atlas& atlas_at(std::size_t i) { return p.sprites[0].atlases[i]; }
    // The slots start out white, a colour that neither the terrain nor the atlases have at rest,
    // so a texture that a refresh failed to reach stands out.
    void upload_textures() {
        p.frame.terrain_texture.handle = upload_presentation_texture(
            ctx, kTerrainTextureName, ui::ColorImage({4, 2}, ui::Color32::kWhite), kSharpSampling);
        for (std::size_t i = 0; i < 2; ++i)
            atlas_at(i).texture.handle =
                upload_presentation_texture(ctx, "atlas", ui::ColorImage({2, 1}, ui::Color32::kWhite), kSharpSampling);
    }
    // Returns the retained image itself, so two results can be compared as pointers to learn
    // whether a texture was replaced, not merely whether its pixels are equal.
    std::shared_ptr<const ui::ColorImage> shown(const TextureSlot& slot) {
        return ctx.textures()->read()->retained(slot.handle->id())->image.as_color();
    }
    std::expected<bool, std::string> refresh(std::int32_t f, std::int32_t w) {
        return refresh_palettes(p, core, ctx, {f, w});
    }
};

TEST(PaletteRefresh, DeviceModeRefreshesOnceAndThenOnlyWhenLevelsChange) {
    Fixture f;
    f.upload_textures();
    ASSERT_TRUE(device_palette_mode(f.p));
    EXPECT_EQ(f.refresh(0, 0), true);  // the first frame makes the device images
    ASSERT_TRUE(f.p.frame.terrain_device_image);
    ASSERT_TRUE(f.atlas_at(1).device_image);
    EXPECT_EQ(f.refresh(0, 0), false);  // unchanged: no palette work at all
    EXPECT_EQ(f.refresh(65536, 0), true);
    // The terrain's grey is class 1, so full fade takes 200 to 0 and leaves the alpha at 255.
    EXPECT_EQ(f.p.frame.terrain_device_image->palette()[1], rgba(0, 0, 0, 255));
    EXPECT_EQ(f.shown(f.p.frame.terrain_texture)->pixels[0], rgba(0, 0, 0, 255));
    EXPECT_EQ(f.shown(f.atlas_at(0).texture)->pixels[1], rgba(0, 0, 0, 255));
    // The applied levels are remembered; the next call compares against them to decide whether
    // there is palette work.
    EXPECT_EQ(f.p.frame.last_palette_levels, (std::array<std::int32_t, 2>{65536, 0}));
}

// A refresh has to build all its images before it stores any. The broken atlas is the last one, so
// the terrain and the first atlas would already show the new levels if results were stored as they
// were made.
TEST(PaletteRefresh, AFailingLastAtlasLeavesEverythingAsItWas) {
    Fixture f;
    f.upload_textures();
    ASSERT_EQ(f.refresh(0, 0), true);
    const auto terrain_before = f.p.frame.terrain_device_image;
    const auto atlas_before = f.atlas_at(0).device_image;
    // The palette image stays in place, so the presentation is still in device mode and the
    // missing classes are an error. In RGBA mode the same atlas would keep its prepared pixels.
    f.atlas_at(1).class_atlas.reset();  // the theme is prepared: no identity
    const auto failed = f.refresh(65536, 65536);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), kAtlasIdentityText);
    EXPECT_EQ(f.p.frame.terrain_device_image, terrain_before);
    EXPECT_EQ(f.atlas_at(0).device_image, atlas_before);
    EXPECT_EQ(f.shown(f.p.frame.terrain_texture)->pixels[0], rgba(200, 200, 200, 255));
    // The old levels must survive the failure. Had the new ones been stored, the next call with
    // them would see no change and skip the work.
    EXPECT_EQ(f.p.frame.last_palette_levels, (std::array<std::int32_t, 2>{0, 0}));
    // An atlas whose class plane no longer covers its pixels.
    f.atlas_at(1).class_atlas = std::make_shared<const base::ByteBuffer>(base::ByteBuffer{1});
    // One class byte against two pixels gets its own error text, distinct from that of a missing
    // class plane.
    EXPECT_EQ(f.refresh(65536, 0).error(), kAtlasExtentText);
}

TEST(PaletteRefresh, AnAtlasWithoutAPaletteImageForcesRgbaMode) {
    Fixture f;
    // One atlas without a palette image is enough to take the whole presentation, terrain
    // included, out of device mode.
    f.atlas_at(1).palette_image.reset();
    EXPECT_FALSE(device_palette_mode(f.p));
    f.upload_textures();
    EXPECT_EQ(f.refresh(0, 0), false);  // RGBA mode has nothing to do at rest
    // No indexed plane: the terrain is masked by the landscape, not shaded.
    f.core.terrain.set_solid(1, 0, true);
    ASSERT_EQ(f.refresh(65536, 0), true);
    EXPECT_FALSE(f.p.frame.shaded_terrain);
    const auto terrain = f.shown(f.p.frame.terrain_texture);
    // Only (1, 0) was made solid, so pixel 0 is cleared. Pixel 1 keeps its prepared colour and its
    // alpha of 200 in spite of the full fade.
    EXPECT_EQ(terrain->pixels[0].a, 0);
    EXPECT_EQ(terrain->pixels[1], rgba(200, 200, 200, 200));
    // The atlases are shaded by class on the processor.
    EXPECT_EQ(f.shown(f.atlas_at(0).texture)->pixels[0], rgba(0, 0, 0, 255));
    // One without classes keeps its prepared pixels rather than failing.
    f.atlas_at(1).class_atlas.reset();
    EXPECT_TRUE(has_unclassed_atlas(f.p));
    // The whitening level differs from the last call, which makes this a real refresh. It also
    // drops the shaded pixels that atlas 1 received while it still had classes.
    ASSERT_EQ(f.refresh(65536, 65536), true);
    EXPECT_FALSE(f.atlas_at(1).shaded_rgba);
    EXPECT_EQ(f.shown(f.atlas_at(1).texture)->pixels[0], rgba(100, 100, 100, 255));
    EXPECT_TRUE(f.atlas_at(0).shaded_rgba);
}

TEST(PaletteRefresh, ALandscapeChangeInRgbaModeRebuildsOnlyTheTerrain) {
    Fixture f;
    f.atlas_at(0).palette_image.reset();
    f.upload_textures();
    f.core.terrain.set_solid(0, 0, true);
    ASSERT_EQ(f.refresh(65536, 0), true);
    EXPECT_EQ(f.shown(f.p.frame.terrain_texture)->pixels[0].a, 200);
    const auto atlas_pixels = f.atlas_at(0).shaded_rgba;
    const auto atlas_image = f.shown(f.atlas_at(0).texture);
    f.core.terrain.set_solid(0, 0, false);  // a crater
    f.p.frame.landscape_changed = true;
    // The levels equal those of the previous call, so the landscape flag alone causes this
    // refresh.
    ASSERT_EQ(f.refresh(65536, 0), true);
    EXPECT_FALSE(f.p.frame.landscape_changed);
    EXPECT_EQ(f.shown(f.p.frame.terrain_texture)->pixels[0].a, 0);
    // A pointer comparison: the atlas was not shaded again into an equal buffer, it was left
    // alone.
    EXPECT_EQ(f.atlas_at(0).shaded_rgba, atlas_pixels);
    EXPECT_EQ(f.shown(f.atlas_at(0).texture), atlas_image);  // not replaced
    // Back to rest: the atlases show their prepared pixels again.
    ASSERT_EQ(f.refresh(0, 0), true);
    EXPECT_FALSE(f.atlas_at(0).shaded_rgba);
    EXPECT_EQ(f.shown(f.atlas_at(0).texture)->pixels[0], rgba(100, 100, 100, 255));
}

TEST(PaletteRefresh, ALandscapeChangeInDeviceModeNeedsTheLivePlane) {
    Fixture f;
    ASSERT_EQ(f.refresh(0, 0), true);
    f.p.frame.landscape_changed = true;  // the match keeps no indexed terrain
    const auto failed = f.refresh(0, 0);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), kLostRecipientText);
    EXPECT_TRUE(f.p.frame.landscape_changed);  // retried next frame
}

// A full-size landscape the engine keeps as its mask alone: a change redraws
// the prepared plane with the lost pixels cleared, in device-palette mode.
TEST(PaletteRefresh, ALandscapeChangeOfAMaskOnlyMatchMasksThePreparedPlane) {
    ui::Context ctx;
    engine::MatchCore core;
    core.terrain = engine::TerrainPlanes::blank(kTerrainRowWidth, kTerrainRows);
    // Sets all mask bits, so the whole landscape starts out solid and each cleared pixel below is
    // a real change.
    std::ranges::fill(core.terrain.mask_bits, std::uint8_t{0xFF});
    MatchPresentation p;
    p.terrain_width = kTerrainRowWidth;
    p.terrain_height = kTerrainRows;
    p.terrain_colors.assign(768, 0);
    // Bytes 3 to 5 are the RGB triple of colour 1, which matches entry 1 of the palette below.
    for (std::size_t c = 0; c < 3; ++c) p.terrain_colors[3 + c] = 200;
    // The records hold an error text here instead of a theme. There are no sprites either, so the
    // terrain palette alone decides the mode.
    p.theme_records = std::string("no theme");
    std::vector<PaletteEntry> entries(256, PaletteEntry{0, 200, 200, 200, 255});
    entries[0] = {0, 0, 0, 0, 0};
    p.terrain_palette =
        TerrainPalette{*ui::IndexedPixels::from_full_u8_palette(kTerrainRowWidth, kTerrainRows,
                                                                std::vector<std::uint8_t>(kTerrainPlaneBytes, 1)),
                       std::make_shared<const std::vector<PaletteEntry>>(entries)};
    ASSERT_TRUE(device_palette_mode(p));
    ASSERT_EQ(refresh_palettes(p, core, ctx, {0, 0}), true);

    // Rows 0 and 695 cleared (the water rose), and one pixel cut.
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(kTerrainRowWidth); ++x) {
        core.terrain.set_solid(x, 0, false);
        core.terrain.set_solid(x, kTerrainRows - 1, false);
    }
    core.terrain.set_solid(7, 300, false);
    p.frame.landscape_changed = true;
    const auto refreshed = refresh_palettes(p, core, ctx, {0, 0});
    ASSERT_TRUE(refreshed.has_value()) << refreshed.error();
    EXPECT_FALSE(p.frame.landscape_changed);
    const base::ByteBuffer& shown = p.frame.terrain_device_image->pixels()->data;
    const auto at = [&](std::size_t x, std::size_t y) { return shown[y * kTerrainRowWidth + x]; };
    EXPECT_EQ(at(0, 0), 0);
    // The last pixel of the last row; together with (0, 0) and the untouched (0, 1) it catches a
    // wrong row stride or an off-by-one at either end.
    EXPECT_EQ(at(1919, 695), 0);
    EXPECT_EQ(at(7, 300), 0);
    EXPECT_EQ(at(8, 300), 1);
    EXPECT_EQ(at(0, 1), 1);
    // The prepared plane and the device image share one buffer after the change, so the cut pixels
    // are part of the plane that the presentation keeps.
    EXPECT_EQ(p.terrain_palette->image, p.frame.terrain_device_image->pixels());
    EXPECT_EQ(p.frame.terrain_device_image->palette()[1], rgba(200, 200, 200, 255));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
