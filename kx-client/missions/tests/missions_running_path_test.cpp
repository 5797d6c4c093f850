// A mission along the road a player takes: Missions from the setup with a
// human team, mission 1 prepared and started with the page's Play control,
// its match ended by the driver with the player's win, the progress saved,
// and Back twice to the setup in force before.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/missions_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/missions/missions_menu_page.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::missions {
namespace {

namespace rt = hotseat_match::runtime;
using desktop::DesktopShell;
using shell::ShellPage;

// The match ends as the test decides, with the HUD of the mission's teams.
class DecidedRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    void logic(const ui::Context&) override {}
    // Copies shown on each call, so a HUD handed out earlier keeps its values when the test edits
    // shown later. The type is erased to void, and a reader has to know that a MatchHud is behind
    // the pointer.
    std::shared_ptr<const void> hud() const override { return std::make_shared<const rt::MatchHud>(shown); }
    // With decided filled before the runtime is put into the match, the first driver pass already
    // finds a finished match.
    std::optional<desktop::MatchResult> result() const override { return decided; }
    std::optional<std::vector<app::TeamValue>> terminal_outcome_health() const override { return outcome; }

    rt::MatchHud shown;
    std::optional<desktop::MatchResult> decided;
    std::optional<std::vector<app::TeamValue>> outcome;
};

// Member order matters: the shell's initializer uses rig and dir, so both come first, and being
// destroyed in reverse order they also outlive the shell.
struct Road {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<DesktopShell> shell =
        std::make_unique<DesktopShell>(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));
    ui::Context ctx;
    menu::MenuFocus focus;
    menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;
    double time = 10.0;
    // The output of the latest page_frame. click and shown dereference its accessibility update
    // without a check, so a page_frame has to come before either.
    ui::FrameOutput last;

    // Labels are looked up in the accessibility nodes, so the context has to produce them from the
    // first frame on.
    Road() { ctx.set_accessibility_active(true); }

    // Draws the missions page alone with the given events and keeps the output in last. The clock
    // moves a sixtieth of a second per call, so consecutive frames have increasing times.
    void page_frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = {{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            focus.begin_frame(false, false, 0, false);
            menu::MenuFrame f{u, focus, animations, cues, notice, 16.0f, menu::kDeviceKeyboard, 0.0, {}, {}, false, {}};
            f.time = time;
            missions_menu_page(*shell, f, {{40, 100}, {1240, 700}});
        });
        time += 1.0 / 60.0;
    }
    // Looks the label up in the last drawn frame; if several nodes carry it, the last one visited
    // is taken. The click goes to the middle of its bounds: left 100 and right 300 give x 200. A
    // missing label fails the test but returns from this helper only.
    void click(std::string_view label) {
        const ui::AccessNode* n = nullptr;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == label) n = &node;
        ASSERT_NE(n, nullptr) << label;
        const ui::Pos2 p{static_cast<float>(n->bounds->left + n->bounds->right) / 2,
                         static_cast<float>(n->bounds->top + n->bounds->bottom) / 2};
        // Press and release go into separate frames, so the page sees the button held in one frame
        // and let go in the next. The pointer moves first so that it is over the control when the
        // press arrives.
        page_frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        page_frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    // Delivers finished data jobs until the source worker is idle. After five minutes it returns
    // without failing, and the checks that follow it have to notice.
    void wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!shell->source_worker.idle() && std::chrono::steady_clock::now() < deadline) {
            shell->poll_data_jobs(ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Logic passes until the match preparation has reported.
    void wait_for_match() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        // The driver pass in tick takes up the finished preparation; poll_data_jobs is not called
        // here. A timeout also ends quietly and shows up in the caller's page check.
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool shown(std::string_view label) const {
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == label) return true;
        return false;
    }
    // Runs the hotseat driver as the logic callback with an empty interface. last is not touched,
    // so shown still answers from the latest page_frame.
    void tick() {
        ctx.run_ui(
            ui::RawInput{}, [&](const ui::Context& c) { desktop::hotseat_tick(*shell, c); }, [](ui::Ui&) {});
    }
};

