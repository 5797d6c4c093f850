// The band builder, the scene palette refresh and the scene painters.
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/ui/paint/indexed.hpp"

#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation::environment::scene {
namespace {

TEST(ScenePhase, SelectsByWrapAndPingPong) {
    struct Case {
        std::uint32_t count;
        std::uint16_t flags;
        std::int32_t phase;
        std::uint32_t frame;
    };
    // A phase of 65536 is one full turn. Without flag 2, 65535 × 4 / 65536 gives frame 3. With it
    // the four frames run 0 1 2 3 2 1, six steps, so 32768 lands on step 3 and 65535 on step 5,
    // which is frame 1. Flag 1 wraps: -5 becomes 65531 and gives frame 3, while without it -5 is
    // held at 0.
    for (const Case c : {Case{4, 0, 65535, 3}, Case{4, 2, 0, 0}, Case{4, 2, 32768, 3}, Case{4, 2, 65535, 1},
                         Case{4, 0, -5, 0}, Case{4, 1, -5, 3}, Case{4, 1, 65536 + 16384, 1}, Case{1, 3, 40000, 0}})
        EXPECT_EQ(select_scene_frame(c.count, c.flags, c.phase).value(), c.frame)
            << c.count << " " << c.flags << " " << c.phase;
    // No frames at all is an error, not frame 0. Only the fixed start of the text is compared.
    EXPECT_TRUE(select_scene_frame(0, 0, 0).error().starts_with("unsupported SPR phase selection: "));
}

// Opaque white, with an offset that is subtracted from the position at which the frame is placed.
plain::PlainFrame frame(std::uint16_t w, std::uint16_t h, std::int32_t ox = 0, std::int32_t oy = 0) {
    plain::PlainFrame f;
    f.width = w;
    f.height = h;
    f.offset_x = ox;
    f.offset_y = oy;
    f.rgba.assign(std::size_t{w} * h * 4, 255);
    return f;
}

TEST(PlainBand, RepeatsTheFrameAcrossTheViewport) {
    const std::vector<plain::PlainFrame> frames{frame(100, 10, 5, 2)};
    // The frame's left edge at 130: screen x 135 less the offset 5.
    const auto band = build_plain_band(frames, 0, {135, 12}, 0, kBandRepeat | 1, {0, 0, 250, 200});
    ASSERT_TRUE(band.has_value()) << band.error();
    // The selector comes back without the repeat bit that was passed along with it.
    EXPECT_EQ(band->selector, 1);
    std::vector<std::array<std::int32_t, 4>> destinations, sources;
    for (const BandTile& t : band->tiles) {
        destinations.push_back(t.destination);
        sources.push_back(t.source);
    }
    // The frame at 130 is repeated every 100 pixels both ways, at -70, 30, 130 and 230, and the
    // outer two are cut at 0 and 250. The rows start at 12 - 2 = 10.
    EXPECT_EQ(destinations, (std::vector<std::array<std::int32_t, 4>>{
                                {0, 10, 30, 20}, {30, 10, 130, 20}, {130, 10, 230, 20}, {230, 10, 250, 20}}));
    // The source is cut along with the destination. The tile from -70 to 30 loses its first 70
    // columns and the one at 230 keeps only 20, so the picture is not squeezed.
    EXPECT_EQ(sources.front(), (std::array<std::int32_t, 4>{70, 0, 100, 10}));
    EXPECT_EQ(sources.back(), (std::array<std::int32_t, 4>{0, 0, 20, 10}));
    // Without the repeat bit only the frame itself; an empty frame has no tiles.
    EXPECT_EQ(build_plain_band(frames, 0, {135, 12}, 0, 0, {0, 0, 250, 200})->tiles.size(), 1u);
    // A frame of width 0 gives the repetition no step to advance by, so it has to be caught before
    // tiles are laid.
    const std::vector<plain::PlainFrame> empty{frame(0, 0)};
    EXPECT_TRUE(build_plain_band(empty, 0, {0, 0}, 0, kBandRepeat, {0, 0, 250, 200})->tiles.empty());
    EXPECT_EQ(build_plain_band({}, 0, {0, 0}, 0, kBandRepeat, {0, 0, 10, 10}).error().substr(0, 33),
              "unsupported SPR phase selection: ");
}

// A scene whose one plain frame has a palette image, so levels recolour it.
ThemeScene recolourable_scene() {
    ThemeScene scene;
    plain::PlainFrame f = frame(2, 1);
    f.rgba = {10, 20, 30, 255, 40, 50, 60, 255};
    // The first pixel is in class 3 and the second in class 2. The image is made from the same
    // bytes as the frame, so both show the same colours.
    f.palette_image = *palette_image(2, 1, f.rgba, std::vector<std::uint8_t>{3, 2});
    scene.water = std::vector<plain::PlainFrame>{std::move(f)};
    scene.back = std::vector<plain::PlainFrame>{};
    scene.gradient = std::unexpected(std::string("no gradient"));
    scene.debris = debris::Debris{};
    // One band with a single 2 × 1 tile. The layer pushed below refers to it through its default
    // index.
    scene.frame.bands.push_back({0, {{{0, 0, 2, 1}, {0, 0, 2, 1}, 1}}, 0});
    SceneLayer band;
    band.variant = 3;
    scene.frame.layers.push_back(band);
    return scene;
}

TEST(ScenePaletteRefresh, FillsWithoutAGroupPassOnlyAtZeroLevels) {
    ThemeScene scene = recolourable_scene();
    SceneLayer fill;
    fill.colour_mode = 255;
    scene.frame.layers.push_back(fill);
    EXPECT_TRUE(refresh_scene_palettes(scene, 0, 0).has_value());
    // Levels 0, 0 leave colours as they are, so a fill without a group can pass. The smallest
    // fade, 1, already needs a group, and so does full white.
    for (const auto& [fade, white] : {std::pair{1, 0}, std::pair{0, 65536}})
        EXPECT_EQ(refresh_scene_palettes(scene, fade, white).error(),
                  "Selected scene fill has no registered device palette group.");
    // With a group mode the same fill passes even at the full fade of 65536.
    scene.frame.layers.back().colour_mode = 3;
    EXPECT_TRUE(refresh_scene_palettes(scene, 65536, 0).has_value());
}

TEST(ScenePaletteRefresh, ADebrisPhaseBeyondItsFramesFailsButPaintsNothing) {
    ThemeScene scene = recolourable_scene();
    scene.debris->frame_count = 4;  // but only two frames were decoded
    scene.debris->frames.resize(2);
    SceneLayer particle;
    particle.variant = 2;
    // Counted over four frames, 60000 × 4 / 65536 selects frame 3, which lies beyond the two that
    // exist.
    particle.phase = 60000;
    scene.frame.layers.push_back(particle);
    EXPECT_EQ(refresh_scene_palettes(scene, 0, 0).error(), "Missing selected debris palette frame.");
    testing::WorldFixture f;
    f.pass([&](ui::Ui& ui) {
        // The painter meets the same missing frame but has no error to return, so it must draw
        // nothing and not read past the list.
        paint_debris_particle(ui.painter(), {{0, 0}, 100, 100, 1.0f}, 0, 0, 60000, *scene.debris);
    });
    EXPECT_TRUE(f.output.shapes.empty());
}

TEST(ScenePaletteRefresh, UploadsOnceAndRecoloursOnlyForNewLevels) {
    ThemeScene scene = recolourable_scene();
    testing::WorldFixture f;
    // Runs one full pass each time, so the texture changes in f.output belong to the latest pass
    // alone.
    const auto paint = [&] {
        f.pass([&](ui::Ui& ui) {
            const SceneView view{true, {10, 10}, 2.0f, 100, 100};
            EXPECT_FALSE(paint_scene_layer(scene, scene.frame.layers, view, ui.painter(), {0, 0}));
        });
    };
    paint();
    plain::PlainFrame& water = (*scene.water)[0];
    // The first paint stores the texture handle in the frame's cache. The id is kept to show later
    // that the same texture is updated and not replaced by a second one.
    ASSERT_TRUE(water.cache.texture.handle);
    const ui::TextureId id = water.cache.texture.handle->id();
    EXPECT_EQ(f.output.textures_delta.set.count(id), 1u);
    paint();
    EXPECT_TRUE(f.output.textures_delta.set.empty());  // nothing new for the same record

    ASSERT_TRUE(refresh_scene_palettes(scene, 32768, 0).has_value());
    ASSERT_TRUE(water.cache.image);
    // Holds the shared image, so the comparison below tests for the same object and not for equal
    // content.
    const auto image = water.cache.image;
    // Class 3 and 2 darkened by half, rounded up: 10 → 5, 40 → 20.
    EXPECT_EQ(image->palette()[image->pixels()->index_at(0)], ui::Color32::from_rgb(5, 10, 15));
    ASSERT_TRUE(refresh_scene_palettes(scene, 32768, 0).has_value());
    EXPECT_EQ(water.cache.image, image);  // same levels: no new image
    paint();
    EXPECT_EQ(f.output.textures_delta.set.count(id), 1u);  // the replaced image goes out once
    // The recoloured image goes into the existing texture, so its id stays valid.
    EXPECT_EQ(water.cache.texture.handle->id(), id);
    EXPECT_EQ(scene.scene_levels, (std::array<std::int32_t, 2>{32768, 0}));
}

TEST(ScenePainters, GradientAndBandTexturedOnTheViewport) {
    ThemeScene scene = recolourable_scene();
    // 40 rows, more than the 20 of the viewport, so the painter has to cut the gradient.
    scene.gradient = Gradient{std::vector<std::uint8_t>(64 * 40 * 4, 255), 40, nullptr, {}};
    SceneLayer sky;
    sky.variant = 1;
    // The field is unsigned but carries a signed row, so -5 is stored as its two's complement
    // pattern and has to be read back as signed.
    sky.gradient = static_cast<std::uint32_t>(-5);  // five rows above the viewport
    scene.frame.layers.push_back(sky);
    testing::WorldFixture f;
    f.pass([&](ui::Ui& ui) {
        const SceneView view{true, {0, 0}, 1.0f, 100, 20};
        for (std::uint32_t i = 0; i < 2; ++i)
            (void)paint_scene_layer(scene, scene.frame.layers, view, ui.painter(), {0, i});
    });
    std::vector<ui::Rect> rects;
    // Keeps meshes of four vertices, that is single textured rectangles. Vertices 0 and 2 are
    // opposite corners and give the whole rectangle.
    for (const auto& s : f.output.shapes)
        if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->vertices.size() == 4)
            rects.push_back({m->mesh->vertices[0].pos, m->mesh->vertices[2].pos});
    // One band tile, then the gradient rows 5 … 25 on viewport rows 0 … 20
    // in column pieces of 64 and 36.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], (ui::Rect{{0, 0}, {2, 1}}));
    EXPECT_EQ(rects[1], (ui::Rect{{0, 0}, {64, 20}}));
    EXPECT_EQ(rects[2], (ui::Rect{{64, 0}, {100, 20}}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation::environment::scene
