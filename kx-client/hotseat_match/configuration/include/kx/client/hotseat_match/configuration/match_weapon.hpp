// `MatchWeapon`: the verified entry of one weapon slot of a checked setup,
// with the family parts the weapon hosts read. Words that a family copies from
// GAME settings keep the offset they came from, so the hosts read them by the
// setting's name. A plain value compared field by field; optional parts
// compare in presence and value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kx/formats/game_weapon_settings.hpp"
#include "kx/sim/weapon_profiles.hpp"

namespace kx::client::hotseat_match::configuration {

// One GAME setting as a family read it: its offset and the value or default.
struct GameWord {
    std::uint16_t offset = 0;
    std::int32_t value = 0;
    friend bool operator==(const GameWord&, const GameWord&) = default;
};

// GAME words in the order a family reads them.
struct SettingWords {
    std::vector<GameWord> words;
    // The word read from `offset`; none when the family does not read it.
    std::optional<std::int32_t> at(std::uint16_t offset) const;
    void push(std::uint16_t offset, std::int32_t value) { words.push_back({offset, value}); }
    friend bool operator==(const SettingWords&, const SettingWords&) = default;
};

// The flight of a body: speed, wind, random and gravity percentages, bounce,
// friction, the collision and impact flag words, two fuses and a late flag.
struct FlightProfile {
    std::int32_t velocity = 0;
    std::int32_t wind = 0;
    std::int32_t random = 0;
    std::int32_t gravity = 0;
    std::int32_t bounce = 0;
    std::int32_t friction = 0;
    std::int32_t collision_mask = 0;
    std::int32_t impact_mask = 0;
    std::int32_t primary_fuse = 0;
    std::int32_t secondary_fuse = 0;
    bool late_notice = false;
    friend bool operator==(const FlightProfile&, const FlightProfile&) = default;
};

// A weapon's `ballistic` part: a flight profile, or the start body of a Mine.
using BallisticPart = std::variant<FlightProfile, sim::MineBody>;

// Steering of a homing body: mode (1 or 2), then two non-negative words.
struct HomingPart {
    std::int32_t mode = 0;
    std::int32_t delay = 0;
    std::int32_t duration = 0;
    friend bool operator==(const HomingPart&, const HomingPart&) = default;
};

// Child projectiles: Mortar shells, cluster fragments, Vovu Didu fragments,
// the Rederudid Orid's bombs. The spread words and blast words keep the GAME
// offsets of the parent's child settings.
struct ChildrenPart {
    FlightProfile flight;
    std::int32_t speed = 0;         // 0x120
    std::int32_t speed_spread = 0;  // 0x124
    std::int32_t angle = 0;         // 0x128
    std::int32_t angle_spread = 0;  // 0x12c
    std::int32_t count = 0;         // 0x11c, a byte
    std::int32_t body_mode = 3;
    std::int32_t blast_power = 0;      // 0x13c
    std::int32_t blast_extra = 0;      // 0x140
    std::int32_t blast_variation = 0;  // 0x138
    std::int32_t impulse = 0;          // 0x134
    std::uint8_t remote = 0;
    std::optional<HomingPart> homing;  // 0x1ac mode, 0x1b0, 0x1b4
    friend bool operator==(const ChildrenPart&, const ChildrenPart&) = default;
};

// The Zuvoru Ridu's fire.
struct FirePart {
    std::int32_t lifetime = 0;  // 0x124
    std::int32_t spread = 0;    // 0x120
    std::uint8_t flame_count = 0;
    std::uint8_t selection = 0;  // 0x48
    friend bool operator==(const FirePart&, const FirePart&) = default;
};

// A placed explosive: 0 Dynamite, 1 Mine, 2 Voda Vizivud, 3 Vovu Didu.
struct PlacedPart {
    std::uint8_t id = 0;
    std::optional<std::int32_t> fixed;  // 0x74; none for the Mine
    SettingWords words;                 // the blast, flight and contact words as read
    std::uint8_t body_kind = 0;         // 2 for the Mine, else the 0x78 flag
    std::int32_t actions = 1;           // 0x50
    std::int32_t retirement = 0;        // 0x58
    friend bool operator==(const PlacedPart&, const PlacedPart&) = default;
};

// A terrain tool: 0 Ruze Vovir, 1 Pneumatic Drill, 2 Girder.
struct TerrainToolPart {
    std::uint8_t id = 0;
    std::uint8_t damage = 0;       // 0x6c
    std::uint8_t strength = 0;     // 0x70
    std::uint8_t angle = 0;        // 0x74
    std::int32_t duration_ms = 0;  // 0x78, below 65536
    std::int32_t actions = 1;
    std::int32_t retreat = 0;
    std::uint8_t fallback_selection_word = 0;
    friend bool operator==(const TerrainToolPart&, const TerrainToolPart&) = default;
};

// A firearm's fourteen words.
struct FirearmPart {
    std::int32_t slot = 0;
    std::int32_t actions = 0;         // 0x50
    std::int32_t retreat = 0;         // 0x58
    std::int32_t shots = 0;           // 0x70
    std::int32_t repeat_delay = 0;    // 0x74
    std::int32_t trigger_spread = 0;  // 0x78
    std::int32_t rays = 0;            // 0x7c
    std::int32_t ray_spread = 0;      // 0x80
    std::int32_t collision_mask = 0;  // 0x84
    std::int32_t impulse = 0;         // 0x8c
    std::int32_t damage = 0;          // 0x90
    std::int32_t second_damage = 0;   // 0x94
    std::int32_t effect = 0;          // 0x98
    std::int32_t range = 0;           // 0x9c
    friend bool operator==(const FirearmPart&, const FirearmPart&) = default;
};

// A strike, a special payload or the Confused Sheep carrier.
struct StrikeProfile {
    std::uint32_t carrier_variant = 0;            // 0 ordinary, 1 homing, 2 Confused Sheep, 3 special payload
    std::uint8_t kind = 0;                        // 0 to 7, by slot
    std::int32_t count = 0;                       // 0x70
    std::int32_t selection = 0;                   // 0x48
    bool fixed_radius = false;                    // the 0xc0 flag
    std::int32_t body_mode = 3;                   // 0xe8, the retained physics mode
    SettingWords words;                           // every other setting read, in check order
    std::vector<std::int32_t> carrier_constants;  // the Confused Sheep carrier's fixed values
    std::int32_t descriptor_4c = 0;               // 0x4c
    std::int32_t retreat = 0;                     // 0x58
    friend bool operator==(const StrikeProfile&, const StrikeProfile&) = default;
};

// An animal's settings; `fixed` is the block every animal shares.
struct AnimalPart {
    static constexpr std::size_t kFixedWords = 27;
    std::uint8_t kind = 0;
    std::uint8_t remote = 0;  // 0xd4
    bool flag_c8 = false;
    std::array<std::int32_t, 4> flight{};
    std::int32_t a0 = 0, a8 = 0;
    std::array<std::int32_t, 4> blast{};            // 0x88, 0x8c, 0x84, 0x80
    std::array<std::int32_t, 9> movement{};         // 0xe0 to 0x100
    std::int32_t cc = 0, a4 = 0, bc = 0, fuse = 0;  // 0xcc, 0xa4, 0xbc, 0x74
    std::int32_t constant = 3;
    std::int32_t resource = 0;
    std::array<std::int32_t, kFixedWords> fixed{};
    FlightProfile flight_copy;
    friend bool operator==(const AnimalPart&, const AnimalPart&) = default;
};

// The rope or a mobility tool, as the descriptor validation checked it.
struct AttachedToolPart {
    formats::AttachedToolDescriptor descriptor;
    friend bool operator==(const AttachedToolPart& a, const AttachedToolPart& b);
};

struct MatchWeapon {
    static constexpr std::size_t kBodyModeWord = 5;
    static constexpr std::size_t kRetreatWord = 6;

