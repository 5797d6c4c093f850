// Cost of the engine's terrain questions on a full 1,920 × 696 landscape: a
// pixel test of the current mask (beside a bare read of the same bit through
// the mask view), the crater of the strongest plain blast, and a ballistic
// body placed among 18 revivo and 32 world objects. A tick asks these many
// times; the tick's budget for all terrain work is about 0.3 ms.
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using Words = sim::KelboMovementWords;
constexpr std::int32_t P = 65536;

// Hills: a triangle wave of 120 rows over 240 columns, from row 400.
TerrainPlanes hills() {
    TerrainPlanes planes = TerrainPlanes::blank(1920, 696, true);
    for (std::int32_t x = 0; x < 1920; ++x) {
        const std::int32_t phase = x % 240;
        const std::int32_t top = 400 + (phase < 120 ? phase : 240 - phase);
        for (std::int32_t y = top; y < 696; ++y) planes.set_solid(x, y, true);
    }
    return planes;
}

// 4,096 points spread over the landscape and a little beyond it.
std::vector<std::uint64_t> points() {
    std::vector<std::uint64_t> out;
    std::uint32_t s = 12345;
    for (int i = 0; i < 4096; ++i) {
        s = s * 1664525u + 1013904223u;
        const auto x = static_cast<std::int32_t>((s >> 8) % 2000u) - 40;
        const auto y = static_cast<std::int32_t>((s >> 20) % 760u) - 32;
        out.push_back(pack_position(x, y));
    }
    return out;
}

void BM_TerrainMaskHit(benchmark::State& state) {
    const TerrainPlanes planes = hills();
    const sim::MonoMask mask = planes.mask();
    const std::vector<std::uint64_t> at = points();
    for (auto _ : state) {
        std::uint32_t solid = 0;
        for (const std::uint64_t p : at) solid += terrain_mask_hit(mask, planes.byte_length, p).value() ? 1u : 0u;
        benchmark::DoNotOptimize(solid);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(at.size()));
}
BENCHMARK(BM_TerrainMaskHit);

// The anchor: the same bits read straight through the mask view.
void BM_BareMaskRead(benchmark::State& state) {
    const TerrainPlanes planes = hills();
    const sim::MonoMask mask = planes.mask();
    const std::vector<std::uint64_t> at = points();
    for (auto _ : state) {
        std::uint32_t solid = 0;
        for (const std::uint64_t p : at) solid += mask.get(packed_x(p), packed_y(p)) ? 1u : 0u;
        benchmark::DoNotOptimize(solid);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(at.size()));
}
BENCHMARK(BM_BareMaskRead);

// Strength 74, the largest plain disc (radius 74), in the middle of the hills.
void BM_StageBlastLargestPlainDisc(benchmark::State& state) {
    const TerrainPlanes landscape = hills();
    TerrainPlanes staged = landscape;
    for (auto _ : state) {
        auto r = stage_blast_terrain(staged, landscape, 960 * P, 500 * P, 74);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_StageBlastLargestPlainDisc);

// A crate-sized body tested against the hills, 18 revivo and 32 crates.
void BM_PlaceBallisticBody18Revivo(benchmark::State& state) {
    const TerrainPlanes planes = hills();
    auto actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*actors);
    for (std::size_t i = 0; i < 18; ++i) {
        const std::size_t slot = (i % 6) * 8 + i / 6;
        auto& c = actors->slots[slot];
        c = sim::PreparedControl{};
        c.binding_present = 1;
        c.binding.health = 100;
        c.movement.words[Words::kX] = static_cast<std::uint32_t>(100 + 100 * i) << 16;
        c.movement.words[Words::kY] = 380u << 16;
        c.movement.words[Words::kFootprintClass] = 9;
    }
    std::vector<MatchProjectile> objects(32);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        MatchProjectile& o = objects[i];
        o.state = 0;
        o.set(object_word::kKind, world_kind::kCrate);
        o.set(object_word::kX, static_cast<std::int32_t>(50 + 60 * i) * P);
        o.set(object_word::kY, 300 * P);
    }
    const sim::MaskLayout body_layout = sim::MaskLayout::packed(9, 16);
    const std::vector<std::uint8_t> body_bits(body_layout.storage_length, 0xFF);
    const sim::FootprintMask body{sim::MonoMask{body_bits, body_layout}, 9, 16, -4, -9};
    const sim::MaskLayout crate_layout = sim::MaskLayout::packed(14, 14);
    const std::vector<std::uint8_t> crate_bits(crate_layout.storage_length, 0xFF);
    const sim::FootprintMask crate{sim::MonoMask{crate_bits, crate_layout}, 14, 14, -7, -7};
    const WorldView view{planes.mask(), *actors, objects, &body, &crate};
    std::int32_t x = 0;
    for (auto _ : state) {
        // Free air between the bodies, so every selected body is tested.
        auto r = place_ballistic_body(view, (75 + (x++ % 1700)) * P, 200 * P, kCrateMask, crate);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PlaceBallisticBody18Revivo);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
