// The setup fingerprint, which the job poll computes once a frame: on a fresh
// shell, and on one whose text fields are long (a 32-character seed, 512
// characters of notes, a 4096-byte folder path, 100 team slots); and the
// job poll each frame runs, idle and while a job runs.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client::desktop;

struct Fixture {
    kx::testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    Fixture() {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    }
};

void BM_SetupFingerprintDefault(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.shell->setup_fingerprint());
}
BENCHMARK(BM_SetupFingerprintDefault);

void BM_SetupFingerprintLongFields(benchmark::State& state) {
    Fixture f;
    auto& s = *f.shell;
    s.shell.seed_text = std::string(32, '9');
    s.shell.notes = std::string(512, 'n');
    s.data_folder_input = "/" + std::string(4095, 'd');
    s.resource_viewer.file_name = std::string(255, 'f');
    s.resource_viewer.archive_entry = std::string(255, 'e');
    for (std::uint64_t i = 0; i < 100; ++i) s.shell.state.draft.teams.push_back({std::nullopt, kx::app::TeamId{i + 1}});
    s.shell.state.draft.options = 1;
    s.shell.state.draft.weapons = 2;
    for (auto _ : state) benchmark::DoNotOptimize(s.setup_fingerprint());
}
BENCHMARK(BM_SetupFingerprintLongFields);

}  // namespace

namespace {

// One idle poll of the data jobs, as every frame runs it: the fingerprint
// compared with the running job's (none is running) and an empty poll.
void BM_PollDataJobsIdle(benchmark::State& state) {
    Fixture f;
    const kx::ui::Context ctx;
    f.shell->source_worker.request_fingerprint = f.shell->setup_fingerprint();
    for (auto _ : state) f.shell->poll_data_jobs(ctx);
}
BENCHMARK(BM_PollDataJobsIdle);

}  // namespace

namespace {

// A poll while a job runs: the fingerprint is computed and compared each time.
void BM_PollDataJobsWhileAJobRuns(benchmark::State& state) {
    Fixture f;
    const kx::ui::Context ctx;
    auto started = f.shell->source_worker.start_context([](const kx::client::source::JobContext& ctx) {
        while (!ctx.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::optional<kx::client::source::JobResult>(std::string("stopped"));
    });
    if (!started) {
        state.SkipWithError("the job did not start");
        return;
    }
    f.shell->source_worker.request_fingerprint = f.shell->setup_fingerprint();
    for (auto _ : state) f.shell->poll_data_jobs(ctx);
    f.shell->source_worker.cancel();
    while (!f.shell->source_worker.idle()) f.shell->poll_data_jobs(ctx);
}
BENCHMARK(BM_PollDataJobsWhileAJobRuns);

}  // namespace
