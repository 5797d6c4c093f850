// The preparation worker over the sample folder on disk: a cold run and a
// cache hit that reads nothing, another folder instance, files that change
// before or during a run, cancelling, an abandoned cache, and a poll that
// never waits.
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "engine_match_builder.hpp"
#include "hotseat_fixture.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

struct Runtime final : PreparedRuntime {
    int wrapped = 0;
};
struct Layers final : SceneLayers {};

// Builds a stand-in runtime and records what it was handed.
struct RecordingBuilder final : RuntimeBuilder {
    std::vector<std::shared_ptr<const SceneLayers>> reused;
    std::shared_ptr<const SceneLayers> layers = std::make_shared<Layers>();
    std::function<void()> during_build;
    [[nodiscard]] std::expected<std::unique_ptr<PreparedRuntime>, std::string> build(
        const WorkerInputs&, const PreparedHotseatStart& start, std::shared_ptr<const SceneLayers> reusable) override {
        reused.push_back(reusable);
        if (during_build) during_build();
        if (start.setup.teams.empty()) return std::unexpected(std::string("no teams"));
        return std::make_unique<Runtime>();
    }
    std::shared_ptr<const SceneLayers> scene_layers(PreparedRuntime&) override { return layers; }
    std::unique_ptr<PreparedRuntime> wrap(std::unique_ptr<PreparedRuntime> runtime) override {
        static_cast<Runtime&>(*runtime).wrapped++;
        return runtime;
    }
};

// The folder as the worker reads it, counting every read that reaches it.
struct CountingSource final : assets::AssetSource {
    explicit CountingSource(std::shared_ptr<const assets::NativeDirectory> d) : directory(std::move(d)) {}
    std::shared_ptr<const assets::NativeDirectory> directory;
    mutable std::atomic<int> reads{0};
    std::function<void(std::string_view)> on_read;
    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        ++reads;
        if (on_read) on_read(path);
        return directory->read(path);
    }
};

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path() / "Davove2";
        ASSERT_TRUE(testkit::write_sample_data(root).has_value());
        reopen();
    }
    void reopen() {
        auto d = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        ASSERT_TRUE(d.has_value());
        directory = *d;
        source = std::make_shared<CountingSource>(directory);
    }
    WorkerInputs inputs() {
        WorkerInputs in;
        in.shell = hotseat.shell();
        in.selection = hotseat.selection();
        in.options = hotseat.options;
        in.terrain_path = "Data/land.dat";
        in.sprite_archive_path = "Data/Gfx/Gfx.dir";
        in.directory = directory;
        in.source = source;
        in.fallback_seed = 5;
        in.default_friction = 96;
        in.builder = builder;
        return in;
    }
    [[nodiscard]] PreparationOutcome run(WorkerInputs in, PreparationJob* kept = nullptr) {
        auto job = cache.spawn(std::move(in));
        EXPECT_TRUE(job.has_value());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            auto polled = job->poll();
            if (auto* outcome = std::get_if<PreparationOutcome>(&polled)) {
                if (kept) *kept = std::move(*job);
                return std::move(*outcome);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::unexpected(std::string("timed out"));
    }

    testkit::TempDir temp;
    std::filesystem::path root;
    std::shared_ptr<const assets::NativeDirectory> directory;
    std::shared_ptr<CountingSource> source;
    std::shared_ptr<RecordingBuilder> builder = std::make_shared<RecordingBuilder>();
    Hotseat hotseat;
    MatchPreparationCache cache;
};

// The program's own path: the worker prepares the sample folder's two teams,
// the engine's match begins from the prepared start and plays its ticks.
TEST_F(Worker, TheEngineRuntimeBeginsAndTicksATwoTeamMatch) {
    WorkerInputs in = inputs();
    in.builder = std::make_shared<EngineMatchBuilder>();
    auto launched = run(std::move(in));
    ASSERT_TRUE(launched.has_value()) << launched.error();
    auto& runtime = dynamic_cast<EngineMatchRuntime&>(*launched->runtime);
    const engine::MatchCore& core = runtime.core();
    EXPECT_EQ(core.team_count, 2);
    ASSERT_EQ(core.teams.size(), 2u);
    EXPECT_EQ(core.teams[0].team_number, 1);
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
        const bool placed = slot == 0 || slot == 1 || slot == 8 || slot == 9;
        EXPECT_EQ(!core.actors->slots[slot].empty(), placed) << slot;
        if (!placed) continue;
        // Dropped onto the sample's hills, above the water.
        const auto y = static_cast<std::int32_t>(core.actors->slots[slot].movement.words[sim::KelboMovementWords::kY]);
        EXPECT_LT(y, 690 << 16) << slot;
    }
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const PreparedHotseatStart>>(runtime.replay_preparation));
    // The default scheme's mines lie on the keys the revivo left.
    EXPECT_FALSE(core.state.projectiles.empty());
    EXPECT_EQ(core.state.projectiles.size(), runtime.start().placed.projectiles.size());
    EXPECT_NE(runtime.phases().projectile_footprints().projectile, nullptr);
    // Each team starts with its stock of every weapon of the list, by its
    // place in the list.
    const auto& weapons = runtime.start().setup.weapons;
    for (std::size_t p = 0; p < weapons.size(); ++p)
        EXPECT_EQ(core.controls.teams[1].stock[p], static_cast<std::int8_t>(weapons[p].ammo[1])) << p;

    const std::uint64_t before = core.actors->tick_counter();
    for (int tick = 0; tick < 500 && !runtime.over(); ++tick) {
        auto outcome = runtime.tick();
        ASSERT_TRUE(outcome.has_value()) << tick << ": " << outcome.error();
    }
    EXPECT_GT(core.actors->tick_counter(), before);
    EXPECT_NE(core.state.turn.phase, 0);
}

