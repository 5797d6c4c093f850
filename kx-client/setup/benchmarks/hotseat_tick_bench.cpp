// The hotseat driver's own cost per logic pass: a match of two computer
// teams started through the launch road, then the same number of passes of
// one tick each (a 20 ms step of the match's clock) run either as a bare
// `logic` call of the runtime or through `hotseat_tick`, which adds the
// HUD check and the result query. The goal: the driver adds under 2 %.
// And the main thread's work per frame while the worker prepares that
// match: whole shell frames (input hook, logic with the driver's poll, the
// page), each under 4 ms, beside a frame of the same setup before Start;
// and the same for a mission started from the missions menu.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "end_to_end_match.hpp"

namespace {

namespace desktop = kx::client::desktop;
namespace rt = kx::client::hotseat_match::runtime;

class StepClock final : public rt::MonotonicClock {
public:
    rt::Instant now() const override { return rt::Instant(std::chrono::nanoseconds(ns_.load())); }
    void advance() { ns_ += 20'000'000; }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

struct StartedShell {
    kx::testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
    kx::ui::Context ctx;

    // The sample folder and a setup of two computer teams, not yet started.
    std::optional<std::string> open() {
        desktop::ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        const auto root = dir / "Davove2";
        if (auto written = kx::testkit::write_sample_data(root); !written) return written.error();
        auto directory = kx::assets::NativeDirectory::open(root, kx::assets::kSourceWorkerLimits);
        if (!directory) return std::string("the sample folder does not open");
        shell->data_directory = *directory;
        if (auto setup = kx::client::end_to_end::shell_setup_of(**directory, shell->shell); !setup)
            return setup.error();
        shell->match_options.revivo_per_team = {4, 4, 0, 0, 0, 0};
        shell->runtime_builder = std::make_shared<rt::EngineRuntimeBuilder>([c = clock] {
            rt::RuntimeServices services;
            services.clock = c;
            return services;
        });
        return std::nullopt;
    }

