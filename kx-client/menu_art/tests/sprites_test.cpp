// Decoding, packing, theme loading and the theme list, over files built by
// the test kit's writers.
#include "kx/client/menu_art/sprites.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::client::menu_art {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The palette is a run of RGB triples. Its first triple is the colour of pixel value 1, because
// value 0 is always clear, so {1, 2, 3} makes 0 and 1 the only valid pixel values.
Bytes eight_bit_image(std::uint16_t w, std::uint16_t h, Bytes palette, Bytes pixels) {
    return testkit::write_image(
        {.name = "t", .width = w, .height = h, .eight_bit = true, .palette = palette, .pixels = std::move(pixels)});
}

TEST(MenuArtSources, CompactPaletteEdges) {
    // Index n above 0 takes triple n − 1 with alpha 255, so two colours allow indexes 0 to 2.
    // Index 1 gives 10, 20, 30 and index 2 gives 40, 50, 60.
    const Bytes palette{10, 20, 30, 40, 50, 60};  // two colours
    auto ok = compact_rgba(Bytes{0, 1, 2}, palette);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (Bytes{0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 255}));
    // Index 3 is the first one past a two-colour palette, so this pins the exact edge of the range
    // check.
    auto past = compact_rgba(Bytes{3}, palette);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error(), "index 3 outside its palette");
    // Index 0 never looks into the palette, so even an empty one is accepted. Two pixels give
    // eight zero bytes.
    auto empty = compact_rgba(Bytes{0, 0}, Bytes{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, Bytes(8, 0));
}

TEST(MenuArtSources, DecodesImages) {
    // 8-bit through the embedded palette, rows top to bottom.
    auto eight = decode_image(eight_bit_image(2, 2, {1, 2, 3}, {0, 1, 1, 0}));
    ASSERT_TRUE(eight) << eight.error();
    EXPECT_EQ(eight->width, 2u);
    // Pixels 0, 1 / 1, 0 lie on a diagonal, so a decoder that flipped the rows or mirrored the
    // columns would give a different result.
    EXPECT_EQ(eight->pixels, (Bytes{0, 0, 0, 0, 1, 2, 3, 255, 1, 2, 3, 255, 0, 0, 0, 0}));
    // 1-bit of width 9: pixel 8 reads bit 0 of the second byte.
    const std::size_t row = testkit::image_row_bytes(9, false);
    // The lowest bit is the leftmost pixel: 0x02 in byte 0 sets pixel 1, and 0x01 in byte 1 sets
    // pixel 8. The row length comes from the kit, so the writer's row padding is respected.
    Bytes bits(row, 0);
    bits[1] = 0x01;
    bits[0] = 0x02;
    auto one = decode_image(testkit::write_image(
        {.name = "b", .width = 9, .height = 1, .eight_bit = false, .palette = std::nullopt, .pixels = bits}));
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(one->pixels[0 * 4 + 3], 0);
    EXPECT_EQ(one->pixels[1 * 4 + 3], 255);
    // This reads the red byte rather than alpha: a set bit comes out white without any palette.
    // Pixel 7, the last of the first byte, must stay clear, which shows that the bit of pixel 8
    // did not land there.
    EXPECT_EQ(one->pixels[8 * 4], 255);
    EXPECT_EQ(one->pixels[7 * 4 + 3], 0);
    // Refusals.
    auto no_palette = decode_image(testkit::write_image(
        {.name = "n", .width = 1, .height = 1, .eight_bit = true, .palette = std::nullopt, .pixels = {}}));
    ASSERT_FALSE(no_palette);
    EXPECT_EQ(no_palette.error(), "8-bit IMG without an embedded palette needs the global palette");
    // One colour allows only 0 and 1. The message is the one compact_rgba gives, so both entry
    // points refuse a bad index alike.
    auto outside = decode_image(eight_bit_image(1, 1, {1, 2, 3}, {2}));
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), "index 2 outside its palette");
    // The image itself is valid; the single extra byte after it is enough for a refusal. Only the
    // start of the message is compared, as the detail after it is not part of this contract.
    Bytes trailing = eight_bit_image(1, 1, {1, 2, 3}, {1});
    trailing.push_back(0);
    auto extra = decode_image(trailing);
    ASSERT_FALSE(extra);
    EXPECT_TRUE(extra.error().starts_with("invalid or unsupported IMG record: ")) << extra.error();
}

