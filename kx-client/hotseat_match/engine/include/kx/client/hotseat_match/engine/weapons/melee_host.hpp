// The engine's side of the five melee weapons (Duvi Zarir, Zuvure Zuda,
// Kamikaze, Prod, Baseball Bat). The kelbo that uses one is the actor: each
// tick the synchronous visit steps its melee state through wind-up, strike,
// the moving strike of the Duvi Zarir and the Kamikaze, recovery and finish.
// A strike is a box of contact swept over every physical identity of the
// match (revivo, projectile records, graves) through `NormalMeleeContext`;
// what it hits takes the shared contact hit.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/weapons/contact_hit.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/weapon_rules.hpp"

namespace kx::client::hotseat_match::engine {

class MatchPoses;
class BlastHooks;

namespace melee_kind {
inline constexpr std::uint32_t kDuviZarir = 0;
inline constexpr std::uint32_t kZuvureZuda = 1;
inline constexpr std::uint32_t kKamikaze = 2;
inline constexpr std::uint32_t kProd = 3;
inline constexpr std::uint32_t kBaseballBat = 4;  // and every kind above
}  // namespace melee_kind

namespace melee_phase {
inline constexpr std::uint8_t kReady = 0;
inline constexpr std::uint8_t kWindUp = 1;
inline constexpr std::uint8_t kMoving = 2;
inline constexpr std::uint8_t kRecovery = 3;
inline constexpr std::uint8_t kFinish = 4;
inline constexpr std::uint8_t kDone = 5;
}  // namespace melee_phase

// A box of contact: its centre and half extents (16.16), the damage of a
// full hit, the push a hit contact gets, the hit value handed on unchanged,
// the effect sound and sprite of each hit (0 none), the categories it can hit
// (bit 18, the terrain's, never counts) and whether it is exclusive (full
// damage, the attacker and moving contacts skipped) or falls off with the
// distance (nobody skipped).
struct MeleeGeometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t half_width = 0;
    std::int32_t half_height = 0;
    std::int32_t damage = 0;
    std::int32_t push_x = 0;
    std::int32_t push_y = 0;
    std::int32_t hit_value = 0;
    std::int32_t sound = 0;
    std::int32_t sprite = 0;
    std::uint32_t category_mask = 0;
    bool exclusive = true;
    bool operator==(const MeleeGeometry&) const = default;
};

// The box of a contact packet of the close-combat and terrain-tool rules
// (exclusive).
MeleeGeometry melee_geometry(const sim::ContactPacket& p);

namespace melee_host {

// Physical identities walked by the contacts: 0-47 the kelbo slots, 48-559
// projectile records 0-511, 560-607 the graves of slots 0-47, 609 on the
// records from 512; 608 (the terrain) is never a contact.
inline constexpr std::uint32_t kFirstRecordIdentity = 48;
inline constexpr std::uint32_t kFirstGraveIdentity = 560;
inline constexpr std::uint32_t kTerrainIdentity = 608;
inline constexpr std::uint32_t kFarRecordIdentity = 609;

// One contact of the walk.
struct MeleeContact {
    std::uint32_t identity = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t category = 0;
    bool moving = false;
    bool operator==(const MeleeContact&) const = default;
};

}  // namespace melee_host

// The contact category of a projectile record by its world kind (word 54):
// 1 is 20, 2 is 14, any other positive kind 23, -1 is 20 when its retained
// world state is absent (byte 736 = 2) and 13 otherwise, and 0 or any kind
// below -1 is 13.
std::uint8_t world_record_category(const MatchProjectile& record);

// The melee host of one call: the tick's working copies, the prepared poses,
// the blast hooks the contact hit shares with the blasts, and the admitted
// source (an identity of 48 or more and the kelbo slot it acts for).
class NormalMeleeContext {
public:
    struct Source {
        std::uint32_t identity = 0;
        std::size_t slot = 0;
    };
    NormalMeleeContext(TurnFlow& flow, const MatchPoses& poses, BlastHooks& hooks,
                       std::optional<Source> source = std::nullopt)
        : flow_(flow), poses_(poses), hooks_(hooks), source_(source) {}

    TurnFlow& flow() { return flow_; }
    TickWork& work() { return flow_.work; }
    const MatchPoses& poses() const { return poses_; }
    BlastHooks& hooks() { return hooks_; }
    const std::optional<Source>& source() const { return source_; }
    // Set once a Kamikaze has started in this call.
    bool kamikaze_started = false;

    // The walk: the first contact from `cursor` on, and the cursor moved one
    // past it; none (the cursor at the end) when the walk is over.
    [[nodiscard]] std::expected<std::optional<melee_host::MeleeContact>, std::string> next(std::uint32_t& cursor);
    // A hit on a kelbo slot or a present projectile record.
    [[nodiscard]] StepResult hit(std::uint32_t identity, const ContactHit& hit);
    // The end of the identity range: 608 while the projectile list holds at
    // most 512 records, else its length + 97.
    std::uint32_t identity_end() const;

private:
    TurnFlow& flow_;
    const MatchPoses& poses_;
    BlastHooks& hooks_;
    std::optional<Source> source_;
};

// The sweep of `geometry` for `attacker` over every contact; the number of
// contacts hit.
[[nodiscard]] StepValue<std::uint32_t> melee_contact_sweep(NormalMeleeContext& context, std::uint32_t attacker,
                                                           const MeleeGeometry& geometry);

// The effect sound of a melee identity (a kelbo slot, or the admitted
// source's identity standing for its slot).
[[nodiscard]] StepResult apply_melee_effect(NormalMeleeContext& context, std::uint32_t source, std::int32_t sound,
                                            std::uint32_t sound_kind);
[[nodiscard]] StepResult queue_melee_sprite(NormalMeleeContext& context, std::uint32_t source,
                                            const sim::CommonSpriteRecord& record);
// A dust particle at (x, y), from four draws of the effects random state.
[[nodiscard]] StepResult queue_melee_dust(NormalMeleeContext& context, std::uint32_t source, std::int32_t x,
                                          std::int32_t y, bool centred);
// A blast of `power` at (x, y) with its fire, over the staged terrain.
[[nodiscard]] StepResult melee_blast(NormalMeleeContext& context, std::int32_t x, std::int32_t y, std::int32_t power);

// The geometry of a strike of `kind` for a kelbo at (x, y) facing `facing`
// with the aimed direction (dx, dy); none for the Zuvure Zuda, which strikes
// with a flying child.
[[nodiscard]] std::optional<MeleeGeometry> melee_geometry(const sim::MeleeProfile& profile, std::int32_t x,
                                                          std::int32_t y, std::int32_t facing, std::int32_t dx,
                                                          std::int32_t dy);
// The aimed direction of an aim (0 down, 0x8000 level, 0x10000 up) for a
// kelbo facing `facing`.
std::pair<std::int32_t, std::int32_t> aimed_direction(std::uint32_t aim, std::int32_t facing);

// One tick of the slot's melee action, with the weapon record the slot has
// selected.
[[nodiscard]] PrincipalResult visit_melee_actor(NormalMeleeContext& context, std::size_t slot);
// The Kamikaze's start from the air; false when nothing was done.
[[nodiscard]] StepValue<bool> start_kamikaze(NormalMeleeContext& context, std::size_t slot);
// The strike of the slot's selected melee weapon.
[[nodiscard]] StepResult perform_melee_action(NormalMeleeContext& context, std::size_t slot);

// A strike started from the ground by a fire command: the wind-up of the
// next strike of the action, when the weapon has strikes left. False when
// nothing was started.
[[nodiscard]] StepValue<bool> start_melee_use(NormalMeleeContext& context, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
