/*
 * Checks the life of presentation textures: how they are uploaded, replaced in place, sampled,
 * cached and freed, and how a scene is fitted to the device's largest texture side. A texture
 * keeps its identity as long as a handle to it lives, and replacing its image goes through that
 * handle. The scene checks depend on a detail level that decides which layers count: water at each
 * level, the gradient from level 3, the back layer from level 4 and debris from level 5. Fitting
 * lowers that level inside the scene, so tests set it again before a new case.
 */
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"

#include <gtest/gtest.h>

#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

ui::ColorImage image(std::size_t width, std::size_t height) {
    return ui::ColorImage({width, height}, ui::Color32::from_rgb(1, 2, 3));
}

// Yields null once the texture has been freed, which the lifetime test below relies on.
const ui::TextureMeta* meta(const ui::Context& ctx, ui::TextureId id) { return ctx.textures()->read()->meta(id); }

TEST(PresentationTextures, UploadsTakeTheNextIdentityAndReplacementsKeepIt) {
    ui::Context ctx;
    const ui::TextureHandle a = upload_presentation_texture(ctx, "match-terrain", image(2, 2), kSharpSampling);
    const ui::TextureHandle b = upload_presentation_texture(ctx, "another", image(1, 1), kSmoothSampling);
    EXPECT_EQ(b.id().index, a.id().index + 1);
    EXPECT_EQ(meta(ctx, a.id())->name, "match-terrain");

    replace_texture(a, image(4, 3), kSmoothSampling);
    EXPECT_EQ(meta(ctx, a.id())->name, "match-terrain");
    // The handle taken before the replacement reports the new size, so holders need no new handle.
    EXPECT_EQ(a.size().width, 4u);
    EXPECT_EQ(meta(ctx, a.id())->options, kSmoothSampling);
    auto pixels = ui::IndexedPixels::from_full_u8_palette(2, 1, std::vector<std::uint8_t>{0, 1});
    ASSERT_TRUE(pixels.has_value());
    auto indexed = ui::IndexedImage::create(*pixels, std::vector<ui::Color32>(256, ui::Color32::from_rgb(9, 9, 9)));
    ASSERT_TRUE(indexed.has_value());
    // An indexed image can take the place of a colour image in the same texture, with name and
    // identity unchanged.
    update_presentation_texture(a, std::make_shared<const ui::IndexedImage>(*indexed), kSharpSampling);
    EXPECT_EQ(a.size().width, 2u);
    EXPECT_EQ(meta(ctx, a.id())->name, "match-terrain");
    const ui::TextureHandle c = upload_presentation_texture(ctx, "third", image(1, 1), kSharpSampling);
    EXPECT_EQ(c.id().index, b.id().index + 1);  // replacements take no identity
}

TEST(PresentationTextures, TerrainSamplingFollowsTheCameraScale) {
    const auto viewport = viewer::Viewport::create(800, 600, 1.0);
    ASSERT_TRUE(viewport.has_value());
    auto camera = viewer::ViewerCamera::create(1920, 696, *viewport, viewer::ViewerMode::Adaptive);
    struct Case {
        double scale;
        ui::TextureOptions expected;
    };
    // Whole scales from 1 up are sharp, with a tiny tolerance: 2.0000000001 still counts as 2, but
    // 2.00001 does not. Scales below 1 are smooth in this mode.
    for (const Case c : {Case{2.0000000001, kSharpSampling}, Case{2.0, kSharpSampling}, Case{2.00001, kSmoothSampling},
                         Case{1.5, kSmoothSampling}, Case{1.0, kSharpSampling}, Case{0.999, kSmoothSampling},
                         Case{0.5, kSmoothSampling}}) {
        camera.set_pixel_scale(c.scale);
        EXPECT_EQ(terrain_sampling(camera), c.expected) << c.scale;
    }
    auto classic = viewer::ViewerCamera::create(1920, 696, *viewport, viewer::ViewerMode::Classic);
    // At this scale the adaptive camera above gets smooth sampling, so the mode decides here.
    classic.set_pixel_scale(0.5);
    EXPECT_EQ(terrain_sampling(classic), kSharpSampling);
}

TEST(PresentationTextures, TheTerrainSlotIsFilledOnce) {
    ui::Context ctx;
    TextureSlot slot;
    const std::vector<std::uint8_t> rgba{5, 6, 7, 255, 0, 0, 0, 0};
    refresh_terrain_texture(ctx, slot, {2, 1, nullptr, rgba, nullptr});
    ASSERT_TRUE(slot.filled());
    const ui::TextureId id = slot.handle->id();
    EXPECT_EQ(meta(ctx, id)->name, kTerrainTextureName);
    // The slot is already filled, so the second call must not upload under a new identity.
    refresh_terrain_texture(ctx, slot, {2, 1, nullptr, rgba, nullptr});
    EXPECT_EQ(slot.handle->id(), id);
    EXPECT_EQ(terrain_first_pixel(nullptr, rgba), ui::Color32::from_rgba(5, 6, 7, 255));
}

