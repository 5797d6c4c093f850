// The ENet transport between real transports on 127.0.0.1: admission and
// numbering, the seat limit, resuming and leaving, removals, the budgets,
// the hello and answer time-outs, every disconnect data value, and what a
// hostile raw ENet peer can and cannot do.
#include "kx/client/network_transport/enet_transport.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/client/network_transport/admission.hpp"
#include "kx/testkit/progress_wait.hpp"
#include "kx/testkit/program.hpp"

#include "transport_rig.hpp"

namespace kx::client::network_transport {
namespace {

using namespace rig;
using enet::AdmissionRefusal;
using enet::ResumeTicket;

std::size_t count_connected(const std::vector<PeerEvent>& events) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const PeerEvent& e) {
        return std::holds_alternative<PeerEvent::Connected>(e.value);
    }));
}

DisconnectReason refusal(AdmissionRefusal code) {
    return DisconnectReason::refused(std::string(enet::refusal_text(code)));
}

TEST(EnetTransport, NumbersJoinersFromTwoAndRefusesOnePastTheLimit) {
    TransportLimits limits = short_limits();
    limits.remote_peers = 2;
    EnetTransport host_transport = open_host(limits);
    const std::uint16_t port = host_transport.local_address().port;
    EnetTransport first_transport = open_joiner(port);
    EnetTransport second_transport = open_joiner(port);
    Polled host{&host_transport}, first{&first_transport}, second{&second_transport};
    ASSERT_TRUE(pump_until({&host, &first, &second}, [&] { return count_connected(host.events) == 2; }));
    ASSERT_TRUE(pump_until({&first, &second}, [&] { return first.events.size() == 1 && second.events.size() == 1; }));
    EXPECT_EQ(host.events, (std::vector{connected(2), connected(3)}));
    EXPECT_EQ(host_transport.local_peer(), 1u);
    // The two joiners raced; each learnt its own number.
    const std::vector numbers{*first_transport.local_peer(), *second_transport.local_peer()};
    EXPECT_TRUE(numbers == (std::vector<PeerId>{2, 3}) || numbers == (std::vector<PeerId>{3, 2}));
    EXPECT_EQ(first.events, std::vector{connected(*first_transport.local_peer())});

    // A third is refused with its reason; the host's seats and the events it
    // has not yet handed out stay as they were.
    ASSERT_TRUE(host_transport.send(Recipient::all(), false, bytes_of("kept")).has_value());
    ASSERT_TRUE(pump_until({&first, &second}, [&] { return first.events.size() == 2 && second.events.size() == 2; }));
    ASSERT_TRUE(first_transport.send(Recipient::to(1), true, bytes_of("queued")).has_value());
    EnetTransport third_transport = open_joiner(port);
    Polled third{&third_transport};
    host.events.clear();
    ASSERT_TRUE(pump_until({&host, &third}, [&] { return !third.events.empty(); }));
    EXPECT_EQ(third.events, std::vector{disconnected(1, refusal(AdmissionRefusal::SessionFull))});
    EXPECT_EQ(third_transport.local_peer(), std::nullopt);
    EXPECT_EQ(host.events, std::vector{message(*first_transport.local_peer(), bytes_of("queued"), true)});

    // One peer alone, and one that is not there.
    const PeerId second_id = *second_transport.local_peer();
    ASSERT_TRUE(host_transport.send(Recipient::to(second_id), false, bytes_of("only you")).has_value());
    ASSERT_TRUE(pump_until({&second}, [&] { return second.events.size() == 3; }));
    EXPECT_EQ(second.events.back(), message(1, bytes_of("only you")));
    const auto missing = host_transport.send(Recipient::to(9), false, bytes_of("x"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().to_string(), "player 9 is not connected");
    EXPECT_TRUE(host_transport.round_trip_time(second_id).has_value());
    EXPECT_FALSE(host_transport.round_trip_time(9).has_value());
    EXPECT_TRUE(second_transport.round_trip_time(1).has_value());
    EXPECT_FALSE(second_transport.round_trip_time(2).has_value());
}

TEST(EnetTransport, ALostPlayerResumesItsSeatAndALeftOneCannot) {
    EnetTransport host_transport = open_host();
    const std::uint16_t port = host_transport.local_address().port;
    Polled host{&host_transport};
    std::optional<ResumeTicket> lost_ticket, left_ticket;
    {
        EnetTransport lost_transport = open_joiner(port);
        Polled lost{&lost_transport};
        ASSERT_TRUE(pump_until({&host, &lost}, [&] { return !lost.events.empty(); }));
        lost_ticket = lost_transport.resume_ticket();
        ASSERT_TRUE(lost_ticket.has_value());
        EXPECT_EQ(lost_ticket->peer, 2u);
    }  // gone without a word: the host hears nothing more from it
    ASSERT_TRUE(pump_until({&host}, [&] { return host.events.size() == 2; }));
    EXPECT_EQ(host.events.back(), disconnected(2, DisconnectReason::timed_out()));

    EnetTransport back_transport = open_joiner(port, lost_ticket);
    Polled back{&back_transport};
    ASSERT_TRUE(pump_until({&host, &back}, [&] { return !back.events.empty() && host.events.size() == 3; }));
    EXPECT_EQ(back.events, std::vector{connected(2, true)});
    EXPECT_EQ(host.events.back(), connected(2, true));
    EXPECT_EQ(back_transport.resume_ticket(), lost_ticket);

    EnetTransport leaving_transport = open_joiner(port);
    Polled leaving{&leaving_transport};
    ASSERT_TRUE(pump_until({&host, &leaving}, [&] { return !leaving.events.empty(); }));
    left_ticket = leaving_transport.resume_ticket();
    ASSERT_EQ(left_ticket->peer, 3u);
    leaving_transport.disconnect(1);
    EXPECT_TRUE(leaving_transport.closed());
    ASSERT_TRUE(pump_until({&host, &leaving}, [&] { return host.events.size() == 5; }));
    EXPECT_EQ(host.events.back(), disconnected(3, DisconnectReason::left()));

    // Its ticket no longer names a seat; a forged token fails the same way.
    ResumeTicket forged = *lost_ticket;
    forged.token[0] ^= 1;
    for (const ResumeTicket& ticket : {*left_ticket, forged}) {
        EnetTransport retry_transport = open_joiner(port, ticket);
        Polled retry{&retry_transport};
        ASSERT_TRUE(pump_until({&host, &retry}, [&] { return !retry.events.empty(); }));
        EXPECT_EQ(retry.events, std::vector{disconnected(1, refusal(AdmissionRefusal::ResumeMismatch))});
    }
    // Numbers are never handed out twice.
    EnetTransport next_transport = open_joiner(port);
    Polled next{&next_transport};
    ASSERT_TRUE(pump_until({&host, &next}, [&] { return !next.events.empty(); }));
    EXPECT_EQ(next.events, std::vector{connected(4)});
}

TEST(EnetTransport, RemovalsAndClosingReachTheJoinersAfterWhatWasQueued) {
    EnetTransport host_transport = open_host();
    const std::uint16_t port = host_transport.local_address().port;
    EnetTransport removed_transport = open_joiner(port);
    Polled host{&host_transport}, removed{&removed_transport};
    ASSERT_TRUE(pump_until({&host, &removed}, [&] { return !removed.events.empty(); }));
    EnetTransport staying_transport = open_joiner(port);
    Polled staying{&staying_transport};
    ASSERT_TRUE(pump_until({&host, &staying}, [&] { return !staying.events.empty(); }));
    host.events.clear();

    // The message queued just before the removal arrives first.
    ASSERT_TRUE(host_transport.send(Recipient::to(2), false, bytes_of("farewell")).has_value());
    host_transport.disconnect(2);
    ASSERT_TRUE(pump_until({&host, &removed}, [&] { return removed.events.size() == 3; }));
    EXPECT_EQ(removed.events[1], message(1, bytes_of("farewell")));
    EXPECT_EQ(removed.events[2], disconnected(1, DisconnectReason::refused("the host removed you from the session")));
    EXPECT_EQ(host.events, std::vector{disconnected(2, DisconnectReason::local_close())});

    ASSERT_TRUE(host_transport.send(Recipient::all(), false, bytes_of("the end")).has_value());
    host_transport.disconnect(std::nullopt);
    EXPECT_TRUE(host_transport.closed());
    ASSERT_TRUE(pump_until({&host, &staying}, [&] { return staying.events.size() == 3; }));
    EXPECT_EQ(staying.events[1], message(1, bytes_of("the end")));
    EXPECT_EQ(staying.events[2], disconnected(1, DisconnectReason::left()));
    EXPECT_EQ(host_transport.send(Recipient::all(), false, bytes_of("x")).error(), TransportError::connection_closed());
    EXPECT_FALSE(host_transport.round_trip_time(3).has_value());

    // A closed host admits no one.
    EnetTransport late_transport = open_joiner(port);
    Polled late{&late_transport};
    ASSERT_TRUE(pump_until({&host, &late}, [&] { return !late.events.empty(); }));
    EXPECT_EQ(late.events, std::vector{disconnected(1, refusal(AdmissionRefusal::NotAccepting))});
}

// A raw client that connects with `data` and, once ENet has connected it,
// sends `hello` on `channel`.
struct HostileHello {
    const char* name;
    std::uint32_t connect_data;
    std::uint8_t channel;
    std::vector<std::uint8_t> hello;
    std::uint32_t refused_with;
};

std::vector<std::uint8_t> hello_bytes(const enet::Hello& hello) {
    const auto bytes = enet::encode_hello(hello);
    return {bytes.begin(), bytes.end()};
}

TEST(EnetTransport, RefusesHelloFaultsOfARawClient) {
    std::vector<std::uint8_t> stray = hello_bytes({});
    stray[15] = 1;  // a ticket byte without the resume flag
    std::vector<std::uint8_t> version = hello_bytes({});
    version[4] = 12;
    std::vector<std::uint8_t> flag = hello_bytes({});
    flag[6] = 2;
    std::vector<std::uint8_t> short_hello = hello_bytes({});
    short_hello.pop_back();
    const std::vector<HostileHello> cases{
        {"another protocol version", 10, 2, hello_bytes({}), 101},
        {"a hello on channel 0", 11, 0, hello_bytes({}), 105},
        {"a hello of 26 bytes", 11, 2, short_hello, 105},
        {"a stray ticket byte", 11, 2, stray, 105},
        {"a resume flag of 2", 11, 2, flag, 105},
        {"another hello version", 11, 2, version, 101},
        {"a ticket for no seat", 11, 2, hello_bytes({ResumeTicket{2, {}}}), 103},
        {"a lobby frame first", 11, 0, bytes_of("KXLB"), 105},
    };
    EnetTransport host_transport = open_host();
    Polled host{&host_transport};
    for (const HostileHello& c : cases) {
        SCOPED_TRACE(c.name);
        RawEnet raw = RawEnet::client();
        raw.connect(host_transport.local_address().port, c.connect_data);
        bool sent = false;
        ASSERT_TRUE(pump_until(
            {&host}, [&] { return raw.disconnect_data().has_value(); },
            [&] {
                raw.service();
                if (raw.connected() && !sent) {
                    raw.send(c.channel, c.hello);
                    sent = true;
                }
            }));
        EXPECT_EQ(raw.disconnect_data(), c.refused_with);
    }
    EXPECT_TRUE(host.events.empty());
}

// A raw client admitted by the host, for the faults of an admitted joiner.
RawEnet admitted_raw_client(Polled& host, std::uint16_t port) {
    RawEnet raw = RawEnet::client();
    raw.connect(port, 11);
    bool sent = false;
    EXPECT_TRUE(pump_until(
        {&host}, [&] { return !raw.received().empty(); },
        [&] {
            raw.service();
            if (raw.connected() && !sent) {
                raw.send(2, hello_bytes({}));
                sent = true;
            }
        }));
    return raw;
}

TEST(EnetTransport, RemovesAnAdmittedJoinerThatBreaksTheRules) {
    struct Fault {
        const char* name;
        std::size_t messages;
        std::size_t length;
        std::uint8_t channel;
        std::size_t delivered;
        AdmissionRefusal code;
    };
    // The clock stands still: nothing refills the budgets.
    const std::vector<Fault> faults{
        {"401 messages in one instant", 401, 8, 0, 400, AdmissionRefusal::TooManyMessages},
        {"33 messages of 16384 bytes", 33, 16384, 1, 32, AdmissionRefusal::TooManyMessages},
        {"a message of 16385 bytes", 1, 16385, 0, 0, AdmissionRefusal::OversizedMessage},
        {"a second hello", 1, 27, 2, 0, AdmissionRefusal::NoIdentification},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        HandClock clock;
        EnetTransport host_transport = open_host(short_limits(), clock.clock());
        Polled host{&host_transport};
        RawEnet raw = admitted_raw_client(host, host_transport.local_address().port);
        ASSERT_EQ(host.events, std::vector{connected(2)});
        const auto admission = enet::read_admission(raw.received().front().second);
        ASSERT_TRUE(admission.has_value());
        EXPECT_EQ(admission->ticket.peer, 2u);
        host.events.clear();
        const std::vector<std::uint8_t> payload =
            fault.channel == 2 ? hello_bytes({}) : std::vector<std::uint8_t>(fault.length, 0x5A);
        for (std::size_t i = 0; i < fault.messages; ++i) raw.send(fault.channel, payload);
        ASSERT_TRUE(pump_until(
            {&host}, [&] { return raw.disconnect_data().has_value(); }, [&] { raw.service(); }));
        EXPECT_EQ(raw.disconnect_data(), enet::kRefusalData + static_cast<std::uint32_t>(fault.code));
        ASSERT_EQ(host.events.size(), fault.delivered + 1);
        EXPECT_EQ(host.events.back(), disconnected(2, refusal(fault.code)));
        EXPECT_FALSE(host_transport.round_trip_time(2).has_value());
    }
}

TEST(EnetTransport, TheBudgetsRefillWithTime) {
    HandClock clock;
    EnetTransport host_transport = open_host(short_limits(), clock.clock());
    Polled host{&host_transport};
    RawEnet raw = admitted_raw_client(host, host_transport.local_address().port);
    host.events.clear();
    const std::vector<std::uint8_t> payload(8, 1);
    for (int i = 0; i < 400; ++i) raw.send(0, payload);
    ASSERT_TRUE(pump_until(
        {&host}, [&] { return host.events.size() == 400; }, [&] { raw.service(); }));
    // Half a second refills a hundred messages.
    clock.advance(500ms);
    for (int i = 0; i < 100; ++i) raw.send(0, payload);
    ASSERT_TRUE(pump_until(
        {&host}, [&] { return host.events.size() == 500; }, [&] { raw.service(); }));
    EXPECT_TRUE(std::holds_alternative<PeerEvent::Message>(host.events.back().value));
    EXPECT_TRUE(raw.connected());
}

TEST(EnetTransport, RefusesAConnectionThatDoesNotIdentifyItselfInTime) {
    HandClock clock;
    EnetTransport host_transport = open_host(short_limits(), clock.clock());
    Polled host{&host_transport};
    RawEnet raw = RawEnet::client();
    raw.connect(host_transport.local_address().port, 11);
    ASSERT_TRUE(pump_until(
        {&host}, [&] { return raw.connected(); }, [&] { raw.service(); }));
    // The host's side of the connection completes a moment later.
    (void)pump_until(
        {&host}, [] { return false; }, [&] { raw.service(); }, 100ms);
    clock.advance(5000ms);
    ASSERT_TRUE(host_transport.poll(host.events).has_value());
    raw.service();
    EXPECT_FALSE(raw.disconnect_data().has_value());
    clock.advance(1ms);
    ASSERT_TRUE(pump_until(
        {&host}, [&] { return raw.disconnect_data().has_value(); }, [&] { raw.service(); }));
    EXPECT_EQ(raw.disconnect_data(), 105u);
    EXPECT_TRUE(host.events.empty());
}

// A raw host that admits the joiner (or not) and then disconnects it.
struct HostEnding {
    const char* name;
    bool admit;
    std::uint32_t data;
    DisconnectReason reason;
};

TEST(EnetTransport, AJoinerReadsEveryDisconnectDataValue) {
    std::vector<HostEnding> endings{
        {"refused before admission", false, 102, refusal(AdmissionRefusal::SessionFull)},
        {"the session closed", true, 3, DisconnectReason::left()},
        {"the session closed early", false, 3, DisconnectReason::left()},
        {"removed", true, 4, DisconnectReason::refused("the host removed you from the session")},
        {"lost after admission", true, 0, DisconnectReason::timed_out()},
        {"lost before admission", false, 0, DisconnectReason::refused("the host did not answer")},
        {"an unknown value", false, 108, DisconnectReason::refused("the host did not answer")},
    };
    for (std::uint8_t code = 1; code <= 7; ++code) {
        endings.push_back({"a refusal", true, 100u + code, refusal(static_cast<AdmissionRefusal>(code))});
    }
    for (const HostEnding& ending : endings) {
        SCOPED_TRACE(std::string(ending.name) + " " + std::to_string(ending.data));
        RawEnet raw = RawEnet::server();
        EnetTransport joiner_transport = open_joiner(raw.port());
        Polled joiner{&joiner_transport};
        ASSERT_TRUE(pump_until(
            {&joiner}, [&] { return !raw.received().empty(); }, [&] { raw.service(); }));
        EXPECT_EQ(raw.received().front(), std::make_pair(std::uint8_t{2}, hello_bytes({})));
        if (ending.admit) {
            const auto admission = enet::encode_admission({{5, {}}, false});
            raw.send(2, admission);
            ASSERT_TRUE(pump_until(
                {&joiner}, [&] { return !joiner.events.empty(); }, [&] { raw.service(); }));
            EXPECT_EQ(joiner_transport.local_peer(), 5u);
        }
        raw.disconnect(ending.data);
        ASSERT_TRUE(pump_until(
            {&joiner}, [&] { return joiner_transport.closed(); }, [&] { raw.service(); }));
        EXPECT_EQ(joiner.events.back(), disconnected(1, ending.reason));
        EXPECT_EQ(joiner_transport.local_peer(), std::nullopt);
    }
}

TEST(EnetTransport, AJoinerKeepsSixtyFourMessagesThatCameBeforeItsAdmission) {
    RawEnet raw = RawEnet::server();
    EnetTransport joiner_transport = open_joiner(raw.port());
    Polled joiner{&joiner_transport};
    ASSERT_TRUE(pump_until(
        {&joiner}, [&] { return !raw.received().empty(); }, [&] { raw.service(); }));
    EXPECT_EQ(joiner_transport.send(Recipient::all(), false, bytes_of("x")).error(), TransportError::not_connected());
    for (int i = 0; i < 65; ++i) raw.send(0, bytes_of("early " + std::to_string(i)));
    // A wrong admission is ignored; then the real one.
    raw.send(2, bytes_of("KXOK"));
    raw.send(2, enet::encode_admission({{3, {}}, true}));
    ASSERT_TRUE(pump_until(
        {&joiner}, [&] { return joiner.events.size() == 65; }, [&] { raw.service(); }));
    EXPECT_EQ(joiner.events.front(), connected(3, true));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(joiner.events[1 + i], message(1, bytes_of("early " + std::to_string(i))));
    const auto other = joiner_transport.send(Recipient::to(2), false, bytes_of("x"));
    EXPECT_EQ(other.error().to_string(), "player 2 is not connected");
}

TEST(EnetTransport, AJoinerGivesUpOnAHostThatNeverAnswers) {
    // A socket that takes datagrams and never answers.
    auto silent = UdpSocket::bind(SocketAddress::loopback(0));
    ASSERT_TRUE(silent.has_value());
    HandClock clock;
    EnetTransport joiner_transport =
        open_joiner(silent->local_address()->port, std::nullopt, short_limits(), clock.clock());
    Polled joiner{&joiner_transport};
    clock.advance(10000ms);
    ASSERT_TRUE(joiner_transport.poll(joiner.events).has_value());
    EXPECT_TRUE(joiner.events.empty());
    clock.advance(1ms);
    ASSERT_TRUE(joiner_transport.poll(joiner.events).has_value());
    EXPECT_EQ(joiner.events,
              std::vector{disconnected(1, DisconnectReason::refused("no answer from the host within 10 seconds"))});
    EXPECT_EQ(joiner_transport.send(Recipient::all(), false, bytes_of("x")).error().to_string(),
              "the connection has been closed");
    const std::vector<std::uint8_t> oversized(16385, 0);
    EXPECT_EQ(joiner_transport.send(Recipient::all(), false, oversized).error().to_string(),
              "a network message of 16385 bytes exceeds the 16384-byte limit");
    EXPECT_FALSE(joiner_transport.round_trip_time(1).has_value());
}

TEST(EnetTransport, AHostDropsPunchesAndStrayDatagramsAndKeepsServing) {
    EnetTransport host_transport = open_host();
    const std::uint16_t port = host_transport.local_address().port;
    Polled host{&host_transport};
    EnetTransport puncher_transport = open_host();
    ASSERT_TRUE(puncher_transport.punch(SocketAddress::loopback(port)).has_value());
    // Datagrams no ENet peer would send: one longer than ENet reads, and
    // a few bytes of nothing.
    const int raw = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<std::uint8_t> long_datagram(5000, 0xFF), short_datagram{0x01};
    for (const auto& datagram : {long_datagram, short_datagram}) {
        ASSERT_GT(::sendto(raw, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  0);
    }
    ::close(raw);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(host_transport.poll(host.events).has_value());
    EXPECT_TRUE(host.events.empty());
    EnetTransport joiner_transport = open_joiner(port);
    Polled joiner{&joiner_transport};
    ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return !joiner.events.empty(); }));
    EXPECT_EQ(host.events, std::vector{connected(2)});
    EXPECT_GT(host_transport.traffic().datagrams_received, 0u);
}

