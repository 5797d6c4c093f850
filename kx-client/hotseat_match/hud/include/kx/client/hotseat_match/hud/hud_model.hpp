// The per-frame model of the bottom HUD, built from the match state and its
// turn status: one entry per team row in bar order, the turn clock's owner,
// time and controller operands, the round clock and the wind's sign.
// Building it reads the match and never changes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/hud/team_summaries.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchCore;
struct TurnStatus;
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::hud {

// One team row of the HUD.
struct TeamBarEntry {
    std::string name_text;
    // The name as the original font draws it (Windows-1252); none for a name
    // that has no such form, which is then drawn as host text.
    std::optional<std::string> name_bytes;
    std::uint64_t row_key = 0;
    std::int32_t x = 0, y = 0;         // 16.16 row units
    std::uint32_t display_colour = 0;  // bit 0 present, bits 8 to 31 red, green, blue
    std::int32_t total_health = 0;
    std::int32_t health_share = 0;  // 16.16; 1.0 is a full bar
    std::uint8_t font_role = 0;     // team number + 8
    friend bool operator==(const TeamBarEntry&, const TeamBarEntry&) = default;
};

// A controller operand is absent, or present with a value; operand 4
// passes when it is not 0, the others when they are 0.
using ControllerOperands = std::array<std::optional<std::uint64_t>, 6>;

struct HudBaselineModel {
    std::vector<TeamBarEntry> team_bars;
    bool turn_clock_shown = false;
    std::int32_t turn_time_text = 0;  // ms
    std::uint32_t round_clock_in_box = 0;
    std::uint32_t clock_owner_present = 0;
    std::uint32_t clock_owner = 0;
    ControllerOperands operands{};
    std::int32_t turn_time_digits = 0;  // ms
    std::uint8_t box_owner_present = 0;
    std::uint8_t box_owner_team = 0;
    std::int32_t round_time = 0;  // ms
    std::uint8_t sudden_death = 0;
    std::uint8_t wind_sign_class = 1;  // 0 negative, 1 none, 2 positive
    friend bool operator==(const HudBaselineModel&, const HudBaselineModel&) = default;
};

// The turn status's clock owner and six operands, in the order the status
// carries them: the controls-ended, shooting-acknowledgement and retreat
// words, the (team, kelbo) pair as one 64-bit value (present with the pair),
// the controller-blocked word, and the kelbo's attach-block word (present
// while the turn has its actor).
struct ClockOperands {
    std::optional<std::uint32_t> owner;
    ControllerOperands operands{};
};
ClockOperands clock_operands(const engine::TurnStatus& status);

// The frame's team rows: the bar entries in the roster's bar order, the
// roster snapshot and the displayed bars drained through `TeamSummaries`.
std::vector<TeamSummary> roster_team_summaries(const engine::MatchCore& core,
                                               std::span<const std::uint32_t, 6> colour_words);

HudBaselineModel build_hud_baseline_model(const engine::MatchCore& core, const engine::TurnStatus& status,
                                          std::span<const std::uint32_t, 6> colour_words);

}  // namespace kx::client::hotseat_match::hud
