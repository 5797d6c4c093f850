// "Load code" and "New terrain" on the shell's terrain jobs: the code's
// profile by its bytes, the check's refusal, and the wait while a job runs,
// each leaving the code as it was on a refusal.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_menu/terrain_menu_page.hpp"
#include "kx/client/terrain_menu/terrain_menu_rules.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::terrain_menu {
namespace {

using terrain_editor::TerrainCodeProfile;

struct LoadCodeShell {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    source::worker_testing::ManualSpawner spawner;
    std::unique_ptr<desktop::DesktopShell> shell;

    LoadCodeShell() {
        dir.mkdir("storage");
        dir.mkdir("data");
        desktop::ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.spawner = spawner.spawner();
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        auto opened = assets::NativeDirectory::open(dir / "data", assets::kSourceWorkerLimits);
        EXPECT_TRUE(opened);
        shell->data_directory = *opened;
        shell->data_folder = dir / "data";
    }
    desktop::TerrainPanel& terrain() { return shell->terrain; }
    // A started job run and its result taken unapplied: the worker is idle again.
    void settle() {
        while (!spawner.bodies->empty()) spawner.run_next();
        (void)shell->source_worker.poll();
        shell->terrain.pending = {};
    }
};

TEST(TerrainMenuLoadCode, ProfileByBytesRefusalsAndTheWait) {
    LoadCodeShell f;
    desktop::TerrainPanel& t = f.terrain();
    t.landscape_code_text = "12";
    t.code_profile = TerrainCodeProfile::Decimal;

    // A text the original-text check refuses (over 32 bytes) changes nothing.
    const auto refused = load_terrain_code(desktop::terrain_jobs(*f.shell), std::string(33, 'a'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(t.landscape_code_text, "12");
    EXPECT_EQ(t.code_profile, TerrainCodeProfile::Decimal);

    // Any byte from 128 up reads as Windows-1252, ASCII as original text.
    (void)load_terrain_code(desktop::terrain_jobs(*f.shell), "caf\xC3\xA9");
    EXPECT_EQ(t.landscape_code_text, "caf\xC3\xA9");
    EXPECT_EQ(t.code_profile, TerrainCodeProfile::Windows1252Text);
    f.settle();
    ASSERT_TRUE(load_terrain_code(desktop::terrain_jobs(*f.shell), "abc"));
    EXPECT_EQ(t.landscape_code_text, "abc");
    EXPECT_EQ(t.code_profile, TerrainCodeProfile::OriginalText);

    // The generation it started holds the worker: the next code waits and stays.
    ASSERT_FALSE(f.shell->source_worker.idle());
    const auto waited = load_terrain_code(desktop::terrain_jobs(*f.shell), "xyz");
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error(), kWaitForOperation);
    EXPECT_EQ(t.landscape_code_text, "abc");
    EXPECT_EQ(t.code_profile, TerrainCodeProfile::OriginalText);
}

}  // namespace
}  // namespace kx::client::terrain_menu
