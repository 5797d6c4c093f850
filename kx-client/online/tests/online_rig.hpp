// An Online screen over a shell of plain fields: the view's references point
// here, the shell's actions record their calls, and each frame runs through
// the menu rig's headless context on the 640 × 480 screen at u = 10.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/base/one_shot.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/online/online_shell.hpp"

#include "menu_rig.hpp"

namespace kx::client::online::testing {

using menu::testing::click_at;

// Stands in for the running program's shell. A test sets fields, runs a frame and reads back what
// the screen changed or asked for. The views hold references to these fields and actions that
// capture this object, so the rig must stay in place while one is in use.
struct OnlineRig {
    menu::testing::MenuRig rig;
    menu::MenuUi menu{menu::FirstScreen{}};

    std::string player_name = "Ada";
    std::uint8_t connection = 1;
    std::optional<std::string> local_address;
    std::uint8_t online_tab = 0;
    bool searched = false;
    // These fields are what the screen edits directly; the view binds to them, so a change made in
    // one frame is there in the next.
    std::optional<std::size_t> selection;
    std::string status;
    std::optional<multiplayer::PendingOperation> pending;
    LobbyProblem problem{LobbyProblem::Kind::NotAsked, {}};
    std::string join_code;
    std::string direct_address;
    std::string room_name;
    std::string room_password_entry;
    std::optional<std::string> game_password;
    std::string lobby_chat;
    std::optional<std::pair<std::string, std::string>> server_drafts;
    std::string game_port = "27215";
    std::string lan_interface = "0.0.0.0";
    std::string lan_search = "255.255.255.255";
    std::string replay_path;
    std::string lobby_server = "lobby.example:9980";
    std::string relay_server = "relay.example:8890";
    // The room chat: the recipients set before each line, the lines sent,
    // and what sending answers.
    std::vector<std::pair<bool, std::vector<std::uint32_t>>> recipients;
    std::vector<std::string> sent_lines;
    std::optional<std::string> send_refusal;
    int server_saves = 0;
    // Runs after the call has been counted, so a test can let the action change the rig's fields,
    // as a real save might.
    std::function<void()> on_save_servers = [] {};
    int replay_checks = 0;
    std::function<void()> on_check_replay = [] {};
    // The landscape: a chosen data folder, the preview jobs started (their
    // senders kept for the test to answer), the received preview.
    bool data_folder = true;
    std::vector<std::pair<network_lobby::NetworkSetup, base::OneShotSender<menu::LandscapeResult>>> preview_jobs;
    // The picture travels with the digest it was made for, and received_preview hands it out only
    // when asked for that same digest.
    std::optional<std::pair<menu::SetupDigest, ui::ColorImage>> received;
    std::string option_scheme_name = "Revivo";
    std::string weapon_scheme_name = "Revivo";
    std::vector<network_discovery::LobbyListing> listings;
    // None and an empty list differ: none gives the view a null lan_games, while an empty list is
    // a search result without games.
    std::optional<std::vector<network_lan::LanListing>> lan;
    std::optional<std::string> lan_error;
    std::vector<std::string> nearby;
    std::optional<std::string> presence_error;
    std::optional<std::pair<std::string, std::optional<std::string>>> new_name;
    std::optional<OnlineRoom> room;
    // Without a phase and a face the rig stands for a shell with no session, which is when the
    // screen shows its browser.
    game_lobby::SessionPhase phase = game_lobby::SessionPhase::None;
    std::optional<LobbyFace> face;
    std::string probed = "127.0.0.5";

    // What the actions were asked.
    int searches = 0;
    int quick_joins = 0;
    int code_joins = 0;
    int saves = 0;
    int lan_restarts = 0;
    int probes = 0;
    int room_leaves = 0;
    int password_retries = 0;
    std::vector<std::pair<std::string, bool>> listing_joins;
    std::vector<std::string> connects;
    std::vector<std::string> submitted_passwords;
    std::vector<game_lobby::LobbyRequest> requests;
    // One entry for each host_game call, holding what was asked at that moment.
    struct Host {
        bool unlisted = false;
        std::optional<std::string> name;
        std::optional<std::string> password;  // the create-game password while hosting
    };
    std::vector<Host> hosts;
    std::vector<std::string> room_passwords;  // the room password entry while creating
    // What hosting or creating a room does (a refusal's text, or none).
    std::function<std::optional<std::string>()> on_host = [] { return std::nullopt; };
    std::function<std::optional<std::string>()> on_create_room = [] { return std::nullopt; };
    // This and the other refusals below are the texts their actions answer with; none means the
    // action went through.
    std::optional<std::string> connect_refusal;
    // The lobby page's operations: what they were asked and what they answer.
    std::optional<game_lobby::RoomSettings> settings_draft;
    std::optional<lobby::HostedSettings> hosted;
    std::vector<bool> doors;
    std::vector<std::vector<std::size_t>> offers;
    int applies = 0;
    int watches = 0;
    int replay_saves = 0;
    int play_setups = 0;
    std::optional<std::string> door_refusal;
    std::optional<std::string> apply_refusal;
    std::optional<std::string> offer_refusal;
    std::optional<std::string> watch_refusal;