    // Started and taken over. The sample setup enters one seed, so every
    // start plays the same match.
    std::optional<std::string> start() {
        if (auto opened = open()) return opened;
        if (auto started = desktop::request_match_start(*shell); !started) return started.error();
        while (shell->match_preparation) {
            desktop::hotseat_tick(*shell, ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!shell->active_match) return shell->setup_notice;
        return std::nullopt;
    }
};

constexpr int kPasses = 1000;

void BM_BareLogicPass(benchmark::State& state) {
    StartedShell s;
    if (auto failed = s.start()) return state.SkipWithError(failed->c_str());
    desktop::HotseatRuntime& runtime = *s.shell->active_match->runtime;
    for (auto _ : state) {
        s.clock->advance();
        runtime.logic(s.ctx);
        runtime.drain_commits();
    }
}
BENCHMARK(BM_BareLogicPass)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

void BM_HotseatTickPass(benchmark::State& state) {
    StartedShell s;
    if (auto failed = s.start()) return state.SkipWithError(failed->c_str());
    for (auto _ : state) {
        s.clock->advance();
        desktop::hotseat_tick(*s.shell, s.ctx);
    }
    if (s.shell->active_match->end_handled) state.SkipWithError("the match ended within the passes");
}
BENCHMARK(BM_HotseatTickPass)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The driver's share measured on one match played twice: two shells start
// the same match (the sample setup's seed), and each pass steps both, one by a
// bare `logic` call and one through `hotseat_tick`, in alternating order,
// so that the machine's load falls on both alike. The counters give the
// mean of each and the driver's own work as a share of the bare pass.
void BM_DriverShareOfALogicPass(benchmark::State& state) {
    StartedShell bare, driven;
    for (StartedShell* s : {&bare, &driven})
        if (auto failed = s->start()) return state.SkipWithError(failed->c_str());
    desktop::HotseatRuntime& runtime = *bare.shell->active_match->runtime;
    using Clock = std::chrono::steady_clock;
    Clock::duration bare_time{}, tick_time{};
    bool bare_first = true;
    const auto bare_pass = [&] {
        const auto t = Clock::now();
        bare.clock->advance();
        runtime.logic(bare.ctx);
        runtime.drain_commits();
        bare_time += Clock::now() - t;
    };
    // The tick's own audio pump drains what the bare pass drops.
    const auto tick_pass = [&] {
        const auto t = Clock::now();
        driven.clock->advance();
        desktop::hotseat_tick(*driven.shell, driven.ctx);
        tick_time += Clock::now() - t;
    };
    for (auto _ : state) {
        if (bare_first) {
            bare_pass();
            tick_pass();
        } else {
            tick_pass();
            bare_pass();
        }
        bare_first = !bare_first;
    }
    if (driven.shell->active_match->end_handled) state.SkipWithError("the match ended within the passes");
    const auto passes = static_cast<double>(state.iterations());
    const double bare_us = std::chrono::duration<double, std::micro>(bare_time).count() / passes;
    const double tick_us = std::chrono::duration<double, std::micro>(tick_time).count() / passes;
    state.counters["bare_logic_us"] = bare_us;
    state.counters["hotseat_tick_us"] = tick_us;
    state.counters["driver_share_pct"] = 100.0 * (tick_us - bare_us) / bare_us;
}
BENCHMARK(BM_DriverShareOfALogicPass)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

// The part of the driver's pass that is the runtime's own HUD model.
void BM_HudOfTheRunningMatch(benchmark::State& state) {
    StartedShell s;
    if (auto failed = s.start()) return state.SkipWithError(failed->c_str());
    desktop::HotseatRuntime& runtime = *s.shell->active_match->runtime;
    for (auto _ : state) {
        s.clock->advance();
        runtime.logic(s.ctx);
        runtime.drain_commits();
        benchmark::DoNotOptimize(runtime.hud());
    }
}
BENCHMARK(BM_HudOfTheRunningMatch)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// What the pass checks instead: the HUD's check view.
void BM_HudCheckOfTheRunningMatch(benchmark::State& state) {
    StartedShell s;
    if (auto failed = s.start()) return state.SkipWithError(failed->c_str());
    auto& runtime = *desktop::local_match_of(s.shell->active_match->runtime.get());
    for (auto _ : state) {
        s.clock->advance();
        runtime.logic(s.ctx);
        runtime.drain_commits();
        rt::HudCheck view;
        benchmark::DoNotOptimize(runtime.hud_check(view));
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_HudCheckOfTheRunningMatch)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

const kx::ui::native::WindowState kWindow{nullptr, 1280, 800, false, false, false};

// One whole frame of the shell, as the window's loop runs it.
void shell_frame(desktop::DesktopShell& shell, kx::ui::Context& ctx) {
    kx::ui::RawInput raw;
    raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
    shell.raw_input_hook(ctx, raw);
    auto out = ctx.run_ui(
        std::move(raw), [&](const kx::ui::Context& c) { shell.logic(c, kWindow); },
        [&](kx::ui::Ui& u) { shell.ui(u, kWindow); });
    benchmark::DoNotOptimize(out.shapes.size());
    ctx.reuse_output(std::move(out));
}

double elapsed_ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Frames until the load jobs the first frames start (such as the default
// weapons) have ended, as Start waits for them; false after ten seconds.
bool settle(StartedShell& s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < 10 || !s.shell->source_worker.idle() || s.shell->data_job_running; ++i) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        shell_frame(*s.shell, s.ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The anchor: a frame of the same setup with nothing running.
void BM_SetupFrameBeforeStart(benchmark::State& state) {
    StartedShell s;
    if (auto failed = s.open()) return state.SkipWithError(failed->c_str());
    if (!settle(s)) return state.SkipWithError("the shell's load jobs did not end");
    for (auto _ : state) shell_frame(*s.shell, s.ctx);
}
BENCHMARK(BM_SetupFrameBeforeStart)->Unit(benchmark::kMicrosecond);

// Each iteration is one preparation: the frame that presses Start (the
// request and its frame), every frame while the worker runs, paced at
// about 60 a second, and the frame that takes the prepared match over.
// The iteration's time is the main thread's work only; the counters give
// the worst frame while preparing, the start and hand-over frames, and the
// number of frames the preparation lasted.
void BM_FramesWhileTheWorkerPrepares(benchmark::State& state) {
    double worst = 0.0, start_frame = 0.0, handover = 0.0, frames = 0.0;
    for (auto _ : state) {
        StartedShell s;
        if (auto failed = s.open()) return state.SkipWithError(failed->c_str());
        if (!settle(s)) return state.SkipWithError("the shell's load jobs did not end");
        double work = 0.0;
        auto t = std::chrono::steady_clock::now();
        if (auto started = desktop::request_match_start(*s.shell); !started)
            return state.SkipWithError(started.error().c_str());
        shell_frame(*s.shell, s.ctx);
        const double first = elapsed_ms(t);
        start_frame = std::max(start_frame, first);
        work += first;
        std::size_t n = 0;
        while (s.shell->match_preparation) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            t = std::chrono::steady_clock::now();
            shell_frame(*s.shell, s.ctx);
            const double ms = elapsed_ms(t);
            work += ms;
            if (s.shell->match_preparation) {
                worst = std::max(worst, ms);
                ++n;
            } else {
                handover = std::max(handover, ms);
            }
        }
        if (!s.shell->active_match) return state.SkipWithError(s.shell->setup_notice.c_str());
        frames = std::max(frames, static_cast<double>(n));
        state.SetIterationTime(work / 1000.0);
    }
    state.counters["worst_preparing_frame_ms"] = worst;
    state.counters["start_frame_ms"] = start_frame;
    state.counters["handover_frame_ms"] = handover;
    state.counters["preparing_frames"] = frames;
}
BENCHMARK(BM_FramesWhileTheWorkerPrepares)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same frames for a mission's start: the missions menu on screen with
// mission 1 of the sample prepared and the player's own team handed over;
// each iteration presses Start (the start and its frame), then runs every
// frame while the mission's match is prepared and the frame that installs
// it. The counters are those of the ordinary start's measurement.
void BM_FramesWhileTheWorkerPreparesAMission(benchmark::State& state) {
    double worst = 0.0, start_frame = 0.0, handover = 0.0, frames = 0.0;
    const std::vector<std::uint8_t> hero =
        kx::testkit::write_team_record({"Hero", "", {"A", "B", "C", "D", "E", "F", "G", "H"}, 0, 0});
    for (auto _ : state) {
        StartedShell s;
        if (auto failed = s.open()) return state.SkipWithError(failed->c_str());
        if (!settle(s)) return state.SkipWithError("the shell's load jobs did not end");
        desktop::DesktopShell& shell = *s.shell;
        if (auto opened = shell.selected_mission_team(hero); !opened) return state.SkipWithError(opened.error().c_str());
        shell.menu.stack = {kx::client::menu::Screen::Hub, kx::client::menu::Screen::Missions};
        if (!settle(s) || !shell.missions.loaded) return state.SkipWithError("the missions menu did not load");
        shell.mission_state.selected = 1;
        if (auto asked = shell.request_mission_preparation(); !asked) return state.SkipWithError(asked.error().c_str());
        if (!settle(s) || !shell.mission_state.prepared) return state.SkipWithError(shell.mission_notice.c_str());
        double work = 0.0;
        auto t = std::chrono::steady_clock::now();
        if (auto started = shell.start_prepared_mission(); !started)
            return state.SkipWithError(started.error().c_str());
        shell_frame(shell, s.ctx);
        const double first = elapsed_ms(t);
        start_frame = std::max(start_frame, first);
        work += first;
        std::size_t n = 0;
        while (shell.match_preparation) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            t = std::chrono::steady_clock::now();
            shell_frame(shell, s.ctx);
            const double ms = elapsed_ms(t);
            work += ms;
            if (shell.match_preparation) {
                worst = std::max(worst, ms);
                ++n;
            } else {
                handover = std::max(handover, ms);
            }
        }
        if (!shell.active_match || shell.shell.page != kx::client::shell::ShellPage::Match)
            return state.SkipWithError(shell.mission_notice.c_str());
        frames = std::max(frames, static_cast<double>(n));
        state.SetIterationTime(work / 1000.0);
    }
    state.counters["worst_preparing_frame_ms"] = worst;
    state.counters["start_frame_ms"] = start_frame;
    state.counters["handover_frame_ms"] = handover;
    state.counters["preparing_frames"] = frames;
}
BENCHMARK(BM_FramesWhileTheWorkerPreparesAMission)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
