// The hub in a game: the hub rig with a game view over its own fields, a
// lobby snapshot the test writes, and the lobby actions recorded in the
// hub rig's list of calls.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"

#include "../../tests/hub_rig.hpp"

namespace kx::client::multiplayer_pages::testing {

// Keeps a game's state in plain fields and gives the hub a GameView made from them, so a test sets
// fields, draws a frame and reads back nodes, shapes, calls and requests. lobby() comes first, as
// it fills the snapshot and the session; other fields can change between frames. What the pages
// edit, such as the choices, the draft and the typed password, comes back into the rig's own
// fields. The callbacks hold the rig's address, so a rig must not be copied or moved once built.
struct GameRig : HubRig {
    game_lobby::SessionPhase phase = game_lobby::SessionPhase::Lobby;
    bool hosts = true;
    // lobby() copies this into the session, so it is set before that call; a later change reaches
    // only the view.
    bool between_rounds = false;
    // Empty until lobby() has run.
    std::optional<game_lobby::LobbySnapshot> snapshot;
    LobbyPageChoices choices;
    std::string chat_text;
    std::optional<std::string> code;
    std::vector<std::string> pool_names;
    // Both are indices into pool_names. An offer replaces `offered`; `entered` changes only when a
    // test writes it.
    std::vector<std::size_t> offered, entered;
    std::uint8_t offer_limit = 1;
    // Empty means that no room setting is being edited. The pages write and clear it.
    std::optional<game_lobby::RoomSettings> draft;
    // What the draft is compared with: a draft equal to this is no unapplied change.
    game_lobby::RoomSettings current{.teams_allowed = 4, .teams_per_player = 1, .victories_required = 1};
    bool door_open = false;
    bool series = false;
    std::vector<std::uint8_t> revivo;
    bool setup_usable = false;
    bool shared_replay = false;
    bool password_requested = false;
    std::string password;
    std::optional<NewNameRequest> new_name;
    bool connecting = false;
    std::uint64_t seconds = 0;
    std::string address = "enet://127.0.0.1:27215";
    std::vector<std::string> waiting;
    bool setup_changed = false;  // the host's Setup inputs differ from the applied ones
    // action_text is what each callback that reports on an action returns. Left empty, it stands
    // for an action with nothing to say.
    std::optional<std::string> setup_status, notice, action_text;
    // Also decides whether the view gets a page between rounds at all: without a value no callback
    // is installed.
    std::optional<game_lobby::PlayersPageOutcome> between_outcome;
    // Filled when the page between rounds is drawn and never cleared, so it tells that the page
    // was drawn at some time in this rig's life.
    std::optional<ui::Pos2> between_origin;

    GameRig() {
        session = HubSession{.hosts = true};
        // Builds a new view on each call, which is how fields changed by a test reach the next
        // frame.
        game = [this] { return game_view(); };
    }

    // A lobby of `players` (the first hosts) and `seats`; the local player is `local`.
    void lobby(std::vector<game_lobby::LobbyPlayer> players, std::vector<game_lobby::LobbySeat> seats,
               net::PeerId local = 1, std::vector<std::string> names = {}) {
        game_lobby::LobbySnapshot s;
        s.players = std::move(players);
        s.seats = std::move(seats);
        s.team_names = std::move(names);
        // An empty list rather than a null pointer, so a reader of the chat lines has something to
        // walk through.
        s.chat_lines = std::make_shared<const std::vector<network_chat::ChatLine>>();
        s.local_player = local;
        // Peer 1 is the host whatever the order of `players`. The snapshot, `hosts` and the
        // session all take their answer from here and so agree.
        s.is_host = local == 1;
        hosts = s.is_host;
        session = HubSession{.hosts = hosts, .between_rounds = between_rounds};
        snapshot = std::move(s);
    }
    // Moves the phase and the snapshot's flag together. Tests that want only the flag set
    // snapshot->started themselves. Before lobby() there is no snapshot and only the phase
    // changes.
    void start() {
        phase = game_lobby::SessionPhase::Starting;
        if (snapshot) snapshot->started = true;
    }

