// The action-replay runtime: its live column against a recording runtime,
// the commands and status with no replay open, the background preparation
// over injected spawners, and the whole road through the shell: the sample
// match of two computer teams, its first completed action replayed paced
// on a fake clock, and the live match back, paused where it froze.
#include "kx/client/action_replay/owner.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/sprites.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/replay/replay_log.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "hotseat_fixture.hpp"
#include "match_digest.hpp"
#include "shell_fakes.hpp"

namespace kx::client::action_replay {
namespace {

namespace preparation = hotseat_match::preparation;
namespace runtime = hotseat_match::runtime;
using desktop::HotseatRuntime;

// A live runtime that notes each operation it is asked and answers with
// values no default gives.
class Recording final : public HotseatRuntime {
public:
    std::vector<std::string>* calls;
    explicit Recording(std::vector<std::string>* c) : calls(c) {}
    void note(const char* name) const { calls->push_back(name); }

    void activated(std::uint64_t) override { note("activated"); }
    void drain_audio() override { note("drain_audio"); }
    void drain_descriptions() override { note("drain_descriptions"); }
    std::uint8_t audio_paused() const override { return note("audio_paused"), 1; }
    void presentation_focus(bool) override { note("presentation_focus"); }
    void configure_music(cue_audio::SourceMusicPlaylist) override { note("configure_music"); }
    std::optional<std::pair<std::uint64_t, std::uint64_t>> crowd_observation() const override {
        return note("crowd_observation"), std::pair<std::uint64_t, std::uint64_t>{7, 8};
    }
    std::optional<cue_audio::SourceMusicPlaylist> take_music() override { return note("take_music"), std::nullopt; }
    bool music_status_requested() override { return note("music_status_requested"), true; }
    std::optional<std::uint8_t> input_context() const override { return note("input_context"), 3; }
    std::expected<void, std::string> submit_input(const desktop::InputCommand&) override {
        return note("submit_input"), std::unexpected(std::string("live refusal"));
    }
    void logic(const ui::Context&) override { note("logic"); }
    void draw_status(ui::Ui&) override { note("draw_status"); }
    void draw(ui::Ui&) override { note("draw"); }
    void graphics_unavailable() override { note("graphics_unavailable"); }
    std::shared_ptr<const void> hud() const override { return note("hud"), std::make_shared<int>(1); }
    std::optional<std::uint32_t> weapon_icon(std::uint8_t) const override { return note("weapon_icon"), 5; }
    std::optional<hotseat_match::hud::PaletteIcon> weapon_icon_variant(std::uint8_t, bool) const override {
        return note("weapon_icon_variant"), hotseat_match::hud::PaletteIcon{1, 1, {}, 6};
    }
    std::optional<std::string> weapon_icon_diagnostic(std::uint8_t) const override {
        return note("weapon_icon_diagnostic"), std::string("d");
    }
    std::optional<std::int32_t> weapon_delay(std::uint8_t) const override { return note("weapon_delay"), 4; }
    std::optional<std::string> action(const desktop::MatchAction&) override {
        return note("action"), std::string("live action");
    }
    bool match_in_play() const override { return note("match_in_play"), true; }
    std::optional<std::string> classic_view(std::uint8_t) override { return note("classic_view"), std::string("v"); }
    void classic_overlay_changed(bool) override { note("classic_overlay_changed"); }
    void weapon_palette_changed(bool) override { note("weapon_palette_changed"); }
    desktop::PaletteSlide weapon_palette_fraction() const override {
        return note("weapon_palette_fraction"), desktop::PaletteSlide{};
    }
    void presentation_effect(const desktop::PresentationEffect&) override { note("presentation_effect"); }
    std::optional<std::uint64_t> committed_tick() const override { return note("committed_tick"), 9; }
    void set_frontend_demo_limit(std::uint32_t) override { note("set_frontend_demo_limit"); }
    bool frontend_demo_expired() const override { return note("frontend_demo_expired"), true; }
    bool classic_direction_available(const desktop::InputCommand&) const override {
        return note("classic_direction_available"), true;
    }
    std::optional<desktop::MatchResult> result() const override { return note("result"), desktop::MatchResult{}; }
    desktop::ResultsMusic results_music_track(std::optional<app::TeamId>) const override {
        return note("results_music_track"), desktop::ResultsMusic{3, false};
    }
    std::optional<app::RoundReport> terminal_report() const override {
        return note("terminal_report"), app::RoundReport{};
    }
    std::uint8_t terminal_forced_draw() const override { return note("terminal_forced_draw"), 1; }
    bool sudden_death_request_available() const override { return note("sudden_death_request_available"), true; }
    bool draw_request_available() const override { return note("draw_request_available"), true; }
    bool match_menu_actions_available() const override { return note("match_menu_actions_available"), true; }
    bool manual_kelbo_selection_available() const override { return note("manual_kelbo_selection_available"), true; }
    std::optional<std::uint32_t> spent_rope() override { return note("spent_rope"), 2; }
    std::expected<void, std::string> match_menu_changed(bool) override {
        return note("match_menu_changed"), std::unexpected(std::string("menu"));
    }
    std::uint8_t terminal_series_rules() const override { return note("terminal_series_rules"), 2; }
    std::optional<std::uint64_t> removing(std::uint64_t) override { return note("removing"), 11; }
    bool action_replay_present() const override { return false; }
    bool cheat_words_accepted() const override { return note("cheat_words_accepted"), true; }
    std::expected<void, std::string> hud_action(const runtime::HotseatAction&) override {
        return note("hud_action"), std::unexpected(std::string("hud"));
    }
};

TEST(ActionReplayRuntime, WithNoReplayOpenEveryOperationPassesToTheLiveMatch) {
    std::vector<std::string> calls;
    ActionReplayRuntime r(std::make_unique<Recording>(&calls));
    ui::Context ctx;
    const desktop::InputCommand input{};
    struct Case {
        const char* op;
        std::function<bool()> call;  // true when the live answer came back unchanged
    };
    const std::vector<Case> cases = {
        {"activated", [&] { return r.activated(1), true; }},
        {"drain_audio", [&] { return r.drain_audio(), true; }},
        {"drain_descriptions", [&] { return r.drain_descriptions(), true; }},
        {"audio_paused", [&] { return r.audio_paused() == 1; }},
        {"presentation_focus", [&] { return r.presentation_focus(false), true; }},
        {"crowd_observation",
         [&] {
             return r.crowd_observation() == std::pair<std::uint64_t, std::uint64_t>{7, 8};
         }},
        {"take_music", [&] { return !r.take_music().has_value(); }},
        {"music_status_requested", [&] { return r.music_status_requested(); }},
        {"input_context", [&] { return r.input_context() == 3; }},
        {"submit_input", [&] { return r.submit_input(input).error() == "live refusal"; }},
        {"logic",
         [&] {
             return ctx.run_ui(
                        {}, [&](const ui::Context& c) { r.logic(c); }, [](ui::Ui&) {}),
                    true;
         }},
        {"hud", [&] { return r.hud() != nullptr; }},
        {"weapon_icon", [&] { return r.weapon_icon(1) == 5u; }},
        {"weapon_icon_variant", [&] { return r.weapon_icon_variant(1, true)->identity == 6u; }},
        {"weapon_icon_diagnostic", [&] { return r.weapon_icon_diagnostic(1) == "d"; }},
        {"weapon_delay", [&] { return r.weapon_delay(1) == 4; }},
        {"action", [&] { return r.action({}) == "live action"; }},
        {"match_in_play", [&] { return r.match_in_play(); }},
        {"classic_view", [&] { return r.classic_view(3) == "v"; }},
        {"classic_overlay_changed", [&] { return r.classic_overlay_changed(true), true; }},
        {"weapon_palette_changed", [&] { return r.weapon_palette_changed(true), true; }},
        {"weapon_palette_fraction", [&] { return r.weapon_palette_fraction(), true; }},
        {"presentation_effect", [&] { return r.presentation_effect(1), true; }},
        {"committed_tick", [&] { return r.committed_tick() == 9u; }},
        {"set_frontend_demo_limit", [&] { return r.set_frontend_demo_limit(4), true; }},
        {"frontend_demo_expired", [&] { return r.frontend_demo_expired(); }},
        {"classic_direction_available", [&] { return r.classic_direction_available(input); }},
        {"result", [&] { return r.result().has_value(); }},
        {"results_music_track", [&] { return r.results_music_track(std::nullopt).track == 3; }},
        {"terminal_report", [&] { return r.terminal_report().has_value(); }},
        {"terminal_forced_draw", [&] { return r.terminal_forced_draw() == 1; }},
        {"sudden_death_request_available", [&] { return r.sudden_death_request_available(); }},
        {"draw_request_available", [&] { return r.draw_request_available(); }},
        {"match_menu_actions_available", [&] { return r.match_menu_actions_available(); }},
        {"manual_kelbo_selection_available", [&] { return r.manual_kelbo_selection_available(); }},
        {"spent_rope", [&] { return r.spent_rope() == 2u; }},
        {"match_menu_changed", [&] { return r.match_menu_changed(true).error() == "menu"; }},
        {"terminal_series_rules", [&] { return r.terminal_series_rules() == 2; }},
        {"cheat_words_accepted", [&] { return r.cheat_words_accepted(); }},
        {"hud_action", [&] { return r.hud_action(runtime::action::SkipTurn{}).error() == "hud"; }},
        {"graphics_unavailable", [&] { return r.graphics_unavailable(), true; }},
        {"removing", [&] { return r.removing(1) == 11u; }},
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_TRUE(c.call()) << c.op;
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.op), calls.end()) << c.op << " did not reach the live match";
    }
    EXPECT_EQ(r.local_match(), nullptr);
    EXPECT_FALSE(r.action_replay_present());
}

