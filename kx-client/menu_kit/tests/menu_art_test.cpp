// Named textures and their two caches, the artwork painters and the rough
// outline, read back from what a headless context records.
#include "kx/client/menu_kit/menu_art.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::shapes_of;

// Solid grey image, so that a single pixel is enough to tell which upload a texture delta carries,
// while the tests vary w and h to tell textures apart by size.
ui::ColorImage image(std::size_t w, std::size_t h, std::uint8_t shade) {
    return ui::ColorImage({w, h}, ui::Color32::from_rgb(shade, shade, shade));
}

// Looks the entry up under the texture manager's read guard, which ends on return. The tests read
// through the pointer at once and call this again after each change instead of keeping it.
const ui::TextureMeta* meta(const ui::Context& ctx, ui::TextureId id) {
    auto tm = ctx.textures()->read();
    const ui::TextureMeta* m = tm->meta(id);
    return m;
}

TEST(MenuTextures, NamesGiveNewIdsAndAReplacementKeepsItsId) {
    ui::Context ctx;
    const ui::TextureHandle a = upload_texture(ctx, "menu-logo", image(2, 2, 10), kMenuImageOptions);
    // The same name as a on purpose: a name is a label and not a key, so a second upload gets its
    // own id.
    const ui::TextureHandle b = upload_texture_image(ctx, "menu-logo", image(3, 1, 20), kMenuImageOptions);
    EXPECT_NE(a.id(), b.id());
    EXPECT_LT(a.id(), b.id());
    ASSERT_NE(meta(ctx, b.id()), nullptr);
    EXPECT_EQ(meta(ctx, b.id())->name, "menu-logo");
    EXPECT_EQ(b.size(), (ui::ImageSize{3, 1}));
    (void)ctx.take_textures_delta();

    // The delta was drained just above, so the entry found for a below comes from this replacement
    // and not from its first upload.
    replace_texture(a, image(4, 4, 30), kDioramaOptions);
    EXPECT_EQ(a.size(), (ui::ImageSize{4, 4}));
    EXPECT_EQ(meta(ctx, a.id())->options, kDioramaOptions);
    const ui::TexturesDelta delta = ctx.take_textures_delta();
    ASSERT_TRUE(delta.set.contains(a.id()));
    // back() is the latest upload queued for the id; shade 30 tells it from the first image's 10.
    EXPECT_EQ(delta.set.at(a.id()).back().image.color->pixels.front(), ui::Color32::from_rgb(30, 30, 30));
    // Nothing new was counted: the next texture follows b.
    const ui::TextureHandle c = upload_texture(ctx, "x", image(1, 1, 0), {});
    // a and b took the two ids before this one. Had the replacement allocated an id as well, c
    // would come out as 4.
    EXPECT_EQ(c.id(), ui::TextureId::managed(3));
}

TEST(MenuTextures, TheMenuImageCacheReplacesByKeyAndFreesTheOld) {
    ui::Context ctx;
    MenuArt art;
    // Four bytes per pixel: 16 bytes for the 2 × 2 image and 24 for the 3 × 2 one.
    const std::vector<std::uint8_t> first(2 * 2 * 4, 50);
    const std::vector<std::uint8_t> second(3 * 2 * 4, 90);
    menu_image_texture(art, ctx, "logo", 2, 2, first);
    ASSERT_EQ(art.size(), 1u);
    // Copied out now, because at("logo") gives the new texture once the key has been put again.
    const ui::TextureId old_id = art.at("logo").texture.id();
    EXPECT_EQ(meta(ctx, old_id)->name, "menu-logo");
    EXPECT_EQ(meta(ctx, old_id)->options, kMenuImageOptions);
    // A page still holds the first texture while the key is put again.
    std::optional<ui::TextureHandle> page = art.at("logo").texture;
    (void)ctx.take_textures_delta();
    menu_image_texture(art, ctx, "logo", 3, 2, second);
    ASSERT_EQ(art.size(), 1u);
    EXPECT_NE(art.at("logo").texture.id(), old_id);
    EXPECT_EQ(art.at("logo").size, (ui::Vec2{3, 2}));
    // The cache has dropped its handle, but the page's copy still keeps the old texture alive, so
    // its id must not be freed yet.
    EXPECT_TRUE(ctx.take_textures_delta().free.empty());
    // This was the last handle to the old texture; letting it go is what queues the id for
    // freeing.
    page.reset();
    EXPECT_EQ(ctx.take_textures_delta().free, std::vector<ui::TextureId>{old_id});

    // Pixels that do not make the image install nothing.
    menu_image_texture(art, ctx, "bad", 3, 3, second);
    // 2^62 × 8 × 4 is 2^67, which wraps to 0 in a 64-bit size_t. The size must be refused without
    // adding an entry, just as 3 × 3 is, which needs 36 bytes and gets 24.
    menu_image_texture(art, ctx, "huge", std::size_t{1} << 62, 8, second);
    EXPECT_EQ(art.size(), 1u);
}