// Turns an origin and a size into the left, top, right and bottom edges the writer takes, right
// and bottom being exclusive. Each pixel gets the same index. A size of 0 by 0 gives an empty
// frame with no pixels. The casts are needed because int16 sums are computed as int.
testkit::SpriteFramePixels frame(std::int16_t left, std::int16_t top, std::int16_t w, std::int16_t h,
                                 std::uint8_t index = 1) {
    return {left, top, static_cast<std::int16_t>(left + w), static_cast<std::int16_t>(top + h),
            Bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), index)};
}

TEST(MenuArtSources, PacksSheets) {
    // One drawable frame among empty ones: a cell per frame, empties clear.
    RawSheet raw{.frames = {{}, {Bytes(2 * 3 * 4, 255), 4, 5, 2, 3}, {}}, .width = 61, .height = 10, .flags = 2};
    // If this frame counted, the box would run from −3 to 6 and the cell would be 9 wide instead
    // of 2.
    raw.frames[0].x = -3;  // empty frames take no part in the bounds
    auto sheet = raw.normalise();
    ASSERT_TRUE(sheet) << sheet.error();
    EXPECT_EQ(sheet->cell_width, 2u);
    EXPECT_EQ(sheet->cell_height, 3u);
    // Empty frames still get a cell, so frame numbers and cell positions stay in step: 3 cells of
    // width 2 make an atlas 6 wide.
    EXPECT_EQ(sheet->columns, 3u);
    EXPECT_EQ(sheet->atlas_width, 6u);
    // Byte 0 lies in the blank cell of frame 0. Pixel 2 of the top row is the first one of cell 1,
    // where the drawable frame begins.
    EXPECT_EQ(sheet->pixels[0], 0);
    EXPECT_EQ(sheet->pixels[2 * 4], 255);
    // The anchor is half the sprite's box less the smallest frame position: 61 / 2 = 30 less 4,
    // and 10 / 2 = 5 less 5.
    EXPECT_EQ(sheet->anchor, (std::pair<std::int32_t, std::int32_t>{30 - 4, 5 - 5}));
    EXPECT_TRUE(sheet->ping_pong);

    // With no drawable frame there is no box to size a cell from, so the result is an error and
    // not an empty atlas.
    RawSheet none{.frames = {{}, {}}, .width = 0, .height = 0, .flags = 0};
    auto refused = none.normalise();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no drawable frames");

    // The frame count and width go in; the columns and rows are what packing must answer.
    struct Case {
        std::uint32_t frames, width, columns, rows;
    };
    // Thirty cells of 200 wrap after 20 columns, 4000 pixels wide, and leave 10 for a second row.
    // Cells of 5000 still get one column each row, so the column count never falls to zero.
    for (const Case c : {Case{30, 200, 20, 2}, Case{3, 5000, 1, 3}}) {
        RawSheet wide;
        for (std::uint32_t k = 0; k < c.frames; ++k) wide.frames.push_back({Bytes(c.width * 4, 1), 0, 0, c.width, 1});
        auto packed = wide.normalise();
        ASSERT_TRUE(packed);
        EXPECT_EQ(packed->columns, c.columns) << c.width;
        // Every frame is one pixel high, so the atlas height equals the number of rows.
        EXPECT_EQ(packed->atlas_height, c.rows) << c.width;
    }
    // Anchors: box 61 with min_x −3 gives 33; a plain sprite's box −7 gives −3 − min_x.
    RawSheet left{.frames = {{Bytes(4, 1), -3, 0, 1, 1}}, .width = 61, .height = 0, .flags = 0};
    EXPECT_EQ(left.normalise()->anchor.first, 33);
    // Halving truncates toward zero: −7 / 2 is −3, and −3 − 2 gives −5. Rounding down would give
    // −6.
    RawSheet negative{.frames = {{Bytes(4, 1), 2, 0, 1, 1}}, .width = -7, .height = 0, .flags = 0};
    EXPECT_EQ(negative.normalise()->anchor.first, -5);
}

