// A joiner's side of a gathering: the hello, the host's state, the Setup
// reassembled from its parts, chat and the games the room lists.
#include "kx/client/network_lobby/lobby_guest.hpp"

#include <algorithm>
#include <utility>

#include "kx/base/sha256.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/net/codec.hpp"

namespace kx::client::network_lobby {

using network_transport::DisconnectReason;
using network_transport::PeerEvent;
using network_transport::Recipient;
using Msg = net::LobbyMessage;

namespace {

// Drives a joiner from the host's challenge to a standing start offer. Transport events come in at
// handle_transport_event, which sorts them into disconnects, session chat and lobby messages; the
// lobby messages update the public state and queue events that the owner collects with
// take_events. The hello waits for the challenge and, where one is needed, for the password,
// whichever comes last. The host's latest state decides which Setup parts and which start offer
// are accepted, so both are ignored until a state has arrived.
std::string_view lobby_guest_trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// Tells lobby messages from session messages, which arrive over the same transport. The size test
// comes first so that short messages are not read past their end.
bool lobby_guest_magic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'K' && bytes[1] == 'X' && bytes[2] == 'L' && bytes[3] == 'B';
}

std::string closed_text(const std::optional<net::Refusal>& refusal, const DisconnectReason& reason) {
    // A refusal received earlier wins over the transport's reason, because it says why the host
    // closed the connection.
    if (refusal) return std::string(net::to_string(*refusal));
    switch (reason.kind) {
        case DisconnectReason::Kind::Left: return "the other player left";
        case DisconnectReason::Kind::TimedOut: return "the connection timed out";
        case DisconnectReason::Kind::LocalClose: return "you left the session";
        case DisconnectReason::Kind::Refused: return "the connection was refused: " + reason.text;
    }
    return "the other player left";
}

}  // namespace

// Only the transport's address is kept, so the transport must outlive the guest.
LobbyGuest::LobbyGuest(network_transport::SessionTransport& transport, std::string name, std::uint8_t nation_)
    : player_name(std::move(name)), nation(nation_), transport_(&transport) {}

LobbyGuest::~LobbyGuest() {
    if (password_) {
        // Writing through a volatile pointer keeps the compiler from dropping the zeroing as a
        // store nobody reads.
        volatile char* p = password_->data();
        for (std::size_t i = 0; i < password_->size(); ++i) p[i] = 0;
    }
}

