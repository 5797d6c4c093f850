// Small services the tick, the turn controller and the tool hosts share: the
// search for a random drop point, the rope's line probe through the terrain,
// effects of world objects and the commit of staged landscape rows.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"

namespace kx::client::hotseat_match::engine {

// What the drop search asks of the world; positions are 16.16.
class DropPointWorld {
public:
    virtual ~DropPointWorld() = default;
    // Whether the drop body placed at the point meets terrain or a body.
    [[nodiscard]] virtual std::expected<bool, std::string> body_blocked(std::int32_t x, std::int32_t y) = 0;
    // The distance in whole pixels from a landing to the nearest body, none
    // without bodies.
    virtual std::optional<std::int32_t> nearest_body_distance(std::int32_t x, std::int32_t y) = 0;
};

struct DropContext {
    sim::ActorTable& actors;  // the water level and the random state
    bool border = false;      // the terrain's border flag
    DropPointWorld& world;
};

struct DropPoint {
    std::int32_t x = 0;  // whole pixels
    std::int32_t y = 0;
    bool operator==(const DropPoint&) const = default;
};

inline constexpr int kDropAttempts = 75;

// Up to 75 random attempts (one double draw each) at a free column and row,
// on the ground or in the open sky above it. The random state after the last
// attempt is stored back whether or not a point was found; an error stores
// nothing.
[[nodiscard]] std::expected<std::optional<DropPoint>, std::string> find_drop_point(DropContext& context,
                                                                                   bool on_ground);

// The terrain the rope's line probe samples.
class RopeProbeWorld {
public:
    virtual ~RopeProbeWorld() = default;
    [[nodiscard]] virtual std::expected<bool, std::string> solid(std::int32_t x, std::int32_t y) = 0;  // whole pixels
};

struct RopeLineProbe {
    std::uint16_t x = 0;  // whole pixels
    std::uint16_t y = 0;
    std::int32_t step_x = 0;  // 16.16
    std::int32_t step_y = 0;
    std::int32_t count = 0;
    bool enabled = false;
};

// The index of the first solid sample along the line, none without one.
[[nodiscard]] std::expected<std::optional<std::int32_t>, std::string> rope_line_probe(const RopeLineProbe& probe,
                                                                                      RopeProbeWorld& world);

// The entity id of world object c: c + 48 below 512, c + 97 from 512 on, so
// ids 560..608 are never produced this way.
std::uint64_t world_object_entity_id(std::uint64_t object);

[[nodiscard]] std::expected<void, std::string> queue_object_effect(RequestJournal& journal, std::uint64_t object,
                                                                   std::uint64_t word_a, std::uint64_t word_b,
                                                                   const std::array<std::uint32_t, 5>& payload);

// Replaces the target planes by the staged ones when both have the same row
// extent; otherwise the target stays as it was and the staged rows are freed.
[[nodiscard]] std::expected<void, std::string> commit_staged_rows(TerrainPlanes& target, TerrainPlanes&& staged);

}  // namespace kx::client::hotseat_match::engine
