// The original-look multiplayer page's view of the shell, and the page in
// the frontend's router.
#include "kx/client/desktop/multiplayer_pages_calls.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/multiplayer_pages/between_round/between_round_page.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/joiner_view/host_setup_view.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/client/multiplayer_pages/multiplayer_hub.hpp"
#include "kx/client/network_lan/local_address.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {

namespace multiplayer_pages_calls {

// No value means no session at all, which is different from a session that is not hosted here.
// Between rounds needs both the plain lobby and a kept record, so the flag is off while the next
// round starts.
std::optional<multiplayer_pages::HubSession> hub_session(const MultiplayerState& m) {
    if (!m.session) return std::nullopt;
    multiplayer_pages::HubSession s;
    s.hosts = session_lobby(*m.session).host() != nullptr;
    // Back in the lobby with the last round's record.
    s.between_rounds = std::holds_alternative<GameLobby>(*m.session) && m.between_rounds.has_value();
    return s;
}

// Null without a session and also when this machine hosts, so callers can use the result as the
// test for being a guest.
network_lobby::LobbyGuest* game_guest(MultiplayerState& m) {
    return m.session ? session_lobby(*m.session).guest() : nullptr;
}
network_lobby::LobbyHost* game_host(MultiplayerState& m) {
    return m.session ? session_lobby(*m.session).host() : nullptr;
}

// The frame's snapshot: the Setup shared without a copy for the frame.
std::optional<game_lobby::LobbySnapshot> game_snapshot(MultiplayerState& m) {
    // Builds the lobby's state for drawing, in the Lobby and Starting phases only. Unlike
    // snapshot_of it copies no Setup, which suits a snapshot that is dropped within the frame.
    std::optional<game_lobby::LobbySession> session = lobby_session_of(m.session);
    if (!session) return std::nullopt;
    const network_lobby::NetworkSetup* setup = session_lobby(*m.session).shared_setup();
    // The shared pointer is made with an empty owner, so it counts no references and frees
    // nothing. It dangles as soon as the lobby replaces its Setup or the session ends.
    if (setup) session->setup = std::shared_ptr<const network_lobby::NetworkSetup>(std::shared_ptr<void>{}, setup);
    return game_lobby::lobby_snapshot(*session);
}

// Builds the game pages' state anew from the session. The plain fields are fixed at this moment,
// while the lambdas go back to the shell when the page calls them. The part under host and the
// part under guest each fill only their own fields, and without a session both are skipped and the
// defaults stay.
std::shared_ptr<multiplayer_pages::GameView> game_view(DesktopShell& shell) {
    MultiplayerState& m = shell.multiplayer;
    DesktopShell* s = &shell;
    const network_lobby::LobbyHost* host = game_host(m);
    const network_lobby::LobbyGuest* guest = game_guest(m);
    auto game = std::make_shared<multiplayer_pages::GameView>(multiplayer_pages::GameView{
        .phase = session_phase(m.session),
        .hosts = host != nullptr,
        .between_rounds = m.session && m.between_rounds.has_value(),
        .snapshot = [&m] { return game_snapshot(m); },
        .choices = m.original_lobby,
        .chat_text = m.lobby_chat_draft,
        .join_code = m.join_code,
        .settings_draft = m.room_settings_draft,
        .password_input = m.room_password_entry,
        .new_name_request = m.retry,
        .has_unapplied_changes = [s] { return s->has_unapplied_changes(); },
        .apply_room_settings = [s] { return s->apply_room_settings(); },
        .save_shared_replay = [s] { s->save_shared_replay(); },
        .host_setup_status =
            [s](const network_lobby::NetworkSetup* setup) {
                // The guest is looked up again at the call instead of captured. Leaving or joining
                // from the same page replaces the session, and a pointer taken when the view was
                // built would then lead to a destroyed lobby. The other guest operations here do
                // the same.
                return s->host_setup_status(setup, game_guest(s->multiplayer));
            },
        .spectator_notice = [s] { return s->spectator_notice(game_guest(s->multiplayer)); },
        .submit_game_password = [s](std::string_view typed) -> std::optional<std::string> {
            // Returns a text only when sending failed. No value means either that the password was
            // sent or that there is no guest to send it; whether the host accepts it shows later
            // in the lobby's state.
            network_lobby::LobbyGuest* g = game_guest(s->multiplayer);
            if (g == nullptr) return std::nullopt;
            if (auto sent = g->submit_password(typed); !sent) return sent.error().to_string();
            return std::nullopt;
        },
        .set_door = [s](bool open) { return s->set_door(open); },
        .watch_game = [s] { return s->watch_game(game_guest(s->multiplayer)); },
        .offer_teams =
            [s](std::vector<std::size_t> indices) {
                // Passes on which teams of the local pool the player picked; offer_lobby_teams
                // gets a null guest when this machine is not one.
                return offer_lobby_teams(*s, game_guest(s->multiplayer), indices);
            },
        .connect_to_game = [s](std::string_view address) { return s->connect_to_game(address); },
        .leave_network_session = [s] { s->leave_network_session(); },
        .refresh_host_setup_view = {},
    });
    multiplayer_pages::GameView& g = *game;
    // These three come straight from the lobby that this machine runs. A guest learns the matching
    // values through its snapshot.
    if (host) {
        g.current_settings = game_lobby::current_room_settings(*host, m.team_count);
        g.door_open = host->settings.door_open;
        g.series_in_progress = host->series_in_progress;
    }
    // The counts come from the Setup all players share, not from the local match options, which on
    // a guest can differ. Without a shared Setup the list stays empty.
    if (const network_lobby::NetworkSetup* setup = m.session ? session_lobby(*m.session).shared_setup() : nullptr)
        g.revivo_counts.assign(setup->options.revivo_per_team.begin(), setup->options.revivo_per_team.end());
    if (guest) {
        // The pool is held in a local because the span handed to pool_team_names only looks into
        // it. Having no pool is passed on as no value, not as an empty span.
        const std::optional<std::vector<std::uint8_t>> pool = offerable_team_pool(shell);
        g.pool_names =
            game_lobby::pool_team_names(pool ? std::optional<std::span<const std::uint8_t>>(*pool) : std::nullopt);
        g.offered = m.team_offer.offered;
        g.entered = m.team_offer.accepted;
        // The limit is known only after the host's first state and matters only while teams can
        // still be offered; otherwise the default stays.
        if (g.phase == game_lobby::SessionPhase::Lobby && guest->last_state)
            g.offer_limit = guest->last_state->settings.teams_per_player;
        // A received Setup is not enough: the local check must have finished and passed. A missing
        // result means the check has not run or is not done yet.
        g.setup_usable = guest->received_setup && m.setup_check.result &&
                         m.setup_check.result->state == SetupCheckState::Result::State::Passed;
        // True from the host's challenge onward; the two lines below combine it with last_state,
        // which is filled once the host has let the guest in.
        const bool asked = guest->challenge && guest->challenge->password_needed;
        g.password_requested = asked && !guest->last_state;
        // Waiting for the player is not connecting. When a password is asked for and the hello has
        // not gone out, this is false, as the next step is the player's. Once the hello is sent it
        // is true again until the first state arrives, even though password_requested is still
        // true as well.
        g.connecting = !guest->last_state && m.connecting_since && !(asked && !guest->hello_sent);
        if (m.connecting_since) {
            // The shell's own clock goes first when it is set, the same choice connect_to_game
            // makes when it stores the start; mixing two clocks would give a meaningless
            // difference.
            const ShellClock::time_point now = shell.now ? shell.now() : ShellClock::now();
            // Whole seconds, rounded down: 3.9 seconds show as 3. A start that lies after now
            // would give a negative count, and without the lower bound of 0 the conversion to
            // unsigned would turn it into a huge number.
            g.connecting_seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::seconds>(now - *m.connecting_since).count()));
        }
    }
    g.shared_replay = m.last_shared_replay.has_value();
    g.join_address = m.join_address;
    g.waiting_names = m.waiting_players;
    return game;
}

