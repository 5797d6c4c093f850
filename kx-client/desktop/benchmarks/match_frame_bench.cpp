// One frame of the end-to-end match of two computer teams, as the desktop
// runs it: its banked ticks, and its drawing.
//
// The banked ticks: twelve ticks through the runtime the program's builder
// makes (the prepared presentation, the environment step, the replay log and
// the cue binding all on), the frame's audio and descriptions drained,
// beside twelve bare `tick_match` calls of the same prepared start; the
// same frames without the replay log, for what writing it adds; and the
// pair timed in turns within one loop, for a ratio that holds under load.
//
// The drawing: a frame with a shot in flight (world, revivo, projectile,
// water, sky and HUD), the runtime's presentation painted into a toolkit
// frame, its texture changes, shapes and draws handed to the GPU renderer,
// the pass submitted on the software Vulkan device and waited for. Beside
// it, the least frame that shows as many pixels: one window-sized quad of
// the same terrain texture through the same renderer. The processor's share
// of the match frame (presentation and HUD, texture uploads, tessellation,
// the vertex upload and the recording) is counted apart as "cpu_us". The
// validation layer stays off here.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/gpu/vulkan.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "end_to_end_match.hpp"

namespace {

using namespace kx::client::end_to_end;
namespace gpu = kx::ui::gpu;
using kx::client::hotseat_match::runtime::NormalHotseatRuntime;

using namespace std::chrono_literals;

// Ticks a frame at most, and frames a run: each run walks the match's first
// 3,000 ticks.
constexpr int kTicks = 12;
constexpr int kMatchPasses = 250;

class MatchStepClock final : public kx::client::hotseat_match::runtime::MonotonicClock {
public:
    kx::client::hotseat_match::runtime::Instant now() const override {
        return kx::client::hotseat_match::runtime::Instant(ns);
    }
    std::chrono::nanoseconds ns{1s};
};

// A recorder that keeps nothing, for the frame without the replay log.
class NoRecorder final : public kx::client::hotseat_match::runtime::ReplayRecorder {
public:
    std::expected<void, std::string> push_command(
        const kx::client::hotseat_match::runtime::AcceptedMatchCommand&) override {
        return {};
    }
    std::expected<std::vector<std::uint8_t>, std::string> encode_snapshot(const NormalHotseatRuntime&) override {
        return std::vector<std::uint8_t>();
    }
    std::expected<void, std::string> push_snapshot(std::uint64_t, std::vector<std::uint8_t>) override { return {}; }
    void retain_snapshots_from(std::uint64_t) override {}
};

void banked_ticks(benchmark::State& state, bool recorded) {
    kx::testkit::TempDir dir;
    auto clock = std::make_shared<MatchStepClock>();
    auto prepared = prepare_match(kLandscape, dir / "Davove2", true, [clock, recorded] {
        kx::client::hotseat_match::runtime::RuntimeServices services;
        services.clock = clock;
        if (!recorded) services.recorder = std::make_unique<NoRecorder>();
        return services;
    });
    if (!prepared) {
        state.SkipWithError(prepared.error().c_str());
        return;
    }
    auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*prepared->launch.runtime);
    if (runtime.recorder() == nullptr) state.SkipWithError("the runtime has no recorder");
    // The window still captures every action, but a qualifying one does not
    // end the frame early: the desktop would play its replay next, which is
    // other work than the banked ticks the anchor runs.
    runtime.set_replay_stop(false);
    kx::ui::Context ctx;
    std::size_t sounds = 0;
    for (auto _ : state) {
        clock->ns += kTicks * 20ms;
        runtime.logic(ctx);
        runtime.drain_audio([&](auto&&) { ++sounds; });
        runtime.drain_descriptions([&](auto&&) { ++sounds; });
    }
    if (runtime.failure()) state.SkipWithError(runtime.failure()->c_str());
    if (runtime.core().actors->tick_counter() != std::uint64_t{kTicks} * kMatchPasses)
        state.SkipWithError("a frame ran other than twelve ticks");
    state.counters["commits"] = static_cast<double>(sounds);
    // Each landscape change makes the next snapshot digest the indexed plane anew.
    state.counters["landscape_revisions"] = static_cast<double>(runtime.core().landscape_revision);
    state.SetItemsProcessed(state.iterations() * kTicks);
}
void BM_BankedTicksEveryHook(benchmark::State& state) { banked_ticks(state, true); }
BENCHMARK(BM_BankedTicksEveryHook)->Iterations(kMatchPasses)->Unit(benchmark::kMicrosecond);
// The same frames with every hook but the replay log: what writing it adds.
void BM_BankedTicksUnrecorded(benchmark::State& state) { banked_ticks(state, false); }
BENCHMARK(BM_BankedTicksUnrecorded)->Iterations(kMatchPasses)->Unit(benchmark::kMicrosecond);

