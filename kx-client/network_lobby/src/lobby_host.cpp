// The host's side of a gathering: admission, the slot table, the Setup in
// parts, chat and the games members list.
#include "kx/client/network_lobby/lobby_host.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "kx/base/sha256.hpp"
#include "kx/client/network_lan/lan.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/net/codec.hpp"

namespace kx::client::network_lobby {

using network_transport::PeerEvent;
using network_transport::Recipient;
using Msg = net::LobbyMessage;

namespace {

// Gives back a view into the caller's text, so the result is valid just as long as that text.
// Blank or empty input yields an empty view, which set_password reads as no password.
std::string_view lobby_host_trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// ASCII letters compared without case, as "/msg" looks names up.
bool lobby_host_same_name(std::string_view a, std::string_view b) {
    // Folding is one byte to one byte, so names of different length cannot match and the loop may
    // index both with i. Bytes outside A to Z compare as they are: "Bob" equals "bOB", but
    // accented letters in UTF-8 must match exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The size test comes first because the four reads after it index without a check. handle_frame
// uses the answer to tell lobby messages from session messages arriving on the same transport.
bool starts_with_lobby_magic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'K' && bytes[1] == 'X' && bytes[2] == 'L' && bytes[3] == 'B';
}

}  // namespace

// The host is a row in members from the start, under kHostPeer, without any handshake. That is why
// broadcast_state and lobby_start_blocker treat fewer than two members as nobody else being here.
LobbyHost::LobbyHost(network_transport::SessionTransport& transport, std::string host_name, std::uint8_t nation,
                     bool door_open)
    : transport_(&transport) {
    // A name that clean_name rejects falls back to "Player", and a nation outside 1 to 49 becomes
    // 0. handle_hello applies the same nation range to joiners, but refuses a bad name instead of
    // replacing it.
    const std::optional<std::string> name = clean_name(host_name);
    members.push_back(net::Member{net::kHostPeer, name.value_or("Player"),
                                  static_cast<std::uint8_t>(nation >= 1 && nation <= 49 ? nation : 0), false});
    settings.door_open = door_open;
    settings.victories_required = 2;
    chat.set_own_peer(net::kHostPeer);
    refresh_chat_machines();
}

LobbyHost::~LobbyHost() { wipe_password(); }

// After this password_ is empty, so a Challenge says no password is needed and hello_refusal skips
// the proof. Calling it with no password set does nothing.
void LobbyHost::wipe_password() {
    if (!password_) return;
    // Writes through a volatile pointer count as observable, so the optimizer may not drop them
    // even though the string is destroyed right after. A plain fill could be removed as a dead
    // store.
    volatile char* p = password_->data();
    for (std::size_t i = 0; i < password_->size(); ++i) p[i] = 0;
    password_.reset();
}

// Hands the queued events over in order and leaves the queue empty. The clear is needed because
// moving the elements out leaves hollow ones behind, which the next call would deliver again.
std::vector<LobbyEvent> LobbyHost::take_events() {
    std::vector<LobbyEvent> out(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    events.clear();
    return out;
}

// The pointer aims into the members vector, so it must not be kept across a join or a departure.
// Null means the peer is not admitted, which includes peers still in pending.
const net::Member* LobbyHost::member(net::PeerId peer) const {
    const auto it = std::ranges::find(members, peer, &net::Member::peer);
    return it == members.end() ? nullptr : &*it;
}

// An index past the end of reservations counts as unreserved, so the list may be shorter than
// slots or empty.
bool LobbyHost::reserved(std::size_t index) const {
    return index < reservations.size() && reservations[index].kind != Reservation::kNone;
}

// Builds a full snapshot, not a difference, so a receiver needs no earlier State to read it. The
// Setup itself is represented by digest and length alone; its bytes travel through
// send_setup_parts.
Msg LobbyHost::state_message() const {
    Msg::State s;
    s.revision = revision;
    s.members = members;
    s.slots = slots;
    if (stored_setup) {
        s.setup_digest = stored_setup->digest;
        s.setup_length = static_cast<std::uint32_t>(
            std::min<std::size_t>(stored_setup->bytes.size(), std::numeric_limits<std::uint32_t>::max()));
    }
    s.settings = settings;
    s.match_started = match_started;
    s.series_in_progress = series_in_progress;
    return Msg{std::move(s)};
}

// With the host alone there is nobody to tell, and that counts as success.
LobbyResult LobbyHost::broadcast_state() {
    if (members.size() < 2) return {};
    return send(*transport_, Recipient::all(), state_message());
}

// The common end of changes to what the players agreed to: members, slots or Setup. Readiness
// given for the old revision is withdrawn, and the new number lets handle_member_message drop a
// Confirm that was sent before the change arrived. Make the change first and call this after,
// since the broadcast copies the current tables.
LobbyResult LobbyHost::revise_settings() {
    ++revision;
    for (net::Member& m : members) m.confirmed = false;
    push(LobbyEvent::StateChanged{});
    return broadcast_state();
}

// The reason is sent before the disconnect, since the link is gone afterwards. If sending fails,
// the error is returned at once and neither the pending entry nor the connection is touched.
LobbyResult LobbyHost::refuse(net::PeerId peer, net::Refusal reason) {
    if (auto sent = send(*transport_, Recipient::to(peer), Msg{Msg::Refused{reason}}); !sent) return sent;
    std::erase_if(pending, [&](const PendingPeer& p) { return p.peer == peer; });
    transport_->disconnect(peer);
    return {};
}

// Gives a new member the first open, unreserved slot. A peer that already holds one gets no
// second, and when no slot is free the member stays in the lobby without a team.
void LobbyHost::seat_member(net::PeerId peer) {
    if (std::ranges::any_of(slots,
                            [&](const net::Slot& s) { return s.form == net::Slot::Form::Held && s.peer == peer; }))
        return;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].form == net::Slot::Form::Open && !reserved(i)) {
            slots[i] = net::Slot{net::Slot::Form::Held, peer};
            return;
        }
    }
}

