// The supplied scheme lists built from a game-data index.
#include "kx/client/setup/setup_panel.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::setup {
namespace {

std::shared_ptr<const assets::NativeDirectory> index_of(const testkit::TempDir& dir) {
    auto opened = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    EXPECT_TRUE(opened);
    return opened ? *opened : nullptr;
}

// Capitals count as the folder and the extension; a further extension, a file
// outside the folder and a folder named like a scheme do not. Each list is in
// lower-cased order and keeps the index's spelling.
TEST(SetupPanel, ListsTheFoldersSchemeFilesInLowerCaseOrder) {
    testkit::TempDir dir;
    for (const char* file : {"OPTIONS/Zeta.opt", "OPTIONS/alpha.OPT", "OPTIONS/Old/Deep.opt", "OPTIONS/notes.txt",
                             "Weapons/Revivo.wep", "Weapons/Big.wep.bak", "Data/Stray.wep", "Data/options/Far.opt"})
        dir.write(file, "x");
    dir.mkdir("Weapons/Folder.wep");
    SetupPanel panel;
    panel.index_paths(index_of(dir).get());
    EXPECT_TRUE(panel.indexed);
    EXPECT_EQ(panel.option_scheme_paths,
              (std::vector<std::string>{"OPTIONS/alpha.OPT", "OPTIONS/Old/Deep.opt", "OPTIONS/Zeta.opt"}));
    EXPECT_EQ(panel.weapon_scheme_paths, (std::vector<std::string>{"Weapons/Revivo.wep"}));
}

// Built once: a later index changes nothing until the folder in use is replaced.
TEST(SetupPanel, BuildsOnceUntilTheIndexIsForgotten) {
    testkit::TempDir first;
    first.write("Options/One.opt", "x");
    testkit::TempDir second;
    second.write("Options/Two.opt", "x");
    SetupPanel panel;
    panel.index_paths(nullptr);
    EXPECT_FALSE(panel.indexed);
    panel.index_paths(index_of(first).get());
    panel.index_paths(index_of(second).get());
    EXPECT_EQ(panel.option_scheme_paths, (std::vector<std::string>{"Options/One.opt"}));
    panel.forget_index();
    EXPECT_TRUE(panel.option_scheme_paths.empty());
    panel.index_paths(index_of(second).get());
    EXPECT_EQ(panel.option_scheme_paths, (std::vector<std::string>{"Options/Two.opt"}));
}

}  // namespace
}  // namespace kx::client::setup