    // A search in flight, as the shell's find_games leaves it.
    void start_search() {
        // Only the receiving half is kept. The sender ends with this function, so a test that
        // wants to answer the search has to build the pending operation itself and hold on to the
        // sender.
        auto [tx, rx] = base::one_shot<multiplayer::SearchResult>();
        pending = multiplayer::PendingOperation{multiplayer::PendingOperation::Search{std::move(rx)}};
    }
    // A join or relay registration in flight.
    void start_join() {
        // Kept like a search: the receiver goes into pending and the sender ends here.
        auto [tx, rx] = base::one_shot<multiplayer::JoinResult>();
        pending = multiplayer::PendingOperation{multiplayer::PendingOperation::Join{std::move(rx), false, {}}};
    }

    // Ties each part of the shell to a field of the rig. The actions do no real work: they note
    // their arguments or raise a counter, then give the answer the test has set. Called once per
    // frame, so the next frame sees fields that were changed in between.
    OnlineShell view() {
        return OnlineShell{
            .menu = menu,
            .player_name = player_name,
            .connection = connection,
            .local_address = local_address,
            .online_tab = online_tab,
            .searched = searched,
            .listing_selection = selection,
            .status = status,
            .pending = pending,
            .lobby_problem = problem,
            .join_code = join_code,
            .direct_address = direct_address,
            .room_name = room_name,
            .room_password_entry = room_password_entry,
            .game_password = game_password,
            .lobby_chat_line = lobby_chat,
            .server_drafts = server_drafts,
            .game_port = game_port,
            .lan_interface = lan_interface,
            .lan_search = lan_search,
            .replay_path = replay_path,
            .lobby_server = lobby_server,
            .relay_server = relay_server,
            .listings = listings,
            .lan_games = lan ? &*lan : nullptr,
            .lan_error = &lan_error,
            .restart_lan_search =
                [this] {
                    ++lan_restarts;
                    // Forgets the old result, so the next view has no list until the test sets one
                    // again.
                    lan.reset();
                },
            .nearby = nearby,
            .presence_error = presence_error,
            .new_name_request = new_name,
            .room = [this] { return room; },
            .session_phase = [this] { return phase; },
            .lobby_face = [this] { return face; },
            .find_games =
                [this] {
                    ++searches;
                    // The old status goes before the new search is pending, so that a message from
                    // an earlier attempt does not stand beside it.
                    status.clear();
                    start_search();
                },
            .quick_join = [this] { ++quick_joins; },
            .join_listing = [this](std::string id,
                                   bool is_room) { listing_joins.emplace_back(std::move(id), is_room); },
            .join_with_code = [this] { ++code_joins; },
            .save_multiplayer_settings = [this] { ++saves; },
            .connect_to_game =
                [this](std::string_view address) {
                    // The address is copied into a string because the view passed in need not
                    // outlive the call.
                    connects.emplace_back(address);
                    return connect_refusal;
                },
            .host_game =
                [this](bool unlisted, std::optional<std::string> name) {
                    // Noted before on_host runs, so a refused attempt is listed too. The password
                    // is copied now, because the field may change once hosting has been answered.
                    hosts.push_back({unlisted, std::move(name), game_password});
                    return on_host();
                },
            .create_room =
                [this] {
                    // Takes the entry as it stands at the call, before on_create_room can change
                    // or clear it.
                    room_passwords.push_back(room_password_entry);
                    return on_create_room();
                },
            .retry_password = [this]() -> std::optional<std::string> {
                ++password_retries;
                return std::nullopt;
            },
            .submit_game_password = [this](std::string_view password) -> std::optional<std::string> {
                submitted_passwords.emplace_back(password);
                return std::nullopt;
            },
            .handle_lobby_request = [this](const game_lobby::LobbyRequest& r) { requests.push_back(r); },
            .leave_room_transport =
                [this] {
                    // The answer tells whether there was a room to leave. Without one nothing is
                    // counted, so room_leaves grows only when a room is really left.
                    if (!room) return false;
                    room.reset();
                    ++room_leaves;
                    return true;
                },
            .set_room_recipients = [this](bool is_private,
                                          std::vector<std::uint32_t> ids) { recipients.emplace_back(is_private, ids); },
            .send_chat_line = [this](std::string_view text) -> std::optional<std::string> {
                // A refused line is not added to sent_lines, unlike the hosting and connecting
                // attempts, which are recorded even when refused.
                if (send_refusal) return send_refusal;
                sent_lines.emplace_back(text);
                return std::nullopt;
            },
            .save_servers =
                [this] {
                    ++server_saves;
                    on_save_servers();
                },
            .check_shared_replay =
                [this] {
                    ++replay_checks;
                    on_check_replay();
                },
            .data_folder = data_folder,
            .preview_job =
                [this](network_lobby::NetworkSetup setup, base::OneShotSender<menu::LandscapeResult> out) {
                    // The sender is moved into the list instead of starting any thread, so the
                    // test decides when the worker finishes. Sending answers it; removing the
                    // entry ends it without a word.
                    preview_jobs.emplace_back(std::move(setup), std::move(out));
                },
            .received_preview = [this](const menu::SetupDigest& d) -> std::shared_ptr<const ui::ColorImage> {
                // Each call makes a new shared copy of the picture. Any other digest gets null,
                // which the panel takes as not received yet.
                if (received && received->first == d) return std::make_shared<const ui::ColorImage>(received->second);
                return nullptr;
            },
            .option_scheme_name = option_scheme_name,
            .weapon_scheme_name = weapon_scheme_name,
            .probe_address =
                [this] {
                    ++probes;
                    return probed;
                },
            .settings_draft = settings_draft,
            .hosted_settings = [this] { return hosted; },
            .set_door =
                [this](bool open) {
                    // The wish is noted before the refusal is returned, so a test can check both
                    // what was asked and how the screen took the answer. The settings, team offers
                    // and watching below work the same way.
                    doors.push_back(open);
                    return door_refusal;
                },
            .apply_room_settings =
                [this] {
                    ++applies;
                    return apply_refusal;
                },
            .offer_teams =
                [this](std::vector<std::size_t> indices) {
                    offers.push_back(std::move(indices));
                    return offer_refusal;
                },
            .watch_game =
                [this] {
                    ++watches;
                    return watch_refusal;
                },
            .save_shared_replay = [this] { ++replay_saves; },
            .open_play_setup = [this] { ++play_setups; },
        };
    }

