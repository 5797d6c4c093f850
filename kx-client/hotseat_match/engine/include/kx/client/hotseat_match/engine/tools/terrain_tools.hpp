// The terrain tools: the Ruze Vovir burns through the landscape, the
// Pneumatic Drill digs down, and the Girder stamps a bank image where the
// player clicked. `TerrainToolHost` is the melee context serving the tools'
// rules (the drill and torch step, the strike); `visit_terrain_tool_actor`
// steps one slot's use each tick through wind-up, strike, work, recovery
// and finish. The Girder's placement is admitted by size, distance and
// pixel overlap before a use starts; the torch exit lowers a kelbo that
// leaves the torch onto the ground.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/actors/target_cursor.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/sim/movement_terrain.hpp"

namespace kx::client::hotseat_match::engine {

class NormalMeleeContext;
class MatchPoses;

inline constexpr std::string_view kTerrainToolIdentity = "A terrain-tool principal requires a physical actor identity.";
inline constexpr std::string_view kGirderWithoutPlacement = "Girder requires an admitted placement before firing.";

// What `view` reports of a kelbo using a terrain tool.
struct TerrainToolView {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t facing = 1;
    std::uint32_t aim = 0;
    std::uint32_t sprite = 0;          // word 550
    std::uint32_t collision_mask = 0;  // word 464
    bool operator==(const TerrainToolView&) const = default;
};

// The terrain-tool operations of the melee context for one rule call.
// `view` is the kelbo's movement view: its footprint and bodies with the
// tick's current mask are what a place collides with (none: every place
// collides).
class TerrainToolHost {
public:
    TerrainToolHost(NormalMeleeContext& melee, const sim::MovementTerrain* view) : melee_(melee), view_(view) {}

    NormalMeleeContext& melee() { return melee_; }
    TickWork& work();

