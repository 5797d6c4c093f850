// The main thread's share of the terrain family's changes, frame by frame:
// each frame is what the shell does while the change runs (the storage step,
// the adoption of a job's result and the texture it prepares). No frame should
// pass the 4 ms a frame leaves for this work. The worker's own jobs run
// between the frames and are not timed.
//
// Reported: `worst_frame_ms` (the slowest frame, averaged over the
// iterations), `max_frame_ms` (the slowest of all) and `frames`.
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_editor/family.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_work/family/family_restore.hpp"
#include "kx/client/terrain_work/family/family_retention.hpp"
#include "kx/client/terrain_work/family/family_variations.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/client/terrain_work/terrain_storage.hpp"
#include "kx/terrain/output.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;
using namespace kx::client::desktop;
namespace tg = terrain_generation;
namespace ui = kx::ui;
using Clock = std::chrono::steady_clock;

kx::terrain::MonoImage blank_mono(std::uint16_t w, std::uint16_t h) {
    return *kx::terrain::MonoImage::create(w, h,
                                           std::vector<std::uint8_t>(kx::terrain::MonoImage::stride_of(w) * h, 0x5a));
}

// A silhouette job's result as the generator gives it (a 160 x 58 silhouette
// and its colour preview), or with `complete` the centre's complete
// 1920 x 696 landscape with its preview.
std::shared_ptr<const tg::GeneratedTerrain> job_result(std::uint64_t id, bool complete) {
    static const auto landscape = std::make_shared<const std::vector<std::uint8_t>>(
        kx::testkit::write_landscape(kx::testkit::generated_landscape()));
    auto g = std::make_shared<tg::GeneratedTerrain>();
    g->request_id = id;
    const std::uint16_t w = complete ? 1920 : kThumbnailWidth, h = complete ? 696 : kThumbnailHeight;
    kx::terrain::Output out{{}, blank_mono(w, h), blank_mono(w, h), blank_mono(w, h), {}, {}, {}, 0, 0, 0, {}, {}, 0,
                            0};
    out.kind = complete ? kx::terrain::kKindLandscape : kThumbnailRender;
    if (complete) {
        out.shape = blank_mono(w, h);
        g->lnd = landscape;
    }
    g->output = std::make_shared<const kx::terrain::Output>(std::move(out));
    g->preview.picture = preview::Picture{std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0x7f), "", w, h};
    if (complete)  // as the worker leaves it
        g->preview_image = std::make_shared<const ui::ColorImage>(
            ui::ColorImage::from_rgba_unmultiplied({w, h}, g->preview.picture->pixels));
    g->identity.fill(static_cast<std::uint8_t>(id));
    return g;
}

// A shell in the terrain editor with a five-card family of full-size
// silhouettes; the worker's jobs are kept, never run.
struct RefreshShell {
    kx::testkit::TempDir dir;
    testing::Rig rig;
    std::shared_ptr<std::deque<std::function<void()>>> bodies = std::make_shared<std::deque<std::function<void()>>>();
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    std::vector<double> frames;  // milliseconds