TEST(MenuArtSources, DecodesTheThreeSpriteKinds) {
    // The second frame starts at x 1 and is 4 wide, so the two together span 0 to 5. That is why
    // the cell is 5 wide although neither frame is.
    const std::vector<testkit::SpriteFramePixels> frames{frame(0, 0, 4, 2, 1), frame(1, 1, 4, 1, 2)};
    auto packed = decode_sprite(testkit::write_sprite(testkit::packed_sprite(frames, 1)), kPackedSprite);
    ASSERT_TRUE(packed) << packed.error();
    EXPECT_EQ(packed->frames.size(), 2u);
    // A frame keeps its own offset and size, not those of the cell it is packed into.
    EXPECT_EQ(packed->frames[1], (SpriteFrame{1, 1, 4, 1}));
    EXPECT_EQ(packed->cell_width, 5u);
    auto plain = decode_sprite(testkit::write_sprite(testkit::plain_theme_sprite(frames)), kPlainThemeSprite);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->cell_width, 5u);
    auto unpacked = decode_sprite(testkit::write_sprite(testkit::ordinary_theme_sprite(frames)), kUnpackedThemeSprite);
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(unpacked->frames.size(), 2u);
    // All frames empty.
    const std::vector<testkit::SpriteFramePixels> empty{frame(0, 0, 0, 0)};
    auto blank = decode_sprite(testkit::write_sprite(testkit::plain_theme_sprite(empty)), kPlainThemeSprite);
    ASSERT_FALSE(blank);
    // This is the refusal normalise gives in the packing test, here reached through a sprite file
    // that was itself readable.
    EXPECT_EQ(blank.error(), "no drawable frames");
    // The kind is chosen by the caller and the bytes must fit it; twenty zero bytes do not pass as
    // a packed sprite.
    auto wrong = decode_sprite(Bytes(20, 0), kPackedSprite);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "not a supported packed SPR profile");
}

// Two small frames at opposite corners of the 16-bit plane: one cell of
// 65,535 × 65,535 pixels, two rows of it, 34 GB of atlas from a file of a few
// hundred bytes. A plain theme sprite's frames are 4 pixels wide at least.
std::vector<testkit::SpriteFramePixels> far_apart_corners(std::int16_t width) {
    // Each frame is one pixel high and `width` wide. The edges run from −32768 to 32767, a span of
    // 65,535 both ways, while the pixels stored are only 2 × width.
    return {{-32768, -32768, static_cast<std::int16_t>(-32768 + width), -32767, std::vector<std::uint8_t>(width, 1)},
            {static_cast<std::int16_t>(32767 - width), 32766, 32767, 32767, std::vector<std::uint8_t>(width, 1)}};
}

