// The ENet transport: building a host or a joiner, the admission of
// joiners, their budgets, refusals and removals, the time-outs, and the
// five operations of a session transport.
#include "kx/client/network_transport/enet_transport.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <sys/random.h>

#include "kx/base/check.hpp"

#include "enet_adapter.hpp"

namespace kx::client::network_transport::enet {

namespace transport_detail {

using TimePoint = std::chrono::steady_clock::time_point;

// Runs one end of a session over ENet, as host or as joiner. State holds the ENet host, a queue of
// events and a role that decides which half of the code runs. poll takes ENet's events one by one
// to State::handle, which passes them to the host or client methods; these change the role and
// queue PeerEvents, and poll hands the queue to its caller at the end. On the host a connection
// starts in waiting and gets a seat through its first message, the hello. Admission, time-outs and
// incoming messages advance only while poll is being called.
constexpr std::uint32_t kConnectData = kAdmissionVersion;
constexpr std::uint32_t kTimeoutLimit = 32;
// A host's connection slots: the seats, and room for connections that have
// not identified themselves yet, of which one address may hold a few and
// whose handshake must complete quickly.
constexpr std::size_t kHostConnections = 64;
constexpr std::size_t kUnidentifiedPerAddress = 8;
constexpr std::chrono::milliseconds kHandshakeTimeout{2000};
// Bounds the work of one poll: under steady traffic it still returns after 4096 rounds, and the
// remaining events wait for the next call.
constexpr std::size_t kServiceRounds = 4096;
constexpr std::size_t kEarlyMessages = 64;
constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;
// ENet keeps order within a channel but not between channels, so a game message can overtake the
// admission sent here. The joiner's early queue exists for that case.
constexpr std::uint8_t kAdmissionChannel = 2;
// Disconnect data.
constexpr std::uint32_t kJoinerLeaves = 1;
// These numbers share one field with the refusals, which are sent as kRefusalData plus the
// refusal. The joiner tests for a refusal first, so a refusal's number must not coincide with one
// of these.
constexpr std::uint32_t kHostCloses = 3;
constexpr std::uint32_t kHostRemoves = 4;
// The last number a seat can have; later joiners find the session full.
constexpr std::uint64_t kLastPeer = 0xFFFFFFFEu;

// A player's place in the session, which can outlive the connection: a time-out clears only peer
// and keeps the token, so that the player can come back under the same number.
struct Seat {
    std::optional<adapter::Peer> peer;  // none while the player is away
    SeatToken token{};
    // What the seat may still send at once, in messages here and in bytes below. Both refill with
    // time up to the burst limits, and falling below zero ends the connection.
    double message_budget = 0;
    double byte_budget = 0;
    TimePoint last_message{};
};

// A connection is in waiting or in admitted, not in both. An entry in admitted has a seat under
// its number, and that seat's peer is the same connection; code that changes one map must change
// the other in the same step, since lookups use at() on the strength of this.
struct HostRole {
    bool accepting = true;
    // 64 bits wide so that the count can step past kLastPeer and stay there: after 0xFFFFFFFE is
    // given out it stands at 0xFFFFFFFF, and newcomers are refused instead of the numbers starting
    // again.
    std::uint64_t next_peer = 2;
    // A seat that can never be resumed is removed: numbers are still never
    // reused, and connect-and-leave loops cannot grow the map.
    std::map<PeerId, Seat> seats;
    std::map<adapter::Peer, PeerId> admitted;
    std::map<adapter::Peer, TimePoint> waiting;  // connected, not yet identified
};

struct ClientRole {
    bool admitted = false;
    TimePoint started{};
    // The ticket from the host's admission. It stays after the connection ends, because that is
    // when the program needs it to resume.
    std::optional<ResumeTicket> received;
    // The ticket this joiner shows in its hello; none for a newcomer.
    std::optional<ResumeTicket> present;
    std::optional<adapter::Peer> host_peer;
    std::deque<PeerEvent> early;  // messages before the admission
};

// A negative span becomes 0. Cast directly, -1 ms would turn into 4294967295 ms, a time-out of
// some 49 days.
std::uint32_t ms(std::chrono::milliseconds span) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, span.count()));
}