// Moves or adds a slot for a peer and returns false if nothing changed. The caller must follow a
// true result with revise_settings, because nothing is announced here.
bool LobbyHost::take_slot(net::PeerId peer, std::size_t index) {
    if (index >= slots.size() || reserved(index) || slots[index].form != net::Slot::Form::Open) return false;
    const auto held = std::ranges::count_if(
        slots, [&](const net::Slot& s) { return s.form == net::Slot::Form::Held && s.peer == peer; });
    // At the limit, taking a slot is a move: the peer's lowest unreserved slot is opened in
    // exchange. With a limit of 1 and slot 0 held, taking slot 2 frees slot 0. With a limit of 2
    // the same request leaves the peer holding both.
    if (held >= settings.teams_per_player) {
        std::optional<std::size_t> first;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!reserved(i) && slots[i].form == net::Slot::Form::Held && slots[i].peer == peer) {
                first = i;
                break;
            }
        }
        // All the peer's slots are reserved ones, which may not be given up in exchange, so the
        // request fails with the table untouched.
        if (!first) return false;
        slots[*first] = net::Slot{};
    }
    slots[index] = net::Slot{net::Slot::Form::Held, peer};
    return true;
}

// Clears a peer from the tables that mention it, whatever stage it had reached. A second call for
// the same peer finds nothing and returns success, so a Leave followed by the transport's
// Disconnected announces one departure.
LobbyResult LobbyHost::remove_member(net::PeerId peer) {
    std::erase_if(pending, [&](const PendingPeer& p) { return p.peer == peer; });
    std::erase_if(offered_teams, [&](const auto& o) { return o.first == peer; });
    // The listing goes before the member row. set_room_game would also report an unchanged list as
    // success, but the test avoids copying and sorting the list for peers who own no game.
    if (std::ranges::any_of(room_games, [&](const net::RoomGame& g) { return g.owner == peer; })) {
        if (auto r = set_room_game(peer, std::nullopt); !r) return r;
    }
    const auto it = std::ranges::find(members, peer, &net::Member::peer);
    // A peer that never got past the handshake has no row, slot or revision to undo, so the others
    // hear nothing.
    if (it == members.end()) return {};
    members.erase(it);
    for (net::Slot& s : slots) {
        if (s.form == net::Slot::Form::Held && s.peer == peer) s = net::Slot{};
    }
    push(LobbyEvent::MemberLeft{peer});
    return revise_settings();
}