    [[nodiscard]] std::expected<void, std::string> enter_mode(std::size_t slot, std::uint32_t pose);
    [[nodiscard]] std::expected<void, std::string> start_loop(std::size_t slot,
                                                              const std::array<std::uint32_t, 4>& loop);
    [[nodiscard]] std::expected<void, std::string> loop_volume(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<void, std::string> actor_update(std::size_t slot);
    [[nodiscard]] std::expected<bool, std::string> try_position(std::size_t slot, std::int32_t x, std::int32_t y);
    [[nodiscard]] std::expected<void, std::string> collision_mask(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<void, std::string> provider_phase(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<void, std::string> clear_aim_tracking(std::size_t slot);
    [[nodiscard]] std::expected<bool, std::string> registry_collision(std::size_t slot, std::int32_t x, std::int32_t y);
    [[nodiscard]] std::expected<TerrainToolView, std::string> view(std::size_t slot);
    // A tool bite of `variant` at (x, y) in whole pixels.
    [[nodiscard]] std::expected<void, std::string> erase(std::uint8_t variant, std::int32_t x, std::int32_t y);
    [[nodiscard]] std::expected<void, std::string> body_90(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<void, std::string> provider(std::size_t slot, std::uint32_t sprite, bool restart);
    // Message 28 with `value` on the slot's kelbo.
    [[nodiscard]] std::expected<void, std::string> acknowledge_team(std::size_t slot, std::uint32_t value);

private:
    [[nodiscard]] std::expected<sim::PreparedControl*, std::string> present(std::size_t slot);

    NormalMeleeContext& melee_;
    const sim::MovementTerrain* view_;
};

// The drill and torch step of one tick over the host (the simulation's
// rule): the four work words (working time left in ms, the torch phase,
// the whole phase and the x of the current stride) are read and written;
// whether the work is over. The default lets the working time run out by
// one tick.
class TerrainToolRule {
public:
    virtual ~TerrainToolRule() = default;
    [[nodiscard]] virtual std::expected<bool, std::string> advance(TerrainToolHost& host, std::size_t slot,
                                                                   const TerrainToolProfile& profile,
                                                                   std::array<std::int32_t, 4>& words);
};

// The identity (team, kelbo) of an occupied slot.
[[nodiscard]] std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> actor_slot_identity(
    const sim::ActorTable& actors, std::size_t slot);

// The strike of a terrain tool on the state given.
[[nodiscard]] std::expected<void, std::string> fire_terrain_tool(TerrainToolHost& host, std::size_t slot,
                                                                 const TerrainToolProfile& profile,
                                                                 TerrainToolRecord& state);
// One tick of the slot's terrain-tool use: (finished, moved).
[[nodiscard]] PrincipalResult visit_terrain_tool_actor(TerrainToolHost& host, TerrainToolRule& rule, std::size_t slot,
                                                       const TerrainToolProfile& profile, TerrainToolRecord& state);

// Whether an opaque pixel of `image` at (left, top) meets a set bit of `mask`.
[[nodiscard]] std::expected<bool, std::string> girder_pixels_overlap(const GirderImage& image,
                                                                     const sim::MonoMask& mask, std::int32_t left,
                                                                     std::int32_t top);
// The bodies a Girder's overlap mask is built from.
struct GirderBodies {
    const sim::ActorTable& actors;
    std::span<const MatchProjectile> objects;
    const std::array<MatchGrave, 48>& graves;
};
// The footprints it stamps them with: the revivo's body (none: the revivo
// block nothing) and the match's object footprints by selector, the graves'
// holder group 15 among them (none when the match prepared none: the
// objects and graves block nothing).
struct GirderFootprintSources {
    const sim::FootprintMask* body = nullptr;
    const PreparedFootprints* objects = nullptr;
};
// The Girder placement of the slot's clicked target against the overlap
// mask of `mask` (the tick's staged mask or the committed one): the revivo,
// the world objects and the graves added (`girder_overlap_mask`); none when
// it is not admitted.
[[nodiscard]] std::expected<std::optional<GirderPlacement>, std::string> admit_girder_placement(
    const MatchCore& core, const GirderBodies& bodies, const GirderFootprintSources& footprints,
    const SlotControls& controls, std::size_t slot, const sim::MonoMask& mask);
// The tick's admission (over the staged landscape) and the read-only one of
// the cursor preview (over the committed landscape).
[[nodiscard]] std::expected<std::optional<GirderPlacement>, std::string> admit_tick_girder(
    TickWork& work, std::size_t slot, const sim::FootprintMask& body);
[[nodiscard]] std::expected<bool, std::string> committed_girder_overlaps(const MatchCore& core,
                                                                         const GirderFootprintSources& footprints,
                                                                         std::uint8_t image, std::int32_t left,
                                                                         std::int32_t top);
// A kelbo's footprint added to an overlap mask when its category (word
// 434) is at most 31 and not the terrain's (18) and its occupancy word
// (459) is set.
void stamp_actor_footprint(sim::MonoMaskMut& mask, std::uint32_t category, std::uint32_t occupancy, std::int32_t x,
                           std::int32_t y, const sim::FootprintMask& footprint);
// Layer 0 the collision layer, 1 the image layer.
[[nodiscard]] std::expected<void, std::string> queue_girder_stamp(const GirderBank& girders,
                                                                  PendingTerrainChanges& changes, std::uint32_t layer,
                                                                  const GirderPlacement& placement);

// Whether the kelbo of `slot` collides at (x, y) (16.16).
class TorchExitRegistry {
public:
    virtual ~TorchExitRegistry() = default;
    [[nodiscard]] virtual std::expected<bool, std::string> collides(const sim::ActorTable& actors, std::size_t slot,
                                                                    std::int32_t x, std::int32_t y) = 0;
};
// A kelbo leaving the Ruze Vovir's pose (113): lowered onto ground close
// below it, its provider queue cleared and the ready pose of its tool queued.
// Nothing happens in another pose.
// The ready sprite comes from `poses`, or from the kelbo's own pose table
// without them.
[[nodiscard]] std::expected<void, std::string> exit_torch_mode(const TickWork& work, const MatchPoses* poses,
                                                               TorchExitRegistry* registry, sim::ActorTable& actors,
                                                               std::size_t slot);

// The idle provider of a digging tool's closing pose `pose` (97 or 148).
[[nodiscard]] std::expected<void, std::string> prepare_digging_provider(sim::ActorTable& actors, std::size_t slot,
                                                                        std::uint32_t pose);

}  // namespace kx::client::hotseat_match::engine
