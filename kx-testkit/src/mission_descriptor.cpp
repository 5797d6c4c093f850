// Writer of mission descriptor texts.
#include "kx/testkit/mission_descriptor.hpp"

#include <fmt/format.h>

namespace kx::testkit {

std::string write_mission_descriptor(const MissionDescriptorFields& fields) {
    static constexpr std::array<std::string_view, 16> kKeys = {
        "round_time",   "turn_time",     "mine_count",   "Kelbo_select", "Artillery",  "Force_Player_first",
        "Human_revivo", "Cpu_revivo",    "Human_energy", "Cpu_energy",   "secret_wep", "boobytraps",
        "Crate_drops",  "Energy_reduce", "Water_rise",   "Oildrums",
    };
    std::string out;
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        out += fmt::format("{}={}{}", kKeys[i], fields.values[i], fields.line_end);
    return out;
}

}  // namespace kx::testkit
