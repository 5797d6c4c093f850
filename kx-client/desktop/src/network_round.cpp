// After a network round: the round credited to the network series, the
// setup screens put back, the host's next Setup published, the session a
// lobby again and the status line saying where the series stands; and the
// rows and texts of the lobby and between-round pages.
#include <algorithm>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/game_lobby/lobby_operations.hpp"
#include "kx/client/game_lobby/offered_team.hpp"
#include "kx/client/network_match/network_runtime.hpp"

namespace kx::client::desktop {

namespace {

using network_lobby::LobbyGuest;
using network_lobby::LobbyHost;

// These are the closing sentences that series_status_text adds while a series is under way, chosen
// by role.
constexpr std::string_view kGuestBase = "Waiting for the host.";
constexpr std::string_view kHostBase = "Start again for the next round.";

}  // namespace

// An empty result means the teams could not be read, which differs from a readable Setup with no
// teams. In the slot path a single short record rejects the whole list, so positions always match
// the slots.
std::optional<std::vector<game_lobby::OfferedTeam>> setup_teams(const network_lobby::NetworkSetup& setup) {
    if (setup.game_choices) return game_lobby::decode_offered_team(setup);
    // A Setup without a GAME record names its teams by its slots alone.
    auto selected = setup.slot_team_records();
    if (!selected) return std::nullopt;
    std::vector<game_lobby::OfferedTeam> teams;
    for (std::vector<std::uint8_t>& record : *selected) {
        // Guards the fixed-offset read of four bytes at 384 below.
        if (record.size() < game_lobby::kTeamRecordBytes) return std::nullopt;
        game_lobby::OfferedTeam t;
        t.cpu_word = base::load_u32le(record.data() + 384);
        // The name is read before the record is moved into the team; after the move there would be
        // nothing left to read. A record without a usable name gets an empty one.
        t.name = game_lobby::team_record_name(record).value_or(std::string());
        t.record = std::move(record);
        teams.push_back(std::move(t));
    }
    return teams;
}

// Rebuilds the rows from scratch. If this machine missed rounds of the series, the victories stay
// empty instead of showing a count that may be too low.
void entered_team_rows(BetweenRoundsRecord& page, const network_lobby::NetworkSetup& setup,
                       const network_lobby::NetworkSeries& series) {
    page.team_rows.clear();
    if (auto teams = setup_teams(setup)) {
        for (const game_lobby::OfferedTeam& team : *teams) {
            page.team_rows.push_back(EnteredTeamRow{
                .name = team.name,
                .cpu_word = static_cast<std::int32_t>(team.cpu_word),
                .victories = series.missed ? std::nullopt : std::optional<std::uint8_t>(series.wins_of(team.name)),
            });
        }
    }
    // The selection is an index: with 3 selected and only 3 rows left (0 to 2) it is cleared.
    // Unreadable teams leave no rows, which clears any selection.
    if (page.selected_team && *page.selected_team >= page.team_rows.size()) page.selected_team.reset();
}

// The host lists its own members, a guest those in the last state it received. Before that first
// state a guest gets no rows.
std::vector<game_lobby::LobbyPlayer> lobby_player_rows(const LobbyHost* host, const LobbyGuest* guest) {
    const std::vector<net::Member>* members = nullptr;
    if (host) {
        members = &host->members;
    } else if (guest && guest->last_state) {
        members = &guest->last_state->members;
    }
    std::vector<game_lobby::LobbyPlayer> rows;
    if (!members) return rows;
    for (const net::Member& m : *members)
        rows.push_back({m.name, m.peer, static_cast<std::uint8_t>(m.confirmed ? 1 : 0), m.nation});
    return rows;
}

SeriesStanding find_offered_team(const network_lobby::NetworkSeries& series, const network_lobby::NetworkSetup* setup) {
    if (!series.active) return {SeriesStanding::NoSeries{}};
    // Missed rounds outrank a recorded winner: a machine that did not see the whole series reports
    // it as under way and names nobody.
    if (!series.winner || series.missed) return {SeriesStanding::UnderWay{series.victories_required, series.missed}};
    // The winner as the Setup's teams spell it.
    if (setup) {
        if (auto teams = setup_teams(*setup)) {
            const auto named = std::ranges::find(*teams, *series.winner, &game_lobby::OfferedTeam::name);
            if (named != teams->end()) return {SeriesStanding::Won{named->name}};
        }
    }
    // Used when there is no Setup, its teams cannot be read or none of them matches; the series'
    // own spelling then stands.
    return {SeriesStanding::Won{*series.winner}};
}

// For a guest with a goal of 3 this gives "Back in the lobby. First to 3 wins takes the series.
// Waiting for the host."; a goal of 1 reads "First to 1 win".
std::string series_status_text(const SeriesStanding& standing, bool host) {
    const std::string_view base = host ? kHostBase : kGuestBase;
    if (std::holds_alternative<SeriesStanding::NoSeries>(standing.value))
        return host ? "Back in the lobby. Start again for a rematch." : "Back in the lobby. Waiting for the host.";
    if (const auto* under = std::get_if<SeriesStanding::UnderWay>(&standing.value)) {
        if (under->missed)
            return fmt::format(
                "Back in the lobby. This series' victories are unavailable here because you missed some of its "
                "rounds. {}",
                base);
        return fmt::format("Back in the lobby. First to {} {} takes the series. {}", under->victories_required,
                           under->victories_required == 1 ? "win" : "wins", base);
    }
    // Only Won can remain here, since the other two alternatives have returned above.
    return std::get<SeriesStanding::Won>(standing.value).team + " wins the series! The next round starts a new series.";
}

// Gathers what the network series needs from the last completed round, or returns nothing when the
// round cannot be tied to this Setup; the caller then records it as missed. It reads the shell as
// the match left it, so it must run before the saved shell is put back.
std::optional<RoundCredit> network_series_scores(const shell::Shell& state, const network_lobby::NetworkSetup& setup) {
    const auto& series = state.state.series;
    if (!series || series->rounds.empty()) return std::nullopt;
    const app::CompletedRound& round = series->rounds.back();
    if (!round.report || round.report->revivo.empty() || round.setup.teams.empty()) return std::nullopt;
    // Only a match played with this very Setup.
    if (state.team_pool != setup.team_pool) return std::nullopt;
    for (std::size_t i = 0; i < setup.team_slots.size(); ++i)
        if (static_cast<std::uint32_t>(state.team_selectors[i]) != setup.team_slots[i]) return std::nullopt;
    auto teams = setup_teams(setup);
    // Names and team ids are paired by position below, so both lists need the same length.
    if (!teams || teams->size() != round.setup.teams.size()) return std::nullopt;
    RoundCredit credit;
    for (std::size_t i = 0; i < teams->size(); ++i)
        credit.teams.emplace_back((*teams)[i].name, round.setup.teams[i].team);
    // A draw still yields a credit, with the winner left empty. Otherwise the winning id must
    // belong to one of the paired teams, or the round is not credited.
    if (!round.outcome.draw) {
        const auto winner =
            std::ranges::find(credit.teams, round.outcome.winner, &std::pair<std::string, app::TeamId>::second);
        if (winner == credit.teams.end()) return std::nullopt;
        credit.winner = winner->first;
    }
    credit.scoring = series->scoring();
    return credit;
}

void DesktopShell::network_round_status() {
    MultiplayerState& mp = multiplayer;
    if (!mp.session || !std::holds_alternative<RunningMatch>(*mp.session)) return;
    // The match is moved out, leaving a hollow RunningMatch in the session until the lobby is
    // emplaced near the end. An early return added between the two would leave the session in that
    // state.
    RunningMatch running = std::move(std::get<RunningMatch>(*mp.session));
    running.end_reason.reset();
    running.late_peers.reset();
    LobbyHost* host = running.lobby.host();
    LobbyGuest* guest = running.lobby.guest();
    // The round's Setup, with the teams the joiners entered.
    const network_lobby::NetworkSetup* setup = running.lobby.shared_setup();
    // A guest takes the goal from the last state it received, or else keeps the one its series
    // already has. The lobby must hold a host or a guest, because guest is dereferenced unchecked
    // when host is null.
    const std::uint8_t goal =
        host ? host->settings.victories_required
             : (guest->last_state ? guest->last_state->settings.victories_required : mp.network_series.goal);

    // The round counts only when it can be scored here.
    std::optional<RoundCredit> credit = setup ? network_series_scores(shell, *setup) : std::nullopt;
    if (credit) {
        mp.network_series.credit(true, goal, credit->winner);
    } else {
        mp.network_series.miss_round(goal);
    }
    if (!mp.between_rounds) mp.between_rounds.emplace();
    // Runs after the credit so the rows include the round just played, and before the host
    // publishes its next Setup, while this one still describes that round.
    if (setup) entered_team_rows(*mp.between_rounds, *setup, mp.network_series);

    // The round's shared replay, under the name of its game, for saving.
    if (running.kept_replay) {
        // A guest titles the replay after the host's member name and falls back to "Host" when it
        // has no state or finds no such member.
        if (std::optional<network_match::KeptReplay> kept = network_match::read_cell(running.kept_replay)) {
            std::string title = game_lobby::default_game_title("Host");
            if (host) {
                title = game_lobby::hosted_lobby_title(host->game_name, mp.settings.name);
            } else if (guest->last_state) {
                const auto& members = guest->last_state->members;
                const auto named = std::ranges::find(members, net::kHostPeer, &net::Member::peer);
                if (named != members.end()) title = game_lobby::default_game_title(named->name);
            }
            mp.last_shared_replay.emplace(std::move(title), std::move(kept->replay));
        }
        running.kept_replay.reset();
    }

    // The round is over, not the session: the lobby goes on over the same
    // transport, so the match's runtime goes without the farewell that
    // would disconnect every member.
    if (auto* network =
            active_match ? dynamic_cast<network_match::NetworkMatchRuntime*>(active_match->runtime.get()) : nullptr)
        network->session().farewell_sent = true;
    services->cancel_match_preparation(*this);
    // The farewell flag has to be set before this removal, as it is what keeps the ending runtime
    // from disconnecting the lobby.
    remove_running_match();
    // Puts back the shell saved for the match, replacing the one that held the round's results;
    // anything needed from those must have been read by now.
    if (running.saved_shell) shell = std::move(*running.saved_shell);

    // Back in the lobby: the match of the round is over for the lobby too.
    mp.status.clear();
    if (guest) {
        guest->start_offer.reset();
    } else {
        host->match_started = false;
        host->start_offer.reset();
        // Victories required stays fixed until a team wins the series.
        host->series_in_progress = !mp.network_series.winner.has_value();
        // Prepared only after the shell is restored, so it starts from the setup screens and not
        // from the finished match.
        auto next = prepare_host_setup();
        if (!next) {
            mp.status = std::move(next.error());
        } else {
            // The flags are copied into a plain array because the call takes a span of bool. At
            // most kMaxLobbySlots are copied, while the full slot count is passed separately.
            std::array<bool, net::kMaxLobbySlots> fixed{};
            const std::size_t count = std::min(next->fixed_slots.size(), fixed.size());
            for (std::size_t i = 0; i < count; ++i) fixed[i] = next->fixed_slots[i];
            if (auto published = host->publish_setup(next->setup, std::span<const bool>(fixed.data(), count),
                                                     next->fixed_slots.size());
                !published) {
                mp.status = published.error().to_string();
            } else {
                // Kept only once publishing has succeeded; after a failure the previous host setup
                // stays. The move comes after publish_setup, which still needs the contents.
                mp.host_setup = std::move(next->setup);
                mp.host_fixed_slots = std::move(next->fixed_slots);
                if (auto revised = host->revise_settings(); !revised) mp.status = revised.error().to_string();
                mp.terrain_offer = terrain_offer();
            }
        }
    }
    mp.session.emplace(std::move(running.lobby));

    // The status was cleared before the host's steps, so a non-empty one here is an error from
    // them and is kept. The Setup is fetched afresh from the emplaced lobby, and host is only
    // tested for null now that its lobby has moved.
    if (mp.status.empty())
        mp.status = series_status_text(find_offered_team(mp.network_series, session_lobby(*mp.session).shared_setup()),
                                       host != nullptr);
    // Comes last, with the session a lobby again; a message from it replaces the status chosen
    // above.
    if (auto merged = apply_entered_teams()) mp.status = std::move(*merged);
}

}  // namespace kx::client::desktop
