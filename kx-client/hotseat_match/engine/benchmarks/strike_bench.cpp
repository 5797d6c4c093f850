// Cost of one tick of a full match (18 revivo) with a strike carrier whose
// five payloads are in flight, played by the engine's phases.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

#include "spawned_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using bench::px;

// Weapon record 20 (the Air Strike) gets a carrier and its payload; the
// carrier flies over the middle of the landscape, dropping, with its five
// payloads high in the sky below it.
void add_strike_in_flight(MatchCore& core) {
    PreparedWeaponRecord& strike = core.weapons[20];
    strike.commands.strike = WeaponCommandProfile::Strike{0, 0, {500, 5, 32, 100, 0, false}};
    ProjectileDescriptor payload;
    payload.variant = 0;
    payload.primary.body = BodyProfile{100, 0, 0, 100, 0, 0, 0x400000, 0, 9000, 0, 0};
    payload.primary.blast = 30;
    strike.projectile = payload;
    strike.strike_contact = StrikeContactProfile{};

    MatchProjectile carrier;
    carrier.state = 0;
    carrier.weapon = 20;
    carrier.part = ProjectilePart::kStrikeCarrier;
    carrier.set(object_word::kKind, world_kind::kPlain);
    carrier.set_key(core.state.world.appearance++);
    StrikePacket packet;
    packet.team = 1;
    packet.kelbo = 1;
    packet.vx = 65536;
    packet.target_x = px(960);
    packet.target_y = px(500);
    carrier.carrier = StrikeCarrier{0, px(900), px(-208), px(300), 0, packet, StrikeCarrier::kDropping};
    core.state.projectiles.push_back(carrier);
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
        p.set_key(core.state.world.appearance++);
        p.strike_body = true;  // dropped by the carrier: its contacts follow the strike
        core.state.projectiles.push_back(p);
    }
}

void BM_TickWithStrikeInFlight(benchmark::State& state) {
    bench::SpawnedMatch m;
    bench::SquareFootprint square(6);
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_projectile_footprint(square.mask());
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");

    add_strike_in_flight(*m.core);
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

// The same tick with a dozen armed mines beside the carrier: each watches
// for the revivo (its look comes every tenth tick at rest) and lives its
// tick; with an argument of 1 two sheep walk beside them too.
void BM_TickWithStrikeAndArmedMines(benchmark::State& state) {
    bench::SpawnedMatch m;
    bench::SquareFootprint square(6);
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_projectile_footprint(square.mask());
    phases.set_object_footprint(square.mask());
    while (m.core->state.turn.phase != 1)
        if (!tick_match(*m.core, {}, 0, phases)) state.SkipWithError("tick failed");

    const std::size_t first = m.core->state.projectiles.size();
    add_strike_in_flight(*m.core);
    // Armed mines high above the revivo, each looking for the revivo's
    // categories within 48 pixels.
    for (std::int32_t k = 0; k < 12; ++k) {
        MatchProjectile mine;
        mine.state = 0;
        mine.set(object_word::kKind, world_kind::kMine);
        BallisticBody body;
        body.x = px(100 + 150 * k);
        body.y = px(40);
        body.mask = kMineMask;
        body.enabled = 1;
        body.impulse94 = 0x10000;
        body.motion.a0 = 0x10000;
        mine.set_body(body);
        mine.set_key(m.core->state.world.appearance++);
        MineFamilyState life;
        life.profile = MineProfile{48, 0, 0x1E00, 1000, 50};  // categories 9 to 12
        life.armed = true;
        life.proximity_radius = 48;
        mine.mine = life;
        m.core->state.projectiles.push_back(mine);
    }
    // Registered as the match registers its world objects, so that a
    // record the visit drops leaves its task.
    std::vector<TaskOperation> tasks;
    for (std::size_t i = first; i < m.core->state.projectiles.size(); ++i) {
        const auto entity =
            RegistryEntity::projectile(static_cast<std::uint16_t>(i), m.core->state.projectiles[i].key());
        const auto slot = m.core->common_registry.append(entity);
        if (!slot) std::abort();
        m.core->common_registry.raise(*slot);
        tasks.push_back(TaskOperation::construct(entity, ParentAddress{6, 0}, 1));
    }
    if (!apply_task_operations(m.core->state.draw_tasks, tasks)) std::abort();
    if (state.range(0) != 0) bench::add_two_walking_sheep(*m.core);
    const std::vector<MatchProjectile> saved = m.core->state.projectiles;
    const CommonRegistry registry = m.core->common_registry;
    const auto draw_tasks = m.core->state.draw_tasks;
    for (auto _ : state) {
        auto outcome = tick_match(*m.core, {}, 0, phases);
        if (!outcome) {
            state.SkipWithError(outcome.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
        state.PauseTiming();
        m.core->state.projectiles = saved;
        m.core->common_registry = registry;
        m.core->state.draw_tasks = draw_tasks;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TickWithStrikeAndArmedMines)->Arg(0)->Arg(1);

}  // namespace
}  // namespace kx::client::hotseat_match::engine