TEST(MenuArtSelection, OnlyAnotherKnownEntryStartsANewGenerationAndDropsTheCache) {
    ui::Context ctx;
    MenuArt art;
    const std::vector<std::uint8_t> pixels(2 * 2 * 4, 50);
    menu_image_texture(art, ctx, "paper", 2, 2, pixels);
    menu_image_texture(art, ctx, "s270", 2, 2, pixels);
    MenuArtSelection selection;
    ASSERT_TRUE(select_menu_art(selection, art, "paper"));
    EXPECT_EQ(selection.generation, 1u);
    // Both cache fields are filled by hand, so that the checks below can see whether a selection
    // kept or cleared them.
    selection.artwork = art.at("paper");
    selection.derived = {art.at("s270")};
    // The current entry and an unknown one leave name, generation and cache.
    EXPECT_FALSE(select_menu_art(selection, art, "paper"));
    EXPECT_FALSE(select_menu_art(selection, art, "s999"));
    EXPECT_EQ(selection.name, "paper");
    EXPECT_EQ(selection.generation, 1u);
    EXPECT_TRUE(selection.artwork);
    EXPECT_EQ(selection.derived.size(), 1u);

    EXPECT_TRUE(select_menu_art(selection, art, "s270"));
    EXPECT_EQ(selection.name, "s270");
    EXPECT_EQ(selection.generation, 2u);
    EXPECT_FALSE(selection.artwork);
    EXPECT_TRUE(selection.derived.empty());
}

TEST(MenuTextures, DioramaSpritesSortedWithTheLaterOfOneNameKept) {
    ui::Context ctx;
    // The two "tree" sprites differ in size, so the size found under that name shows which one was
    // kept.
    const std::vector<DioramaSprite> set{{"tree", image(2, 3, 1)}, {"bush", image(1, 1, 2)}, {"tree", image(5, 6, 3)}};
    const GfxTextures textures = upload_diorama_textures(ctx, set);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures.begin()->first, "bush");
    EXPECT_EQ(textures.at("tree").size, (ui::Vec2{5, 6}));
    EXPECT_EQ(meta(ctx, textures.at("tree").texture.id())->name, "diorama tree");
    EXPECT_EQ(meta(ctx, textures.at("tree").texture.id())->options, kDioramaOptions);
    // The earlier "tree" was released.
    EXPECT_EQ(ctx.take_textures_delta().free.size(), 1u);
}

struct ArtFrame {
    ui::testing::FrameHarness h;
    // Declared after h and so destroyed before it: the texture handles go while the context that
    // made them still exists.
    MenuArt art;
    std::optional<ui::Rect> painted;

    // Each call overwrites painted, which ends up empty when art has no entry of that name.
    // Entries must be uploaded through h.ctx, the context painted here.
    ui::FrameOutput paint(std::string_view name, ui::Rect rect, float degrees) {
        return h.run({}, [&](const ui::Context& ctx, int) {
            const ui::Ui ui = testing::page_region(ctx);
            painted = paint_menu_art(ui.painter(), art, name, rect, ui::Color32::from_rgb(255, 255, 255), degrees);
        });
    }
};

// Keeps the order in which the vertices were recorded, so for a single quad an index names a
// corner: 0 is the top left and 2 the bottom right.
std::vector<ui::Pos2> mesh_points(const ui::FrameOutput& out) {
    std::vector<ui::Pos2> v;
    for (const auto* m : shapes_of<ui::Shape::Mesh>(out))
        for (const ui::Vertex& vx : m->mesh->vertices) v.push_back(vx.pos);
    return v;
}

TEST(MenuArtPainter, FittedWithItsAspectAbsentAndZeroSized) {
    ArtFrame f;
    f.art.emplace("wide", MenuImage{upload_texture(f.h.ctx, "menu-wide", image(4, 2, 0), {}), {200, 100}});
    // A zero width gives no usable aspect ratio; the painter is expected to fill the whole box
    // then.
    f.art.emplace("empty", MenuImage{upload_texture(f.h.ctx, "menu-empty", image(1, 1, 0), {}), {0, 50}});
    const ui::Rect box{{0, 0}, {100, 100}};
    f.paint("wide", box, 0.0f);
    ASSERT_TRUE(f.painted);
    // 200 × 100 scaled by min(100/200, 100/100) = 0.5 is 100 × 50; centring it leaves 25 above and
    // 25 below.
    EXPECT_EQ(*f.painted, (ui::Rect{{0, 25}, {100, 75}}));
    f.paint("empty", box, 0.0f);
    EXPECT_EQ(*f.painted, box);
    const ui::FrameOutput none = f.paint("missing", box, 0.0f);
    EXPECT_FALSE(f.painted);
    EXPECT_TRUE(shapes_of<ui::Shape::Mesh>(none).empty());
}

