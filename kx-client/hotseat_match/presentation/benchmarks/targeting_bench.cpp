// The targeting steps of one frame (the pick of a click, the pointer record
// and the cursor request) for a kelbo aiming the Teleport with the pointer
// over the canvas, beside a bare loop over the 48 actor slots.
#include <memory>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/targeting.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"

namespace {

namespace hm = kx::client::hotseat_match;
namespace presentation = hm::presentation;
using W = kx::sim::KelboMovementWords;

// Times the three targeting calls on a hand-made match in which all 48 actor slots are filled and
// the pointer has just clicked the canvas. The rig sets the turn, the weapon, the control slot and
// the pointer directly, so no UI frame has to run first. The steps share one targeting state,
// which the loop puts back before each round. The bare loop walks the same actors to give a lower
// mark for comparison.
struct AimingMatch {
    kx::ui::Context ctx;
    hm::engine::MatchCore core;
    presentation::TargetingState state;
    kx::client::viewer::ViewerCamera camera = kx::client::viewer::ViewerCamera::create(
        1920, 696, *kx::client::viewer::Viewport::create(960, 348, 1.0), kx::client::viewer::ViewerMode::Classic);
    kx::ui::Response canvas;

    AimingMatch() {
        core.actors = std::make_unique<kx::sim::ActorTable>();
        kx::sim::ActorTable::clear(*core.actors);
        core.terrain = hm::engine::TerrainPlanes::blank(1920, 696);
        for (std::size_t slot = 0; slot < 48; ++slot) {
            auto& a = core.actors->slots[slot];
            a.messages[0].present = 0;
            a.binding_present = 1;
            a.binding.health = 100;
            // Positions are 16.16 values stored in unsigned words. The actors stand 30 apart in
            // one row: slot 0 at 100, slot 10 at 400 and slot 47 at 1510, inside the 1920-wide
            // terrain.
            a.movement.words[W::kX] = static_cast<std::uint32_t>((100 + 30 * static_cast<std::int32_t>(slot)) << 16);
            a.movement.words[W::kY] = static_cast<std::uint32_t>(300 << 16);
            a.movement.words[W::kMode] = 103;
        }
        // The owner and the control slot filled below belong together: with eight slots to a team
        // and both numbers counted from one, {2, 3} is (2 − 1) × 8 + (3 − 1) = slot 10.
        core.state.turn.set_active(kx::sim::TurnOwner{2, 3});
        core.state.turn.phase = 1;
        core.weapons.resize(1);
        core.weapons[0].weapon_number = presentation::kTeleportKind;
        auto& s = core.controls.slots[10];
        s.active = true;
        s.current_selection = true;
        s.descriptor = 0;
        s.target_cursor = true;
        state.targeting_weapon = true;
        state.map_pick_armed = true;
        state.cursor_open = true;
        canvas.ctx = ctx;
        canvas.rect = kx::ui::Rect{{0, 0}, {960, 348}};
        canvas.hovered = true;
        canvas.clicked = true;
        canvas.pointer_pos = kx::ui::Pos2{400, 100};
        // The same point as in the canvas response, so a step finds the pointer in one place
        // whether it asks the response or the context.
        ctx.with_input([](kx::ui::InputState& in) { in.pointer = kx::ui::Pos2{400, 100}; });
    }
};

void BM_TargetingSteps(benchmark::State& st) {
    AimingMatch m;
    const presentation::TargetingView view;
    // Accepts each position unchanged and ignores both flags, so this check never turns a pick
    // down.
    const presentation::ClickedTargetCheck check = [](presentation::WorldPoint p, bool, bool) {
        return std::optional(p);
    };
    for (auto _ : st) {
        m.state.claim_frame.reset();  // a new frame each time
        m.state.map_pick_armed = true;
        m.state.cursor_open = true;
        auto pick = presentation::targeting::pick_target(m.state, m.canvas, m.camera, m.core, view, check);
        auto pointer = presentation::targeting::world_pointer_state(m.state, m.canvas, m.camera, m.core, view, true,
                                                                    32768, false);
        // Set again because the two calls above were given the same state; the cursor request then
        // starts from an open cursor whatever they did to it.
        m.state.cursor_open = true;
        auto cursor = presentation::targeting::cursor_request(m.state, m.canvas, m.camera, m.core, view);
        benchmark::DoNotOptimize(pick);
        benchmark::DoNotOptimize(pointer);
        benchmark::DoNotOptimize(cursor);
    }
}
BENCHMARK(BM_TargetingSteps);

// The anchor: one pass over the 48 slots, reading each actor's position.
void BM_BareSlotLoop(benchmark::State& st) {
    AimingMatch m;
    for (auto _ : st) {
        // The sum needs 64 bits: with all 48 actors counted it is 38640 × 65536 = 2532311040, more
        // than a signed 32-bit value holds.
        std::int64_t sum = 0;
        for (std::size_t slot = 0; slot < 48; ++slot) {
            const auto& a = m.core.actors->slots[slot];
            if (!a.empty()) sum += static_cast<std::int32_t>(a.movement.words[W::kX]);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareSlotLoop);

}  // namespace
