// The demonstration's setup and the Quick Game landscape: the teams' names
// without language data, the launch-seed refusal, a build that fails
// leaving the shell as it was, two Quick Games each taking two steps of the
// random word, a folder without a water catalogue, and the refusals.
#include "kx/client/setup/demo_setup.hpp"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/team.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/native/host.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Members are destroyed in reverse order, so the shell goes before the context, the rig and the
// temporary folder it was built on. Keep `dir` first and `shell` last.
struct DemoShell {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    // Each flag takes away one thing the code under test needs: `weapons` the default scheme in
    // the menu assets, `water` the water folder on disk. With both true the shell is ready for a
    // demonstration.
    explicit DemoShell(bool weapons = true, bool water = true) {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
        const fs::path root = dir.path() / "game";
        EXPECT_TRUE(testkit::write_sample_data(root));
        // The folder is removed before the directory is opened below, so the shell never holds a
        // view of the data with water in it.
        if (!water) fs::remove_all(root / "Data/Water");
        frontend_menu::MenuAssets assets;
        if (weapons) assets.default_weapon_scheme = read_file(root / "Weapons/Revivo.wep");
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                     "ready");
        // `value()` throws if the folder cannot be opened, which fails the test here rather than
        // later through an empty directory.
        shell->data_directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits).value();
        shell->data_folder = root;
    }
    // Record `team` starts at `team * kTeamRecordSize`, so team 1 begins one whole record into the
    // pool. The pool must exist and hold that record, as nothing is checked here; the test asserts
    // the pool's size before calling.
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
    // The random word is set to a known value, yet the checks below accept either team order, so
    // they do not depend on how the shuffle uses it.
    d.shell->frontend_random = 7;
    const auto built = build_demo_match_setup(*d.shell, 1'000'000);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(d.shell->shell.page, ShellPage::Setup);
    ASSERT_TRUE(d.shell->shell.team_pool);
    ASSERT_EQ(d.shell->shell.team_pool->size(), 2 * formats::kTeamRecordSize);
    std::vector<std::string> names{d.team_text(0, team_library::kNameOffset, team_library::kNameWindow),
                                   d.team_text(1, team_library::kNameOffset, team_library::kNameWindow)};
    // Sorting makes the comparison independent of which team's record comes first in the pool.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Demo CPU 1", "Demo CPU 2"}));
    const auto& pool = *d.shell->shell.team_pool;
    team_library::TeamRecord first{};
    std::copy_n(pool.begin(), formats::kTeamRecordSize, first.begin());
    const team_library::TeamFields fields = team_library::TeamFields::from_record(first);
    // Only the first record is read in full. The checks on it hold values without a team number,
    // so it does not matter which of the two teams it is.
    EXPECT_EQ(fields.cpu_word, 100);
    EXPECT_EQ(fields.speech_bank, "Default");
    // The names count from one: index 0 must hold "Kelbo 1".
    for (std::size_t k = 0; k < fields.kelbo_names.size(); ++k)
        EXPECT_EQ(fields.kelbo_names[k], "Kelbo " + std::to_string(k + 1));
    // Both teams play, in a shuffled order; the seed is written in.
    const auto& slots = d.shell->shell.team_selectors;
    // The selectors index the pool's two records, so the only valid results are 0, 1 and 1, 0. The
    // same record twice would fail.
    EXPECT_TRUE((slots[0] == 0 && slots[1] == 1) || (slots[0] == 1 && slots[1] == 0));
    // The seed text must hold an explicit seed after the build, not the blank that stands for an
    // automatic one.
    EXPECT_TRUE(shell::parse_seed(d.shell->shell.seed_text).requested());
    EXPECT_TRUE(d.shell->shell.weapon_scheme);
    EXPECT_EQ(d.shell->file_names.scene_terrain, "UserTerrain/Selected.lnd");
    // The landscape is being prepared.
    EXPECT_EQ(d.shell->terrain.notice, kQuickGamePreparing);
    EXPECT_TRUE(d.shell->setup_regenerating());
    // The regeneration is still running here. It is cancelled and waited for, so that it does not
    // outlive the shell at the end of the test.
    d.shell->cancel_terrain_regeneration();
    testing::wait_for_job(*d.shell, d.ctx);
}

