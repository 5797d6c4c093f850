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

#include "kx/client/hotseat_match/engine/commands.hpp"
#include "kx/client/hotseat_match/engine/cpu_players.hpp"
#include "kx/client/hotseat_match/engine/cpu_terrain_probe.hpp"
#include "kx/client/hotseat_match/engine/cpu_world.hpp"
#include "kx/sim/dry_motion.hpp"

namespace kx::client::hotseat_match::engine {

struct TickWork;

namespace ai {

// The weapon try order of a task's weapon choice, from the weapon-choice
// random state before the choice: the single tries, then the ordered list.
struct TaskWeaponOrder {
    std::vector<std::vector<std::uint8_t>> tries;
    bool match_random_draw = false;  // the match random source advances once
    std::uint32_t advanced = 0;      // the weapon-choice state afterwards
};
TaskWeaponOrder task_weapon_order(std::uint32_t weapon_random, bool environment, std::int32_t sudden_death_count,
                                  bool late, std::optional<std::pair<std::int32_t, std::int32_t>> safety);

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
