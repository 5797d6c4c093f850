// Building the modern lobby page's view.
#include "kx/client/game_lobby/lobby_view.hpp"

#include <fmt/format.h>

#include "kx/client/network_lobby/lobby_host.hpp"

namespace kx::client::game_lobby {
namespace {

// Reads v.snapshot, so the snapshot must already be stored in the view. For a host the blocker
// concerns Go, and may_ready is true whatever the blocker says.
void view_readiness(LobbyView& v, const LobbyViewInputs& in) {
    if (v.snapshot.is_host) {
        v.ready_blocker = v.snapshot.start_blocker;
        v.may_ready = true;
        return;
    }
    // The Setup check's text outranks the watching notice, which shows only when that text is
    // absent.
    v.ready_blocker = in.host_setup_status ? in.host_setup_status : in.spectator_notice;
    v.may_ready = in.setup_usable;
}

void view_door(LobbyView& v, const LobbyViewInputs& in) {
    if (v.snapshot.is_host) {
        // Without the host part the door stays kDoorUnknown and the announced values stay 0.
        if (!in.host) return;
        v.door = in.host->settings.door_open ? 1 : 0;
        v.announced_teams_allowed = in.teams_allowed;
        v.announced_teams_per_player = in.host->settings.teams_per_player;
        v.announced_victories_required = in.host->settings.victories_required;
        return;
    }
    // Null both when no cache was passed and when the cache holds no settings yet; the door then
    // stays unknown.
    const auto* settings = in.announced && in.announced->settings ? &*in.announced->settings : nullptr;
    if (settings) {
        v.door = settings->door_open ? 1 : 0;
        v.announced_teams_allowed = in.teams_allowed;
        v.announced_teams_per_player = settings->teams_per_player;
        v.announced_victories_required = settings->victories_required;
        v.announced_password = settings->password_required;
    }
    v.password_needed = in.password_needed;
    // The clock runs only until the first settings arrive and pauses while a password is needed.
    // In every other case connecting_nanoseconds keeps its -1.
    if (!settings && in.connecting_since && !in.password_needed) {
        // A start later than now counts as zero, because a negative span would turn into a huge
        // unsigned number of seconds.
        const auto since = std::max(in.now - *in.connecting_since, std::chrono::steady_clock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        v.connecting_seconds = static_cast<std::uint64_t>(seconds.count());
        // Only the part below a full second goes here, so it fits 32 bits: 2.5 seconds become 2
        // and 500000000.
        v.connecting_nanoseconds =
            static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    }
}

// A draft wins over the host's current settings. With neither a draft nor a host part, the
// settings keep their defaults.
void view_settings(LobbyView& v, const LobbyViewInputs& in) {
    v.settings_draft = in.draft.has_value();
    if (in.draft)
        v.settings = *in.draft;
    else if (in.host)
        v.settings = current_room_settings(*in.host, in.teams_allowed);
    if (in.host) v.series_fixed = in.host->series_in_progress ? 1 : 0;
}

}  // namespace

// The snapshot is moved in first because the steps after it read v.snapshot, is_host above all.
LobbyView build_lobby_view(LobbySnapshot snapshot, const LobbyViewInputs& in) {
    LobbyView v;
    v.snapshot = std::move(snapshot);
    view_readiness(v, in);
    view_door(v, in);
    v.title = v.snapshot.is_host ? hosted_lobby_title(in.host ? in.host->game_name : std::nullopt, in.player_name)
                                 : joined_lobby_title(v.snapshot);
    view_settings(v, in);
    // The seats decide the number of rows. With three seats and one known name, the rows are that
    // name, "Team 2" and "Team 3"; names beyond the seats are left out.
    for (std::size_t i = 0; i < v.snapshot.seats.size(); ++i)
        v.team_rows.push_back(
            {i < v.snapshot.team_names.size() ? v.snapshot.team_names[i] : fmt::format("Team {}", i + 1),
             v.snapshot.seats[i]});
    // The inputs hold only spans, so the entries are copied to let the view outlive them.
    v.waiting_for.assign(in.waiting_for.begin(), in.waiting_for.end());
    v.offered_teams.assign(in.offered_teams.begin(), in.offered_teams.end());
    v.entered_teams.assign(in.entered_teams.begin(), in.entered_teams.end());
    // A host gets an empty list even if names were passed, and a missing list becomes an empty
    // one, which keeps the pointer from being null.
    if (!v.snapshot.is_host && in.pool_team_names)
        v.pool_team_names = in.pool_team_names;
    else
        v.pool_team_names = std::make_shared<const std::vector<std::string>>();
    if (v.snapshot.is_host) {
        v.changes_pending = in.changes_pending;
        // The code stays absent when the pointer is null as well as when the optional behind it is
        // empty.
        if (in.invite_code) v.invite_code = *in.invite_code;
    }
    v.unlisted = in.unlisted;
    v.local_network = in.local_network;
    v.relay = in.relay;
    v.shared_replay = in.shared_replay;
    return v;
}

}  // namespace kx::client::game_lobby
