// The "menu-diorama" loader over small folders of writer-built archives.
#include "kx/client/menu_art/diorama_loader.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::menu_art {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes level_archive() {
    const Bytes soil = testkit::write_image(
        {.name = "s", .width = 1, .height = 1, .eight_bit = true, .palette = Bytes{1, 2, 3}, .pixels = {1}});
    const std::vector<testkit::DirMember> members{{"soil.img", soil}};
    return testkit::write_dir(members);
}

std::shared_ptr<const assets::NativeDirectory> open(const testkit::TempDir& dir) {
    auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    EXPECT_TRUE(index);
    return *index;
}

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
    const auto no_gfx = open(dir);
    // No graphics archive: its read error, and no theme.
    const DioramaLoad failed = load_diorama(request(no_gfx, "Farm"));
    ASSERT_TRUE(std::holds_alternative<std::string>(failed.theme));
    EXPECT_EQ(failed.gfx, nullptr);
    EXPECT_EQ(failed.generation, 7u);
    EXPECT_EQ(failed.key, "farm");

    // A carried set: the graphics archive is not touched, a missing theme archive fails the theme.
    const auto carried = std::make_shared<const GfxArt>();
    const DioramaLoad missing = load_diorama(request(no_gfx, "Snow", carried));
    ASSERT_TRUE(std::holds_alternative<std::string>(missing.theme));
    EXPECT_EQ(missing.gfx, nullptr);

    // An archive lacking every sprite still gives a set, with 21 problems, and the theme.
    dir.write("Data/Gfx/Gfx.dir", testkit::write_dir(std::vector<testkit::DirMember>{{"other.img", Bytes{1}}}));
    const DioramaLoad loaded = load_diorama(request(open(dir), "Farm"));
    ASSERT_TRUE(std::holds_alternative<ThemeArt>(loaded.theme)) << std::get<std::string>(loaded.theme);
    ASSERT_NE(loaded.gfx, nullptr);
    EXPECT_TRUE(loaded.gfx->kelbo.empty());
    EXPECT_EQ(loaded.gfx->problems.size(), 21u);
}

TEST(MenuDioramaLoader, OnlyTheLatestRequestIsUsed) {
    testkit::TempDir dir;
    dir.write("Data/LEVEL/Farm/LEVEL.DIR", level_archive());
    dir.write("Data/LEVEL/Hell/LEVEL.DIR", level_archive());
    dir.write("Data/Gfx/Gfx.dir", testkit::write_dir(std::vector<testkit::DirMember>{{"other.img", Bytes{1}}}));
    const auto index = open(dir);
    Diorama diorama;
    ASSERT_TRUE(diorama.start_load(index, {"farm", "Farm", "blue", "Farm", "blue"}));
    ASSERT_TRUE(diorama.start_load(index, {"hell", "Hell", "red", "Hell", "red"}));
    std::optional<DioramaLoad> load;
    for (int i = 0; i < 4000 && !load; ++i) {
        load = diorama.poll();
        if (!load) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(load);
    EXPECT_EQ(load->key, "hell");
    EXPECT_EQ(load->generation, diorama.generation());
    EXPECT_FALSE(diorama.loading());
    ASSERT_NE(diorama.gfx(), nullptr);  // kept for the next request
    EXPECT_FALSE(diorama.poll());
}

}  // namespace
}  // namespace kx::client::menu_art
