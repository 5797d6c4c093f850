// The turn controller's part of the match state: the animated team health
// bars, the caption ring's slide, what the HUD keeps of the turn flow, the
// kill captions and the one death being shown. Plain values, so the tick
// copies them with the rest of the match state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

// Team health bars of the HUD, animated by the controller.
struct TeamBars {
    std::array<std::int32_t, 6> displayed{};  // 16.16 fractions
    std::int32_t swap_index = -1;             // upper bar of the exchanging pair, -1 none
    std::int32_t swap_progress = 0;           // 16.16
    std::int32_t drop_state = 0;              // 0 none, 1 first phase, 2 falling
    std::int32_t drop_position = 0;           // 16.16
    std::int32_t drop_velocity = 0;           // 16.16 per tick
    std::int32_t drop_index = 0;
    std::int32_t fade_current = 0;  // visibility, 16.16
    std::int32_t fade_target = 0;
    std::int32_t fade_hold = 0;  // ticks
    bool operator==(const TeamBars&) const = default;
};

// Slide and shown time of the caption ring's front entry; its display state
// lives with the ring in the root HUD.
struct CaptionDisplay {
    std::int32_t slide = 0;     // 16.16
    std::int32_t shown_ms = 0;  // ms
    bool operator==(const CaptionDisplay&) const = default;
};

// What the HUD keeps of the turn flow.
struct TurnHud {
    // Set to 12, 50 or 100 when something changes that the HUD must show;
    // while non-zero the world counts as moving. Counts down one per tick.
    std::int32_t timer = 0;
    bool hold = false;
    bool turn_changed = false;
    std::int32_t turn_elapsed_ms = 0;
    std::uint32_t teams_alive = 0;
    // The last turn the machine started.
    std::uint8_t started_team = 0;
    std::uint8_t started_kelbo = 0;
    bool operator==(const TurnHud&) const = default;
};

struct RetainedPosition {
    bool present = false;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    bool operator==(const RetainedPosition&) const = default;
};

// The controller's part of the match state.
struct TurnControllerState {
    TeamBars bars;
    CaptionDisplay caption;
    TurnHud hud;
    std::uint32_t kill_owner_team = 0;  // 0 none
    std::uint32_t kill_owner_kelbo = 0;
    std::array<std::int32_t, sim::kActorSlots> kill_counts{};
    std::optional<std::uint8_t> dying_slot;  // the one death being shown
    bool other_death = false;                // another death in progress
    std::array<std::uint8_t, 6> team_excluded{};
    std::int32_t special_crate_countdown = 0;  // ms
    RetainedPosition controller_position;
    bool operator==(const TurnControllerState&) const = default;
};

}  // namespace kx::client::hotseat_match::engine
