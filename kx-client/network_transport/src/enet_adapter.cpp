// libenet behind the adapter. ENet opens and binds its own socket; the
// transport needs its own (a relay registration hands one over, and a
// hosting machine binds with its own error texts), so the host is created
// without an address and our socket is put in the place of ENet's, under
// the socket layer that gives it IPv6 (enet_sockets.hpp).
//
// ENet acknowledges and retransmits only while the host is serviced, so a
// program that stops polling for a few seconds (a long frame, a
// preparation, a swapping machine) would be timed out by its peers. Each
// host therefore has a keeper thread: once the owner has not serviced the
// host for a while, the keeper services it itself and takes what ENet
// reports into a queue of the adapter's, which the owner's next service
// hands over in order before anything newer. It must take them out: ENet
// drops what it holds undelivered for a connection the other side closes,
// so a message sent just before a disconnect (a refusal, a farewell) would
// be lost while the owner is away. The queue is bounded by the host's
// waiting-data limit; past it the keeper leaves arrivals in ENet's own
// bounded queues. Everything the transport decides (admissions, its own
// time-outs, budgets, refusals) still happens in the owner's service. A connection
// request that comes while the keeper serves is dropped: the requester asks
// again, and is let in by the owner.
#include "enet_adapter.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "enet_datagram.hpp"
#include "enet_sockets.hpp"
#include "kx/base/named_thread.hpp"

namespace kx::client::network_transport::enet::adapter {

// What the adapter keeps beside each ENet host, found again from the host's
// socket when ENet calls back.
struct Context {
    using TimePoint = std::chrono::steady_clock::time_point;
    // One per ENet connection slot: the connection it last held.
    struct Slot {
        bool active = false;
        std::uint32_t connect_id = 0;
        TimePoint since{};
        bool identified = false;
    };
    ENetHost* host = nullptr;
    std::size_t message_limit = 0;
    std::optional<HandshakeGuard> guard;
    std::vector<Slot> slots;
    std::deque<Event> pending;  // events the adapter made itself
    std::deque<Event> kept;     // events the keeper took out of ENet
    std::size_t kept_bytes = 0;