// A blank or absent text removes the password. The state is broadcast without a new revision, so
// players who are ready stay ready, and members already admitted are not asked again.
LobbyResult LobbyHost::set_password(std::optional<std::string_view> text) {
    const std::string_view trimmed = text ? lobby_host_trim(*text) : std::string_view{};
    // Checked before any wipe, so a refused text leaves the current password in force.
    if (trimmed.size() > kMaxLobbyPassword) return std::unexpected(LobbyError::message("That password is too long."));
    if (trimmed.empty()) {
        wipe_password();
    } else {
        wipe_password();
        password_ = std::string(trimmed);
    }
    // Members learn that a password is set through this flag; the text itself is not put into
    // State.
    settings.password_needed = password_.has_value();
    push(LobbyEvent::StateChanged{});
    return broadcast_state();
}

// Stores a Setup and rebuilds the slot table around it, keeping present members in their places
// where it can. The encoding comes first, so a Setup that cannot be encoded changes neither slots
// nor the stored copy. Afterwards the members get the new State and then the bytes.
LobbyResult LobbyHost::set_setup(const NetworkSetup& setup, std::span<const bool> fixed_slots, std::size_t slot_count) {
    if (match_started) return std::unexpected(LobbyError::message("The match has already started."));
    auto bytes = setup.encode();
    if (!bytes) return std::unexpected(LobbyError::message(bytes.error()));
    const net::Digest digest = base::Sha256::digest(*bytes);
    slot_count = std::min(slot_count, net::kMaxLobbySlots);

    const auto is_member = [&](net::PeerId p) { return member(p) != nullptr; };
    // Slots start open, and the first matching rule decides: a fixed flag, then a reservation,
    // then the member who held that index before. A reservation for someone who has left yields an
    // open slot, not one held by a missing peer.
    std::vector<net::Slot> rebuilt(slot_count);
    for (std::size_t i = 0; i < slot_count; ++i) {
        if (i < fixed_slots.size() && fixed_slots[i]) {
            rebuilt[i] = net::Slot{net::Slot::Form::Fixed, 0};
        } else if (reserved(i)) {
            if (is_member(reservations[i].peer)) rebuilt[i] = net::Slot{net::Slot::Form::Held, reservations[i].peer};
        } else if (i < slots.size() && slots[i].form == net::Slot::Form::Held && is_member(slots[i].peer)) {
            rebuilt[i] = slots[i];
        }
    }
    member_team_counts(rebuilt, reservations, settings.teams_per_player);
    // The host should not lose its place to a new Setup: if it holds nothing after the rebuild, it
    // gets the first open slot. When none is open, the host goes without.
    if (!std::ranges::any_of(
            rebuilt, [](const net::Slot& s) { return s.form == net::Slot::Form::Held && s.peer == net::kHostPeer; })) {
        for (net::Slot& s : rebuilt) {
            if (s.form == net::Slot::Form::Open) {
                s = net::Slot{net::Slot::Form::Held, net::kHostPeer};
                break;
            }
        }
    }
    slots = std::move(rebuilt);
    // The bytes kept here are the very ones hashed above, so the digest announced in State matches
    // what send_setup_parts later cuts up.
    stored_setup = StoredSetup{setup, std::move(*bytes), digest};
    // State goes out before the parts, so members know the digest and length the parts belong to.
    if (auto r = revise_settings(); !r) return r;
    for (const net::Member& m : members) {
        if (m.peer == net::kHostPeer) continue;
        if (auto r = send_setup_parts(m.peer); !r) return r;
    }
    return {};
}

// Resets the reservations before the rebuild, so no slot stays bound to a peer through teams
// entered for an earlier Setup.
LobbyResult LobbyHost::publish_setup(const NetworkSetup& setup, std::span<const bool> fixed_slots,
                                     std::size_t slot_count) {
    reservations.assign(slot_count, Reservation{});
    return set_setup(setup, fixed_slots, slot_count);
}