// Sockets that send bare ENet connection requests and never answer what
// the host says back, from one loopback address.
class BareConnects {
public:
    BareConnects(std::uint16_t port, std::uint8_t source_octet, std::size_t sockets) : port_(port) {
        for (std::size_t i = 0; i < sockets; ++i) {
            auto socket = UdpSocket::bind(SocketAddress::v4(127, 0, 0, source_octet, 0));
            EXPECT_TRUE(socket.has_value());
            sockets_.push_back(std::move(*socket));
        }
    }
    // One request from the next socket, with a connection id of its own.
    void send() {
        ENetProtocolHeader header{};
        header.peerID = htons(static_cast<std::uint16_t>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
        header.sentTime = htons(static_cast<std::uint16_t>(sent_));
        ENetProtocolConnect connect{};
        connect.header.command =
            static_cast<std::uint8_t>(int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
        connect.header.channelID = 0xFF;
        connect.header.reliableSequenceNumber = htons(1);
        connect.outgoingPeerID = htons(0);
        connect.incomingSessionID = connect.outgoingSessionID = 0xFF;
        connect.mtu = htonl(1400);
        connect.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
        connect.channelCount = htonl(3);
        connect.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
        connect.packetThrottleAcceleration = htonl(2);
        connect.packetThrottleDeceleration = htonl(2);
        connect.connectID = htonl(0x5000 + static_cast<std::uint32_t>(sent_));
        connect.data = htonl(11);
        std::array<std::uint8_t, sizeof header + sizeof connect> datagram{};
        std::memcpy(datagram.data(), &header, sizeof header);
        std::memcpy(datagram.data() + sizeof header, &connect, sizeof connect);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = sockets_[sent_ % sockets_.size()].fd();
        EXPECT_EQ(::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(datagram.size()));
        ++sent_;
    }
    std::size_t sent() const { return sent_; }

private:
    std::uint16_t port_;
    std::vector<UdpSocket> sockets_;
    std::size_t sent_ = 0;
};

// Polls the host until it has read `count` more datagrams.
bool host_reads(Polled& host, EnetTransport& transport, std::uint64_t count) {
    const std::uint64_t until = transport.traffic().datagrams_received + count;
    return pump_until({&host}, [&] { return transport.traffic().datagrams_received >= until; });
}

TEST(EnetTransport, AdmitsAJoinerWhileBareConnectionRequestsFloodTheHost) {
    EnetTransport host_transport = open_host();
    const std::uint16_t port = host_transport.local_address().port;
    Polled host{&host_transport};
    const auto hello_timeout = short_limits().hello_timeout;

    // 500 requests at once, from many addresses: far more than the host has
    // slots for, each held open until it times out.
    std::vector<BareConnects> burst;
    for (std::uint8_t octet = 10; octet < 60; ++octet) burst.emplace_back(port, octet, 1);
    for (int round = 0; round < 10; ++round) {
        for (BareConnects& from : burst) from.send();
    }
    ASSERT_TRUE(host_reads(host, host_transport, 500));
    EnetTransport first_transport = open_joiner(port);
    Polled first{&first_transport};
    ASSERT_TRUE(pump_until({&host, &first}, [&] { return !first.events.empty(); }, {}, hello_timeout));
    EXPECT_EQ(first.events, std::vector{connected(2)});

    // Sixteen a second from the joiner's own address, the flood already
    // under way when the joiner comes and going on while it joins.
    BareConnects flood(port, 1, 4);
    auto next = std::chrono::steady_clock::now();
    const auto keep_flooding = [&] {
        if (std::chrono::steady_clock::now() < next) return;
        flood.send();
        next += 62ms;
    };
    ASSERT_TRUE(pump_until({&host, &first}, [&] { return flood.sent() >= 40; }, keep_flooding, 10s));
    EnetTransport second_transport = open_joiner(port);
    Polled second{&second_transport};
    ASSERT_TRUE(
        pump_until({&host, &first, &second}, [&] { return !second.events.empty(); }, keep_flooding, hello_timeout));
    EXPECT_EQ(second.events, std::vector{connected(3)});
    EXPECT_EQ(host.events, (std::vector{connected(2), connected(3)}));
}

// The resident memory of this process, in bytes.
std::size_t resident_bytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Whether the address sanitizer is built in: g++ says so by a macro, clang
// by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ADDRESS_SANITIZER 1
#endif
#endif

TEST(EnetTransport, RefusesAThirtyMegabyteMessageBeforeKeepingIt) {
    // The host may grow by this much while the message arrives: ENet may
    // hold up to its waiting-data limit (1 MiB) of fragments before the
    // refusal, with its own bookkeeping and the allocator's slack beside
    // it. Keeping the message whole would take more than seven times as much.
#if defined(KX_ADDRESS_SANITIZER)
    // The address sanitizer holds freed memory back from reuse for a while,
    // so the fragments ENet frees on the way stay resident too: still well
    // under the message.
    constexpr std::size_t kHostMemoryBound = 12u << 20;
#else
    constexpr std::size_t kHostMemoryBound = 4u << 20;
#endif
    EnetTransport host_transport = open_host();
    const std::uint16_t port = host_transport.local_address().port;
    Polled host{&host_transport};
    // The sender runs in a child process, so that only the host's memory is
    // measured here; it exits 0 when refused with code 6.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RawEnet raw = RawEnet::client();
        raw.connect(port, 11);
        bool sent_hello = false, sent_message = false;
        // Until the refusal, or until nothing has crossed the wire for a while.
        testkit::ProgressWait sending(20s, std::chrono::minutes(10));
        while (!raw.disconnect_data() && sending.moving(raw.traffic())) {
            raw.service();
            if (raw.connected() && !sent_hello) {
                raw.send(2, hello_bytes({}));
                sent_hello = true;
            }
            if (!raw.received().empty() && !sent_message) {
                raw.send(0, std::vector<std::uint8_t>(30'000'000, 0x5A));
                sent_message = true;
            }
            std::this_thread::sleep_for(1ms);
        }
        _exit(raw.disconnect_data() == 106u ? 0 : 1);
    }
    const std::size_t before = resident_bytes();
    std::size_t most = before;
    // The sender's own work counts as progress while the host has nothing to report.
    const auto sender_working = [&] { return std::to_string(testkit::cpu_seconds(child)); };
    ASSERT_TRUE(pump_until(
        {&host}, [&] { return host.events.size() == 2; }, [&] { most = std::max(most, resident_bytes()); }, 20s,
        sender_working));
    EXPECT_EQ(host.events, (std::vector{connected(2), disconnected(2, refusal(AdmissionRefusal::OversizedMessage))}));
    // The refusal reaches the sender while the host goes on serving.
    int status = 0;
    ASSERT_TRUE(pump_until({&host}, [&] { return waitpid(child, &status, WNOHANG) == child; }, {}, 20s,
                           sender_working));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(most - before, kHostMemoryBound);
}

TEST(EnetTransport, JoinsOverIpv6WithTheSameAdmissionAndRefusals) {
    if (!has_ipv6_loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    using Family = SocketAddress::Family;
    TransportLimits limits = short_limits();
    limits.remote_peers = 1;
    EnetTransport host_transport = open_host(limits, {}, Family::V6);
    ASSERT_EQ(host_transport.local_address().family, Family::V6);
    const std::uint16_t port = host_transport.local_address().port;
    Polled host{&host_transport};
    std::optional<ResumeTicket> ticket;
    {
        EnetTransport joiner_transport = open_joiner(port, std::nullopt, limits, {}, Family::V6);
        Polled joiner{&joiner_transport};
        ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return !joiner.events.empty(); }));
        EXPECT_EQ(joiner.events, std::vector{connected(2)});
        ASSERT_TRUE(joiner_transport.send(Recipient::to(1), false, bytes_of("up")).has_value());
        ASSERT_TRUE(host_transport.send(Recipient::to(2), true, bytes_of("down")).has_value());
        ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return host.events.size() == 2 && joiner.events.size() == 2; }));
        EXPECT_EQ(host.events, (std::vector{connected(2), message(2, bytes_of("up"))}));
        EXPECT_EQ(joiner.events.back(), message(1, bytes_of("down"), true));

        // The seat limit holds over IPv6 as over IPv4.
        EnetTransport refused_transport = open_joiner(port, std::nullopt, limits, {}, Family::V6);
        Polled refused{&refused_transport};
        ASSERT_TRUE(pump_until({&host, &joiner, &refused}, [&] { return !refused.events.empty(); }));
        EXPECT_EQ(refused.events, std::vector{disconnected(1, refusal(AdmissionRefusal::SessionFull))});
        ticket = joiner_transport.resume_ticket();
    }  // lost without a word
    ASSERT_TRUE(pump_until({&host}, [&] { return host.events.size() == 3; }));
    EXPECT_EQ(host.events.back(), disconnected(2, DisconnectReason::timed_out()));
    EnetTransport back_transport = open_joiner(port, ticket, limits, {}, Family::V6);
    Polled back{&back_transport};
    ASSERT_TRUE(pump_until({&host, &back}, [&] { return !back.events.empty(); }));
    EXPECT_EQ(back.events, std::vector{connected(2, true)});
}

