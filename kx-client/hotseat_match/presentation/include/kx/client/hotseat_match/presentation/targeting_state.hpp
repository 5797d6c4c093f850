// The targeting state of a match's frames: what the frame knows of the
// current kelbo and its weapon, the chosen target, the switches of the
// target cursor, the claim that keeps targeting to one action a frame and
// the tool panel's requests. The targeting steps read and write it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kx/ui/context.hpp"

namespace kx::client::hotseat_match::presentation {

// Weapon kinds (the engine's weapon numbers) the targeting steps name.
inline constexpr std::uint8_t kHomingMissile = 2;
inline constexpr std::uint8_t kZazeduZoridu = 4;
inline constexpr std::uint8_t kHomingCluster = 8;
inline constexpr std::uint8_t kGirderKind = 27;
inline constexpr std::uint8_t kTeleportKind = 32;
inline constexpr std::uint8_t kDuzazOzudaz = 48;

// The kinds that always take a target, whatever their strike record.
constexpr bool takes_target(std::uint8_t kind) {
    return kind == kHomingMissile || kind == kZazeduZoridu || kind == kHomingCluster || kind == kGirderKind ||
           kind == kTeleportKind || kind == kDuzazOzudaz;
}

struct TargetingState {
    // The current kelbo the state follows, and its selected weapon's kind.
    bool kelbo_known = false;
    std::uint8_t team = 0, kelbo = 0;
    bool weapon_known = false;
    std::uint8_t weapon_kind = 0;
    // What a classic-controls click armed while the cursor was closed.
    std::optional<std::uint8_t> click_armed;
    // The chosen target in whole world pixels.
    std::int16_t target_x = 0;
    std::uint16_t target_y = 0;
    // A pick chose the target for the current kelbo (the target point marker shows).
    bool target_set = false;
    std::string feedback;
    bool classic_controls = false;
    bool targeting_weapon = false;
    bool map_pick_armed = false;
    bool cursor_open = false;
    // The context and its cumulative frame of the last targeting action.
    ui::Context claim_context = ui::Context::placeholder();
    std::optional<std::uint64_t> claim_frame;
    // The tool panel's requests: a girder bank cell and a strike direction.
    std::optional<std::uint8_t> girder_request;
    std::optional<std::int32_t> strike_direction_request;
};

}  // namespace kx::client::hotseat_match::presentation
