// A hub over its own state, run frame by frame headless: the view's fields,
// a record of the shell actions called, and the accessibility tree of the
// last frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/multiplayer_hub.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages::testing {

// Runs the multiplayer page without a window and lets a test look at the result. Tests set the
// plain fields, then call frame(), which builds a fresh HubView from them through view() and
// room_view() and lays out the page into `out`. The view's callbacks only record into `calls`,
// `cues` and `requests` and return answers set beforehand, apart from drop_lan_search, which also
// clears `lan_games`. The lookups read `out`, so a frame must have run first, and a node pointer
// they return is good only until the next frame replaces `out`. The callbacks capture `this`, so a
// view must not outlive its rig.
struct HubRig {
    ui::Context ctx;
    frontend::MenuPanel panel;
    desktop::MultiplayerSettings settings;
    bool name_focus = false;
    std::optional<std::string> local_address;
    std::uint8_t tab = kInternetTab;
    bool searched = true;  // no search on the first frame unless a test asks
    std::optional<std::size_t> selected;
    std::uint8_t sort = 0;
    std::string status;
    std::vector<network_discovery::LobbyListing> listings;
    bool pending = false;
    bool searching = false;
    bool in_room = false;
    std::optional<HubSession> session;
    std::string join_code;
    std::optional<std::string> create_password;
    std::string replay_path;
    desktop::Servers servers{"lobby.example:9980", "relay.example:8890"};
    std::optional<std::pair<std::string, std::string>> pending_servers;
    std::string lan_interface = "0.0.0.0";
    std::string lan_search = "255.255.255.255";
    std::string room_name;
    std::string room_chat;
    std::string room_password;
    std::string port = "27215";
    std::string address;
    // The room, when `room_state` is set: its view fields live here.
    struct RoomState {
        std::string name = "Den";
        bool hosts = true;
        bool admitted = true;
        bool asks_password = false;
        std::vector<game_lobby::LobbyPlayer> members;
        std::optional<std::uint32_t> local_member = 1;
        std::vector<network_chat::ChatLine> lines;
        // Reaches the view as `line_counter`. Only receive() raises it, so lines put straight into
        // `lines` leave it unchanged.
        std::uint64_t counter = 0;
        std::vector<HubRoomGame> games;
        bool private_view = false;
        std::uint64_t last_seen = 0;
        std::vector<std::uint32_t> recipients;
        // Appends a received line.
        void receive(network_chat::ChatLine line) {
            lines.push_back(std::move(line));
            ++counter;
        }
    };
    std::optional<RoomState> room_state;
    // Unset and empty differ: unset gives the view a null games pointer, while an empty vector
    // gives a pointer to a list with no games.
    std::optional<std::vector<network_lan::LanListing>> lan_games;
    std::optional<std::string> lan_status;
    std::optional<std::size_t> lan_selection;
    std::vector<std::string> nearby;
    std::optional<std::string> nearby_error;
    std::vector<std::string> presence_log;
    // The answer send_chat_line gives the page; unset unless a test fills it in. The other message
    // fields work the same way for creating a room, connecting and hosting.
    std::optional<std::string> chat_refusal;
    std::optional<std::string> create_room_message;
    std::optional<std::string> connect_message;
    std::vector<std::string> calls;  // the shell actions, in order
    std::vector<std::uint8_t> cues;
    std::vector<game_lobby::LobbyRequest> requests;
    // The game face's view of a frame; none draws no game face.
    std::function<std::shared_ptr<GameView>()> game;
    std::optional<std::string> host_message;
    ui::FrameOutput out;
    // Seconds on the rig's own clock. Each frame adds 0.05, so the first runs at 10.05 and no test
    // depends on real time.
    double time = 10.0;
    ui::Vec2 screen{800, 600};

    // The lookups dereference the accessibility update of the last frame, so the tree has to be
    // switched on before the first one.
    HubRig() { ctx.set_accessibility_active(true); }

    // Gives nullopt while `room_state` is unset. A test can still be in a room without any room
    // data by setting `in_room`, which view() reads separately.
    std::optional<HubRoom> room_view() {
        if (!room_state) return std::nullopt;
        RoomState& r = *room_state;
        return HubRoom{.name = r.name,
                       .hosts = r.hosts,
                       .admitted = r.admitted,
                       .asks_password = r.asks_password,
                       .members = r.members,
                       .local_member = r.local_member,
                       .lines = r.lines,
                       .line_counter = r.counter,
                       .games = r.games,
                       .private_view = r.private_view,
                       .last_seen_lines = r.last_seen,
                       .private_recipients = r.recipients};
    }

