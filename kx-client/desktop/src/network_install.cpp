// The network match's install once its start barrier has passed: the
// host's Setup becomes the setup screens' state, the session's match is
// bound to the speech banks and checked against the teams, and the running
// network runtime takes the match screen, where the router draws it through
// HotseatRuntime like a local match. The shell state it replaces is kept in
// the session and put back when the session ends.
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/network_match/network_runtime.hpp"
#include "kx/client/setup/hotseat_driver.hpp"

namespace kx::client::desktop {

namespace network_install_detail {

constexpr std::string_view kNeedsDataText = "Choose the original game-data folder before starting.";

// The start identity the prepared world of `setup` carries.
app::StartSummary start_summary(const network_lobby::NetworkSetup& setup) {
    using namespace hotseat_match::preparation;
    return {std::uint64_t{kStartIdentityWord} << 32 | kStartIdentityTag, setup.seed,
            static_cast<std::uint8_t>(setup.seed_entered ? 0 : 2)};
}

}  // namespace network_install_detail

void DesktopShell::install_network_match() {
    using namespace network_install_detail;
    MultiplayerState& mp = multiplayer;
    auto& starting = std::get<StartingSession>(*mp.session);
    const auto fail = [&](std::string text) {
        GameLobby lobby = std::move(std::get<StartingSession>(*mp.session).lobby);
        mp.session = std::move(lobby);
        mp.status = std::move(text);
    };

    // The Setup every machine prepared the match from.
    const network_lobby::NetworkSetup* setup = starting.lobby.shared_setup();
    if (!setup) return fail("The host's Setup is missing.");
    auto prepared = setup->prepare_shell();
    if (!prepared) return fail(std::move(prepared.error()));
    if (!data_directory) return fail(std::string(kNeedsDataText));
    network_match::NetworkHotseatRuntime& session = *starting.session;
    if (auto* inner = session.inner()) {
        if (auto bound = hotseat_match::runtime::network::bind_actor_audio(*inner, data_directory); !bound)
            return fail(std::move(bound.error()));
    }
    network_match::SharedCells cells = session.cells;
    const std::uint8_t victories = session.victories_required;
    auto runtime = std::make_unique<network_match::NetworkMatchRuntime>(std::move(*starting.session));
    const std::shared_ptr<const void> hud = runtime->hud();
    if (!hud) return fail(std::string(kTeamCount));
    if (auto valid = validate_hotseat_match(*static_cast<const hotseat_match::runtime::MatchHud*>(hud.get()),
                                            prepared->state.draft.teams);
        !valid)
        return fail(std::move(valid.error()));
    auto started = prepared->start_match(start_summary(*setup));
    if (!started) return fail(std::move(started.error()));

    auto saved = std::make_unique<shell::Shell>(std::move(shell));
    shell = std::move(*prepared);
    if (active_match) (void)active_match->runtime->removing(active_match->session);
    active_match.reset();
    active_match = ActiveMatch{std::move(runtime), ++match_sessions, false};
    active_match->app_session = started->session.value;
    prepare_match_music({active_match->session, active_match->session, false}, *active_match->runtime);
    series_wins_needed = victories >= 1 && victories <= 9 ? victories : 2;
    // A network match is navigated in the look of the menus it was started from.
    menu.modern_hud_navigation = menu.modern_menus;

    GameLobby lobby = std::move(starting.lobby);
    mp.session =
        RunningMatch{std::move(lobby), std::move(saved), cells.end_reason, cells.late_peers, cells.kept_replay};
    mp.status.clear();
}

}  // namespace kx::client::desktop
