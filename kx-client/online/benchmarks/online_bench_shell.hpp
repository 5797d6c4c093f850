// The Online screen's view of a shell for its benchmarks: every field held
// here, no action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/online/online_shell.hpp"

namespace online_bench {

using namespace kx;

// The shell fields the Online screen's pages read, none of their actions.
struct BenchShell {
    client::menu::MenuUi menu{client::menu::FirstScreen{}};
    // Shared by ten fields of the view, among them the status, the join code, the chat line and
    // the LAN search, so text put here shows up in all of them at the next view(). It starts
    // empty.
    std::string text;
    std::uint8_t byte = 1;
    std::uint8_t tab = 0;
    bool flag = true;
    // Feeds both the local address and the game password; left empty, it gives the page neither.
    std::optional<std::string> optional_text;
    std::optional<std::size_t> selection;
    std::optional<client::multiplayer::PendingOperation> pending;
    std::optional<std::pair<std::string, std::string>> drafts;
    // Two levels of absence: the outer optional empty means no new-name request, while a request
    // may still lack its second string.
    std::optional<std::pair<std::string, std::optional<std::string>>> new_name;
    // Stays empty, and view() pairs it with null lan_games and lan_error, so no listed game adds
    // to the measured work.
    std::vector<client::network_discovery::LobbyListing> listings;
    std::string name = "Ada";
    // No settings draft is under way, and hosted_settings is value-initialised beside it.
    std::optional<client::game_lobby::RoomSettings> draft;

    // The lobby benchmark calls this inside its frame body, so building the view is part of each
    // measured iteration; the option-row anchor builds none.
    client::online::OnlineShell view() {
        // Designated initialisers must follow the declaration order of OnlineShell, so a new field
        // goes in at its matching place. The entries given as {} are value-initialised, and the
        // returned object is built directly in the caller's variable.
        return client::online::OnlineShell{
            .menu = menu,
            .player_name = name,
            .connection = byte,
            .local_address = optional_text,
            .online_tab = tab,
            .searched = flag,
            .listing_selection = selection,
            .status = text,
            .pending = pending,
            .lobby_problem = {client::online::LobbyProblem::Kind::None, {}},
            .join_code = text,
            .direct_address = text,
            .room_name = text,
            .room_password_entry = text,
            .game_password = optional_text,
            .lobby_chat_line = text,
            .server_drafts = drafts,
            .game_port = text,
            .lan_interface = text,
            .lan_search = text,
            .replay_path = text,
            .lobby_server = {},
            .relay_server = {},
            .listings = listings,
            .lan_games = nullptr,
            .lan_error = nullptr,
            .restart_lan_search = {},
            .nearby = {},
            .presence_error = {},
            .new_name_request = new_name,
            .room = {},
            .session_phase = {},
            .lobby_face = {},
            .find_games = {},
            .quick_join = {},
            .join_listing = {},
            .join_with_code = {},
            .save_multiplayer_settings = {},
            .connect_to_game = {},
            .host_game = {},
            .create_room = {},
            .retry_password = {},
            .submit_game_password = {},
            .handle_lobby_request = {},
            .leave_room_transport = {},
            .set_room_recipients = {},
            .send_chat_line = {},
            .save_servers = {},
            .check_shared_replay = {},
            .data_folder = false,
            .preview_job = {},
            .received_preview = {},
            .option_scheme_name = {},
            .weapon_scheme_name = {},
            .probe_address = {},
            .settings_draft = draft,
            .hosted_settings = {},
            .set_door = {},
            .apply_room_settings = {},
            .offer_teams = {},
            .watch_game = {},
            .save_shared_replay = {},
            .open_play_setup = {},
        };
    }
};

}  // namespace online_bench
