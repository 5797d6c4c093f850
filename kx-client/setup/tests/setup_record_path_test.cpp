// The setup record page on the program's own road: the headless shell with
// the real services and source worker on the sample data folder, in the
// plain look (the folder without the original frontend program, so no
// original-look page takes the Setup screen). From Home the user opens the
// local hotseat setup and its record page, imports a team pool and the
// option and weapon schemes written by the test, puts two teams into the
// slots, applies them, sees their prepared supplies and starts the match
// from the options panel.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "shell_fakes.hpp"

namespace kx::client::setup {
namespace {

using namespace std::chrono_literals;

struct PathRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    ui::FrameOutput last;
    double time = 1.0;

    PathRig() {
        const std::filesystem::path sample = dir.path() / "sample";
        EXPECT_TRUE(testkit::write_sample_data(sample).has_value());
        std::filesystem::remove(sample / "frontend.exe");
        write_user_content();
        dir.mkdir("storage");
        desktop::ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.services = std::make_shared<desktop::ShellServices>();
        env.stores = std::make_shared<desktop::ShellStores>();
        env.now = nullptr;
        shell = desktop::DesktopShell::new_with_normal_match(sample.string(), std::move(env));
        shell->menu.modern_menus = false;
        ctx.set_accessibility_active(true);
    }
    // The test's own pool and schemes, beside the sample's.
    void write_user_content() const {
        dir.write("sample/Teams/Path.st1",
                                     testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}}));
        std::vector<std::int32_t> words;
        for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
        words[22] = 1;  // stockpiling
        dir.write("sample/Options/Path.opt", testkit::optfile(words));
        testkit::WepFile weapons;
        for (auto& row : weapons.rows) row.fill(3);
        dir.write("sample/Weapons/Path.wep", testkit::wepfile(weapons));
    }

    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.time = time;
        time += 0.05;
        raw.events = std::move(events);
        last = desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }
    bool frames_until(const std::function<bool()>& done) {
        for (int i = 0; i < 1500; ++i) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    bool idle() const { return shell->source_worker.idle(); }
    // Every node of that label, top to bottom.
    std::vector<const ui::AccessNode*> nodes(std::string_view text) const {
        std::vector<const ui::AccessNode*> found;
        if (!last.accessibility_update) return found;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if ((n.label == text || n.value == text) && n.bounds) found.push_back(&n);
        std::ranges::sort(found, {}, [](const ui::AccessNode* n) { return n->bounds->top; });
        return found;
    }
    const ui::AccessNode* node(std::string_view text) const {
        const auto found = nodes(text);
        return found.empty() ? nullptr : found.front();
    }
    // Brings the node towards the middle of the window with the wheel (as far
    // as the page scrolls), then clicks it.
    void click(std::string_view label, std::size_t nth = 0) {
        // The page settles at its content's height and scroll first.
        for (int i = 0; i < 3; ++i) frame();
        std::optional<double> before;
        for (int i = 0; i < 60; ++i) {
            const auto found = nodes(label);
            ASSERT_GT(found.size(), nth) << label;
            const ui::AccessNode* n = found[nth];
            ASSERT_FALSE(n->disabled) << label;
            const bool placed = n->bounds->top >= 100 && n->bounds->bottom <= 600;
            if (placed || before == n->bounds->top) {
                const ui::Pos2 at{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                                  static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
                frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
                frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
                return;
            }
            before = n->bounds->top;
            ui::Event::MouseWheel wheel;
            wheel.delta = {0.0f, n->bounds->top < 100 ? 150.0f : -150.0f};
            frame({ui::Event::pointer_moved({640, 400}), ui::Event{wheel}});
            frame();
        }
        FAIL() << label << " never came into view";
    }
};

TEST(SetupRecordPath, ThePlainSetupImportsAppliesTwoTeamsAndShowsTheirSupplies) {
    PathRig r;
    desktop::DesktopShell& shell = *r.shell;
    ASSERT_TRUE(r.frames_until([&] { return shell.data_directory && r.idle() && r.node("Play"); }))
        << shell.data_notice;
    ASSERT_NO_FATAL_FAILURE(r.click("Play"));
    ASSERT_TRUE(r.frames_until([&] { return r.node("Local hotseat setup") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(r.click("Local hotseat setup"));
    ASSERT_TRUE(r.frames_until([&] { return r.idle() && r.node("Customize match") != nullptr; }))
        << shell.data_notice;
    ASSERT_NO_FATAL_FAILURE(r.click("Customize match"));
    ASSERT_TRUE(r.frames_until([&] { return r.node("Teams and schemes") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(r.click("Teams and schemes"));

    const struct {
        std::string desktop::GameFileNames::*name;
        std::string_view file, button, done;
    } imports[] = {
        {&desktop::GameFileNames::team_pool, "Teams/Path.st1", "Import team pool",
         "Team pool imported. No teams selected automatically."},
        {&desktop::GameFileNames::option_scheme, "Options/Path.opt", "Import option scheme", "Option scheme imported."},
        {&desktop::GameFileNames::weapon_scheme, "Weapons/Path.wep", "Import weapon scheme for setup",
         "Weapon settings loaded. Changes are kept for this run."},
    };
    for (const auto& step : imports) {
        SCOPED_TRACE(step.button);
        shell.file_names.*step.name = std::string(step.file);
        ASSERT_TRUE(r.frames_until([&] { return r.idle() && r.node(step.button) && !r.node(step.button)->disabled; }));
        ASSERT_NO_FATAL_FAILURE(r.click(step.button));
        ASSERT_TRUE(r.frames_until([&] { return r.idle(); }));
        EXPECT_EQ(shell.data_notice, step.done);
    }
    EXPECT_EQ(shell.teams_summary, "Teams/Path.st1 (824 bytes): 2 stored teams. Choose teams below.");

    // Slot 1 takes Red and slot 2 Blue, each from its drop-down.
    for (std::string_view team : {"Red", "Blue"}) {
        SCOPED_TRACE(team);
        ASSERT_NO_FATAL_FAILURE(r.click("No team"));
        ASSERT_TRUE(r.frames_until([&] { return r.nodes(team).size() > 0; }));
        ASSERT_NO_FATAL_FAILURE(r.click(team, r.nodes(team).size() - 1));
        r.frame();
    }
    ASSERT_NO_FATAL_FAILURE(r.click("Apply selected teams"));
    EXPECT_EQ(shell.data_notice, "Selected 2 teams in slot order.");
    EXPECT_EQ(shell.shell.team_selectors, (team_import::TeamSelectors{0, 1, -1, -1, -1, -1}));

    // Every row of the weapon scheme stocks 3: each team is prepared with 3 of the first weapon.
    ASSERT_TRUE(r.frames_until([&] { return r.node("Supplies for this setup") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(r.click("Supplies for this setup"));
    ASSERT_TRUE(r.frames_until([&] { return r.node("Stockpiling: on") != nullptr; }));
    EXPECT_EQ(r.nodes("Zivirod: 3").size(), 2u);
    EXPECT_FALSE(r.nodes("Red").empty());
    EXPECT_FALSE(r.nodes("Blue").empty());

    // The options panel above the page starts the match with the applied teams.
    ASSERT_TRUE(r.frames_until([&] { return r.node("Start match") && !r.node("Start match")->disabled; }))
        << shell.data_notice;
    ASSERT_NO_FATAL_FAILURE(r.click("Start match"));
    EXPECT_TRUE(r.frames_until([&] { return shell.active_match.has_value(); }))
        << shell.frontend.hub.match_settings_message << " / " << shell.match_notice;
    EXPECT_EQ(shell.shell.page, shell::ShellPage::Match);
}

}  // namespace
}  // namespace kx::client::setup
