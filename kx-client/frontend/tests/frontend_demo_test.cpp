// The automatic demonstration on fake clocks: each idle condition clearing
// the timer, the start after two idle minutes, the clock's two refusals, a
// data-folder change stopping it, a finished round starting the next, and
// input putting the user's frontend back exactly.
#include "kx/client/desktop/frontend_demo.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::ShellPage;

// DemoRig::frame lays its frames out in this fixed region; DemoRig::input sends its key without a
// region because it draws nothing.
constexpr ui::Rect kScreen{{0, 0}, {1000, 700}};

// The constructor leaves a shell on Home that meets the idle conditions, so a test can spoil one
// of them or let the timer run. The lambdas given to the demonstration capture this, so a rig has
// to stay where it was built. The folder and the fakes are declared before the shell and so
// outlive it.
struct DemoRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    std::int64_t wall = 1'000'000;
    std::vector<std::uint32_t> seeds;  // one per built demonstration
    bool focused = true;

    DemoRig() {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        shell->frontend.pages = std::make_shared<FramePages>();
        frontend_menu::MenuAssets assets;
        // The 16 bytes are 2 x 2 pixels of four bytes. One image is enough to count as artwork;
        // the "no artwork" case empties the same collection again.
        assets.images = {{std::vector<std::uint8_t>(16, 0), 227, 2, 2}};
        install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)), "ready");
        shell->data_directory = folder();
        // The artwork was made for this folder.
        shell->frontend.built_for = {shell->data_directory, shell->folder_choice_count};
        shell->frontend.home.focus_request = 255;
        DemoState& d = shell->frontend.demo;
        // The clock reads wall at the moment of the call, so a test may set it after the rig is
        // built and the next demonstration sees the new value.
        d.wall_clock = [this] { return wall; };
        // A demonstration that enters the setup with two computer teams and
        // then waits for its terrain (a data job runs).
        d.build_setup = [this](desktop::DesktopShell& s, std::uint32_t seed) -> std::expected<void, std::string> {
            // The seed is noted before the first step that can fail. An empty list therefore
            // proves that the builder was not called at all, not merely that it gave up.
            seeds.push_back(seed);
            if (auto r = s.shell.enter(0); !r) return std::unexpected(std::string("enter"));
            if (auto r = s.shell.hotseat(); !r) return std::unexpected(std::string("hotseat"));
            testkit::TeamRecordFields a, b;
            a.team_name = "Cpu A", a.cpu_word = 50;
            b.team_name = "Cpu B", b.cpu_word = 50;
            // Six selectors are handed over: the first two point at pool records 0 and 1, and -1
            // fills the four without a team.
            if (auto r = s.shell.import_teams(testkit::write_team_pool({a, b}), {0, 1, -1, -1, -1, -1}); !r)
                return std::unexpected(r.error());
            // These values differ from the {2, 2} and 5 that the restoring test sets beforehand,
            // so a missing restore shows up.
            s.match_options.revivo_per_team = {4, 4};
            s.frontend.setup.victories_required = 3;
            s.file_names.scene_terrain = std::string(kDemoTerrainFile);
            s.data_job_running = true;
            return {};
        };
    }
    // Runs one complete frontend frame at the given time in seconds. Time moves only as far as the
    // tests say, which makes the two-minute limit exact.
    void frame(double at, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = kScreen;
        raw.time = at;
        raw.focused = focused;
        raw.events = std::move(events);
        ctx.run_ui(std::move(raw), [&](ui::Ui& u) { draw_frontend_frame(*shell, u); });
    }
    // Calls the shell's input hook directly, without drawing a frame, so a test can check what the
    // key press alone has changed.
    void input(double at) {
        ui::RawInput raw;
        raw.time = at;
        raw.events = {ui::Event::key(ui::Key::A, true)};
        shell->raw_input_hook(ctx, raw);
    }
    // Opens the folder anew on each call. Two calls give different objects for the same path,
    // which is what the data-folder test counts as a change.
    std::shared_ptr<const assets::NativeDirectory> folder() const {
        return assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }
    // The snapshot holds the user's frontend while a demonstration runs, so its presence is the
    // sign that one is running.
    bool running() const { return shell->frontend.demo.snapshot != nullptr; }
};

