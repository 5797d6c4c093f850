// The "menu-diorama" loader over small folders of writer-built archives.
#include "kx/client/menu_art/diorama_loader.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::client::menu_art {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A level archive with a single 1 by 1 soil image. That is enough for a theme to load, so tests
// using it need no back, debris or water sprites.
Bytes level_archive() {
    const Bytes soil = testkit::write_image(
        {.name = "s", .width = 1, .height = 1, .eight_bit = true, .palette = Bytes{1, 2, 3}, .pixels = {1}});
    const std::vector<testkit::DirMember> members{{"soil.img", soil}};
    return testkit::write_dir(members);
}

// Tests that add an archive later call this again to get a new index, because the earlier one was
// made before the file was written.
std::shared_ptr<const assets::NativeDirectory> open(const testkit::TempDir& dir) {
    auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    EXPECT_TRUE(index);
    return *index;
}

// Builds a request for calling load_diorama directly on the test's own thread, hence the null
// sender. A null gfx asks for the graphics set to be loaded too, while a given one is carried
// over. The generation 7 is just a recognisable value that must come back in the result.
DioramaRequest request(std::shared_ptr<const assets::NativeDirectory> source, std::string level,
                       std::shared_ptr<const GfxArt> gfx = nullptr) {
    return {.sender = nullptr,
            .key = kebab(level),
            .level_dir = level,
            .water_dir = "blue",
            .source = std::move(source),
            .gfx = std::move(gfx),
            .generation = 7};
}

TEST(MenuDioramaLoader, WhatEachRequestLoads) {
    testkit::TempDir dir;
    dir.write("Data/LEVEL/Farm/LEVEL.DIR", level_archive());
    // This index is taken while the folder has a level archive but no graphics archive, and it
    // serves the first two requests.
    const auto no_gfx = open(dir);
    // No graphics archive: its read error, and no theme.
    const DioramaLoad failed = load_diorama(request(no_gfx, "Farm"));
    // The Farm level archive is present, yet the theme holds an error: when the graphics set has
    // to be loaded and cannot be read, the whole load fails.
    ASSERT_TRUE(std::holds_alternative<std::string>(failed.theme));
    EXPECT_EQ(failed.gfx, nullptr);
    // The generation and key are returned on failure as well, so a receiver can still tell which
    // request the result answers.
    EXPECT_EQ(failed.generation, 7u);
    EXPECT_EQ(failed.key, "farm");

    // A carried set: the graphics archive is not touched, a missing theme archive fails the theme.
    const auto carried = std::make_shared<const GfxArt>();
    const DioramaLoad missing = load_diorama(request(no_gfx, "Snow", carried));
    ASSERT_TRUE(std::holds_alternative<std::string>(missing.theme));
    // A null set in the result means that nothing new was loaded; the caller keeps the one it
    // carried.
    EXPECT_EQ(missing.gfx, nullptr);

    // An archive lacking every sprite still gives a set, with 21 problems, and the theme.
    dir.write("Data/Gfx/Gfx.dir", testkit::write_dir(std::vector<testkit::DirMember>{{"other.img", Bytes{1}}}));
    const DioramaLoad loaded = load_diorama(request(open(dir), "Farm"));
    // The error text is read only if the check fails, which is exactly when the variant holds the
    // string.
    ASSERT_TRUE(std::holds_alternative<ThemeArt>(loaded.theme)) << std::get<std::string>(loaded.theme);
    ASSERT_NE(loaded.gfx, nullptr);
    EXPECT_TRUE(loaded.gfx->kelbo.empty());
    // Each absent sprite adds one problem instead of ending the load.
    EXPECT_EQ(loaded.gfx->problems.size(), 21u);
}

