// The factory of a local match on the calling thread: the prepared start
// built over a fresh read record with nothing cached, and the runtime built
// from it and wrapped for action replays; and a mission's runtime, once its
// inputs are proven to be the ones it was prepared with, here or on the
// preparation thread. The worker runs the normal steps with its cache in
// front.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"

namespace kx::client::hotseat_match::preparation {

inline constexpr std::string_view kMissionInputsChanged =
    "Mission inputs changed after preparation; previous selections retained.";

// The prepared start of the inputs; the reads' record is dropped afterwards.
[[nodiscard]] std::expected<PreparedHotseatStart, std::string> prepare_for_launch(const WorkerInputs& inputs);

// What a mission was prepared with, kept to compare the inputs of its start against.
struct MissionRetainedInputs {
    std::uint8_t mission = 0;
    MissionRecord record;
    std::optional<std::vector<std::uint8_t>> option_scheme;
    std::optional<std::vector<std::uint8_t>> weapon_scheme;
    std::optional<std::vector<configuration::ResolvedTeam>> teams;
    configuration::SetupSelection selection;
    configuration::SupportedMatchOptions options;

    static MissionRetainedInputs from(const WorkerInputs& inputs, std::uint8_t mission, MissionRecord record);
};

class NormalHotseatFactory {
public:
    // A normal hotseat match: the prepared start, its runtime (through the
    // inputs' builder, over the scene layers of an earlier runtime of the
    // same setup when a rematch has them) and the wrapped runtime with the
    // start identity.
    [[nodiscard]] std::expected<PreparedLaunch, std::string> prepare(
        const WorkerInputs& inputs, std::shared_ptr<const SceneLayers> reusable = nullptr) const;
    // A mission prepared earlier: its inputs checked against the retained
    // ones, then the match world in mission mode over the mission's terrain.
    // The runtime is not wrapped; the caller installs it.
    [[nodiscard]] std::expected<PreparedLaunch, std::string> prepare_runtime_for_mission(
        const WorkerInputs& inputs, std::shared_ptr<const std::vector<std::uint8_t>> terrain,
        const MissionRetainedInputs& retained) const;
    // The same on the preparation thread ("kx-match-prepare", 8 MiB of
    // stack), so that the frame that starts a mission builds no world: the
    // job answers as a match preparation's does, and its cancel flag is
    // read before the world is built and before the outcome is sent. The
    // error is the thread's start failure.
    [[nodiscard]] std::expected<PreparationJob, std::string> spawn_runtime_for_mission(
        WorkerInputs inputs, std::shared_ptr<const std::vector<std::uint8_t>> terrain,
        MissionRetainedInputs retained) const;
};

}  // namespace kx::client::hotseat_match::preparation