TEST(EnetTransport, AHostOnEveryAddressIsJoinedOverBothFamilies) {
    if (!has_ipv6_loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    auto made = EnetTransport::host(SocketAddress::v4(0, 0, 0, 0, 0), short_limits());
    ASSERT_TRUE(made.has_value()) << made.error().to_string();
    EXPECT_EQ(made->local_address().to_string(), "[::]:" + std::to_string(made->local_address().port));
    const std::uint16_t port = made->local_address().port;
    Polled host{&*made};
    EnetTransport over_v4 = open_joiner(port);
    EnetTransport over_v6 = open_joiner(port, std::nullopt, short_limits(), {}, SocketAddress::Family::V6);
    Polled first{&over_v4}, second{&over_v6};
    ASSERT_TRUE(
        pump_until({&host, &first, &second}, [&] { return !first.events.empty() && !second.events.empty(); }));
    EXPECT_EQ(count_connected(host.events), 2u);
    ASSERT_TRUE(host.transport->send(Recipient::all(), false, bytes_of("both")).has_value());
    ASSERT_TRUE(pump_until({&host, &first, &second}, [&] { return first.events.size() == 2 && second.events.size() == 2; }));
    EXPECT_EQ(first.events.back(), message(1, bytes_of("both")));
    EXPECT_EQ(second.events.back(), message(1, bytes_of("both")));
}

// A side whose program stalls (a long frame, a preparation, a swapping
// machine) for longer than the peer time-out's minimum, while the other side
// goes on sending and polling: the connection survives, nothing is lost or
// reordered, and neither side hears of a disconnect.
TEST(EnetTransport, KeepsItsPeerWhileItsOwnerStallsPastThePeerTimeOut) {
    constexpr auto kStall = 7s;  // past the 5 s minimum of the real limits
    for (const bool host_stalls : {false, true}) {
        SCOPED_TRACE(host_stalls ? "the host stalls" : "the joiner stalls");
        const TransportLimits limits;
        EnetTransport host_transport = open_host(limits);
        EnetTransport joiner_transport = open_joiner(host_transport.local_address().port, std::nullopt, limits);
        Polled host{&host_transport}, joiner{&joiner_transport};
        const auto all_events = [&] { return host.events.size() + joiner.events.size(); };
        const auto pump_while_moving = [&](std::vector<Polled*> polled, const std::function<bool()>& done) {
            testkit::ProgressWait wait(5s);
            while (!done()) {
                for (Polled* p : polled) ASSERT_TRUE(p->transport->poll(p->events).has_value());
                ASSERT_TRUE(wait.moving(all_events())) << wait.why();
                std::this_thread::sleep_for(1ms);
            }
        };
        pump_while_moving({&host, &joiner}, [&] { return !host.events.empty() && !joiner.events.empty(); });
        ASSERT_EQ(host.events, std::vector{connected(2)});
        ASSERT_EQ(joiner.events, std::vector{connected(2)});

        Polled& active = host_stalls ? joiner : host;
        Polled& stalled = host_stalls ? host : joiner;
        const Recipient to = Recipient::to(host_stalls ? 1 : 2);
        const PeerId from = host_stalls ? 2 : 1;
        std::vector<PeerEvent> expected = stalled.events;
        // The deliberate stall: only the active side polls and sends.
        const auto until = std::chrono::steady_clock::now() + kStall;
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
            const auto bytes = bytes_of(fmt::format("message {}", i));
            const auto sent = active.transport->send(to, false, bytes);
            ASSERT_TRUE(sent.has_value()) << "after " << i << " messages: " << sent.error().to_string();
            expected.push_back(message(from, bytes));
            ASSERT_TRUE(active.transport->poll(active.events).has_value());
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(active.events.size(), 1u) << "the active side heard of a disconnect";
        pump_while_moving({&host, &joiner}, [&] { return stalled.events.size() >= expected.size(); });
        EXPECT_EQ(stalled.events, expected);
        // Both sides still talk to each other.
        ASSERT_TRUE(stalled.transport->send(Recipient::to(from), false, bytes_of("after")).has_value());
        pump_while_moving({&host, &joiner}, [&] { return active.events.size() >= 2; });
        EXPECT_EQ(active.events, (std::vector{connected(2), message(host_stalls ? 1 : 2, bytes_of("after"))}));
    }
}

// A message the host sends just before it removes a joiner reaches the
// joiner ahead of the disconnect, even when the joiner's program is away
// while both arrive (ENet drops what it still holds for a closed
// connection, so the keeper must have taken the message out by then).
TEST(EnetTransport, AMessageBeforeARemovalReachesAJoinerThatStalls) {
    EnetTransport host_transport = open_host(TransportLimits{});
    EnetTransport joiner_transport = open_joiner(host_transport.local_address().port, std::nullopt, TransportLimits{});
    Polled host{&host_transport}, joiner{&joiner_transport};
    ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return !host.events.empty() && !joiner.events.empty(); }));
    ASSERT_EQ(joiner.events, std::vector{connected(2)});
    const auto joiner_before = joiner_transport.traffic().datagrams_received;
    const auto host_before = host_transport.traffic().datagrams_received;
    ASSERT_TRUE(host_transport.send(Recipient::to(2), false, bytes_of("refused")).has_value());
    host_transport.disconnect(PeerId{2});
    // The deliberate stall: only the host polls, for a second and until the
    // joiner's keeper has taken in the message and the disconnect after it
    // (the host disconnects once the message is acknowledged, and the
    // joiner acknowledges the disconnect).
    const auto stall = std::chrono::steady_clock::now() + 1s;
    testkit::ProgressWait wait(5s);
    for (;;) {
        ASSERT_TRUE(host_transport.poll(host.events).has_value());
        const SocketTraffic joined = joiner_transport.traffic();
        const SocketTraffic hosted = host_transport.traffic();
        if (std::chrono::steady_clock::now() >= stall && joined.datagrams_received >= joiner_before + 2 &&
            hosted.datagrams_received >= host_before + 2)
            break;
        ASSERT_TRUE(wait.moving(joined.datagrams_received + hosted.datagrams_received)) << wait.why();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(pump_until({&joiner}, [&] {
        return std::holds_alternative<PeerEvent::Disconnected>(joiner.events.back().value);
    }));
    EXPECT_EQ(joiner.events, (std::vector{connected(2), message(1, bytes_of("refused")),
                                          disconnected(1, DisconnectReason::refused("the host removed you from the session"))}));
}