// Both level archives exist, so either request could succeed. That leaves the order of the
// requests as the reason why only the second is delivered.
TEST(MenuDioramaLoader, OnlyTheLatestRequestIsUsed) {
    testkit::TempDir dir;
    dir.write("Data/LEVEL/Farm/LEVEL.DIR", level_archive());
    dir.write("Data/LEVEL/Hell/LEVEL.DIR", level_archive());
    dir.write("Data/Gfx/Gfx.dir", testkit::write_dir(std::vector<testkit::DirMember>{{"other.img", Bytes{1}}}));
    const auto index = open(dir);
    Diorama diorama;
    ASSERT_TRUE(diorama.start_load(index, {"farm", "Farm", "blue", "Farm", "blue"}));
    // Starts before the first result has been polled, and so replaces that request.
    ASSERT_TRUE(diorama.start_load(index, {"hell", "Hell", "red", "Hell", "red"}));
    std::optional<DioramaLoad> load;
    // Polls without blocking, up to 4000 times with a 1 ms pause, so a load that never ends fails
    // the check below instead of hanging.
    for (int i = 0; i < 4000 && !load; ++i) {
        load = diorama.poll();
        if (!load) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(load);
    EXPECT_EQ(load->key, "hell");
    EXPECT_EQ(load->generation, diorama.generation());
    EXPECT_FALSE(diorama.loading());
    ASSERT_NE(diorama.gfx(), nullptr);  // kept for the next request
    // A result is handed out once; the next poll has nothing to give.
    EXPECT_FALSE(diorama.poll());
}

// Checks that the refusal stays with the single piece at every level: theme, water and graphics
// set each lose their huge sprite and keep what else they hold.
TEST(MenuDioramaLoader, SpritesAskingForHugeAtlasesAreOnlyProblems) {
    // Two small frames at opposite corners of the 16-bit plane ask for an
    // atlas of 34 GB. On the loader's own thread, every such sprite is a
    // refused piece: the theme and the graphics set still arrive, without it.
    const std::vector<testkit::SpriteFramePixels> corners{{-32768, -32768, -32767, -32767, {1}},
                                                          {32766, 32766, 32767, 32767, {1}}};
    // A plain theme sprite's frames are 4 pixels wide at least.
    const std::vector<testkit::SpriteFramePixels> wide_corners{{-32768, -32768, -32764, -32767, {1, 1, 1, 1}},
                                                               {32763, 32766, 32767, 32767, {1, 1, 1, 1}}};
    // An ordinary 2 by 2 frame, the counterpart that has to load beside the refused sprites.
    const std::vector<testkit::SpriteFramePixels> small{{0, 0, 2, 2, {1, 1, 1, 1}}};
    const Bytes soil = testkit::write_image(
        {.name = "s", .width = 1, .height = 1, .eight_bit = true, .palette = Bytes{1, 2, 3}, .pixels = {1}});
    testkit::TempDir dir;
    dir.write("Data/LEVEL/Farm/LEVEL.DIR",
              testkit::write_dir(std::vector<testkit::DirMember>{
                  {"soil.img", soil},
                  {"back.spr", testkit::write_sprite(testkit::plain_theme_sprite(wide_corners))},
                  {"debris.spr", testkit::write_sprite(testkit::ordinary_theme_sprite(corners))}}));
    // The water archive pairs a refused layer with a good fill, so the two can be told apart in
    // the loaded theme.
    dir.write("Data/Water/blue/Water.dir",
              testkit::write_dir(std::vector<testkit::DirMember>{
                  {"layer\\layer.spr", testkit::write_sprite(testkit::plain_theme_sprite(wide_corners))},
                  {"fill.img", soil}}));
    dir.write("Data/Gfx/Gfx.dir",
              testkit::write_dir(std::vector<testkit::DirMember>{
                  {"data\\spr\\wwalk.spr", testkit::write_sprite(testkit::packed_sprite(corners, 2))},
                  {"data\\spr\\wbrth1.spr", testkit::write_sprite(testkit::packed_sprite(small, 1))}}));
    Diorama diorama;
    ASSERT_TRUE(diorama.start_load(open(dir), {"farm", "Farm", "blue", "Farm", "blue"}));
    std::optional<DioramaLoad> load;
    for (int i = 0; i < 4000 && !load; ++i) {
        load = diorama.poll();
        if (!load) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(load);
    ASSERT_TRUE(std::holds_alternative<ThemeArt>(load->theme)) << std::get<std::string>(load->theme);
    const ThemeArt& theme = std::get<ThemeArt>(load->theme);
    EXPECT_FALSE(theme.back);
    EXPECT_FALSE(theme.debris);
    EXPECT_FALSE(theme.water_layer);
    EXPECT_TRUE(theme.water_fill);
    // The frames together span −32768 to 32767, which is 65535 pixels each way, and both get a
    // cell of that size, stacked: 2 × 65535 = 131070. The wide corners span the same box, so one
    // text fits every refused sprite.
    const std::string refused = "atlas size: 65535 x 131070 pixels is above the 67108864-pixel limit";
    for (const std::string name : {"back.spr", "debris.spr", "layer\\layer.spr"})
        EXPECT_NE(std::find(theme.problems.begin(), theme.problems.end(), name + ": " + refused), theme.problems.end())
            << name << ": " << ::testing::PrintToString(theme.problems);
    ASSERT_NE(diorama.gfx(), nullptr);
    // The walk animation depends on the refused sprite and is missing, while the one backed by the
    // small sprite is there.
    EXPECT_FALSE(diorama.gfx()->kelbo.contains("walk"));
    EXPECT_TRUE(diorama.gfx()->kelbo.contains("idle-breathe"));
    const auto& problems = diorama.gfx()->problems;
    // Searched for, not compared as a whole, because the list also names the sprites absent from
    // this archive.
    EXPECT_NE(std::find(problems.begin(), problems.end(), "data\\spr\\wwalk.spr: " + refused), problems.end());

    // The refused members are named with their archives, for the message the
    // person sees; the sprites merely absent from the graphics set are not.
    const std::vector<DamagedArtMember> theme_damage{{"Data/LEVEL/Farm/LEVEL.DIR", "back.spr", refused},
                                                     {"Data/LEVEL/Farm/LEVEL.DIR", "debris.spr", refused},
                                                     {"Data/Water/blue/Water.dir", "layer\\layer.spr", refused}};
    // Compared whole, so the order counts as well: the level's members come before the water's.
    // Unlike a problem line, which joins name and reason, an entry keeps archive, member and
    // reason apart.
    EXPECT_EQ(theme.damaged, theme_damage);
    const std::vector<DamagedArtMember> gfx_damage{{"Data/Gfx/Gfx.dir", "data\\spr\\wwalk.spr", refused}};
    EXPECT_EQ(diorama.gfx()->damaged, gfx_damage);
}

}  // namespace
}  // namespace kx::client::menu_art
