// The "menu-art" loader, its upload, the title font atlas and the painters.
#include "kx/client/menu_art/art_loader.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/menu_art/painters.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/font_source.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::client::menu_art {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Indexes the folder as it stands at the call, so the tests write their archives first. The index
// comes back as a shared pointer, which lets a test hand the same one to the loader twice.
std::shared_ptr<const assets::NativeDirectory> open(const std::filesystem::path& root) {
    auto index = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    EXPECT_TRUE(index);
    return *index;
}

// A 2 by 1 icon. The 8-bit form holds pixel indices 0 and 1 with a palette of a single colour,
// which is enough to show both a transparent and a coloured pixel. The other form is a 1-bit image
// with neither palette nor pixels, which the loader passes over without calling it damaged.
Bytes icon(bool eight_bit = true) {
    if (!eight_bit)
        return testkit::write_image(
            {.name = "i", .width = 2, .height = 1, .eight_bit = false, .palette = std::nullopt, .pixels = {}});
    return testkit::write_image(
        {.name = "i", .width = 2, .height = 1, .eight_bit = true, .palette = Bytes{7, 8, 9}, .pixels = {0, 1}});
}

// File stems, not the keys of the loaded icons: the loader names its icons itself, which is why a
// test below finds "holy" although no stem is spelled so.
const char* const kStems[] = {"zivirod", "grenade", "sheep",    "banana", "hgrenade", "sprsheep", "hmissile",
                              "cluster", "shotgun", "dynamite", "mine",   "airstrke", "rope",     "teleport"};

// The loaded parts fail separately. Without the executable the art variant holds an error text,
// while the icons and the title font still arrive from the graphics archive.
TEST(MenuArtLoader, GraphicsArchiveWithoutTheExecutable) {
    std::vector<testkit::DirMember> members;
    for (const char* stem : kStems) {
        // The stem is wrapped in a string_view because comparing two `const char*` values would
        // compare addresses, not text.
        if (std::string_view(stem) == "rope") continue;
        members.push_back({std::string("data\\icons\\hi\\") + stem + ".img", icon(std::string_view(stem) != "mine")});
    }
    members.push_back({"data\\fnt\\medwht1.fnt", testkit::write_font_source(testkit::digit_font())});
    testkit::TempDir dir;
    dir.write("Data/Gfx/Gfx.dir", testkit::write_dir(members));
    const auto index = open(dir.path());
    const LoadedMenuArt loaded = load_menu_art(*index);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded.art));
    EXPECT_FALSE(std::get<std::string>(loaded.art).empty());
    // 14 stems less the two left out gives 12.
    EXPECT_EQ(loaded.icons.size(), 12u);  // rope missing, the 1-bit mine skipped
    EXPECT_FALSE(loaded.icons.contains("rope"));
    EXPECT_FALSE(loaded.icons.contains("mine"));
    ASSERT_TRUE(loaded.icons.contains("holy"));
    // Index 0 becomes a fully transparent pixel and index 1 takes the first stored palette entry,
    // 7, 8, 9, at full alpha. The stored palette therefore starts at index 1.
    EXPECT_EQ(loaded.icons.at("holy").pixels, (Bytes{0, 0, 0, 0, 7, 8, 9, 255}));
    EXPECT_TRUE(loaded.title_font.has_value());
    EXPECT_TRUE(loaded.damaged.empty()) << "a missing and a 1-bit icon are not damaged";
}

// Glyph 0 carries the widest width and glyph 1 the tallest height, so the two extremes are set
// independently; the other glyphs are 1 by 1. The tallest height only counts with two glyphs or
// more. Pixels are all index 1, the one colour the palette holds, so a test can break a single
// rule by editing one glyph.
std::shared_ptr<formats::BitmapFont> font(std::size_t glyphs, int widest, int tallest) {
    auto f = std::make_shared<formats::BitmapFont>();
    for (std::size_t k = 0; k < glyphs; ++k) {
        formats::FontGlyph g;
        const int w = k == 0 ? widest : 1, h = k == 1 ? tallest : 1;
        g.x1 = static_cast<std::uint16_t>(w);
        g.y1 = static_cast<std::uint16_t>(h);
        g.pixels.assign(static_cast<std::size_t>(w * h), 1);
        f->glyphs.push_back(std::move(g));
    }
    f->palette = {1, 2, 3};
    return f;
}