TEST(AutomaticDemonstration, EveryIdleConditionClearsTheTimer) {
    // Each entry changes one thing on an otherwise idle rig. For the modal, dialog number 0 counts
    // as open; it does not mean that no dialog is there.
    const std::vector<std::pair<const char*, std::function<void(DemoRig&)>>> cases{
        {"not on Home", [](DemoRig& r) { (void)r.shell->shell.enter(0); }},
        {"window unfocused", [](DemoRig& r) { r.focused = false; }},
        {"a data job", [](DemoRig& r) { r.shell->data_job_running = true; }},
        {"a match preparation", [](DemoRig& r) { r.shell->match_preparation.emplace(); }},
        {"no data folder", [](DemoRig& r) { r.shell->data_directory.reset(); }},
        {"no artwork", [](DemoRig& r) { r.shell->frontend.panel.menu_images.clear(); }},
        {"an information modal", [](DemoRig& r) { r.shell->open_dialog = 0; }},
        {"the About page", [](DemoRig& r) { r.shell->frontend.home.about_open = true; }},
        {"the help page", [](DemoRig& r) { r.shell->frontend.home.help_open = true; }},
        {"the data-folder prompt", [](DemoRig& r) { r.shell->folder_pick_pending = true; }},
    };
    for (const auto& [name, spoil] : cases) {
        DemoRig r;
        r.frame(10.0);
        // The timer must be shown to run before the condition is spoiled, or finding it empty
        // afterwards would prove nothing.
        ASSERT_EQ(r.shell->frontend.demo.idle_since, 10.0) << name;
        spoil(r);
        // This is 190 seconds after the timer started, well past the 120 needed, so a condition
        // that was overlooked would let the demonstration start here.
        r.frame(200.0);
        EXPECT_FALSE(r.shell->frontend.demo.idle_since) << name;
        EXPECT_FALSE(r.running()) << name;
    }
}

TEST(AutomaticDemonstration, StartsTwoMinutesAfterTheLastInput) {
    DemoRig r;
    r.frame(10.0);
    r.input(50.0);  // input restarts the timer
    r.frame(50.0);
    // The timer now counts from 50, not 10: 169.9 - 50 is 119.9 seconds, just short. The frame at
    // 170.0 makes exactly 120, and the limit itself is enough to start.
    r.frame(169.9);
    EXPECT_TRUE(r.seeds.empty());
    r.frame(170.0);
    // The seed is the wall clock's value, not the frame time of 170.
    ASSERT_EQ(r.seeds, (std::vector<std::uint32_t>{1'000'000}));
    EXPECT_TRUE(r.running());
    EXPECT_EQ(r.shell->frontend.demo.state, 1);
    EXPECT_EQ(r.shell->frontend.demo.pending_seed, 1'000'000u);
}

TEST(AutomaticDemonstration, AClockOutsideItsWordRefusesAndWaitsAgain) {
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {-1, "The frontend clock is outside the supported epoch. Previous terrain retained."},
        {std::int64_t{1} << 32, "The frontend clock exceeds its 32-bit word. Previous terrain retained."},
    };
    // The first value lies below zero and the second is 4294967296, one more than 32 bits hold. A
    // refusal comes before the builder runs, leaves the user on Home and sets the timer to 120.0,
    // so the next attempt waits another two minutes instead of coming with the next frame.
    for (const auto& [wall, text] : cases) {
        DemoRig r;
        r.wall = wall;
        r.frame(0.0);
        r.frame(120.0);
        EXPECT_EQ(r.shell->status_message, "Automatic demonstration unavailable: " + text);
        EXPECT_FALSE(r.running());
        EXPECT_TRUE(r.seeds.empty());
        EXPECT_EQ(r.shell->shell.page, ShellPage::Home);
        EXPECT_EQ(r.shell->frontend.demo.idle_since, 120.0);
    }
    // The largest value that fits passes through unchanged.
    EXPECT_EQ(frontend_clock_word(std::int64_t{4294967295}), 4294967295u);
}