// The anchor: the same prepared start ticked bare.
void BM_TwelveBareTickMatchCalls(benchmark::State& state) {
    kx::testkit::TempDir dir;
    auto prepared = prepare_match(kLandscape, dir / "Davove2");
    if (!prepared) {
        state.SkipWithError(prepared.error().c_str());
        return;
    }
    const auto* start = prepared->kept_start();
    if (start == nullptr) {
        state.SkipWithError("the runtime kept no prepared start");
        return;
    }
    preparation::EngineMatchRuntime match(*start);
    for (auto _ : state)
        for (int t = 0; t < kTicks; ++t)
            benchmark::DoNotOptimize(
                kx::client::hotseat_match::engine::tick_match(match.core(), {}, 0, match.phases()));
    state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(BM_TwelveBareTickMatchCalls)->Iterations(kMatchPasses)->Unit(benchmark::kMicrosecond);

// The pair in one loop: each iteration times a frame of the runtime with
// every hook, then twelve bare `tick_match` calls of a second match begun
// from the same prepared start, so both walk their first 3,000 ticks from
// the same state in every repetition and see the same machine. The
// counters are the mean microseconds of each and their ratio, of the wall
// time and of the frame thread's processor time.
void BM_BankedTicksAgainstBareTicks(benchmark::State& state) {
    kx::testkit::TempDir dir;
    auto clock = std::make_shared<MatchStepClock>();
    auto prepared = prepare_match(kLandscape, dir / "Davove2", true, [clock] {
        kx::client::hotseat_match::runtime::RuntimeServices services;
        services.clock = clock;
        return services;
    });
    if (!prepared) {
        state.SkipWithError(prepared.error().c_str());
        return;
    }
    const auto* start = prepared->kept_start();
    if (start == nullptr) {
        state.SkipWithError("the runtime kept no prepared start");
        return;
    }
    auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*prepared->launch.runtime);
    if (runtime.recorder() == nullptr) state.SkipWithError("the runtime has no recorder");
    runtime.set_replay_stop(false);  // as in `banked_ticks`
    preparation::EngineMatchRuntime bare(*start);
    kx::ui::Context ctx;
    kx::testkit::ThreadTime hooked, plain;
    const auto hooked_frame = [&] {
        clock->ns += kTicks * 20ms;
        runtime.logic(ctx);
        runtime.drain_audio([](auto&&) {});
        runtime.drain_descriptions([](auto&&) {});
    };
    const auto bare_frame = [&] {
        for (int t = 0; t < kTicks; ++t)
            benchmark::DoNotOptimize(kx::client::hotseat_match::engine::tick_match(bare.core(), {}, 0, bare.phases()));
    };
    for (auto _ : state) {
        hooked.add(hooked_frame);
        plain.add(bare_frame);
    }
    if (runtime.failure()) state.SkipWithError(runtime.failure()->c_str());
    if (runtime.core().actors->tick_counter() != std::uint64_t{kTicks} * kMatchPasses ||
        bare.core().actors->tick_counter() != std::uint64_t{kTicks} * kMatchPasses)
        state.SkipWithError("a frame ran other than twelve ticks");
    const auto n = static_cast<double>(state.iterations());
    state.counters["hooks_us"] = hooked.wall / n * 1e6;
    state.counters["bare_us"] = plain.wall / n * 1e6;
    state.counters["ratio"] = hooked.wall / plain.wall;
    // The frame thread's own processor time: the replay log's worker, where
    // it shares the processor, is not counted on either side.
    state.counters["cpu_ratio"] = hooked.cpu / plain.cpu;
}
BENCHMARK(BM_BankedTicksAgainstBareTicks)->Iterations(kMatchPasses)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