TEST(ActionReplayRuntime, CommandsAndStatusWhileLive) {
    std::vector<std::string> calls;
    ActionReplayRuntime r(std::make_unique<Recording>(&calls));
    // A runtime without a prepared start keeps its reason as the status text
    // and answers every open and load with it.
    desktop::ActionReplayStatus s = r.action_replay_status();
    EXPECT_EQ(s.text, kNoInitialPreparation);
    EXPECT_FALSE(s.shown);
    EXPECT_FALSE(s.replay_available);
    EXPECT_EQ(s.played_ticks, 0u);
    EXPECT_EQ(s.total_ticks, 0u);
    EXPECT_EQ(r.action_replay_command(command::kOpen, false).error(), kNoInitialPreparation);
    EXPECT_EQ(r.load_action_replay_bytes({1, 2, 3}).error(), kNoInitialPreparation);
    EXPECT_EQ(r.export_action_replay_bytes().error(), kNothingToSave);

    for (const std::uint32_t code :
         {command::kPause, command::kQuarterSpeed, command::kToEnd, command::kHoldFastForward})
        EXPECT_EQ(r.action_replay_command(code, true).error(), kNotOpen) << code;
    EXPECT_EQ(r.action_replay_command(command::kRequest, false).error(), kNoEligibleAction);
    ASSERT_TRUE(r.action_replay_command(command::kReturn, false));
    EXPECT_EQ(r.caption(), kReturned);
    EXPECT_FALSE(r.action_replay_status().returned_to_live);  // nothing was left
    EXPECT_TRUE(r.action_replay_command(7, false));
    EXPECT_TRUE(r.action_replay_command(255, false));
    // Graphics lost while live only reaches the live match.
    r.graphics_unavailable();
    EXPECT_EQ(r.caption(), kReturned);
}

