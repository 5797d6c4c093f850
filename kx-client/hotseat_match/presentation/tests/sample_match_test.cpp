// The sample folder's match through the theme read with the presentation's
// builders, and what the presentation decodes from those resources.
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/scene_composition.hpp"
#include "kx/client/hotseat_match/presentation/sprites.hpp"
#include "kx/client/hotseat_match/presentation/terrain_palette.hpp"
#include "kx/client/hotseat_match/presentation/theme_frames.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/hotseat_match/presentation/theme_scene.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/hotseat_match/resources/theme_scene_pixels.hpp"

#include "sample_folder.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Loads the sample folder once, on the first call, into a function-local static that the tests of
// this program then share, so no test may count on a fresh load. A failed load is reported only in
// the test that happens to call first; the lambda then yields empty resources. The error text is
// streamed into EXPECT_TRUE, which evaluates it only when the check fails, so r.error() is not
// read from a successful result.
const resources::PreparedMatchResources& sample_resources() {
    static const resources::PreparedMatchResources loaded = [] {
        const resources::SampleFolder folder;
        auto r = resources::load_match_resources(
            folder, {std::string(resources::kSampleLand), std::string(resources::kSampleGfx)}, std::nullopt, true,
            theme_presentation());
        EXPECT_TRUE(r.has_value()) << r.error();
        return r ? std::move(*r) : resources::PreparedMatchResources{};
    }();
    return loaded;
}

// The theme scene is a variant of shared records or a text, and the text serves as the failure
// message when no records were made. The returned reference points into the static resources, so
// it stays valid for the rest of the run.
const resources::ThemeSceneRecords& sample_records() {
    const auto& theme = *sample_resources().theme_scene;
    const auto* records = std::get_if<std::shared_ptr<const resources::ThemeSceneRecords>>(&theme);
    EXPECT_TRUE(records && *records) << std::get<std::string>(theme);
    return **records;
}

TEST(SampleMatch, TheThemeReadFillsTheScenePalette) {
    // The records hold the palette through a base pointer, so the cast also proves that the
    // presentation's own builder made it.
    const auto* palette = dynamic_cast<const ScenePalette*>(sample_records().scene_palette.get());
    ASSERT_NE(palette, nullptr);
    ASSERT_GE(palette->gradient.size(), 1u);
    ASSERT_LE(palette->gradient.size(), kGradientMaxColors);
    // The expected colours are computed again from the raw gradient record, which ties the stored
    // palette to its source and not to fixed numbers.
    const auto first = gradient_first_column_colors(sample_records().gradient);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(palette->gradient, first->colors);
    // The water colour is the one that row 0 of the fill record gives.
    EXPECT_EQ(palette->water, *scene_row_color(sample_records().fill, 0));
    // The sample's art fits the three groups: the prefix yields a sidecar
    // whose registered sprite list ends with the three scene layers.
    const PaletteSidecar* sidecar = palette_sidecar(sample_records());
    ASSERT_NE(sidecar, nullptr);
    ASSERT_GE(sidecar->sprites.size(), 3u);
    // last(3) needs at least three elements, hence the ASSERT before it. The two comparisons below
    // pair up by position: sprite 2 has native group 3, sprite 6 has group 1 and sprite 1 has
    // group 2.
    const auto last = std::span(sidecar->sprites).last(3);
    EXPECT_EQ((std::array{last[0].number, last[1].number, last[2].number}), (std::array<std::uint32_t, 3>{2, 6, 1}));
    EXPECT_EQ((std::array{last[0].native_group, last[1].native_group, last[2].native_group}),
              (std::array<std::uint8_t, 3>{3, 1, 2}));
}

TEST(SampleMatch, TheSpriteListBuildsWithinBothBudgets) {
    const auto sprites = build_match_sprites(sample_resources());
    ASSERT_TRUE(sprites.has_value()) << sprites.error();
    const resources::PreparedMatchResources& r = sample_resources();
    // The list takes one sprite from each main sprite, companion and bubble, so an entry dropped
    // or doubled by the builder changes this sum.
    EXPECT_EQ(sprites->size(), r.sprites.size() + r.companions.size() + sample_records().bubbles.size());
    std::uint64_t frames = 0, atlases = 0;
    for (const sprites::Sprite& s : *sprites) {
        EXPECT_EQ(s.slots.size(), s.frame_count);
        for (const sprites::Atlas& a : s.atlases) {
            atlases += a.atlas->pixels.size();
            // Frames are counted as four bytes a pixel, and the product is widened to 64 bits
            // before it is multiplied. A 100 × 50 frame adds 20000.
            for (const auto& f : a.atlas->frames) frames += std::uint64_t{f.frame_width} * f.frame_height * 4;
            EXPECT_TRUE(a.palette_image.has_value());  // the sidecar classes every atlas
        }
    }
    // An empty list would pass both upper limits, so the total must also be above zero.
    EXPECT_GT(frames, 0u);
    EXPECT_LE(frames, kMatchFramesMaxBytes);
    EXPECT_LE(atlases, kMatchAtlasesMaxBytes);
}