TEST(PresentationTextures, TheSizeCheckCoversTheListsOfEachDetailLevel) {
    ThemeScene scene;
    // A gradient of 10 fits a side of 64, which leaves the back layer and the debris to decide the
    // first checks.
    scene.gradient = Gradient{{}, 10, nullptr, {}};
    plain::PlainFrame wide;
    wide.width = 100;
    wide.height = 1;
    scene.back = std::vector<plain::PlainFrame>{wide};
    scene.water = std::vector<plain::PlainFrame>{};
    debris::Debris debris;
    debris.frames.resize(1);
    debris.frames[0].frame.width = 100;
    debris.frames[0].frame.height = 2;
    debris.frames[0].frame.pixels.assign(800, 1);
    scene.debris = debris;
    const auto exceeds = [&](std::uint32_t level) {
        scene.visual_detail_flag = 1;
        scene.visual_detail_level = level;
        return scene_exceeds_texture_limit(scene, 64);
    };
    EXPECT_FALSE(exceeds(2));
    EXPECT_FALSE(exceeds(3));  // the back list is left out at level 3
    EXPECT_TRUE(exceeds(4));
    // With the back layer empty, level 4 fits again and the debris, 100 wide, is the one thing
    // left that can exceed 64.
    scene.back = std::vector<plain::PlainFrame>{};
    EXPECT_FALSE(exceeds(4));
    EXPECT_TRUE(exceeds(5));  // the debris list only from level 5
    // Debris that failed to load counts as no debris and does not fail the check.
    scene.debris = std::unexpected(std::string("no debris"));
    EXPECT_FALSE(exceeds(5));
    scene.gradient = Gradient{{}, 65, nullptr, {}};
    EXPECT_TRUE(exceeds(3));
    EXPECT_FALSE(exceeds(2));
    scene.visual_detail_level = 3;
    EXPECT_TRUE(scene_exceeds_texture_limit(scene, 64));
    // The limit is inclusive: a gradient of 65 fits a side of 65.
    EXPECT_FALSE(scene_exceeds_texture_limit(scene, 65));
    scene.visual_detail_flag = 0;
    // With the flag at 0 no scene is drawn, so even a side of 1 is not exceeded.
    EXPECT_FALSE(scene_exceeds_texture_limit(scene, 1));
    // Water frames count at every level once both sides are set.
    scene.visual_detail_flag = 1;
    scene.visual_detail_level = 0;
    plain::PlainFrame flat;
    // The height is still 0, so this frame has no area and is ignored in spite of its width of
    // 100.
    flat.width = 100;
    scene.water = std::vector<plain::PlainFrame>{flat};
    EXPECT_FALSE(scene_exceeds_texture_limit(scene, 64));
    flat.height = 1;
    scene.water = std::vector<plain::PlainFrame>{flat};
    EXPECT_TRUE(scene_exceeds_texture_limit(scene, 64));
}

// A scene too large at its level drops to the highest level that fits; the
// device's refusal comes only when not even the lowest level fits, and then
// leaves the level as it was.
TEST(PresentationTextures, TheLevelDropsToTheHighestThatFitsTheDevice) {
    ThemeScene scene;
    scene.gradient = Gradient{{}, 100, nullptr, {}};  // levels 3 to 5
    plain::PlainFrame back;
    back.width = 80;
    back.height = 1;
    scene.back = std::vector<plain::PlainFrame>{back};  // levels 4 and 5
    scene.water = std::vector<plain::PlainFrame>{};
    struct Case {
        std::uint32_t level;
        std::uint64_t side;
        std::uint32_t fitted;
    };
    // At side 99 the gradient of 100 is too large for levels 5, 4 and 3, so 5 drops to 2. Side 80
    // suits the back layer but not the gradient, so 4 drops to 2 as well. At level 2 nothing is
    // left to measure, and a side of 1 is enough.
    for (const Case c : {Case{5, 100, 5}, Case{5, 99, 2}, Case{4, 80, 2}, Case{5, 16384, 5}, Case{2, 1, 2}}) {
        scene.visual_detail_flag = 1;
        scene.visual_detail_level = c.level;
        EXPECT_TRUE(fit_scene_to_texture_limit(scene, c.side)) << c.level << " at " << c.side;
        EXPECT_EQ(scene.visual_detail_level, c.fitted) << c.level << " at " << c.side;
        EXPECT_EQ(scene.visual_detail_flag, 1u);
    }
    // Only the back layer too wide: level 3, which leaves it out, is kept.
    scene.gradient = Gradient{{}, 50, nullptr, {}};
    scene.visual_detail_level = 5;
    EXPECT_TRUE(fit_scene_to_texture_limit(scene, 79));
    EXPECT_EQ(scene.visual_detail_level, 3u);
    // Water frames count at every level: nothing fits a side of 79.
    plain::PlainFrame water;
    water.width = 80;
    water.height = 2;
    scene.water = std::vector<plain::PlainFrame>{water};
    scene.visual_detail_level = 4;
    EXPECT_FALSE(fit_scene_to_texture_limit(scene, 79));
    EXPECT_EQ(scene.visual_detail_level, 4u);
    // Minimal visuals draw no scene, so they always fit.
    scene.visual_detail_flag = 0;
    EXPECT_TRUE(fit_scene_to_texture_limit(scene, 1));
    EXPECT_EQ(scene.visual_detail_level, 4u);
}

