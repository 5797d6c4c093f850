// One frame's world queue of a busy match (18 revivo, 100 projectiles in
// flight): built from the draw tasks, admitted, sorted and painted on the
// processor, beside the sort alone and std::sort of the same queue by rank.
#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/client/hotseat_match/presentation/world_queue.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace {

namespace hm = kx::client::hotseat_match;
namespace presentation = hm::presentation;
using W = kx::sim::KelboMovementWords;

// Times a busy match's draw queue in two ways: as a whole painted UI frame, and as the rank sort
// alone beside std::sort. One rig supplies the actors, projectiles and sprites for both. The sort
// benchmarks take a retained queue built from it, shuffle it once with a fixed seed and sort a new
// copy each round. Positions go through a helper that turns whole pixels into 16.16, so 100
// becomes 6553600.
std::int32_t px(std::int32_t v) { return v * 65536; }

// A match and its presentation, filled together. Each actor and projectile goes into the core's
// own tables and then through add, which gives it a registry entry and a draw task.
struct BusyMatch {
    hm::engine::MatchCore core;
    presentation::MatchPresentation p;

    BusyMatch() {
        core.actors = std::make_unique<kx::sim::ActorTable>();
        kx::sim::ActorTable::clear(*core.actors);
        p.terrain_width = 1920;
        p.terrain_height = 696;
        sprite(14, 16, 24);
        sprite(482, 8, 8);
        for (std::uint8_t t = 1; t <= 3; ++t) {
            hm::engine::TeamRecord r;
            r.team_number = t;
            core.teams.push_back(r);
        }
        core.team_count = 3;
        for (std::size_t i = 0; i < 18; ++i) {
            // Three teams of six, with eight slots to a team: i = 7 gives slot 9 and i = 17 gives
            // slot 21. The last two slots of each team stay empty.
            const std::size_t slot = (i / 6) * 8 + i % 6;
            auto& a = core.actors->slots[slot];
            a.messages[0].present = 0;
            a.binding_present = 1;
            a.movement.words[W::kX] = static_cast<std::uint32_t>(px(100 + 90 * static_cast<std::int32_t>(i)));
            a.movement.words[W::kY] = static_cast<std::uint32_t>(px(400));
            a.movement.words[W::kMode] = 101;
            // The pose names sprite 14, which was added above.
            a.movement.words[W::kCurrentPose + 1] = 14;
            add(hm::engine::RegistryEntity::actor(static_cast<std::uint8_t>(slot)),
                {2, static_cast<std::uint32_t>(slot / 8 + 1)});
        }
        hm::engine::PreparedWeaponRecord grenade;
        grenade.weapon_number = 5;
        core.weapons.push_back(grenade);
        for (std::size_t i = 0; i < 100; ++i) {
            hm::engine::MatchProjectile m;
            m.state = 0;
            // The registry entity below carries the same serial and the projectile's index in the
            // list, so i has to follow the order of the push_back calls.
            m.serial = 1000 + i;
            m.weapon = 0;
            m.owner_team = 1;
            hm::engine::BallisticBody b;
            b.x = px(50 + 18 * static_cast<std::int32_t>(i));
            b.y = px(200);
            b.vx = 65536;
            // The body is set before push_back, which copies the projectile; a later change to m
            // would not reach the match.
            m.set_body(b);
            core.state.projectiles.push_back(m);
            add(hm::engine::RegistryEntity::projectile(static_cast<std::uint16_t>(i), m.serial), {6, 0});
        }
    }
    void add(const hm::engine::RegistryEntity& e, hm::engine::ParentAddress parent) {
        // The draw task is built only once the registry has taken the entity. A refusal of either
        // ends the program, so the queue is never timed with objects left out.
        if (!core.common_registry.append(e) || !hm::engine::construct_task(core.state.draw_tasks, e, parent))
            std::abort();
    }
    void sprite(std::uint32_t number, std::uint16_t w, std::uint16_t h) {
        auto atlas = std::make_shared<kx::client::match_scene::SceneAtlas>();
        // The atlas is two pixels wider and taller than its frame: 16 × 24 gives 18 × 26, or 1872
        // bytes of opaque white.
        atlas->width = static_cast<std::uint16_t>(w + 2);
        atlas->height = static_cast<std::uint16_t>(h + 2);
        atlas->pixels.assign(std::size_t{atlas->width} * atlas->height * 4, 255);
        atlas->frames.push_back({1, 1, 0, w / 2, h, 0, 1, w, h});
        presentation::sprites::Sprite s;
        s.number = number;
        s.frame_count = 1;
        s.slots.push_back(0);
        presentation::sprites::Atlas a;
        a.atlas = atlas;
        s.atlases.push_back(std::move(a));
        // Recorded before the push_back, while the size is still the new sprite's index: 0 for the
        // first, 1 for the second.
        p.sprite_index[number] = p.sprites.size();
        p.sprites.push_back(std::move(s));
    }
};

