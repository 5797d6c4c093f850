// One logic pass of the local runtime over twelve idle ticks, beside the
// engine work it runs: twelve bare `tick_match` calls, and twelve ticks with
// the environment event the runtime applies as each tick's presentation
// step. The difference between the pass and the engine work is the
// runtime's own per-tick cost; the same pass writing the replay log shows
// what recording adds. Also the sample match's presentation
// preparation, cold and over a reused sprite list, beside a memcpy of its
// atlas bytes, the per-tick motion capture, and one match frame with and
// without a palette change beside an idle toolkit frame.
#include <chrono>
#include <cstring>
#include <map>

#include <benchmark/benchmark.h>

#include "kx/assets/preparation_reads.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_event.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/ui/widgets/label.hpp"

#include "hotseat_fixture.hpp"
#include "sample_folder.hpp"

namespace {

namespace hm = kx::client::hotseat_match;
using namespace std::chrono_literals;

// Ticks per pass, and passes per run: every benchmark walks the same 3,000
// ticks of the sample match, so each sees the same states.
constexpr int kTicks = 12;
constexpr int kPasses = 250;

std::shared_ptr<const hm::preparation::PreparedHotseatStart> sample_start() {
    static const auto start = [] {
        hm::preparation::Hotseat hotseat;
        hm::resources::SampleFolder folder;
        kx::assets::PreparationReads reads{std::shared_ptr<const kx::assets::AssetSource>(&folder, [](const auto*) {})};
        const auto shell = hotseat.shell();
        const auto selection = hotseat.selection();
        auto prepared = hm::preparation::prepare_match_world(
            {shell, selection, reads, hm::resources::kSampleLand, hm::resources::kSampleGfx, std::nullopt,
             hotseat.options, 0, std::nullopt, 96},
            std::nullopt);
        return std::make_shared<const hm::preparation::PreparedHotseatStart>(std::move(prepared.value()));
    }();
    return start;
}

class StepClock final : public hm::runtime::MonotonicClock {
public:
    hm::runtime::Instant now() const override { return hm::runtime::Instant(ns); }
    std::chrono::nanoseconds ns{1s};
};

void BM_BareTickMatch(benchmark::State& state) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    for (auto _ : state)
        for (int t = 0; t < kTicks; ++t)
            benchmark::DoNotOptimize(hm::engine::tick_match(match.core(), {}, 0, match.phases()));
    state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(BM_BareTickMatch)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

void BM_TickMatchWithEnvironmentEvent(benchmark::State& state) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    for (auto _ : state)
        for (int t = 0; t < kTicks; ++t) {
            benchmark::DoNotOptimize(hm::engine::environment_base_event(match.core(), hm::engine::EnvironmentInputs{}));
            benchmark::DoNotOptimize(hm::engine::tick_match(match.core(), {}, 0, match.phases()));
        }
    state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(BM_TickMatchWithEnvironmentEvent)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

// With `recorded`, the replay log is written as the match runs: every
// accepted command, and a snapshot every 50 ticks.
void logic_passes(benchmark::State& state, bool recorded) {
    auto clock = std::make_shared<StepClock>();
    auto match = std::make_unique<hm::preparation::EngineMatchRuntime>(sample_start());
    hm::runtime::RuntimeServices services;
    services.clock = clock;
    if (recorded) services.recorder = hm::runtime::LogRecorder::create(*match).value();
    auto runtime =
        hm::runtime::NormalHotseatRuntime::new_reusing(std::move(match), sample_start()->resources, std::move(services))
            .value();
    kx::ui::Context ctx;
    for (auto _ : state) {
        clock->ns += kTicks * 20ms;
        runtime->logic(ctx);
    }
    if (runtime->failure()) state.SkipWithError(runtime->failure()->c_str());
    if (runtime->core().actors->tick_counter() != std::uint64_t{kTicks} * kPasses)
        state.SkipWithError("a pass ran other than twelve ticks");
    if (const auto* log = dynamic_cast<const hm::runtime::LogRecorder*>(runtime->recorder())) {
        state.counters["snapshots"] = static_cast<double>(log->snapshots_encoded());
        state.counters["snapshots_kept"] = static_cast<double>(log->log().snapshots.size());
        state.counters["snapshot_bytes"] = static_cast<double>(log->log().snapshots.back().bytes.size());
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
}
void BM_RuntimeLogicPass(benchmark::State& state) { logic_passes(state, false); }
BENCHMARK(BM_RuntimeLogicPass)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);
void BM_RuntimeLogicPassRecording(benchmark::State& state) { logic_passes(state, true); }
BENCHMARK(BM_RuntimeLogicPassRecording)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

// The pair in one loop: each iteration times a pass of a runtime writing the
// replay log, then a pass of one without it, both walking the same ticks
// from the same start, so both see the same machine. The counters are the
// mean microseconds of each and what recording adds, in per cent, of the
// wall time and of the frame thread's processor time.
void BM_RecordingAgainstTheBarePass(benchmark::State& state) {
    auto clock = std::make_shared<StepClock>();
    const auto make = [&](bool recorded) {
        auto match = std::make_unique<hm::preparation::EngineMatchRuntime>(sample_start());
        hm::runtime::RuntimeServices services;
        services.clock = clock;
        if (recorded) services.recorder = hm::runtime::LogRecorder::create(*match).value();
        return hm::runtime::NormalHotseatRuntime::new_reusing(std::move(match), sample_start()->resources,
                                                              std::move(services))
            .value();
    };
    auto recording = make(true);
    auto bare = make(false);
    kx::ui::Context ctx;
    kx::testkit::ThreadTime with, without;
    const auto recorded_pass = [&] { recording->logic(ctx); };
    const auto bare_pass = [&] { bare->logic(ctx); };
    for (auto _ : state) {
        clock->ns += kTicks * 20ms;
        with.add(recorded_pass);
        without.add(bare_pass);
    }
    for (const auto* rt : {recording.get(), bare.get()}) {
        if (rt->failure()) state.SkipWithError(rt->failure()->c_str());
        if (rt->core().actors->tick_counter() != std::uint64_t{kTicks} * kPasses)
            state.SkipWithError("a pass ran other than twelve ticks");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["recording_us"] = with.wall / n * 1e6;
    state.counters["bare_us"] = without.wall / n * 1e6;
    state.counters["added_percent"] = (with.wall / without.wall - 1.0) * 100.0;
    // The frame thread's own processor time: the log's worker, where it
    // shares the processor, is not counted on either side.
    state.counters["added_cpu_percent"] = (with.cpu / without.cpu - 1.0) * 100.0;
}
BENCHMARK(BM_RecordingAgainstTheBarePass)->Iterations(kPasses)->Unit(benchmark::kMicrosecond);

std::size_t atlas_bytes(const std::vector<hm::presentation::sprites::Sprite>& sprites) {
    std::size_t total = 0;
    for (const auto& s : sprites)
        for (const auto& a : s.atlases) total += a.atlas->pixels.size();
    return total;
}

void BM_PreparePresentationCold(benchmark::State& state) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    for (auto _ : state) {
        auto p = hm::presentation::prepare_match_presentation(match.core(), sample_start()->resources);
        if (!p) state.SkipWithError(p.error().c_str());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PreparePresentationCold)->Unit(benchmark::kMillisecond);

void BM_PreparePresentationReused(benchmark::State& state) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    const auto first = hm::presentation::prepare_match_presentation(match.core(), sample_start()->resources).value();
    const auto reused = hm::presentation::release_scene_textures(first.sprites);
    for (auto _ : state) {
        auto p = hm::presentation::prepare_match_presentation(match.core(), sample_start()->resources, &reused);
        if (!p) state.SkipWithError(p.error().c_str());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PreparePresentationReused)->Unit(benchmark::kMillisecond);

// The anchor: copying the bytes of the sample match's atlases once.
void BM_MemcpyAtlasBytes(benchmark::State& state) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    const auto first = hm::presentation::prepare_match_presentation(match.core(), sample_start()->resources).value();
    const std::vector<std::uint8_t> from(atlas_bytes(first.sprites), 7);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}
BENCHMARK(BM_MemcpyAtlasBytes)->Unit(benchmark::kMillisecond);

void BM_CaptureMotion(benchmark::State& state) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    hm::presentation::transforms::MotionState motion;
    hm::presentation::transforms::capture_motion(motion, match.core(), true);
    for (auto _ : state) {
        hm::presentation::transforms::capture_motion(motion, match.core(), false);
        benchmark::DoNotOptimize(motion.records.data());
    }
}
BENCHMARK(BM_CaptureMotion)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The part of a preparation that is built anew even over a reused list.
void BM_PrepareThemeScene(benchmark::State& state) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    for (auto _ : state) {
        auto scene = hm::presentation::prepare_theme_scene(*sample_start()->resources.theme_scene,
                                                           hm::presentation::theme_scene_inputs(match.core()));
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_PrepareThemeScene)->Unit(benchmark::kMillisecond);

}  // namespace