TEST(ActionReplayRuntime, Caption) {
    EXPECT_EQ(replay_caption(std::nullopt), "Action replay · live match frozen");
    EXPECT_EQ(replay_caption(ActionSummary{3, -40}), "Action replay · -40 damage · 3 kills · live match frozen");
}

TEST(ActionReplayRuntime, ALoadedReplayStartsAtItsFirstSnapshotOrAMinuteBeforeItsLast) {
    struct Case {
        std::uint64_t first, last, start;
    };
    for (const Case c : {Case{100, 400, 100}, Case{2000, 2000, 0}, Case{10'000, 10'000, 7000}, Case{3000, 3000, 0},
                         Case{2999, 2999, 0}})
        EXPECT_EQ(loaded_start_tick(c.first, c.last), c.start) << c.first << " " << c.last;
}

// An action long enough to hold more snapshots than a replay file may: the
// file keeps every command and the first and last snapshots; a log that
// fits is written as it is.
TEST(ActionReplayRuntime, AReplayFileOverItsBoundKeepsTheFirstAndLastSnapshots) {
    kx::replay::ReplayLog log;
    log.header.seed = 20261217;
    kx::replay::Action fire = kx::replay::Action::of(kx::replay::ActionKind::ControlPress);
    fire.values[0] = 4;
    log.commands = {{10, 1, 7, std::nullopt, fire}, {260, 2, 7, std::nullopt, fire}};
    for (std::uint64_t t = 1; t <= 4; ++t)
        log.snapshots.push_back({t * 50, std::vector<std::uint8_t>(1'500'000, static_cast<std::uint8_t>(t))});
    auto file = encode_replay_file(log);
    ASSERT_TRUE(file) << file.error();
    EXPECT_LE(file->size(), storage::kMaxReplayBytes);
    auto back = kx::replay::ReplayLog::decode(*file, log.header, kx::replay::ReplayLimits::caps());
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(back->commands, log.commands);
    ASSERT_EQ(back->snapshots.size(), 2u);
    EXPECT_EQ(back->snapshots[0], log.snapshots[0]);
    EXPECT_EQ(back->snapshots[1], log.snapshots[3]);

    log.snapshots.resize(2);
    file = encode_replay_file(log);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(*file, log.encode(kx::replay::ReplayLimits::caps()).value());
}

// --- The preparation over spawners that fail, drop or hold the thread's body.

TEST(ReplayPreparation, ThreadStartFailureDisconnectionAndAFailedPreparer) {
    const ThreadSpawner failing = [](std::string, std::size_t, std::function<void()>) {
        return std::expected<base::NamedThread, std::string>(
            std::unexpected(std::string("Resource temporarily unavailable")));
    };
    auto refused = ReplayPreparation::start({}, failing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Resource temporarily unavailable");

    std::string name;
    std::size_t stack = 0;
    std::function<void()> held;
    const ThreadSpawner holding = [&](std::string n, std::size_t s, std::function<void()> body) {
        name = std::move(n);
        stack = s;
        held = std::move(body);
        return std::expected<base::NamedThread, std::string>{};
    };
    // A body that never runs and is dropped: the next poll says so.
    auto dropped = ReplayPreparation::start({}, holding);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(name, "kx-replay-prepare");
    EXPECT_EQ(stack, 8'388'608u);
    EXPECT_TRUE(std::holds_alternative<ReplayPreparation::Pending>(dropped->poll()));
    EXPECT_FALSE(dropped->finished());
    held = nullptr;
    auto gone = dropped->poll();
    ASSERT_TRUE(std::holds_alternative<PreparedReplay>(gone));
    EXPECT_EQ(std::get<PreparedReplay>(gone).error(), kPreparationStopped);

    // A preparer with nothing to replay sends its text and finishes.
    auto failed = ReplayPreparation::start({}, holding);
    ASSERT_TRUE(failed);
    held();
    EXPECT_TRUE(failed->finished());
    auto text = failed->poll();
    ASSERT_TRUE(std::holds_alternative<PreparedReplay>(text));
    EXPECT_EQ(std::get<PreparedReplay>(text).error(), kNoFinalSnapshot);

    // A cancelled one sends nothing and still finishes.
    auto cancelled = ReplayPreparation::start({}, holding);
    ASSERT_TRUE(cancelled);
    cancelled->cancel();
    held();
    EXPECT_TRUE(cancelled->finished());
    EXPECT_EQ(std::get<PreparedReplay>(cancelled->poll()).error(), kPreparationStopped);
}

// A preparation dropped while its thread still runs cancels and joins it:
// nothing of the thread is left once the drop returns.
TEST(ReplayPreparation, DroppingARunningPreparationJoinsItsThread) {
    std::atomic<bool> started{false}, ended{false};
    const ThreadSpawner delayed = [&](std::string n, std::size_t s, std::function<void()> body) {
        return base::spawn_named(std::move(n), s, [&, body = std::move(body)] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            body();
            ended = true;
        });
    };
    {
        auto running = ReplayPreparation::start({}, delayed);
        ASSERT_TRUE(running) << running.error();
        while (!started) std::this_thread::yield();
        EXPECT_FALSE(running->finished());
    }
    EXPECT_TRUE(ended);

    // Moving another preparation into a running one joins the first.
    started = ended = false;
    auto first = ReplayPreparation::start({}, delayed);
    ASSERT_TRUE(first);
    while (!started) std::this_thread::yield();
    const std::shared_ptr<ReplayPreparation::Shared> shared = first->shared();
    *first = *ReplayPreparation::start({}, default_spawner());
    EXPECT_TRUE(shared->cancel.load());
    EXPECT_TRUE(shared->finished.load());
    EXPECT_TRUE(ended);
}

// The names of this process's threads, as the kernel keeps them.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    return names;
}

// --- The road through the shell.

