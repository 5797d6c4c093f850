// The shared lease: handles on one record, the sorting poll, and the sends
// of session and lobby traffic through a handle.
#include "kx/client/network_transport/shared_transport.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/net/lobby.hpp"

namespace kx::client::network_transport {

namespace lease_detail {

// Lets a lobby and a session use one transport through handles that share a record. Whichever
// handle polls takes the new events from the transport, sorts them into a lobby queue and a
// session queue, and receives only its own side's queue. The sorting goes by the first bytes of a
// message and by whether a session handle exists, which the record counts. The functions at the
// end send messages through such a handle or any other session transport.
constexpr std::string_view kLobbyMagic = "KXLB";
constexpr std::string_view kSessionMagic = "KXNS";
constexpr std::uint8_t kChatRequestTag = 9;
constexpr std::uint8_t kChatDeliveryTag = 10;

// The length is tested first, so a short message is never read past its end. The cast makes both
// sides unsigned, as char may be signed.
bool begins_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A session frame of chat (a request or a delivery), which the lobby serves
// while no match exists.
bool is_session_chat(std::span<const std::uint8_t> bytes) {
    // The tag is the seventh byte, so a frame needs at least 7 bytes before it can be read. The
    // two bytes after the magic are not looked at.
    return bytes.size() >= 7 && begins_with(bytes, kSessionMagic) &&
           (bytes[6] == kChatRequestTag || bytes[6] == kChatDeliveryTag);
}

// Bytes that cannot be decoded are no leave message, and the caller then queues them for the lobby
// alone.
bool is_lobby_leave(std::span<const std::uint8_t> bytes) {
    const auto message = net::LobbyMessage::decode(bytes);
    return message && std::holds_alternative<net::LobbyMessage::Leave>(message->value);
}

// Without a session lease, connection events, lobby messages and session chat go to the lobby, and
// other messages wait for a session. With a lease, connection events go to both sides, and
// messages go by their magic.
void sort_event(Shared& shared, PeerEvent event) {
    const bool leased = shared.session_leases > 0;
    const auto* message = std::get_if<PeerEvent::Message>(&event.value);
    if (message == nullptr) {
        // The copy for the lobby must come before the event is moved into the session's queue.
        if (leased) shared.lobby_queue.push_back(event);
        (leased ? shared.session_queue : shared.lobby_queue).push_back(std::move(event));
        return;
    }
    const bool lobby = begins_with(message->bytes, kLobbyMagic);
    if (!leased) {
        (lobby || is_session_chat(message->bytes) ? shared.lobby_queue : shared.session_queue)
            .push_back(std::move(event));
        return;
    }
    if (!lobby) {
        shared.session_queue.push_back(std::move(event));
        return;
    }
    // The session must also learn that a player is leaving, so this one lobby message goes to both
    // queues, again copied before the move.
    if (is_lobby_leave(message->bytes)) shared.session_queue.push_back(event);
    shared.lobby_queue.push_back(std::move(event));
}

// Holds the record for one operation.
class Use {
public:
    // The flag is no lock; it catches an operation started from within another on the same record.
    // The destructor clears it on early returns too.
    explicit Use(Shared& shared) : shared_(shared) {
        KX_CHECK(!shared_.in_use, "operations on a shared transport never nest");
        shared_.in_use = true;
    }
    ~Use() { shared_.in_use = false; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    Shared& shared_;
};

}  // namespace lease_detail

SharedTransport::SharedTransport(std::unique_ptr<SessionTransport> transport)
    : shared_(std::make_shared<Shared>()), side_(Side::Lobby) {
    KX_CHECK(transport != nullptr, "a lease is made over a transport");
    shared_->transport = std::move(transport);
}

SharedTransport::SharedTransport(std::shared_ptr<Shared> shared, Side side) : shared_(std::move(shared)), side_(side) {}

// Counts the lease here because the private constructor does not; release takes it off again.
// Sorting changes as soon as the count leaves 0.
SharedTransport SharedTransport::session() const {
    ++shared_->session_leases;
    return SharedTransport(shared_, Side::Session);
}

// The moved-from handle holds no record, so its release does nothing and the lease is counted off
// only once.
SharedTransport::SharedTransport(SharedTransport&& other) noexcept
    : shared_(std::move(other.shared_)), side_(other.side_) {}

SharedTransport& SharedTransport::operator=(SharedTransport&& other) noexcept {
    if (this != &other) {
        release();
        shared_ = std::move(other.shared_);
        side_ = other.side_;
    }
    return *this;
}

SharedTransport::~SharedTransport() { release(); }

// Only session handles are counted. The record, and the transport with it, lives until the last
// handle of either side lets go.
void SharedTransport::release() {
    if (shared_ == nullptr) return;
    if (side_ == Side::Session && shared_->session_leases > 0) --shared_->session_leases;
    shared_.reset();
}

std::optional<PeerId> SharedTransport::local_peer() const {
    lease_detail::Use use(*shared_);
    return shared_->transport->local_peer();
}

std::optional<std::chrono::milliseconds> SharedTransport::round_trip_time(PeerId peer) const {
    lease_detail::Use use(*shared_);
    return shared_->transport->round_trip_time(peer);
}

std::expected<void, TransportError> SharedTransport::send(Recipient recipient, bool unreliable,
                                                          std::span<const std::uint8_t> bytes) {
    lease_detail::Use use(*shared_);
    return shared_->transport->send(recipient, unreliable, bytes);
}

// Events for the other side stay in its queue until that side polls, so both sides must poll or
// their queue keeps growing.
std::expected<void, TransportError> SharedTransport::poll(std::vector<PeerEvent>& events) {
    lease_detail::Use use(*shared_);
    std::vector<PeerEvent> fresh;
    KX_TRY(shared_->transport->poll(fresh));
    for (PeerEvent& event : fresh) lease_detail::sort_event(*shared_, std::move(event));
    auto& queue = side_ == Side::Lobby ? shared_->lobby_queue : shared_->session_queue;
    // Appends to what the caller already has in events, in order of arrival.
    for (PeerEvent& event : queue) events.push_back(std::move(event));
    queue.clear();
    return {};
}

void SharedTransport::disconnect(std::optional<PeerId> peer) {
    lease_detail::Use use(*shared_);
    shared_->transport->disconnect(peer);
}

std::string MessageSendError::to_string() const {
    return std::visit([](const auto& error) { return error.to_string(); }, cause);
}

// Sends reliably. The cause holds either the encoding error or the transport's, and nothing is
// sent if encoding fails.
std::expected<void, MessageSendError> send_message(SessionTransport& lease, Recipient recipient,
                                                   const net::Message& message) {
    auto bytes = message.encode();
    if (!bytes) return std::unexpected(MessageSendError{bytes.error()});
    if (auto sent = lease.send(recipient, false, *bytes); !sent) return std::unexpected(MessageSendError{sent.error()});
    return {};
}

// Does nothing without a session. A failed send is ignored, as the function has no way to report
// it.
void send_pace(SessionTransport& lease, const std::optional<PacedSession>& session, PeerId peer, std::uint8_t slack) {
    if (!session) return;
    const net::Message pace{net::Message::Pace{session->session, session->revision, slack}};
    (void)send_message(lease, Recipient::to(peer), pace);
}

std::expected<void, net::Error> route_match_chat(SessionTransport& lease, std::span<const PeerId> match_peers,
                                                 PeerId sender, const net::ChatRequest& request,
                                                 const std::function<void(const net::ChatDelivery&)>& own_chat) {
    std::vector<PeerId> machines(match_peers.begin(), match_peers.end());
    // The host takes part even if it is not listed. Sorting brings equal ids together so that
    // unique can remove them: peers 3, 2, 3 and the host become three machines, and none is
    // counted twice.
    machines.push_back(net::kHostPeer);
    std::sort(machines.begin(), machines.end());
    machines.erase(std::unique(machines.begin(), machines.end()), machines.end());
    auto routed = net::route(sender, request, machines);
    if (!routed) return std::unexpected(routed.error());
    for (const net::RoutedChat& chat : *routed) {
        // The host's own copy goes to the callback, if there is one, and not over the network.
        if (chat.recipient == net::kHostPeer) {
            if (own_chat) own_chat(chat.delivery);
            continue;
        }
        (void)send_message(lease, Recipient::to(chat.recipient), net::Message{chat.delivery});
    }
    return {};
}

void leave_lobby(SessionTransport& lease) {
    // The message must go out before the disconnect, which would leave no connection for it. If it
    // cannot be encoded or sent, the disconnect follows all the same.
    if (const auto bytes = net::LobbyMessage{net::LobbyMessage::Leave{}}.encode()) {
        (void)lease.send(Recipient::all(), false, *bytes);
    }
    lease.disconnect(std::nullopt);
}

}  // namespace kx::client::network_transport
