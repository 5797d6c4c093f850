// The canonical projection of a match's configuration: every setting that
// decides how the match plays (computer players, teams and their revivo, the
// start order, the rules, the descriptor tables and inventories, each weapon
// with its optional parts, the scene detail), written field by field under
// names beginning "config.". It is the main input of the replay header's
// configuration digest. Reads the checked setup and changes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"
#include "kx/replay/projection_writer.hpp"

namespace kx::client::hotseat_match::replay {

// The policy words every computer-player part carries.
inline constexpr std::array<std::uint32_t, 9> kCpuPolicyWords{1, 128, 8192, 4096, 256, 4, 50, 1, 0};

// The configuration a match was prepared from: the checked setup in runtime
// team order, and the six constructor bytes of its start order (the
// selected index of each runtime position, 0 past the team count).
struct MatchConfiguration {
    configuration::CheckedHotseatSetup setup;
    std::array<std::uint8_t, 6> constructor{};
    friend bool operator==(const MatchConfiguration&, const MatchConfiguration&) = default;
};

// The same, borrowed: what a projection reads without copying the setup.
struct ConfigurationView {
    const configuration::CheckedHotseatSetup& setup;
    std::array<std::uint8_t, 6> constructor{};

    bool operator==(const MatchConfiguration& held) const {
        return constructor == held.constructor && setup == held.setup;
    }
    MatchConfiguration copy() const { return {setup, constructor}; }
};

void project_replay_configuration(kx::replay::ProjectionWriter& writer, const ConfigurationView& configuration);

// The block of weapon `index` ("config.weapon[{}]..."); part of the above.
void project_replay_weapon(kx::replay::ProjectionWriter& writer, std::size_t index,
                           const configuration::MatchWeapon& weapon);

}  // namespace kx::client::hotseat_match::replay