TEST(MenuArtLoader, FontAtlasGeometryAndLimits) {
    // The atlas has 16 columns, and each cell is the largest glyph plus a one-pixel border on
    // every side. Here a cell is 12 by 14, so the width is 16 × 12 = 192, and 17 glyphs need two
    // rows, 2 × 14 = 28.
    const auto atlas = build_font_atlas(font(17, 10, 12));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->atlas.width, 192u);
    EXPECT_EQ(atlas->atlas.height, 28u);
    // Glyph 16 opens the second row: x is 0 + 1 and y is 14 + 1 = 15. Glyph 15 ends the first row:
    // x is 15 × 12 + 1 = 181 and y is 1. The rects are fractions of the atlas size and leave the
    // border out.
    EXPECT_FLOAT_EQ(atlas->rects[16].min.x, 1.0f / 192.0f);
    EXPECT_FLOAT_EQ(atlas->rects[16].min.y, 15.0f / 28.0f);
    EXPECT_FLOAT_EQ(atlas->rects[15].min.x, 181.0f / 192.0f);
    EXPECT_FLOAT_EQ(atlas->rects[15].min.y, 1.0f / 28.0f);
    // Pixel (1, 1) is the first pixel of glyph 0 and opaque; pixel (0, 0) belongs to the border
    // and stays transparent.
    EXPECT_EQ(atlas->atlas.pixels[(1 * 192 + 1) * 4 + 3], 255);
    EXPECT_EQ(atlas->atlas.pixels[3], 0);

    // With the border, a width of 254 gives 16 × 256 = 4096 and a height of 2046 gives 2 × 2048 =
    // 4096, and both are accepted together. One pixel more in either direction, 16 × 257 = 4112 or
    // 2 × 2049 = 4098, is refused.
    EXPECT_FALSE(build_font_atlas(font(17, 255, 1)));
    EXPECT_FALSE(build_font_atlas(font(17, 1, 2047)));
    EXPECT_TRUE(build_font_atlas(font(17, 254, 2046)));
    auto past = font(2, 1, 1);
    // Index 2 lies past a palette of one colour.
    past->glyphs[0].pixels = {2};
    EXPECT_FALSE(build_font_atlas(past));
    auto miscounted = font(2, 1, 1);
    // A 1 by 1 glyph with no pixels: the pixel count has to match the glyph's box.
    miscounted->glyphs[0].pixels.clear();
    EXPECT_FALSE(build_font_atlas(miscounted));
}

// An icon or the font that is in the archive but does not decode is left
// out, as any failure is, and listed with the archive and its entry.
TEST(MenuArtLoader, AnIconOrTheFontThatDoesNotDecodeIsListedAsDamaged) {
    const Bytes no_palette = testkit::write_image(
        {.name = "i", .width = 2, .height = 1, .eight_bit = true, .palette = std::nullopt, .pixels = {0, 1}});
    // Its second pixel names colour 9 of a palette of one.
    const Bytes past = testkit::write_image(
        {.name = "i", .width = 2, .height = 1, .eight_bit = true, .palette = Bytes{7, 8, 9}, .pixels = {0, 9}});
    testkit::TempDir dir;
    // The members are written rope first, then mine, so the order expected of the damaged list
    // below cannot come from the archive. The sheep is the one entry that decodes.
    dir.write("Data/Gfx/Gfx.dir",
              testkit::write_dir(std::vector<testkit::DirMember>{{"data\\icons\\hi\\rope.img", no_palette},
                                                                 {"data\\icons\\hi\\mine.img", past},
                                                                 {"data\\icons\\hi\\sheep.img", icon()},
                                                                 {"data\\fnt\\medwht1.fnt", Bytes{1, 2, 3}}}));
    const LoadedMenuArt loaded = load_menu_art(*open(dir.path()));
    EXPECT_EQ(loaded.icons.size(), 1u);
    EXPECT_FALSE(loaded.title_font);
    // An assertion that ends the test, because the lines below index the list.
    ASSERT_EQ(loaded.damaged.size(), 3u);
    EXPECT_EQ(loaded.damaged[0].file, "Data/Gfx/Gfx.dir");
    EXPECT_EQ(loaded.damaged[0].member, "data\\icons\\hi\\mine.img");  // in the icon table's order
    EXPECT_EQ(loaded.damaged[1].member, "data\\icons\\hi\\rope.img");
    EXPECT_EQ(loaded.damaged[1].text, "8-bit IMG without an embedded palette needs the global palette");
    EXPECT_EQ(loaded.damaged[2].member, "data\\fnt\\medwht1.fnt");
    for (const DamagedArtMember& m : loaded.damaged) EXPECT_FALSE(m.text.empty()) << m.member;

    // A font that parses but gives no atlas says why.
    auto wide = font(17, 255, 1);
    // Calls the atlas builder directly, since its error text is what is checked here. All other
    // glyphs are tiny, so the width of glyph 0 alone causes the refusal.
    auto refused = font_atlas(wide);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "a glyph is 255 pixels wide, more than 254");
}