TEST(MissionRoad, PlayWinSaveUnlockAndBackToTheSetup) {
    Road r;
    ASSERT_TRUE(testkit::write_sample_data(r.dir / "Davove2").has_value());
    r.shell->data_directory = assets::NativeDirectory::open(r.dir / "Davove2", assets::kSourceWorkerLimits).value();
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    // The seed 77 and the revivo counts of 3 are marks of the ordinary setup; the end of the test
    // looks for them after the mission has run on its own setup.
    ASSERT_TRUE(r.shell->shell.edit_seed("77"));
    r.shell->match_options.revivo_per_team = {3, 3, 0, 0, 0, 0};
    // Copied before Missions is entered, because the mission's start puts other teams into the
    // draft.
    const app::SetupDraft before = r.shell->shell.state.draft;
    const auto hero = testkit::write_team_record({"Hero", "", {"A", "B", "C", "D", "E", "F", "G", "H"}, 0, 0});
    ASSERT_TRUE(r.shell->selected_mission_team(hero));
    // Choosing the team starts a load on the source worker, and missions.loaded is set only after
    // its result has been polled.
    r.wait();
    ASSERT_TRUE(r.shell->missions.loaded) << r.shell->mission_notice;

    // The page opens on mission 1; Play prepares it and starts it once prepared.
    r.page_frame();
    EXPECT_EQ(r.shell->mission_state.selected, 1);
    r.click("Play mission");
    // The click just requests the preparation; this flag is what lets the start follow without a
    // second click.
    EXPECT_TRUE(r.shell->mission_state.start_after_prepare);
    r.wait();
    // The prepared mission's match is prepared off the interface thread;
    // the page reads "Preparing…" until the driver installs it.
    ASSERT_TRUE(r.shell->match_preparation) << r.shell->mission_notice;
    EXPECT_EQ(r.shell->shell.page, ShellPage::LocalPlay);
    EXPECT_FALSE(r.shell->active_match);
    // last still holds the frame of the click, so the page is drawn again before its text is read.
    r.page_frame();
    EXPECT_TRUE(r.shown("Preparing…"));
    r.wait_for_match();
    ASSERT_EQ(r.shell->shell.page, ShellPage::Match) << r.shell->mission_notice;
    ASSERT_TRUE(r.shell->mission_state.attempt);
    ASSERT_TRUE(r.shell->active_match);

    // The player's team wins the round.
    auto decided = std::make_unique<DecidedRuntime>();
    std::vector<app::TeamValue> health;
    // One bar and one health value of 40 for each team in the mission's draft, under the team ids
    // the match was started with.
    for (const app::TeamSlot& slot : r.shell->shell.state.draft.teams) {
        decided->shown.team_bars.push_back({"Team", slot.team.value, 40});
        health.push_back({slot.team, 40});
    }
    decided->outcome = health;
    // The winner's id is read from the attempt, so the result counts as the player's win whichever
    // id the mission gave that team.
    const std::uint64_t human = r.shell->mission_state.attempt->human_team;
    decided->decided = desktop::MatchResult{0, human, "Hero wins.", 4321};
    // Only the runtime is exchanged; the installed match and the attempt stay, so the result is
    // judged as that of the mission just started.
    r.shell->active_match->runtime = std::move(decided);
    // This single pass reads the result, moves to the results page and leaves the earned progress
    // waiting to be saved.
    r.tick();
    ASSERT_EQ(r.shell->shell.page, ShellPage::Results) << r.shell->setup_notice;
    ASSERT_TRUE(r.shell->mission_state.pending_update) << r.shell->mission_notice;
    r.wait();
    EXPECT_FALSE(r.shell->mission_state.pending_update);

    // The file holds mission 1 won and offers mission 2.
    const auto stored = source::MissionProgress::decode(r.rig.files->files.at(std::string(source::kProgressFileName)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->unlocked, 1u);
    EXPECT_EQ(stored->next_mission.number(), 2);
    EXPECT_TRUE(mission_playable(r.shell->mission_state.progress, 2));

    // Back from the results: the missions menu again with the ordinary
    // setup's teams, the match gone.
    EXPECT_NE(r.shell->shell.state.draft.teams, before.teams);
    // The first Back restores the draft from the kept copy and ends the attempt, while the
    // missions menu stays open. The second one leaves the menu.
    r.shell->go_back();
    EXPECT_EQ(r.shell->shell.page, ShellPage::LocalPlay);
    EXPECT_EQ(r.shell->shell.state.draft.teams, before.teams);
    EXPECT_FALSE(r.shell->active_match);
    EXPECT_FALSE(r.shell->mission_state.attempt);
    EXPECT_TRUE(r.shell->missions.opened);
    // Back from the menu: the setup of before.
    r.shell->go_back();
    EXPECT_EQ(r.shell->shell.page, ShellPage::Setup);
    EXPECT_EQ(r.shell->shell.seed_text, "77");
    EXPECT_EQ(r.shell->shell.state.draft.teams, before.teams);
    EXPECT_EQ(r.shell->match_options.revivo_per_team, (std::array<std::uint8_t, 6>{3, 3, 0, 0, 0, 0}));
    EXPECT_FALSE(r.shell->missions.opened);
}

}  // namespace
}  // namespace kx::client::missions