    RefreshShell() {
        dir.mkdir("storage");
        for (const char* t : {"A", "B"}) dir.write(fmt::format("data/Data/LEVEL/{}/Level.dir", t), "x");
        for (const char* w : {"X", "Y"}) dir.write(fmt::format("data/Data/Water/{}/Water.dir", w), "x");
        ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.spawner = [b = bodies](std::function<void()> body) -> std::expected<void, std::string> {
            b->push_back(std::move(body));
            return {};
        };
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        std::int64_t clock = 1000;
        shell->frontend.demo.wall_clock = [clock]() mutable { return clock += 1000; };
        shell->data_directory =
            kx::assets::NativeDirectory::open(dir / "data", kx::assets::kSourceWorkerLimits).value();
        shell->data_folder = dir / "data";
        if (!shell->shell.enter(0) || !shell->shell.hotseat() ||
            !shell->shell.open_editor(kx::client::shell::EditorKind::Terrain))
            throw std::runtime_error("the terrain editor did not open");
        ChooserCard card;
        card.draft.settings = TerrainPanel::default_terrain_draft();
        ChooserCards cards;
        cards.folder_path = shell->data_folder;
        cards.cards.fill(card);
        for (ChooserCard& c : cards.cards)
            c.mask = std::make_shared<const kx::terrain::MonoImage>(blank_mono(1920, 696));
        shell->terrain.family = std::move(cards);
        shell->terrain.saved_terrain_requested = true;  // the saved terrain was read before the family page
    }
    TerrainJobs jobs() { return terrain_jobs(*shell); }
    template <typename Work>
    void frame(Work work) {
        const auto start = Clock::now();
        work();
        terrain_storage_action(jobs(), ctx);
        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The running job ends on the worker; the next frame drains its result.
    void result_frame(std::shared_ptr<const tg::GeneratedTerrain> g) {
        while (!bodies->empty()) {
            auto body = std::move(bodies->front());
            bodies->pop_front();
            body();
        }
        frame([&] {
            (void)shell->source_worker.poll();
            shell->apply_inspection(ctx, {source::SourcePoll::Kind::Finished,
                                          source::Inspection{source::inspection::TerrainGenerated{std::move(g)}}});
        });
    }
    std::uint64_t identity() const { return shell->terrain.pending.request.key.identity; }
};

void report(benchmark::State& state, double worst_sum, double worst, std::size_t frames) {
    const double n = static_cast<double>(state.iterations());
    state.counters["worst_frame_ms"] = n > 0 ? worst_sum / n : 0;
    state.counters["max_frame_ms"] = worst;
    state.counters["frames"] = static_cast<double>(frames);
}

template <typename Run>
void run_frames(benchmark::State& state, Run run) {
    double worst_sum = 0, worst = 0, total = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        RefreshShell s;
        run(state, s);
        const double slowest = *std::max_element(s.frames.begin(), s.frames.end());
        worst_sum += slowest;
        worst = std::max(worst, slowest);
        frames = s.frames.size();
        total = 0;
        for (double f : s.frames) total += f;
        state.SetIterationTime(total / 1000.0);
    }
    report(state, worst_sum, worst, frames);
}

// "Generate": the four outer silhouettes one frame each, the commit, then
// the storage step starting the family's save.
void BM_FamilyRefreshFrames(benchmark::State& state) {
    run_frames(state, [](benchmark::State& st, RefreshShell& s) {
        s.frame([&] { refresh_terrain_variations(s.jobs(), s.ctx); });
        for (int card = 0; card < 4; ++card) s.result_frame(job_result(s.identity(), false));
        s.frame([] {});
        if (s.shell->terrain.pending.kind != TerrainOperationKind::FamilySave)
            st.SkipWithError("no save after refresh");
    });
}
BENCHMARK(BM_FamilyRefreshFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// A type change: five silhouettes, then the complete centre adopted with its
// full-size preview texture, then the save.
void BM_FamilyTypeChangeFrames(benchmark::State& state) {
    run_frames(state, [](benchmark::State& st, RefreshShell& s) {
        s.frame([&] {
            if (!change_terrain_type(s.jobs(), s.ctx, 2)) st.SkipWithError("type change refused");
        });
        for (int card = 0; card < 5; ++card) s.result_frame(job_result(s.identity(), false));
        s.result_frame(job_result(s.identity(), true));
        s.frame([] {});
        if (s.shell->terrain.pending.kind != TerrainOperationKind::FamilySave)
            st.SkipWithError("no save after type change");
    });
}
BENCHMARK(BM_FamilyTypeChangeFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The restore's adoption frame: the prepared five 1920 x 696 chooser
// pictures checked against the file and installed as textures.
void BM_FamilyRestoreAdoptionFrame(benchmark::State& state) {
    terrain_editor::TerrainFamily record;
    for (std::size_t i = 0; i < 5; ++i) {
        record.cards[i].settings = TerrainPanel::default_terrain_draft();
        record.pictures[i] = terrain_editor::FamilyImage{1920, 696, blank_mono(1920, 696).bits()};
    }
    const std::optional<std::vector<std::uint8_t>> bytes = terrain_editor::terrain_family_encode(record).value();
    std::atomic<bool> cancelled{false};
    ui::Context ctx;
    double worst = 0, sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto slot = std::make_shared<TerrainPreparation>();
        if (!prepare_terrain_family(*bytes, cancelled, *slot)) state.SkipWithError("restore refused");
        bool changed = true;
        std::optional<ChooserCards> family;
        state.ResumeTiming();
        const auto start = Clock::now();
        auto installed = install_retained_family({std::nullopt, bytes, slot, ctx, changed, family});
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.PauseTiming();
        if (!installed || !*installed) state.SkipWithError("install refused");
        worst = std::max(worst, ms);
        sum += ms;
        family.reset();
        (void)ctx.take_textures_delta();
        state.ResumeTiming();
    }
    report(state, sum, worst, 1);
}
BENCHMARK(BM_FamilyRestoreAdoptionFrame)->Unit(benchmark::kMillisecond);

}  // namespace
