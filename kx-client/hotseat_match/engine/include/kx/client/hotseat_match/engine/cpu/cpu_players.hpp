// The computer players' part of the match state: the task controller with the
// per-team impatience counters, and the task of the computer team whose turn
// it is (its private random states, skill, impatience, best plan, execution
// machine, path follower and navigation record). A task is created when a
// computer team's turn starts and dropped when its turn ends. The whole
// record, random states included, is canonical state: it is copied with the
// tick and changes only when a tick commits.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/sim/cpu_aim.hpp"
#include "kx/sim/cpu_execution.hpp"
#include "kx/sim/cpu_weapons.hpp"

namespace kx::client::hotseat_match::engine {

struct TeamRules;

namespace ai {

inline constexpr std::string_view kLostTeamProfile = "The CPU task lost its checked team profile.";
inline constexpr std::string_view kZeroTeam = "CPU team identity is zero.";

// One prepared computer weapon: its GAME slot, the parameter words the
// evaluator reads (2 drift, 3 blast kind or damage, 4 rise power, 5..9 radius,
// power and range values, 19 pool weight) and the rules' descriptor cells.
struct CpuWeaponParameters {
    std::uint8_t slot = 0;
    std::array<std::int32_t, 20> words{};
    sim::CpuWeaponDescriptor cells;
};

// The computer weapons prepared for a match; without them no weapon has a
// pool weight, so a computer team never draws a weapon.
struct CpuWeaponTable {
    std::vector<CpuWeaponParameters> weapons;
    const CpuWeaponParameters* find(std::uint8_t slot) const {
        for (const auto& w : weapons)
            if (w.slot == slot) return &w;
        return nullptr;
    }
};

// What the accepted plan hands to the execution machine.
struct CpuPlanAim {
    std::int32_t weapon = 0;
    std::int32_t angle = 0;  // 16.16 of the aim range
    std::int32_t power = 0;
    std::int32_t target_x = 0;  // 16.16
    std::int32_t target_y = 0;
    std::int32_t timer_ticks = 0;
    std::int32_t facing = 0;     // −1 left, +1 right, 0 as it stands
    std::int32_t position = -1;  // reachable-position index to fire from
    bool operator==(const CpuPlanAim&) const = default;
};

struct CpuBestPlan {
    sim::CpuPlan plan;
    std::int32_t enemy = 0;  // B
    std::int32_t own = 0;    // C
    CpuPlanAim aim;
    bool operator==(const CpuBestPlan&) const = default;
};

struct CpuTask {
    std::uint8_t team = 0;
    std::uint32_t random_state = 0;   // the task's private generator
    std::uint32_t weapon_random = 0;  // the weapon-choice generator
    std::uint8_t skill = 0;
    std::uint8_t impatience = 0;
    std::array<std::uint8_t, 4> tuning{10, 100, 100, 0};
    std::uint8_t living = 0;
    std::optional<CpuBestPlan> best;
    sim::CpuPlayer player;
    // Candidate indexes named for the task letters (by plan kind).
    std::array<std::int16_t, 8> targets{};
    std::uint32_t issuer = 0;
    std::int32_t resets = 0;  // the counter word step `d` reads
    std::uint8_t pending_kind = 0;
    bool finished = false;
    bool paused = false;
    bool late = false;
    bool unsupported = false;
    std::uint32_t weapon_tries = 0;  // choices made this turn
};

struct CpuTaskController {
    bool active = false;
    std::uint8_t active_team = 0;
    std::uint32_t state_word = 0;
    std::array<std::int32_t, 6> impatience{};
    std::array<std::uint8_t, 6> turn_flags{};
};

}  // namespace ai

struct CpuPlayersState {
    ai::CpuTaskController controller;
    std::optional<ai::CpuTask> task;
    std::shared_ptr<const ai::CpuWeaponTable> weapons;  // fixed for the match
};

namespace ai {

// The team profile byte: negative for a computer team, its magnitude the skill.
std::optional<std::int8_t> team_profile(const std::optional<std::array<TeamRules, 6>>& teams, std::uint8_t team);

[[nodiscard]] std::expected<void, std::string> start_cpu_turn_task(
    CpuPlayersState& state, const std::optional<std::array<TeamRules, 6>>& profiles, std::uint8_t team,
    std::uint32_t seed, std::uint32_t living);
[[nodiscard]] std::expected<void, std::string> finish_cpu_turn_task(
    CpuPlayersState& state, const std::optional<std::array<TeamRules, 6>>& profiles);
// Closes the task only when the active team has no pending work; true when it did.
[[nodiscard]] std::expected<bool, std::string> finish_idle_cpu_turn_task(
    CpuPlayersState& state, const std::optional<std::array<TeamRules, 6>>& profiles,
    const std::array<std::uint32_t, 6>& pending);

}  // namespace ai
}  // namespace kx::client::hotseat_match::engine