// Every refusal gets a fresh shell, so a change left behind by one case cannot hide in the next.
// The checks look at the page, the pool and the options because a successful build would have
// filled them.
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
        // Entering beforehand puts the application state where the build's own step is refused.
        // This failure comes from another source than the missing scheme, and the pool must still
        // be absent. Only the start of the message is compared.
        ASSERT_TRUE(d.shell->shell.enter(0));
        const auto built = build_demo_match_setup(*d.shell, 1);
        ASSERT_FALSE(built);
        EXPECT_TRUE(built.error().starts_with("Application state error: ")) << built.error();
        EXPECT_FALSE(d.shell->shell.team_pool);
    }
    {
        DemoShell d;
        // Everything but the data folder is in place, so the missing folder alone decides the
        // error.
        d.shell->data_directory.reset();
        const auto built = build_demo_match_setup(*d.shell, 1);
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error(), kNoOriginalData);
        EXPECT_EQ(d.shell->shell.page, ShellPage::Home);
    }
    // An entered seed cannot launch a demonstration.
    DemoShell d;
    // Typed digits are refused, while a text of blanks counts as automatic and is let through.
    EXPECT_EQ(demo_launch_seed(*d.shell, "42").error(), kDemoNeedsAutomaticSeed);
    EXPECT_TRUE(demo_launch_seed(*d.shell, " "));
}

// The test advances its own copy of the word next to the shell's and compares the two, so it needs
// no fixed expected numbers.
TEST(QuickGameLandscape, EachPreparationTakesTwoStepsOfTheRandomWord) {
    DemoShell d;
    ASSERT_TRUE(d.shell->shell.enter(0));
    ASSERT_TRUE(d.shell->shell.hotseat());
    std::uint32_t word = 12345;
    d.shell->frontend_random = word;
    // The second round goes on from the word the first one left: two draws from 12345 after round
    // 0, four after round 1.
    for (int round = 0; round < 2; ++round) {
        const auto prepared = prepare_quick_game_landscape(*d.shell, 1'000'000);
        ASSERT_TRUE(prepared) << prepared.error();
        (void)terrain_editor::frontend_random_draw(word);
        (void)terrain_editor::frontend_random_draw(word);
        // The job is still running at this point, so both draws must have been made inside the
        // call itself.
        EXPECT_EQ(d.shell->frontend_random, word) << round;
        const auto& settings = d.shell->terrain.pending.draft.settings;
        EXPECT_TRUE(settings.theme.starts_with("Data/")) << settings.theme;
        EXPECT_TRUE(settings.water.starts_with("Data/")) << settings.water;
        // While it runs, another is refused.
        EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kQuickGameBusy);
        d.shell->cancel_terrain_regeneration();
        testing::wait_for_job(*d.shell, d.ctx);
        // The flag is cleared by hand so that the next round begins with no data job marked as
        // running.
        d.shell->data_job_running = false;
    }
}