class FakeClock final : public runtime::MonotonicClock {
public:
    runtime::Instant now() const override { return runtime::Instant(std::chrono::nanoseconds(ns_.load())); }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

struct ShellMatch {
    testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    double time = 0.0;
    preparation::Hotseat hotseat;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Frames draw the match page too, as the window does.
    bool draw = false;
    // The match's replay recorder, when not the program's.
    std::function<std::unique_ptr<runtime::ReplayRecorder>()> recorder;

    ShellMatch() {
        dir.mkdir("storage");
        desktop::ShellEnvironment env;
        env.storage = dir.path() / "storage";
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
    }
    void frame(double step) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        time += step;
        ui::RawInput raw;
        raw.time = time;
        if (draw) {
            raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
            desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
            return;
        }
        ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell->logic(c, window); }, [](ui::Ui&) {});
    }
    // A frame of the runtime's logic alone: what it asks of the window.
    ui::Duration logic_frame(HotseatRuntime& r, double step) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        time += step;
        ui::RawInput raw;
        raw.time = time;
        return ctx
            .run_ui(
                std::move(raw), [&](const ui::Context& c) { r.logic(c); }, [](ui::Ui&) {})
            .viewport_outputs.at(0)
            .repaint_delay;
    }
    // Frames until the replay's preparation has arrived.
    void wait_prepared(ActionReplayRuntime& r) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (r.slot() == ActionReplayRuntime::Slot::Preparing && std::chrono::steady_clock::now() < deadline) {
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The open replay prepared and played to its end.
    void play_out(ActionReplayRuntime& r) {
        wait_prepared(r);
        for (int f = 0; f < 20000 && r.open(); ++f) frame(0.04);
    }
    // Two teams of one kelbo each, installed by the shell's start; computer
    // teams unless asked for human ones.
    ActionReplayRuntime* start(bool computer = true) {
        for (auto& team : hotseat.records) team.cpu_word = computer ? 100 : 0;
        // Blasts that reach the other kelbo, so that an action hurts.
        for (auto& row : hotseat.weapons.rows) row[8] = 120;
        for (std::size_t t = 0; t < 2; ++t) hotseat.options.revivo_per_team[t] = 1;
        const auto root = dir.path() / "Davove2";
        if (!testkit::write_sample_data(root)) return nullptr;
        auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        if (!directory) return nullptr;
        shell->data_directory = *directory;
        preparation::WorkerInputs in;
        in.shell = hotseat.shell();
        in.selection = hotseat.selection();
        in.options = hotseat.options;
        in.terrain_path = "Data/land.dat";
        in.sprite_archive_path = "Data/Gfx/Gfx.dir";
        in.fallback_seed = 5;
        in.default_friction = 96;
        in.builder = std::make_shared<runtime::EngineRuntimeBuilder>([clock = clock, recorder = recorder] {
            runtime::RuntimeServices services;
            services.clock = clock;
            if (recorder) services.recorder = recorder();
            return services;
        });
        if (!shell->start_match_preparation(std::move(in), std::nullopt)) return nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!shell->active_match) return nullptr;
        return dynamic_cast<ActionReplayRuntime*>(shell->active_match->runtime.get());
    }
};