// One match frame of the sample match on the processor (the GPU upload is
// the renderer's), with the palette levels unchanged and with the fade
// changing every frame, beside an idle toolkit frame of one label.
void present_frames(benchmark::State& state, bool changing) {
    hm::preparation::EngineMatchRuntime match(sample_start());
    auto p = hm::presentation::prepare_match_presentation(match.core(), sample_start()->resources).value();
    kx::ui::Context ctx;
    const hm::engine::TurnStatus status = hm::engine::observe_turn_status(match.core());
    hm::presentation::MatchFrameInputs inputs;
    const auto frame = [&] {
        kx::ui::RawInput raw;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        std::string failure;
        ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            auto out = hm::presentation::present_match_frame(p, u, match.core(), status, inputs);
            if (!out) failure = out.error();
        });
        return failure;
    };
    frame();  // the first frame makes the textures
    std::int32_t fade = 0;
    for (auto _ : state) {
        if (changing) inputs.fade_value = fade = fade == 0 ? 32768 : 0;
        if (auto failure = frame(); !failure.empty()) state.SkipWithError(failure.c_str());
    }
}
void BM_PresentMatchFrameUnchangedLevels(benchmark::State& state) { present_frames(state, false); }
BENCHMARK(BM_PresentMatchFrameUnchangedLevels)->Unit(benchmark::kMicrosecond);
void BM_PresentMatchFrameChangedLevels(benchmark::State& state) { present_frames(state, true); }
BENCHMARK(BM_PresentMatchFrameChangedLevels)->Unit(benchmark::kMicrosecond);

