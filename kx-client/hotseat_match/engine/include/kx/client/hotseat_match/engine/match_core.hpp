// MatchCore: the complete engine state of one local match, built once from a
// prepared start and changed only by the match tick. Two machines that build
// it from the same start and tick the same commands reach the same words.
//
// The parts a tick may change (other than the actor table and the registry,
// which the request journal carries) are grouped in MatchState, so the tick
// can work on one copy of them and write it back at its commit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/common_registry.hpp"
#include "kx/client/hotseat_match/engine/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/root_hud.hpp"
#include "kx/client/hotseat_match/engine/round_statistics.hpp"
#include "kx/client/hotseat_match/engine/turn_controller_state.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/turn_state.hpp"

namespace kx::client::hotseat_match::engine {

// Player controls of the match; their fields belong to the match runtime.
struct MatchControls {
    static MatchControls create() { return {}; }
};

struct TeamRecord {
    std::string name;
    std::array<std::string, 8> kelbo_names;
    std::uint8_t team_number = 0;
};

// A prepared weapon record, read by role.
struct PreparedWeaponRecord {
    // The rope-reach cache is filled only when some record's kind differs from this.
    static constexpr std::uint32_t kRopeOnlyKind = 29;
    std::uint8_t weapon_number = 0;
    std::uint32_t kind = 0;
};

struct TeamRules {
    std::uint8_t revivo = 0;
    bool computer_controlled = false;
};

struct RuleConfiguration {
    // Absent in matches configured without a team table.
    std::optional<std::array<TeamRules, 6>> teams;
};

struct TerrainPlanes {
    std::vector<std::uint8_t> pixels;  // palette slots, 0 = air
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool border = false;
};

struct MatchProjectile {
    static constexpr std::uint32_t kEmpty = 2;
    std::uint32_t state = kEmpty;
    std::uint64_t serial = 0;
};

using GraveRecord = std::array<std::uint32_t, 48>;

struct PreparedHotseatStart {
    std::unique_ptr<sim::ActorTable> actors;  // shared words seeded, random state included
    std::uint8_t team_count = 0;
    std::vector<TeamRecord> teams;
    std::vector<PreparedWeaponRecord> weapons;
    RuleConfiguration configuration;
    TerrainPlanes terrain;
    std::vector<MatchProjectile> projectiles;
    std::vector<TaskOperation> initial_world_objects;
};

struct ActorSummary {
    bool occupied = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t health = 0;
    std::uint32_t damage_total = 0;
    std::int32_t facing = 0;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
};

struct SceneChild {
    std::uint8_t state = 255;  // 255 free
    std::uint64_t order = 0;
    std::array<std::int32_t, 4> emission{};
    std::int32_t scale = 0;
    std::int32_t zero = 0;
    std::int32_t sprite = 0;
};

struct SceneTasks {
    std::array<SceneChild, 96> children{};
    std::uint64_t next_order = 0;
};

struct Environment {
    struct HealthBars {
        std::int32_t maximum = 0;
    } health_bars;
    std::array<std::uint32_t, 6> team_words_a{};
    std::array<std::uint32_t, 6> team_words_b{};
    std::int32_t water_start = 0;   // 16.16
    std::int32_t water_target = 0;  // 16.16
    std::int32_t water_progress = 0;
    std::array<ActorSummary, sim::kActorSlots> actors{};
    SceneTasks scene_tasks;
};

// Whose turn it is; the turn rules own its fields.
using TurnState = sim::TurnState;

// The leading part of MatchCore: pending cheats, the reset request, the
// three control words the tick copies into its context and, last, the
// applied-cheat byte.
struct MatchLead {
    std::uint8_t pending_cheats = 0;
    std::uint8_t pending_reset = 0;
    std::array<std::uint32_t, 3> control_words{};
    std::uint8_t applied_cheats = 0;
};

struct CheatState {
    std::array<std::uint32_t, 2> words{};
    std::uint8_t flag = 0;
};

// The round statistics the turn flow feeds.
using MatchStatistics = RoundStatistics;
struct CpuPlayersState {};

// The parts of MatchCore a tick works on as copies.
struct MatchState {
    MatchLead lead;
    CheatState cheats;
    TurnState turn;
    TurnControllerState controller;
    Environment environment;
    MatchStatistics statistics;
    RootHud root_hud;
    DrawTaskTree draw_tasks;
    std::vector<MatchProjectile> projectiles;
    std::array<GraveRecord, 48> graves{};
    CpuPlayersState cpu;
};

struct MatchCore {
    // Consumes a checked prepared start. A start that breaks what preparation
    // guarantees is a program fault and stops with its text.
    static std::unique_ptr<MatchCore> create(PreparedHotseatStart start);

    MatchControls controls;
    std::unique_ptr<sim::ActorTable> actors;
    CommonRegistry common_registry;
    MatchState state;
    std::uint8_t team_count = 0;
    std::array<std::uint8_t, 6> team_kelbo_counts{};
    std::vector<TeamRecord> teams;
    std::vector<PreparedWeaponRecord> weapons;
    RuleConfiguration configuration;
    TerrainPlanes terrain;
    std::uint64_t landscape_revision = 0;

    // Tick scratch, reused from tick to tick so a tick allocates nothing for
    // its copies: the working actor table and the working match state.
    std::unique_ptr<sim::ActorTable> working_actors;
    MatchState working_state;
};

}  // namespace kx::client::hotseat_match::engine