// The room this machine hosts or has entered, as the Rooms tab shows it.
std::optional<multiplayer_pages::HubRoom> hub_room(MultiplayerState& m) {
    // A room object with neither a host nor a guest in it counts as no room. That test also allows
    // the code below to use the guest without a check wherever there is no host.
    if (!m.room) return std::nullopt;
    Room& room = *m.room;
    const network_lobby::LobbyHost* host = room.host.get();
    const network_lobby::LobbyGuest* guest = room.guest.get();
    if (host == nullptr && guest == nullptr) return std::nullopt;
    // Host and guest each keep their own chat box, and exactly one of them is read; the host comes
    // first.
    const network_chat::ChatBox& chat = host ? host->chat : guest->chat;
    std::vector<multiplayer_pages::HubRoomGame> games;
    for (const net::RoomGame& game : host ? host->room_games : guest->room_games)
        games.push_back({.name = game.name,
                         .join_address = game.address,
                         .password = game.is_protected,
                         .open = game.open,
                         .players = game.players,
                         .capacity = game.capacity});
    // A host is always admitted, a guest only once the first state has come. asks_password follows
    // the challenge alone and can stay true after that, so read it together with admitted. The
    // chat lines are copied, so the view does not change when a new line arrives during the frame.
    return multiplayer_pages::HubRoom{.name = room.name,
                                      .hosts = host != nullptr,
                                      .admitted = host != nullptr || guest->last_state.has_value(),
                                      .asks_password = guest && guest->challenge && guest->challenge->password_needed,
                                      .members = lobby_player_rows(host, guest),
                                      .local_member = room.own_peer(),
                                      .lines = {chat.lines().begin(), chat.lines().end()},
                                      .line_counter = chat.serial(),
                                      .games = std::move(games),
                                      .private_view = room.private_messages,
                                      .last_seen_lines = room.last_seen_lines,
                                      .private_recipients = room.highlighted};
}

