// A blast that carries fire, applied in its fixed order (its fire children,
// then the blast on the terrain and its receivers over the current mask, then
// its hits), and where a new fire child lands: a few pixels ahead of its
// parent at the first clear row of a short climb, or turned round where it
// stands when the climb is solid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::engine {

// The blast of an explosion: centre (16.16), power and push scale.
struct ExplosionBlast {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t power = 0;
    std::int32_t scale = 100;
};

// The weapon hosts' steps of a blast with fire.
class BlastFireSteps {
public:
    virtual ~BlastFireSteps() = default;
    // The blast's fire children (the fire visit).
    [[nodiscard]] virtual std::expected<void, std::string> fire_children_react(const ExplosionBlast& blast) = 0;
    // The blast on the terrain and its receivers over the current mask.
    [[nodiscard]] virtual std::expected<void, std::string> apply_blast(const ExplosionBlast& blast) = 0;
    // The blast's hits on its receivers.
    [[nodiscard]] virtual std::expected<void, std::string> apply_hits(const ExplosionBlast& blast) = 0;
};

// Children, blast, hits; the first error stops the rest and is returned.
[[nodiscard]] std::expected<void, std::string> apply_blast_with_fire(BlastFireSteps& steps,
                                                                     const ExplosionBlast& blast);

// A match holding this many fires makes no more.
inline constexpr std::size_t kFireLimit = 201;
// How many rows a new fire climbs, its own row included.
inline constexpr std::int32_t kFireClimbRows = 7;

// A fire record: whole-pixel position and direction (−1 or 1).
struct FireRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t direction = 1;
};

// Builds the fire child at a 16.16 position (the fire context's constructor).
class FireConstructor {
public:
    virtual ~FireConstructor() = default;
    [[nodiscard]] virtual std::expected<void, std::string> construct(std::int32_t x, std::int32_t y,
                                                                     std::int32_t direction) = 0;
};

// What a new fire needs of the match: its fire count, the match generator,
// the current mask with its byte length, and the constructor.
struct FireTerrainContext {
    std::size_t fires = 0;
    std::uint32_t& random;
    sim::MonoMask current;
    std::uint64_t byte_length = 0;
    FireConstructor& constructor;
};

// Places and builds a fire child from `fire`; false (and no random draw) at
// the fire limit. The record takes the position it is built at.
[[nodiscard]] std::expected<bool, std::string> construct_fire_from_terrain(FireRecord& fire,
                                                                           FireTerrainContext& context);

}  // namespace kx::client::hotseat_match::engine