std::shared_ptr<const kx::ui::LoadedFace> face() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return kx::ui::LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

// The software device, a renderer on it, the frame's target and the texel
// whose read-back waits for the GPU.
struct SoftwareFrame {
    std::shared_ptr<gpu::Instance> instance;
    gpu::DeviceAndQueue dq;
    std::unique_ptr<kx::ui::Renderer> renderer;
    std::shared_ptr<gpu::Texture> target;
    std::shared_ptr<gpu::Texture> fence;

    void upload(const kx::ui::TexturesDelta& delta) {
        for (const auto& [id, deltas] : delta.set)
            for (const kx::ui::ImageDelta& d : deltas) renderer->update_texture_encoded(id, d);
        renderer->flush_indexed();
    }
    void submit(std::span<const kx::ui::ClippedShape> shapes) {
        renderer->update_buffers(shapes, {kWidth, kHeight, 1.0f});
        auto encoder = dq.device->create_command_encoder("");
        {
            auto pass = encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), {0, 0, 0, 1}});
            renderer->render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        dq.queue->submit(std::move(buffers));
    }
    void wait() { benchmark::DoNotOptimize(dq.queue->read_texture(fence)); }
};

std::expected<SoftwareFrame, std::string> software_frame() {
    SoftwareFrame f;
    auto instance = gpu::create_vulkan_instance({});
    if (!instance) return std::unexpected(instance.error());
    f.instance = *instance;
    auto adapter = f.instance->request_adapter({gpu::PowerPreference::LowPower, false, nullptr});
    if (!adapter) adapter = f.instance->request_adapter({gpu::PowerPreference::LowPower, true, nullptr});
    if (!adapter) return std::unexpected(std::string("no Vulkan adapter"));
    auto dq = (*adapter)->request_device({"Davove 2 native graphics", (*adapter)->limits()});
    if (!dq) return std::unexpected(dq.error());
    f.dq = std::move(*dq);
    auto renderer =
        kx::ui::Renderer::create(f.dq.device, f.dq.queue, gpu::TextureFormat::Rgba8Unorm, {[] { return face(); }});
    if (!renderer) return std::unexpected(renderer.error());
    f.renderer = std::move(*renderer);
    f.target = f.dq.device->create_texture({"frame", kWidth, kHeight, gpu::TextureFormat::Rgba8Unorm,
                                            gpu::usage::kRenderAttachment | gpu::usage::kCopySrc});
    f.fence = f.dq.device->create_texture({"fence", 1, 1, gpu::TextureFormat::Rgba8Unorm, gpu::usage::kCopySrc});
    return f;
}

bool shot_in_flight(const kx::client::hotseat_match::engine::MatchCore& core) {
    for (const auto& p : core.state.projectiles)
        if (p.state != kx::client::hotseat_match::engine::MatchProjectile::kEmpty) return true;
    return false;
}

// The software device, the prepared match ticked on to its first shot in
// flight, its first frame drawn (which makes the presentation's textures),
// and the terrain texture's identity: the one texture of the terrain's size.
struct MatchFrameRig {
    SoftwareFrame gpu;
    kx::testkit::TempDir dir;
    std::optional<kx::client::end_to_end::PreparedMatch> prepared;
    NormalHotseatRuntime* runtime = nullptr;
    kx::ui::Context ctx;
    std::optional<kx::ui::TextureId> terrain;
    std::string error;