    // Every use of `host` and of the fields above holds `lock`: the owner's
    // calls and the keeper's rounds.
    std::mutex lock;
    std::condition_variable wake;
    TimePoint serviced = std::chrono::steady_clock::now();  // the owner's last service
    bool keeping = false;   // the keeper is serving the host now
    bool stopping = false;  // the keeper is to end
    kx::base::NamedThread keeper;
};

namespace enet_detail {

constexpr std::size_t kChannels = 3;
// How many messages of the largest size a connection may have waiting.
constexpr std::size_t kWaitingMessages = 64;
// What ENet gives its own sockets.
constexpr int kSocketBuffer = 256 * 1024;
// How long a closing host waits for its last disconnects.
constexpr auto kLinger = std::chrono::milliseconds(100);
// The keeper serves a host its owner has left unserved this long (several
// frames), and looks again at this interval: ENet's retransmissions are
// timed in tens of milliseconds at the least.
constexpr auto kKeeperIdle = std::chrono::milliseconds(100);
constexpr auto kKeeperInterval = std::chrono::milliseconds(20);
constexpr std::size_t kKeeperStackBytes = 256 * 1024;

void initialize_once() {
    static std::once_flag once;
    std::call_once(once, [] { (void)enet_initialize(); });
}

ENetPeer* as_peer(Peer peer) { return static_cast<ENetPeer*>(const_cast<void*>(peer)); }

// The contexts by socket, for ENet's callbacks. Built on first use: a
// transport may be made while the program's statics are still being built.
struct Registry {
    std::mutex lock;
    std::map<int, Context*> contexts;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

Context* context_of(int socket) {
    Registry& all = registry();
    const std::lock_guard lock(all.lock);
    const auto found = all.contexts.find(socket);
    return found == all.contexts.end() ? nullptr : found->second;
}

void enrol(int socket, Context* context) {
    Registry& all = registry();
    const std::lock_guard lock(all.lock);
    if (context != nullptr) {
        all.contexts[socket] = context;
    } else {
        all.contexts.erase(socket);
    }
}

bool handshaking(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// Closing connections the transport has already let go of.
bool closing(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_DISCONNECT_LATER || peer.state == ENET_PEER_STATE_DISCONNECTING ||
           peer.state == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT;
}

// Brings the slots up to date with ENet's table: a slot whose connection
// changed starts over.
void refresh_slots(Context& context) {
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < context.host->peerCount; ++i) {
        const ENetPeer& peer = context.host->peers[i];
        Context::Slot& slot = context.slots[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
            slot.active = false;
        } else if (!slot.active || slot.connect_id != peer.connectID) {
            slot = {true, peer.connectID, now, false};
        }
    }
}

// A connection that may give way to a new one: not yet identified and not
// about to report its end, or one already being closed.
bool may_give_way(const Context& context, std::size_t i) {
    const ENetPeer& peer = context.host->peers[i];
    if (!context.slots[i].active || peer.state == ENET_PEER_STATE_ZOMBIE) return false;
    return closing(peer) || !context.slots[i].identified;
}

void give_way(Context& context, std::size_t i) {
    ENetPeer& peer = context.host->peers[i];
    if (peer.state == ENET_PEER_STATE_CONNECTED) {
        // The transport knows it as waiting for its hello.
        Event gone;
        gone.kind = Event::Kind::Disconnect;
        gone.peer = &peer;
        gone.data = context.guard->refusal_data;
        context.pending.push_back(std::move(gone));
        enet_peer_disconnect_now(&peer, context.guard->refusal_data);
    } else {
        enet_peer_reset(&peer);
    }
    context.slots[i].active = false;
}

// The oldest connection among those `from` selects that may give way.
template <typename From>
std::optional<std::size_t> oldest(const Context& context, From from) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < context.host->peerCount; ++i) {
        if (!may_give_way(context, i) || !from(context.host->peers[i])) continue;
        if (!found || context.slots[i].since < context.slots[*found].since) found = i;
    }
    return found;
}

// Before ENet reads a connection request: room for it, taken from the oldest
// unidentified connection of its address when that address has its share,
// else from the oldest of all when no slot is free.
void make_room(Context& context, const ENetAddress& from) {
    refresh_slots(context);
    std::size_t same_address = 0;
    std::size_t free = 0;
    for (std::size_t i = 0; i < context.host->peerCount; ++i) {
        const ENetPeer& peer = context.host->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) ++free;
        if (may_give_way(context, i) && !closing(peer) && peer.address.host == from.host) ++same_address;
    }
    if (same_address >= context.guard->per_address) {
        if (const auto victim = oldest(context, [&](const ENetPeer& p) { return p.address.host == from.host; })) {
            give_way(context, *victim);
            return;
        }
    }
    if (free == 0) {
        if (const auto victim = oldest(context, [](const ENetPeer&) { return true; })) give_way(context, *victim);
    }
}

// Handshakes that did not complete in time end silently: ENet would keep
// them for its own, much longer time-out.
void end_slow_handshakes(Context& context) {
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < context.host->peerCount; ++i) {
        ENetPeer& peer = context.host->peers[i];
        const Context::Slot& slot = context.slots[i];
        if (slot.active && handshaking(peer) && now - slot.since > context.guard->handshake_timeout) {
            enet_peer_reset(&peer);
            context.slots[i].active = false;
        }
    }
}

// The connection a datagram is for, as ENet itself would accept it.
ENetPeer* addressed_peer(const ENetHost& host, const DatagramSummary& summary) {
    if (summary.peer >= host.peerCount) return nullptr;
    ENetPeer& peer = host.peers[summary.peer];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE) return nullptr;
    if (peer.address.host != host.receivedAddress.host || peer.address.port != host.receivedAddress.port) {
        return nullptr;
    }
    if (peer.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && summary.session != peer.incomingSessionID) {
        return nullptr;
    }
    return &peer;
}