// Building, admitting, sorting and painting the immediate queue.
void world_queue_frame(benchmark::State& state) {
    BusyMatch m;
    kx::ui::Context ctx;
    std::string failure;
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& ui) {
            presentation::FrameWorldView view(m.core, ui.painter());
            view.view.scale = 0.5f;
            auto painted = presentation::environment::queue::paint_environment_queue(m.p, ui, std::nullopt, view);
            // The painting callback can't leave the benchmark itself, so the text is kept outside
            // and reported after the loop. If several frames fail, the last text stays.
            if (!painted) failure = painted.error();
        });
        benchmark::DoNotOptimize(out);
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(world_queue_frame)->Unit(benchmark::kMicrosecond);

presentation::WorldQueue frame_queue(const BusyMatch& m) {
    auto q = presentation::environment::queue::build_retained_queue(m.core, m.p, {});
    if (!q) std::abort();
    // The entries in a fixed shuffled order, so neither sort starts sorted.
    std::uint32_t seed = 2024;
    // A Fisher–Yates shuffle from the end, which leaves a queue of zero or one entries as it is.
    // The seed wraps at 32 bits: 2024 becomes 87935527 after the first step. With no outside
    // randomness, the same queue gets the same order in each run and for both sorts.
    for (std::size_t i = q->size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap((*q)[i - 1], (*q)[seed % i]);
    }
    return std::move(*q);
}

// Both sorts start each time from a copy of the shuffled queue, made inside
// the timed region on both sides into a vector that keeps its storage (no
// allocation), so neither pays for pausing the timer.
void sort_by_std_sort(presentation::WorldQueue& q) {
    // Ranks are compared by their wrapped difference: 1 against 2 gives −1, so 1 comes first, and
    // a rank just below the 32-bit wrap comes before one just past it. This is a consistent order
    // only while the ranks span less than 2^31. Entries of equal rank may end in either order.
    std::sort(q.begin(), q.end(), [](const presentation::WorldDrawEntry& a, const presentation::WorldDrawEntry& b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a.rank) - static_cast<std::uint32_t>(b.rank)) < 0;
    });
}

template <class Sort>
void sort_copies(benchmark::State& state, Sort sort) {
    BusyMatch m;
    const presentation::WorldQueue built = frame_queue(m);
    presentation::WorldQueue q = built;
    for (auto _ : state) {
        q = built;
        sort(q);
        benchmark::DoNotOptimize(q.data());
    }
    // Counts queue entries and not rounds, so the reported rate is entries sorted per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * built.size()));
}

void world_queue_sort(benchmark::State& state) {
    sort_copies(state, [](presentation::WorldQueue& q) { presentation::sort_queue_by_rank(q); });
}
BENCHMARK(world_queue_sort)->Unit(benchmark::kMicrosecond);

// The anchor: std::sort of the same queue by the same rank keys.
void std_sort_rank_keys(benchmark::State& state) { sort_copies(state, sort_by_std_sort); }
BENCHMARK(std_sort_rank_keys)->Unit(benchmark::kMicrosecond);

// The two in turns within one loop, each on its own copy.
void world_queue_sort_against_std_sort(benchmark::State& state) {
    BusyMatch m;
    const presentation::WorldQueue built = frame_queue(m);
    presentation::WorldQueue ours = built, theirs = built;
    kx::testkit::time_in_turns(
        state,
        [&] {
            // The copy is restored inside the timed part on both sides. Without it, each turn
            // after the first would sort a queue already in order.
            ours = built;
            presentation::sort_queue_by_rank(ours);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            theirs = built;
            sort_by_std_sort(theirs);
            benchmark::DoNotOptimize(theirs.data());
        });
    state.counters["entries"] = static_cast<double>(built.size());
}
BENCHMARK(world_queue_sort_against_std_sort)->Unit(benchmark::kMicrosecond);

}  // namespace
