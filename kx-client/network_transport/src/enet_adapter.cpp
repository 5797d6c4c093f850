// libenet behind the adapter. ENet opens and binds its own socket; the
// transport needs its own (a relay registration hands one over, and a
// hosting machine binds with its own error texts), so the host is created
// without an address and our socket is put in the place of ENet's.
#include "enet_adapter.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kx::client::network_transport::enet::adapter {

namespace enet_detail {

constexpr std::size_t kChannels = 3;
// What ENet gives its own sockets.
constexpr int kSocketBuffer = 256 * 1024;
// How long a closing host waits for its last disconnects.
constexpr auto kLinger = std::chrono::milliseconds(100);

void initialize_once() {
    static std::once_flag once;
    std::call_once(once, [] { (void)enet_initialize(); });
}

ENetHost* as_host(void* host) { return static_cast<ENetHost*>(host); }
ENetPeer* as_peer(Peer peer) { return static_cast<ENetPeer*>(const_cast<void*>(peer)); }

ENetAddress to_enet(const SocketAddress& address) {
    ENetAddress out{};
    std::memcpy(&out.host, address.ip.data(), 4);  // already in network order
    out.port = address.port;
    return out;
}

bool disconnect_waiting(const ENetHost* host) {
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        if (host->peers[i].state == ENET_PEER_STATE_DISCONNECT_LATER) return true;
    }
    return false;
}

// A disconnect still waits for the peer to acknowledge what was sent before
// it. The host is served a little longer (a round trip on a good link) so
// that the peer receives both; what is still waiting then disconnects at
// once, so the peer at least hears that this side left rather than losing
// it to a time-out. Every other connection ends silently.
void close_host(void* raw) {
    ENetHost* host = as_host(raw);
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
    enet_host_destroy(host);
}

}  // namespace enet_detail

std::expected<Host, std::string> Host::create(UdpSocket socket, const SocketAddress& local, std::size_t peer_limit) {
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
    host->address = enet_detail::to_enet(local);
    return Host(host);
}

Host::Host(Host&& other) noexcept : host_(std::exchange(other.host_, nullptr)), traffic_(other.traffic_) {}

Host& Host::operator=(Host&& other) noexcept {
    if (this != &other) {
        if (host_ != nullptr) enet_detail::close_host(host_);
        host_ = std::exchange(other.host_, nullptr);
        traffic_ = other.traffic_;
    }
    return *this;
}

Host::~Host() {
    if (host_ != nullptr) enet_detail::close_host(host_);
}

std::expected<Event, int> Host::service() {
    ENetEvent event{};
    errno = 0;
    const int result = enet_host_service(enet_detail::as_host(host_), &event, 0);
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
            break;
    }
    return out;
}

std::optional<Peer> Host::connect(const SocketAddress& address, std::uint32_t data) {
    if (address.family != SocketAddress::Family::V4) return std::nullopt;
    const ENetAddress to = enet_detail::to_enet(address);
    ENetPeer* peer = enet_host_connect(enet_detail::as_host(host_), &to, enet_detail::kChannels, data);
    if (peer == nullptr) return std::nullopt;
    return peer;
}

std::expected<void, std::string> Host::send(Peer peer, std::uint8_t channel, std::span<const std::uint8_t> bytes,
                                            bool reliable) {
    ENetPeer* to = enet_detail::as_peer(peer);
    if (to->state != ENET_PEER_STATE_CONNECTED) return std::unexpected(std::string("the connection is not open"));
    if (bytes.size() > enet_detail::as_host(host_)->maximumPacketSize) {
        return std::unexpected(std::string("the packet is larger than ENet allows"));
    }
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return std::unexpected(std::string("no memory for the packet"));
    if (enet_peer_send(to, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return std::unexpected(std::string("ENet refused the packet"));
    }
    return {};
}

void Host::flush() { enet_host_flush(enet_detail::as_host(host_)); }

void Host::disconnect(Peer peer, std::uint32_t data) {
    // ENet's disconnect drops whatever is still queued for the peer, so what
    // was queued just before (a refusal, a farewell) is sent first, and the
    // disconnect waits until the peer has acknowledged it.
    flush();
    enet_peer_disconnect_later(enet_detail::as_peer(peer), data);
    flush();
}

void Host::reset(Peer peer) { enet_peer_reset(enet_detail::as_peer(peer)); }

void Host::set_timeout(Peer peer, std::uint32_t limit, std::uint32_t minimum_ms, std::uint32_t maximum_ms) {
    enet_peer_timeout(enet_detail::as_peer(peer), limit, minimum_ms, maximum_ms);
}

std::uint32_t Host::round_trip_time(Peer peer) const { return enet_detail::as_peer(peer)->roundTripTime; }

std::expected<void, int> Host::send_datagram(const SocketAddress& address, std::span<const std::uint8_t> bytes) {
    if (address.family != SocketAddress::Family::V4) return std::unexpected(EAFNOSUPPORT);
    const ENetAddress to = enet_detail::to_enet(address);
    ENetBuffer buffer{};
    buffer.data = const_cast<std::uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    errno = 0;
    const int sent = enet_socket_send(enet_detail::as_host(host_)->socket, &to, &buffer, 1);
    if (sent < 0) return std::unexpected(errno != 0 ? errno : EIO);
    if (sent == 0) return std::unexpected(EWOULDBLOCK);
    ++traffic_.datagrams_sent;
    traffic_.bytes_sent += static_cast<std::uint64_t>(sent);
    return {};
}

Traffic Host::traffic() {
    ENetHost* host = enet_detail::as_host(host_);
    traffic_.datagrams_sent += host->totalSentPackets;
    traffic_.bytes_sent += host->totalSentData;
    traffic_.datagrams_received += host->totalReceivedPackets;
    traffic_.bytes_received += host->totalReceivedData;
    host->totalSentPackets = host->totalSentData = host->totalReceivedPackets = host->totalReceivedData = 0;
    return traffic_;
}

}  // namespace kx::client::network_transport::enet::adapter