// Cuts the stored encoding into numbered parts for one peer. Each part repeats the digest and the
// total, so it can be matched to its Setup on its own. With no Setup stored there is nothing to
// send, and that is success.
LobbyResult LobbyHost::send_setup_parts(net::PeerId peer) {
    if (!stored_setup) return {};
    const std::vector<std::uint8_t>& bytes = stored_setup->bytes;
    // Division rounded up: a length of two full parts plus one byte gives 3, an exact two gives 2.
    const std::size_t count = (bytes.size() + net::kMaxSetupPartBytes - 1) / net::kMaxSetupPartBytes;
    // Index and count are 16-bit fields on the wire, so a larger count would be cut off by the
    // casts below.
    if (count >= 65536) return std::unexpected(LobbyError::from(net::Error::of(net::Error::Kind::Bounds)));
    for (std::size_t i = 0; i < count; ++i) {
        Msg::SetupPart part;
        part.setup_digest = stored_setup->digest;
        part.index = static_cast<std::uint16_t>(i);
        part.count = static_cast<std::uint16_t>(count);
        const std::size_t begin = i * net::kMaxSetupPartBytes;
        // The last part ends at the end of the bytes and may be shorter than the rest.
        const std::size_t end = std::min(bytes.size(), begin + net::kMaxSetupPartBytes);
        part.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                          bytes.begin() + static_cast<std::ptrdiff_t>(end));
        if (auto r = send(*transport_, Recipient::to(peer), Msg{std::move(part)}); !r) return r;
    }
    return {};
}

// The local event is pushed only after the send succeeded, so the host does not show a line that
// the transport refused.
LobbyResult LobbyHost::relay_chat(net::PeerId sender, std::string text) {
    if (auto r = send(*transport_, Recipient::all(), Msg{Msg::Chat{sender, text}}); !r) return r;
    push(LobbyEvent::ChatLine{std::move(text), sender});
    return {};
}

// Rebuilds the chat's view of who is present from members. Call it after members change or before
// routing; route_chat does so itself, so a stale list cannot decide who gets a line.
void LobbyHost::refresh_chat_machines() {
    std::vector<net::ChatMachine> machines;
    for (const net::Member& m : members) machines.push_back({m.peer, network_chat::machine_name(m.name)});
    // unique removes neighbours only, so the sort by peer must come first. It is stable, so of two
    // rows with the same peer the earlier one in members is kept.
    std::ranges::stable_sort(machines, {}, &net::ChatMachine::peer);
    const auto dup = std::ranges::unique(machines, {}, &net::ChatMachine::peer);
    machines.erase(dup.begin(), dup.end());
    // Private recipients who left the lobby drop out of the set.
    std::vector<net::PeerId> recipients = chat.excluded();
    std::erase_if(recipients, [&](net::PeerId p) {
        return std::ranges::find(machines, p, &net::ChatMachine::peer) == machines.end();
    });
    chat.set_excluded(std::move(recipients));
    chat.set_machines(std::move(machines));
}

// Works out who receives a request and delivers to each: the host's copy goes straight into its
// own chat, the others' over the transport. A failed send stops the loop, so recipients later in
// the list get nothing.
LobbyResult LobbyHost::route_chat(net::PeerId sender, const net::ChatRequest& request) {
    refresh_chat_machines();
    std::vector<net::PeerId> peers;
    for (const net::Member& m : members) peers.push_back(m.peer);
    auto routed = net::route(sender, request, peers);
    if (!routed) return std::unexpected(LobbyError::from(routed.error()));
    for (const net::RoutedChat& r : *routed) {
        if (r.recipient == net::kHostPeer) {
            // The chat may take a delivery without adding a line. Comparing the serial before and
            // after tells the two cases apart, so no event repeats an old line.
            const auto before = chat.serial();
            chat.receive(r.delivery);
            if (chat.serial() != before && !chat.lines().empty())
                push(LobbyEvent::ChatLine{chat.lines().back().text, std::nullopt});
            continue;
        }
        // These go out as session messages, not lobby messages, the same family that handle_frame
        // decodes when the lobby magic is absent.
        auto bytes = net::Message{r.delivery}.encode();
        if (!bytes) return std::unexpected(LobbyError::from(bytes.error()));
        if (auto sent = transport_->send(Recipient::to(r.recipient), false, *bytes); !sent)
            return std::unexpected(LobbyError::from(sent.error()));
    }
    return {};
}

