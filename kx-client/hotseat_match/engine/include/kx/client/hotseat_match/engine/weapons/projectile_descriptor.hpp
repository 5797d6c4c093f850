// The projectile settings of one prepared weapon descriptor, as the match's
// preparation hands them to the engine: the primary block a launched weapon
// flies and explodes with, the child block its children use instead, how the
// children spread, and the descriptor's fuse and shape words. The engine
// regroups them into a `ProjectileProfile` for each launch and explosion.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/client/hotseat_match/engine/actors/ballistic_body.hpp"
#include "kx/sim/weapon_profiles.hpp"

namespace kx::client::hotseat_match::engine {

// One set of body, blast, homing and sprite settings.
struct ProjectileBlock {
    BodyProfile body;                  // flight percentages, contact masks, fuses, late-notice byte
    std::uint32_t motion_mode = 3;     // 2 steered flight, 3 ballistic flight
    std::int32_t blast = 0;            // the crater size, reach and peak damage (0..255)
    std::int32_t blast_variation = 0;  // percent of `blast` the size may lose
    std::int32_t blast_power = 100;    // push in percent
    std::int32_t blast_y_offset = 0;   // the blast centre lies blast_y_offset × blast / 200 pixels lower
    std::int32_t homing_mode = 0;      // 0 none, 1 or 2
    std::int32_t homing_delay_ms = 0;
    std::int32_t homing_active_ms = 0;
    std::uint8_t sprite_kind = 0;
    std::uint8_t sprite_flag = 0;
    bool operator==(const ProjectileBlock&) const = default;
};

// How an explosion's children leave it: their count, the angle in degrees
// (negative: the quadrant of the parent's impact velocity), the speed in
// percent with its spread in percent, and the angle's spread in degrees.
struct ChildSpread {
    std::uint8_t count = 0;
    std::int32_t angle = 0;
    std::int32_t speed = 0;
    std::int32_t speed_spread = 0;
    std::int32_t angle_spread = 0;
    bool operator==(const ChildSpread&) const = default;
};

// A strike payload's own trail words: the rates of a dry and a wet body,
// the puffs' sprite and their lifetime.
struct TrailWords {
    std::int32_t dry_rate = 0;
    std::int32_t wet_rate = 0;
    std::int32_t sprite = 629;
    std::int32_t lifetime = 100;
    bool operator==(const TrailWords&) const = default;
};

inline constexpr std::uint8_t kMortarChildKind = 3;

// The flame an explosion leaves behind: how many times it spreads, its
// resting burn time and the time before it spreads (milliseconds).
struct FlameWords {
    std::int32_t generation = 0;
    std::int32_t burn_time = 0;
    std::int32_t spread_threshold = 0;
    bool operator==(const FlameWords&) const = default;
};

struct ProjectileDescriptor {
    std::int32_t variant = -1;   // -1 the ordinary ballistic projectile, else 0..3
    bool animal_body = false;    // the body is an animal's (motion mode 4)
    std::uint8_t fuse_mode = 0;  // 2: no fuse policy
    std::int32_t fuse_value = 0;
    std::uint8_t late_fuse =
        0;  // the late-fuse warning's selector; 2 with a fuse mode other than 2: placed like a mine
    std::uint32_t footprint_selector = 3;  // the footprint of variants 0..3
    bool explode_now = false;              // explodes in the first visit after its launch
    bool one_shot_effect = false;          // the launch records the one-shot effect
    ProjectileBlock primary;
    // The settings a child flies with; none: children use the primary block.
    std::optional<ProjectileBlock> child;
    bool fire = false;            // the explosion constructs flames
    FlameWords flames;            // the fire words, when `fire` is set
    std::uint8_t child_kind = 0;  // 0 no children; kMortarChildKind the Mortar's shells
    ChildSpread children;
    TrailWords trail;  // the trail of variants 0 and 1; variant 2 takes only its rates
    // A placed Mine's eight settings: its record lies in the world as a mine
    // that arms, watches and goes off by them.
    std::optional<sim::MineSettings> mine;
    bool operator==(const ProjectileDescriptor&) const = default;
};

}  // namespace kx::client::hotseat_match::engine
