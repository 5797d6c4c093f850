// One walking step's refresh of the scene batch on a landscape-sized
// composite, beside the least any repaint must do, a memcpy of the rows of
// the old and the new kelbo box, and beside a copy of the whole composite.
#include <cstring>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/match_scene/world_scene.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sprite.hpp"

namespace {

using kx::client::match_scene::WorldScene;

// A 30 × 30 kelbo with clear corners, about the size of the game's own.
std::vector<std::uint8_t> kelbo_sprite() {
    std::vector<std::uint8_t> pixels(30 * 30);
    for (std::size_t y = 0; y < 30; ++y)
        for (std::size_t x = 0; x < 30; ++x) pixels[y * 30 + x] = (x + y < 6 || x + y > 52) ? 0 : 1 + (x + y) % 40;
    const std::vector<kx::testkit::SpriteFramePixels> frames{{-15, -30, 15, 0, pixels}};
    return kx::testkit::write_sprite(kx::testkit::packed_sprite(frames, 1));
}

WorldScene landscape_scene() {
    const auto land = kx::testkit::write_landscape(kx::testkit::generated_landscape());
    auto scene = WorldScene::prepare(land, kelbo_sprite(), 960, 300);
    if (!scene) throw std::runtime_error(scene.error().to_string());
    return std::move(*scene);
}

// The kelbo steps 2 pixels right and back, one refresh per step.
void BM_WalkingStepRefresh(benchmark::State& state) {
    WorldScene scene = landscape_scene();
    std::uint16_t x = 960;
    for (auto _ : state) {
        x = x == 960 ? 962 : 960;
        scene.anchor_x = x;
        scene.refresh_batch();
        benchmark::DoNotOptimize(scene.composite.data());
    }
}
BENCHMARK(BM_WalkingStepRefresh);

// The same two boxes (30 × 30 at x and x + 2) copied row by row.
void BM_MemcpyOfTheTwoBoxes(benchmark::State& state) {
    WorldScene scene = landscape_scene();
    const std::size_t row = std::size_t{scene.scene_width} * 4;
    for (auto _ : state) {
        for (std::size_t box = 0; box < 2; ++box)
            for (std::size_t y = 270; y < 300; ++y) {
                const std::size_t at = y * row + (945 + 2 * box) * 4;
                std::memcpy(scene.composite.data() + at, scene.background.data() + at, 30 * 4);
            }
        benchmark::DoNotOptimize(scene.composite.data());
    }
}
BENCHMARK(BM_MemcpyOfTheTwoBoxes);

void BM_FullCompositeCopy(benchmark::State& state) {
    WorldScene scene = landscape_scene();
    for (auto _ : state) {
        std::memcpy(scene.composite.data(), scene.background.data(), scene.composite.size());
        benchmark::DoNotOptimize(scene.composite.data());
    }
}
BENCHMARK(BM_FullCompositeCopy);

}  // namespace