// Replaces the owner's single listing, or removes it when no game is given, then sends the whole
// list if it differs from before.
LobbyResult LobbyHost::set_room_game(net::PeerId owner, std::optional<net::RoomGame> game) {
    const std::vector<net::RoomGame> before = room_games;
    std::erase_if(room_games, [&](const net::RoomGame& g) { return g.owner == owner; });
    if (game) room_games.push_back(std::move(*game));
    // Listings follow the order of members, that is, the order of joining. An owner who is not a
    // member gets the position past the end and sorts last, and so is among the first cut by the
    // size limit.
    const auto place = [&](const net::RoomGame& g) {
        const auto it = std::ranges::find(members, g.owner, &net::Member::peer);
        return static_cast<std::size_t>(it - members.begin());
    };
    std::ranges::stable_sort(room_games, {}, place);
    if (room_games.size() > net::kMaxRoomGames) room_games.resize(net::kMaxRoomGames);
    // Repeating the same listing ends here, so it causes neither an event nor traffic.
    if (room_games == before) return {};
    push(LobbyEvent::RoomGamesChanged{});
    return send(*transport_, Recipient::all(), Msg{Msg::RoomGames{room_games}});
}

// For a newcomer, who missed the earlier broadcasts. An empty list is not sent.
LobbyResult LobbyHost::send_room_games(net::PeerId peer) {
    if (room_games.empty()) return {};
    return send(*transport_, Recipient::to(peer), Msg{Msg::RoomGames{room_games}});
}

LobbyResult LobbyHost::accept_room_game(net::PeerId owner, std::optional<net::RoomGame> game) {
    if (game) {
        // The owner is overwritten with the peer the message came from, so a member cannot list or
        // replace a game under another's number.
        game->owner = owner;
        game = rooms::checked(*game);
        // A listing that fails the check is ignored and the member's previous one stays. Only a
        // request that carries no game removes it.
        if (!game) return {};
    }
    return set_room_game(owner, std::move(game));
}

// Stores the teams a member would bring, replacing its earlier offer; an empty list withdraws it.
// Nothing is merged here: the event tells the host's side that there is something new to consider.
void LobbyHost::accept_team_offer(net::PeerId peer, std::vector<std::vector<std::uint8_t>> records) {
    if (match_started) return;
    const auto well_formed = [](const std::vector<std::uint8_t>& r) {
        // The size is tested first because the next lines index up to byte 67. Byte 2 starts the
        // name, so a zero there means an unnamed team.
        if (r.size() != net::kTeamRecordBytes || r[2] == 0) return false;
        // The name must end with a zero inside bytes 2 to 67; a field without one is refused.
        return std::find(r.begin() + 2, r.begin() + 68, std::uint8_t{0}) != r.begin() + 68;
    };
    // The check covers the records beyond the limit too, so one bad record discards the entire
    // offer and the earlier offer stays in place.
    if (!std::ranges::all_of(records, well_formed)) return;
    if (records.size() > settings.teams_per_player) records.resize(settings.teams_per_player);
    std::erase_if(offered_teams, [&](const auto& o) { return o.first == peer; });
    if (!records.empty()) offered_teams.emplace_back(peer, std::move(records));
    push(LobbyEvent::OfferedTeamsChanged{peer});
}

// Opens the handshake: the peer waits in pending with a fresh nonce until handle_hello admits or
// refuses it. A repeated Connected is ignored, which keeps the nonce already sent valid.
void LobbyHost::handle_connected(net::PeerId peer) {
    if (std::ranges::any_of(pending, [&](const PendingPeer& p) { return p.peer == peer; })) return;
    PendingPeer p{peer, network_lan::random_token()};
    pending.push_back(p);
    // A shut door turns peers away while the lobby gathers. Once the match has started they still
    // get a Challenge, because lobby_start_blocker demands a shut door before the start.
    if (!settings.door_open && !match_started) {
        (void)refuse(peer, net::Refusal::Closed);
        return;
    }
    (void)send(*transport_, Recipient::to(peer), Msg{Msg::Challenge{p.nonce, password_.has_value()}});
}