// A joiner that leaves while the host's program is away: the host's keeper
// takes in the end of its connection, and the host, sending before it polls
// again, still reaches everyone else; only a message for that joiner alone
// finds it gone. Its departure comes with the next poll.
TEST(EnetTransport, AJoinerThatLeftWhileTheHostWasAwayLeavesTheOthersReachable) {
    EnetTransport host_transport = open_host(TransportLimits{});
    Polled host{&host_transport};
    RawEnet leaving = admitted_raw_client(host, host_transport.local_address().port);
    EnetTransport staying_transport = open_joiner(host_transport.local_address().port, std::nullopt, TransportLimits{});
    Polled staying{&staying_transport};
    ASSERT_TRUE(pump_until({&host, &staying}, [&] { return host.events.size() == 2 && !staying.events.empty(); }));
    ASSERT_EQ(host.events, (std::vector{connected(2), connected(3)}));

    // The host's program is away while the joiner leaves: only the joiner
    // is served, until the host has acknowledged its disconnect (so its
    // keeper holds the end of the connection).
    leaving.disconnect(1);  // a joiner leaving
    ASSERT_TRUE(pump_until(
        {}, [&] { return leaving.disconnect_data().has_value(); }, [&] { leaving.service(); }, 5000ms,
        [&] { return std::to_string(leaving.traffic()); }));

    const auto to_all = host_transport.send(Recipient::all(), false, bytes_of("to everyone"));
    EXPECT_TRUE(to_all.has_value()) << to_all.error().to_string();
    const auto to_it = host_transport.send(Recipient::to(2), false, bytes_of("to the one who left"));
    ASSERT_FALSE(to_it.has_value());
    EXPECT_EQ(to_it.error().kind, TransportError::Kind::PeerNotConnected);
    EXPECT_EQ(to_it.error().peer, PeerId{2});

    ASSERT_TRUE(pump_until({&host, &staying}, [&] { return host.events.size() == 3 && staying.events.size() == 2; }));
    EXPECT_EQ(host.events.back(), disconnected(2, DisconnectReason::left()));
    EXPECT_EQ(staying.events, (std::vector{connected(3), message(1, bytes_of("to everyone"))}));
}

