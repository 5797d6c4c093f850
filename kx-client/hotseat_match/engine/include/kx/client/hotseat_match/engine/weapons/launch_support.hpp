// What the weapon and tool hosts need around a launch: the launch record of a
// weapon thrown by a kelbo hanging on a rope or another attached tool, the
// sound effect of a launch, and the warning the team nearest to a projectile
// about to go off shouts.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {

// How a weapon leaves the kelbo (read only).
struct LaunchProfile {
    std::int32_t kind = 0;  // 1..4
    std::int32_t sub_kind = 0;
    std::int32_t aim_mode = 0;
    std::int32_t power = 0;  // 16.16
};

struct LaunchRecord {
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t vx = 0;  // 16.16
    std::int32_t vy = 0;
    // The slot's pending launch parameters, when it has them (its slot).
    std::optional<std::uint32_t> pending;
    std::int32_t reserved = 0;
    std::int32_t bounce = 0;   // 60 high, 30 low
    std::int32_t fuse_ms = 0;  // 0 beyond the five fuse settings
    bool operator==(const LaunchRecord&) const = default;
};

// The fuse time of a fuse setting: (setting + 1) seconds below 5, else 0.
std::int32_t fuse_milliseconds(std::uint8_t setting);
// The bounce of a bounce setting: 60 for any high setting, else 30.
std::int32_t bounce_value(std::uint8_t setting);

[[nodiscard]] std::expected<LaunchRecord, sim::MovementSessionError> attached_throw_actor(
    std::uint64_t slot, const sim::ActorTable& actors, const MatchControls& controls, std::int32_t x, std::int32_t y,
    std::int32_t aim_x, std::int32_t aim_y, const LaunchProfile& profile);

// The effect identity of a world entity: + 48 below 512, + 97 from 512 on.
std::uint64_t entity_effect_identity(std::uint64_t entity);

struct LaunchSound {
    bool played = false;  // an effect of kind 17 was pushed
    std::uint32_t sound = 0;
    bool operator==(const LaunchSound&) const = default;
};

[[nodiscard]] std::expected<LaunchSound, std::string> launch_sound_effect(RequestJournal& journal, std::uint64_t entity,
                                                                          std::uint32_t weapon, bool silent);

inline constexpr std::string_view kLateFuseSelectorError =
    "The late-fuse warning selector is outside437cc0's three cases.";

// The cue of the team whose kelbo (in control modes 9 or 10) is nearest the
// point within `maximum` whole pixels; none when no kelbo is.
[[nodiscard]] std::expected<std::optional<ControllerCue>, std::string> late_fuse_warning(std::uint32_t selector,
                                                                                         std::int32_t x, std::int32_t y,
                                                                                         std::int32_t maximum,
                                                                                         const CommonRegistry& registry,
                                                                                         const sim::ActorTable& actors);

}  // namespace kx::client::hotseat_match::engine