// The anchor: an idle frame of the toolkit with one label.
void BM_IdleToolkitFrame(benchmark::State& state) {
    kx::ui::Context ctx;
    for (auto _ : state) {
        auto out = ctx.run_ui({}, [&](kx::ui::Ui& u) { kx::ui::Label(kx::ui::WidgetText("Idle")).ui(u); });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_IdleToolkitFrame)->Unit(benchmark::kMicrosecond);

namespace {

// The HUD model and one environment base step of the sample match in its
// first turn (a sample frame's match-side work), beside a copy of the 48
// actor slots.
std::unique_ptr<hm::runtime::NormalHotseatRuntime> runtime_in_turn() {
    hm::runtime::RuntimeServices services;
    services.clock = std::make_shared<StepClock>();
    auto runtime = hm::runtime::NormalHotseatRuntime::new_reusing(
                       std::make_unique<hm::preparation::EngineMatchRuntime>(sample_start()), sample_start()->resources,
                       std::move(services))
                       .value();
    for (int i = 0; i < 3000 && !(runtime->core().state.turn.phase == 1 && runtime->core().state.turn.active()); ++i)
        if (!runtime->step_tick(false)) break;
    return runtime;
}

void BM_HudAndEnvironmentStep(benchmark::State& state) {
    auto runtime = runtime_in_turn();
    hm::runtime::EnvironmentBaseState environment;
    for (auto _ : state) {
        auto stepped = hm::runtime::environment_base_step(environment, runtime->presentation(), runtime->core(), true,
                                                          std::nullopt);
        if (!stepped) state.SkipWithError(stepped.error().c_str());
        benchmark::DoNotOptimize(runtime->hud());
    }
}
BENCHMARK(BM_HudAndEnvironmentStep)->Unit(benchmark::kMicrosecond);

// The anchor: the 48 actor slots copied once.
void BM_CopyActorSlots(benchmark::State& state) {
    auto runtime = runtime_in_turn();
    auto copy = std::make_unique<kx::sim::ActorTable>();
    for (auto _ : state) {
        hm::engine::copy_actor_table(*runtime->core().actors, *copy);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyActorSlots)->Unit(benchmark::kMicrosecond);

// The sample match's first 1,000 ticks, and its first ten minutes (30,000
// ticks), re-simulated from their recorded log (the recorded commands
// admitted again and every recorded snapshot checked), beside the same ticks
// stepped bare over the same commands; counted in ticks a second too.
constexpr std::uint64_t kReplayTicks = 1'000;
constexpr std::uint64_t kTenMinutes = 30'000;

const kx::replay::ReplayLog& recorded_sample_log(std::uint64_t ticks) {
    static std::map<std::uint64_t, kx::replay::ReplayLog> logs;
    auto [at, fresh] = logs.try_emplace(ticks);
    if (!fresh) return at->second;
    auto match = std::make_unique<hm::preparation::EngineMatchRuntime>(sample_start());
    hm::runtime::RuntimeServices services;
    services.clock = std::make_shared<StepClock>();
    services.recorder = hm::runtime::LogRecorder::create(*match).value();
    auto rt =
        hm::runtime::NormalHotseatRuntime::new_reusing(std::move(match), sample_start()->resources, std::move(services))
            .value();
    for (std::uint64_t t = 0; t < ticks; ++t) (void)rt->step_tick(false);
    // The log keeps the snapshots of the turn the run ended in.
    at->second = static_cast<const hm::runtime::LogRecorder*>(rt->recorder())->log();
    return at->second;
}

std::unique_ptr<hm::runtime::NormalHotseatRuntime> fresh_runtime() {
    hm::runtime::RuntimeServices services;
    services.clock = std::make_shared<StepClock>();
    return hm::runtime::NormalHotseatRuntime::new_reusing(
               std::make_unique<hm::preparation::EngineMatchRuntime>(sample_start()), sample_start()->resources,
               std::move(services))
        .value();
}

void count_ticks(benchmark::State& state, std::uint64_t ticks) {
    state.counters["ticks_per_second"] = benchmark::Counter(
        static_cast<double>(ticks) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReplayReSimulation(benchmark::State& state) {
    const kx::replay::ReplayLog& log = recorded_sample_log(static_cast<std::uint64_t>(state.range(0)));
    std::uint64_t final_tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto execution = hm::runtime::check_replay_identity(fresh_runtime(), log).value();
        final_tick = execution.final_tick;
        state.ResumeTiming();
        while (execution.running())
            if (!hm::runtime::run_replay_range(execution, execution.final_tick)) break;
        if (!execution.matched) state.SkipWithError("the re-simulation did not match");
    }
    count_ticks(state, final_tick);
}
BENCHMARK(BM_ReplayReSimulation)->Arg(kReplayTicks)->Arg(kTenMinutes)->Unit(benchmark::kMillisecond);

void BM_BareStepTickOverTheSameCommands(benchmark::State& state) {
    const kx::replay::ReplayLog& log = recorded_sample_log(static_cast<std::uint64_t>(state.range(0)));
    const std::uint64_t last = log.snapshots.back().tick;
    for (auto _ : state) {
        state.PauseTiming();
        auto rt = fresh_runtime();
        state.ResumeTiming();
        std::size_t next = 0;
        for (std::uint64_t t = 0; t < last; ++t) {
            while (next < log.commands.size() && log.commands[next].tick == t)
                (void)hm::runtime::admit_replay_input(*rt, log.commands[next++]);
            (void)rt->step_tick(false);
        }
        benchmark::DoNotOptimize(rt->committed_tick());
    }
    count_ticks(state, last);
}
BENCHMARK(BM_BareStepTickOverTheSameCommands)->Arg(kReplayTicks)->Arg(kTenMinutes)->Unit(benchmark::kMillisecond);

// An action-replay anchor of the running sample match beside a memcpy of the
// bytes its copy holds: the actor table and the terrain's planes.
void BM_CaptureActionReplayAnchor(benchmark::State& state) {
    auto rt = fresh_runtime();
    for (int t = 0; t < 200; ++t) (void)rt->step_tick(false);
    for (auto _ : state) {
        auto anchor = rt->capture_action_replay_anchor();
        if (!anchor) state.SkipWithError(anchor.error().c_str());
        benchmark::DoNotOptimize(anchor);
    }
}
BENCHMARK(BM_CaptureActionReplayAnchor)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheAnchorsBytes(benchmark::State& state) {
    auto rt = fresh_runtime();
    const hm::engine::TerrainPlanes& planes = rt->core().terrain;
    const std::size_t bytes =
        sizeof(kx::sim::ActorTable) + planes.mask_bits.size() + planes.indexed.size() + planes.material.size();
    std::vector<std::uint8_t> from(bytes, 1);
    for (auto _ : state) {
        std::vector<std::uint8_t> to(bytes);
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_MemcpyOfTheAnchorsBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