// Drives the menu art as the shell's frames do until the loader's message
// has been taken.
void run_frames(MenuArt& art, ui::Context& ctx) {
    // The load runs beside the test, so each unfinished frame sleeps 5 ms to give it time. The
    // limit of 2000 frames, about ten seconds, keeps a stuck load from hanging the test; the loop
    // can therefore end unfinished, and callers check finished() afterwards.
    for (int frame = 0; frame < 2000 && !art.finished(); ++frame) {
        art.poll(ctx);
        if (!art.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(MenuArtLoader, SampleFolderEndsWithNamedTexturesAndATitleFace) {
    testkit::TempDir dir;
    ASSERT_TRUE(testkit::write_sample_data(dir.path()));
    const auto index = open(dir.path());
    ui::Context ctx;
    MenuArt art;
    art.set_source(index);
    ASSERT_TRUE(art.loading());
    art.set_source(index);  // the same index starts no second loader
    art.poll(ctx);
    run_frames(art, ctx);
    ASSERT_TRUE(art.finished());
    // The streamed message is evaluated only when the check fails, so the error is dereferenced
    // only when there is one.
    EXPECT_FALSE(art.error()) << *art.error();
    // The sample's executable has no paper (bitmap 249), so no paper and no logo.
    EXPECT_FALSE(art.textures().contains("paper"));
    EXPECT_FALSE(art.textures().contains("logo"));
    EXPECT_TRUE(art.textures().contains("227"));
    EXPECT_TRUE(art.textures().contains("s211"));
    EXPECT_TRUE(art.textures().contains("weapon-rope"));
    ASSERT_TRUE(art.title_font());
    EXPECT_FALSE(art.title_font()->uv.empty());
    // Uploads wait in the context until the delta is taken. Taking it after the last frame shows
    // that the ids held by the menu art were really handed over for drawing.
    const auto delta = ctx.take_textures_delta();
    EXPECT_TRUE(delta.set.contains(art.textures().at("s211").texture.id()));
    EXPECT_TRUE(delta.set.contains(art.title_font()->texture));

    // Another folder drops what the first one uploaded.
    testkit::TempDir empty;
    // The textures and the title face are gone as soon as the source changes, before another frame
    // is polled. The empty folder then ends in an error and uploads nothing in their place.
    art.set_source(open(empty.path()));
    EXPECT_TRUE(art.textures().empty());
    EXPECT_FALSE(art.title_font());
    run_frames(art, ctx);
    EXPECT_TRUE(art.finished());
    EXPECT_TRUE(art.error().has_value());
    EXPECT_TRUE(art.textures().empty());
    art.set_source(nullptr);
    EXPECT_FALSE(art.loading());
}

// The uploaded image is a single white pixel, while w and h are the size the painters are told.
// They divide by that stated size to get texture coordinates, so the tests choose it freely.
menu::Tex tex_of(const ui::Context& ctx, float w, float h) {
    return {menu::upload_texture(ctx, "t", ui::ColorImage({1, 1}, ui::Color32::kWhite), {}), {w, h}};
}

// The frames are default-constructed, as the painters tested here need their number and the grid
// measures. Frame n sits at column n % columns and row n / columns.
Sheet sheet_of(std::uint32_t frames, std::uint32_t columns, std::uint32_t cw, std::uint32_t ch) {
    Sheet s;
    s.frames.resize(frames);
    s.columns = columns;
    s.cell_width = cw;
    s.cell_height = ch;
    return s;
}

TEST(MenuArtPainters, SheetFramesAndBatching) {
    const Sheet sheet = sheet_of(5, 2, 10, 20);
    // Frame number 7 wraps over five frames to 7 % 5 = 2. The offset (1, 2) is in scene pixels:
    // 100 + 1 × 2 = 102 and 50 + 2 × 2 = 54, and the opposite corner adds a 10 by 20 cell at scale
    // 2, giving 122 and 94.
    ui::Context ctx;
    const menu::Tex tex = tex_of(ctx, 20.0f, 60.0f);
    MeshBatch batch;
    batch.origin = {100.0f, 50.0f};
    batch.scale = 2.0f;
    paint_sheet_frame(batch, sheet, tex, 7, false, ui::Color32::kWhite, 1.0, 2.0);  // frame 2: col 0, row 1
    paint_sheet_frame(batch, sheet, tex, 7, true, ui::Color32::kWhite, 1.0, 2.0);
    // Two quads with the same texture share one mesh, four vertices each. Mirroring keeps the
    // positions and swaps only the horizontal texture coordinates.
    ASSERT_EQ(batch.meshes.size(), 1u);
    const auto& v = batch.meshes[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].pos, (ui::Pos2{102.0f, 54.0f}));
    EXPECT_EQ(v[2].pos, (ui::Pos2{122.0f, 94.0f}));
    EXPECT_FLOAT_EQ(v[0].uv.x, 0.0f);
    EXPECT_FLOAT_EQ(v[2].uv.x, 0.5f);
    EXPECT_FLOAT_EQ(v[0].uv.y, 20.0f / 60.0f);
    EXPECT_FLOAT_EQ(v[4].uv.x, 0.5f);  // mirrored: right to left
    EXPECT_FLOAT_EQ(v[6].uv.x, 0.0f);
    // A different texture starts a new mesh, since a mesh draws with one texture.
    push_textured_rect(batch, ui::TextureId::managed(9), {}, ui::Color32::kWhite, 0, 0, 1, 1);
    EXPECT_EQ(batch.meshes.size(), 2u);
}

TEST(MenuArtPainters, MarchingRowsAndTheirWater) {
    // The start is minus one cell minus the phase: −32 + 10 = −22 and −32 − 10 = −42. The row
    // therefore begins left of the scene's edge whichever sign the phase has.
    EXPECT_DOUBLE_EQ(marching_start(-10.0, 32.0), -22.0);
    EXPECT_DOUBLE_EQ(marching_start(10.0, 32.0), -42.0);

    const Sheet waves = sheet_of(4, 4, 32, 16);
    ui::Context ctx;
    const menu::Tex wave_tex = tex_of(ctx, 128.0f, 16.0f);
    const menu::Tex water_tex = tex_of(ctx, 64.0f, 64.0f);
    WaveScene scene{.width = 100,
                    .height = 200,
                    .water_level = 120.0,
                    .tick = 0,
                    .wave_sheet = &waves,
                    .wave_texture = &wave_tex,
                    .water_texture = &water_tex,
                    .px = 0.0,
                    .py = 0.0};
    // Wave tiles and water alternate textures, so the batch alternates meshes and the odd ones
    // hold water. Each band is one quad of four vertices.
    const auto band_count = [](const MeshBatch& b) {
        std::size_t n = 0;
        for (std::size_t i = 1; i < b.meshes.size(); i += 2) n += b.meshes[i].vertices.size() / 4;
        return n;
    };
    // Rows 2 to 4: the tiles of three rows, then one band after row 4.
    MeshBatch back;
    // The last row is exclusive: 2 and 5 paint rows 2, 3 and 4.
    paint_marching_sprites(back, scene, 2, 5);
    ASSERT_EQ(back.meshes.size(), 2u);
    EXPECT_EQ(band_count(back), 1u);
    // Row r has its top at 120 − 14 + 9r, so row 4 starts at 142 and its 16-pixel cell ends at
    // 158. The band begins 4 pixels above that, at 154, and overlaps the wave.
    EXPECT_EQ(back.meshes[1].vertices[0].pos.y, 120.0f - 14.0f + 9.0f * 4.0f + 16.0f - 4.0f);
    // Rows 0 and 1: one band, after row 1.
    MeshBatch front;
    paint_marching_sprites(front, scene, 0, 2);
    // One mesh holds the tiles of both rows. With phase 0 the tiles start at −32, 0, 32, 64 and
    // 96, five of them left of the width of 100.
    ASSERT_EQ(front.meshes.size(), 2u);
    EXPECT_EQ(band_count(front), 1u);
    // Each row covers the scene: from left of the edge in steps of the cell.
    EXPECT_EQ(front.meshes[0].vertices.size() / 4, 2u * 5u);
    // No wave texture: nothing at all, not even water.
    scene.wave_texture = nullptr;
    // The water texture is still set at this point, so an empty batch shows that the wave texture
    // decides over both.
    MeshBatch none;
    paint_marching_sprites(none, scene, 0, 2);
    EXPECT_TRUE(none.meshes.empty());
}

TEST(MenuArtPainters, MarchingRowTilesLandOnDevicePixels) {
    const Sheet waves = sheet_of(4, 4, 32, 16);
    ui::Context ctx;
    const menu::Tex wave_tex = tex_of(ctx, 128.0f, 16.0f);
    const WaveScene scene{
        .width = 100, .height = 200, .water_level = 120.0, .tick = 5, .wave_sheet = &waves, .wave_texture = &wave_tex,
        .px = 0.3};
    MeshBatch batch;
    batch.origin = {7.0f, 11.0f};
    batch.scale = 1.5f;
    batch.snap = 2.0;
    // Paints row 0 alone, and the scene has no water texture, so the batch holds a single mesh of
    // tiles.
    paint_marching_sprites(batch, scene, 0, 1);
    ASSERT_EQ(batch.meshes.size(), 1u);
    const ui::Mesh& row = batch.meshes[0];
    // Phase 0.3 × 5 − 0.3 × 2 = 0.9: tiles from −32.9 in steps of 32 while
    // left of 100, each snapped to half a scene pixel (−33, −1, 31, 63, 95),
    // then 1.5 points a pixel from the origin.
    const std::vector<float> lefts{-42.5f, 5.5f, 53.5f, 101.5f, 149.5f};
    // The sizes are settled first because the loop below takes pointers and iterators into both
    // arrays.
    ASSERT_EQ(row.vertices.size(), 4 * lefts.size());
    ASSERT_EQ(row.indices.size(), 6 * lefts.size());
    for (std::size_t t = 0; t < lefts.size(); ++t) {
        const ui::Vertex* v = &row.vertices[4 * t];
        // Corners run clockwise from the top left. The top is 11 + 1.5 × (120 − 14) = 170, and a
        // 32 by 16 cell becomes 48 by 24. Each tile's right edge is the next one's left, −42.5 +
        // 48 = 5.5, so the row has no gaps. These values are exact in a float, which allows plain
        // equality.
        EXPECT_EQ(v[0].pos, (ui::Pos2{lefts[t], 170.0f})) << t;
        EXPECT_EQ(v[1].pos, (ui::Pos2{lefts[t] + 48.0f, 170.0f})) << t;
        EXPECT_EQ(v[2].pos, (ui::Pos2{lefts[t] + 48.0f, 194.0f})) << t;
        EXPECT_EQ(v[3].pos, (ui::Pos2{lefts[t], 194.0f})) << t;
        // Frame 5 / 3 = 1 of the four across the sheet.
        EXPECT_EQ(v[0].uv, (ui::Pos2{0.25f, 0.0f})) << t;
        EXPECT_EQ(v[2].uv, (ui::Pos2{0.5f, 1.0f})) << t;
        const auto b = static_cast<std::uint32_t>(4 * t);
        // Each tile adds four vertices, so tile t counts its indices from 4t. Its two triangles
        // share the diagonal from corner 0 to corner 2.
        const std::vector<std::uint32_t> quad(row.indices.begin() + 6 * t, row.indices.begin() + 6 * t + 6);
        EXPECT_EQ(quad, (std::vector<std::uint32_t>{b, b + 1, b + 2, b, b + 2, b + 3})) << t;
    }
}

}  // namespace
}  // namespace kx::client::menu_art