TEST(AutomaticDemonstration, InputPutsTheFrontendBackExactly) {
    DemoRig r;
    r.shell->match_options.revivo_per_team = {2, 2};
    r.shell->frontend.setup.victories_required = 5;
    const desktop::ShellPage page = r.shell->shell.page;
    // These are copies, not references, so the demonstration's own changes to the shell cannot
    // reach the values compared later.
    const auto slots = r.shell->shell.team_selectors;
    const auto options = r.shell->match_options;
    const SetupFlags flags = r.shell->frontend.setup;
    const std::string terrain = r.shell->file_names.scene_terrain;
    r.frame(0.0);
    r.frame(120.0);
    ASSERT_TRUE(r.running());
    EXPECT_EQ(r.shell->shell.page, ShellPage::Setup);
    // No frame follows before the checks: the input hook itself has to stop the demonstration and
    // restore the frontend.
    r.input(121.0);
    EXPECT_FALSE(r.running());
    EXPECT_EQ(r.shell->shell.page, page);
    EXPECT_EQ(r.shell->shell.team_selectors, slots);
    // The builder imported a pool of two teams where there was none, so restoring means having no
    // pool again.
    EXPECT_FALSE(r.shell->shell.team_pool);
    EXPECT_EQ(r.shell->match_options, options);
    EXPECT_EQ(r.shell->frontend.setup, flags);
    EXPECT_EQ(r.shell->file_names.scene_terrain, terrain);
    EXPECT_EQ(r.shell->frontend.demo.state, 0);
    EXPECT_EQ(r.shell->frontend.home.focus, 0);
}

TEST(AutomaticDemonstration, ADataFolderChangeStopsItAndKeepsTheNewFolder) {
    DemoRig r;
    r.frame(0.0);
    r.frame(120.0);
    ASSERT_TRUE(r.running());
    // The path is the same but the directory object is new, so the change must be noticed by
    // identity. The restored frontend must not bring the old directory back with it.
    const auto other = r.folder();
    r.shell->data_directory = other;
    r.frame(121.0);
    EXPECT_FALSE(r.running());
    EXPECT_EQ(r.shell->data_directory, other);
    EXPECT_EQ(r.shell->file_names.scene_terrain, "Data/land.dat");
    EXPECT_EQ(r.shell->shell.page, ShellPage::Home);
}

// A demonstration match whose time is up.
class ExpiredMatch final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    // The demonstration's frame asks this to learn whether the match has run its time; answering
    // true at once spares the test from playing a match.
    bool frontend_demo_expired() const override { return true; }
};

TEST(AutomaticDemonstration, AMatchThatRanItsTimeStartsTheNext) {
    DemoRig r;
    r.frame(0.0);
    r.frame(120.0);
    ASSERT_TRUE(r.running());
    // Playing: the match is installed on the Match screen.
    r.shell->frontend.demo.state = 3;
    r.shell->active_match = desktop::ActiveMatch{std::make_unique<ExpiredMatch>(), 1, false};
    // Moving the wall clock by 300 gives the second demonstration a seed of its own, 1'000'300, so
    // the two starts can be told apart.
    r.wall += 300;
    // One frame both ends the old match and builds the next demonstration, with no new idle wait
    // between them. The state falls from 3 back to 1.
    r.frame(420.0);
    EXPECT_EQ(r.seeds, (std::vector<std::uint32_t>{1'000'000, 1'000'300}));
    EXPECT_TRUE(r.running());
    EXPECT_EQ(r.shell->frontend.demo.state, 1);
}

}  // namespace
}  // namespace kx::client::frontend
