// The Online screen's view of the shell: the multiplayer fields it reads and
// writes, the room it is in, and the shell's actions behind its buttons.
#include "kx/client/desktop/online_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/game_lobby/lobby_view.hpp"
#include "kx/client/network_lan/local_address.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/online/lobby/landscape_panel.hpp"
#include "kx/client/online/lobby/settings_panel.hpp"
#include "kx/client/online/online_screen.hpp"

namespace kx::client::desktop {

namespace {

// Passed to the shell's enter() by open_play_setup, and only while the shell stands on its home
// page.
constexpr shell::Destination kLocalPlayDestination = 0;

// Of the four outcomes only Failed carries text, the search's own error; the others send an empty
// string and leave the wording to the screen. The switch has no default, so a compiler that warns
// about unhandled enumerators points here when a Kind is added.
online::LobbyProblem lobby_problem(const SearchOutcome& outcome) {
    switch (outcome.kind) {
        case SearchOutcome::Kind::NotSearched: return {online::LobbyProblem::Kind::NotAsked, {}};
        case SearchOutcome::Kind::Listed: return {online::LobbyProblem::Kind::None, {}};
        case SearchOutcome::Kind::Failed: return {online::LobbyProblem::Kind::Text, outcome.error};
        case SearchOutcome::Kind::Offline: return {online::LobbyProblem::Kind::Offline, {}};
    }
    // Reached only by a value outside the named enumerators; it gives a value-initialised problem.
    return {};
}

// The Setup the lobby view shows, shared between frames until the game's
// Setup digest changes: the host's stored one, or the joiner's received one.
std::shared_ptr<const network_lobby::NetworkSetup> lobby_view_setup(MultiplayerState& mp,
                                                                    const network_lobby::LobbyHost* host,
                                                                    const network_lobby::LobbyGuest* guest) {
    // Borrowed from the host or guest for the length of this call; what leaves the function is the
    // shared copy made below, not this pointer.
    const network_lobby::NetworkSetup* setup = nullptr;
    net::Digest digest{};
    if (host && host->stored_setup) {
        setup = &host->stored_setup->setup;
        digest = host->stored_setup->digest;
    } else if (guest && guest->received_setup && guest->last_state) {
        // A joiner needs both parts: the Setup itself and the last state, because the digest that
        // serves as the cache key is taken from that state. With only one of them the view gets no
        // Setup.
        setup = &*guest->received_setup;
        digest = guest->last_state->setup_digest;
    }
    if (!setup) {
        // Dropping the cached copy here keeps the Setup of a session that has ended from being
        // matched by digest later on.
        mp.lobby_view_setup.reset();
        return nullptr;
    }
    // The digest decides whether to copy: a hundred frames with the same digest make one copy and
    // share it, and a changed digest makes a second. A view still holding the earlier pointer
    // keeps its copy alive, since the cache replaces the pointer and not the Setup behind it.
    if (!mp.lobby_view_setup || mp.lobby_view_setup->digest != digest)
        mp.lobby_view_setup = LobbyViewSetup{digest, std::make_shared<const network_lobby::NetworkSetup>(*setup)};
    return mp.lobby_view_setup->setup;
}

// The lobby card's view of the session: who hosts, whether a joiner still
// waits to be let in or for its password, the start under way, and what
// the lobby page shows beside the snapshot.
std::optional<online::LobbyFace> lobby_face(DesktopShell& shell) {
    MultiplayerState& mp = shell.multiplayer;
    std::optional<game_lobby::LobbySession> session = lobby_session_of(mp.session);
    // Leaving here comes before mp.session is dereferenced for its lobby, so keep the two in this
    // order.
    if (!session) return std::nullopt;
    const game_lobby::SessionPhase phase = session->phase;
    GameLobby& lobby = session_lobby(*mp.session);
    const network_lobby::LobbyHost* host = lobby.host();
    const network_lobby::LobbyGuest* guest = lobby.guest();
    // Chat history and Setup have to be filled in before lobby_snapshot below reads the session.
    // The history is passed as a pointer into the shell's own state.
    session->chat_history = &mp.lobby_chat_history;
    session->setup = lobby_view_setup(mp, host, guest);
    std::optional<game_lobby::LobbySnapshot> snapshot = game_lobby::lobby_snapshot(*session);
    if (!snapshot) return std::nullopt;

    game_lobby::LobbyViewInputs inputs;
    inputs.player_name = mp.settings.name;
    inputs.host = host;
    inputs.draft = mp.room_settings_draft;
    inputs.teams_allowed = mp.team_count;
    inputs.invite_code = &mp.join_code;
    inputs.waiting_for = mp.waiting_players;
    inputs.offered_teams = mp.team_offer.offered;
    inputs.entered_teams = mp.team_offer.accepted;
    // Declared outside the guest branch because inputs.announced keeps its address until
    // build_lobby_view has run; inside the branch it would be gone by then.
    game_lobby::HostSetupViewCache announced;
    if (guest) {
        // The named local keeps the pool's bytes alive while the span made from them is read.
        // Without a pool the name lookup is given nullopt, not an empty span.
        const std::optional<std::vector<std::uint8_t>> pool = offerable_team_pool(shell);
        inputs.pool_team_names = std::make_shared<const std::vector<std::string>>(
            game_lobby::pool_team_names(pool ? std::optional<std::span<const std::uint8_t>>(*pool) : std::nullopt));
        const network_lobby::NetworkSetup* received = guest->received_setup ? &*guest->received_setup : nullptr;
        inputs.host_setup_status = shell.host_setup_status(received, guest);
        // The spectator notice is asked for only when the host's Setup has no status to report, so
        // the two never appear together.
        if (!inputs.host_setup_status) inputs.spectator_notice = shell.spectator_notice(guest);
        // A status counts as an obstacle: a received Setup without one is usable, a received Setup
        // with one is not, and neither is a Setup that has yet to arrive.
        inputs.setup_usable = received != nullptr && !inputs.host_setup_status;
        // Until the host's first state arrives, announced.settings keeps its default while
        // inputs.announced still points at the cache.
        if (guest->last_state) {
            const net::LobbySettings& announced_settings = guest->last_state->settings;
            announced.settings = game_lobby::AnnouncedRoomSettings{
                .door_open = announced_settings.door_open,
                .password_required = announced_settings.password_needed,
                .teams_per_player = announced_settings.teams_per_player,
                .victories_required = announced_settings.victories_required,
                .revision = guest->last_state->revision,
            };
        }
        inputs.announced = &announced;
    } else {
        inputs.changes_pending = shell.has_unapplied_changes();
    }
    // True from the moment the host's challenge asks for a password until the joiner's hello goes
    // out. A host, or a guest without a challenge, gets false.
    inputs.password_needed = guest && guest->challenge && guest->challenge->password_needed && !guest->hello_sent;
    // The start time is passed on only until the first state arrives; after that the joiner no
    // longer counts as connecting, even if mp.connecting_since is still set.
    if (guest && !guest->last_state) inputs.connecting_since = mp.connecting_since;
    inputs.now = std::chrono::steady_clock::now();
    inputs.unlisted = mp.private_game;
    inputs.local_network = mp.online_view == 2;
    inputs.relay = !mp.servers.relay.empty();
    inputs.shared_replay = mp.last_shared_replay.has_value();
    online::LobbyFace face;
    // The snapshot is moved from here, so nothing below may read it; the phase needed for
    // face.starting was copied out earlier.
    face.view = game_lobby::build_lobby_view(std::move(*snapshot), inputs);
    face.host = host != nullptr;
    face.starting = phase == game_lobby::SessionPhase::Starting;
    face.connecting = guest && !guest->last_state && mp.connecting_since.has_value();
    return face;
}

// Null without a session and when the session holds something other than a GameLobby; the variant
// is tested first because std::get would throw on a mismatch. The button callbacks below call this
// at each press instead of keeping the pointer, as the session may have been replaced since the
// view was built.
network_lobby::LobbyGuest* lobby_guest(MultiplayerState& mp) {
    if (!mp.session || !std::holds_alternative<GameLobby>(*mp.session)) return nullptr;
    return std::get<GameLobby>(*mp.session).guest();
}

// Filled only on the hosting side; a joiner or a shell without a session gets nullopt. The
// settings are computed from the host at each call, so they follow changes made after the view was
// built.
std::optional<online::lobby::HostedSettings> hosted_settings(MultiplayerState& mp) {
    if (!mp.session) return std::nullopt;
    const network_lobby::LobbyHost* host = session_lobby(*mp.session).host();
    if (!host) return std::nullopt;
    return online::lobby::HostedSettings{game_lobby::current_room_settings(*host, mp.team_count),
                                         host->series_in_progress};
}

// A joiner's typed game password: trimmed, kept and sent with the join
// request's proof; the refusal's text.
std::optional<std::string> submit_game_password(MultiplayerState& mp, std::string_view typed) {
    if (!mp.session) return std::nullopt;
    network_lobby::LobbyGuest* guest = session_lobby(*mp.session).guest();
    if (guest == nullptr) return std::nullopt;
    // Only a failed submission gives text. An empty result therefore means "nothing to report",
    // which covers a sent password as well as the two early returns above, where nothing was sent.
    if (auto sent = guest->submit_password(typed); !sent) return sent.error().to_string();
    return std::nullopt;
}

// The room the player hosts or has entered, as the browser and the room
// dialogs read it: its members in the lobby's order (the host first), its
// chat oldest first, this machine's member id, whether an entered room waits
// for its password, and the games listed in it.
std::optional<online::OnlineRoom> current_online_room(const MultiplayerState& mp) {
    if (!mp.room) return std::nullopt;
    const Room& room = *mp.room;
    const network_lobby::LobbyHost* host = room.host.get();
    const network_lobby::LobbyGuest* guest = room.guest.get();
    // From here on a null host implies a valid guest. The chat, password and game list lines below
    // dereference guest on the strength of this check.
    if (host == nullptr && guest == nullptr) return std::nullopt;
    online::OnlineRoom out;
    out.view.name = room.name;
    for (game_lobby::LobbyPlayer& member : lobby_player_rows(host, guest))
        out.view.members.push_back({std::move(member.name), member.id, member.nation});
    // The host's side is preferred wherever both could answer; the same choice is made for the
    // list of games.
    const network_chat::ChatBox& chat = host ? host->chat : guest->chat;
    for (const network_chat::ChatLine& line : chat.lines()) out.view.chat_lines.push_back(line.text);
    out.view.local_member = room.own_peer();
    // Only a guest not yet admitted, asked for a password it has not sent.
    out.view.password_wait = host == nullptr && !guest->last_state && guest->challenge &&
                             guest->challenge->password_needed && !guest->hello_sent;
    const std::vector<net::RoomGame>& games = host ? host->room_games : guest->room_games;
    for (const net::RoomGame& game : games)
        out.games.push_back({.name = game.name,
                             .join_address = game.address,
                             .host_member = game.owner,
                             .password = game.is_protected,
                             .open = game.open,
                             .players = game.players,
                             .capacity = game.capacity});
    return out;
}

// A joiner's received landscape when the Setup of `digest` passed its check.
std::shared_ptr<const ui::ColorImage> received_landscape(const MultiplayerState& mp, const menu::SetupDigest& digest) {
    const SetupCheckState& check = mp.setup_check;
    // The digest must match, so that an image checked for an earlier Setup is not shown beside a
    // newer one. Null also covers a check still without a result, one that did not pass, and one
    // without a preview.
    if (!check.result || check.result->digest != digest ||
        check.result->state != SetupCheckState::Result::State::Passed || !check.preview)
        return nullptr;
    return check.preview->image;
}

// The lobby's way to the Play setup: Back leaves the Online page for home,
// from where the local setup is entered as its hub card enters it. The
// network session stays, and the hub's Online card leads back to its lobby.
void open_play_setup(DesktopShell& s) {
    // The page tests below depend on where this step lands, so it has to run first.
    s.go_back();
    s.multiplayer.online_page_opened = false;
    // Already on the Setup page there is nothing to enter, and the Play menu is not queued either.
    if (s.shell.page == shell::ShellPage::Setup) return;
    // Only the home page needs an enter() call; if that is refused, the function stops with the
    // Online page already left and the status message untouched.
    if (s.shell.page == shell::ShellPage::Home && !s.shell.enter(kLocalPlayDestination)) return;
    if (!s.shell.hotseat()) return;
    s.status_message.clear();
    s.menu.queue(menu::Request::open(menu::Screen::Play));
}

}  // namespace

// Mixes two kinds of members: plain fields filled from the shell at this call, and callbacks that
// look at the shell when they are invoked. The callbacks hold a bare pointer, so the shell must
// outlive the returned object.
online::OnlineShell online_shell(DesktopShell& shell) {
    // Captured by value in the lambdas; a reference capture of this local would dangle once the
    // function returns.
    DesktopShell* s = &shell;
    MultiplayerState& mp = shell.multiplayer;
    // Designated initialisers must follow the declaration order of OnlineShell's members, so a
    // member added or moved there has to be placed to match here.
    return online::OnlineShell{
        .menu = shell.menu,
        .player_name = mp.settings.name,
        .connection = mp.settings.connection,
        .local_address = mp.local_address,
        .online_tab = mp.online_view,
        .searched = mp.searched,
        .listing_selection = mp.selected_found_game,
        .status = mp.status,
        .pending = mp.pending,
        .lobby_problem = lobby_problem(mp.search_outcome),
        .join_code = mp.join_code_entry,
        .direct_address = mp.direct_address,
        .room_name = mp.room_name_text,
        .room_password_entry = mp.room_password_entry,
        .game_password = mp.game_password,
        .lobby_chat_line = mp.lobby_chat_draft,
        .server_drafts = mp.edited_servers,
        .game_port = mp.port_text,
        .lan_interface = mp.lan.interface_text,
        .lan_search = mp.lan.search_text,
        .replay_path = mp.replay_path_text,
        .lobby_server = mp.servers.lobby,
        .relay_server = mp.servers.relay,
        .listings = mp.found_games,
        .lan_games = mp.lan.browser ? &mp.lan.browser->games() : nullptr,
        .lan_error = &mp.lan.browser_error,
        .restart_lan_search =
            [s] {
                // Browser and error are cleared together, so an error from the old search does not
                // outlast it. With no browser, the lan_games member above is null in the next view
                // built.
                s->multiplayer.lan.browser.reset();
                s->multiplayer.lan.browser_error.reset();
            },
        .nearby = nearby_player_names(mp.lan),
        .presence_error = mp.lan.presence_error,
        .new_name_request = mp.retry,
        .room = [s] { return current_online_room(s->multiplayer); },
        .session_phase = [s] { return session_phase(s->multiplayer.session); },
        .lobby_face = [s] { return lobby_face(*s); },
        .find_games = [s] { s->find_games(); },
        .quick_join = [s] { s->quick_join(); },
        .join_listing = [s](std::string id, bool room) { s->join_listing(std::move(id), room); },
        .join_with_code = [s] { s->join_with_code(); },
        .save_multiplayer_settings = [s] { s->save_multiplayer_settings(); },
        .connect_to_game = [s](std::string_view address) { return s->connect_to_game(address); },
        .host_game = [s](bool unlisted,
                         std::optional<std::string> name) { return s->host_game(unlisted, std::move(name)); },
        .create_room = [s] { return s->create_room(); },
        .retry_password = [s]() -> std::optional<std::string> {
            // Called for its effect alone; the empty result only satisfies the callback's
            // signature and says nothing about the outcome.
            s->retry_password();
            return std::nullopt;
        },
        .submit_game_password =
            [s](std::string_view password) { return submit_game_password(s->multiplayer, password); },
        .handle_lobby_request = [s](const game_lobby::LobbyRequest& request) { s->handle_lobby_request(request); },
        .leave_room_transport =
            [s] {
                // The result tells the caller whether there was a room to leave.
                if (!s->multiplayer.room) return false;
                s->leave_room();
                return true;
            },
        .set_room_recipients =
            [s](bool is_private, std::vector<std::uint32_t> recipients) {
                if (!s->multiplayer.room) return;
                s->multiplayer.room->private_messages = is_private;
                // Replaces the whole earlier selection; an empty list clears it.
                s->multiplayer.room->highlighted.assign(recipients.begin(), recipients.end());
            },
        .send_chat_line = [s](std::string_view text) { return s->send_chat_line(text); },
        .save_servers = [s] { s->save_servers(); },
        .check_shared_replay = [s] { s->check_shared_replay(); },
        .data_folder = shell.data_directory != nullptr,
        .preview_job =
            [s](network_lobby::NetworkSetup setup, base::OneShotSender<menu::LandscapeResult> out) {
                // The data directory is read when the job is requested, not when the view is
                // built, so a folder adopted in between is the one used. Setup and sender are
                // moved into the job.
                DesktopShell::mp_preview_job(std::move(setup), s->data_directory, std::move(out));
            },
        .received_preview = [s](const menu::SetupDigest& digest) { return received_landscape(s->multiplayer, digest); },
        .option_scheme_name = shell.setup_scheme_name(false, setup::SchemeNameForm::WithoutExtension),
        .weapon_scheme_name = shell.setup_scheme_name(true, setup::SchemeNameForm::WithoutExtension),
        .probe_address = [] { return network_lan::local_network_address(); },
        .settings_draft = mp.room_settings_draft,
        .hosted_settings = [s] { return hosted_settings(s->multiplayer); },
        .set_door = [s](bool open) { return s->set_door(open); },
        .apply_room_settings = [s] { return s->apply_room_settings(); },
        .offer_teams =
            [s](std::vector<std::size_t> indices) {
                // The guest may be null here, when hosting or without a lobby session; it is
                // passed on as it is.
                return offer_lobby_teams(*s, lobby_guest(s->multiplayer), indices);
            },
        .watch_game = [s] { return s->watch_game(lobby_guest(s->multiplayer)); },
        .save_shared_replay = [s] { s->save_shared_replay(); },
        .open_play_setup = [s] { open_play_setup(*s); },
    };
}

}  // namespace kx::client::desktop
