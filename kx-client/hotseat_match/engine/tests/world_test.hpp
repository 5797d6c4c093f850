// A match of two teams on one floor with the tick's working copies made by
// hand, the world-object footprints, and crates, drums and mines written
// the way the match builds them.
#pragma once

#include <memory>

#include "kx/client/hotseat_match/engine/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/turn_steps.hpp"
#include "kx/sim/random.hpp"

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

}  // namespace kx::client::hotseat_match::engine::testing