// Returns the first reason to turn a peer away, or nothing if it may join. The order decides what
// the peer is told: the password comes before the name, so someone without the password does not
// learn which names are in use.
std::optional<net::Refusal> LobbyHost::hello_refusal(const PendingPeer& p, const Msg::Hello& hello,
                                                     const std::string* cleaned) const {
    if (hello.rules != rules) return net::Refusal::VersionMismatch;
    if (!settings.door_open && !match_started) return net::Refusal::Closed;
    if (members.size() >= net::kMaxLobbyMembers) return net::Refusal::Full;
    if (password_) {
        if (!hello.proof) return net::Refusal::PasswordRequired;
        // The proof is bound to the nonce of this connection, so one computed for another
        // Challenge does not match.
        const auto expected = net::password_proof(
            p.nonce, std::span(reinterpret_cast<const std::uint8_t*>(password_->data()), password_->size()));
        if (!net::proof_equal(*hello.proof, expected)) return net::Refusal::WrongPassword;
    }
    // A null pointer means clean_name rejected the name; it shares a reason with a duplicate.
    if (!cleaned) return net::Refusal::NameTaken;
    if (std::ranges::any_of(members, [&](const net::Member& m) { return lobby_host_same_name(m.name, *cleaned); }))
        return net::Refusal::NameTaken;
    return std::nullopt;
}

// Turns a pending peer into a member. A Hello from a peer that is not pending, such as a second
// one from a member, is ignored.
LobbyResult LobbyHost::handle_hello(net::PeerId peer, const Msg::Hello& hello) {
    const auto it = std::ranges::find(pending, peer, &PendingPeer::peer);
    if (it == pending.end()) return {};
    const std::optional<std::string> cleaned = clean_name(hello.name);
    if (auto reason = hello_refusal(*it, hello, cleaned ? &*cleaned : nullptr)) return refuse(peer, *reason);
    pending.erase(it);
    members.push_back(net::Member{
        peer, *cleaned, static_cast<std::uint8_t>(hello.nation >= 1 && hello.nation <= 49 ? hello.nation : 0), false});
    push(LobbyEvent::MemberJoined{peer});
    // With a start already offered, the newcomer gets State, Setup and the offer, but no slot and
    // no new revision. Raising the revision here would withdraw the readiness of the others and
    // leave the offer's revision behind the lobby's.
    if (start_offer) {
        if (auto r = broadcast_state(); !r) return r;
        if (auto r = send_setup_parts(peer); !r) return r;
        return send(*transport_, Recipient::to(peer),
                    Msg{Msg::StartOffer{start_offer->session, start_offer->revision}});
    }
    // Seated before the revision, so one broadcast carries both the new member and its slot.
    seat_member(peer);
    if (auto r = revise_settings(); !r) return r;
    if (auto r = send_room_games(peer); !r) return r;
    return send_setup_parts(peer);
}

// Applies a member's request. Requests that do not fit the current tables are dropped without an
// answer. After the match has started all of them are, Leave included, and a departure then
// arrives as the transport's Disconnected event.
LobbyResult LobbyHost::handle_member_message(net::PeerId peer, const Msg& message) {
    if (match_started) return {};
    if (const auto* take = std::get_if<Msg::TakeSlot>(&message.value)) {
        if (take_slot(peer, take->slot)) return revise_settings();
    } else if (const auto* leave = std::get_if<Msg::LeaveSlot>(&message.value)) {
        const std::size_t i = leave->slot;
        // A member may open a slot it holds itself, but not a reserved one, since that slot's team
        // belongs to it.
        if (i < slots.size() && !reserved(i) && slots[i].form == net::Slot::Form::Held && slots[i].peer == peer) {
            slots[i] = net::Slot{};
            return revise_settings();
        }
    } else if (const auto* confirm = std::get_if<Msg::Confirm>(&message.value)) {
        const net::Digest current = stored_setup ? stored_setup->digest : net::Digest{};
        // Readiness counts for exactly the state the member saw. If the host is at revision 6, a
        // Confirm for 5 is dropped, and so is one for another Setup's digest.
        if (confirm->revision != revision || confirm->setup_digest != current) return {};
        auto m = std::ranges::find(members, peer, &net::Member::peer);
        // Repeating the current value causes no broadcast. A change does not raise the revision,
        // because that would clear the readiness just given.
        if (m != members.end() && m->confirmed != confirm->confirmed) {
            m->confirmed = confirm->confirmed;
            push(LobbyEvent::StateChanged{});
            return broadcast_state();
        }
    } else if (const auto* line = std::get_if<Msg::Chat>(&message.value)) {
        // The line names its own sender, so it must agree with the peer it came from.
        if (line->sender != peer) return {};
        if (auto cleaned = clean_chat(line->line)) return relay_chat(peer, std::move(*cleaned));
    } else if (std::holds_alternative<Msg::Leave>(message.value)) {
        transport_->disconnect(peer);
        return remove_member(peer);
    } else if (const auto* offer = std::get_if<Msg::TeamOffer>(&message.value)) {
        accept_team_offer(peer, offer->teams);
    } else if (const auto* list = std::get_if<Msg::ListGame>(&message.value)) {
        return accept_room_game(peer, list->game);
    }
    return {};
}

