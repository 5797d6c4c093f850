// The starter setup: an empty setup gets the two starter teams, the rules
// and the weapon read; a setup that has teams or rules keeps them; without
// a game-data folder the teams and rules still arrive before the refusal.
#include "kx/client/setup/starter_setup.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

struct Starter {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    Starter() {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
    }
    void adopt_data() {
        ASSERT_TRUE(testkit::write_sample_data(dir.path() / "game"));
        auto directory = assets::NativeDirectory::open(dir.path() / "game", assets::kSourceWorkerLimits);
        ASSERT_TRUE(directory);
        shell->data_directory = *directory;
    }
};

TEST(StarterSetup, AnEmptySetupGetsTeamsRulesAndTheSuppliedWeapons) {
    for (const bool preview : {false, true}) {
        Starter s;
        s.adopt_data();
        s.shell->frontend.hub.rules_preset = preview ? 1 : 0;
        s.shell->match_options.gravity_percent = 50;
        ASSERT_TRUE(apply_starter_setup(*s.shell, true));
        EXPECT_EQ(*s.shell->shell.team_pool, team_library::TeamLibrary::starter_teams().pool_bytes());
        EXPECT_EQ(s.shell->shell.team_selectors, (team_import::TeamSelectors{0, 1, -1, -1, -1, -1}));
        EXPECT_EQ(s.shell->frontend.setup.remembered_teams, s.shell->shell.team_selectors);
        EXPECT_EQ(s.shell->setup_notice, preview ? kPreviewPresetNotice : kFrontendDefaultsNotice);
        EXPECT_EQ(s.shell->match_options.gravity_percent, 100);  // reset with the rules
        ASSERT_TRUE(s.shell->shell.option_bytes);
        EXPECT_EQ(s.shell->shell.option_bytes->size(), 135u);
        EXPECT_TRUE(s.shell->frontend.hub.defaults_loading);
        testing::wait_for_job(*s.shell, s.ctx);
        EXPECT_TRUE(s.shell->shell.weapon_scheme) << s.shell->data_notice;
    }
}

TEST(StarterSetup, WhatTheSetupHasIsKept) {
    Starter s;
    s.adopt_data();
    ASSERT_TRUE(apply_starter_setup(*s.shell, false));
    testing::wait_for_job(*s.shell, s.ctx);
    s.shell->frontend.hub.defaults_loaded = true;
    // A setup with other teams and its own rules: nothing changes without
    // the reset, and no second read starts once the weapons are in.
    const std::vector<std::uint8_t> pool = *s.shell->shell.team_pool;
    ASSERT_TRUE(s.shell->shell.select_imported_teams({1, -1, -1, -1, -1, -1}));
    std::vector<std::uint8_t> rules = *s.shell->shell.option_bytes;
    rules[7] = 5;  // word 0, the round minutes
    ASSERT_TRUE(s.shell->shell.import_options(rules));
    s.shell->setup_notice = "mine";
    s.shell->match_options.gravity_percent = 50;
    ASSERT_TRUE(apply_starter_setup(*s.shell, false));
    EXPECT_EQ(*s.shell->shell.team_pool, pool);
    EXPECT_EQ(s.shell->shell.team_selectors, (team_import::TeamSelectors{1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(*s.shell->shell.option_bytes, rules);
    EXPECT_EQ(s.shell->setup_notice, "mine");
    EXPECT_EQ(s.shell->match_options.gravity_percent, 50);
    EXPECT_TRUE(s.shell->source_worker.idle());
}

TEST(StarterSetup, WithoutGameDataTheTeamsAndRulesStillArrive) {
    Starter s;
    const auto refused = apply_starter_setup(*s.shell, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kStarterNeedsData);
    EXPECT_TRUE(s.shell->shell.team_pool);
    EXPECT_TRUE(s.shell->shell.option_bytes);
    EXPECT_FALSE(s.shell->frontend.hub.defaults_loading);
    // Off the setup the teams cannot be imported, and nothing else runs.
    Starter off;
    off.shell->shell.page = ShellPage::Home;
    ASSERT_FALSE(apply_starter_setup(*off.shell, true));
    EXPECT_FALSE(off.shell->shell.team_pool);
    EXPECT_FALSE(off.shell->shell.option_bytes);
}

}  // namespace
}  // namespace kx::client::desktop
