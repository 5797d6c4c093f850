// Blasts with fire and the landing of a new fire child.
#include "kx/client/hotseat_match/engine/weapons/blast_fire.hpp"

#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// A whole pixel in 16.16, wrapping as the match's words do.
std::int32_t fixed(std::int32_t pixels) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16); }

}  // namespace

// The fire children react first, then the blast lands, then its hits are applied. The first step
// that fails ends the chain with its error.
[[nodiscard]] std::expected<void, std::string> apply_blast_with_fire(BlastFireSteps& steps,
                                                                     const ExplosionBlast& blast) {
    if (auto r = steps.fire_children_react(blast); !r) return r;
    if (auto r = steps.apply_blast(blast); !r) return r;
    return steps.apply_hits(blast);
}

// False means the fire limit was reached: nothing is drawn and `fire` keeps its values. True means
// a child was constructed, ahead or turned around.
[[nodiscard]] std::expected<bool, std::string> construct_fire_from_terrain(FireRecord& fire,
                                                                           FireTerrainContext& context) {
    if (context.fires >= kFireLimit) return false;
    context.random = sim::lcg_advance(context.random);
    // The child lands 3 to 6 pixels ahead. A draw with remainder 2, x 100 and direction -1 gives
    // ahead 5 and column 95.
    const std::int32_t ahead = static_cast<std::int32_t>(context.random % 4u) + 3;
    const std::int32_t column = fire.x + fire.direction * ahead;
    // Starts on the fire's own row and climbs one pixel at a time; the first row that is not solid
    // takes the child.
    for (std::int32_t climb = 0; climb < kFireClimbRows; ++climb) {
        const std::int32_t row = fire.y - climb;
        auto solid = terrain_mask_hit(context.current, context.byte_length, pack_position(column, row));
        if (!solid) return std::unexpected(std::move(solid.error()));
        if (*solid) continue;
        fire.x = column;
        fire.y = row;
        if (auto r = context.constructor.construct(fixed(column), fixed(row), fire.direction); !r)
            return std::unexpected(std::move(r.error()));
        return true;
    }
    // All the tested rows were solid, so the child is built on the fire's own pixel, facing the
    // other way.
    fire.direction = -fire.direction;
    if (auto r = context.constructor.construct(fixed(fire.x), fixed(fire.y), fire.direction); !r)
        return std::unexpected(std::move(r.error()));
    return true;
}

}  // namespace kx::client::hotseat_match::engine
