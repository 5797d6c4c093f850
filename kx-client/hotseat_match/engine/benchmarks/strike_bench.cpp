// Cost of one tick of a full match (18 revivo) with a strike carrier whose
// five payloads are in flight, played by the engine's phases.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/strike_host.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

constexpr std::int32_t px(std::int32_t pixels) { return pixels * 65536; }

// A square body footprint of six pixels anchored at its centre.
struct Square {
    sim::MaskLayout layout = sim::MaskLayout::packed(6, 6);
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(layout.storage_length, 0xFF);
    sim::FootprintMask mask() const { return sim::FootprintMask{sim::MonoMask{bytes, layout}, 6, 6, -3, -3}; }
};

void BM_TickWithStrikeInFlight(benchmark::State& state) {
    bench::SpawnedMatch m;
    Square square;
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_projectile_footprint(square.mask());
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");

    // Weapon record 20 (the Air Strike) gets a carrier and its payload.
    PreparedWeaponRecord& strike = m.core->weapons[20];
    strike.commands.strike = WeaponCommandProfile::Strike{0, 0, {500, 5, 32, 100, 0, false}};
    ProjectileDescriptor payload;
    payload.variant = 0;
    payload.primary.body = BodyProfile{100, 0, 0, 100, 0, 0, 0x400000, 0, 9000, 0, 0};
    payload.primary.blast = 30;
    strike.projectile = payload;

    // The carrier over the middle of the landscape, dropping, with its five
    // payloads high in the sky below it.
    MatchProjectile carrier;
    carrier.state = 0;
    carrier.weapon = 20;
    carrier.part = ProjectilePart::kStrikeCarrier;
    carrier.set(object_word::kKind, world_kind::kPlain);
    carrier.set_key(m.core->state.world.appearance++);
    StrikePacket packet;
    packet.team = 1;
    packet.kelbo = 1;
    packet.vx = 65536;
    packet.target_x = px(960);
    packet.target_y = px(500);
    carrier.carrier = StrikeCarrier{0, px(900), px(-208), px(300), 0, packet, StrikeCarrier::kDropping};
    m.core->state.projectiles.push_back(carrier);
    for (std::int32_t k = 0; k < 5; ++k) {
        MatchProjectile p;
        p.state = 0;
        p.weapon = 20;
        p.set(object_word::kKind, world_kind::kPlain);
        BallisticBody body;
        body.x = px(800 + 32 * k);
        body.y = px(-150);
        body.vx = 4 * 65536;
        body.mask = 0x400000;
        body.enabled = 1;
        body.impulse94 = 0x10000;
        body.motion.a0 = 0x10000;
        p.set_body(body);
        p.set_key(m.core->state.world.appearance++);
        m.core->state.projectiles.push_back(p);
    }
    const std::vector<MatchProjectile> saved = m.core->state.projectiles;
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, {}, 0, phases);
        benchmark::DoNotOptimize(outcome);
        state.PauseTiming();
        m.core->state.projectiles = saved;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TickWithStrikeInFlight);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
