// Cost of a tick of a full match (18 revivo) with 100 resting bodies in the
// projectile table and a dozen stamps queued: every body asks the staged
// contacts what it touches, against the memoised staged landscape, and the
// projectile visit steps every record. Beside it, one copy of the landscape's
// collision plane, which the queries must not make.
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Queues the stamps (cuts inside the floor, clear of the revivo), then stages and queries the contacts of every body the
// way the body step does, then runs the engine's projectile visit.
class BusyPhases : public EngineTickPhases {
public:
    BusyPhases(bench::SpawnedMatch& m, const sim::FootprintMask& body)
        : EngineTickPhases(m.footprints, m.captions), body_(body) {
        set_projectile_footprint(body);
    }
    std::uint64_t queries = 0;
    std::uint64_t contacts = 0;
    std::uint64_t fresh_copies = 0;

    [[nodiscard]] std::expected<void, std::string> visit_projectiles(TickWork& work) override {
        for (std::int32_t i = 0; i < 12; ++i)
            KX_TRY(work.context.terrain_changes.queue_stamp(Stamp::melee_cut(0), 130 + i * 150, 650));
        auto view = work.context.terrain_changes.apply_terrain_change(landscape_of(work.core));
        if (!view) return std::unexpected(std::move(view.error()));
        StagedContacts staged(projectile_footprints());
        staged.install_kelbo_rows(work.actors);
        staged.use_terrain(view->planes());
        KX_TRY(staged.set_moving_footprint(body_));
        const auto& records = work.state.projectiles;
        for (std::size_t s = 0; s < records.size(); ++s) {
            staged.stage_body_rows(records, s, 3);
            const BallisticBody b = records[s].body();
            KX_TRY(staged.prepare(b.x, b.y));
            auto hit = staged.query(b.x, b.y + (1 << 16), 0x442000);
            if (!hit) return std::unexpected(std::move(hit.error()));
            ++queries;
            contacts += hit->has_value();
        }
        fresh_copies += work.context.terrain_changes.fresh_copies();
        return EngineTickPhases::visit_projectiles(work);
    }

private:
    const sim::FootprintMask& body_;
};

void BM_TickWith100BodiesAndTwelveStamps(benchmark::State& state) {
    bench::SpawnedMatch m;
    auto resources = std::make_shared<StampResources>();
    resources->melee_masks = {bench::square_stamp(9), bench::square_stamp(9), bench::square_stamp(9)};
    resources->melee_ring = {bench::square_stamp(11), bench::square_stamp(11), bench::square_stamp(11)};
    m.core->stamp_resources = resources;
    // The stamps cut the retained planes too: an indexed image and a material
    // plane beside the mask, and the theme texture.
    m.core->actors->shared[sim::shared_word::kWaterline] = 696;
    TerrainPlanes& land = m.core->terrain;
    land.indexed.assign(std::size_t{land.width} * land.height, 7);
    land.material.assign(land.byte_length, 0xFF);
    land.theme =
        std::make_shared<const std::vector<std::uint8_t>>(TerrainPlanes::kThemeSide * TerrainPlanes::kThemeSide, 3);
    const sim::FootprintMask body = m.foot.mask();
    for (std::int32_t i = 0; i < 100; ++i) {
        MatchProjectile r;
        r.state = 0;
        BallisticBody b;
        b.x = (40 + i * 18) << 16;
        b.y = 590 << 16;
        b.enabled = 1;
        b.sleeping = 1;
        b.fuse1 = 0x7FFF'FFFF;
        b.fuse2 = 0x7FFF'FFFF;
        b.mask = 0x442000;
        r.set_body(b);
        r.set(object_word::kKind, world_kind::kPlain);
        r.mine_state = true;
        r.set_key(m.core->state.world.appearance++);
        m.core->state.projectiles.push_back(r);
    }
    BusyPhases phases(m, body);
    while (m.core->state.turn.phase != 1) {
        if (auto r = tick_match(*m.core, {}, 0, phases); !r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
    }
    const std::uint64_t queries_before = phases.queries;
    const std::uint64_t copies_before = phases.fresh_copies;
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, {}, 0, phases);
        if (!outcome) {
            state.SkipWithError(outcome.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
    const auto ticks = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["queries_per_tick"] = static_cast<double>(phases.queries - queries_before) / ticks;
    state.counters["landscape_copies_per_tick"] = static_cast<double>(phases.fresh_copies - copies_before) / ticks;
}
BENCHMARK(BM_TickWith100BodiesAndTwelveStamps)->Unit(benchmark::kMicrosecond);

// The reference: one copy of the collision mask of a 1920 x 696 landscape.
void BM_LandscapePlaneCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> from = TerrainPlanes::blank(1920, 696, true).mask_bits;
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(from.size()));
}
BENCHMARK(BM_LandscapePlaneCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
