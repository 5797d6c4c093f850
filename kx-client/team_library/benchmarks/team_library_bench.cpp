// Ranking a full pool of 100 team records by points, beside std::stable_sort
// of 100 integers in the same order: the ranking's insertion over 412-byte
// records should stay within about twenty times the plain sort. And one edit
// of a full library with the undo copy it keeps.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/team_editor.hpp"

namespace {

using namespace kx::client::team_library;

// Points in a scrambled but fixed order, with some ties.
std::int32_t points_of(std::size_t i) { return static_cast<std::int32_t>((i * 37 + 11) % 61); }

TeamLibrary full_team_library() {
    TeamLibrary library;
    for (std::size_t i = 0; i < kLibraryTeams; ++i) {
        TeamRecord r = new_team_record();
        r[kNameOffset + 8] = static_cast<std::uint8_t>('A' + i % 26);
        set_record_word(r, kPointsOffset, points_of(i));
        (void)library.insert(r);
    }
    return library;
}

void BM_RankPoolOf100(benchmark::State& state) {
    const std::vector<std::uint8_t> pool = full_team_library().pool_bytes();
    for (auto _ : state) {
        auto ranked = TeamRankingColumn::rank_pool(TeamRankingColumn::Points, pool);
        benchmark::DoNotOptimize(ranked.data());
    }
}
BENCHMARK(BM_RankPoolOf100);

void BM_StableSortOf100Integers(benchmark::State& state) {
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < kLibraryTeams; ++i) values.push_back(points_of(i));
    for (auto _ : state) {
        std::vector<std::int32_t> sorted = values;
        std::stable_sort(sorted.begin(), sorted.end(), std::greater<>{});
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_StableSortOf100Integers);

void BM_EditFullLibraryWithUndoCopy(benchmark::State& state) {
    TeamEditor editor(full_team_library());
    TeamFields fields = TeamFields::from_record(editor.working().teams[50].record);
    const std::uint64_t identity = editor.working().teams[50].identity;
    bool flip = false;
    for (auto _ : state) {
        fields.name = flip ? "Renamed" : "Other";
        flip = !flip;
        auto ok = editor.edit(identity, fields);
        benchmark::DoNotOptimize(ok.has_value());
    }
}
BENCHMARK(BM_EditFullLibraryWithUndoCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