// Each packed sprite of the list holds the atlases its coloured frames make
// through the plain atlas, class atlas and palette image builders.
TEST(SampleMatch, PackedSpriteAtlasesAreThoseOfTheirColouredFrames) {
    const auto sprites = build_match_sprites(sample_resources());
    ASSERT_TRUE(sprites.has_value()) << sprites.error();
    const PaletteSidecar* sidecar = palette_sidecar(sample_records());
    ASSERT_NE(sidecar, nullptr);
    const SpriteTheme theme{true, sidecar};
    const auto sources = match_sprite_sources(sample_resources());
    // The loop below pairs sources and built sprites by index, so both lists need the same length
    // and order.
    ASSERT_EQ(sources.size(), sprites->size());
    std::size_t packed = 0;
    for (std::size_t n = 0; n < sources.size(); ++n) {
        const SpriteSource& source = sources[n];
        // The two unpacked theme profiles do not go through packed_palette_frames, so they are
        // left out here and not counted as packed.
        if (source.profile == formats::SpriteProfile::ThemeUnpacked80 ||
            source.profile == formats::SpriteProfile::ThemeUnpacked32)
            continue;
        ++packed;
        // Names the sprite in the message of every check that fails in this turn of the loop.
        SCOPED_TRACE(source.number);
        auto coloured = packed_palette_frames(source.bytes, source.profile, source.number, kMatchFramesMaxBytes,
                                              kMatchFramesMaxBytes / 4, *sidecar);
        ASSERT_TRUE(coloured.has_value()) << coloured.error();
        std::vector<PaletteFrame> shown;
        // Frames without pixels take no place in an atlas. They must go before the grouping, or
        // every later frame would shift to another position.
        for (PaletteFrame& f : *coloured)
            if (!f.frame.pixels.empty()) shown.push_back(std::move(f));
        const std::vector<sprites::Atlas>& atlases = (*sprites)[n].atlases;
        // Division rounded up. With groups of 8, for example, 17 shown frames give (17 + 7) / 8 =
        // 3 atlases, and no shown frames give none.
        ASSERT_EQ(atlases.size(), (shown.size() + kSpriteAtlasFrames - 1) / kSpriteAtlasFrames);
        // One budget record runs through all atlases of a sprite, and the next sprite starts with
        // a new one.
        SpriteBudgets used;
        for (std::size_t k = 0; k < atlases.size(); ++k) {
            // The last group may be short, so its length is cut to the frames that remain; subspan
            // must not reach past the end.
            const auto group = std::span(shown).subspan(
                kSpriteAtlasFrames * k, std::min(kSpriteAtlasFrames, shown.size() - kSpriteAtlasFrames * k));
            const auto want = build_sprite_atlas(group, theme, used);
            ASSERT_TRUE(want.has_value()) << want.error();
            const sprites::Atlas& got = atlases[k];
            // Size and frame layout come first and stop the test when they differ, since comparing
            // pixels of different layouts would say little.
            ASSERT_EQ(std::tie(got.atlas->width, got.atlas->height, got.atlas->frames),
                      std::tie(want->atlas->width, want->atlas->height, want->atlas->frames));
            EXPECT_EQ(got.atlas->pixels, want->atlas->pixels);
            EXPECT_EQ(*got.class_atlas, *want->class_atlas);
            const ui::IndexedPixels &a = *got.palette_image->pixels, &b = *want->palette_image->pixels;
            // Equal dimensions keep the index loop below, which is bounded by b alone, within a as
            // well.
            ASSERT_EQ(std::tie(a.width, a.height, a.max_index), std::tie(b.width, b.height, b.max_index));
            bool same = true;
            // Compares through index_at and stops at the first difference, so a mismatch gives one
            // failure and not one for each pixel.
            for (std::size_t i = 0; i < b.pixel_count() && same; ++i) same = a.index_at(i) == b.index_at(i);
            EXPECT_TRUE(same);
            EXPECT_EQ(*got.palette_image->palette, *want->palette_image->palette);
        }
    }
    // Without this the test would pass even if the profile check had skipped every source.
    EXPECT_GT(packed, 100u);
}

// The landscape's colours are its theme's soil and grass, so each finds its
// slot in the theme's group.
TEST(SampleMatch, TheTerrainGetsItsDevicePaletteFromTheSidecar) {
    const auto state = prepare_terrain_palette(sample_resources());
    ASSERT_TRUE(state.has_value()) << state.error();
    // The result has three outcomes: an error, a success without a palette, and a success with
    // one. The sample must give the last.
    ASSERT_TRUE(state->has_value());
    EXPECT_NE((*state)->image, nullptr);
}