TEST(QuickGameLandscape, RefusalsKeepTheLandscapeAndTheWord) {
    {
        // The weapons are there and the water folder is not, which leaves the catalogue as the one
        // thing to refuse.
        DemoShell d(true, false);
        ASSERT_TRUE(d.shell->shell.enter(0));
        ASSERT_TRUE(d.shell->shell.hotseat());
        d.shell->frontend_random = 9;
        EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kNoQuickGameCatalogue);
        // The word stays at 9, so the catalogue is checked before anything is drawn.
        EXPECT_EQ(d.shell->frontend_random, 9u);
        EXPECT_TRUE(d.shell->terrain.pending.empty());
    }
    DemoShell d;
    EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kQuickGameBusy);  // not on Setup
    // With the shell now on the local setup, the page no longer refuses, and the missing folder
    // below is what the next call meets.
    ASSERT_TRUE(d.shell->shell.enter(0));
    ASSERT_TRUE(d.shell->shell.hotseat());
    d.shell->data_directory.reset();
    EXPECT_EQ(prepare_quick_game_landscape(*d.shell, 1).error(), kNoOriginalData);
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// Through the program's frame: two idle minutes on Home start the
// demonstration, whose landscape is generated and adopted before the match
// starts; at its limit the next demonstration takes over, and a key puts the
// user's frontend back.
TEST(DemoSetup, IdlingOnHomePlaysADemonstrationToItsLimit) {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    dir.mkdir("storage");
    auto shell = DesktopShell::new_with_normal_match(
        std::nullopt, rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    shell->services = std::make_shared<ShellServices>();
    shell->frontend.pages = std::make_shared<frontend::FramePages>();
    const fs::path root = dir.path() / "game";
    ASSERT_TRUE(testkit::write_sample_data(root));
    frontend_menu::MenuAssets assets;
    assets.images = {{std::vector<std::uint8_t>(16, 0), 227, 2, 2}};
    assets.default_weapon_scheme = read_file(root / "Weapons/Revivo.wep");
    frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                 "ready");
    shell->data_directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits).value();
    shell->data_folder = root;
    // This records the current folder and choice count as what the frontend was built for, so it
    // has to follow the assignment of `data_directory`.
    shell->frontend.built_for = {shell->data_directory, shell->folder_choice_count};
    shell->frontend.home.focus_request = 255;
    shell->settings.artwork_attempted = true;  // the artwork above stands for the folder's
    shell->frontend.demo.wall_clock = [] { return std::int64_t{1'000'000}; };
    const ui::native::WindowState window{nullptr, 1000, 700, false, false, false};
    double time = 0.0;
    // `at` is an absolute time in seconds. It is kept in `time` so that later calls can step on
    // from the last frame.
    const auto frame = [&](double at, std::vector<ui::Event> events = {}) {
        time = at;
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1000, 700}};
        raw.time = at;
        raw.focused = true;
        raw.events = std::move(events);
        // The logic and interface passes only: the raw-input hook counts
        // every pass of its own as activity, which the demonstration waits out.
        (void)ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell->logic(c, window); },
            [&](ui::Ui& u) { shell->ui(u, window); });
    };
    // Interface time moves 0.02 s a frame while the thread sleeps about 2 ms, so the interface's
    // clock can run ahead of real time and still leave the worker threads room. The limit is three
    // real minutes. `done` is asked once more at the end, so a condition met by the last frame
    // counts.
    const auto run_until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            frame(time + 0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    frame(1.0);
    // The jobs the first frames start end before the home screen counts as idle.
    int resets = 0;
    // Each change of `idle_since` restarts the wait, which ends once the same value has stood for
    // more than 2 s of interface time. `resets` is only printed on failure, to show whether idling
    // kept being interrupted.
    std::optional<double> since;
    ASSERT_TRUE(run_until([&] {
        if (shell->frontend.demo.idle_since != since) ++resets;
        since = shell->frontend.demo.idle_since;
        return since.has_value() && time - *since > 2.0;
    })) << shell->data_notice
        << resets;
    // One frame jumps past the two idle minutes: over 2 s were already idle, so more than 123 s
    // have now passed.
    frame(time + 121.0);
    // The snapshot is the user's frontend put aside, and its presence shows that the demonstration
    // has begun. The values streamed after it only help to find which condition held it back.
    ASSERT_TRUE(shell->frontend.demo.snapshot)
        << shell->status_message << "|" << shell->frontend.demo.idle_since.value_or(-1) << "|" << time << "|"
        << shell->source_worker.idle() << shell->data_job_running << static_cast<int>(shell->shell.page) << "|"
        << shell->match_preparation.has_value() << shell->active_match.has_value() << shell->frontend.home.about_open
        << shell->frontend.home.help_open << shell->frontend.home.help_at_start << shell->folder_pick_pending
        << static_cast<int>(shell->open_dialog) << shell->frontend.panel.menu_images.size()
        << (shell->data_directory != nullptr);
    ASSERT_TRUE(run_until([&] { return shell->shell.page == ShellPage::Match && shell->active_match; }))
        << shell->status_message << " / " << shell->setup_notice << " / " << shell->terrain.notice;
    ASSERT_TRUE(shell->shell.team_pool);
    EXPECT_EQ(shell->match_engine->name, "UserTerrain/Selected.lnd");
    // A short limit: the match ends there and the next demonstration begins.
    shell->active_match->runtime->set_frontend_demo_limit(1);
    const auto* first = shell->active_match ? &*shell->active_match : nullptr;
    // The session number is copied out because the wait below lasts until this match is gone,
    // after which `first` must not be read.
    const std::uint64_t session = first->session;
    ASSERT_TRUE(run_until([&] { return !shell->active_match || shell->active_match->session != session; }))
        << shell->status_message;
    // The snapshot has to survive the change from one demonstration to the next, or there would be
    // nothing to return to.
    EXPECT_TRUE(shell->frontend.demo.snapshot) << shell->status_message;
    // Any input returns to the user's own frontend.
    ui::RawInput key;
    key.time = time;
    key.events = {ui::Event::key(ui::Key::A, true)};
    // `frame` leaves the raw-input hook out, so the key is handed to it directly; the frames after
    // it then act on the input.
    shell->raw_input_hook(ctx, key);
    frame(time + 0.02);
    frame(time + 0.02);
    EXPECT_FALSE(shell->frontend.demo.snapshot);
    EXPECT_EQ(shell->shell.page, ShellPage::Home);
    // The user had no pool before idling, so the demonstration's two teams must be gone again.
    EXPECT_FALSE(shell->shell.team_pool);
}

}  // namespace
}  // namespace kx::client::desktop
