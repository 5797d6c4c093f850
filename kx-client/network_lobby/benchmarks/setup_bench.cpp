// What a Setup of the whole 1 MiB costs to encode and read back, beside a
// memcpy of its bytes (the anchor; within 4 times), and what the second
// rebuild of one terrain recipe costs beside the first (under 1 %): the
// cache hit generates and hashes nothing, and is left with the theme's
// identity, measured alone.
#include "kx/client/network_lobby/setup.hpp"

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_generation/theme.hpp"

#include "sample_folder.hpp"

namespace kx::client::network_lobby {
namespace {

NetworkSetup full_setup() {
    NetworkSetup s;
    s.landscape = {"Data/land.dat", {}};
    s.sprite_archive = {"Data/Gfx/Gfx.dir", {}};
    s.team_pool = std::vector<std::uint8_t>(100 * kTeamRecordBytes, 0x41);
    s.option_scheme = std::vector<std::uint8_t>(4096, 0x4F);
    s.weapon_scheme = std::vector<std::uint8_t>(5344, 0x57);
    const std::size_t used = s.encode().value().size();
    s.game_choices = std::vector<std::uint8_t>(kSetupLimit - used - 4, 0x47);
    return s;
}

void BM_SetupEncodeDecode(benchmark::State& state) {
    const NetworkSetup setup = full_setup();
    for (auto _ : state) {
        auto bytes = setup.encode();
        auto back = NetworkSetup::decode(*bytes);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSetupLimit));
}
BENCHMARK(BM_SetupEncodeDecode);

// The anchor: the same bytes copied once.
void BM_SetupMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = full_setup().encode().value();
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_SetupMemcpy);

TerrainRecipe sample_recipe(std::uint32_t object_code) {
    TerrainRecipe r;
    r.settings.theme = "Data/LEVEL/ART";
    r.settings.water = "Data/Water/Blue";
    r.settings.shape = 6;
    r.settings.object_code = object_code;
    r.settings.roughness_first = 35;
    r.settings.roughness_second = 65;
    r.settings.object_amount = 60;
    r.theme_identity = base::Sha256::digest(hotseat_match::resources::SampleFolder().bytes("Data/LEVEL/ART/Level.dir"));
    return r;
}

// Every iteration a recipe the cache does not hold: a whole generation.
void BM_RebuildCheckedFirst(benchmark::State& state) {
    const hotseat_match::resources::SampleFolder folder;
    std::uint32_t code = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const TerrainRecipe recipe = sample_recipe(code++);
        auto made = recipe.rebuild(folder);
        // Another recipe's entry, so this one generates again.
        auto other = sample_recipe(0xFFFF'0000u + code).rebuild(folder);
        const SetupAsset landscape{std::string(kEditorTerrainPath), base::Sha256::digest(**made)};
        state.ResumeTiming();
        auto checked = recipe.rebuild_checked(folder, landscape);
        benchmark::DoNotOptimize(checked);
    }
}
BENCHMARK(BM_RebuildCheckedFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same recipe again: the check of a Setup, then the start of its match.
void BM_RebuildCheckedSecond(benchmark::State& state) {
    const hotseat_match::resources::SampleFolder folder;
    const TerrainRecipe recipe = sample_recipe(4242);
    auto made = recipe.rebuild(folder);
    const SetupAsset landscape{std::string(kEditorTerrainPath), base::Sha256::digest(**made)};
    for (auto _ : state) {
        auto checked = recipe.rebuild_checked(folder, landscape);
        benchmark::DoNotOptimize(checked);
    }
}
BENCHMARK(BM_RebuildCheckedSecond)->Unit(benchmark::kMillisecond);

// What a hit still does: the local theme's identity, checked before the cache.
void BM_ThemeIdentity(benchmark::State& state) {
    const hotseat_match::resources::SampleFolder folder;
    for (auto _ : state) benchmark::DoNotOptimize(terrain_generation::theme_identity(folder, "Data/LEVEL/ART"));
}
BENCHMARK(BM_ThemeIdentity)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::client::network_lobby