// Goes through the whole token instead of stopping at the first difference, so the time taken does
// not tell how many leading bytes of a presented token were right.
bool tokens_equal(const SeatToken& a, const SeatToken& b) {
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// until the token is full. On another error there is no token at all, rather than one whose tail
// is still zero.
std::optional<SeatToken> draw_token() {
    SeatToken token{};
    std::size_t filled = 0;
    while (filled < token.size()) {
        const ssize_t got = getrandom(token.data() + filled, token.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    return token;
}

DisconnectReason refused(AdmissionRefusal refusal) {
    return DisconnectReason::refused(std::string(refusal_text(refusal)));
}

double seconds_between(TimePoint earlier, TimePoint now) {
    if (now <= earlier) return 0;  // a clock that goes backwards refills nothing
    return std::chrono::duration<double>(now - earlier).count();
}

}  // namespace transport_detail

// host_on and connect_on fill this struct by position, so a member added or moved here must be
// matched in both.
struct EnetTransport::State {
    adapter::Host host;
    // Events not yet given to the program. Besides the handlers, disconnect and put_back add to it
    // between polls.
    std::deque<PeerEvent> events;
    TransportLimits limits;
    SocketAddress local;
    std::variant<transport_detail::HostRole, transport_detail::ClientRole> role;
    bool closed = false;
    Clock clock;

    // An empty clock means the steady clock. The hello and answer time-outs and the budgets all
    // read the time here, so a supplied clock moves them together.
    transport_detail::TimePoint now() const { return clock ? clock() : std::chrono::steady_clock::now(); }
    transport_detail::HostRole* as_host() { return std::get_if<transport_detail::HostRole>(&role); }
    transport_detail::ClientRole* as_client() { return std::get_if<transport_detail::ClientRole>(&role); }
    const transport_detail::HostRole* as_host() const { return std::get_if<transport_detail::HostRole>(&role); }
    const transport_detail::ClientRole* as_client() const { return std::get_if<transport_detail::ClientRole>(&role); }

    void set_timeout(adapter::Peer peer) {
        host.set_timeout(peer, transport_detail::kTimeoutLimit, transport_detail::ms(limits.peer_timeout_minimum),
                         transport_detail::ms(limits.peer_timeout_maximum));
    }
    // Tells only the other side. The connection's entries in waiting, admitted and seats are the
    // caller's to remove, or its later messages would still be handled as if it belonged.
    void refuse(adapter::Peer peer, AdmissionRefusal refusal) {
        host.disconnect(peer, kRefusalData + static_cast<std::uint32_t>(refusal));
    }

    // The host's side.
    void host_connect(transport_detail::HostRole& role, const adapter::Event& event);
    void host_hello(transport_detail::HostRole& role, const adapter::Event& event);
    void host_message(transport_detail::HostRole& role, PeerId id, adapter::Event& event);
    void host_oversized(transport_detail::HostRole& role, const adapter::Event& event);
    void host_remove(transport_detail::HostRole& role, PeerId id, adapter::Peer peer, AdmissionRefusal violation);
    void host_disconnect(transport_detail::HostRole& role, const adapter::Event& event);
    void host_timeouts(transport_detail::HostRole& role);
    // The joiner's side.
    void client_message(transport_detail::ClientRole& role, adapter::Event& event);
    void client_disconnect(transport_detail::ClientRole& role, const adapter::Event& event);
    void client_timeouts(transport_detail::ClientRole& role);

    void handle(adapter::Event& event);
};

void EnetTransport::State::host_connect(transport_detail::HostRole& role, const adapter::Event& event) {
    // The version travels in the connect data, so an incompatible joiner is turned away before any
    // message of its is read.
    if (event.data != transport_detail::kConnectData) return refuse(event.peer, AdmissionRefusal::IncompatibleVersion);
    if (!role.accepting) return refuse(event.peer, AdmissionRefusal::NotAccepting);
    // The time noted here is when the wait for the hello begins; host_timeouts measures from it.
    role.waiting[event.peer] = now();
    set_timeout(event.peer);
}

// Takes the first message of a waiting connection. It ends either in deny, which removes the
// connection from waiting, or in a seat: an existing one for a valid ticket, a new one otherwise.
// Nothing in the seats changes until all checks have passed.
void EnetTransport::State::host_hello(transport_detail::HostRole& role, const adapter::Event& event) {
    const auto deny = [&](AdmissionRefusal refusal) {
        role.waiting.erase(event.peer);
        refuse(event.peer, refusal);
    };
    if (event.channel != transport_detail::kAdmissionChannel) return deny(AdmissionRefusal::NoIdentification);
    const auto hello = read_hello(event.bytes);
    if (!hello) return deny(hello.error());
    PeerId id = 0;
    bool resumed = false;
    if (hello->ticket) {
        const auto seat = role.seats.find(hello->ticket->peer);
        // A ticket is good only for a seat that exists, is empty and has the same token. All three
        // failures get one answer, so the joiner does not learn which it was. A player whose old
        // connection has not yet timed out is refused here too, because the seat still counts as
        // taken.
        if (seat == role.seats.end() || seat->second.peer ||
            !transport_detail::tokens_equal(seat->second.token, hello->ticket->token)) {
            return deny(AdmissionRefusal::ResumeMismatch);
        }
        id = seat->first;
        resumed = true;
    } else {
        // Only seats with a connection count, so a player who is away does not keep a newcomer
        // out.
        const auto live = std::count_if(role.seats.begin(), role.seats.end(),
                                        [](const auto& seat) { return seat.second.peer.has_value(); });
        if (static_cast<std::uint64_t>(live) >= limits.remote_peers) return deny(AdmissionRefusal::SessionFull);
        if (role.next_peer > transport_detail::kLastPeer) return deny(AdmissionRefusal::SessionFull);
        // Drawn before the number is taken: if it fails, no number is used up and no seat without
        // a token is left behind.
        const auto token = transport_detail::draw_token();
        if (!token) return deny(AdmissionRefusal::NotAccepting);
        id = static_cast<PeerId>(role.next_peer++);
        role.seats[id].token = *token;
    }
    // Both paths meet here, and the lookup finds a seat that already exists: the resumed one or
    // the one just made.
    transport_detail::Seat& seat = role.seats[id];
    role.waiting.erase(event.peer);
    seat.peer = event.peer;
    // A resumed seat starts with full budgets like a new one, whatever it had left. Setting
    // last_message to now keeps the time away from counting as refill time.
    seat.message_budget = limits.message_burst;
    seat.byte_budget = limits.byte_burst;
    seat.last_message = now();
    role.admitted[event.peer] = id;
    host.identified(event.peer);
    // On a resume this sends back the number and token the seat already had, so the player's
    // ticket stays the same through any number of resumes.
    const auto admission = encode_admission({{id, seat.token}, resumed});
    (void)host.send(event.peer, transport_detail::kAdmissionChannel, admission, true);
    events.push_back({PeerEvent::Connected{id, resumed}});
}

// Charges a message to the seat's budgets and then passes it on or removes the sender. A message
// over the size limit is refused without touching the budgets.
void EnetTransport::State::host_message(transport_detail::HostRole& role, PeerId id, adapter::Event& event) {
    transport_detail::Seat& seat = role.seats.at(id);
    const std::size_t n = event.bytes.size();
    std::optional<AdmissionRefusal> violation;
    if (n > kMaxMessageBytes) {
        violation = AdmissionRefusal::OversizedMessage;
    } else {
        const auto at = now();
        const double t = transport_detail::seconds_between(seat.last_message, at);
        // Refill for the time since the last message, cap at the burst, then pay for this one.
        // With a rate of 100 a second and a burst of 200, a seat at 150 after 0.2 s of quiet rises
        // to 170 and pays down to 169. The cap comes before the payment, so a long silence cannot
        // save up more than one burst.
        seat.message_budget = std::min(seat.message_budget + t * limits.message_rate, limits.message_burst) - 1;
        seat.byte_budget =
            std::min(seat.byte_budget + t * limits.byte_rate, limits.byte_burst) - static_cast<double>(n);
        seat.last_message = at;
        // Reaching exactly zero is still allowed: with a burst of 200, 200 messages in the same
        // instant pass and the 201st, at -1, is a violation.
        if (seat.message_budget < 0 || seat.byte_budget < 0) {
            violation = AdmissionRefusal::TooManyMessages;
        } else if (event.channel == transport_detail::kAdmissionChannel) {
            // An admitted joiner has nothing more to say on the admission channel, so a second
            // hello ends its connection.
            violation = AdmissionRefusal::NoIdentification;
        }
    }
    if (!violation) {
        // The bytes are moved into the event, not copied; the size needed for the budget was read
        // before.
        events.push_back(
            {PeerEvent::Message{id, event.channel == transport_detail::kUnreliableChannel, std::move(event.bytes)}});
        return;
    }
    host_remove(role, id, event.peer, *violation);
}

void EnetTransport::State::host_remove(transport_detail::HostRole& role, PeerId id, adapter::Peer peer,
                                       AdmissionRefusal violation) {
    // The seat goes as well, so a player removed for a violation cannot resume. The id and peer
    // parameters are values because callers pass them out of the very map entry that is erased
    // here.
    role.seats.erase(id);
    role.admitted.erase(peer);
    events.push_back({PeerEvent::Disconnected{id, transport_detail::refused(violation)}});
    refuse(peer, violation);
}

// A message too long to be one of ours, refused before any of it is kept:
// in place of a hello it is no identification.
void EnetTransport::State::host_oversized(transport_detail::HostRole& role, const adapter::Event& event) {
    // erase reports whether the connection was waiting, so the test and the removal are one step.
    if (role.waiting.erase(event.peer) > 0) return refuse(event.peer, AdmissionRefusal::NoIdentification);
    if (const auto it = role.admitted.find(event.peer); it != role.admitted.end()) {
        host_remove(role, it->second, event.peer, AdmissionRefusal::OversizedMessage);
    }
}

void EnetTransport::State::host_disconnect(transport_detail::HostRole& role, const adapter::Event& event) {
    // The program was never told of a connection that had not identified itself, so its end is not
    // reported either.
    if (role.waiting.erase(event.peer) > 0) return;
    const auto admitted = role.admitted.find(event.peer);
    // A connection the host removed itself is already out of both maps and had its Disconnected
    // event then; returning here avoids a second one.
    if (admitted == role.admitted.end()) return;
    const PeerId id = admitted->second;
    role.admitted.erase(admitted);
    // A joiner that says it leaves gives up its seat. With any other data the end counts as a
    // time-out, and the seat is kept for a resume.
    if (event.data == transport_detail::kJoinerLeaves) {
        role.seats.erase(id);
        events.push_back({PeerEvent::Disconnected{id, DisconnectReason::left()}});
        return;
    }
    role.seats.at(id).peer.reset();
    events.push_back({PeerEvent::Disconnected{id, DisconnectReason::timed_out()}});
}

void EnetTransport::State::host_timeouts(transport_detail::HostRole& role) {
    const auto at = now();
    for (auto it = role.waiting.begin(); it != role.waiting.end();) {
        if (at > it->second && at - it->second > limits.hello_timeout) {
            // The refusal needs the key, so it comes before the erase; erase then gives the next
            // entry, as the old iterator is no longer valid.
            refuse(it->first, AdmissionRefusal::NoIdentification);
            it = role.waiting.erase(it);
        } else {
            ++it;
        }
    }
}

void EnetTransport::State::client_message(transport_detail::ClientRole& role, adapter::Event& event) {
    if (event.channel == transport_detail::kAdmissionChannel) {
        // Only the first admission counts. A second one must not replace the ticket or report
        // Connected again.
        if (role.admitted) return;
        const auto admission = read_admission(event.bytes);
        // An admission that cannot be read changes nothing; without a readable one the answer
        // time-out ends the attempt.
        if (!admission) return;
        role.received = admission->ticket;
        role.admitted = true;
        // Connected goes in ahead of the messages that overtook the admission, so the program
        // hears of the session before it gets data from it. The early messages keep their order.
        events.push_back({PeerEvent::Connected{admission->ticket.peer, admission->resumed}});
        for (PeerEvent& early : role.early) events.push_back(std::move(early));
        role.early.clear();
        return;
    }
    if (event.bytes.size() > kMaxMessageBytes) return;
    PeerEvent message{PeerEvent::Message{net::kHostPeer, event.channel == transport_detail::kUnreliableChannel,
                                         std::move(event.bytes)}};
    if (role.admitted) {
        events.push_back(std::move(message));
    } else if (role.early.size() < transport_detail::kEarlyMessages) {
        role.early.push_back(std::move(message));
    }
}

void EnetTransport::State::client_disconnect(transport_detail::ClientRole& role, const adapter::Event& event) {
    // Read before the reset below, because the same disconnect data means a lost session for an
    // admitted joiner and an unanswered attempt for another.
    const bool was_admitted = role.admitted;
    role.host_peer.reset();
    role.admitted = false;
    role.early.clear();
    // A joiner's transport does not reconnect. From here on send refuses and client_timeouts does
    // nothing; coming back takes a new transport with the ticket.
    closed = true;
    DisconnectReason reason;
    if (const auto refusal = refusal_of_data(event.data)) {
        reason = transport_detail::refused(*refusal);
    } else if (event.data == transport_detail::kHostCloses) {
        reason = DisconnectReason::left();
    } else if (event.data == transport_detail::kHostRemoves) {
        reason = DisconnectReason::refused("the host removed you from the session");
    } else if (was_admitted) {
        reason = DisconnectReason::timed_out();
    } else {
        reason = DisconnectReason::refused("the host did not answer");
    }
    events.push_back({PeerEvent::Disconnected{net::kHostPeer, std::move(reason)}});
}

void EnetTransport::State::client_timeouts(transport_detail::ClientRole& role) {
    if (role.admitted || closed) return;
    const auto at = now();
    // One limit covers the whole way from connect_on to the admission: ENet's handshake, the hello
    // and the host's answer. A host that accepts the connection but does not admit the joiner
    // therefore runs into it too.
    if (at <= role.started || at - role.started <= limits.answer_timeout) return;
    if (role.host_peer) host.reset(*role.host_peer);
    // With no host peer set, handle ignores whatever still arrives from that connection.
    role.host_peer.reset();
    role.early.clear();
    closed = true;
    // Whole seconds, rounded down: a limit of 2500 ms reads as 2 seconds in the message.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.answer_timeout).count();
    events.push_back({PeerEvent::Disconnected{
        net::kHostPeer, DisconnectReason::refused(fmt::format("no answer from the host within {} seconds", seconds))}});
}

void EnetTransport::State::handle(adapter::Event& event) {
    using Kind = adapter::Event::Kind;
    if (auto* host_role = as_host()) {
        switch (event.kind) {
            case Kind::Connect: return host_connect(*host_role, event);
            case Kind::Disconnect: return host_disconnect(*host_role, event);
            case Kind::Oversized: return host_oversized(*host_role, event);
            case Kind::Receive:
                // The maps decide what a message means: from a waiting connection it is a hello,
                // from an admitted one it is game data. One found in neither map is dropped, such
                // as a message still under way when its sender was refused.
                if (host_role->waiting.contains(event.peer)) return host_hello(*host_role, event);
                if (const auto it = host_role->admitted.find(event.peer); it != host_role->admitted.end()) {
                    return host_message(*host_role, it->second, event);
                }
                return;
            default: return;
        }
    }
    auto& client = *as_client();
    // After a local disconnect or a time-out host_peer is empty, so late events cannot report a
    // second end.
    if (!client.host_peer || event.peer != *client.host_peer) return;
    switch (event.kind) {
        case Kind::Connect: {
            // The hello can go only once ENet reports the connection up. It is reliable, as the
            // host admits no one without it.
            const auto hello = encode_hello({client.present});
            (void)host.send(event.peer, transport_detail::kAdmissionChannel, hello, true);
            return;
        }
        case Kind::Disconnect: return client_disconnect(client, event);
        case Kind::Receive: return client_message(client, event);
        default: return;
    }
}

// The constructor, moves and destructor are defined here because the unique_ptr needs the complete
// State. A transport that was moved from has no State, so it may only be assigned to or destroyed.
EnetTransport::EnetTransport(std::unique_ptr<State> state) : state_(std::move(state)) {}
EnetTransport::EnetTransport(EnetTransport&&) noexcept = default;
EnetTransport& EnetTransport::operator=(EnetTransport&&) noexcept = default;
EnetTransport::~EnetTransport() = default;

std::expected<EnetTransport, TransportError> EnetTransport::host(const SocketAddress& address,
                                                                 const TransportLimits& limits, Clock clock) {
    const auto context = fmt::format("cannot host on UDP {}", address.to_string());
    // A host on every IPv4 address is joinable over IPv6 too: one socket on
    // "[::]" takes both families, where the machine has IPv6 at all.
    if (address.family == SocketAddress::Family::V4 && address.is_unspecified()) {
        // A failure here is not reported. The IPv4 bind below is tried next, and its error is the
        // one the caller sees.
        if (auto both = UdpSocket::bind(SocketAddress::v6_any(address.port))) {
            return host_on(std::move(*both), limits, std::move(clock));
        }
    }
    auto socket = UdpSocket::bind(address);
    if (!socket) return std::unexpected(TransportError::other(fmt::format("{}: {}", context, socket.error())));
    return host_on(std::move(*socket), limits, std::move(clock));
}

std::expected<EnetTransport, TransportError> EnetTransport::host_on(UdpSocket socket, const TransportLimits& limits,
                                                                    Clock clock) {
    // The limit counts remote players and the message counts the host too, so a limit of 1 is a
    // session of 2.
    if (limits.remote_peers < 1 || limits.remote_peers > kMaxRemotePeers) {
        return std::unexpected(TransportError::other("a session holds 2 to 8 players"));
    }
    // Read before the socket is moved into the ENet host. For port 0 it gives the port the system
    // chose.
    const auto local = socket.local_address();
    if (!local) {
        return std::unexpected(
            TransportError::other(fmt::format("cannot read the local UDP address: {}", local.error())));
    }
    auto host = adapter::Host::create(std::move(socket), *local, transport_detail::kHostConnections, kMaxMessageBytes);
    if (!host)
        return std::unexpected(TransportError::other(fmt::format("cannot start the ENet host: {}", host.error())));
    // The last value is the same number refuse would send for NoIdentification, so the joiner
    // reads it as that refusal.
    host->guard_handshakes({transport_detail::kUnidentifiedPerAddress, transport_detail::kHandshakeTimeout,
                            kRefusalData + static_cast<std::uint32_t>(AdmissionRefusal::NoIdentification)});
    auto state = std::make_unique<State>(
        State{std::move(*host), {}, limits, *local, transport_detail::HostRole{}, false, std::move(clock)});
    return EnetTransport(std::move(state));
}

std::expected<EnetTransport, TransportError> EnetTransport::connect_on(UdpSocket socket, const SocketAddress& host,
                                                                       std::optional<ResumeTicket> ticket,
                                                                       const TransportLimits& limits, Clock clock) {
    const auto local = socket.local_address();
    if (!local) {
        return std::unexpected(
            TransportError::other(fmt::format("cannot read the local UDP address: {}", local.error())));
    }
    // An IPv4 socket cannot reach an IPv6 host. The other way round is let through, since an IPv6
    // socket may take both families.
    if (host.family == SocketAddress::Family::V6 && local->family != SocketAddress::Family::V6) {
        return std::unexpected(TransportError::system("cannot open a UDP socket", EAFNOSUPPORT));
    }
    auto enet_host = adapter::Host::create(std::move(socket), *local, 1, kMaxMessageBytes);
    if (!enet_host) {
        return std::unexpected(TransportError::other(fmt::format("cannot start the ENet host: {}", enet_host.error())));
    }
    transport_detail::ClientRole client;
    client.present = ticket;
    // The role is a placeholder, the variant's first type, until it is set below. That is harmless
    // because no event is handled before this function returns. State must exist first, as it now
    // owns the clock that gives the start time and the ENet host that connects.
    auto state = std::make_unique<State>(State{std::move(*enet_host), {}, limits, *local, {}, false, std::move(clock)});
    client.started = state->now();
    const auto peer = state->host.connect(host, transport_detail::kConnectData);
    if (!peer) return std::unexpected(TransportError::other("no free connection slot"));
    client.host_peer = *peer;
    state->set_timeout(*peer);
    state->role = std::move(client);
    // Sends the connect request now, so the attempt does not wait for the first poll.
    state->host.flush();
    return EnetTransport(std::move(state));
}

std::expected<void, TransportError> EnetTransport::punch(const SocketAddress& address) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(kPunch.data()), kPunch.size());
    // UDP may lose a datagram, so the same one goes out three times. The first failed send ends
    // the loop with its error.
    for (int i = 0; i < 3; ++i) {
        if (auto sent = state_->host.send_datagram(address, bytes); !sent) {
            return std::unexpected(
                TransportError::system(fmt::format("cannot reach {}", address.to_string()), sent.error()));
        }
    }
    return {};
}

