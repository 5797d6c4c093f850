// Keeping a joiner's cached host Setup in step with the announcements.
#include "kx/client/game_lobby/host_setup_view.hpp"

#include "kx/client/network_lobby/setup.hpp"

namespace kx::client::game_lobby {

// Only a joiner in the Lobby or Starting phase has its cache touched. Any other call returns early
// and leaves the cache as it was, while a missing announcement inside those phases empties it
// completely.
void refresh_host_setup_view(HostSetupViewCache& cache, SessionPhase phase, bool hosting,
                             const std::optional<HostAnnouncement>& announced) {
    if (hosting || (phase != SessionPhase::Lobby && phase != SessionPhase::Starting)) return;
    if (!announced) {
        cache = HostSetupViewCache{};
        return;
    }
    if (cache.settings != announced->settings) {
        // The first settings to arrive have no predecessor, so previous_settings stays empty until
        // a second, different set comes in.
        if (cache.settings)
            cache.previous_settings =
                PreviousRoomSettings{cache.settings->door_open, cache.settings->password_required,
                                     cache.settings->teams_per_player, cache.settings->victories_required};
        else
            cache.previous_settings.reset();
        cache.settings = announced->settings;
    }
    // An announcement without a Setup still updates the settings above but keeps the Setup cached
    // earlier.
    if (!announced->setup) return;
    // A Setup announced again with equal content changes nothing, so its preview and
    // previous_setup survive repeated announcements.
    if (cache.setup && (cache.setup == announced->setup || *cache.setup == *announced->setup)) return;
    cache.previous_setup = std::move(cache.setup);
    cache.setup = announced->setup;
    // The preview belongs to the replaced Setup, so the image and the job flag are dropped
    // together.
    cache.preview_image.reset();
    cache.preview_job = false;
}

}  // namespace kx::client::game_lobby
