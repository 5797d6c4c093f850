// The world objects of a match: crates, oil drums and mines live as records
// of the projectile table (204 words each, the ballistic body first), and
// beside the table the match keeps what their lives need: the crate state
// with its bags, the appearance order, the activity box, the notices of
// dropped and collected crates, the team crate flags, the scene bubbles and
// the environment notices. Everything here is part of the match state, so a
// failed tick takes it back with the rest.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/sim/crate_rules.hpp"
#include "kx/sim/mono_mask.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/shuffle_bags.hpp"

namespace kx::client::hotseat_match::engine {

// Word indexes of a projectile record. The body comes first in its record
// order; the world part, the key and the rank follow.
namespace object_word {
inline constexpr std::size_t kOccupancy = 0;  // 2: vacant
inline constexpr std::size_t kProfile = 4;    // four words: 100, 0, 0, 100 for a crate
inline constexpr std::size_t kProfileMask = 10;
inline constexpr std::size_t kFuse = 12;
inline constexpr std::size_t kX = 15;
inline constexpr std::size_t kY = 16;
inline constexpr std::size_t kVx = 17;
inline constexpr std::size_t kVy = 18;
inline constexpr std::size_t kMask = 19;
inline constexpr std::size_t kMotionFactor = 22;
inline constexpr std::size_t kGravityFactor = 24;
inline constexpr std::size_t kFloorRestitution = 26;
inline constexpr std::size_t kTangential = 27;
inline constexpr std::size_t kDirection = 28;
inline constexpr std::size_t kPosePhase = 32;
inline constexpr std::size_t kForce = 33;
inline constexpr std::size_t kImpulse = 37;
inline constexpr std::size_t kWet = 38;
inline constexpr std::size_t kFlags = 41;  // bytes: enabled, detonating, removed, notice
inline constexpr std::size_t kKind = 54;
inline constexpr std::size_t kState = 55;  // the crate or drum state block
inline constexpr std::size_t kOwner = 72;  // 64-bit, −1 none
inline constexpr std::size_t kKey = 74;    // 64-bit sort key
inline constexpr std::size_t kGrip = 99;
inline constexpr std::size_t kGripX = 110;
inline constexpr std::size_t kCarried = 124;
inline constexpr std::size_t kCarrierX = 125;
inline constexpr std::size_t kHeld = 179;
inline constexpr std::size_t kSpawn = 187;
inline constexpr std::size_t kRank = 201;
// Bytes of the record that mark a settled object (the last is byte 736).
inline constexpr std::array<std::size_t, 4> kSettledBytes{285, 584, 652, 736};
inline constexpr std::size_t kSecondaryByte = 736;
}  // namespace object_word

// World kinds (word 54) and the collision class each is met as.
namespace world_kind {
inline constexpr std::int32_t kPlain = -1;
inline constexpr std::int32_t kMine = 0;
inline constexpr std::int32_t kAnonymous = 1;
inline constexpr std::int32_t kCrate = 2;
inline constexpr std::int32_t kOilDrum = 3;
}  // namespace world_kind
std::uint32_t collision_class_of_kind(std::int32_t kind);

// Crate modes (crate state word 4).
namespace crate_mode {
inline constexpr std::int32_t kMaterialising = 100;
inline constexpr std::int32_t kParachute = 101;
inline constexpr std::int32_t kWet = 102;
inline constexpr std::int32_t kBreakUp = 103;
inline constexpr std::int32_t kFalling = 104;
}  // namespace crate_mode

inline constexpr std::int32_t kParachuteFactor = 59'637;
inline constexpr std::uint32_t kCrateMask = 0x444600;
inline constexpr std::uint32_t kMineMask = 0xE44200;
inline constexpr std::uint32_t kDrumMask = 0x444600;
inline constexpr std::uint32_t kTerrainClassMask = 0x40000;
inline constexpr std::size_t kMaxTaskSlots = 63'764;  // the identity bound
// The projectile table grows on demand within the original task arena:
// 0x900000 bytes of 816-byte records.
inline constexpr std::size_t kTaskArenaRecords = 0x900000 / 816;  // 11,565
inline constexpr std::string_view kRegistryFullText =
    "The shared task registry is full at the original 0x900000-byte task arena bound.";
inline constexpr std::size_t kMaxNotices = 8'192;
inline constexpr std::size_t kMaxSceneBubbles = 8'192;

struct CrateDropNotice {
    std::uint32_t team = 0;
    std::int32_t content = 0;
    bool operator==(const CrateDropNotice&) const = default;
};

struct PickupNotice {
    std::uint8_t kind = 0;  // 0 health, 1 weapon, 2 team flag
    std::uint8_t health = 0;
    std::int32_t content = 0;
    std::int32_t amount = 0;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    bool operator==(const PickupNotice&) const = default;
};

struct SceneBubble {
    std::uint64_t entity = 0;
    std::uint64_t key = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t variant = 0;
    bool operator==(const SceneBubble&) const = default;
};

struct EnvironmentNotice {
    std::array<std::int32_t, 5> words{};
    bool operator==(const EnvironmentNotice&) const = default;
};

// The crate settings of the match and the crate state the turn flow,
// the drops and the pickups read and write.
struct CrateState {
    bool due = false;
    std::uint32_t count = 0;         // live crates
    std::uint8_t crate_chance = 0;   // percent
    std::uint8_t assist_chance = 0;  // percent
    std::int32_t assist_threshold = 0;
    bool special_crates = false;
    bool restrict_special = false;  // special crates hold only the weapons the settings enable
    std::uint32_t special_count = 0;
    std::uint32_t dropped_count = 0;
    std::uint64_t last_special_tick = 0;
    bool health_crates = true;
    std::uint8_t health_value = 25;  // what a health crate gives
    std::uint8_t sheep = 0;          // non-zero: every broken crate releases a sheep
    std::int32_t default_value = 1;
    sim::WeaponTable values{};  // per-weapon crate amounts
    sim::CrateRuleState rules;
    bool booby_deck_present = true;
    std::uint32_t special_owed = 0;
    std::array<std::uint32_t, 48> collected{};  // per slot
    // The configuration the drops read: each kelbo's health at the start
    // (set when the match is built) and the percentage byte new crates copy.
    std::array<std::uint16_t, 48> initial_health{};
    std::uint8_t percentage = 0;
    bool operator==(const CrateState&) const = default;
};

// What the match keeps beside its projectile table for the world objects.
struct WorldObjects {
    std::uint64_t appearance = 0;  // the next appearance number
    std::vector<CrateDropNotice> drop_notices;
    std::vector<PickupNotice> pickup_notices;
    std::array<std::uint32_t, 6> team_crate_flags{};
    std::vector<SceneBubble> bubbles;
    std::vector<EnvironmentNotice> environment_notices;
    std::uint32_t environment_notice_count = 0;
    sim::ShuffleBag16 mine_deck;
    std::uint32_t live_objects = 0;
    bool operator==(const WorldObjects&) const = default;
};

// The mine deck a match starts with: a mine whose fuse has run out draws a
// card, and a card 1 makes it a dud. Fifteen live cards and one dud.
sim::ShuffleBag16 initial_mine_deck();

// A projectile record (match_core.hpp): its words follow the layout above.
struct MatchProjectile;

// What the collision queries of the world objects see: the terrain in use,
// the actors, the records and the footprints (none: the query refuses).
struct WorldView {
    sim::MonoMask terrain;
    const sim::ActorTable& actors;
    const std::vector<MatchProjectile>& objects;
    const sim::FootprintMask* kelbo_footprint = nullptr;
    const sim::FootprintMask* object_footprint = nullptr;
};

// Whether `body` placed at (x, y) (16.16) meets the terrain (class bit 18) or
// a body whose class bit is set in `class_mask`: an occupied actor by its
// class word, a live record by its kind (13 a mine, 20 an anonymous object,
// 14 a crate, 23 a drum; a plain record is met by no bit). `ignore_object`
// and `ignore_actor` are left out, and with `own_owner` the records of that
// owner. Fails for an object footprint or a body above the pixel-query limit.
[[nodiscard]] std::expected<bool, std::string> place_ballistic_body(const WorldView& world, std::int32_t x,
                                                                    std::int32_t y, std::uint32_t class_mask,
                                                                    const sim::FootprintMask& body,
                                                                    std::optional<std::size_t> ignore_object = {},
                                                                    std::optional<std::size_t> ignore_actor = {},
                                                                    std::optional<std::uint64_t> own_owner = {});

// Whether a footprint at (x, y) covers a solid pixel of a landscape mask;
// pixels off the mask are air.
bool footprint_meets_terrain(const sim::MonoMask& terrain, const sim::FootprintMask& body, std::int32_t x,
                             std::int32_t y);

// The single tests the queries are made of.
bool body_meets_terrain(const WorldView& world, const sim::FootprintMask& body, std::int32_t x, std::int32_t y);
bool body_meets_actor(const WorldView& world, const sim::FootprintMask& body, std::int32_t x, std::int32_t y,
                      std::size_t slot);
bool body_meets_object(const WorldView& world, const sim::FootprintMask& body, std::int32_t x, std::int32_t y,
                       std::size_t index);

// The index a new record takes: the first vacant one, else the end of the
// table while it is below the arena bound.
[[nodiscard]] std::expected<std::size_t, std::string> vacant_object_index(const std::vector<MatchProjectile>& objects);
// The first vacant record, appending one while the table is below its bound.
[[nodiscard]] std::expected<std::size_t, std::string> take_vacant_object(std::vector<MatchProjectile>& objects);
// Lowers by 1 the rank of every live record ranked above `rank`, except `except`.
void lower_ranks_above(std::vector<MatchProjectile>& objects, std::uint32_t rank, std::size_t except);

}  // namespace kx::client::hotseat_match::engine