std::optional<PeerId> EnetTransport::local_peer() const {
    if (state_->as_host() != nullptr) return net::kHostPeer;
    const auto& client = *state_->as_client();
    // The ticket outlives the connection, so having one is not enough: a joiner has a number only
    // while it is admitted.
    if (!client.admitted || !client.received) return std::nullopt;
    return client.received->peer;
}

std::optional<std::chrono::milliseconds> EnetTransport::round_trip_time(PeerId peer) const {
    if (state_->closed) return std::nullopt;
    std::optional<adapter::Peer> connection;
    if (const auto* host_role = state_->as_host()) {
        const auto seat = host_role->seats.find(peer);
        // The seat of a player who is away has an empty peer, which gives no round-trip time, the
        // same as an unknown number.
        if (seat != host_role->seats.end()) connection = seat->second.peer;
    } else if (const auto& client = *state_->as_client(); peer == net::kHostPeer && client.admitted) {
        connection = client.host_peer;
    }
    if (!connection) return std::nullopt;
    return std::chrono::milliseconds(state_->host.round_trip_time(*connection));
}

std::expected<void, TransportError> EnetTransport::send(Recipient recipient, bool unreliable,
                                                        std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxMessageBytes) return std::unexpected(TransportError::message_too_large(bytes.size()));
    if (state_->closed) return std::unexpected(TransportError::connection_closed());
    const std::uint8_t channel = unreliable ? transport_detail::kUnreliableChannel : transport_detail::kReliableChannel;
    // At most one connection per live seat: no allocation on the way out.
    std::array<adapter::Peer, kMaxRemotePeers> to{};
    std::size_t count = 0;
    if (const auto* host_role = state_->as_host()) {
        // With a peer named, the message is for that one and fails if it is not connected. Without
        // one it goes to every connected seat, and a host with nobody connected succeeds without
        // sending.
        if (recipient.peer) {
            const auto seat = host_role->seats.find(*recipient.peer);
            if (seat == host_role->seats.end() || !seat->second.peer) {
                return std::unexpected(TransportError::peer_not_connected(*recipient.peer));
            }
            to[count++] = *seat->second.peer;
        } else {
            for (const auto& [id, seat] : host_role->seats) {
                if (seat.peer && count < to.size()) to[count++] = *seat.peer;
            }
        }
    } else {
        const auto& client = *state_->as_client();
        if (recipient.peer && *recipient.peer != net::kHostPeer) {
            return std::unexpected(TransportError::peer_not_connected(*recipient.peer));
        }
        // Game messages wait for the admission: the host would take one that came first for a bad
        // hello and refuse the connection.
        if (!client.host_peer || !client.admitted) return std::unexpected(TransportError::not_connected());
        to[count++] = *client.host_peer;
    }
    std::optional<TransportError> failure;
    for (const adapter::Peer peer : std::span(to).first(count)) {
        auto queued = state_->host.send(peer, channel, bytes, !unreliable);
        // Only the first failure is kept, and the loop goes on so that one bad connection does not
        // cost the other joiners the message.
        if (queued || failure) continue;
        if (queued.error().ending) {
            // The keeper took in this connection's end while the program was
            // away; its removal comes with the next poll. A host's message
            // for everyone goes to the others; one for that joiner alone, or
            // a joiner's for its host, finds the connection gone, as it will
            // after that poll.
            if (!state_->as_host()) {
                failure = TransportError::not_connected();
            } else if (recipient.peer) {
                failure = TransportError::peer_not_connected(*recipient.peer);
            }
            continue;
        }
        failure = TransportError::other(fmt::format("cannot queue a network message: {}", queued.error().reason));
    }
    state_->host.flush();
    if (failure) return std::unexpected(std::move(*failure));
    return {};
}