TEST(MenuArtSources, RefusesAnAtlasOfFramesFarApart) {
    // Every kind of sprite decodes its two frames and is then refused before
    // the atlas is made, with the size it asked for and the limit.
    const std::pair<std::uint8_t, testkit::SpriteSpec> kinds[] = {
        {kPackedSprite, testkit::packed_sprite(far_apart_corners(1), 2)},
        {kPlainThemeSprite, testkit::plain_theme_sprite(far_apart_corners(4))},
        {kUnpackedThemeSprite, testkit::ordinary_theme_sprite(far_apart_corners(1))},
    };
    // The raw decode must succeed first. Otherwise a fault in reading the file could pass for the
    // size refusal this test is about.
    for (const auto& [kind, spec] : kinds) {
        const Bytes bytes = testkit::write_sprite(spec);
        auto raw = decode_raw_sprite(bytes, kind);
        ASSERT_TRUE(raw) << int{kind} << ": " << raw.error();
        auto sheet = decode_sprite(bytes, kind);
        ASSERT_FALSE(sheet) << int{kind};
        // A cell this wide leaves one column, so the two frames stack to 2 × 65,535 = 131,070
        // rows. The kind is printed through int because a uint8 would be streamed as a character.
        EXPECT_EQ(sheet.error(), "atlas size: 65535 x 131070 pixels is above the 67108864-pixel limit") << int{kind};
    }
}

TEST(MenuArtSources, KebabAndTitleCase) {
    // Letters are lowered, an apostrophe vanishes without a gap, and a run of other characters
    // becomes one dash, with none left at either end. The two bytes of é therefore give a single
    // dash, not two.
    const std::pair<std::string_view, std::string_view> kebabs[] = {
        {"Rock'n Roll!", "rockn-roll"}, {"--A--", "a"}, {"", ""}, {"Sea Side", "sea-side"}, {"x\xc3\xa9y", "x-y"}};
    for (const auto& [in, out] : kebabs) EXPECT_EQ(kebab(in), out) << in;
    // Only the first letter of a word is raised and the rest lowered; a digit does not start a new
    // word. Outer spaces are trimmed, but inner ones are kept, and each underscore becomes one
    // space.
    const std::pair<std::string_view, std::string_view> titles[] = {
        {"CHEESE", "Cheese"}, {"x2y", "X2y"}, {" big  top ", "Big  Top"}, {"my__level", "My  Level"}};
    for (const auto& [in, out] : titles) EXPECT_EQ(title_case(in), out) << in;
    EXPECT_EQ(water_for("hell"), "red");
    // A theme id without a water of its own falls back to blue.
    EXPECT_EQ(water_for("unknown"), "blue");
}

// Tests write their files before calling this. EXPECT is used because the ASSERT macros need a
// function that returns void.
std::shared_ptr<const assets::NativeDirectory> open(const testkit::TempDir& dir) {
    auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    EXPECT_TRUE(index);
    return *index;
}

TEST(MenuArtSources, ListsThemes) {
    {
        testkit::TempDir dir;
        // "x" is no archive, so a theme can be listed from its path alone, without its contents
        // being read.
        dir.write("Data/Level/Cheese/Level.dir", "x");
        dir.write("Data/Water/Purple/Water.dir", "x");
        const auto themes = list_themes(*open(dir));
        ASSERT_EQ(themes.size(), 1u);
        // The fields are id, title, water name, level folder and water folder. The folders keep
        // their spelling on disk, so "purple" finds "Purple" regardless of case.
        EXPECT_EQ(themes[0], (ThemeChoice{"cheese", "Cheese", "purple", "Cheese", "Purple"}));
    }
    {
        testkit::TempDir dir;
        dir.write("Data/LEVEL/Hell/LEVEL.DIR", "x");
        dir.write("Data/LEVEL/my_land/LEVEL.DIR", "x");
        dir.write("Data/LEVEL/-hidden/LEVEL.DIR", "x");
        // An archive one folder deeper is not a theme, and neither is a folder whose name starts
        // with a dash, so two of the four remain.
        dir.write("Data/LEVEL/Hell/extra/LEVEL.DIR", "x");
        const auto themes = list_themes(*open(dir));
        ASSERT_EQ(themes.size(), 2u);
        // No water archive exists here, so the water folder is simply the water's own name.
        EXPECT_EQ(themes[0], (ThemeChoice{"hell", "Hell", "red", "Hell", "red"}));
        EXPECT_EQ(themes[1], (ThemeChoice{"my-land", "My Land", "blue", "my_land", "blue"}));
    }
    {
        testkit::TempDir dir;
        // Both folder names reduce to the id "sea-side", and an id may be listed only once.
        dir.write("Data/LEVEL/Sea Side/LEVEL.DIR", "x");
        dir.write("Data/LEVEL/sea-side/LEVEL.DIR", "x");
        dir.write("Data/Water/Red/Water.dir", "x");
        dir.write("Data/Water/blue/Water.dir", "x");
        const auto themes = list_themes(*open(dir));
        ASSERT_EQ(themes.size(), 1u);
        EXPECT_EQ(themes[0].level_dir, "Sea Side");  // first in index order
        EXPECT_EQ(themes[0].water_dir, "blue");
    }
}

