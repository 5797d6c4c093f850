// The demonstration's setup and the Quick Game landscape: the teams' names
// without language data, the launch-seed refusal, a build that fails
// leaving the shell as it was, two Quick Games each taking two steps of the
// random word, a folder without a water catalogue, and the refusals.
#include "kx/client/setup/demo_setup.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/team.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct DemoShell {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    explicit DemoShell(bool weapons = true, bool water = true) {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
        const fs::path root = dir.path() / "game";
        EXPECT_TRUE(testkit::write_sample_data(root));
        if (!water) fs::remove_all(root / "Data/Water");
        frontend_menu::MenuAssets assets;
        if (weapons) assets.default_weapon_scheme = read_file(root / "Weapons/Revivo.wep");
        frontend::MenuPanel::install(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                     "ready");
        shell->data_directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits).value();
        shell->data_folder = root;
    }
    std::string team_text(std::size_t team, std::size_t offset, std::size_t window) const {
        const auto& pool = *shell->shell.team_pool;
        team_library::TeamRecord record{};
        std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(team * formats::kTeamRecordSize),
                    formats::kTeamRecordSize, record.begin());
        return team_library::display_narrow(team_library::record_text(record, offset, window));
    }
};

TEST(DemoSetup, TwoComputerTeamsWithBuiltInNamesAndALaunchSeed) {
    DemoShell d;
    ASSERT_TRUE(d.shell->shell.page == ShellPage::Home);
    d.shell->frontend_random = 7;
    const auto built = build_demo_match_setup(*d.shell, 1'000'000);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(d.shell->shell.page, ShellPage::Setup);
    ASSERT_TRUE(d.shell->shell.team_pool);
    ASSERT_EQ(d.shell->shell.team_pool->size(), 2 * formats::kTeamRecordSize);
    std::vector<std::string> names{d.team_text(0, team_library::kNameOffset, team_library::kNameWindow),
                                   d.team_text(1, team_library::kNameOffset, team_library::kNameWindow)};
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Demo CPU 1", "Demo CPU 2"}));
    const auto& pool = *d.shell->shell.team_pool;
    team_library::TeamRecord first{};
    std::copy_n(pool.begin(), formats::kTeamRecordSize, first.begin());
    const team_library::TeamFields fields = team_library::TeamFields::from_record(first);
    EXPECT_EQ(fields.cpu_word, 100);
    EXPECT_EQ(fields.speech_bank, "Default");
    for (std::size_t k = 0; k < fields.kelbo_names.size(); ++k)
        EXPECT_EQ(fields.kelbo_names[k], "Kelbo " + std::to_string(k + 1));
    // Both teams play, in a shuffled order; the seed is written in.
    const auto& slots = d.shell->shell.team_selectors;
    EXPECT_TRUE((slots[0] == 0 && slots[1] == 1) || (slots[0] == 1 && slots[1] == 0));
    EXPECT_TRUE(shell::parse_seed(d.shell->shell.seed_text).requested());
    EXPECT_TRUE(d.shell->shell.weapon_scheme);
    EXPECT_EQ(d.shell->file_names.scene_terrain, "UserTerrain/Selected.lnd");
    // The landscape is being prepared.
    EXPECT_EQ(d.shell->terrain.status, kQuickGamePreparing);
    EXPECT_TRUE(d.shell->setup_regenerating());
    d.shell->cancel_terrain_regeneration();
    testing::wait_for_job(*d.shell, d.ctx);
}

TEST(DemoSetup, AFailedBuildLeavesTheShellAsItWas) {
    {
        DemoShell d(false);
        const auto built = build_demo_match_setup(*d.shell, 1);
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error(), kNoDemoWeapons);
        EXPECT_EQ(d.shell->shell.page, ShellPage::Home);
        EXPECT_FALSE(d.shell->shell.team_pool);
        EXPECT_FALSE(d.shell->shell.option_bytes);
    }
    {
        DemoShell d;
        ASSERT_TRUE(d.shell->shell.enter(0));
        const auto built = build_demo_match_setup(*d.shell, 1);
        ASSERT_FALSE(built);
        EXPECT_TRUE(built.error().starts_with("Application state error: ")) << built.error();
        EXPECT_FALSE(d.shell->shell.team_pool);
    }
    {
        DemoShell d;
        d.shell->data_directory.reset();
        const auto built = build_demo_match_setup(*d.shell, 1);
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error(), kNoOriginalData);
        EXPECT_EQ(d.shell->shell.page, ShellPage::Home);
    }
    // An entered seed cannot launch a demonstration.
    DemoShell d;
    EXPECT_EQ(demo_launch_seed(*d.shell, "42").error(), kDemoNeedsAutomaticSeed);
    EXPECT_TRUE(demo_launch_seed(*d.shell, " "));
}

TEST(QuickGameLandscape, EachPreparationTakesTwoStepsOfTheRandomWord) {
    DemoShell d;
    ASSERT_TRUE(d.shell->shell.enter(0));
    ASSERT_TRUE(d.shell->shell.hotseat());
    std::uint32_t word = 12345;
    d.shell->frontend_random = word;
    for (int round = 0; round < 2; ++round) {
        const auto prepared = prepare_quick_game_landscape(*d.shell, 1'000'000);
        ASSERT_TRUE(prepared) << prepared.error();
        (void)terrain_editor::frontend_random_draw(word);
        (void)terrain_editor::frontend_random_draw(word);
        EXPECT_EQ(d.shell->frontend_random, word) << round;
        const auto& settings = d.shell->terrain.operation.draft.settings;
        EXPECT_TRUE(settings.theme.starts_with("Data/")) << settings.theme;
        EXPECT_TRUE(settings.water.starts_with("Data/")) << settings.water;
        // While it runs, another is refused.
        EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kQuickGameBusy);
        d.shell->cancel_terrain_regeneration();
        testing::wait_for_job(*d.shell, d.ctx);
        d.shell->data_job_running = false;
    }
}

TEST(QuickGameLandscape, RefusalsKeepTheLandscapeAndTheWord) {
    {
        DemoShell d(true, false);
        ASSERT_TRUE(d.shell->shell.enter(0));
        ASSERT_TRUE(d.shell->shell.hotseat());
        d.shell->frontend_random = 9;
        EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kNoQuickGameCatalogue);
        EXPECT_EQ(d.shell->frontend_random, 9u);
        EXPECT_TRUE(d.shell->terrain.operation.empty());
    }
    DemoShell d;
    EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kQuickGameBusy);  // not on Setup
    ASSERT_TRUE(d.shell->shell.enter(0));
    ASSERT_TRUE(d.shell->shell.hotseat());
    d.shell->data_directory.reset();
    EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kNoOriginalData);
}

}  // namespace
}  // namespace kx::client::desktop