    // Tests read `tab`, `status`, `selected` and `settings` back after a click, so what the page
    // writes to those view fields has to land in the rig. Action names in `calls` carry their main
    // argument after a colon: hosting an unlisted game gives "host_game:unlisted", and saving with
    // an empty name gives just "save_settings:".
    HubView view() {
        return HubView{
            .panel = panel,
            .settings = settings,
            .name_focus_request = name_focus,
            .local_address = local_address,
            .tab = tab,
            .searched = searched,
            .selected_listing = selected,
            .sort_column = sort,
            .status = status,
            .listings = listings,
            .operation_pending = [this] { return pending; },
            .searching = [this] { return searching; },
            .in_room = in_room || room_state.has_value(),
            .session = session,
            .join_code = join_code,
            .create_password = create_password,
            .replay_path = replay_path,
            .servers = servers,
            .pending_servers = pending_servers,
            .lan_interface = lan_interface,
            .lan_search = lan_search,
            .room_name = room_name,
            .room_chat = room_chat,
            .room_password = room_password,
            .port = port,
            .address = address,
            .room = room_view(),
            .lan = HubLan{.games = lan_games ? &*lan_games : nullptr,
                          .status = lan_status,
                          .selection = lan_selection,
                          .nearby = nearby,
                          .nearby_error = nearby_error,
                          .presence_log = presence_log},
            .save_settings = [this] { calls.push_back("save_settings:" + settings.name); },
            .find_games = [this] { calls.push_back("find_games"); },
            .quick_join = [this] { calls.push_back("quick_join"); },
            .join_with_code = [this] { calls.push_back("join_with_code"); },
            .join_listing = [this](std::string id,
                                   bool room) { calls.push_back("join_listing:" + id + (room ? ":room" : ":game")); },
            .host_game =
                [this](bool unlisted, std::optional<std::string>) {
                    // The optional string argument is dropped, so `calls` tells listed from
                    // unlisted but not what else was passed.
                    calls.push_back(unlisted ? "host_game:unlisted" : "host_game:listed");
                    return host_message;
                },
            .check_shared_replay = [this] { calls.push_back("check_shared_replay"); },
            .create_room =
                [this] {
                    calls.push_back("create_room:" + room_name);
                    return create_room_message;
                },
            .retry_password = [this] { calls.push_back("retry_password:" + room_password); },
            .send_chat_line =
                [this](std::string_view line) {
                    calls.push_back("send_chat_line:" + std::string(line));
                    return chat_refusal;
                },
            .leave_room = [this] { calls.push_back("leave_room"); },
            .connect_to_game =
                [this](std::string_view address) {
                    calls.push_back("connect_to_game:" + std::string(address));
                    return connect_message;
                },
            .drop_lan_search =
                [this] {
                    calls.push_back("drop_lan_search");
                    // Destroys the vector that the current view's games pointer was taken from, so
                    // that pointer must not be read again after this call. The next view gets
                    // null.
                    lan_games.reset();
                },
            .save_servers = [this] { calls.push_back("save_servers"); },
            .back = [this] { calls.push_back("back"); },
            .handle_lobby_request =
                [this](const game_lobby::LobbyRequest& r) {
                    // Only the kind of request goes into `calls`, to keep its order among the
                    // other actions. The full request is in `requests`, whose indexes therefore
                    // don't match those of `calls`.
                    calls.push_back(r.leave ? "leave" : "request");
                    requests.push_back(r);
                },
            .request_cue =
                [this](std::uint8_t cue) {
                    cues.push_back(cue);
                    return true;
                },
            .mark_cue_press = [] {},
            .local_network_address = [] { return std::string("127.0.1.20"); },
            .game = game ? game() : nullptr};
    }