TEST(PresentationTextures, TheDeviceLimitComesFromTheContext) {
    ThemeScene scene;
    scene.gradient = Gradient{{}, 100, nullptr, {}};
    plain::PlainFrame water;
    water.width = 70;
    water.height = 2;
    scene.water = std::vector<plain::PlainFrame>{water};
    ui::Context ctx;
    // Sets the flag and level on each call, so a level lowered by one check does not carry over
    // into the next. The check runs inside a frame because the limit arrives with that frame's
    // input.
    const auto check_with = [&](std::optional<std::uint64_t> side) {
        scene.visual_detail_flag = 1;
        scene.visual_detail_level = 3;
        ui::RawInput raw;
        raw.max_texture_side = side;
        std::expected<void, std::string> out;
        (void)ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { out = check_scene_textures(c, scene); }, [](ui::Ui&) {});
        return out;
    };
    EXPECT_TRUE(check_with(std::nullopt).has_value());  // the toolkit's default side
    EXPECT_EQ(scene.visual_detail_level, 3u);
    // The water is exactly 70 wide and still fits, so dropping the gradient is enough.
    EXPECT_TRUE(check_with(70).has_value());  // the gradient no longer fits: level 2
    EXPECT_EQ(scene.visual_detail_level, 2u);
    // The water is wider than 64 at whatever level, so the check fails instead of lowering the
    // level.
    EXPECT_EQ(check_with(64).error(), kTextureLimitText);
    EXPECT_TRUE(check_with(100).has_value());
}

TEST(PresentationTextures, AStrippedCopyFreesNothingWhileItsSourceLives) {
    ui::Context ctx;
    // Held by pointer so that the test can end the life of the source and the copy separately.
    auto source = std::make_unique<std::vector<sprites::Sprite>>(1);
    sprites::Atlas atlas;
    atlas.atlas = std::make_shared<const match_scene::SceneAtlas>();
    atlas.texture.handle = upload_presentation_texture(ctx, "atlas", image(1, 1), kSharpSampling);
    atlas.shaded_rgba = std::make_shared<const std::vector<std::uint8_t>>(4, 1);
    (*source)[0].atlases.push_back(atlas);
    // Clears the local atlas, which also holds a handle. Otherwise the texture would outlive the
    // source and the last checks would fail.
    atlas = {};
    const ui::TextureId id = (*source)[0].atlases[0].texture.handle->id();
    (void)ctx.take_textures_delta();

    auto copy = std::make_unique<std::vector<sprites::Sprite>>(release_scene_textures(*source));
    const sprites::Atlas& stripped = (*copy)[0].atlases[0];
    EXPECT_FALSE(stripped.texture.filled());
    EXPECT_EQ(stripped.shaded_rgba, nullptr);
    // The atlas data itself is shared with the source, not stripped.
    EXPECT_EQ(stripped.atlas, (*source)[0].atlases[0].atlas);
    copy.reset();
    EXPECT_NE(meta(ctx, id), nullptr);
    // The copy held no handle, so its end frees nothing.
    EXPECT_TRUE(ctx.take_textures_delta().free.empty());
    source.reset();
    EXPECT_EQ(meta(ctx, id), nullptr);
    // The source held the last handle; its end removes the texture and reports it in the next
    // delta.
    EXPECT_EQ(ctx.take_textures_delta().free, std::vector<ui::TextureId>{id});
}

TEST(PresentationTextures, TheGirderPreviewIsReusedWhileItsKeyHolds) {
    ui::Context ctx;
    // Asking for the cached preview does not create one.
    EXPECT_FALSE(cached_girder_preview(ctx).has_value());
    const ui::TextureHandle first = girder_preview_texture(ctx, 7, image(3, 2));
    EXPECT_EQ(meta(ctx, first.id())->name, kGirderPreviewName);
    EXPECT_EQ(girder_preview_texture(ctx, 7, image(3, 2)).id(), first.id());
    const ui::TextureHandle other = girder_preview_texture(ctx, 8, image(3, 2));
    EXPECT_NE(other.id(), first.id());
    EXPECT_EQ(cached_girder_preview(ctx)->key, 8u);
    // The key is the same, but the size changed from 3 × 2 to 2 × 3, and that alone calls for a
    // new texture.
    EXPECT_NE(girder_preview_texture(ctx, 8, image(2, 3)).id(), other.id());
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
