// The round trip of a 64-byte reliable message between two ENet transports
// on loopback, beside its anchors in the same program: a raw UDP round trip
// (sendto and recvfrom) and two bare libenet hosts. Each iteration is one
// round trip, both ends served busily in one thread; the median over the
// repetitions is the figure.
#include <cstdint>
#include <vector>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kx/client/network_transport/enet_transport.hpp"

namespace {

using namespace kx::client::network_transport;
using namespace kx::client::network_transport::enet;

// Times the same 64-byte exchange over plain sockets, bare ENet and EnetTransport, so that the
// cost of each layer shows as a difference. Each benchmark opens both ends on loopback ports
// picked by the kernel, and the two ENet ones also finish connecting before the timed loop starts.
// One thread plays both ends, so a message must be on its way before the other end is served. The
// helpers spin until it arrives and have no time-out.
constexpr std::size_t kMessage = 64;

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Port 0 makes the kernel pick a free port, which address_of reads back. The caller owns the
// descriptor and closes it.
int bound_udp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback_address(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
}

sockaddr_in address_of(int fd) {
    sockaddr_in address{};
    // getsockname reads this as the room available, so it must be set before the call.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

void BM_RawUdpRoundTrip(benchmark::State& state) {
    const int a = bound_udp(), b = bound_udp();
    const sockaddr_in to_a = address_of(a), to_b = address_of(b);
    std::vector<std::uint8_t> message(kMessage, 7), buffer(2048);
    for (auto _ : state) {
        ::sendto(a, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to_b), sizeof to_b);
        // The socket blocks, so this waits for the datagram just sent; 2048 bytes of room keep the
        // 64 from being cut short.
        const ssize_t got = ::recvfrom(b, buffer.data(), buffer.size(), 0, nullptr, nullptr);
        ::sendto(b, buffer.data(), static_cast<std::size_t>(got), 0, reinterpret_cast<const sockaddr*>(&to_a),
                 sizeof to_a);
        benchmark::DoNotOptimize(::recvfrom(a, buffer.data(), buffer.size(), 0, nullptr, nullptr));
    }
    ::close(a);
    ::close(b);
}

// Serves the host without waiting until it reports a received packet.
void serve_until_received(ENetHost* host, ENetPeer** from) {
    ENetEvent event{};
    for (;;) {
        if (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT && from != nullptr) *from = event.peer;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                if (from != nullptr) *from = event.peer;
                // A received packet belongs to the caller, so without this each round trip would
                // leak one.
                enet_packet_destroy(event.packet);
                return;
            }
        }
    }
}

void BM_BareEnetRoundTrip(benchmark::State& state) {
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    ENetHost* server = enet_host_create(&address, 4, 3, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 3, 0, 0);
    ENetAddress server_address{};
    // The server was bound to port 0, so the client can learn the real port only from the socket.
    enet_socket_get_address(server->socket, &server_address);
    enet_address_set_host_ip(&server_address, "127.0.0.1");
    ENetPeer* to_server = enet_host_connect(client, &server_address, 3, 11);
    ENetEvent event{};
    ENetPeer* to_client = nullptr;
    // ENet's handshake needs answers from both ends, so they are served in turn until the server
    // has its peer and the client counts as connected.
    while (to_client == nullptr || to_server->state != ENET_PEER_STATE_CONNECTED) {
        if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) to_client = event.peer;
        enet_host_service(client, &event, 0);
    }
    std::vector<std::uint8_t> message(kMessage, 7);
    for (auto _ : state) {
        enet_peer_send(to_server, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        // Sending only queues the packet. The next wait serves the server alone, so without this
        // flush it would spin forever.
        enet_host_flush(client);
        ENetPeer* from = nullptr;
        serve_until_received(server, &from);
        enet_peer_send(to_client, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(server);
        serve_until_received(client, nullptr);
    }
    enet_host_destroy(client);
    enet_host_destroy(server);
}

// Polls the transport until it reports a message.
void poll_until_message(EnetTransport& transport, std::vector<PeerEvent>& events) {
    for (;;) {
        // Removes the last round trip's message, so the test below sees only what this poll
        // delivers.
        events.clear();
        (void)transport.poll(events);
        for (const PeerEvent& event : events) {
            if (std::holds_alternative<PeerEvent::Message>(event.value)) return;
        }
    }
}

void BM_EnetTransportRoundTrip(benchmark::State& state) {
    // Thousands of round trips a second are a flood by the joiner budgets'
    // measure; the benchmark lifts them, and pays for the checks all the same.
    TransportLimits limits;
    // Both budgets must go up. At 20,000 round trips a second, the default 400 messages, refilled
    // at 200 a second, would last about 20 ms; the default 524288 bytes hold only 8192 payloads of
    // 64.
    limits.message_rate = limits.message_burst = 1e12;
    limits.byte_rate = limits.byte_burst = 1e15;
    auto host = EnetTransport::host(SocketAddress::loopback(0), limits);
    auto socket = UdpSocket::bind(SocketAddress::loopback(0));
    auto joiner = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(host->local_address().port),
                                            std::nullopt, TransportLimits{});
    std::vector<PeerEvent> events;
    // The joiner has no number until the host admits it, and admission needs both ends polled.
    while (!joiner->local_peer()) {
        (void)host->poll(events);
        (void)joiner->poll(events);
    }
    std::vector<std::uint8_t> message(kMessage, 7);
    const PeerId joiner_id = *joiner->local_peer();
    // The host is peer 1 and false asks for reliable delivery. Only the receiving end is polled
    // after each send, so send itself must put the datagram out.
    for (auto _ : state) {
        (void)joiner->send(Recipient::to(1), false, message);
        poll_until_message(*host, events);
        (void)host->send(Recipient::to(joiner_id), false, message);
        poll_until_message(*joiner, events);
    }
}

}  // namespace

// With nine repetitions the median is the fifth fastest, so one disturbed run barely moves it.
BENCHMARK(BM_RawUdpRoundTrip)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareEnetRoundTrip)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_EnetTransportRoundTrip)->Repetitions(9)->ReportAggregatesOnly(true);