std::expected<void, TransportError> EnetTransport::poll(std::vector<PeerEvent>& events) {
    for (std::size_t round = 0; round < transport_detail::kServiceRounds; ++round) {
        auto event = state_->host.service();
        // Events handled before the error stay queued in State and come out with the next poll
        // that succeeds.
        if (!event) return std::unexpected(TransportError::system("network receive failed", event.error()));
        if (event->kind == adapter::Event::Kind::Idle) break;
        if (event->kind == adapter::Event::Kind::Skipped) continue;
        state_->handle(*event);
    }
    // Time-outs are checked after the incoming events, so a hello or admission that had already
    // arrived counts even when the program polls late.
    if (auto* host_role = state_->as_host()) {
        state_->host_timeouts(*host_role);
    } else {
        state_->client_timeouts(*state_->as_client());
    }
    // Sends what the handlers and time-outs queued, such as hellos, admissions and refusals.
    state_->host.flush();
    // Adds to the caller's vector without clearing it.
    for (PeerEvent& event : state_->events) events.push_back(std::move(event));
    state_->events.clear();
    return {};
}

// On the host, no peer means closing the whole session and a peer means removing that player. A
// joiner can only leave, so a peer other than the host is ignored. Closing or leaving queues no
// event, as the caller already knows; removing a connected player does, for the next poll.
void EnetTransport::disconnect(std::optional<PeerId> peer) {
    if (auto* host_role = state_->as_host()) {
        if (!peer) {
            host_role->accepting = false;
            state_->closed = true;
            for (const auto& [id, seat] : host_role->seats) {
                if (seat.peer) state_->host.disconnect(*seat.peer, transport_detail::kHostCloses);
            }
            host_role->seats.clear();
            host_role->admitted.clear();
            // A connection that has not identified itself yet would otherwise
            // be admitted into the closed session by its hello.
            for (const auto& [connection, since] : host_role->waiting) {
                state_->refuse(connection, AdmissionRefusal::NotAccepting);
            }
            host_role->waiting.clear();
        } else if (const auto seat = host_role->seats.find(*peer); seat != host_role->seats.end()) {
            // A copy of the seat's connection, empty for a player who is away. Such a player had
            // its Disconnected event when it dropped, so only the seat goes, and with it the
            // chance to resume.
            if (const auto connection = seat->second.peer) {
                host_role->admitted.erase(*connection);
                state_->host.disconnect(*connection, transport_detail::kHostRemoves);
                state_->events.push_back({PeerEvent::Disconnected{*peer, DisconnectReason::local_close()}});
            }
            host_role->seats.erase(seat);
        }
    } else {
        auto& client = *state_->as_client();
        if (peer && *peer != net::kHostPeer) return;
        if (client.host_peer) state_->host.disconnect(*client.host_peer, transport_detail::kJoinerLeaves);
        client.host_peer.reset();
        client.admitted = false;
        client.early.clear();
        state_->closed = true;
    }
    // The goodbyes go out now, even if the program does not poll again.
    state_->host.flush();
}

const SocketAddress& EnetTransport::local_address() const { return state_->local; }

std::optional<ResumeTicket> EnetTransport::resume_ticket() const {
    // Still available after the connection has ended, which is when a joiner needs it to resume.
    if (const auto* client = state_->as_client()) return client->received;
    return std::nullopt;
}

bool EnetTransport::closed() const { return state_->closed; }

void EnetTransport::put_back(std::vector<PeerEvent> events) {
    // Put in front, in their own order, because they are older than anything queued since they
    // were taken out.
    state_->events.insert(state_->events.begin(), std::make_move_iterator(events.begin()),
                          std::make_move_iterator(events.end()));
}

SocketTraffic EnetTransport::traffic() { return state_->host.traffic(); }

}  // namespace kx::client::network_transport::enet
