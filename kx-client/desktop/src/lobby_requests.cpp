// What the game lobby pages ask of the shell: the host's Apply of the edited
// room settings, and the one request a page hands back each frame (take or
// leave a team slot, dismiss a player, confirm, chat, start, leave), carried
// out as host or as guest with its outcome on the status line.
#include <algorithm>

#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_lobby/lobby.hpp"

namespace kx::client::desktop {

namespace lobby_requests_detail {

using Msg = net::LobbyMessage;
using network_lobby::LobbyEvent;
using network_transport::Recipient;

// The upper bounds for the edited settings; the lower bound is 1 for both and is written out where
// they are checked.
constexpr std::uint8_t kMaxTeamsPerPlayer = 5;
constexpr std::uint8_t kMaxVictories = 9;

// Null when there is no session or when the session holds something other than a game lobby, so
// callers need one test for both.
GameLobby* open_lobby(MultiplayerState& mp) { return mp.session ? std::get_if<GameLobby>(&*mp.session) : nullptr; }

// An index past the reservations counts as not reserved rather than as an error. It says nothing
// about whether the slot exists, so callers check the index against the slots themselves.
bool reserved_slot(const network_lobby::LobbyHost& host, std::size_t index) {
    return index < host.reservations.size() && host.reservations[index].kind == network_lobby::Reservation::kEntered;
}

// The members the lobby page lists and this machine's own peer; none while
// a joiner has no lobby state yet.
struct LobbyMembers {
    // Borrowed from the host's list or from the guest's last state, not copied. It must not be
    // kept once the session can change or end.
    const std::vector<net::Member>* members = nullptr;
    std::optional<net::PeerId> own;
};
std::optional<LobbyMembers> lobby_members(const MultiplayerState& mp) {
    if (!mp.session) return std::nullopt;
    const GameLobby& lobby = session_lobby(*mp.session);
    if (const auto* host = lobby.host()) return LobbyMembers{&host->members, net::kHostPeer};
    const auto* guest = lobby.guest();
    if (!guest || !guest->last_state) return std::nullopt;
    return LobbyMembers{&guest->last_state->members, guest->local_peer()};
}

// Turns a result into the form used throughout here: empty means success, a text is the reason for
// failure.
std::optional<std::string> error_text(const network_lobby::LobbyResult& result) {
    if (result) return std::nullopt;
    return result.error().to_string();
}

}  // namespace lobby_requests_detail

// The hosted game's series plays to the Play setup's wins, which the host
// may change there while the lobby waits; a series under way keeps its goal.
void DesktopShell::follow_setup_wins() {
    using namespace lobby_requests_detail;
    MultiplayerState& mp = multiplayer;
    GameLobby* lobby = open_lobby(mp);
    network_lobby::LobbyHost* host = lobby ? lobby->host() : nullptr;
    if (!host || host->match_started) return;
    // A reference into the Play setup, so the assignment below puts the old number back in front
    // of the user.
    std::uint8_t& wins = frontend.setup.victories_required;
    if (wins == host->settings.victories_required) return;
    // A change that cannot be taken is undone in the setup. With the host at 3 wins, an entry of
    // 10 exceeds the limit of 9 and returns to 3 without a message; during a series the status
    // line explains the refusal.
    if (host->series_in_progress || wins < 1 || wins > kMaxVictories) {
        if (host->series_in_progress) mp.status = "Victories required stays fixed until a team wins the series.";
        wins = host->settings.victories_required;
        return;
    }
    host->settings.victories_required = wins;
    if (auto error = error_text(host->revise_settings())) mp.status = std::move(*error);
    listing_advert();
}

// Returns the text to show when something is refused, and nothing on success. The steps run in a
// fixed order: setup, teams per player, victories, password and name, then the entered teams.
std::optional<std::string> DesktopShell::apply_room_settings() {
    using namespace lobby_requests_detail;
    MultiplayerState& mp = multiplayer;
    GameLobby* lobby = open_lobby(mp);
    network_lobby::LobbyHost* host = lobby ? lobby->host() : nullptr;
    if (!host) return std::string("Only the host can apply settings.");

    const game_lobby::TerrainOffer offer = terrain_offer();
    // The setup is rebuilt and published only when the terrain offer differs from the one last
    // applied, or when none has been applied yet. Changing just a password or a name does not
    // publish it again.
    if (!mp.terrain_offer || *mp.terrain_offer != offer) {
        auto rebuilt = prepare_host_setup();
        if (!rebuilt) return std::move(rebuilt.error());
        const std::size_t count = rebuilt->fixed_slots.size();
        // The publishing call takes a span, which needs plain bools lying side by side, so the
        // flags are copied into an array that lives until the call returns.
        const auto flags = std::make_unique<bool[]>(count);
        std::ranges::copy(rebuilt->fixed_slots, flags.get());
        if (auto error =
                error_text(host->publish_setup(rebuilt->setup, std::span<const bool>(flags.get(), count), count)))
            return error;
        // Stored only after publishing succeeded, so the shell's copy does not run ahead of what
        // the lobby was given.
        mp.host_setup = std::move(rebuilt->setup);
        mp.host_fixed_slots = std::move(rebuilt->fixed_slots);
    }
    if (mp.room_settings_draft) {
        const game_lobby::RoomSettings& draft = *mp.room_settings_draft;
        if (draft.teams_per_player < 1 || draft.teams_per_player > kMaxTeamsPerPlayer)
            return fmt::format("Teams per player must be 1 to {}.", kMaxTeamsPerPlayer);
        if (draft.teams_per_player != host->settings.teams_per_player) {
            const std::uint8_t limit = draft.teams_per_player;
            host->settings.teams_per_player = limit;
            // Lowering the limit trims what members had offered. Going from 3 to 2, a member with
            // three teams loses the last one and an event reports it, while a member with two or
            // fewer is passed over without an event.
            for (auto& [peer, teams] : host->offered_teams) {
                if (teams.size() <= limit) continue;
                teams.resize(limit);
                host->events.push_back(LobbyEvent{LobbyEvent::OfferedTeamsChanged{peer}});
            }
            // The counts are worked out with the new limit before the settings are revised, so the
            // revision goes out with slots that already reflect it.
            network_lobby::member_team_counts(host->slots, host->reservations, limit);
            if (auto error = error_text(host->revise_settings())) return error;
        }
        if (draft.victories_required < 1 || draft.victories_required > kMaxVictories)
            return fmt::format("Victories required must be {} to {}.", 1, kMaxVictories);
        // Only a changed number meets the match and series checks. An unchanged one passes, so the
        // other settings can still be applied while a series is under way.
        if (draft.victories_required != host->settings.victories_required) {
            if (host->match_started) return std::string("The match has already started.");
            if (host->series_in_progress)
                return std::string("Victories required stays fixed until a team wins the series.");
            host->settings.victories_required = draft.victories_required;
            // The Play setup has to follow. Left at the old number, it would look to
            // follow_setup_wins like a fresh change by the host and would undo this one.
            frontend.setup.victories_required = draft.victories_required;
            if (auto error = error_text(host->revise_settings())) return error;
        }
        if (auto error = error_text(host->set_password(draft.password))) return error;
        host->game_name = draft.game_name;
        mp.team_count = draft.teams_allowed;
    }
    // Recorded only here, after the steps above succeeded. An Apply that stopped earlier keeps the
    // old offer, so the next attempt compares against that and publishes again if it still
    // differs.
    mp.terrain_offer = offer;
    mp.room_settings_draft.reset();
    if (auto error = apply_entered_teams()) return error;
    listing_advert();
    mp.status = "Settings applied. Every player confirms them again.";
    return std::nullopt;
}

namespace lobby_requests_detail {

// The host's own steps of a request, in order; the last error counts.
void host_steps(network_lobby::LobbyHost& host, const game_lobby::LobbyRequest& request,
                std::span<const std::string> chat_lines, std::optional<std::string>& error) {
    // Passing an empty value changes nothing, so a later step that succeeds does not hide the
    // error of an earlier one. A later error does replace it.
    const auto fail = [&](std::optional<std::string> text) {
        if (text) error = std::move(text);
    };
    if (request.dismiss) {
        const net::PeerId peer = *request.dismiss;
        // The host cannot dismiss itself, and a peer that has already gone is answered with the
        // same text.
        if (peer == net::kHostPeer || !host.member(peer)) {
            fail("Choose a joined player first.");
        } else {
            // The refusal is sent while the peer is still a member; removal comes second. Both
            // results are reported, so a failed refusal does not stop the removal.
            fail(error_text(host.refuse(peer, net::Refusal::Removed)));
            fail(error_text(host.remove_member(peer)));
        }
    }
    if (request.take_slot) {
        const std::size_t index = *request.take_slot;
        // Tested before the general check so that a slot entered by a player gets its own
        // explanation instead of the plain "not available".
        if (reserved_slot(host, index)) {
            fail("That team belongs to the player who entered it.");
        } else if (index >= host.slots.size() || host.slots[index].form != net::Slot::Form::Open) {
            fail("That team is not available.");
        } else {
            // Counts all the slots the host holds, reserved ones included, since those use up the
            // allowance too.
            const auto held = std::ranges::count_if(host.slots, [](const net::Slot& s) {
                return s.form == net::Slot::Form::Held && s.peer == net::kHostPeer;
            });
            bool room = held < host.settings.teams_per_player;
            // At the limit the host trades instead of being refused: its first held slot that is
            // not reserved is reset. With a limit of 1 and slot 0 held, taking slot 2 resets slot
            // 0 and then holds slot 2. If all its slots are reserved, nothing is freed and the
            // request fails.
            for (std::size_t i = 0; !room && i < host.slots.size(); ++i) {
                net::Slot& slot = host.slots[i];
                if (slot.form == net::Slot::Form::Held && slot.peer == net::kHostPeer && !reserved_slot(host, i)) {
                    slot = net::Slot{};
                    room = true;
                }
            }
            if (!room) {
                fail("You already play as many teams as the game allows.");
            } else {
                host.slots[index] = net::Slot{net::Slot::Form::Held, net::kHostPeer};
                fail(error_text(host.revise_settings()));
            }
        }
    }
    if (request.give_up_slot) {
        const std::size_t index = *request.give_up_slot;
        // The bounds test comes first, since the index is taken from the request as it is. A slot
        // held by another peer gets the same answer as one that does not exist.
        if (index < host.slots.size() && host.slots[index].form == net::Slot::Form::Held &&
            host.slots[index].peer == net::kHostPeer) {
            host.slots[index] = net::Slot{};
            fail(error_text(host.revise_settings()));
        } else {
            fail("You do not control that team.");
        }
    }
    if (request.ready) {
        // Relies on the member list having the host's own entry at the front, so the list must not
        // be empty or reordered.
        host.members.front().confirmed = *request.ready;
        host.events.push_back(LobbyEvent{LobbyEvent::StateChanged{}});
        // A host alone in the lobby has nobody to send the state to, so the broadcast waits for a
        // second member. The event is raised either way.
        if (host.members.size() >= 2) fail(error_text(host.broadcast_state()));
    }
    for (const std::string& line : chat_lines) fail(send_lobby_chat(&host, nullptr, line));
}

// A joiner's steps: each asks the host, once the lobby's first state is here.
void guest_steps(network_lobby::LobbyGuest& guest, const game_lobby::LobbyRequest& request,
                 std::span<const std::string> chat_lines, std::optional<std::string>& error) {
    const auto fail = [&](std::optional<std::string> text) {
        if (text) error = std::move(text);
    };
    const auto to_host = [&](Msg message) {
        if (!guest.last_state) return fail("Still joining the game.");
        fail(error_text(network_lobby::send(guest.transport(), Recipient::to(net::kHostPeer), message)));
    };
    if (request.take_slot) to_host(Msg{Msg::TakeSlot{static_cast<std::uint8_t>(*request.take_slot)}});
    if (request.give_up_slot) to_host(Msg{Msg::LeaveSlot{static_cast<std::uint8_t>(*request.give_up_slot)}});
    if (request.ready) {
        if (!guest.last_state) {
            // The setup is needed only to confirm. Withdrawing a confirmation is allowed while it
            // is still on its way.
            fail("Still joining the game.");
        } else if (*request.ready && !guest.received_setup) {
            fail("Still receiving the host's Setup.");
        } else {
            // The revision and digest of the last state travel with the answer, so the host can
            // tell which settings the player agreed to.
            to_host(Msg{Msg::Confirm{guest.last_state->revision, guest.last_state->setup_digest, *request.ready}});
        }
    }
    for (const std::string& line : chat_lines) {
        if (!guest.last_state) {
            fail("Still joining the game.");
            continue;
        }
        fail(send_lobby_chat(nullptr, &guest, line));
    }
}

}  // namespace lobby_requests_detail

void DesktopShell::handle_lobby_request(const game_lobby::LobbyRequest& request) {
    using namespace lobby_requests_detail;
    MultiplayerState& mp = multiplayer;
    std::vector<std::string> lines;
    if (request.send_chat) {
        // The private tab sends one addressed line for each recipient. With peers 2, 5 and 7
        // chosen, own peer 2, and 7 no longer in the list, only a line for 5 remains.
        if (mp.between_rounds && mp.between_rounds->private_tab) {
            const auto view = lobby_members(mp);
            if (!view) {
                mp.status = "Open the lobby to chat.";
                return;
            }
            for (const net::PeerId peer : mp.between_rounds->private_recipients) {
                if (peer == view->own) continue;
                const auto member = std::ranges::find(*view->members, peer, &net::Member::peer);
                if (member == view->members->end()) continue;
                lines.push_back(
                    fmt::format("/msg {} {}", network_chat::machine_name(member->name), mp.lobby_chat_draft));
            }
            // Reached when nobody was chosen, or when all those chosen were skipped. The draft is
            // kept, so the text can be sent once a recipient is picked.
            if (lines.empty()) {
                mp.status = "Choose who receives the private message in the player list.";
                return;
            }
        } else {
            lines.push_back(mp.lobby_chat_draft);
        }
    }
    if (!mp.session) return;
    GameLobby& lobby = session_lobby(*mp.session);
    std::optional<std::string> error;
    if (auto* host = lobby.host()) {
        host_steps(*host, request, lines, error);
    } else if (auto* guest = lobby.guest()) {
        guest_steps(*guest, request, lines, error);
    }
    // The draft is cleared only when the whole request went through. An error from another step of
    // the same request also keeps it, and the text can be sent again.
    if (error) {
        mp.status = std::move(*error);
    } else if (request.send_chat) {
        mp.lobby_chat_draft.clear();
    }
    // Start comes after the steps above, so a slot taken or a confirmation given in the same
    // request already counts. A failure to start replaces the earlier status.
    if (request.start) {
        if (auto error = start_network_match()) mp.status = std::move(*error);
    }
    // Leaving is last because it ends the session that the steps above work on. The status is set
    // afterwards, so this message is the one that remains.
    if (request.leave) {
        leave_network_session();
        mp.status = "You left the game.";
    }
}

}  // namespace kx::client::desktop