// A connection asked for while the host's program stalls waits for the host
// to poll again, and is admitted then as always.
TEST(EnetTransport, AdmitsAJoinerThatAskedWhileTheHostStalled) {
    EnetTransport host_transport = open_host(TransportLimits{});
    EnetTransport joiner_transport = open_joiner(host_transport.local_address().port, std::nullopt, TransportLimits{});
    Polled host{&host_transport}, joiner{&joiner_transport};
    // The deliberate stall: only the joiner polls.
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(joiner_transport.poll(joiner.events).has_value());
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(joiner.events.empty());
    testkit::ProgressWait wait(5s);
    while (host.events.empty() || joiner.events.empty()) {
        ASSERT_TRUE(host_transport.poll(host.events).has_value());
        ASSERT_TRUE(joiner_transport.poll(joiner.events).has_value());
        const SocketTraffic traffic = joiner_transport.traffic();
        ASSERT_TRUE(wait.moving(traffic.datagrams_sent + traffic.datagrams_received)) << wait.why();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(host.events, std::vector{connected(2)});
    EXPECT_EQ(joiner.events, std::vector{connected(2)});
}

TEST(EnetTransport, BuildingFailsWithTheSystemsReason) {
    TransportLimits limits;
    for (const std::uint32_t peers : {0u, 8u}) {
        limits.remote_peers = peers;
        const auto host = EnetTransport::host(SocketAddress::loopback(0), limits);
        ASSERT_FALSE(host.has_value());
        EXPECT_EQ(host.error().to_string(), "a session holds 2 to 8 players");
    }
    EnetTransport taken = open_host();
    const auto again = EnetTransport::host(taken.local_address(), TransportLimits{});
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().to_string(),
              "cannot host on UDP " + taken.local_address().to_string() + ": Address already in use");
}

}  // namespace
}  // namespace kx::client::network_transport