// Entry point for received bytes. Session messages are told apart by the missing magic, and
// unreadable ones are ignored, whereas an unreadable lobby message ends the connection.
LobbyResult LobbyHost::handle_frame(net::PeerId peer, std::span<const std::uint8_t> bytes) {
    if (!starts_with_lobby_magic(bytes)) {
        auto session = net::Message::decode(bytes);
        if (!session) return {};
        if (const auto* request = std::get_if<net::ChatRequest>(&session->value)) {
            // Chat is routed for admitted members; a pending peer gets no voice. A routing failure
            // is dropped, so one bad request does not surface as a lobby error.
            if (peer != net::kHostPeer && member(peer)) (void)route_chat(peer, *request);
        }
        return {};
    }
    auto decoded = Msg::decode(bytes);
    if (!decoded) {
        // A peer with another protocol version is told why before the link closes; other decoding
        // errors close it without a word.
        if (decoded.error().kind == net::Error::Kind::Version) {
            (void)send(*transport_, Recipient::to(peer), Msg{Msg::Refused{net::Refusal::VersionMismatch}});
        }
        std::erase_if(pending, [&](const PendingPeer& p) { return p.peer == peer; });
        transport_->disconnect(peer);
        return {};
    }
    // Hello is handled before the membership test because its sender is not yet a member. Any
    // other message from a non-member is dropped.
    if (const auto* hello = std::get_if<Msg::Hello>(&decoded->value)) return handle_hello(peer, *hello);
    if (!member(peer)) return {};
    return handle_member_message(peer, *decoded);
}

LobbyResult LobbyHost::handle_transport_event(const PeerEvent& event) {
    if (const auto* c = std::get_if<PeerEvent::Connected>(&event.value)) {
        handle_connected(c->peer);
        return {};
    }
    if (const auto* m = std::get_if<PeerEvent::Message>(&event.value)) return handle_frame(m->peer, m->bytes);
    // The one alternative left after the two tests above; std::get throws if the event holds
    // anything else.
    const auto& d = std::get<PeerEvent::Disconnected>(event.value);
    return remove_member(d.peer);
}

// Returns the first obstacle to starting as text for the host, or nothing when the match may
// start. It changes nothing, so it can be asked at any time.
std::optional<std::string> lobby_start_blocker(const LobbyHost& host) {
    if (!host.stored_setup) return "Choose the teams and schemes in Setup first.";
    if (host.members.size() < 2) return "Waiting for another player to join.";
    if (std::ranges::any_of(host.slots, [](const net::Slot& s) { return s.form == net::Slot::Form::Open; }))
        return "Every human team needs a player.";
    std::vector<net::PeerId> peers;
    for (const net::Member& m : host.members) peers.push_back(m.peer);
    // Members outside split.players are not waited for, so someone without a team cannot hold up
    // the start.
    const MemberSplit split = split_members(peers, host.slots);
    for (const net::Member& m : host.members) {
        if (!m.confirmed && std::ranges::find(split.players, m.peer) != split.players.end())
            return "Waiting for " + m.name + " to be ready.";
    }
    if (host.settings.door_open) return "Close the door before starting.";
    return std::nullopt;
}

}  // namespace kx::client::network_lobby