// The Setup every player of the game plays with: the one the host stored, or
// the one it shared; shared by reference while it stays the same.
std::shared_ptr<const network_lobby::NetworkSetup> game_setup(MultiplayerState& m) {
    // Compares by content, not by address. While the lobby's Setup is equal to the kept one, each
    // call returns the same pointer and copies nothing. A different Setup gets a new object
    // instead of changing the old, so anyone still holding the earlier pointer goes on reading an
    // unchanged Setup.
    if (!m.session) return nullptr;
    const network_lobby::NetworkSetup* setup = session_lobby(*m.session).shared_setup();
    if (!setup) return nullptr;
    std::shared_ptr<const network_lobby::NetworkSetup>& kept = m.shared_game_setup;
    if (!kept || *kept != *setup) kept = std::make_shared<const network_lobby::NetworkSetup>(*setup);
    return kept;
}

// The counterpart of game_snapshot for holders that may outlast the frame: the setup is a real
// shared owner from game_setup and survives a replaced Setup or an ended session.
std::optional<game_lobby::LobbySnapshot> snapshot_of(MultiplayerState& m) {
    std::optional<game_lobby::LobbySession> session = lobby_session_of(m.session);
    if (!session) return std::nullopt;
    session->setup = game_setup(m);
    return game_lobby::lobby_snapshot(*session);
}

}  // namespace multiplayer_pages_calls