// Every datagram passes here before ENet reads it.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
    Context* context = context_of(host->socket);
    if (context == nullptr) return 0;
    const auto summary = read_datagram(std::span(host->receivedData, host->receivedDataLength));
    if (!summary) return 0;
    if (summary->connect) {
        if (context->keeping) return 1;  // left for the owner's service
        if (context->guard) make_room(*context, host->receivedAddress);
        return 0;
    }
    if (summary->largest_message > context->message_limit) {
        // ENet stops at the oversized send (over its packet limit) and
        // buffers nothing of it; what came before it in the datagram, the
        // acknowledgements among it, still counts.
        ENetPeer* peer = addressed_peer(*host, *summary);
        const bool reported = std::any_of(context->pending.begin(), context->pending.end(), [&](const Event& e) {
            return e.kind == Event::Kind::Oversized && e.peer == peer;
        });
        if (peer != nullptr && peer->state == ENET_PEER_STATE_CONNECTED && !reported) {
            Event oversized;
            oversized.kind = Event::Kind::Oversized;
            oversized.peer = peer;
            context->pending.push_back(std::move(oversized));
        }
    }
    return 0;
}

std::optional<ENetAddress> to_enet(const ENetHost& host, const SocketAddress& address) {
    const auto handle = sockets::handle_of(host.socket, address);
    if (!handle) return std::nullopt;
    ENetAddress out{};
    out.host = handle->host;
    out.port = handle->port;
    return out;
}

bool disconnect_waiting(const ENetHost* host) {
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        if (host->peers[i].state == ENET_PEER_STATE_DISCONNECT_LATER) return true;
    }
    return false;
}

// An ENet event as the adapter reports it; a received packet is copied out
// and given back to ENet.
Event take_event(ENetEvent& event) {
    Event out;
    out.peer = event.peer;
    out.data = event.data;
    out.channel = event.channelID;
    switch (event.type) {
        case ENET_EVENT_TYPE_NONE: out.kind = Event::Kind::Idle; break;
        case ENET_EVENT_TYPE_CONNECT: out.kind = Event::Kind::Connect; break;
        case ENET_EVENT_TYPE_DISCONNECT: out.kind = Event::Kind::Disconnect; break;
        case ENET_EVENT_TYPE_RECEIVE:
            out.kind = Event::Kind::Receive;
            out.bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
            enet_packet_destroy(event.packet);
            event.packet = nullptr;
            break;
    }
    return out;
}

// The keeper's body. It reads the steady clock, as ENet times its own
// retransmissions and time-outs by the system's time whatever clock the
// transport reads, so a transport on a test's clock is kept alike.
void keep(Context& context) {
    std::unique_lock lock(context.lock);
    while (!context.stopping) {
        context.wake.wait_for(lock, kKeeperInterval, [&] { return context.stopping; });
        if (context.stopping) break;
        if (std::chrono::steady_clock::now() - context.serviced < kKeeperIdle) continue;
        // ENet sends, receives, acknowledges and retransmits; what it
        // reports waits in `kept` for the owner, up to the waiting-data
        // limit, and past it in ENet's own queues (no event to fill).
        context.keeping = true;
        ENetEvent event{};
        while (context.kept_bytes < context.host->maximumWaitingData &&
               enet_host_service(context.host, &event, 0) > 0) {
            context.kept.push_back(enet_detail::take_event(event));
            context.kept_bytes += context.kept.back().bytes.size();
        }
        if (context.kept_bytes >= context.host->maximumWaitingData) (void)enet_host_service(context.host, nullptr, 0);
        context.keeping = false;
    }
}

void stop_keeper(Context& context) {
    {
        const std::lock_guard lock(context.lock);
        context.stopping = true;
    }
    context.wake.notify_all();
    if (context.keeper.joinable()) context.keeper.join();
}

// A disconnect still waits for the peer to acknowledge what was sent before
// it. The host is served a little longer (a round trip on a good link) so
// that the peer receives both; what is still waiting then disconnects at
// once, so the peer at least hears that this side left rather than losing
// it to a time-out. Every other connection ends silently.
void close_host(Context& context) {
    stop_keeper(context);
    ENetHost* host = context.host;
    const auto until = std::chrono::steady_clock::now() + kLinger;
    while (disconnect_waiting(host) && std::chrono::steady_clock::now() < until) {
        ENetEvent event{};
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        if (disconnect_waiting(host)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer& peer = host->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECT_LATER) enet_peer_disconnect(&peer, peer.eventData);
    }
    enet_host_flush(host);
    enrol(host->socket, nullptr);
    sockets::withdraw(host->socket);
    enet_host_destroy(host);
}

}  // namespace enet_detail

