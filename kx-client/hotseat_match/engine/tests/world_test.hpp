// A match of two teams on one floor with the tick's working copies made by
// hand, the world-object footprints, and crates, drums and mines written
// the way the match builds them.
#pragma once

#include <memory>

#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/objects/initial_hazards.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/shuffle_bags.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine::testing {

// A solid 4 × 4 body centred on its point.
struct ObjectFootprint {
    ObjectFootprint() : layout(sim::MaskLayout::packed(4, 4)), bytes(layout.storage_length, 0xFF) {}
    sim::FootprintMask mask() const { return sim::FootprintMask{sim::MonoMask{bytes, layout}, 4, 4, -2, -2}; }
    sim::MaskLayout layout;
    std::vector<std::uint8_t> bytes;
};

inline constexpr std::int32_t kOne = 0x10000;

struct World : WorkingMatch<> {
    ObjectFootprint object;
    sim::FootprintMask object_mask = object.mask();
    sim::FootprintMask kelbo_mask = m.foot.mask();
    WorldFootprints footprints{&kelbo_mask, &object_mask};

    explicit World(std::initializer_list<Placed> placed = {{0, 30}, {8, 230}},
                   std::initializer_list<Floor> floors = {{0, 256, 600}}) {
        begin(2, floors, placed);
    }
    NormalCrateContext crates() { return NormalCrateContext(*work, *actors, footprints); }
    WorldView view() { return world_view(*work, *actors, footprints); }
    MatchProjectile& object_at(std::size_t i) { return state.projectiles[i]; }
    // A crate built as a drop builds it, at whole pixels.
    std::size_t crate(std::int32_t x, std::int32_t y, std::int32_t content = 0, std::int32_t amount = 1,
                      std::int32_t mode = crate_mode::kFalling) {
        auto built = crates().construct_crate(x * kOne, y * kOne, content, amount, true);
        if (!built) std::abort();
        std::size_t index = 0;
        for (std::size_t i = 0; i < state.projectiles.size(); ++i)
            if (state.projectiles[i].live() && state.projectiles[i].key() + 1 == state.world.appearance) index = i;
        state.projectiles[index].set(object_word::kState + 4, mode);
        return index;
    }
    std::size_t drum(std::int32_t x, std::int32_t y) {
        std::size_t index = crate(x, y);
        MatchProjectile& d = state.projectiles[index];
        for (std::size_t w = object_word::kState; w < object_word::kState + 9; ++w) d.words[w] = 0;
        d.set(object_word::kKind, world_kind::kOilDrum);
        --state.crates.count;
        return index;
    }
};

// Two teams on the landscape widened to 1024 columns, with short turns and
// round, crates due at every settlement, two mines and an oil drum; none
// when the world objects cannot be placed.
inline std::unique_ptr<MatchCore> crates_mines_and_drum_match(const TurnMatch& m, const WorldFootprints& footprints) {
    auto start = m.start(2, {{0, 100, 600}, {100, 200, 650}}, {{0, 50}, {8, 150}}, 0x1234);
    // Widen the landscape to 1024 columns with a floor at row 600 beyond the
    // first 256, so that drop points far from every body (and more than 64
    // pixels above the water) exist.
    TerrainPlanes wide = TerrainPlanes::blank(1024, testing::kTerrainHeight, true);
    for (std::int32_t y = 0; y < testing::kTerrainHeight; ++y)
        for (std::int32_t x = 0; x < 1024; ++x)
            wide.set_solid(x, y, x < testing::kTerrainWidth ? start.terrain.solid(x, y) : y >= 600);
    start.terrain = std::move(wide);
    RuleConfiguration& rules = start.configuration;
    rules.turn_seconds = 2;
    rules.selection_pause_seconds = 1;
    rules.round_time_ms = 3000;
    rules.water_rise_rows = 60;
    rules.sudden_death_health_reduction = 1;
    start.crates.due = true;
    sim::CrateSettingsListing listing;
    listing.weight[1] = 3;
    // The mines lie beyond the reach (48 pixels) of both kelbo, at x 50 and
    // 150: one on the wide floor, one at the edge of the lower floor.
    const std::vector<std::int32_t> keys{(300 << 16) | 300, (101 << 16) | 300};
    auto pool = sim::PlacementPool::create(keys).value();
    const sim::InitialConstruction drums[] = {{80 << 16, 300 << 16, 1, 0, false}};
    InitialWorldSettings settings;
    settings.listing = listing;
    // Every settlement drops a crate (a crate chance of 100 %).
    settings.configuration = {100u | static_cast<std::uint64_t>(2) << 32 | static_cast<std::uint64_t>(5) << 40};
    settings.oil_drums = drums;
    if (!prepare_initial_world_objects(start, settings, pool, footprints)) return nullptr;
    return MatchCore::create(std::move(start));
}

}  // namespace kx::client::hotseat_match::engine::testing