// Ties the drawing of the received landscape to the shell's check of the host's Setup. The page
// asks for a check through .check, finds the outcome through .rebuilt on a later call, and drops
// both with .forget_check. The lambdas refer to the shell and its multiplayer state, which must
// outlive the source.
multiplayer_pages::joiner_view::ReceivedLandscapeSource received_landscape_source(DesktopShell& shell) {
    MultiplayerState& m = shell.multiplayer;
    return {.cache = m.received_landscape,
            .data_folder = shell.data_directory.get(),
            .forget_check = [&m] { m.setup_check = SetupCheckState{}; },
            .check =
                [&shell](const network_lobby::NetworkSetup& setup,
                         const multiplayer_pages::joiner_view::SetupDigest& digest) {
                    // Keyed by the digest, which comes back with the result, so that a picture can
                    // be matched to the Setup it was made from.
                    shell.check_host_setup(setup, digest);
                },
            .rebuilt = [&m]() -> std::optional<multiplayer_pages::joiner_view::RebuiltLandscape> {
                const auto& check = m.setup_check;
                // No value covers an unfinished check, a failed one and one that passed without a
                // preview.
                if (!check.result || check.result->state != SetupCheckState::Result::State::Passed || !check.preview)
                    return std::nullopt;
                const std::shared_ptr<const SetupPreview>& p = check.preview;
                // The last argument points at the pixels but shares ownership of the whole
                // preview. The pixels therefore stay alive for a holder even after forget_check
                // has cleared the state, and nothing is copied.
                return multiplayer_pages::joiner_view::RebuiltLandscape{
                    check.result->digest, p->width, p->height,
                    std::shared_ptr<const std::vector<std::uint8_t>>(p, &p->rgba)};
            },
            .help = shell.frontend.panel.frontend_string(::kx::client::frontend::kControlHelpString)};
}

// Brings the kept Host Setup view up to date with what the host has announced. Without a session
// the view is cleared, so the next game does not open on the previous host's Setup.
void DesktopShell::keep_host_setup_view() {
    MultiplayerState& m = multiplayer;
    const game_lobby::SessionPhase phase = session_phase(m.session);
    if (!m.session) {
        m.host_setup_view = {};
        return;
    }
    const GameLobby& lobby = session_lobby(*m.session);
    std::optional<game_lobby::HostAnnouncement> announced;
    // Only a guest with a received state has an announcement. For a host, or a guest still
    // connecting, it stays empty and the refresh is told so.
    if (const network_lobby::LobbyGuest* guest = lobby.guest(); guest && guest->last_state) {
        const net::LobbySettings& s = guest->last_state->settings;
        // The Setup goes in as the shared pointer from game_setup, so an unchanged Setup is the
        // same object from call to call. It can still be null here, because the host's state may
        // arrive before its Setup does.
        announced = game_lobby::HostAnnouncement{
            {s.door_open, s.password_needed, s.teams_per_player, s.victories_required, guest->last_state->revision},
            guest->received_setup ? multiplayer_pages_calls::game_setup(m) : nullptr};
    }
    game_lobby::refresh_host_setup_view(m.host_setup_view, phase, lobby.host() != nullptr, announced);
}

// Draws the page between two rounds. Without a kept record there is nothing to show and the caller
// gets no value, which is not the same as an outcome of the page.
std::optional<game_lobby::PlayersPageOutcome> DesktopShell::between_round_page(ui::Ui& ui, ui::Pos2 origin) {
    MultiplayerState& m = multiplayer;
    if (!m.between_rounds) return std::nullopt;
    multiplayer_pages::joiner_view::ReceivedLandscapeSource preview = received_landscape_source(*this);
    multiplayer_pages::between_round::BetweenRoundView view{
        .panel = frontend.panel,
        .record = *m.between_rounds,
        .chat_entry = m.lobby_chat_draft,
        .snapshot = [&m] { return multiplayer_pages_calls::snapshot_of(m); },
        .rebuild_team_rows =
            [&m](const network_lobby::NetworkSetup& setup) {
                // Rebuilds the rows inside the kept record, so the change is still there in the
                // next frame.
                entered_team_rows(*m.between_rounds, setup, m.network_series);
            },
        .preview = preview,
        .unapplied_changes = has_unapplied_changes(),
        .request_cue =
            [this](std::uint32_t cue) {
                // The service reports nothing back, so the cue counter is compared before and
                // after: a request that was taken up has moved it. The cue must fit in a byte, as
                // the cast drops higher bits.
                const std::uint64_t before = frontend_cue_number;
                services->request_frontend_cue(*this, static_cast<std::uint8_t>(cue));
                return frontend_cue_number != before;
            },
        .mark_cue_press =
            [this] {
                // Marks the cue that is waiting, if there is one, so this has to follow a
                // request_cue that was taken up.
                if (pending_frontend_cue) pending_frontend_cue->any_page = true;
            },
        .handle_lobby_request = [this](const game_lobby::LobbyRequest& request) { handle_lobby_request(request); }};
    return multiplayer_pages::between_round::between_round_page(view, ui, origin);
}

