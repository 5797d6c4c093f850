// The sample theme's scene at 1920 × 1080: composing and recolouring one
// frame beside a memcpy of the frame's scene records, and the device
// palette prefix beside reading the members it registers.
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/palette_prefix.hpp"
#include "kx/client/hotseat_match/presentation/scene_composition.hpp"
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/formats/archive.hpp"

#include "sample_folder.hpp"

namespace {

namespace presentation = kx::client::hotseat_match::presentation;
namespace resources = kx::client::hotseat_match::resources;
namespace scene = presentation::environment::scene;

// Times the composing and recolouring of one scene frame, with the levels still and with a fade,
// beside a plain copy of as many bytes as the frame's records take. The frame benchmarks each
// build their own rig on resources that are loaded once, on first use, and then shared. A second
// pair times the palette prefix over three archives beside reading their members by name. Loading
// and rig building stay outside the timed loops.
const resources::PreparedMatchResources& scene_sample() {
    static const resources::PreparedMatchResources loaded = [] {
        const resources::SampleFolder folder;
        auto r = resources::load_match_resources(
            folder, {std::string(resources::kSampleLand), std::string(resources::kSampleGfx)}, std::nullopt, true,
            presentation::theme_presentation());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return loaded;
}

struct SceneRig {
    presentation::ThemeScene theme = presentation::prepare_theme_scene(*scene_sample().theme_scene, {0, 600, 0, 1, 5});
    kx::client::hotseat_match::engine::MatchCore core;
    scene::SceneCompositionInputs in;
    scene::SceneComposition out;
    SceneRig() {
        in.waterline = 600;
        in.canvas_width = 1920;
        in.canvas_height = 1080;
        // The camera is in 16.16 fixed point: 960 << 16 is 62914560, the middle of the 1920-wide
        // canvas.
        in.camera_x = 960 << 16;
        in.camera_y = 348 << 16;
    }
    void frame(std::int32_t fade) {
        // Composing comes before the palette refresh, because the refresh works on the frame that
        // composing leaves in the theme. Both an error and a false result end the program, so a
        // frame that was not composed never counts as a fast one.
        auto due = scene::compose_scene(theme, *scene_sample().theme_scene, core, in, theme.frame, out);
        if (!due || !*due) std::abort();
        if (!scene::refresh_scene_palettes(theme, fade, 0)) std::abort();
        // Advanced after the work, so each call composes a new frame number.
        ++in.frame;
    }
    // Counts the elements of the layers, the draws and each band's tiles, but not the band objects
    // that hold the tiles. The result describes the last composed frame.
    std::size_t record_bytes() const {
        std::size_t n = theme.frame.layers.size() * sizeof(scene::SceneLayer) +
                        out.draws.size() * sizeof(presentation::ScenePreparedDraw);
        for (const auto& b : theme.frame.bands) n += b.tiles.size() * sizeof(scene::BandTile);
        return n;
    }
};

// Levels held still: the usual frame.
void compose_scene_frame(benchmark::State& state) {
    SceneRig rig;
    for (auto _ : state) rig.frame(0);
    state.counters["layers"] = static_cast<double>(rig.theme.frame.layers.size());
}
BENCHMARK(compose_scene_frame)->Unit(benchmark::kMicrosecond);

// Levels changing every frame (a fade): every used frame recoloured.
void compose_scene_frame_fading(benchmark::State& state) {
    SceneRig rig;
    std::int32_t fade = 0;
    // The step comes before the call, so the first frame sees 997 and not 0. The 66th step gives
    // 65802 − 65536 = 266, and two frames in a row never get the same level.
    for (auto _ : state) rig.frame(fade = (fade + 997) % 65536);
}
BENCHMARK(compose_scene_frame_fading)->Unit(benchmark::kMicrosecond);

// The anchor: copying the frame's scene records.
void memcpy_scene_records(benchmark::State& state) {
    SceneRig rig;
    // The record sizes are those of a composed frame, so one has to run before the buffers are
    // sized.
    rig.frame(0);
    const std::vector<std::uint8_t> from(rig.record_bytes(), 7);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}
BENCHMARK(memcpy_scene_records)->Unit(benchmark::kMicrosecond);

// Members are initialised in the order they are declared, so the folder has to stay above the
// three directories that read from it.
struct Archives {
    resources::SampleFolder folder;
    kx::formats::Directory gfx = *kx::formats::Directory::parse(folder.bytes(resources::kSampleGfx));
    kx::formats::Directory level = *kx::formats::Directory::parse(folder.bytes("Data/LEVEL/ART/LEVEL.DIR"));
    kx::formats::Directory water = *kx::formats::Directory::parse(folder.bytes("Data/Water/Blue/Water.dir"));
};

void palette_prefix(benchmark::State& state) {
    const Archives a;
    for (auto _ : state) {
        auto sidecar = presentation::environment::prepare_palette_prefix(a.gfx, a.level, a.water, {});
        if (!sidecar) state.SkipWithError(sidecar.error().c_str());
        benchmark::DoNotOptimize(sidecar);
    }
}
BENCHMARK(palette_prefix)->Unit(benchmark::kMillisecond);

// The anchor: looking up and copying every member of the three archives.
void read_prefix_members(benchmark::State& state) {
    const Archives a;
    std::vector<std::uint8_t> to;
    for (auto _ : state) {
        for (const auto* d : {&a.gfx, &a.level, &a.water})
            for (const auto& e : d->entries()) {
                // The lookup by name is part of what is timed. The target vector lives outside the
                // loop and keeps its storage, so once it has held the largest member the copies no
                // longer allocate.
                const auto found = d->get(e.name);
                to.assign(found->payload.begin(), found->payload.end());
                benchmark::DoNotOptimize(to.data());
            }
    }
}
BENCHMARK(read_prefix_members)->Unit(benchmark::kMillisecond);

}  // namespace