TEST(MenuArtSources, LoadsThemeAndGraphicsArchive) {
    const Bytes image = eight_bit_image(1, 1, {9, 9, 9}, {1});
    const std::vector<testkit::SpriteFramePixels> frames{frame(0, 0, 4, 2)};
    // Soil and text are members with a role of their own and must not appear among the objects.
    const std::vector<testkit::DirMember> level{
        {"soil.img", image},  {"rock.img", image},
        {"a.img.img", image}, {"a.img.b.img", image},
        {"text.img", image},  {"back.spr", testkit::write_sprite(testkit::plain_theme_sprite(frames))}};
    testkit::TempDir dir;
    dir.write("Data/LEVEL/Pirate/LEVEL.DIR", testkit::write_dir(level));
    const std::vector<testkit::DirMember> gfx{
        {"data\\spr\\wwalk.spr", testkit::write_sprite(testkit::packed_sprite(frames, 1))}};
    dir.write("Data/Gfx/Gfx.dir", testkit::write_dir(gfx));
    const auto index = open(dir);

    auto theme = ThemeArt::load(*index, "Pirate", "blue");
    ASSERT_TRUE(theme) << theme.error();
    EXPECT_EQ(theme->id, "pirate");
    ASSERT_EQ(theme->objects.size(), 3u);
    // Objects come sorted by name, not in archive order. Repeated .img endings are all removed, so
    // "a.img.img" is "a", while an .img in the middle of a name stays.
    EXPECT_EQ(theme->objects[0].first, "a");
    EXPECT_EQ(theme->objects[1].first, "a.img.b");
    EXPECT_EQ(theme->objects[2].first, "rock");
    EXPECT_TRUE(theme->back.has_value());
    // Missing grass and water do not refuse the theme: the fields stay empty, and the absent grass
    // image is noted in problems.
    EXPECT_FALSE(theme->grass.has_value());
    EXPECT_FALSE(theme->water_fill.has_value());
    EXPECT_NE(std::ranges::find(theme->problems, "grass.img not found"), theme->problems.end());

    auto missing = ThemeArt::load(*index, "Snow", "blue");
    ASSERT_FALSE(missing);

    auto art = GfxArt::load(*index);
    ASSERT_TRUE(art) << art.error();
    EXPECT_EQ(art->kelbo.size(), 1u);
    // The member wwalk.spr is filed under "walk".
    EXPECT_TRUE(art->kelbo.contains("walk"));
    // One readable sprite is enough for a load to succeed; absent members are listed as problems
    // by their full archive path. Seeking further members that this archive lacks would raise the
    // count.
    EXPECT_EQ(art->problems.size(), 20u);
    EXPECT_EQ(art->problems[0], "data\\spr\\wbrth1.spr not found");
}

