// The hotseat driver's own cost per logic pass: a match of two computer
// teams started through the launch road, then the same number of passes of
// one tick each (a 20 ms step of the match's clock) run either as a bare
// `logic` call of the runtime or through `hotseat_tick`, which adds the
// HUD check and the result query. The goal: the driver adds under 2 %.
#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/local_match.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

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

    std::optional<std::string> start() {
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