std::expected<Host, std::string> Host::create(UdpSocket socket, const SocketAddress& local, std::size_t peer_limit,
                                              std::size_t message_limit) {
    enet_detail::initialize_once();
    const int fd = socket.fd();
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return std::unexpected(std::strerror(errno));
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &enet_detail::kSocketBuffer, sizeof enet_detail::kSocketBuffer);
    (void)setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &enet_detail::kSocketBuffer, sizeof enet_detail::kSocketBuffer);
    errno = 0;
    ENetHost* host = enet_host_create(nullptr, peer_limit, enet_detail::kChannels, 0, 0);
    if (host == nullptr) return std::unexpected(std::strerror(errno != 0 ? errno : ENOMEM));
    enet_socket_destroy(host->socket);
    host->socket = socket.release();
    sockets::enrol(host->socket, local.family == SocketAddress::Family::V6, host);
    host->address.port = local.port;
    // Nothing above the message limit is reassembled, and a connection's
    // messages waiting to be read stay within a few budgets' worth.
    host->maximumPacketSize = message_limit;
    host->maximumWaitingData = enet_detail::kWaitingMessages * message_limit;
    host->intercept = enet_detail::intercept;
    auto context = std::make_unique<Context>();
    context->host = host;
    context->message_limit = message_limit;
    context->slots.resize(host->peerCount);
    enet_detail::enrol(host->socket, context.get());
    Context* kept = context.get();
    auto keeper = kx::base::spawn_named("kx-enet-keeper", enet_detail::kKeeperStackBytes,
                                        [kept] { enet_detail::keep(*kept); });
    if (!keeper) {
        enet_detail::close_host(*context);
        return std::unexpected(keeper.error());
    }
    context->keeper = std::move(*keeper);
    return Host(std::move(context));
}

Host::Host(std::unique_ptr<Context> context) : context_(std::move(context)) {}

Host::Host(Host&& other) noexcept : context_(std::move(other.context_)), traffic_(other.traffic_) {}

Host& Host::operator=(Host&& other) noexcept {
    if (this != &other) {
        if (context_ != nullptr) enet_detail::close_host(*context_);
        context_ = std::move(other.context_);
        traffic_ = other.traffic_;
    }
    return *this;
}

Host::~Host() {
    if (context_ != nullptr) enet_detail::close_host(*context_);
}

std::expected<Event, int> Host::service() {
    Context& context = *context_;
    const std::lock_guard lock(context.lock);
    context.serviced = std::chrono::steady_clock::now();
    if (!context.pending.empty()) {
        Event made = std::move(context.pending.front());
        context.pending.pop_front();
        return made;
    }
    if (!context.kept.empty()) {
        Event kept = std::move(context.kept.front());
        context.kept.pop_front();
        context.kept_bytes -= kept.bytes.size();
        return kept;
    }
    if (context.guard) {
        enet_detail::refresh_slots(context);
        enet_detail::end_slow_handshakes(context);
    }
    ENetEvent event{};
    errno = 0;
    const int result = enet_host_service(context.host, &event, 0);
    if (result < 0) {
        const int error = errno;
        // ENet fails a round on a datagram longer than its buffer (with no
        // system error: the datagram is gone) and on what a peer's address
        // translator or a closed port reports; neither ends the service.
        if (error == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNREFUSED ||
            error == ECONNRESET) {
            Event skipped;
            skipped.kind = Event::Kind::Skipped;
            return skipped;
        }
        return std::unexpected(error);
    }
    if (event.type == ENET_EVENT_TYPE_NONE && !context.pending.empty()) {
        Event made = std::move(context.pending.front());
        context.pending.pop_front();
        return made;
    }
    return enet_detail::take_event(event);
}

