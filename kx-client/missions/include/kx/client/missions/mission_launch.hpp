// A prepared mission's setup as match-preparation inputs: the shell's setup
// as the hotseat check reads it, the mission's roster, start and health
// overrides, and its generated landscape as the preloaded terrain; and the
// start handed to the match preparation with what it records once the
// match is installed.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

struct MissionState;
struct MissionPage;

// What a mission start records once its match is installed, and the
// choices it was started from, which must still hold then.
struct MissionStartRecord {
    // The mission's setup state, which becomes the shell's on the start.
    shell::Shell mission;
    // The ordinary setup to keep, when Missions keeps none yet.
    std::optional<shell::Shell> kept;
    std::shared_ptr<const missions::MissionBundle> bundle;
    std::uint8_t selected = 0;                 // the page's chosen mission
    std::optional<std::uint64_t> team_choice;  // the chosen team's library identity
    std::uint64_t human_team = 0;              // its identity in the mission's setup
};

// A mission start for the match preparation: what the runtime is built
// from (on the preparation thread, or here without one) and the record.
struct MissionLaunch {
    hotseat_match::preparation::WorkerInputs inputs;
    std::shared_ptr<const std::vector<std::uint8_t>> terrain;
    hotseat_match::preparation::MissionRetainedInputs retained;
    MissionStartRecord start;
};

// The library identity of the human team chosen for missions; none without one.
std::optional<std::uint64_t> chosen_team_identity(const MissionPage& page);

// Whether the mission, its prepared files and the human team a start was
// made with are still the chosen ones, with no progress save in between.
bool same_mission_choices(const MissionState& state, const MissionPage& page, const MissionStartRecord& start);

// The start's last step, once the match runs in `session`: the ordinary
// setup kept, the attempt recorded, the last outcome, the result notice and
// the missions status cleared.
void record_mission_start(MissionState& state, std::string& status, MissionStartRecord& start,
                          app::SessionId session);

}  // namespace kx::client::desktop
