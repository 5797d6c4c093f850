/*
 * Checks how a batch paints sprite instances over a background, using a picture small enough to
 * work out by hand. The fixture builds one atlas frame, a background, a matching composite and a
 * batch, and the tests send poses through its refresh helpers. Composite, batch and dirty box
 * carry over from one refresh to the next, so the order of calls within a test matters: each
 * expectation depends on the pose before it. The tests cover partial repainting, mirroring,
 * clipping at the edge, and refusals that must leave everything as it was.
 */
#include "kx/client/match_scene/scene_batch.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

#include "kx/client/match_scene/scene_atlas.hpp"

namespace kx::client::match_scene {
namespace {

// A 3 × 2 frame whose reference point is its pixel (1, 1); pixel (1, 0) is
// clear. Painted on a 10 × 6 picture whose background pixel (x, y) is
// (x, y, 7, 255).
struct BatchFixture : ::testing::Test {
    void SetUp() override {
        sprite_preview::SpritePreview f;
        f.width = f.frame_width = 3;
        f.height = f.frame_height = 2;
        f.center_x = 1;
        f.center_y = 1;
        // Each opaque pixel has its own red value, 200 to 204, so one red reading tells which
        // frame pixel landed there. Background reds are at most 9 and cannot be confused with
        // them.
        f.pixels = {200, 0, 0, 255, 0, 0, 0, 0,     201, 0, 0, 255,  //
                    202, 0, 0, 255, 203, 0, 0, 255, 204, 0, 0, 255};
        const sprite_preview::SpritePreview* frames[] = {&f};
        atlas = *SceneAtlas::from_frames(frames);
        for (std::uint8_t y = 0; y < 6; ++y)
            for (std::uint8_t x = 0; x < 10; ++x) background.insert(background.end(), {x, y, 7, 255});
        // The composite starts equal to the background, as a refresh repaints only the boxes that
        // changed.
        composite = background;
        batch = *SceneBatch::create();
    }
    // Positions are 16.16, so pixel 4 is 262144. Multiplying instead of shifting also suits
    // negative positions such as -100. The two ones repeat the frame's reference point.
    SceneInstance at(int x, int y, bool mirrored = false) const {
        return {0, x * 65536, y * 65536, 0, 0, 1, 1, mirrored};
    }
    std::expected<void, SceneBatchError> refresh(std::span<const SceneInstance> instances) {
        return batch.refresh(instances, atlas, {background, composite, 10, 6}, dirty);
    }
    std::expected<void, SceneBatchError> refresh(SceneInstance one) { return refresh(std::span(&one, 1)); }
    // Four bytes per pixel and ten pixels per row: (5, 3) is pixel 35, so its red byte is at 140.
    std::uint8_t red(int x, int y) const { return composite[static_cast<std::size_t>(y * 10 + x) * 4]; }

