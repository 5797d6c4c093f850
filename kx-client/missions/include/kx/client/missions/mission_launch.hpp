// A prepared mission's setup as match-preparation inputs: the shell's setup
// as the hotseat check reads it, the mission's roster, start and health
// overrides, and its generated landscape as the preloaded terrain.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_factory.hpp"
#include "kx/client/missions/missions_model.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::desktop {

// The imported setup of a shell as the hotseat check reads it, with the
// selection its draft makes: teams in slot order under their draft
// identities, the scheme identities and the entered seed.
struct ShellSetup {
    hotseat_match::configuration::ShellSetupState state;
    hotseat_match::configuration::SetupSelection selection;
};
[[nodiscard]] std::expected<ShellSetup, std::string> shell_setup(const shell::Shell& shell);

// Words 6 and 7 (team sizes), 8 and 9 (starting health), 5 (the player's
// team first) and the booby-trap word as the world objects' crate byte.
hotseat_match::preparation::MissionRecord mission_record(const missions::MissionSetup& setup);

// The terrain is named "MissionTerrain/{mission}.lnd" and its bytes preloaded.
[[nodiscard]] std::expected<hotseat_match::preparation::WorkerInputs, std::string> mission_worker_inputs(
    const missions::MissionSetup& setup, const missions::MissionBundle& bundle,
    std::shared_ptr<const assets::NativeDirectory> directory);

}  // namespace kx::client::desktop