TEST(SampleMatch, ScenePixelsKeepTheirPaletteImageInStep) {
    // Two opaque pixels of different colours, the first in class 1 and the second in class 2.
    ScenePaletteGroups groups;
    groups.width = 2;
    groups.height = 1;
    groups.rgba = {1, 2, 3, 255, 4, 5, 6, 255};
    groups.classes = {1, 2};
    groups.bound = 2;
    const auto& builders = scene_pixels_presentation();
    const auto first = resources::theme_scene_pixels(std::nullopt, 4, 2, &groups, {1, 2, 3}, builders);
    ASSERT_TRUE(first.has_value()) << first.error();
    const auto& state = std::get<resources::ScenePixels>(*first);
    const auto* image = dynamic_cast<const ScenePaletteImage*>(state.image.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4u);
    // The 2 × 1 source becomes a 4 × 2 image, yet the palette keeps two entries: enlarging repeats
    // indices and adds no colours.
    EXPECT_EQ(image->image->palette->size(), 2u);
    // With the earlier state and equal arguments the call answers "unchanged" and builds no new
    // pixels.
    EXPECT_TRUE(std::holds_alternative<resources::ScenePixelsUnchanged>(
        *resources::theme_scene_pixels(state, 4, 2, &groups, {1, 2, 3}, builders)));
    // Byte 3 is the alpha of the first pixel, and 7 is neither 0 nor 255. The next call passes no
    // earlier state, so it has to read the pixels again.
    groups.rgba[3] = 7;
    EXPECT_EQ(resources::theme_scene_pixels(std::nullopt, 4, 2, &groups, {1, 2, 3}, builders).error(),
              "Indexed palette pixels require the original binary alpha.");
}

TEST(SampleMatch, TheThemeSceneHoldsEveryPart) {
    const ThemeScene scene = prepare_theme_scene(*sample_resources().theme_scene, {0, 600, 0, 0, 0});
    ASSERT_TRUE(scene.gradient.has_value()) << scene.gradient.error();
    EXPECT_GT(scene.gradient->rows, 0);
    // The gradient is 64 columns wide with four bytes a pixel, so its byte count follows from the
    // rows alone.
    EXPECT_EQ(scene.gradient->rgba.size(), std::size_t{scene.gradient->rows} * 64 * 4);
    ASSERT_TRUE(scene.back.has_value()) << scene.back.error();
    EXPECT_FALSE(scene.back->empty());
    ASSERT_TRUE(scene.water.has_value()) << scene.water.error();
    EXPECT_FALSE(scene.water->empty());
    ASSERT_TRUE(scene.debris.has_value()) << scene.debris.error();
    EXPECT_EQ(scene.debris->frames.size(), scene.debris->frame_count);
    ASSERT_TRUE(scene.details.has_value()) << scene.details.error();
    EXPECT_EQ(scene.details->size(), 66u);
    ASSERT_TRUE(scene.clouds.has_value()) << scene.clouds.error();
    EXPECT_EQ(scene.clouds->size(), kCloudCount);
}

// Only the gradient paints the sky between the colour fill above −240 and
// the water's band at the waterline: hung at −256 behind the world (depth
// 4), its rows must reach the foot of the 696-row world wherever the camera
// stands, or the canvas's clear colour shows between sky and terrain.
TEST(SampleMatch, TheSkyGradientReachesTheFootOfTheWorld) {
    const ThemeScene scene = prepare_theme_scene(*sample_resources().theme_scene, {0, 600, 0, 0, 0});
    ASSERT_TRUE(scene.gradient.has_value()) << scene.gradient.error();
    // The top, the middle and the foot of the world.
    for (const std::int32_t camera_y : {0, 348, 696}) {
        // The view takes 16.16 fixed point, so whole pixels are multiplied by 65536.
        const environment::scene::ProjectionView view{960 * 65536, camera_y * 65536};
        const auto top = environment::scene::project_y(view, -256 * 65536, 4 * 65536, 0);
        ASSERT_TRUE(std::holds_alternative<environment::scene::Projected>(top));
        const std::int32_t last_row = std::get<environment::scene::Projected>(top).y + scene.gradient->rows;
        // Both sides are rows relative to the camera. With the camera at 0, -256 at depth 4
        // projects to -253, so at least 949 rows are needed to reach 696. With the camera at 696
        // the top is -938 and 938 rows are enough, so the highest camera asks the most.
        EXPECT_GE(last_row, 696 - camera_y) << "camera at y " << camera_y;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
