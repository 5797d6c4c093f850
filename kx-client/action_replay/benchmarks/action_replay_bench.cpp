// The action-replay runtime's frame cost: a frame of `logic` while a replay
// is being prepared, beside the same frame of the bare live match it wraps,
// and opening a replay of the sample match's first completed turn (which
// must start the preparation without rebuilding anything on this thread).
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <benchmark/benchmark.h>

#include "kx/assets/native.hpp"
#include "kx/client/action_replay/owner.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "hotseat_fixture.hpp"

namespace {

namespace preparation = kx::client::hotseat_match::preparation;
namespace runtime = kx::client::hotseat_match::runtime;
using kx::client::action_replay::ActionReplayRuntime;
using kx::client::action_replay::ThreadSpawner;

// Time moves only through advance(), so a run does not depend on how fast the machine is. The
// count is atomic because the clock is shared with the match builder, and now() may be read on
// another thread.
class FakeClock final : public runtime::MonotonicClock {
public:
    runtime::Instant now() const override { return runtime::Instant(std::chrono::nanoseconds(ns_.load())); }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

// The sample match of two computer teams on a fake clock, wrapped, its
// first turn played; the bodies of the preparer threads are held here.
struct Played {
    // Declared first and so destroyed last: the folder with the sample data outlives the match
    // opened from it.
    kx::testkit::TempDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::vector<std::function<void()>> bodies;
    std::unique_ptr<ActionReplayRuntime> wrapped;
    // Empty on success. start() can return before `wrapped` is set, so each benchmark checks this
    // before it touches the runtime.
    std::string error;

    Played() { start(); }
    void start() {
        preparation::Hotseat hotseat;
        for (auto& team : hotseat.records) team.cpu_word = 100;
        for (std::size_t t = 0; t < 2; ++t) hotseat.options.revivo_per_team[t] = 1;
        const auto root = dir.path() / "Davove2";
        if (!kx::testkit::write_sample_data(root)) return void(error = "sample");
        auto directory = kx::assets::NativeDirectory::open(root, kx::assets::kSourceWorkerLimits);
        if (!directory) return void(error = "folder");
        preparation::WorkerInputs in;
        in.shell = hotseat.shell();
        in.selection = hotseat.selection();
        in.options = hotseat.options;
        in.terrain_path = "Data/land.dat";
        in.sprite_archive_path = "Data/Gfx/Gfx.dir";
        in.fallback_seed = 5;
        in.default_friction = 96;
        in.directory = *directory;
        // The lambda copies the shared pointer rather than capturing `this`, so the builder keeps
        // the clock alive by itself, and the match reads the same clock that the loop below
        // advances.
        in.builder = std::make_shared<runtime::EngineRuntimeBuilder>([clock = clock] {
            runtime::RuntimeServices services;
            services.clock = clock;
            return services;
        });
        const preparation::MatchPreparationCache cache;
        auto job = cache.spawn(std::move(in));
        if (!job) return void(error = job.error());
        // The preparation runs in the background, so this polls until an outcome arrives; the
        // outcome is either an error or the built match.
        for (;;) {
            auto polled = job->poll();
            if (auto* outcome = std::get_if<preparation::PreparationOutcome>(&polled)) {
                if (!*outcome) return void(error = outcome->error());
                // Stores the body instead of starting a thread and reports success with an empty
                // handle, so an opened replay stays in preparation until run_bodies(). It captures
                // `this`, so a Played must stay at one address; played() sees to that with its
                // static object.
                const ThreadSpawner holding = [this](std::string, std::size_t, std::function<void()> body) {
                    bodies.push_back(std::move(body));
                    return std::expected<kx::base::NamedThread, std::string>{};
                };
                wrapped = std::make_unique<ActionReplayRuntime>(
                    std::make_unique<kx::client::desktop::LocalHotseatRuntime>(std::move((*outcome)->runtime)),
                    holding);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kx::ui::Context ctx;
        // No input is sent, since the computer teams play by themselves. The bound stops a match
        // that never completes a turn: 4000 frames of 40 ms are 160 seconds of fake time.
        for (int f = 0; f < 4000 && !wrapped->completed_action(); ++f) {
            clock->advance(std::chrono::milliseconds(40));
            wrapped->logic(ctx);
            wrapped->drain_commits();  // the ticks wait for their sound to be taken
        }
        if (!wrapped->completed_action()) error = "no completed turn";
    }
    // The held threads run: cancelled ones end at once.
    void run_bodies() {
        // Close the replay with removing(0) before calling this; a body that was not cancelled
        // would do its whole preparation here on the calling thread.
        for (auto& body : bodies) body();
        bodies.clear();
    }
};

// Built on the first call and shared by the three benchmarks, each of which calls it before its
// timed loop, so preparing the match and playing the first turn are not measured. Whatever one
// benchmark leaves behind is what the next one starts from.
Played& played() {
    static Played p;
    return p;
}

void BM_LiveMatchBareLogic(benchmark::State& state) {
    Played& p = played();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    // Goes past the wrapper, so the difference to BM_LogicWhilePreparing is what the wrapper and
    // an open preparation add. Neither loop advances the fake clock, so both measure frames
    // between which no match time passes.
    kx::client::desktop::HotseatRuntime& live = p.wrapped->live();
    kx::ui::Context ctx;
    for (auto _ : state) {
        live.logic(ctx);
        live.drain_commits();
    }
}

void BM_LogicWhilePreparing(benchmark::State& state) {
    Played& p = played();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    // Code 0 is command::kOpen. The preparer's body is only held, so no result can arrive and all
    // the timed frames fall within the preparation.
    if (auto opened = p.wrapped->action_replay_command(0, false); !opened)
        return state.SkipWithError(opened.error().c_str());
    kx::ui::Context ctx;
    for (auto _ : state) {
        p.wrapped->logic(ctx);
        p.wrapped->drain_commits();
    }
    (void)p.wrapped->removing(0);
    // Runs and drops the held body, so that no unfinished preparer is carried into the next
    // benchmark.
    p.run_bodies();
}

void BM_OpenReplay(benchmark::State& state) {
    Played& p = played();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    for (auto _ : state) {
        if (auto opened = p.wrapped->action_replay_command(0, false); !opened)
            return state.SkipWithError(opened.error().c_str());
        // Closing and letting the cancelled body end are not part of opening, so they are left out
        // of the time. They are needed in each round all the same, so that the next open starts
        // with no replay open.
        state.PauseTiming();
        (void)p.wrapped->removing(0);
        p.run_bodies();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_LiveMatchBareLogic);
BENCHMARK(BM_LogicWhilePreparing);
BENCHMARK(BM_OpenReplay)->Unit(benchmark::kMicrosecond);