    kx::ui::FrameOutput paint() {
        kx::ui::RawInput raw;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {static_cast<float>(kWidth), static_cast<float>(kHeight)}};
        return ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { runtime->draw(u); });
    }

    MatchFrameRig() {
        auto opened = software_frame();
        if (!opened) {
            error = opened.error();
            return;
        }
        gpu = std::move(*opened);
        auto match = prepare_match(kLandscape, dir / "Davove2");
        if (!match) {
            error = match.error();
            return;
        }
        prepared.emplace(std::move(*match));
        runtime = dynamic_cast<NormalHotseatRuntime*>(prepared->launch.runtime.get());
        if (runtime == nullptr) {
            error = "the launch holds no local runtime";
            return;
        }
        for (std::uint64_t t = 0; t < kTickBound && !shot_in_flight(runtime->core()); ++t) {
            if (auto ticked = runtime->step_tick(false); !ticked || !*ticked) break;
            runtime->drain_audio([](auto&&) {});
            runtime->drain_descriptions([](auto&&) {});
        }
        if (!shot_in_flight(runtime->core())) {
            error = "no shot flew";
            return;
        }
        kx::ui::FrameOutput first = paint();
        const auto& planes = runtime->core().terrain;
        for (const auto& [id, deltas] : first.textures_delta.set)
            for (const kx::ui::ImageDelta& d : deltas)
                if (d.image.size() == kx::ui::ImageSize{planes.width, planes.height}) terrain = id;
        gpu.upload(first.textures_delta);
        gpu.submit(first.shapes);
        gpu.wait();
        ctx.reuse_output(std::move(first));
        if (runtime->failure()) error = *runtime->failure();
        if (!terrain) error = "the frame made no terrain texture";
    }
};

// The argument is the visual detail level the frame draws at: -1 minimal
// visuals, 0 the lowest level, 5 the full level a match starts at.
void BM_DrawnMatchFrameOnLavapipe(benchmark::State& state) {
    MatchFrameRig rig;
    SoftwareFrame* gpu = &rig.gpu;
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    auto& scene = const_cast<kx::client::hotseat_match::runtime::PreparedPresentation&>(
                      dynamic_cast<const kx::client::hotseat_match::runtime::PreparedPresentation&>(
                          rig.runtime->drawn_presentation()))
                      .record()
                      .scene;
    scene.visual_detail_flag = state.range(0) < 0 ? 0 : 1;
    scene.visual_detail_level = static_cast<std::uint32_t>(std::max<std::int64_t>(state.range(0), 0));
    // A first frame at this level makes its scene textures.
    {
        kx::ui::FrameOutput first = rig.paint();
        gpu->upload(first.textures_delta);
        gpu->submit(first.shapes);
        gpu->wait();
        rig.ctx.reuse_output(std::move(first));
    }
    std::chrono::nanoseconds cpu{0};
    std::size_t vertices = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kx::ui::FrameOutput out = rig.paint();
        gpu->upload(out.textures_delta);
        gpu->submit(out.shapes);
        for (kx::ui::TextureId id : out.textures_delta.free) gpu->renderer->free_texture(id);
        cpu += std::chrono::steady_clock::now() - start;
        gpu->wait();
        vertices = gpu->renderer->vertices().size();
        rig.ctx.reuse_output(std::move(out));
    }
    if (rig.runtime->failure()) state.SkipWithError(rig.runtime->failure()->c_str());
    state.counters["cpu_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(cpu).count() /
                                                  static_cast<double>(state.iterations()));
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["draws"] = static_cast<double>(gpu->renderer->draws().size());
}
BENCHMARK(BM_DrawnMatchFrameOnLavapipe)
    ->ArgName("detail")
    ->Arg(-1)
    ->Arg(0)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: the terrain texture the match frame made, as one quad over the
// whole window.
void BM_TerrainQuadFrameOnLavapipe(benchmark::State& state) {
    MatchFrameRig rig;
    SoftwareFrame* gpu = &rig.gpu;
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    const kx::ui::Rect window{{0, 0}, {static_cast<float>(kWidth), static_cast<float>(kHeight)}};
    kx::ui::Mesh quad;
    quad.texture_id = *rig.terrain;
    quad.add_rect_with_uv(window, {{0, 0}, {1, 1}}, kx::ui::Color32::kWhite);
    std::vector<kx::ui::ClippedShape> shapes;
    shapes.push_back({window, kx::ui::Shape::mesh(std::move(quad))});
    for (auto _ : state) {
        gpu->submit(shapes);
        gpu->wait();
    }
}
BENCHMARK(BM_TerrainQuadFrameOnLavapipe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