std::optional<Peer> Host::connect(const SocketAddress& address, std::uint32_t data) {
    const std::lock_guard lock(context_->lock);
    const auto to = enet_detail::to_enet(*context_->host, address);
    if (!to) return std::nullopt;
    ENetPeer* peer = enet_host_connect(context_->host, &*to, enet_detail::kChannels, data);
    if (peer == nullptr) return std::nullopt;
    return peer;
}

std::expected<void, Host::SendFailure> Host::send(Peer peer, std::uint8_t channel,
                                                  std::span<const std::uint8_t> bytes, bool reliable) {
    const std::lock_guard lock(context_->lock);
    ENetPeer* to = enet_detail::as_peer(peer);
    if (to->state != ENET_PEER_STATE_CONNECTED) return std::unexpected(SendFailure{true, "the connection is not open"});
    if (bytes.size() > context_->host->maximumPacketSize) {
        return std::unexpected(SendFailure{false, "the packet is larger than ENet allows"});
    }
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return std::unexpected(SendFailure{false, "no memory for the packet"});
    if (enet_peer_send(to, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return std::unexpected(SendFailure{false, "ENet refused the packet"});
    }
    return {};
}

void Host::flush() {
    const std::lock_guard lock(context_->lock);
    enet_host_flush(context_->host);
}

void Host::guard_handshakes(const HandshakeGuard& guard) {
    const std::lock_guard lock(context_->lock);
    context_->guard = guard;
}

void Host::identified(Peer peer) {
    const std::lock_guard lock(context_->lock);
    enet_detail::refresh_slots(*context_);
    const auto i = static_cast<std::size_t>(enet_detail::as_peer(peer) - context_->host->peers);
    if (i < context_->slots.size()) context_->slots[i].identified = true;
}

void Host::disconnect(Peer peer, std::uint32_t data) {
    // ENet's disconnect drops whatever is still queued for the peer, so what
    // was queued just before (a refusal, a farewell) is sent first, and the
    // disconnect waits until the peer has acknowledged it.
    const std::lock_guard lock(context_->lock);
    enet_host_flush(context_->host);
    enet_peer_disconnect_later(enet_detail::as_peer(peer), data);
    enet_host_flush(context_->host);
}

void Host::reset(Peer peer) {
    const std::lock_guard lock(context_->lock);
    enet_peer_reset(enet_detail::as_peer(peer));
}

void Host::set_timeout(Peer peer, std::uint32_t limit, std::uint32_t minimum_ms, std::uint32_t maximum_ms) {
    const std::lock_guard lock(context_->lock);
    enet_peer_timeout(enet_detail::as_peer(peer), limit, minimum_ms, maximum_ms);
}

std::uint32_t Host::round_trip_time(Peer peer) const {
    const std::lock_guard lock(context_->lock);
    return enet_detail::as_peer(peer)->roundTripTime;
}

std::expected<void, int> Host::send_datagram(const SocketAddress& address, std::span<const std::uint8_t> bytes) {
    const std::lock_guard lock(context_->lock);
    const auto to = enet_detail::to_enet(*context_->host, address);
    if (!to) return std::unexpected(EAFNOSUPPORT);
    ENetBuffer buffer{};
    buffer.data = const_cast<std::uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    errno = 0;
    const int sent = enet_socket_send(context_->host->socket, &*to, &buffer, 1);
    if (sent < 0) return std::unexpected(errno != 0 ? errno : EIO);
    if (sent == 0) return std::unexpected(EWOULDBLOCK);
    ++traffic_.datagrams_sent;
    traffic_.bytes_sent += static_cast<std::uint64_t>(sent);
    return {};
}

Traffic Host::traffic() {
    const std::lock_guard lock(context_->lock);
    ENetHost* host = context_->host;
    traffic_.datagrams_sent += host->totalSentPackets;
    traffic_.bytes_sent += host->totalSentData;
    traffic_.datagrams_received += host->totalReceivedPackets;
    traffic_.bytes_received += host->totalReceivedData;
    host->totalSentPackets = host->totalSentData = host->totalReceivedPackets = host->totalReceivedData = 0;
    return traffic_;
}

}  // namespace kx::client::network_transport::enet::adapter