// The environment base event runs beside every tick with the plain inputs
// the runtime is handed: an emission becomes a scene child at the waterline,
// and a tick without one emits nothing.
TEST_F(Worker, TheEnvironmentEventRunsBesideEachTick) {
    WorkerInputs in = inputs();
    in.builder = std::make_shared<EngineMatchBuilder>();
    auto launched = run(std::move(in));
    ASSERT_TRUE(launched.has_value()) << launched.error();
    auto& runtime = dynamic_cast<EngineMatchRuntime&>(*launched->runtime);
    const engine::MatchCore& core = runtime.core();
    const auto emitted = [&] {
        std::size_t n = 0;
        for (const engine::SceneChild& c : core.state.environment.scene_tasks.children)
            n += c.state != 255 && c.emission[0] == (300 << 16) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(runtime.tick().has_value());
    EXPECT_EQ(emitted(), 0u);
    engine::EnvironmentInputs environment;
    environment.emission = engine::EmissionRequest{1, 300 << 16, 0, 0};
    const std::uint64_t before = core.actors->tick_counter();
    auto outcome = runtime.tick({}, 0, environment);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(core.actors->tick_counter(), before + 1);
    EXPECT_EQ(emitted(), 1u);
    const auto waterline = static_cast<std::int32_t>(core.actors->shared[sim::shared_word::kWaterline]);
    for (const engine::SceneChild& c : core.state.environment.scene_tasks.children) {
        if (c.state != 255 && c.emission[0] == (300 << 16)) {
            EXPECT_EQ(c.emission[1], waterline << 16);
        }
    }
}

TEST_F(Worker, ASecondStartIsACacheHitThatReadsNothing) {
    const auto cold = run(inputs());
    ASSERT_TRUE(cold.has_value()) << cold.error();
    EXPECT_EQ(static_cast<Runtime&>(*cold->runtime).wrapped, 1);
    EXPECT_EQ(cold->identity, (StartIdentity{2, 0x4B584853, 7, 0}));
    EXPECT_GT(source->reads.load(), 0);
    EXPECT_TRUE(cache.has_entry());
    EXPECT_EQ(builder->reused.back(), nullptr);

    source->reads = 0;
    const auto hit = run(inputs());
    ASSERT_TRUE(hit.has_value()) << hit.error();
    EXPECT_EQ(source->reads.load(), 0);
    EXPECT_EQ(builder->reused.back(), builder->layers);  // the kept scene layers go to the new runtime
    EXPECT_NE(hit->runtime.get(), cold->runtime.get());

    // Another instance of the same folder is a miss.
    reopen();
    const auto other = run(inputs());
    ASSERT_TRUE(other.has_value()) << other.error();
    EXPECT_GT(source->reads.load(), 0);
    // A changed setup is a miss too.
    source->reads = 0;
    hotseat.records[0].team_name = "Renamed";
    ASSERT_TRUE(run(inputs()).has_value());
    EXPECT_GT(source->reads.load(), 0);
}

TEST_F(Worker, FilesChangedBeforeOrDuringARun) {
    // A theme without its friction file is recorded missing. When the file
    // then appears, the next worker's cache check fails without a message and
    // it prepares from scratch, reading again; its own check then reports the
    // folder's change, which this folder index did not see.
    const auto friction = root / "Data/LEVEL/ART/FRICTION.TXT";
    ASSERT_TRUE(std::filesystem::exists(friction));
    const auto kept = friction.string() + ".kept";
    std::filesystem::rename(friction, kept);
    reopen();
    const auto missing = run(inputs());
    ASSERT_TRUE(missing.has_value()) << missing.error();
    std::filesystem::rename(kept, friction);
    source->reads = 0;
    const auto appeared = run(inputs());
    EXPECT_GT(source->reads.load(), 0);
    ASSERT_FALSE(appeared.has_value());
    EXPECT_EQ(appeared.error(), "Asset source changed at \"Data/LEVEL/ART\"; rebuild the directory index");

    // A file that changes while the worker reads fails that worker.
    reopen();
    source->on_read = [&](std::string_view path) {
        if (path.ends_with("FRICTION.TXT")) std::ofstream(friction, std::ios::app) << " ";
    };
    const auto changed = run(inputs());
    ASSERT_FALSE(changed.has_value());
    EXPECT_NE(changed.error().find("FRICTION.TXT"), std::string::npos) << changed.error();
}

TEST_F(Worker, CancellingAndTheStage) {
    PreparationJob job = *cache.spawn(inputs());
    job.cancel();
    PreparationOutcome outcome = std::unexpected(std::string());
    for (;;) {
        auto polled = job.poll();
        if (auto* o = std::get_if<PreparationOutcome>(&polled)) {
            outcome = std::move(*o);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Cancelled at its first check or, having passed it, at a later one.
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), kPreparationCancelled);

    // Cancelled while the runtime is built: that step finishes, nothing is delivered.
    std::atomic<PreparationJob*> running{nullptr};
    builder->during_build = [&] {
        while (!running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running.load()->cancel();
    };
    auto second = cache.spawn(inputs());
    running = &*second;
    for (;;) {
        auto polled = second->poll();
        if (auto* o = std::get_if<PreparationOutcome>(&polled)) {
            ASSERT_FALSE(o->has_value());
            EXPECT_EQ(o->error(), kPreparationCancelled);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(second->stage(), PreparationStage::Building);
    EXPECT_TRUE(cache.has_entry());  // the entry was replaced before the last check
}

// The stage read while the worker reads files and while it builds: it only
// grows. A cancel during the reads lets the match world finish, then ends
// the run before the runtime is built.
TEST_F(Worker, TheStageOnlyGrowsAndACancelDuringTheReadsEndsTheRun) {
    std::atomic<PreparationJob*> running{nullptr};
    std::mutex seen_lock;
    std::vector<PreparationStage> seen;
    const auto note = [&] {
        while (!running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(seen_lock);
        seen.push_back(running.load()->stage());
    };
    source->on_read = [&](std::string_view) { note(); };
    builder->during_build = note;
    auto job = cache.spawn(inputs());
    ASSERT_TRUE(job.has_value());
    running = &*job;
    PreparationJob::Poll polled = job->poll();
    while (std::holds_alternative<PreparationJob::Pending>(polled)) {
        {
            std::lock_guard lock(seen_lock);
            seen.push_back(job->stage());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        polled = job->poll();
    }
    ASSERT_TRUE(std::get<PreparationOutcome>(polled).has_value());
    seen.push_back(job->stage());
    EXPECT_TRUE(std::ranges::is_sorted(seen));
    EXPECT_NE(std::ranges::find(seen, PreparationStage::Preparing), seen.end());
    EXPECT_EQ(seen.back(), PreparationStage::Building);

    MatchPreparationCache fresh;
    builder->reused.clear();
    builder->during_build = nullptr;
    int reads_after_cancel = 0;
    std::atomic<PreparationJob*> cancelling{nullptr};
    source->on_read = [&](std::string_view) {
        while (!cancelling.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cancelling.load()->cancel();
        ++reads_after_cancel;
    };
    auto cancelled = fresh.spawn(inputs());
    ASSERT_TRUE(cancelled.has_value());
    cancelling = &*cancelled;
    for (;;) {
        auto p = cancelled->poll();
        if (auto* o = std::get_if<PreparationOutcome>(&p)) {
            ASSERT_FALSE(o->has_value());
            EXPECT_EQ(o->error(), kPreparationCancelled);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(reads_after_cancel, 1);  // the match world's reads went on
    EXPECT_EQ(cancelled->stage(), PreparationStage::Preparing);
    EXPECT_TRUE(builder->reused.empty());
    EXPECT_FALSE(fresh.has_entry());
}

TEST_F(Worker, PollNeverWaitsAndAThrowAbandonsTheCache) {
    std::atomic<bool> release{false};
    builder->during_build = [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        throw std::runtime_error("builder fault");
    };
    auto job = cache.spawn(inputs());
    ASSERT_TRUE(job.has_value());
    while (job->stage() != PreparationStage::Building) {
        EXPECT_TRUE(std::holds_alternative<PreparationJob::Pending>(job->poll()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(std::holds_alternative<PreparationJob::Pending>(job->poll()));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    release = true;
    PreparationOutcome outcome = std::unexpected(std::string());
    for (;;) {
        auto polled = job->poll();
        if (auto* o = std::get_if<PreparationOutcome>(&polled)) {
            outcome = std::move(*o);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(outcome.error(), kPreparationStopped);
    EXPECT_TRUE(cache.abandoned());
    // Every later worker resets the cache and runs normally, without reuse.
    builder->during_build = nullptr;
    ASSERT_TRUE(run(inputs()).has_value());
    source->reads = 0;
    ASSERT_TRUE(run(inputs()).has_value());
    EXPECT_GT(source->reads.load(), 0);
    EXPECT_TRUE(cache.abandoned());
}

TEST_F(Worker, FailuresPassTheirText) {
    auto in = inputs();
    in.directory.reset();
    EXPECT_EQ(run(std::move(in)).error(), "Choose the original game-data folder before starting.");
    hotseat.with_option_scheme = false;
    EXPECT_EQ(run(inputs()).error(), "Select an option scheme before starting.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
