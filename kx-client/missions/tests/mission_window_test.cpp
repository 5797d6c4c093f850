// A mission played through the window's frames, headless: mission 1 of the
// sample prepared through the shell, started, run on a fake clock to a
// scripted end (the player's team gives up, then, on the retry, the round
// is decided for the player's team), and the result dialog shown over the status page
// until OK closes it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/sim/turn_state.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace runtime = hotseat_match::runtime;

class MatchClock final : public runtime::MonotonicClock {
public:
    runtime::Instant now() const override { return runtime::Instant(std::chrono::nanoseconds(ns_.load())); }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

struct MissionWindow {
    testkit::TempDir dir;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    std::shared_ptr<MatchClock> clock = std::make_shared<MatchClock>();
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    double time = 0.0;
    ui::FrameOutput last;
    std::uint64_t landscape_revision = 0;  // the largest a played match reached

    MissionWindow() {
        // The program's own services: the driver ticks the match.
        dir.mkdir("storage");
        ShellEnvironment env;
        env.storage = dir.path() / "storage";
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->runtime_builder = std::make_shared<runtime::EngineRuntimeBuilder>([clock = clock] {
            runtime::RuntimeServices services;
            services.clock = clock;
            return services;
        });
        ctx.set_accessibility_active(true);
    }
    void frame(double step, std::vector<ui::Event> events = {}) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        time += step;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        last = testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }
    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label || n.value == label) return std::pair{id, n};
        return std::nullopt;
    }
    void click(std::string_view label) {
        const auto found = node(label);
        ASSERT_TRUE(found) << label;
        frame(0.0, {ui::Event::accessibility(found->first, ui::action::kClick)});
    }
    // A logic pass alone: the match's ticks without its world drawn.
    void tick(double step) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        time += step;
        ui::RawInput raw;
        raw.time = time;
        ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell->logic(c, window); }, [](ui::Ui&) {});
    }
    // Frames until the match preparation has reported.
    void until_match() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(shell->match_preparation) << "the match preparation did not report";
    }
    void wait_for_worker() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!shell->source_worker.idle() && std::chrono::steady_clock::now() < deadline) {
            shell->poll_data_jobs(ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The match run on the clock until the round is in Results, its world
    // drawn every fifth pass (a landscape change reaches the next drawn
    // frame); each pass `act` may send the turn owner's action.
    void play(const std::function<void(HotseatRuntime&, std::uint64_t owner)>& act) {
        for (int f = 0; f < 6'000 && shell->shell.page == shell::ShellPage::Match; ++f) {
            if (f % 5 == 0) {
                frame(0.1);
            } else {
                tick(0.1);
            }
            auto* local = local_match_of(shell->active_match->runtime.get());
            ASSERT_NE(local, nullptr);
            // The turns' actions play through without automatic replays.
            local->runtime()->set_replay_policy(runtime::ReplayPolicy{0, 0, 0, false});
            landscape_revision = std::max(landscape_revision, local->runtime()->match().core().landscape_revision);
            runtime::HudCheck check;
            if (local->hud_check(check) && check.active_kelbo) act(*shell->active_match->runtime, *check.active_kelbo);
        }
        ASSERT_EQ(shell->shell.page, shell::ShellPage::Results) << shell->setup_notice;
    }
};

TEST(MissionWindow, AMissionLostAndThenWonShowsItsResultDialogOverTheStatusPage) {
    MissionWindow w;
    DesktopShell& s = *w.shell;
    ASSERT_TRUE(testkit::write_sample_data(w.dir / "Davove2").has_value());
    s.data_directory = assets::NativeDirectory::open(w.dir / "Davove2", assets::kSourceWorkerLimits).value();
    frontend::install_menu_panel(s, w.ctx, std::make_shared<const frontend_menu::MenuAssets>(), "ready");
    s.frontend.built_for = {s.data_directory, s.folder_choice_count};
    s.frontend.match.immersive = false;  // the status page's layout

    // Missions opened from the setup with the player's team, mission 1 prepared.
    ASSERT_TRUE(s.shell.enter(0));
    ASSERT_TRUE(s.shell.hotseat());
    const std::vector<std::uint8_t> hero =
        testkit::write_team_record({"Hero", "", {"A", "B", "C", "D", "E", "F", "G", "H"}, 0, 0});
    ASSERT_TRUE(s.selected_mission_team(hero));
    w.wait_for_worker();
    s.mission_state.selected = 1;
    ASSERT_TRUE(s.request_mission_preparation());
    w.wait_for_worker();
    ASSERT_TRUE(s.mission_state.prepared) << s.mission_notice;
    ASSERT_TRUE(s.start_prepared_mission()) << s.mission_notice;
    w.until_match();
    const std::uint64_t human = s.mission_state.attempt->human_team;

    // The player's team gives up on its first turn: the round is over with
    // the computer's team the winner and the player's revivo still standing.
    bool surrendered = false;
    w.play([&](HotseatRuntime& r, std::uint64_t owner) {
        if (owner != human || surrendered) return;
        surrendered = r.hud_action(runtime::action::SurrenderTeam{}).has_value();
    });
    ASSERT_TRUE(surrendered);
    EXPECT_EQ(s.mission_state.notice.kind, MissionResultNotice::Kind::Mission);
    EXPECT_FALSE(s.mission_state.pending_update);
    w.frame(0.0);
    w.frame(0.0);
    ASSERT_TRUE(w.node("Mission result page"));
    EXPECT_TRUE(w.node("Mission not completed. Retry the same mission."));
    w.click("OK");
    w.frame(0.0);
    EXPECT_EQ(s.mission_state.notice.kind, MissionResultNotice::Kind::None);
    EXPECT_FALSE(w.node("Mission result page"));

    // Retried from the status page; the player skips its turns and, once the
    // computer's shots have changed the landscape, the round is scripted to
    // end on the computer's turn with its revivo spent and the player's team
    // the winner.
    ASSERT_TRUE(w.node("Start prepared mission"));
    w.click("Start prepared mission");
    w.until_match();
    ASSERT_EQ(s.shell.page, shell::ShellPage::Match) << s.mission_notice;
    w.play([&](HotseatRuntime& r, std::uint64_t owner) {
        hotseat_match::engine::MatchCore& core = local_match_of(&r)->runtime()->match().core();
        if (owner != human && !core.state.turn.outcome && w.landscape_revision > 0) {
            for (std::size_t k = 0; k < core.team_kelbo_counts[1]; ++k) core.actors->slots[8 + k].binding.health = 0;
            core.state.turn.outcome = sim::TurnOutcome{false, 1};
            core.state.turn.phase = sim::turn_phase::kMatchOver;
        }
        if (owner == human) (void)r.hud_action(runtime::action::SkipTurn{});
    });
    // The world was drawn after the landscape changed in play.
    EXPECT_GT(w.landscape_revision, 0u);
    EXPECT_EQ(s.mission_state.notice.kind, MissionResultNotice::Kind::Mission);
    EXPECT_TRUE(s.mission_state.notice.completed);
    EXPECT_EQ(s.mission_notice, "Saving completed mission progress…");
    w.frame(0.0);
    w.frame(0.0);
    ASSERT_TRUE(w.node("Mission result page"));
    EXPECT_TRUE(w.node("Mission completed."));
    EXPECT_TRUE(w.node("Mission 2 is unlocked."));
    w.wait_for_worker();
    EXPECT_EQ(s.mission_notice, "Mission progress saved.");
    w.frame(0.0);
    EXPECT_TRUE(w.node("Your progress is saved."));
    w.click("OK");
    w.frame(0.0);
    EXPECT_FALSE(w.node("Mission result page"));
    EXPECT_EQ(s.mission_state.progress.next_mission.number(), 2);

    // Escape reaches the dialog past the frame's router, and the results stay.
    s.mission_state.notice = MissionResultNotice{MissionResultNotice::Kind::Mission, true, 2, false, true};
    w.frame(0.0);
    ASSERT_TRUE(w.node("Mission result page"));
    w.frame(0.0, {ui::Event::key(ui::Key::Escape, true, {}), ui::Event::key(ui::Key::Escape, false, {})});
    EXPECT_EQ(s.mission_state.notice.kind, MissionResultNotice::Kind::None);
    EXPECT_EQ(s.shell.page, shell::ShellPage::Results);
}

}  // namespace
}  // namespace kx::client::desktop
