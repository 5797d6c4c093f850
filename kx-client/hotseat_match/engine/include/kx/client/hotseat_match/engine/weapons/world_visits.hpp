// The visits the projectile visit hands records with a part of their own to:
// the mines' lives, the melee children (the Zuvure Zuda ball rolling along the ground and
// pushing what it meets) and the emissions (scene bubbles, and everything
// else for the fire children). The melee contacts of the tick and the
// effects of a hit belong to the melee weapons and are reached through
// `MeleeChildHost`; the fire children through `EmissionHost`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_events.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

namespace kx::client::hotseat_match::engine {

// A melee child's own record.
struct MeleeChild {
    std::int32_t x = 0;           // 16.16
    std::int32_t y = 0;           // 16.16
    std::int32_t speed = 0;       // pixels a sixth of a tick; its sign is the direction
    std::int32_t push_angle = 0;  // degrees
    std::int32_t push_power = 0;
    std::uint32_t phase = 0;  // animation, 16.16
    std::int32_t life_ms = 0;
    bool operator==(const MeleeChild&) const = default;
};

// One melee contact of the tick: the landscape (kind 2) or a body of a
// contact category.
struct MeleeContact {
    std::uint32_t kind = 0;
    std::uint8_t category = 0;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::uint64_t entity = 0;
    bool operator==(const MeleeContact&) const = default;
};
inline constexpr std::uint32_t kLandscapeContact = 2;
inline constexpr std::uint32_t kMeleeChildEffect = 5;
inline constexpr std::array<std::uint32_t, 4> kMeleeChildFinish{504, 0, 0x10000, 6553};

// What a melee child needs of the melee weapons. The defaults meet nothing.
class MeleeChildHost {
public:
    virtual ~MeleeChildHost() = default;
    // The tick's melee contacts of the child's owner, in order.
    virtual std::span<const MeleeContact> contacts(TickWork&, std::size_t /*owner*/) { return {}; }
    // The push (16.16) of a hit, then its melee effect.
    [[nodiscard]] virtual std::expected<void, std::string> hit(TickWork&, const MeleeContact&, std::int32_t /*x*/,
                                                               std::int32_t /*y*/) {
        return {};
    }
    [[nodiscard]] virtual std::expected<void, std::string> melee_effect(TickWork&, const MeleeContact&,
                                                                        std::uint32_t /*effect*/) {
        return {};
    }
    // The finishing effect of an ending child at its position.
    [[nodiscard]] virtual std::expected<void, std::string> finishing_effect(
        TickWork&, const MeleeChild&, const std::array<std::uint32_t, 4>& /*words*/) {
        return {};
    }
    // The child's engine step on the clear ground inside the world band.
    [[nodiscard]] virtual std::expected<void, std::string> step_child(TickWork&, MeleeChild&) { return {}; }
};

// One tick of a melee child whose record has the entity id `identity` and
// whose owner is the actor slot `owner`, over the staged terrain. Returns
// whether the child goes on (false: it ended and the caller removes it).
[[nodiscard]] std::expected<bool, std::string> visit_melee_projectile(TickWork& work, MeleeChildHost& host,
                                                                      const TerrainPlanes& staged,
                                                                      std::uint64_t identity, std::size_t owner,
                                                                      MeleeChild& child);

// The push of a melee child's hit: its angle as a phase, the power along it
// (tenths, toward zero), mirrored for a child rolling left.
std::pair<std::int32_t, std::int32_t> melee_child_push(const MeleeChild& child);

// An emission of a projectile: kind 1 a scene child (a bubble); 0 a common
// sprite, 4 a terrain burst, 6 a flame's construction and 7 a flame's step,
// which are the fire children's.
struct ProjectileEmission {
    std::uint32_t kind = 0;
    SceneEmission scene;
    std::size_t slot = 0;   // the emitting record
    FireChildEvent fire{};  // what the fire children are handed (kinds other than 1)
};

class EmissionHost {
public:
    virtual ~EmissionHost() = default;
    [[nodiscard]] virtual std::expected<void, std::string> visit_fire_children(TickWork&, const ProjectileEmission&) {
        return {};
    }
};

[[nodiscard]] std::expected<void, std::string> visit_projectile_emissions(TickWork& work, EmissionHost& host,
                                                                          const ProjectileEmission& emission);

inline constexpr std::array<std::uint32_t, 4> kMineTriggerSound{56, 5, 0x10000, 0x10000};
inline constexpr std::array<std::uint32_t, 4> kMineBeepSound{57, 5, 0x10000, 0x10000};
inline constexpr std::array<std::uint32_t, 4> kMineDudSound{58, 5, 0x20000, 0x10000};
inline constexpr std::array<std::uint32_t, 4> kMineSplashSound{25, 5, 0x10000, 0x10000};

// A smoke particle of a dud: kind, sprite, offsets (16.16) and lifetime.
struct MineParticle {
    std::uint32_t kind = 0x6FF00;
    std::uint32_t sprite = 641;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t lifetime = 0;
    bool operator==(const MineParticle&) const = default;
};

// The words of a mine's record its life keeps for the draw and the busy
// test: the arming and fuse clocks (ms), the proximity radius and whether
// the fuse runs (the mine blinks while it does).
namespace mine_word {
inline constexpr std::size_t kArmingClock = 172;
inline constexpr std::size_t kFuseClock = 173;
inline constexpr std::size_t kRadius = 174;
inline constexpr std::size_t kFuseRunning = 176;
}  // namespace mine_word

// What a mine needs of the mine weapons. The defaults find nothing near,
// and play, emit and explode nothing.
class MineHost {
public:
    virtual ~MineHost() = default;
    [[nodiscard]] virtual std::expected<void, std::string> sound(TickWork&, std::size_t /*slot*/,
                                                                 const std::array<std::uint32_t, 4>& /*words*/) {
        return {};
    }
    [[nodiscard]] virtual std::expected<void, std::string> particle(TickWork&, std::size_t /*slot*/,
                                                                    const MineParticle&) {
        return {};
    }
    // Whether a body of the mask's categories lies within `radius` pixels.
    [[nodiscard]] virtual std::expected<bool, std::string> proximity(TickWork&, std::size_t /*slot*/,
                                                                     std::int32_t /*radius*/, std::uint32_t /*mask*/) {
        return false;
    }
    // The mine's blast, with its fire.
    [[nodiscard]] virtual std::expected<void, std::string> explode(TickWork&, std::size_t /*slot*/, const MatchBlast&) {
        return {};
    }
};

// One tick of the mine in projectile slot `slot`; the record may be marked
// removed. Returns whether the proximity watch triggered it this tick.
[[nodiscard]] std::expected<bool, std::string> step_mine(TickWork& work, MineHost& host, std::size_t slot,
                                                         MineFamilyState& mine, bool dud_mines);

struct ProjectileVisit;

// The mine host of a running projectile visit. Its sounds are unowned effect
// requests of the mine's entity, its proximity looks at the revivo, the other
// live records and the graves, and its blast is the crater and the blast of
// an exploding record. A dud's smoke goes to the fire children as common
// sprites.
class NormalMineContext : public MineHost {
public:
    explicit NormalMineContext(ProjectileVisit& visit) : visit_(visit) {}
    [[nodiscard]] std::expected<void, std::string> sound(TickWork& work, std::size_t slot,
                                                         const std::array<std::uint32_t, 4>& words) override;
    [[nodiscard]] std::expected<bool, std::string> proximity(TickWork& work, std::size_t slot, std::int32_t radius,
                                                             std::uint32_t mask) override;
    [[nodiscard]] std::expected<void, std::string> particle(TickWork& work, std::size_t slot,
                                                            const MineParticle& particle) override;
    [[nodiscard]] std::expected<void, std::string> explode(TickWork& work, std::size_t slot,
                                                           const MatchBlast& blast) override;

private:
    ProjectileVisit& visit_;
};

// Whether a body `dx`, `dy` (16.16) away lies within `radius` whole pixels:
// each axis counts its whole pixels, a negative fraction as one more.
bool within_mine_radius(std::int64_t dx, std::int64_t dy, std::int32_t radius);

// The visit of a record with a world part, by its world kind: a mine lives
// its tick through `mines`; crates and oil drums are left to their own visit
// after this one, and an anonymous world projectile (an animal no weapon
// steers) walks with the default animal profile. Answers whether the record is to be dropped.
[[nodiscard]] std::expected<bool, std::string> visit_world_projectile(ProjectileVisit& visit, MineHost& mines,
                                                                      std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