    // One frame of the whole page over the screen.
    void frame(std::vector<ui::Event> events = {}) {
        // Time moves before the input is built, so no two frames share a timestamp.
        time += 0.05;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {screen.x, screen.y}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            // Built inside the callback, so each run of it starts from the rig's present fields
            // and not from a view kept from an earlier frame.
            HubView v = view();
            original_multiplayer_page(v, u);
        });
    }
    // Several frames, the first with the events.
    void frames(int n, std::vector<ui::Event> events = {}) {
        // The first frame runs whatever `n` is, so 0 and 1 both give one frame. The events go to
        // that frame alone; the rest are idle.
        frame(std::move(events));
        for (int i = 1; i < n; ++i) frame();
    }

    // A control by its label, or a static text by its text.
    // A control named so before a text that reads the same (a group box's
    // caption beside a tab of its name).
    const ui::AccessNode* node(std::string_view label) const {
        const ui::AccessNode* text = nullptr;
        for (const auto& [id, n] : out.accessibility_update->nodes) {
            // A control with this label wins at once, wherever it stands in the tree. An unset
            // label matches nothing, not even an empty string.
            if (n.role != ui::Role::StaticText && n.label == label) return &n;
            // Keeps the first fallback and goes on looking, since a control may still follow.
            // Static texts and list options are matched by value too, as that is where their text
            // may be.
            if (text == nullptr && (n.label == label || ((n.role == ui::Role::StaticText || n.role == ui::Role::ListOption) &&
                                                         n.value == label)))
                text = &n;
        }
        return text;
    }
    // A text field by the text of the label that names it.
    const ui::AccessNode* field(std::string_view label) const {
        const auto& nodes = out.accessibility_update->nodes;
        for (const auto& [id, n] : nodes) {
            // Only editors count, so the label's own static text is passed over even though it
            // reads the same.
            if (n.role != ui::Role::TextField && n.role != ui::Role::PasswordInput) continue;
            for (const ui::Id l : n.labelled_by)
                for (const auto& [other, m] : nodes)
                    if (other == l && m.value == label) return &n;
        }
        return nullptr;
    }
    // Whether `text` was painted in the last frame, on one line.
    bool painted(std::string_view text) const {
        // A stack of shapes still to visit, because groups can nest. The pointers go into
        // `out.shapes`, which does not change during the walk.
        std::vector<const ui::Shape*> open;
        for (const ui::ClippedShape& c : out.shapes) open.push_back(&c.shape);
        while (!open.empty()) {
            const ui::Shape* s = open.back();
            open.pop_back();
            if (const auto* g = s->get_if<ui::Shape::Group>())
                for (const ui::Shape& inner : g->shapes) open.push_back(&inner);
            // The whole galley has to equal `text`, so part of a longer string is not found. Clip
            // rectangles are not looked at: a text scrolled out of view but still emitted counts
            // as painted.
            if (const auto* t = s->get_if<ui::Shape::Text>(); t && t->galley && t->galley->text() == text) return true;
        }
        return false;
    }
    // What the status line shows.
    std::string status_line() const {
        // The status line is recognised as the first node with a polite live setting. No such node
        // and one without a value both give an empty string.
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.live == ui::Live::Polite) return n.value.value_or("");
        return {};
    }
    // Matches labels only and takes the first hit. Unlike node(), it neither prefers controls nor
    // looks at values, so the two can settle on different nodes for one name.
    std::optional<ui::Id> node_id(std::string_view label) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label) return id;
        return std::nullopt;
    }
    // False for a missing control as well as a disabled one. A test that expects false should also
    // check node() if the control has to be there.
    bool enabled(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        return n != nullptr && !n->disabled;
    }
    ui::Pos2 centre(std::string_view label) const {
        // Fields are tried first: node() would find the static text that names the field, and the
        // click would land on the label instead of the editor.
        const ui::AccessNode* n = field(label);
        if (n == nullptr) n = node(label);
        if (n == nullptr) return {-100, -100};  // a click there reaches nothing
        // The node must have bounds. Edges of 10 and 50, for example, give a centre of 30.
        const ui::AccessBounds b = *n->bounds;
        return {static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    }
    // The move comes first so that the pointer is over the target when the button goes down. Press
    // and release share one frame.
    static std::vector<ui::Event> click(ui::Pos2 at) {
        return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
                ui::Event::button(at, ui::PointerButton::Primary, false)};
    }
    // Aims with the layout of the last frame, so run a frame after changing anything that moves
    // the control.
    void click_on(std::string_view label) { frame(click(centre(label))); }
    // Clicks the field, then sends the text in the next frame.
    void type_into(std::string_view label, std::string text, bool paste = false) {
        click_on(label);
        // The click may put the caret in the middle of existing text. End moves it behind the last
        // character, so the new text is appended.
        frame(key(ui::Key::End));
        std::vector<ui::Event> e;
        if (paste) {
            e.push_back({ui::Event::Paste{std::move(text)}});
        } else {
            e.push_back({ui::Event::Text{std::move(text)}});
        }
        frame(std::move(e));
        // An idle frame, so that `out` shows the page after the edit.
        frame();
    }
    static std::vector<ui::Event> key(ui::Key k) { return {ui::Event::key(k, true), ui::Event::key(k, false)}; }
};

}  // namespace kx::client::multiplayer_pages::testing