// Assembles everything the original-look page draws and calls, once per frame from
// original_multiplayer_team_page. The fields set from hub_session, hub_room and game_view describe
// the state before drawing, and a click during the frame shows in them only in the next view. The
// lambdas refer to the shell and its state directly.
multiplayer_pages::HubView hub_view(DesktopShell& shell) {
    namespace calls = multiplayer_pages_calls;
    MultiplayerState& m = shell.multiplayer;
    // host_game reads this flag to choose between an internet game and a local one, so it has to
    // be set before the page can call that. With a session open the tab does not count.
    if (m.hub_tab == multiplayer_pages::kLocalNetworkTab && !m.session) m.hub_lan_shown = true;
    multiplayer_pages::HubView view{
        .panel = shell.frontend.panel,
        .settings = m.settings,
        .name_focus_request = m.name_focus_request,
        .local_address = m.local_address,
        .tab = m.hub_tab,
        .searched = m.hub_searched,
        .selected_listing = m.selected_found_game,
        .sort_column = m.list_sort_column,
        .status = m.status,
        .listings = m.found_games,
        .operation_pending = [&m] { return m.pending.has_value(); },
        .searching =
            [&m] {
                // A join is a pending operation too, so the kind is tested; operation_pending
                // above is true for either.
                return m.pending && std::holds_alternative<multiplayer::PendingOperation::Search>(m.pending->value);
            },
        .in_room = m.room.has_value(),
        .session = calls::hub_session(m),
        .join_code = m.join_code_entry,
        .create_password = m.game_password,
        .replay_path = m.replay_path_text,
        .servers = m.servers,
        .pending_servers = m.edited_servers,
        .lan_interface = m.lan.interface_text,
        .lan_search = m.lan.search_text,
        .room_name = m.room_name_text,
        .room_chat = m.room_chat_text,
        .room_password = m.room_password_entry,
        .port = m.port_text,
        .address = m.direct_address,
        .room = calls::hub_room(m),
        .lan = multiplayer_pages::HubLan{.games = m.lan.browser ? &m.lan.browser->games() : nullptr,
                                         .status = m.lan.browser_error,
                                         .selection = m.lan.selected_game,
                                         .nearby = nearby_player_names(m.lan),
                                         .nearby_error = m.lan.presence_error,
                                         .presence_log = m.lan.presence_log},
        .save_settings = [&shell] { shell.save_multiplayer_settings(); },
        .find_games = [&shell] { shell.find_games(); },
        .quick_join = [&shell] { shell.quick_join(); },
        .join_with_code = [&shell] { shell.join_with_code(); },
        .join_listing = [&shell](std::string id, bool room) { shell.join_listing(std::move(id), room); },
        .host_game = [&shell](bool unlisted,
                              std::optional<std::string> name) { return shell.host_game(unlisted, std::move(name)); },
        .check_shared_replay = [&shell] { shell.check_shared_replay(); },
        .create_room = [&shell] { return shell.create_room(); },
        .retry_password = [&shell] { shell.retry_password(); },
        .send_chat_line = [&shell](std::string_view line) { return shell.send_chat_line(line); },
        .leave_room = [&shell] { shell.leave_room(); },
        .connect_to_game = [&shell](std::string_view address) { return shell.connect_to_game(address); },
        .drop_lan_search =
            [&m] {
                // The error goes with the browser so that an old failure is not shown for a search
                // that was dropped. An empty browser also no longer counts as a reason to keep
                // frames coming.
                m.lan.browser.reset();
                m.lan.browser_error.reset();
            },
        .save_servers = [&shell] { shell.save_servers(); },
        .back = [&shell] { frontend::close_editor_or_confirm(shell); },
        .handle_lobby_request =
            [&shell](const game_lobby::LobbyRequest& request) { shell.handle_lobby_request(request); },
        .request_cue =
            [&shell](std::uint8_t cue) {
                const std::uint64_t before = shell.frontend_cue_number;
                shell.services->request_frontend_cue(shell, cue);
                return shell.frontend_cue_number != before;
            },
        .mark_cue_press =
            [&shell] {
                if (shell.pending_frontend_cue) shell.pending_frontend_cue->any_page = true;
            },
        .local_network_address = [] { return network_lan::local_network_address(); },
        .between_round_page = [&shell](ui::Ui& ui, ui::Pos2 origin) { return shell.between_round_page(ui, origin); },
        .host_setup_view =
            [&shell](ui::Ui& ui, const frontend::Layout& layout) {
                // The source is put together at the time of drawing, so it picks up the joiner tab
                // that the game page's wrapper below has just stored.
                MultiplayerState& mp = shell.multiplayer;
                multiplayer_pages::joiner_view::ReceivedLandscapeSource preview = received_landscape_source(shell);
                multiplayer_pages::joiner_view::HostSetupViewSource source{
                    shell.frontend.panel,
                    mp.joiner_tab,
                    mp.host_setup_view,
                    mp.selected_weapon_row,
                    preview,
                    [&shell](std::uint32_t cue) {
                        // Unlike request_cue above, this does not report whether the cue was taken
                        // up.
                        shell.services->request_frontend_cue(shell, static_cast<std::uint8_t>(cue));
                    }};
                return multiplayer_pages::joiner_view::host_setup_view(source, ui, layout);
            },
        .game = calls::game_view(shell)};
    // Between rounds the game pages draw the between-round page, with the
    // Ready footer below it.
    view.game->between_round_page = view.between_round_page;
    // The joiner's tabs 2 to 5 are the Host Setup view's, on the page's tab.
    view.game->host_setup_view = [&shell, draw = view.host_setup_view](ui::Ui& ui, const frontend::Layout& layout,
                                                                       std::uint8_t tab) {
        // The tab must be stored before drawing, because the draw callback reads it from the
        // multiplayer state and takes no tab itself. draw is a copy of that callback, since the
        // local view it came from is returned and gone by the time the page calls this.
        shell.multiplayer.joiner_tab = tab;
        return draw(ui, layout);
    };
    return view;
}

}  // namespace kx::client::desktop

namespace kx::client::frontend {

// Builds a new view, draws the page with it and reports the page as handled in every case. The
// view lives only for this call, so whatever has to last is in the shell's multiplayer state.
bool FramePages::original_multiplayer_team_page(DesktopShell& shell, ui::Ui& root) {
    multiplayer_pages::HubView view = desktop::hub_view(shell);
    multiplayer_pages::original_multiplayer_page(view, root);
    // The network pump runs once a frame: while a game, a room, a lobby
    // operation or the local-network search is live, the page keeps frames
    // coming without input, so that peers and searches are answered.
    const desktop::MultiplayerState& m = shell.multiplayer;
    // Tested after the drawing, so a search or join that the player has just started already keeps
    // frames coming. The wait is 50 million nanoseconds, or 50 ms, which makes about 20 frames a
    // second without input. With none of the six live, the page goes back to waiting for input.
    if (m.session || m.room || m.room_relay || m.pending || m.lan.browser || m.lan.beacon)
        root.ctx().request_repaint_after(ui::Duration{0, 50'000'000});
    return true;
}

}  // namespace kx::client::frontend
