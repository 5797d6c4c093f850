// The match resource load over the sample folder in memory, and the weapon
// read pass of a full weapon list over resources whose common scene is read,
// with every file already in the preparation's reads (as on a repeated
// preparation's second pass).
#include <benchmark/benchmark.h>

#include "kx/assets/preparation_reads.hpp"
#include "kx/client/hotseat_match/preparation/resource_schedule.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"

#include "full_weapon_list.hpp"
#include "sample_folder.hpp"

namespace {

namespace prep = kx::client::hotseat_match::preparation;
namespace res = kx::client::hotseat_match::resources;

void load_match_resources(benchmark::State& state) {
    const res::SampleFolder folder;
    const res::MatchResourceRequest request{std::string(res::kSampleLand), std::string(res::kSampleGfx)};
    for (auto _ : state) {
        auto r = res::load_match_resources(folder, request, std::nullopt, true);
        if (!r) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(load_match_resources)->Unit(benchmark::kMillisecond);

void weapon_resource_pass(benchmark::State& state) {
    const res::SampleFolder folder;
    kx::assets::PreparationReads reads(std::shared_ptr<const kx::assets::AssetSource>(&folder, [](const auto*) {}));
    auto loaded = res::load_match_resources(reads, {std::string(res::kSampleLand), std::string(res::kSampleGfx)},
                                            std::nullopt, true);
    if (!loaded) {
        state.SkipWithError(loaded.error().c_str());
        return;
    }
    if (auto ok = prep::read_common_scene({*loaded, reads, res::kSampleLand, res::kSampleGfx, std::nullopt}, 6); !ok) {
        state.SkipWithError(ok.error().c_str());
        return;
    }
    const auto list = prep::full_weapon_list();
    for (auto _ : state) {
        state.PauseTiming();
        res::PreparedMatchResources r = *loaded;
        state.ResumeTiming();
        auto ok = prep::read_weapon_resources({r, reads, res::kSampleLand, res::kSampleGfx, std::nullopt}, list, false);
        if (!ok) state.SkipWithError(ok.error().c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(weapon_resource_pass)->Unit(benchmark::kMillisecond);

}  // namespace
