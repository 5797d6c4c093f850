// The sampling choice around its thresholds, and its re-submission: once per
// change, nothing on a steady frame, and the record of a freed texture
// dropped.
#include "kx/client/viewer/sampling.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"

namespace kx::client::viewer::presentation {
namespace {

using ui::TextureFilter;

// Without a scale the camera stays fitted. The 100 × 50 image then fits at min(640 / 100, 480 /
// 50) = 6.4, which Classic floors to 6.
ViewerCamera camera_at(ViewerMode mode, std::optional<double> scale) {
    ViewerCamera c = ViewerCamera::create(100, 50, *Viewport::create(640, 480, 1), mode);
    if (scale) c.set_pixel_scale(*scale);
    return c;
}

TEST(Sampling, FilterChoiceAroundItsThresholds) {
    struct Case {
        ViewerMode mode;
        std::optional<double> scale;
        TextureFilter want;
    };
    // The scale 2.0000004 is within the tolerance of 2 and 2.01 is not, which brackets the
    // threshold. In Classic the mode alone decides, so even 0.5 stays Sharp.
    const Case cases[] = {
        {ViewerMode::Adaptive, 2.0000004, TextureFilter::Sharp}, {ViewerMode::Adaptive, 2.01, TextureFilter::Linear},
        {ViewerMode::Adaptive, 0.5, TextureFilter::Linear},      {ViewerMode::Adaptive, 1.0, TextureFilter::Sharp},
        {ViewerMode::Adaptive, {}, TextureFilter::Linear},  // fits at 6.4
        {ViewerMode::Classic, 0.5, TextureFilter::Sharp},        {ViewerMode::Classic, 2.5, TextureFilter::Sharp},
        {ViewerMode::Classic, {}, TextureFilter::Sharp},
    };
    for (const Case& c : cases) {
        // A fitted case has no scale and shows as -1 in the trace.
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " " << c.scale.value_or(-1));
        EXPECT_EQ(sampling_options(camera_at(c.mode, c.scale)),
                  (ui::TextureOptions{c.want, c.want, ui::TextureWrapMode::ClampToEdge}));
    }
}

// Each test gets a context of its own, so no sampling record or pending upload carries over. The
// colour fills the whole test image, so a one-pixel patch of it leaves the content unchanged.
struct Textures {
    ui::Context ctx;
    const ui::Color32 first = ui::Color32::from_rgb(1, 2, 3);

    ui::TextureHandle add(ui::TextureOptions options) {
        auto image = std::make_shared<const ui::ColorImage>(ui::ImageSize{4, 2}, first);
        return ctx.add_named_texture("viewer-test", ui::ImageData(image), options);
    }
    // The sampling patches submitted since the last call.
    std::vector<ui::ImageDelta> submitted(ui::TextureId id) {
        // Taking the delta empties it for all textures, so a second call reports only what was
        // submitted in between.
        ui::TexturesDelta delta = ctx.take_textures_delta();
        auto it = delta.set.find(id);
        return it == delta.set.end() ? std::vector<ui::ImageDelta>{} : it->second;
    }
};

TEST(Sampling, ResubmitsOncePerSwitchAndNothingOnASteadyFrame) {
    Textures t;
    // Creating the texture queues its full upload. The next line drains that, or it would be
    // counted as a sampling patch.
    const ui::TextureHandle texture = t.add(ui::TextureOptions::linear());
    (void)t.submitted(texture.id());
    const ViewerCamera fractional = camera_at(ViewerMode::Adaptive, 2.5);
    const ViewerCamera whole = camera_at(ViewerMode::Adaptive, 2.0);
    const ui::TextureOptions sharp{TextureFilter::Sharp, TextureFilter::Sharp, ui::TextureWrapMode::ClampToEdge};

    // No record exists yet, so the comparison falls back to the options the texture was created
    // with.
    update_sampling(t.ctx, texture, t.first, fractional);  // linear already: nothing to send
    EXPECT_TRUE(t.submitted(texture.id()).empty());

    update_sampling(t.ctx, texture, t.first, whole);
    const auto patches = t.submitted(texture.id());
    // Exactly one patch is expected, since 2.0 asks for Sharp while the record from the previous
    // call holds Linear.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].pos, (ui::PixelPos{0, 0}));
    EXPECT_EQ(patches[0].image.size(), (ui::ImageSize{1, 1}));
    // The pixel repeats the image's own first colour, so only the options change.
    EXPECT_EQ(patches[0].image.as_color()->pixels[0], t.first);
    EXPECT_EQ(patches[0].options, sharp);
    EXPECT_EQ(submitted_texture_options(t.ctx, texture.id()), sharp);

    // The record already holds Sharp, so neither repeat may send anything. Without that entry
    // every frame would submit a patch again.
    update_sampling(t.ctx, texture, t.first, whole);
    update_sampling(t.ctx, texture, t.first, whole);
    EXPECT_TRUE(t.submitted(texture.id()).empty());

    // Going back to 2.5 is a change like the first and costs one patch as well.
    update_sampling(t.ctx, texture, t.first, fractional);
    ASSERT_EQ(t.submitted(texture.id()).size(), 1u);
    EXPECT_EQ(submitted_texture_options(t.ctx, texture.id()), ui::TextureOptions::linear());
}

TEST(Sampling, FreedTexturesLeaveTheRecord) {
    Textures t;
    const ui::TextureHandle kept = t.add(ui::TextureOptions::linear());
    // The handle lives only inside this lambda, so the texture is freed on return while its id is
    // kept for the checks below.
    const ui::TextureId freed_id = [&] {
        const ui::TextureHandle freed = t.add(ui::TextureOptions::linear());
        // The update writes an entry for this texture, so there is something to drop later.
        update_sampling(t.ctx, freed, t.first, camera_at(ViewerMode::Classic, {}));
        EXPECT_TRUE(submitted_texture_options(t.ctx, freed.id()));
        return freed.id();
    }();
    // The entry is still in the record here, but the query checks for a live texture first and
    // returns empty.
    EXPECT_FALSE(submitted_texture_options(t.ctx, freed_id));  // not live any more
    // An update for another texture is what removes the stale entry, because each update purges
    // the record before writing its own.
    update_sampling(t.ctx, kept, t.first, camera_at(ViewerMode::Classic, {}));
    std::optional<SamplerRecord> record;
    t.ctx.with_typed_values([&](ui::TypedValues& v) {
        // The key is spelled out here, so the test also fails if the record is stored under a
        // different text.
        record = v.get_value<SamplerRecord>(ui::Id::from_text("presentation-camera-samplers"));
    });
    ASSERT_TRUE(record);
    // One entry that belongs to the kept texture proves that the freed one is gone.
    EXPECT_EQ(record->size(), 1u);
    EXPECT_TRUE(record->contains(kept.id()));
}

}  // namespace
}  // namespace kx::client::viewer::presentation