    std::shared_ptr<GameView> game_view() {
        // Two ways in: the members named here tie the view to the rig's fields and callbacks, and
        // the rest are filled in below from the fields as they are at this moment.
        auto g = std::make_shared<GameView>(GameView{
            .phase = phase,
            .hosts = hosts,
            .between_rounds = between_rounds,
            .snapshot = [this] { return snapshot; },
            .choices = choices,
            .chat_text = chat_text,
            .join_code = code,
            .settings_draft = draft,
            .password_input = password,
            .new_name_request = new_name,
            .has_unapplied_changes = [this] { return setup_changed || (draft && *draft != current); },
            .apply_room_settings =
                [this] {
                    // Recorded before the answer is given, and nothing else happens: the draft and
                    // the current settings stay as they were, so a test sees only what the page
                    // itself does.
                    calls.push_back("apply_room_settings");
                    return action_text;
                },
            .save_shared_replay = [this] { calls.push_back("save_shared_replay"); },
            .host_setup_status = [this](const network_lobby::NetworkSetup*) { return setup_status; },
            .spectator_notice = [this] { return notice; },
            .submit_game_password =
                [this](std::string_view typed) {
                    calls.push_back("submit_game_password:" + std::string(typed));
                    return action_text;
                },
            .set_door =
                [this](bool open) {
                    // Only records the wish. door_open stays, so a test that needs an open door
                    // sets it.
                    calls.push_back(open ? "set_door:open" : "set_door:closed");
                    return action_text;
                },
            .watch_game =
                [this] {
                    calls.push_back("watch_game");
                    return action_text;
                },
            .offer_teams =
                [this](std::vector<std::size_t> indices) {
                    // Each index is followed by a comma, the last one too: {1, 2} reads
                    // "offer_teams:1,2," and an empty offer "offer_teams:".
                    std::string call = "offer_teams:";
                    for (const std::size_t i : indices) call += std::to_string(i) + ",";
                    calls.push_back(call);
                    // Comes after the text is built, because the move empties `indices`. The next
                    // view then shows the new offer.
                    offered = std::move(indices);
                    return action_text;
                },
            .connect_to_game =
                [this](std::string_view a) {
                    calls.push_back("connect_to_game:" + std::string(a));
                    return action_text;
                },
            .leave_network_session = [this] { calls.push_back("leave_network_session"); },
            .refresh_host_setup_view = [this] { calls.push_back("refresh_host_setup_view"); },
        });
        g->pool_names = pool_names;
        g->offered = offered;
        g->entered = entered;
        g->offer_limit = offer_limit;
        g->current_settings = current;
        g->door_open = door_open;
        g->series_in_progress = series;
        g->revivo_counts = revivo;
        g->setup_usable = setup_usable;
        g->shared_replay = shared_replay;
        g->password_requested = password_requested;
        g->connecting = connecting;
        g->connecting_seconds = seconds;
        g->join_address = address;
        g->waiting_names = waiting;
        if (between_outcome)
            g->between_round_page = [this](ui::Ui&, ui::Pos2 o) {
                // Draws nothing; it notes where the page was placed and returns the prepared
                // outcome.
                between_origin = o;
                return between_outcome;
            };
        return g;
    }

    // The requests the pages sent that asked for something.
    std::vector<game_lobby::LobbyRequest> asked() const {
        // The pages send a request even in frames where nothing is asked, so the empty ones are
        // dropped here.
        std::vector<game_lobby::LobbyRequest> out;
        for (const auto& r : requests)
            if (!r.empty()) out.push_back(r);
        return out;
    }
    // The bundle, created on first use, for templates and strings.
    frontend_menu::MenuAssets& bundle() {
        if (!panel.bundle) panel.bundle = std::make_shared<frontend_menu::MenuAssets>();
        // The panel holds the bundle as const. Tests edit that same object, so a new template or
        // string counts from the next frame.
        return const_cast<frontend_menu::MenuAssets&>(*panel.bundle);
    }
    // Whether a painted text reads `text`.
    bool painted(std::string_view text) const {
        // Compares the whole text of one painted piece; a part of a longer text does not match.
        for (const ui::ClippedShape& s : out.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley && t->galley->text() == text)
                return true;
        return false;
    }
    ui::Rect bounds(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        // A missing node gives an empty rectangle at the corner, so the failure shows up as a
        // wrong position in the test.
        if (n == nullptr || !n->bounds) return {};
        const ui::AccessBounds b = *n->bounds;
        return ui::Rect{{static_cast<float>(b.left), static_cast<float>(b.top)},
                        {static_cast<float>(b.right), static_cast<float>(b.bottom)}};
    }
    // A list row by its text.
    const ui::AccessNode* row(std::string_view text) const {
        // Reads the last frame's accessibility update, so a frame must have been drawn. The
        // pointer refers into that output and should not be kept past the next frame.
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.role == ui::Role::ListOption && (n.value == text || n.label == text)) return &n;
        return nullptr;
    }
    void click_row(std::string_view text) {
        const ui::AccessNode* n = row(text);
        // Without the row a frame is still drawn but nothing is clicked. A test that expects no
        // request therefore checks first that the row exists.
        if (n == nullptr || !n->bounds) return frame();
        const ui::AccessBounds b = *n->bounds;
        frame(click({static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)}));
    }
    // A press held for a frame, then its release: held buttons ask their cue.
    void press_on(std::string_view label) {
        // Found once, before the press; the release goes to the same point even if the first frame
        // moves the button.
        const ui::Pos2 at = centre(label);
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
    bool called(std::string_view call) const { return std::ranges::find(calls, call) != calls.end(); }
    // The page's corner on the 800 × 600 screen.
    static constexpr ui::Pos2 kOrigin{82, 84};
};

inline game_lobby::LobbyPlayer player(std::string name, net::PeerId id, bool ready = false) {
    return {.name = std::move(name), .id = id, .ready = std::uint8_t(ready ? 1 : 0), .nation = 0};
}
// The first number is the kind of seat: 0 open, 1 computer, 2 held by a player. The second is the
// owner's peer id, 0 where nobody owns it.
inline game_lobby::LobbySeat open_seat() { return {0, 0}; }
inline game_lobby::LobbySeat computer_seat() { return {1, 0}; }
inline game_lobby::LobbySeat held(net::PeerId owner) { return {2, owner}; }

}  // namespace kx::client::multiplayer_pages::testing