std::vector<LobbyEvent> LobbyGuest::take_events() {
    std::vector<LobbyEvent> out(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    // Moving leaves the emptied elements in place, so they must be cleared or the next call would
    // return them again.
    events.clear();
    return out;
}

LobbyResult LobbyGuest::submit_password(std::string_view typed) {
    const std::string_view trimmed = lobby_guest_trim(typed);
    // Blank input is turned down before anything changes, so a password given earlier stays in
    // place.
    if (trimmed.empty()) return std::unexpected(LobbyError::message("Type the game's password."));
    if (password_) std::ranges::fill(*password_, '\0');
    password_ = std::string(trimmed);
    return send_hello();
}

LobbyResult LobbyGuest::send_hello() {
    // Called both when the challenge arrives and when a password is submitted. Before the
    // challenge there is no nonce to answer, and after the first hello there is nothing more to
    // send; both cases count as success.
    if (!challenge || hello_sent) return {};
    if (challenge->password_needed && !password_) {
        // Asking for the password is not an error: hello_sent stays false, and submit_password
        // comes back here to finish.
        push(LobbyEvent::PasswordRequired{});
        return {};
    }
    Msg::Hello hello;
    hello.rules = rules;
    hello.name = player_name;
    hello.nation = nation;
    if (challenge->password_needed) {
        // The hello carries a proof made from the password and the host's nonce, not the password
        // itself. The return above guarantees that password_ is set here.
        hello.proof = net::password_proof(
            challenge->nonce, std::span(reinterpret_cast<const std::uint8_t*>(password_->data()), password_->size()));
    }
    hello_sent = true;
    return send(*transport_, Recipient::to(net::kHostPeer), Msg{std::move(hello)});
}

void LobbyGuest::refresh_chat_machines() {
    own_peer = transport_->local_peer();
    chat.set_own_peer(own_peer);
    if (!last_state) return;
    std::vector<net::ChatMachine> machines;
    for (const net::Member& m : last_state->members) machines.push_back({m.peer, network_chat::machine_name(m.name)});
    // unique removes only neighbours, so the list is sorted first; the stable sort keeps the
    // member listed first when a peer appears twice. Peers 3 (A), 1 (B), 3 (C) become 1 (B), 3
    // (A).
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

void LobbyGuest::handle_setup_part(Msg::SetupPart& part) {
    // Parts of an earlier Setup can still arrive after the state has moved on. The digest and the
    // count tie each part to the Setup the current state describes.
    if (!last_state || part.setup_digest != last_state->setup_digest || part.count != setup_parts.size()) return;
    // The count equals the size of setup_parts by now, so this is also the bounds check for the
    // store below. With a count of 0 every index fails, so an empty Setup is never joined.
    if (part.index >= part.count) return;
    setup_parts[part.index] = std::move(part.bytes);
    // Parts may come in any order, and a repeated one replaces its earlier copy. Once the Setup
    // has been read, further parts do not decode it again.
    if (received_setup || !std::ranges::all_of(setup_parts, [](const auto& p) { return p.has_value(); })) return;
    std::size_t length = 0;
    for (const auto& p : setup_parts) length += p->size();
    std::vector<std::uint8_t> joined;
    joined.reserve(length);
    for (const auto& p : setup_parts) joined.insert(joined.end(), p->begin(), p->end());
    // The host digests the bytes it encoded: the joined bytes are checked
    // once, before they are read.
    if (base::Sha256::digest(joined) != last_state->setup_digest) return;
    auto decoded = NetworkSetup::decode(joined);
    if (!decoded) return;
    received_setup = std::move(*decoded);
    push(LobbyEvent::SetupReceived{});
}

LobbyResult LobbyGuest::handle_lobby_message(Msg message) {
    if (auto* refused = std::get_if<Msg::Refused>(&message.value)) {
        // Kept for the disconnect that may follow, whose closing text then gives this reason.
        refusal = refused->reason;
        push(LobbyEvent::Refused{refused->reason});
    } else if (auto* state = std::get_if<Msg::State>(&message.value)) {
        // Compared before last_state is replaced below. A state with the same digest keeps the
        // parts collected so far; a new digest drops them along with the decoded Setup.
        if (!last_state || last_state->setup_digest != state->setup_digest) {
            received_setup.reset();
            // Rounds up: one byte more than a full part gives 2 parts, and a length of 0 gives
            // none.
            const std::size_t count =
                (std::size_t{state->setup_length} + net::kMaxSetupPartBytes - 1) / net::kMaxSetupPartBytes;
            setup_parts.assign(count, std::nullopt);
        }
        // An offer holds for one lobby revision only, so a state with another revision withdraws
        // it.
        if (start_offer && start_offer->revision != state->revision) start_offer.reset();
        if (!match_running_at_join) match_running_at_join = state->match_started;
        last_state = std::move(*state);
        push(LobbyEvent::StateChanged{});
    } else if (auto* part = std::get_if<Msg::SetupPart>(&message.value)) {
        handle_setup_part(*part);
    } else if (auto* line = std::get_if<Msg::Chat>(&message.value)) {
        push(LobbyEvent::ChatLine{std::move(line->line), line->sender});
    } else if (auto* offer = std::get_if<Msg::StartOffer>(&message.value)) {
        // An offer for a revision other than the one this guest has seen is ignored without an
        // event.
        if (last_state && offer->revision == last_state->revision) {
            start_offer = StandingStartOffer{offer->session, offer->revision};
            push(LobbyEvent::StartOffered{});
        }
    } else if (std::holds_alternative<Msg::Leave>(message.value)) {
        push(LobbyEvent::Closed{"The host closed the game."});
    } else if (auto* challenged = std::get_if<Msg::Challenge>(&message.value)) {
        // Only the first challenge counts, which keeps the nonce the one the hello's proof was
        // made from.
        if (challenge) return {};
        challenge = Challenged{challenged->password_needed, challenged->nonce};
        // A failed send is reported as a Closed event, and the handler itself still returns
        // success.
        if (auto sent = send_hello(); !sent) push(LobbyEvent::Closed{sent.error().to_string()});
    } else if (auto* games = std::get_if<Msg::RoomGames>(&message.value)) {
        room_games = std::move(games->games);
        push(LobbyEvent::RoomGamesChanged{});
    } else if (auto* listed = std::get_if<Msg::Peers>(&message.value)) {
        // Replaces the list without queuing an event.
        peers = std::move(listed->peers);
    }
    return {};
}

LobbyResult LobbyGuest::handle_transport_event(const PeerEvent& event) {
    if (const auto* d = std::get_if<PeerEvent::Disconnected>(&event.value)) {
        push(LobbyEvent::Closed{closed_text(refusal, d->reason)});
        return {};
    }
    const auto* m = std::get_if<PeerEvent::Message>(&event.value);
    // Lobby and session messages are taken from the host alone; those from other peers are
    // dropped.
    if (!m || m->peer != net::kHostPeer) return {};
    if (!lobby_guest_magic(m->bytes)) {
        auto session = net::Message::decode(m->bytes);
        if (!session) return {};
        if (const auto* delivery = std::get_if<net::ChatDelivery>(&session->value)) {
            // The machines and the private recipients are brought up to date before the delivery
            // is applied to the chat.
            refresh_chat_machines();
            const auto before = chat.serial();
            chat.receive(*delivery);
            // A changed serial shows that the delivery altered the chat; without that check, the
            // last line would be announced again.
            if (chat.serial() != before && !chat.lines().empty())
                push(LobbyEvent::ChatLine{chat.lines().back().text, std::nullopt});
        }
        return {};
    }
    auto decoded = Msg::decode(m->bytes);
    if (!decoded) {
        // A lobby message of another version is treated as a refusal and remembered for the
        // closing text. Other decoding errors go back to the caller.
        if (decoded.error().kind == net::Error::Kind::Version) {
            refusal = net::Refusal::VersionMismatch;
            push(LobbyEvent::Refused{net::Refusal::VersionMismatch});
            return {};
        }
        return std::unexpected(LobbyError::from(decoded.error()));
    }
    return handle_lobby_message(std::move(*decoded));
}

}  // namespace kx::client::network_lobby