    // One frame of the screen at `at` seconds.
    ui::FrameOutput frame(double at, std::vector<ui::Event> events = {}) {
        // The rig's time and the animation clock move together, so a test controls waiting and
        // fading by the times it passes and never has to sleep.
        rig.time = at;
        rig.animations.clock = at;
        return rig.run(
            [&](menu::MenuFrame& f) {
                // Set inside the frame and before the screen is drawn, so the back press is
                // already there when the screen looks for it.
                if (back_press) f.focus.back = true;
                OnlineShell v = view();
                draw_online_screen(v, f, ui::testing::kScreen);
                // Copied out because the frame object is gone once run returns.
                last_prompts = f.prompts;
            },
            std::move(events));
    }
    std::vector<menu::Prompt> last_prompts;
    bool back_press = false;  // Escape or the pad's back in every frame while set

    // The centre of a widget the last frame registered for focus.
    std::optional<ui::Pos2> centre(ui::Id id) const {
        // Only widgets registered for focus are found. None therefore also means that a widget was
        // not drawn or cannot be focused, which tests use to check its absence.
        for (const auto& e : rig.focus.list)
            if (e.id == id) return e.rect.center();
        return std::nullopt;
    }
    std::optional<ui::Pos2> centre(std::string_view key) const { return centre(ui::Id::make(key)); }
    // A frame at `at`, then a click on the widget in the next one.
    ui::FrameOutput click(std::string_view key, double at) { return click(ui::Id::make(key), at); }
    // Takes two frames: the first finds where the widget is now, and the second, 0.01 s later,
    // carries the click. If the widget is missing, the failure is noted and the second frame runs
    // without events, so the test goes on.
    ui::FrameOutput click(ui::Id id, double at) {
        frame(at);
        const auto c = centre(id);
        EXPECT_TRUE(c.has_value());
        return frame(at + 0.01, c ? click_at(*c) : std::vector<ui::Event>{});
    }
    bool cue(std::uint8_t code) const { return std::ranges::find(rig.cues, code) != rig.cues.end(); }
    // An empty title means there is no notice, so a test can compare the text without checking for
    // one first.
    std::string notice_title() const { return rig.notice ? rig.notice->title : std::string(); }
    std::string notice_detail() const { return rig.notice ? rig.notice->detail : std::string(); }
    bool player_card_asked() const {
        // Looks for an equal request anywhere in the menu's list, so other requests around it do
        // not matter.
        return std::ranges::find(menu.requests, menu::Request::open_overlay(menu::MenuOverlay::PlayerCard)) !=
               menu.requests.end();
    }
};

// Rules and protocol come from the discovery code's own constants, so the listing keeps matching
// when those change. With 1 player of 4 there is room to join.
inline network_discovery::LobbyListing listed_game(std::string id, std::string name) {
    network_discovery::LobbyListing l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.rules = network_discovery::kListingRules;
    l.protocol = network_discovery::kListingProtocol;
    l.players = 1;
    l.capacity = 4;
    return l;
}

// Compares whole texts, not parts: "On" is not found in "Online", and a row painted as "Quick ›"
// has to be asked for with its arrow.
inline bool painted(const ui::FrameOutput& out, std::string_view text) {
    for (const auto& t : menu::testing::texts_of(out))
        if (t.text == text) return true;
    return false;
}

}  // namespace kx::client::online::testing
