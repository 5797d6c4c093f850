// The computer player's phase of the tick: the statistics attribution of the
// acting kelbo and, during a computer team's turn, one step of its execution
// machine; a stop at a task letter runs the task step (plan a walk, follow a
// path, look for something to reach, teleport, choose a weapon). The actions
// become the tick's computer packets.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/engine/cpu/cpu_players.hpp"
#include "kx/client/hotseat_match/engine/cpu/cpu_terrain_probe.hpp"
#include "kx/client/hotseat_match/engine/cpu/cpu_world.hpp"
#include "kx/sim/dry_motion.hpp"

namespace kx::client::hotseat_match::engine {

struct TickWork;

namespace ai {

// The tries of a task's weapon choice, in order, each offering its weapons to
// the team's pool; the choice stops at the first try that yields a plan.
class TaskWeaponTries {
public:
    virtual ~TaskWeaponTries() = default;
    // True when the weapons gave an accepted plan.
    [[nodiscard]] virtual std::expected<bool, std::string> try_weapons(std::span<const std::uint8_t> weapons) = 0;
    // The kelbo's (left, right) dangers, asked only in the late phase.
    virtual std::pair<std::int32_t, std::int32_t> safety() = 0;
};

struct TaskWeaponInputs {
    bool environment = false;             // the round's sudden-death environment
    std::int32_t sudden_death_count = 0;  // turns until sudden death, 0 when not counting
    bool late = false;                    // the task's late flag
    bool special_strike = false;          // the request asks for the Air Strike
};

// Runs the tries: the Grenade and the Zivirod in an order drawn from the
// weapon-choice state, the placed pair, the Shotgun, the Duvi Zarir, then the
// ordered list. The weapon-choice state and the match random source advance
// only as far as the tries reach. True when a try yielded a plan.
[[nodiscard]] std::expected<bool, std::string> run_task_weapon_choice(std::uint32_t& weapon_random,
                                                                      std::uint32_t& match_random,
                                                                      const TaskWeaponInputs& inputs,
                                                                      TaskWeaponTries& tries);

// The sim packets of one action in the tick's packet form.
std::vector<CpuPacket> tick_packets(const sim::CpuAction& action, std::uint32_t issuer, std::uint32_t kelbo);

class CpuPhase {
public:
    explicit CpuPhase(sim::KelboFootprints footprints) : footprints_(footprints) {}
    void set_terrain_probe(world::CpuTerrainProbe* probe) { probe_ = probe; }

    [[nodiscard]] std::expected<std::vector<CpuPacket>, std::string> run(TickWork& work);

private:
    sim::KelboFootprints footprints_;
    world::TerrainProbe default_probe_;
    world::CpuTerrainProbe* probe_ = &default_probe_;
};

}  // namespace ai
}  // namespace kx::client::hotseat_match::engine
