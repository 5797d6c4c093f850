// The lobby service's rooms: a chat place one player hosts on a transport
// of its own, beside any game, listed at the lobby service for others to
// enter. Creating and hosting a room, entering one, its pump once a frame,
// its chat line and password retry, its listing, and the hosted game it
// carries in its list of room games.
#include <algorithm>

#include <fmt/format.h>

#include "kx/base/named_thread.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/client/network_transport/shared_transport.hpp"

namespace kx::client::desktop {

namespace network_room_detail {

using Msg = net::LobbyMessage;
using network_transport::Recipient;

// Returns a view into the caller's text, so the text must outlive the result; callers that keep it
// copy it into a string. Blank or empty input gives an empty view. For "  Bob \n", first is 2 and
// the last non-blank is at 4, so the length is 4 - 2 + 1 = 3.
std::string_view room_trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Nations 1 to 49 pass unchanged and anything else becomes 0, so 49 stays 49 while 50 gives 0.
std::uint8_t room_nation(std::uint8_t nation) { return nation >= 1 && nation <= 49 ? nation : 0; }

}  // namespace network_room_detail

// A guest may have no peer id yet, so an empty result can mean that as well as a Room holding
// neither role.
std::optional<net::PeerId> Room::own_peer() const {
    if (host) return net::kHostPeer;
    if (guest) return guest->local_peer();
    return std::nullopt;
}

// An empty result means no error so far, not that the room exists. With a relay configured,
// hosting waits for the registration, and later errors reach the player through mp.status instead
// of this return value.
std::optional<std::string> DesktopShell::create_room() {
    using namespace network_room_detail;
    MultiplayerState& mp = multiplayer;
    if (mp.room) return std::string("Leave this room before creating another.");
    const auto port = parse_host_port(mp.port_text);
    if (!port) return std::string(kPortText);
    // Keeps the sum below within 16 bits: a port of exactly 65535 - kRoomPortOffset still passes
    // and yields 65535, while one higher would wrap in the cast.
    if (*port > 65535 - kRoomPortOffset) return std::string("Choose a lower port to host a room.");
    RoomParameters params;
    params.port = static_cast<std::uint16_t>(*port + kRoomPortOffset);
    params.name = std::string(room_trim(mp.room_name_text));
    if (params.name.empty()) params.name = fmt::format("{}'s room", room_trim(mp.settings.name));
    if (mp.game_password) {
        // Trimming serves only to reject a blank password. The stored one keeps its spaces, so "
        // ab " must be typed by guests with the same spaces; enter_room and retry_password
        // likewise submit the entry untrimmed.
        if (room_trim(*mp.game_password).empty())
            return std::string("Type a password for your room, or clear Password.");
        params.password = *mp.game_password;
    }
    // The relay registration runs on a worker thread so the frame is not held up; pump_room_relay
    // picks up its outcome and calls host_room with the same parameters.
    if (!mp.servers.relay.empty()) {
        register_room_relay(std::move(params));
        return std::nullopt;
    }
    return host_room(std::move(params), std::nullopt);
}

// Parks the room's parameters beside the receiving end of a one-shot channel, then starts the
// worker with the sending end. The worker gets its own copy of the relay server and touches no
// shell state, so multiplayer stays with the calling thread.
void DesktopShell::register_room_relay(RoomParameters params) {
    MultiplayerState& mp = multiplayer;
    auto [sender, receiver] = base::one_shot<RelayOutcome>();
    mp.room_relay = RoomRelayWait{std::move(receiver), std::move(params)};
    mp.status = std::string(kContactingRelayText);
    // A worker that cannot start drops the sending end, which the pump reads as an end.
    auto shared = std::make_shared<base::OneShotSender<RelayOutcome>>(std::move(sender));
    (void)base::spawn_detached("kx-relay-registration", base::kDefaultStackBytes,
                               [shared, server = mp.servers.relay]() mutable {
                                   run_relay_registration(std::move(server), std::move(*shared));
                               });
}

void DesktopShell::pump_room_relay() {
    MultiplayerState& mp = multiplayer;
    if (!mp.room_relay) return;
    std::optional<RelayOutcome> result;
    // Never blocks: Empty means the worker is still busy and the wait stays in place for the next
    // pump. Any other state ends the wait, with or without a value in result.
    const auto state = mp.room_relay->result.try_receive(result);
    if (state == base::ReceiveState::Empty) return;
    // The parameters are moved out before the reset, which destroys the wait that holds them.
    RoomParameters params = std::move(mp.room_relay->params);
    mp.room_relay.reset();
    if (!result) return;
    if (!*result) {
        mp.status = std::move(result->error());
        return;
    }
    // Two layers are unwrapped here: the optional says that something arrived, and the inner
    // result holds either the registration or an error text, handled above.
    if (auto error = host_room(std::move(params), std::move(**result))) mp.status = std::move(*error);
}

// Builds the room in a local and moves it into mp.room only once the steps that can fail have
// succeeded. An early return therefore drops the new transport and leaves mp.room as it was. An
// empty result means the room is up.
std::optional<std::string> DesktopShell::host_room(RoomParameters params,
                                                   std::optional<network_transport::noray::NorayRegistration> relay) {
    using namespace network_room_detail;
    MultiplayerState& mp = multiplayer;
    auto hosted = host_transport(params.port, std::move(relay));
    if (!hosted) return hosted.error().to_string();
    const auto name = network_lobby::clean_name(mp.settings.name);
    if (!name) return std::string(kChooseNameText);
    Room room;
    room.transport = std::move(hosted->transport);
    // The lobby host works over the room's transport, so the transport has to be in place first.
    room.host =
        std::make_unique<network_lobby::LobbyHost>(*room.transport, *name, room_nation(mp.settings.nation), true);
    room.host->events.push_back(network_lobby::LobbyEvent{network_lobby::LobbyEvent::StateChanged{}});
    // Set before the first listing goes out, because refresh_room_listing takes the protected mark
    // from the host's settings.
    if (auto set = room.host->set_password(params.password); !set) return set.error().to_string();
    // Without a join address from the transport, the advert is given the wildcard address with the
    // room's port.
    const std::string address = hosted->join_address.value_or(fmt::format("enet://0.0.0.0:{}", params.port));
    auto advert = multiplayer::spawn_advert(mp.servers.lobby, address, false);
    room.advert_updates = std::move(advert.updates);
    room.name = params.name;
    mp.room = std::move(room);
    // Must follow the move into mp.room, since the refresh reads the room from there and returns
    // at once when there is none.
    refresh_room_listing();
    mp.status = fmt::format("You created the room {}.", mp.room->name);
    return std::nullopt;
}

// Only starts the entry: the guest's exchange with the host goes on in pump_room, which reports a
// needed password or a closed room. As in host_room, mp.room is assigned last, so a failed attempt
// leaves no half-entered room, only a status text.
void DesktopShell::enter_room(std::string_view address, std::string room_name) {
    using namespace network_room_detail;
    MultiplayerState& mp = multiplayer;
    if (mp.room) {
        mp.status = "Leave this room before entering another.";
        return;
    }
    auto connected = connect_transport(address);
    if (!connected) {
        mp.status = connected.error().to_string();
        return;
    }
    const auto name = network_lobby::clean_name(mp.settings.name);
    if (!name) {
        mp.status = std::string(kChooseNameText);
        return;
    }
    Room room;
    room.name = std::move(room_name);
    room.transport = std::move(*connected);
    room.guest = std::make_unique<network_lobby::LobbyGuest>(*room.transport, *name, room_nation(mp.settings.nation));
    // A password typed beforehand is submitted right away. A blank entry is not submitted; if the
    // room wants one, pump_room asks for it and retry_password sends it.
    if (!room_trim(mp.room_password_entry).empty()) {
        if (auto submitted = room.guest->submit_password(mp.room_password_entry); !submitted) {
            mp.status = submitted.error().to_string();
            return;
        }
    }
    mp.room = std::move(room);
    mp.status = "Entering the room…";
}

// Rebuilds the whole listing from the current room and sends it only if it differs from the last
// one, so callers may call it freely. Guests publish nothing. The member count is part of the
// comparison, so a player joining or leaving makes a new update.
void DesktopShell::refresh_room_listing() {
    using namespace network_room_detail;
    MultiplayerState& mp = multiplayer;
    if (!mp.room || !mp.room->host) return;
    Room& room = *mp.room;
    multiplayer::AdvertUpdate update;
    update.advert.name = room.name;
    update.advert.host = std::string(room_trim(mp.settings.name));
    update.advert.rules = network_lobby::kLobbyRules;
    update.advert.protocol = net::kProtocolVersion;
    update.advert.is_protected = room.host->settings.password_needed;
    update.advert.room = true;
    update.advert.players = static_cast<std::uint8_t>(room.host->members.size());
    update.advert.capacity = kRoomCapacity;
    update.open = true;
    if (room.last_published == update) return;
    // The update is sent as a copy, because the same value is then moved into last_published for
    // the next comparison.
    if (room.advert_updates) room.advert_updates->send(update);
    room.last_published = std::move(update);
}

// One pass has a fixed order: poll the transport, feed its events to the host or guest, act on the
// lobby events this produced, then carry the hosted game. A transport or handling error drops the
// room and ends the pass.
void DesktopShell::pump_room() {
    using namespace network_room_detail;
    MultiplayerState& mp = multiplayer;
    if (!mp.room) return;
    const auto fail = [&](std::string text) {
        mp.room.reset();
        mp.status = fmt::format("The room failed: {}", text);
    };
    std::vector<network_transport::PeerEvent> events;
    if (auto polled = mp.room->transport->poll(events); !polled) return fail(polled.error().to_string());
    for (const auto& event : events) {
        Room& room = *mp.room;
        auto handled = room.host ? room.host->handle_transport_event(event) : room.guest->handle_transport_event(event);
        if (!handled) return fail(handled.error().to_string());
    }
    // Taken only after the transport events are handled, so events they raise are acted on in the
    // same frame.
    auto queued = mp.room->host ? mp.room->host->take_events() : mp.room->guest->take_events();
    for (auto& event : queued) {
        using E = network_lobby::LobbyEvent;
        if (std::holds_alternative<E::MemberJoined>(event.value) ||
            std::holds_alternative<E::MemberLeft>(event.value)) {
            refresh_room_listing();
        } else if (std::holds_alternative<E::PasswordRequired>(event.value)) {
            mp.status = "This room needs a password. Type it below and click Join.";
        } else if (auto* closed = std::get_if<E::Closed>(&event.value)) {
            mp.status = fmt::format("The room closed: {}.", closed->text);
            mp.room.reset();
            // The room is gone, so the remaining events are dropped and carry_hosted_game, which
            // dereferences mp.room unchecked, must not be reached.
            return;
        }
    }
    carry_hosted_game();
}

// The public game this machine hosts, listed among the room's games.
bool DesktopShell::hosts_network_game() const {
    // session_lobby is asked whatever form the session has, so a host counts both in the lobby and
    // during a running match.
    return multiplayer.session && session_lobby(*multiplayer.session).host();
}

// Requires mp.room to be set. An empty wanted means that there is no game to list, which also
// withdraws one listed earlier, for instance after the game turned private or its session ended.
void DesktopShell::carry_hosted_game() {
    using namespace network_room_detail;
    MultiplayerState& mp = multiplayer;
    Room& room = *mp.room;
    std::optional<net::RoomGame> wanted;
    if (hosts_network_game() && mp.listing_advert && !mp.private_game && mp.address_to_share) {
        const game_lobby::GameAdvert& advert = *mp.listing_advert;
        wanted = net::RoomGame{net::kHostPeer,  advert.title,           *mp.address_to_share, advert.members,
                               advert.capacity, advert.password_needed, advert.joinable};
    }
    if (wanted == room.last_carried) return;
    if (room.host) {
        // The room's host enters its own game directly under its own peer id; a guest has to ask
        // the host with a ListGame message.
        if (auto set = room.host->set_room_game(net::kHostPeer, wanted); !set) {
            mp.status = set.error().to_string();
            return;
        }
    } else {
        // Until the host's first state has arrived the guest sends nothing; the next pump tries
        // again.
        if (!room.guest->last_state) return;
        if (wanted) wanted->owner = room.guest->local_peer().value_or(net::kHostPeer);
        if (auto sent = network_lobby::send(*room.transport, Recipient::to(net::kHostPeer), Msg{Msg::ListGame{wanted}});
            !sent) {
            mp.status = sent.error().to_string();
            return;
        }
    }
    // Reached only after success, so a failed attempt leaves the old value and is repeated by the
    // next pump.
    room.last_carried = std::move(wanted);
}

// In private mode one typed text becomes one /msg line per highlighted player. With peers 1, 2 and
// 3 highlighted, 1 being this player and 3 having left, only 2 gets a line.
std::optional<std::string> DesktopShell::send_chat_line(std::string_view text) {
    using namespace network_room_detail;
    MultiplayerState& mp = multiplayer;
    if (!mp.room) return std::string("Enter a room to chat.");
    Room& room = *mp.room;
    std::vector<std::string> lines;
    if (room.private_messages) {
        const auto own = room.own_peer();
        const std::vector<game_lobby::LobbyPlayer> members = lobby_player_rows(room.host.get(), room.guest.get());
        for (const net::PeerId peer : room.highlighted) {
            if (peer == own) continue;
            const auto member = std::ranges::find(members, peer, &game_lobby::LobbyPlayer::id);
            if (member == members.end()) continue;
            lines.push_back(fmt::format("/msg {} {}", network_chat::machine_name(member->name), text));
        }
        if (lines.empty()) return std::string("Choose who receives the private message in the player list.");
    } else {
        lines.emplace_back(text);
    }
    for (const std::string& line : lines) {
        // Stops at the first error; lines sent before it are not taken back.
        if (auto error = send_lobby_chat(room.host.get(), room.guest.get(), line)) return error;
    }
    return std::nullopt;
}

void DesktopShell::leave_room() {
    MultiplayerState& mp = multiplayer;
    if (!mp.room) return;
    // The farewell needs the transport, so it comes before the reset that destroys the room.
    network_transport::leave_lobby(*mp.room->transport);
    mp.room.reset();
    mp.status = "You left the room.";
}

// Applies to guests only. Success leaves the status alone, as the host's answer arrives later
// through pump_room.
void DesktopShell::retry_password() {
    MultiplayerState& mp = multiplayer;
    if (!mp.room || !mp.room->guest) return;
    if (auto submitted = mp.room->guest->submit_password(mp.room_password_entry); !submitted)
        mp.status = submitted.error().to_string();
}

// Expects a host or a guest, the guest being served first if both are given; with neither it does
// nothing. An empty result means no error, which includes lines that needed no sending.
std::optional<std::string> send_lobby_chat(network_lobby::LobbyHost* host, network_lobby::LobbyGuest* guest,
                                           std::string_view line) {
    using namespace network_room_detail;
    if (guest) {
        const auto cleaned = network_lobby::clean_chat(line);
        if (!cleaned) return std::string("Type a message first.");
        const auto own = guest->local_peer();
        // The machine names are refreshed before composing so that a /msg line is matched against
        // the present members.
        guest->refresh_chat_machines();
        auto composed = guest->chat.compose(*cleaned);
        if (!composed) return composed.error().to_string();
        // An empty composition leaves nothing to send. It is checked before the peer id, so such a
        // line works even while the guest has no id.
        if (!*composed) return std::nullopt;
        if (!own) return network_transport::TransportError::not_connected().to_string();
        auto bytes = net::Message{**composed}.encode();
        if (!bytes) return network_transport::LobbyError::from(bytes.error()).to_string();
        if (auto sent = guest->transport().send(Recipient::to(net::kHostPeer), false, *bytes); !sent)
            return network_transport::LobbyError::from(sent.error()).to_string();
        return std::nullopt;
    }
    if (!host) return std::nullopt;
    host->refresh_chat_machines();
    auto composed = host->chat.compose(line);
    if (!composed) return composed.error().to_string();
    if (!*composed) return std::nullopt;
    const net::ChatRequest& request = **composed;
    // A public line is queued among the host's own events under kHostPeer, ahead of the routing.
    // Other kinds of request are only routed.
    if (request.kind == net::ChatKind::Say)
        host->events.push_back(
            network_lobby::LobbyEvent{network_lobby::LobbyEvent::ChatLine{request.text, net::kHostPeer}});
    if (auto routed = host->route_chat(net::kHostPeer, request); !routed) return routed.error().to_string();
    return std::nullopt;
}

}  // namespace kx::client::desktop