// An archive that does not read at all is damaged as a whole: a theme
// archive cut to half or without its soil refuses the theme and names the
// archive; a water archive cut short leaves the theme without water and is
// named among its damaged files. A missing theme is no damage.
TEST(MenuArtSources, AnArchiveRefusedWholeIsNamedAsDamaged) {
    const Bytes image = eight_bit_image(1, 1, {9, 9, 9}, {1});
    const Bytes level = testkit::write_dir(std::vector<testkit::DirMember>{{"soil.img", image}, {"rock.img", image}});
    testkit::TempDir dir;
    // The index still finds this file; only reading it as an archive fails.
    dir.write("Data/LEVEL/Cut/LEVEL.DIR", Bytes(level.begin(), level.begin() + level.size() / 2));
    dir.write("Data/LEVEL/Bare/LEVEL.DIR", testkit::write_dir(std::vector<testkit::DirMember>{{"rock.img", image}}));
    dir.write("Data/LEVEL/Pirate/LEVEL.DIR", level);
    const Bytes water = testkit::write_dir(std::vector<testkit::DirMember>{{"fill.img", image}});
    // Seven bytes cannot hold the archive, while the level beside it stays whole, so only the
    // water is affected.
    dir.write("Data/Water/blue/Water.dir", Bytes(water.begin(), water.begin() + 7));
    const auto index = open(dir);

    DamagedArtMember damage;
    ASSERT_FALSE(ThemeArt::load(*index, "Cut", "blue", &damage));
    EXPECT_EQ(damage.file, "Data/LEVEL/Cut/LEVEL.DIR");
    // An empty member name says that the archive as a whole is at fault, not one file in it.
    EXPECT_EQ(damage.member, "");
    EXPECT_FALSE(damage.text.empty());
    // Cleared before each load, so that a report left by the previous one cannot satisfy the next
    // check.
    damage = {};
    ASSERT_FALSE(ThemeArt::load(*index, "Bare", "blue", &damage));
    EXPECT_EQ(damage, (DamagedArtMember{"Data/LEVEL/Bare/LEVEL.DIR", "soil.img", "not found"}));
    damage = {};
    ASSERT_FALSE(ThemeArt::load(*index, "Snow", "blue", &damage));
    // The load fails, yet the report stays untouched; this is how a caller tells a missing theme
    // from a damaged one.
    EXPECT_EQ(damage, DamagedArtMember{});

    auto theme = ThemeArt::load(*index, "Pirate", "blue");
    ASSERT_TRUE(theme) << theme.error();
    EXPECT_FALSE(theme->water_layer || theme->water_fill);
    // This level also lacks grass.img, but an absent optional member is not damage, so the water
    // archive is the only entry.
    ASSERT_EQ(theme->damaged.size(), 1u);
    EXPECT_EQ(theme->damaged[0].file, "Data/Water/blue/Water.dir");
    EXPECT_EQ(theme->damaged[0].member, "");
    EXPECT_FALSE(theme->damaged[0].text.empty());
}

// The sample folder's clouds are white puffs between two grey ones: drawn
// through the palette rule (its first triple is pixel value 1), no opaque
// pixel of them is black.
TEST(MenuArtSources, SampleCloudsAreWhiteAndGrey) {
    testkit::TempDir dir;
    for (const testkit::SampleFile& f : testkit::sample_data_files())
        if (f.path == "Data/Gfx/Gfx.dir") dir.write(f.path, f.bytes);
    auto art = GfxArt::load(*open(dir));
    ASSERT_TRUE(art) << art.error();
    for (const char* name : {"cloud-large", "cloud-medium"}) {
        const auto cloud = art->effects.find(name);
        ASSERT_NE(cloud, art->effects.end()) << name;
        std::size_t white = 0, black = 0;
        const std::vector<std::uint8_t>& px = cloud->second.pixels;
        for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
            // Clear pixels are stored as 0, 0, 0, 0 and would otherwise be counted as black.
            if (px[i + 3] == 0) continue;
            white += px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255;
            // All three channels must be below 64 to count as black, so the greys expected in the
            // clouds count as neither.
            black += px[i] < 64 && px[i + 1] < 64 && px[i + 2] < 64;
        }
        // Without this check a fully clear image would pass, since it has no black pixels either.
        EXPECT_GT(white, 0u) << name;
        EXPECT_EQ(black, 0u) << name;
    }
}

}  // namespace
}  // namespace kx::client::menu_art
