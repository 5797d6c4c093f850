// The refreshed variation's thumbnail: the variation's image goes into the
// family's slot first, the preview must be exactly 160 × 58 RGBA on a display
// that can hold it, and the thumbnail is uploaded under the refresh's name.
#include "kx/client/terrain_work/family_thumbnail.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {
namespace {

// Pixels are packed one bit each: a row of 16 takes two bytes, so 2 * 3 bytes fill the 16 × 3
// image. The 0xFF bytes set each pixel, and the first test reads one back at (0, 0).
RefreshedVariation variation() { return {true, std::vector<std::uint8_t>(2 * 3, 0xFF), 16, 3}; }
ThumbnailPreview preview(std::uint32_t w = 160, std::uint32_t h = 58) {
    // Widening w first makes the whole product a size_t. The defaults give 160 * 58 * 4 = 37120
    // bytes.
    return {w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200)};
}
std::unique_ptr<TerrainFamilyRefresh> refresh() {
    auto state = std::make_unique<TerrainFamilyRefresh>();
    state->generation = 7;
    // With position 1 the current entry is slots[1], which is slot 2. A successful step therefore
    // fills index 2 and moves the position on to 2.
    state->slots = {0, 2, 4};
    state->position = 1;
    return state;
}

// The operation inside a frame whose display holds textures of `side` pixels.
FamilyRefreshResult run(ui::Context& ctx, const RefreshedVariation& v, const std::optional<ThumbnailPreview>& p,
                        std::unique_ptr<TerrainFamilyRefresh> state, std::uint64_t side = 8192) {
    // The result starts as an error, so a callback that never ran could not pass for a success.
    FamilyRefreshResult out = std::unexpected(std::string());
    ui::RawInput raw;
    // The texture limit travels in the raw input, so the operation has to run inside the frame to
    // meet it.
    raw.max_texture_side = side;
    ctx.run_ui(
        std::move(raw), [&](const ui::Context& c) { out = refresh_terrain_thumbnail(v, p, std::move(state), 2, c, 0); },
        [](ui::Ui&) {});
    return out;
}

TEST(FamilyThumbnail, TheSlotTakesImageAndThumbnailAndTheRefreshGoesOn) {
    ui::Context ctx;
    auto done = run(ctx, variation(), preview(), refresh());
    ASSERT_TRUE(done) << done.error();
    const TerrainFamilyRefresh& state = **done;
    EXPECT_EQ(state.position, 2u);
    ASSERT_TRUE(state.images[2]);
    EXPECT_EQ(state.images[2]->width(), 16);
    EXPECT_TRUE(state.images[2]->pixel(0, 0));
    ASSERT_TRUE(state.thumbnails[2]);
    const auto textures = ctx.textures()->read();
    const ui::TextureMeta* meta = textures->meta(state.thumbnails[2]->id());
    ASSERT_NE(meta, nullptr);
    // The name joins the generation, 7, and the slot, 2.
    EXPECT_EQ(meta->name, "terrain-refresh-7-2");
    EXPECT_FALSE(state.thumbnails[0] || state.images[0]);
}

TEST(FamilyThumbnail, RefusalsDropTheRefresh) {
    struct Case {
        const char* name;
        RefreshedVariation variation;
        std::optional<ThumbnailPreview> preview;
        std::uint64_t side;
        std::string_view error;
    };
    // One byte goes, leaving 37119 for a stated size that needs 37120.
    ThumbnailPreview short_bytes = preview();
    short_bytes.rgba.pop_back();
    const std::vector<Case> cases{
        {"not produced", {false, {}, 0, 0}, preview(), 8192, kVariationNotProduced},
        {"no preview", variation(), std::nullopt, 8192, kVariationNoPreview},
        {"byte count", variation(), short_bytes, 8192, kThumbnailUnshowable},
        {"other size", variation(), preview(161, 58), 8192, kThumbnailUnshowable},
        {"small display", variation(), preview(), 100, kThumbnailUnshowable},
    };
    for (const Case& c : cases) {
        ui::Context ctx;
        std::weak_ptr<const terrain::MonoImage> old;
        auto state = refresh();
        state->images[2] = std::make_shared<const terrain::MonoImage>(*terrain::MonoImage::create(8, 1, {0}));
        // The refresh is the only owner of this image, so the weak pointer expires just when the
        // refusal destroys the refresh. The last case gets there with a correct preview, because
        // 100 pixels a side cannot hold a width of 160.
        old = state->images[2];
        auto done = run(ctx, c.variation, c.preview, std::move(state), c.side);
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.error(), c.error) << c.name;
        EXPECT_TRUE(old.expired()) << c.name;  // released with the refresh
    }
}

}  // namespace
}  // namespace kx::client::desktop