TEST(MenuArtPainter, RotationBelowTheThresholdStaysUpright) {
    ArtFrame f;
    f.art.emplace("card", MenuImage{upload_texture(f.h.ctx, "menu-card", image(1, 1, 0), {}), {100, 100}});
    const ui::Rect box{{0, 0}, {100, 100}};
    // Turning by 0.009 degrees would shift each corner by about 0.008 on each axis, so the exact
    // comparisons below tell an upright quad from a slightly turned one.
    const auto upright = mesh_points(f.paint("card", box, 0.009f));
    ASSERT_EQ(upright.size(), 4u);
    EXPECT_EQ(upright[0], (ui::Pos2{0, 0}));
    EXPECT_EQ(upright[2], (ui::Pos2{100, 100}));
    // 90 degrees turns the top-left corner to the top-right, about the centre.
    const auto turned = mesh_points(f.paint("card", box, 90.0f));
    ASSERT_EQ(turned.size(), 4u);
    // With y pointing down, the corner's offset (−50, −50) from the centre turns into (50, −50),
    // which is (100, 0). The tolerance is for the rounding of the sine and cosine.
    EXPECT_NEAR(turned[0].x, 100.0f, 1e-3f);
    EXPECT_NEAR(turned[0].y, 0.0f, 1e-3f);
    EXPECT_NEAR(turned[1].x, 100.0f, 1e-3f);
    EXPECT_NEAR(turned[1].y, 100.0f, 1e-3f);
}

TEST(RoughOutline, SpacingNoiseBoundAndRepeatability) {
    const ui::Rect r{{10, 20}, {210, 120}};
    // One amplitude on each side of the spacing's floor: 1.6 × 1 is raised to 3, while 1.6 × 4 =
    // 6.4 stands.
    for (const float a : {1.0f, 4.0f}) {
        SCOPED_TRACE(a);
        const auto plain = rounded_rect_points(r, 8.0f);
        const auto rough = rough_outline_points(r, 7, 8.0f, a);
        EXPECT_GT(rough.size(), plain.size());
        const float spacing = std::max(1.6f * a, 3.0f);
        // Each point moved at most a from its place on the resampled outline:
        // two neighbours lie at most spacing + 2a apart.
        for (std::size_t i = 0; i < rough.size(); ++i) {
            // The modulo pairs the last point with the first, so the closing gap is held to the
            // same bound.
            const ui::Pos2 p = rough[i], q = rough[(i + 1) % rough.size()];
            // The limit is 3 + 2 = 5 for an amplitude of 1 and 6.4 + 8 = 14.4 for 4.
            EXPECT_LE(std::hypot(q.x - p.x, q.y - p.y), spacing + 2.0f * a + 1e-3f);
        }
        // The outline depends on its arguments alone: the same seed must give identical points,
        // and seed 8 different ones.
        EXPECT_EQ(rough, rough_outline_points(r, 7, 8.0f, a));
        EXPECT_NE(rough, rough_outline_points(r, 8, 8.0f, a));
    }
    // The first point (t = 0) moves by 0.7 × lattice(0) + 0.3 × lattice(0) of
    // its seeds' words along the direction from the centre.
    const auto lattice0 = [](std::uint32_t word) {
        std::uint32_t h = word;
        h ^= h >> 15;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        // The low 16 bits, 0 to 65535, map onto −1 to 1, since 65535 / 32767.5 = 2.
        return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
    };
    // The weights add up to 1, so the noise stays within ±1 and a point moves by at most the
    // amplitude, which the spacing bound above relies on. The second product wraps modulo 2^32, as
    // unsigned arithmetic defines.
    const float noise = 0.7f * lattice0(7u * 374761393u) + 0.3f * lattice0((7u ^ 0x9E37u) * 374761393u);
    const ui::Pos2 start = rounded_rect_points(r, 8.0f).front();
    const ui::Pos2 c = r.center();
    const float d = std::hypot(start.x - c.x, start.y - c.y);
    // The offset from the centre divided by its length d is a unit vector, so the point moves by
    // noise × 4, outwards when the noise is positive and inwards when it is negative.
    const ui::Pos2 expected{start.x + (start.x - c.x) / d * noise * 4.0f, start.y + (start.y - c.y) / d * noise * 4.0f};
    const ui::Pos2 got = rough_outline_points(r, 7, 8.0f, 4.0f).front();
    EXPECT_NEAR(got.x, expected.x, 1e-3f);
    EXPECT_NEAR(got.y, expected.y, 1e-3f);
}

TEST(GamepadLabels, TheTablePerDevice) {
    // Rows are actions and columns are devices, both by raw number: action 4 on device 3 reads
    // "L1". Reordering either numbering means reordering this table.
    const std::array<std::array<std::string_view, 4>, 6> table{{
        {"Enter", "Click", "A", "✕"},
        {"Esc", "Right-click", "B", "○"},
        {"X", "X", "X", "□"},
        {"F1", "F1", "Y", "△"},
        {"Q", "Q", "LB", "L1"},
        {"E", "E", "RB", "R1"},
    }};
    // The bounds must match the table's 6 × 4. The failure message casts to int because a
    // std::uint8_t would be printed as a character.
    for (std::uint8_t action = 0; action < 6; ++action)
        for (std::uint8_t device = 0; device < 4; ++device)
            EXPECT_EQ(gamepad_button_label(action, device), table[action][device]) << int(action) << "/" << int(device);
}

}  // namespace
}  // namespace kx::client::menu
