// A joiner's cached copy of the host's Setup and announced room settings,
// replaced only when the host's Setup really changed, so an unchanged
// Setup keeps its finished landscape preview.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kx/client/game_lobby/lobby_snapshot.hpp"

namespace kx::client::game_lobby {

// The room settings a host announces to its joiners.
struct AnnouncedRoomSettings {
    bool door_open = false;
    bool password_required = false;
    std::uint8_t teams_per_player = 1;
    std::uint8_t victories_required = 1;
    std::uint32_t revision = 0;
    friend bool operator==(const AnnouncedRoomSettings&, const AnnouncedRoomSettings&) = default;
};

// The settings as they were before the last change.
struct PreviousRoomSettings {
    bool door_open = false;
    bool password_required = false;
    std::uint8_t teams_per_player = 1;
    std::uint8_t victories_required = 1;
    friend bool operator==(const PreviousRoomSettings&, const PreviousRoomSettings&) = default;
};

struct HostSetupViewCache {
    std::shared_ptr<const network_lobby::NetworkSetup> setup{};
    std::shared_ptr<const network_lobby::NetworkSetup> previous_setup{};
    std::optional<AnnouncedRoomSettings> settings{};  // none: nothing cached yet
    std::optional<PreviousRoomSettings> previous_settings{};
    std::shared_ptr<const void> preview_image{};
    bool preview_job = false;  // a preview is being built for `setup`
};

// What the host announced to this joiner: none until its lobby state came.
struct HostAnnouncement {
    AnnouncedRoomSettings settings{};
    std::shared_ptr<const network_lobby::NetworkSetup> setup{};  // none until sent
};

// Once a frame, for a joiner in the lobby or match-starting phase.
void refresh_host_setup_view(HostSetupViewCache& cache, SessionPhase phase, bool hosting,
                             const std::optional<HostAnnouncement>& announced);

}  // namespace kx::client::game_lobby