TEST(ActionReplayRuntime, TheSampleMatchsFirstActionReplaysAndTheLiveMatchResumesPaused) {
    ShellMatch m;
    ActionReplayRuntime* r = m.start();
    ASSERT_NE(r, nullptr) << m.shell->setup_notice;
    ASSERT_NE(r->local_match(), nullptr);
    EXPECT_EQ(desktop::local_match_of(m.shell->active_match->runtime.get()), r->local_match());
    runtime::NormalHotseatRuntime& live = *r->local_match()->runtime();
    // The setup's automatic replays would open the action on their own.
    live.set_replay_policy(runtime::ReplayPolicy{0, 250, 3, false});

    // The computer plays until its first action is over.
    for (int f = 0; f < 4000 && !r->completed_action() && !live.core().state.turn.outcome; ++f) m.frame(0.04);
    ASSERT_TRUE(r->completed_action().has_value()) << live.failure().value_or("");
    const std::uint64_t start_tick = r->completed_action()->start_tick;
    const std::uint64_t end_tick = r->completed_action()->end_tick;
    ASSERT_LT(start_tick, end_tick);
    // Released controls may take a frame to settle.
    for (int f = 0; f < 50 && !r->action_replay_status().replay_available; ++f) m.frame(0.0);
    ASSERT_TRUE(r->action_replay_status().replay_available);

    // Opening freezes the live match where it stands.
    const std::uint64_t frozen = live.committed_tick();
    const auto digest = testing::match_digest(live.core());
    ASSERT_TRUE(r->action_replay_command(command::kOpen, false));
    EXPECT_EQ(r->caption(), "Action replay · live match frozen");
    EXPECT_EQ(r->action_replay_command(command::kOpen, false).error(), kAlreadyOpen);
    EXPECT_EQ(r->action_replay_command(command::kRequest, false).error(), kAlreadyOpen);
    EXPECT_EQ(r->load_action_replay_bytes({}).error(), kLoadWhileOpen);
    desktop::ActionReplayStatus s = r->action_replay_status();
    EXPECT_TRUE(s.shown);
    EXPECT_TRUE(s.preparing);
    EXPECT_EQ(s.total_ticks, end_tick - start_tick);
    EXPECT_TRUE(m.shell->active_match->runtime->action_replay_present());
    // The live scene goes under its cover; the HUD knows a replay is open.
    EXPECT_EQ(live.presentation().replay_transition_phase, 1);
    EXPECT_FALSE(live.presentation().scene_ready);
    ASSERT_NE(r->hud(), nullptr);
    EXPECT_TRUE(static_cast<const runtime::MatchHud*>(r->hud().get())->replay);

    // While open the live match takes nothing.
    EXPECT_EQ(r->submit_input(desktop::InputCommand{}).error(), kInputSuppressed);
    EXPECT_EQ(r->action(desktop::MatchAction{}), kActionsSuppressed);
    EXPECT_EQ(r->hud_action(runtime::action::SkipTurn{}).error(), kActionsSuppressed);
    EXPECT_EQ(r->match_menu_changed(true).error(), kMenuSuppressed);
    EXPECT_EQ(r->input_context(), std::nullopt);
    EXPECT_FALSE(r->match_in_play());
    EXPECT_EQ(r->classic_view(25), std::nullopt);
    EXPECT_EQ(r->classic_view(22), kSceneNotReady);

    // An unfocused window leaves the replay preparing even once the thread is done.
    r->presentation_focus(false);
    EXPECT_EQ(r->audio_paused(), 1);
    const auto waited = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!r->preparation()->finished() && std::chrono::steady_clock::now() < waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m.frame(0.04);
    EXPECT_EQ(r->slot(), ActionReplayRuntime::Slot::Preparing);
    ASSERT_TRUE(r->action_replay_command(command::kHoldFastForward, true));
    EXPECT_FALSE(r->action_replay_status().fast_forwarding);  // unfocused
    r->presentation_focus(true);
    m.frame(0.0);
    ASSERT_EQ(r->slot(), ActionReplayRuntime::Slot::Playing) << r->caption();
    ASSERT_NE(r->replay_runtime(), nullptr);
    EXPECT_EQ(r->replay_runtime()->committed_tick(), start_tick);
    EXPECT_EQ(r->action_replay_status().played_ticks, 0u);
    EXPECT_TRUE(live.presentation().replay_present);

    // The replay waits, banking nothing, until the cover is full; then the
    // scene is the replay's.
    const std::uint64_t waiting = r->replay_runtime()->committed_tick();
    EXPECT_EQ(r->classic_view(22), kSceneNotReady);
    int covering = 0;
    for (; covering < 100 && live.presentation().replay_transition_phase != 3; ++covering) {
        EXPECT_EQ(r->replay_runtime()->committed_tick(), waiting);
        m.frame(0.04);
    }
    ASSERT_EQ(live.presentation().replay_transition_phase, 3);
    EXPECT_EQ(covering, 17);  // 34 steps of 1966 reach 65536
    EXPECT_TRUE(live.presentation().scene_ready);
    EXPECT_EQ(r->classic_view(22), std::nullopt);  // the replay's camera now

    // Played to its end, the replay matched every recorded snapshot and play
    // returns to the live match, paused at its frozen tick.
    for (int f = 0; f < 20000 && r->open(); ++f) m.frame(0.04);
    ASSERT_FALSE(r->open());
    EXPECT_EQ(r->caption(), kFinished);
    s = r->action_replay_status();
    EXPECT_EQ(s.text, kFinished);
    EXPECT_TRUE(s.returned_to_live);
    EXPECT_FALSE(s.shown);
    EXPECT_TRUE(r->has_previous_preparation());
    EXPECT_EQ(live.committed_tick(), frozen);
    EXPECT_EQ(testing::match_digest(live.core()), digest);
    EXPECT_FALSE(live.presentation().replay_present);
    EXPECT_FALSE(live.presentation().scene_ready);
    EXPECT_FALSE(static_cast<const runtime::MatchHud*>(r->hud().get())->replay);
    m.frame(0.5);
    EXPECT_TRUE(live.paused());
    EXPECT_EQ(live.committed_tick(), frozen);
    ASSERT_TRUE(r->action_replay_command(9, false));
    EXPECT_FALSE(r->action_replay_status().returned_to_live);

    // The action saves as a replay file that loads and plays to the same end.
    auto file = r->export_action_replay_bytes();
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(r->load_action_replay_bytes({1, 2, 3}).error().empty(), false);
    const std::vector<std::uint8_t> saved = *file;
    ASSERT_TRUE(r->load_action_replay_bytes(std::move(*file)));
    EXPECT_EQ(r->caption(), kSavedCaption);
    EXPECT_EQ(r->end_tick(), end_tick);
    EXPECT_EQ(r->export_action_replay_bytes().value(), saved);  // the open replay's log
    // The loaded file plays from the match's start, long enough to pace.
    m.wait_prepared(*r);
    ASSERT_EQ(r->slot(), ActionReplayRuntime::Slot::Playing) << r->caption();
    for (int f = 0; f < 100 && live.presentation().replay_transition_phase != 3; ++f) m.frame(0.04);
    // Paced: 40 ms is two ticks, a quarter-speed 80 ms one, a pause none,
    // and a stall of seconds at most 64 ticks.
    const auto replay_tick = [&] { return r->replay_runtime()->committed_tick(); };
    std::uint64_t t = replay_tick();
    m.frame(0.04);
    EXPECT_EQ(replay_tick(), t + 2);
    ASSERT_TRUE(r->action_replay_command(command::kQuarterSpeed, true));
    t = replay_tick();
    m.frame(0.08);
    EXPECT_EQ(replay_tick(), t + 1);
    ASSERT_TRUE(r->action_replay_command(command::kQuarterSpeed, false));
    ASSERT_TRUE(r->action_replay_command(command::kPause, true));
    EXPECT_TRUE(r->action_replay_status().paused);
    t = replay_tick();
    m.frame(0.5);
    EXPECT_EQ(replay_tick(), t);
    ASSERT_TRUE(r->action_replay_command(command::kPause, false));
    ASSERT_GT(r->end_tick() - replay_tick(), 70u);
    t = replay_tick();
    m.frame(5.0);
    EXPECT_EQ(replay_tick(), t + 64);
    EXPECT_EQ(r->banked(), std::chrono::milliseconds(0));  // 1.28 s banked, 1.28 s spent
    // Held fast-forward runs 64 ticks a frame, whatever the frame's time.
    ASSERT_TRUE(r->action_replay_command(command::kHoldFastForward, true));
    EXPECT_TRUE(r->action_replay_status().fast_forwarding);
    t = replay_tick();
    m.frame(0.0);
    EXPECT_EQ(replay_tick(), t + 64);
    r->presentation_focus(false);  // losing focus lets go of it
    r->presentation_focus(true);
    EXPECT_FALSE(r->action_replay_status().fast_forwarding);
    EXPECT_EQ(r->action_replay_status().played_ticks, replay_tick() - r->start_tick());

    // Lost graphics end the replay; the live match stays where it froze.
    r->graphics_unavailable();
    EXPECT_FALSE(r->open());
    EXPECT_EQ(r->caption(), kGraphicsLost);
    EXPECT_EQ(live.committed_tick(), frozen);
    const auto settled = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (r->action_replay_status().replay_available == false && std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(r->load_action_replay_bytes(std::vector<std::uint8_t>(saved)));
    // Removing the match while preparing leaves it live, the thread cancelled.
    EXPECT_EQ(r->removing(1), std::nullopt);
    EXPECT_FALSE(r->open());
    EXPECT_TRUE(r->has_previous_preparation());
}

TEST(ActionReplayRuntime, AQualifyingActionOpensItsReplayOnItsOwn) {
    ShellMatch m;
    ActionReplayRuntime* r = m.start();
    ASSERT_NE(r, nullptr) << m.shell->setup_notice;
    runtime::NormalHotseatRuntime& live = *r->local_match()->runtime();
    // The setup's replay options: automatic replays on, 250 damage or 3 hits.
    ASSERT_EQ(live.replay_policy(), (runtime::ReplayPolicy{1, 250, 3, false}));
    ASSERT_TRUE(live.replay_stop());

    for (int f = 0; f < 8000 && !r->open() && !live.core().state.turn.outcome; ++f) m.frame(0.04);
    ASSERT_TRUE(r->open()) << r->caption() << live.completed_action_error().value_or("");
    ASSERT_TRUE(r->completed_action());
    // The live ticks stopped right after the action's end, and the replay
    // covers the action's window.
    EXPECT_EQ(live.committed_tick(), r->completed_action()->end_tick);
    EXPECT_EQ(r->start_tick(), r->completed_action()->start_tick);
    EXPECT_EQ(r->end_tick(), r->completed_action()->end_tick);
    EXPECT_FALSE(live.action_qualified());
    EXPECT_EQ(r->caption(), "Action replay · live match frozen");

    m.play_out(*r);
    ASSERT_FALSE(r->open());
    EXPECT_EQ(r->caption(), kFinished);
    // Play goes on as the replay found it, unpaused.
    const std::uint64_t resumed = live.committed_tick();
    m.frame(0.5);
    EXPECT_FALSE(live.paused());
    EXPECT_GT(live.committed_tick(), resumed);
}

// The match ends while its replay is being prepared: the preparer is asked
// to stop and joined with its runtime, so no "kx-replay-prepare" thread is
// left behind.
TEST(ActionReplayRuntime, ARuntimeDroppedWhileItsReplayIsPreparedLeavesNoPreparer) {
    ShellMatch m;
    ActionReplayRuntime* r = m.start();
    ASSERT_NE(r, nullptr) << m.shell->setup_notice;
    runtime::NormalHotseatRuntime& live = *r->local_match()->runtime();
    for (int f = 0; f < 8000 && !r->open() && !live.core().state.turn.outcome; ++f) m.frame(0.04);
    ASSERT_TRUE(r->open()) << r->caption() << live.completed_action_error().value_or("");
    ASSERT_NE(r->preparation(), nullptr);
    const std::shared_ptr<ReplayPreparation::Shared> shared = r->preparation()->shared();
    const auto preparers = [] {
        return std::ranges::count(thread_names(), base::kernel_thread_name(kReplayThreadName));
    };
    // The preparer names itself once it runs; its rebuild takes far longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (preparers() == 0 && !shared->finished.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(shared->finished.load());
    EXPECT_EQ(preparers(), 1);

    m.shell->active_match.reset();
    EXPECT_TRUE(shared->cancel.load());
    EXPECT_TRUE(shared->finished.load());
    EXPECT_EQ(preparers(), 0);
}

TEST(ActionReplayRuntime, ARequestedActionReplaysOnItsOwnFromWhereItSettled) {
    ShellMatch m;
    ActionReplayRuntime* r = m.start();
    ASSERT_NE(r, nullptr) << m.shell->setup_notice;
    runtime::NormalHotseatRuntime& live = *r->local_match()->runtime();
    for (int f = 0; f < 400 && live.current_action_state() != 1; ++f) m.frame(0.04);
    ASSERT_EQ(live.current_action_state(), 1u);
    ASSERT_LT(live.committed_tick() - live.action_start_tick(), 1001u);

    // Only rules that switch requests on offer one.
    for (const std::optional<bool> rule : {std::optional<bool>{}, std::optional<bool>{false}}) {
        live.set_replay_rule(rule);
        EXPECT_FALSE(r->action_replay_status().request_available);
        EXPECT_EQ(r->action_replay_command(command::kRequest, false).error(), kNoEligibleAction);
        EXPECT_FALSE(live.replay_requested());
    }
    live.set_replay_rule(true);
    ASSERT_TRUE(r->action_replay_status().request_available);
    ASSERT_TRUE(r->action_replay_command(command::kRequest, false));
    EXPECT_EQ(r->caption(), "Replay requested for this action's settled boundary.");
    EXPECT_TRUE(r->action_replay_status().requested);

    // A requested action that ends with nothing captured is refused; asked
    // again each turn, the first one that hurts stops the live ticks at its
    // capture and opens its replay. No replay opens on its own here.
    live.set_replay_policy(runtime::ReplayPolicy{0, 250, 3, false});
    bool refused = false;
    for (int f = 0; f < 8000 && !r->open(); ++f) {
        m.frame(0.04);
        if (r->caption() == "Action replay could not start: " + std::string(kNoCompletedAction)) refused = true;
        if (!r->open() && r->action_replay_status().request_available && !live.replay_requested()) {
            ASSERT_TRUE(r->action_replay_command(command::kRequest, false));
        }
    }
    ASSERT_TRUE(r->open()) << r->caption();
    EXPECT_TRUE(refused);
    EXPECT_EQ(r->caption(), "Action replay · live match frozen");
    ASSERT_TRUE(r->completed_action());
    EXPECT_EQ(r->end_tick(), r->completed_action()->end_tick);
    EXPECT_EQ(live.committed_tick(), r->end_tick());
    EXPECT_FALSE(live.settled_start());
    desktop::ActionReplayStatus s = r->action_replay_status();
    EXPECT_FALSE(s.requested);
    EXPECT_FALSE(s.request_available);
    EXPECT_TRUE(s.preparing);
    EXPECT_EQ(r->input_context(), std::nullopt);

    // It plays to its end and the live match resumes paused, unchanged.
    const std::uint64_t frozen = live.committed_tick();
    const auto digest = testing::match_digest(live.core());
    m.play_out(*r);
    ASSERT_FALSE(r->open());
    EXPECT_EQ(r->caption(), kFinished);
    EXPECT_TRUE(live.paused());
    EXPECT_EQ(live.committed_tick(), frozen);
    EXPECT_EQ(testing::match_digest(live.core()), digest);
}

// A recording that takes commands but no snapshot.
class FullRecorder final : public runtime::ReplayRecorder {
public:
    std::expected<void, std::string> push_command(const runtime::AcceptedMatchCommand&) override { return {}; }
    std::expected<std::vector<std::uint8_t>, std::string> encode_snapshot(
        const runtime::NormalHotseatRuntime&) override {
        return std::vector<std::uint8_t>{1};
    }
    std::expected<void, std::string> push_snapshot(std::uint64_t, std::vector<std::uint8_t>) override {
        return std::unexpected(std::string("Replay snapshot count exceeds its limit."));
    }
    void retain_snapshots_from(std::uint64_t) override {}
};

TEST(ActionReplayRuntime, TheLiveRecordingsFailureIsTheStatusTextBeforeTheCaption) {
    ShellMatch m;
    m.recorder = [] { return std::make_unique<FullRecorder>(); };
    ActionReplayRuntime* r = m.start();
    ASSERT_NE(r, nullptr) << m.shell->setup_notice;
    runtime::NormalHotseatRuntime& live = *r->local_match()->runtime();
    EXPECT_EQ(r->action_replay_status().text, "");
    for (int f = 0; f < 400 && !live.replay_error(); ++f) m.frame(0.04);
    ASSERT_TRUE(live.replay_error());
    ASSERT_TRUE(r->action_replay_command(command::kReturn, false));
    EXPECT_EQ(r->caption(), kReturned);
    EXPECT_EQ(r->action_replay_status().text, "Replay snapshot count exceeds its limit.");
}

const hotseat_match::presentation::MatchPresentation& record_of(const runtime::NormalHotseatRuntime& rt) {
    return dynamic_cast<const runtime::PreparedPresentation&>(rt.drawn_presentation()).record();
}

// The fade the last drawn frame of `rt` applied to its palettes.
std::int32_t drawn_fade(const runtime::NormalHotseatRuntime& rt) { return record_of(rt).frame.last_palette_levels[0]; }

TEST(ActionReplayRuntime, TheFrozenSceneDarkensUnderItsCoverAndTheReplayComesOutFromUnderIt) {
    ShellMatch m;
    ActionReplayRuntime* r = m.start();
    ASSERT_NE(r, nullptr) << m.shell->setup_notice;
    runtime::NormalHotseatRuntime& live = *r->local_match()->runtime();
    for (int f = 0; f < 4000 && !r->completed_action() && !live.core().state.turn.outcome; ++f) m.frame(0.04);
    for (int f = 0; f < 50 && !r->action_replay_status().replay_available; ++f) m.frame(0.0);
    ASSERT_TRUE(r->action_replay_status().replay_available) << live.failure().value_or("");
    m.shell->shell.page = shell::ShellPage::Match;
    m.draw = true;
    m.frame(0.0);
    EXPECT_EQ(drawn_fade(live), 0);

    // The crowd in crowd mode at rest, the display at 144 Hz.
    live.crowd() = runtime::CrowdModel{};
    live.crowd().crowd_mode = 1;
    live.crowd().crowd_mode_level = 65536;
    const std::uint32_t outer = live.crowd_outer_counter();
    live.presentation().redraw_rate = 2;
    const std::uint64_t frozen = live.committed_tick();
    ASSERT_TRUE(r->action_replay_command(command::kOpen, false));

    // One frame of 40 ms is two steps: the cover rises by 2 × 1966 and the
    // frozen live scene is drawn that dark; the crowd is not frozen: its
    // excitement rises by 1638 a step, the heard level by 655 and the idle
    // swell counts the steps.
    m.frame(0.04);
    EXPECT_EQ(live.presentation().replay_transition_level, 3932);
    EXPECT_EQ(drawn_fade(live), 3932);
    EXPECT_EQ(live.crowd().crowd_excitement, 3276);
    EXPECT_EQ(live.crowd().crowd_level, 1310);
    EXPECT_EQ(live.crowd_outer_counter(), outer + 2);
    EXPECT_EQ(live.committed_tick(), frozen);

    // While preparing the page repaints once a display frame, once playing at the
    // replay's redraw rate (144 Hz).
    const ui::Duration delay = m.logic_frame(*r, 0.0);
    if (r->slot() == ActionReplayRuntime::Slot::Preparing) {
        EXPECT_EQ(delay, ui::kDisplayFrame);
    } else {
        EXPECT_EQ(delay, (ui::Duration{0, 6'944'444}));
    }
    const auto waited = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (r->slot() == ActionReplayRuntime::Slot::Preparing && std::chrono::steady_clock::now() < waited) {
        m.frame(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(r->slot(), ActionReplayRuntime::Slot::Playing) << r->caption();
    // Held paused: a completed action is only a few ticks long, and the
    // replay has to outlast the cover.
    ASSERT_TRUE(r->action_replay_command(command::kPause, true));
    runtime::NormalHotseatRuntime& shown = *r->replay_runtime();
    // The preparer drew its sprites from the live scene's: the same atlases.
    const auto& live_sprites = record_of(live).sprites;
    const auto& replay_sprites = record_of(shown).sprites;
    ASSERT_EQ(replay_sprites.size(), live_sprites.size());
    std::size_t shared = 0;
    for (std::size_t i = 0; i < live_sprites.size(); ++i) {
        ASSERT_EQ(replay_sprites[i].atlases.size(), live_sprites[i].atlases.size());
        for (std::size_t a = 0; a < live_sprites[i].atlases.size(); ++a) {
            EXPECT_EQ(replay_sprites[i].atlases[a].atlas, live_sprites[i].atlases[a].atlas);
            ++shared;
        }
    }
    EXPECT_GT(shared, 0u);
    EXPECT_EQ(m.logic_frame(*r, 0.0), (ui::Duration{0, 6'944'444}));

    // Covered, the replay shows, coming out from under the cover.
    for (int f = 0; f < 100 && live.presentation().replay_transition_phase != 3; ++f) m.frame(0.04);
    ASSERT_EQ(live.presentation().replay_transition_phase, 3);
    m.frame(0.04);
    const std::int32_t uncovering = live.presentation().replay_transition_level;
    EXPECT_GT(uncovering, 0);
    EXPECT_LT(uncovering, 65536);
    EXPECT_EQ(drawn_fade(shown), uncovering);

    // Returned before the cover is off, the rest of it lifts off the live match.
    ASSERT_TRUE(r->action_replay_command(command::kReturn, false));
    EXPECT_EQ(live.presentation().replay_transition_phase, 3);
    for (int f = 0; f < 40 && live.presentation().replay_transition_level != 0; ++f) m.frame(0.04);
    EXPECT_EQ(live.presentation().replay_transition_level, 0);
    EXPECT_EQ(live.presentation().replay_transition_phase, 0);
    m.frame(0.0);
    EXPECT_EQ(drawn_fade(live), 0);

    // A replay that ends in a frame asks that frame for no repaint.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!r->action_replay_status().replay_available && std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(r->action_replay_command(command::kOpen, false));
    ASSERT_TRUE(r->action_replay_command(command::kToEnd, false));
    ui::Duration last = ui::Duration::zero();
    for (int f = 0; f < 20000 && r->open(); ++f) {
        last = m.logic_frame(*r, 0.04);
        if (r->slot() == ActionReplayRuntime::Slot::Preparing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(r->open());
    EXPECT_EQ(r->caption(), kFinished);
    EXPECT_EQ(last, ui::Duration::seconds(60));  // nothing asked
}

TEST(ActionReplayRuntime, TheRequestRuleEndsAtAThousandTicksAndARefusedStartBecomesTheCaption) {
    ShellMatch m;
    ActionReplayRuntime* r = m.start(false);
    ASSERT_NE(r, nullptr) << m.shell->setup_notice;
    runtime::NormalHotseatRuntime& live = *r->local_match()->runtime();
    live.set_replay_rule(true);
    for (int f = 0; f < 400 && live.current_action_state() != 1; ++f) m.frame(0.04);
    ASSERT_EQ(live.current_action_state(), 1u);
    // No one plays: the turn runs on, tick by tick, to the rule's edge.
    const auto since = [&] { return live.committed_tick() - live.action_start_tick(); };
    while (since() < 1000 && live.current_action_state() == 1) ASSERT_TRUE(live.step_tick(false).value_or(false));
    ASSERT_EQ(live.current_action_state(), 1u);
    ASSERT_EQ(since(), 1000u);
    EXPECT_TRUE(r->action_replay_status().request_available);
    ASSERT_TRUE(live.step_tick(false).value_or(false));
    ASSERT_EQ(since(), 1001u);
    EXPECT_FALSE(r->action_replay_status().request_available);
    EXPECT_EQ(r->action_replay_command(command::kRequest, false).error(), kNoEligibleAction);
    EXPECT_FALSE(live.replay_requested());

    // The next turn's action is asked for. Where it settles no one was hit,
    // so no action was captured: the open is refused before any thread
    // starts, and the refusal becomes the caption.
    const std::uint64_t first_turn = live.action_start_tick();
    for (int f = 0; f < 20000 && (live.action_start_tick() == first_turn || live.current_action_state() != 1); ++f)
        m.frame(0.04);
    ASSERT_EQ(live.current_action_state(), 1u);
    ASSERT_TRUE(r->action_replay_command(command::kRequest, false));
    live.presentation().diagnostic = "a counter the test took away";
    for (int f = 0; f < 20000 && live.replay_requested(); ++f) m.frame(0.04);
    EXPECT_FALSE(live.replay_requested());
    EXPECT_EQ(r->caption(), "Action replay could not start: No completed action is recorded yet.");
    EXPECT_EQ(r->action_replay_status().text, r->caption());
    EXPECT_FALSE(r->open());
    EXPECT_EQ(r->preparation(), nullptr);
    EXPECT_FALSE(r->has_previous_preparation());
    EXPECT_FALSE(live.settled_start());
}

}  // namespace
}  // namespace kx::client::action_replay