    SceneAtlas atlas;
    std::vector<std::uint8_t> background, composite;
    SceneBatch batch;
    std::optional<SceneRect> dirty;
};

TEST_F(BatchFixture, PaintsOpaquePixelsAndRestoresOnlyTheChangedBoxes) {
    ASSERT_TRUE(refresh(at(4, 3)).has_value());
    // The reference point (1, 1) lands on (4, 3), so the box starts one pixel left and one up, at
    // (3, 2), with the frame's size of 3 × 2.
    EXPECT_EQ(dirty, (SceneRect{3, 2, 3, 2}));
    EXPECT_EQ(red(3, 2), 200);
    EXPECT_EQ(red(4, 2), 4);  // clear: the terrain shows
    EXPECT_EQ(red(5, 3), 204);
    ASSERT_EQ(batch.draws.size(), 1u);
    EXPECT_FLOAT_EQ(batch.draws[0].u0, 1.0f / 5.0f);
    EXPECT_FLOAT_EQ(batch.draws[0].v1, 3.0f / 4.0f);

    // No pose change: nothing is copied or painted.
    const std::uint64_t revision = batch.revision;
    composite[0] = 99;  // a pixel no refresh should touch
    ASSERT_TRUE(refresh(at(4, 3)).has_value());
    EXPECT_EQ(batch.revision, revision);
    EXPECT_EQ(composite[0], 99);
    // Puts back the background's red for pixel (0, 0), which the full comparison at the end relies
    // on.
    composite[0] = 0;

    // One step right: the union of both boxes is repainted, the old
    // column shows the background again.
    ASSERT_TRUE(refresh(at(5, 3)).has_value());
    // The old box covers columns 3 to 5 and the new one 4 to 6, so the union is four columns wide.
    // Column 3 is no longer covered and shows its background red, 3.
    EXPECT_EQ(batch.repainted, (SceneRect{3, 2, 4, 2}));
    EXPECT_EQ(red(3, 2), 3);
    EXPECT_EQ(red(3, 3), 3);
    EXPECT_EQ(red(4, 2), 200);

    // Mirrored: the columns swap and the texture runs right to left.
    ASSERT_TRUE(refresh(at(5, 3, true)).has_value());
    // Frame column c now lands on 5 - c instead of 4 + c. The box therefore starts at column 3,
    // and the reference pixel 203 appears at column 4, one left of the pose's x.
    EXPECT_EQ(red(3, 2), 201);
    EXPECT_EQ(red(5, 2), 200);
    EXPECT_GT(batch.draws[0].u0, batch.draws[0].u1);
    // Built from the background plus the five opaque pixels. Position (4, 2) is left out because
    // the clear pixel falls there, and comparing whole pictures also catches stray writes.
    std::vector<std::uint8_t> expected = background;
    for (auto [x, y, r] : {std::tuple{3, 2, 201}, {5, 2, 200}, {3, 3, 204}, {4, 3, 203}, {5, 3, 202}})
        std::copy_n(std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(r), 0, 0, 255}.begin(), 4,
                    expected.begin() + (y * 10 + x) * 4);
    EXPECT_EQ(composite, expected);
}

TEST_F(BatchFixture, EdgesClipTheQuadAndAnInvisibleKelboHasNoBox) {
    // Half outside the left edge: the first column is cut.
    ASSERT_TRUE(refresh(at(0, 3)).has_value());
    ASSERT_EQ(batch.draws.size(), 1u);
    // The box would start at column -1, so one column is cut and source_x moves to 1. The right
    // edge is exclusive: columns 0 and 1 are drawn, and frame pixel 203 is at the left border.
    EXPECT_EQ(batch.draws[0].left, 0);
    EXPECT_EQ(batch.draws[0].right, 2);
    EXPECT_EQ(batch.draws[0].source_x, 1);
    EXPECT_FLOAT_EQ(batch.draws[0].u0, 2.0f / 5.0f);
    EXPECT_EQ(red(0, 3), 203);
    EXPECT_EQ(dirty, (SceneRect{0, 2, 2, 2}));

    // Wholly outside (x = -100): no draw, nothing dirty, the picture is the terrain.
    ASSERT_TRUE(refresh(at(-100, 3)).has_value());
    EXPECT_TRUE(batch.draws.empty());
    EXPECT_FALSE(dirty.has_value());
    // Leaving the picture must still restore the box painted before, even though the new pose has
    // none.
    EXPECT_EQ(composite, background);
    // And staying outside changes nothing.
    const std::uint64_t revision = batch.revision;
    ASSERT_TRUE(refresh(at(-100, 3)).has_value());
    EXPECT_EQ(batch.revision, revision);
}

TEST_F(BatchFixture, RefusedRefreshesChangeNothing) {
    ASSERT_TRUE(refresh(at(4, 3)).has_value());
    const auto before = composite;
    const auto draws = batch.draws;
    // One more than the limit. The next line shows that exactly the limit is accepted.
    const std::vector<SceneInstance> many(kSceneMaxInstances + 1, at(1, 1));
    EXPECT_TRUE(refresh(std::span(many).first(kSceneMaxInstances)).has_value());
    // Returns to the pose from which the copies above were taken, since the full list has just
    // changed the picture and the draws.
    ASSERT_TRUE(refresh(at(4, 3)).has_value());

    struct Case {
        const char* what;
        std::function<std::expected<void, SceneBatchError>()> run;
        const char* text;
    };
    const std::vector<Case> cases{
        {"257 instances", [&] { return refresh(many); }, "Scene preview exceeds its bounded sprite instance count."},
        {"missing frame", [&] { return refresh(SceneInstance{1, 0, 0, 0, 0, 0, 0, false}); },
         "Scene preview references an unavailable retained atlas frame."},
        {"short composite",
         [&] {
             // This differs from the pose on screen, so a refresh that painted before checking
             // would change the composite.
             const SceneInstance one = at(6, 3);
             return batch.refresh(std::span(&one, 1), atlas,
                                  {background, std::span(composite).first(composite.size() - 4), 10, 6}, dirty);
         },
         "Scene presentation dimensions or RGBA bytes are invalid."},
        {"empty scene",
         [&] {
             const SceneInstance one = at(6, 3);
             return batch.refresh(std::span(&one, 1), atlas, {{}, {}, 0, 0}, dirty);
         },
         "Scene presentation dimensions or RGBA bytes are invalid."},
        {"never created",
         [&] {
             // A batch that did not come from create has no reserved storage and must refuse
             // instead of allocating during the refresh.
             SceneBatch bare;
             const SceneInstance one = at(6, 3);
             return bare.refresh(std::span(&one, 1), atlas, {background, composite, 10, 6}, dirty);
         },
         "Could not reserve the retained scene sprite batch."},
    };
    // Every case is compared with the same copies, and the dirty box must also keep its old value
    // rather than be cleared by a refusal.
    for (const Case& c : cases) {
        const auto result = c.run();
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().to_string(), c.text) << c.what;
        EXPECT_EQ(composite, before) << c.what;
        EXPECT_EQ(batch.draws, draws) << c.what;
        EXPECT_EQ(dirty, (SceneRect{3, 2, 3, 2})) << c.what;
    }
    // Capacity still equals the limit after a full list and all the refusals, so the vectors did
    // not grow beyond their reservation.
    EXPECT_EQ(batch.instances.capacity(), kSceneMaxInstances);
    EXPECT_EQ(batch.draws.capacity(), kSceneMaxInstances);
}

}  // namespace
}  // namespace kx::client::match_scene