    std::uint8_t id = 0;
    std::array<std::uint8_t, 6> ammo{};
    std::array<std::int32_t, 7> action{};  // the sixth is the body mode, the last the retreat
    std::int32_t melee_actions = 0;
    std::int32_t melee_retreat_ms = 0;
    std::uint8_t remote = 0;
    std::optional<HomingPart> homing;
    std::optional<ChildrenPart> children;
    std::optional<FirePart> fire;
    std::optional<PlacedPart> placed;
    std::optional<TerrainToolPart> terrain_tool;
    std::optional<FirearmPart> firearm;
    std::optional<StrikeProfile> strike;
    std::optional<sim::MeleeProfile> melee;
    std::optional<BallisticPart> ballistic;
    std::optional<AnimalPart> animal;
    std::optional<AttachedToolPart> rope;
    std::optional<AttachedToolPart> mobility;

    std::int32_t body_mode() const { return action[kBodyModeWord]; }
    friend bool operator==(const MatchWeapon&, const MatchWeapon&) = default;
};

}  // namespace kx::client::hotseat_match::configuration

namespace kx::client::hotseat_match::configuration::strike_words {

// Where a strike's payload keeps its flight, blast, steering and fire words:
// the GAME settings the strike check reads them from. The weapon's
// `ballistic`, `homing` and action block are copied from these; the strike
// resources read the same words.
inline constexpr std::uint16_t kVelocity = 0xbc;
inline constexpr std::uint16_t kWind = 0xc0;
inline constexpr std::uint16_t kRandom = 0xc4;
inline constexpr std::uint16_t kGravity = 0xc8;
inline constexpr std::uint16_t kBounce = 0xf0;
inline constexpr std::uint16_t kFriction = 0xf4;
inline constexpr std::uint16_t kCollisionMask = 0xec;  // combined with 0x8c
inline constexpr std::uint16_t kImpactMask = 0x8c;
inline constexpr std::uint16_t kPrimaryFuse = 0xd0;
inline constexpr std::uint16_t kSecondaryFuse = 0xe0;
inline constexpr std::uint16_t kLateFlag = 0x88;
inline constexpr std::uint16_t kBlastPower = 0x98;
inline constexpr std::uint16_t kBlastExtra = 0x9c;
inline constexpr std::uint16_t kBlastVariation = 0x94;
inline constexpr std::uint16_t kImpulse = 0x90;
inline constexpr std::uint16_t kBodyMode = 0xe8;
inline constexpr std::uint16_t kRemote = 0xe4;
inline constexpr std::uint16_t kSteeringMode = 0x108;
inline constexpr std::uint16_t kSteeringDelay = 0x10c;
inline constexpr std::uint16_t kSteeringDuration = 0x110;
// The Napalm Strike's fire.
inline constexpr std::uint16_t kFireSelector = 0x124;
inline constexpr std::uint16_t kFlameCount = 0x12c;
inline constexpr std::uint16_t kFireSpread = 0x130;
inline constexpr std::uint16_t kFireLifetime = 0x134;
// The payload word the strike resources test for 5 (the strike footprint):
// GAME 0xa8 for the ordinary and homing carriers, the payload's 0x80 for the
// special payloads, and the Confused Sheep carrier's constant at this index.
inline constexpr std::uint16_t kCarrierPayload = 0xa8;
inline constexpr std::uint16_t kSpecialPayload = 0x80;
inline constexpr std::size_t kSheepCarrierPayload = 2;
// A strike burns when its fire word, the flame count, is not zero.
inline constexpr std::uint16_t kFireWord = kFlameCount;

}  // namespace kx::client::hotseat_match::configuration::strike_words
