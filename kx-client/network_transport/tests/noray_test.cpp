// The relay client against a strict relay on 127.0.0.1: registration,
// the registrar, introductions, and games joined directly and relayed.
#include "kx/client/network_transport/noray.hpp"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/client/network_transport/join_address.hpp"
#include "kx/net/lobby.hpp"
#include "kx/testkit/net/test_relay.hpp"
#include "kx/testkit/progress_wait.hpp"

namespace kx::client::network_transport::noray {
namespace {

using namespace std::chrono_literals;
using testkit::net::RelayScript;
using testkit::net::TestRelay;

std::unique_ptr<TestRelay> start_relay(RelayScript script = {}) {
    auto relay = TestRelay::start(std::move(script));
    // ASSERT needs a function that returns void, so helpers with a result use EXPECT. The error is
    // read only on failure, when there is one.
    EXPECT_TRUE(relay.has_value()) << (relay ? "" : relay.error());
    return std::move(*relay);
}

// Takes both ports from the running relay, so tests need no fixed ones. The default of 1000 ms is
// what makes the silent registration case say "within 1 seconds".
NorayServer server_of(const TestRelay& relay, std::chrono::milliseconds reply = 1000ms) {
    return NorayServer{"127.0.0.1", relay.port(), relay.registrar_port(), reply};
}

std::string failure_text(const TransportError& error) { return error.to_string(); }

// The figure a wait on transports watches: the events they reported so far.
std::size_t reported(const std::vector<PeerEvent>& a, const std::vector<PeerEvent>& b = {}) {
    // Events are only added while a wait runs, so a larger sum means progress.
    return a.size() + b.size();
}

// Polls both sides until `done` holds, or until neither side has reported
// anything for three seconds (scaled by the machine's load).
template <class Done>
void pump(SessionTransport& a, std::vector<PeerEvent>& a_events, SessionTransport& b, std::vector<PeerEvent>& b_events,
          Done done) {
    // A slow machine is given more time as long as events keep coming; the second figure is far
    // larger than the first for that reason.
    testkit::ProgressWait wait(3s, std::chrono::minutes(10));
    // Gives up without a word, and the poll results below are dropped, so callers must check
    // afterwards that what they waited for has happened.
    while (!done() && wait.moving(reported(a_events, b_events))) {
        (void)a.poll(a_events);
        (void)b.poll(b_events);
        std::this_thread::sleep_for(2ms);
    }
}

std::vector<std::uint8_t> lobby_frame(net::LobbyMessage::Value value) {
    auto bytes = net::LobbyMessage{std::move(value)}.encode();
    EXPECT_TRUE(bytes.has_value());
    return *bytes;
}

// Skips connection events. The pointer leads into the vector, so it must not be used after another
// poll has added to it.
const PeerEvent::Message* first_message(const std::vector<PeerEvent>& events) {
    for (const auto& event : events) {
        if (const auto* message = std::get_if<PeerEvent::Message>(&event.value)) return message;
    }
    return nullptr;
}

// A joiner reaches the registered host and both exchange lobby frames.
void exchange_lobby_frames(NorayHost& host, std::vector<PeerEvent>& host_events, EnetTransport& joiner) {
    std::vector<PeerEvent> joiner_events;
    // The transports need both sides polled to finish the connection; the joiner knows its own id
    // once the host has let it in.
    pump(host, host_events, joiner, joiner_events, [&] { return joiner.local_peer().has_value(); });
    // The host is peer 1, so the first joiner is 2, the id that the answer below is addressed to.
    ASSERT_EQ(joiner.local_peer(), PeerId{2});
    net::LobbyMessage::Hello hello;
    hello.name = "Joiner";
    ASSERT_TRUE(joiner.send(Recipient::to(net::kHostPeer), false, lobby_frame(hello)).has_value());
    // Expects host_events to hold no message on entry, or an older one would be taken for the
    // Hello.
    pump(host, host_events, joiner, joiner_events, [&] { return first_message(host_events) != nullptr; });
    const auto* received = first_message(host_events);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->peer, PeerId{2});
    auto decoded = net::LobbyMessage::decode(received->bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::get<net::LobbyMessage::Hello>(decoded->value).name, "Joiner");

    // The answer goes the other way, since a path that carries data to the host need not carry it
    // back.
    ASSERT_TRUE(host.send(Recipient::to(2), false, lobby_frame(net::LobbyMessage::Chat{1, "welcome"})).has_value());
    pump(host, host_events, joiner, joiner_events, [&] { return first_message(joiner_events) != nullptr; });
    const auto* answer = first_message(joiner_events);
    ASSERT_NE(answer, nullptr);
    auto chat = net::LobbyMessage::decode(answer->bytes);
    ASSERT_TRUE(chat.has_value());
    EXPECT_EQ(std::get<net::LobbyMessage::Chat>(chat->value).line, "welcome");
}

// Joins while the host is served on a thread of its own, as another
// machine would serve it; the host's events so far are kept.
std::expected<EnetTransport, TransportError> connect_while_hosting(NorayHost& host, std::vector<PeerEvent>& events,
                                                                   const JoinAddress::Noray& address,
                                                                   std::chrono::milliseconds timeout) {
    // connect blocks this thread, while the host has to be polled to take its part in the
    // introduction. The serving thread alone touches events until it is joined, so the vector
    // needs no lock; the flag is shared and therefore atomic.
    std::atomic<bool> joined{false};
    std::thread serving([&] {
        while (!joined) {
            (void)host.poll(events);
            std::this_thread::sleep_for(1ms);
        }
    });
    auto joiner = connect(address, timeout);
    // Set whether or not the connection succeeded, and before the join, which would otherwise wait
    // forever.
    joined = true;
    serving.join();
    return joiner;
}

NorayHost registered_host(const TestRelay& relay) {
    auto registration = NorayRegistration::register_at(server_of(relay));
    EXPECT_TRUE(registration.has_value()) << (registration ? "" : failure_text(registration.error()));
    // The registration is moved into the host, which goes on with the relay connection and the
    // port it registered.
    auto host = NorayRegistration::host(std::move(*registration), TransportLimits{});
    EXPECT_TRUE(host.has_value());
    return std::move(*host);
}

TEST(NorayRunningPath, JoinerReachesRegisteredHostByIntroductionAndRelayed) {
    for (const bool relayed : {false, true}) {
        SCOPED_TRACE(relayed ? "relayed" : "introduced");
        // A fresh relay and host for each path, so the count of forwarded datagrams starts at
        // zero.
        auto relay = start_relay();
        NorayHost host = registered_host(*relay);
        EXPECT_EQ(host.join_address(), "noray://127.0.0.1:" + std::to_string(relay->port()) + "/" + host.open_id());
        // The same address with "?relay" added asks for the relayed path from the start.
        auto address = enet::JoinAddress::parse(host.join_address() + (relayed ? "?relay" : ""));
        ASSERT_TRUE(address.has_value());
        auto noray = std::get<JoinAddress::Noray>(address->value);
        // The address text has the relay's port but not the registrar's, so the test relay's own
        // is put in here.
        noray.server.registrar_port = relay->registrar_port();
        std::vector<PeerEvent> host_events;
        auto joiner = connect_while_hosting(host, host_events, noray, 4s);
        ASSERT_TRUE(joiner.has_value()) << failure_text(joiner.error());
        exchange_lobby_frames(host, host_events, *joiner);
        if (relayed) {
            // The relay's count tells the paths apart: exchanging frames alone would pass even if
            // the wrong one had been taken.
            EXPECT_GT(relay->forwarded(), 0U);
        } else {
            EXPECT_EQ(relay->forwarded(), 0U);
        }
        // The relay notes what it finds wrong with its clients, so a join that worked can still
        // fail here.
        EXPECT_EQ(relay->faults(), std::vector<std::string>{});
    }
}

TEST(NorayRunningPath, JoinerReachesAHostThroughAnIpv6Relay) {
    // Binding ::1 shows whether the machine has IPv6 loopback at all; without it the test is
    // skipped and not failed.
    if (!UdpSocket::bind(SocketAddress::v6_loopback(0))) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    for (const bool relayed : {false, true}) {
        SCOPED_TRACE(relayed ? "relayed" : "introduced");
        RelayScript script;
        script.ipv6 = true;
        auto relay = start_relay(script);
        auto registration =
            NorayRegistration::register_at(NorayServer{"::1", relay->port(), relay->registrar_port(), 1000ms});
        ASSERT_TRUE(registration.has_value()) << failure_text(registration.error());
        auto host = NorayRegistration::host(std::move(*registration), TransportLimits{});
        ASSERT_TRUE(host.has_value());
        // The address is full of colons, so it stands in brackets to keep the port apart; parsing
        // takes them off again, which the check on server.host below shows.
        EXPECT_EQ(host->join_address(), "noray://[::1]:" + std::to_string(relay->port()) + "/" + host->open_id());
        auto address = enet::JoinAddress::parse(host->join_address() + (relayed ? "?relay" : ""));
        ASSERT_TRUE(address.has_value());
        auto noray = std::get<JoinAddress::Noray>(address->value);
        EXPECT_EQ(noray.server.host, "::1");
        noray.server.registrar_port = relay->registrar_port();
        std::vector<PeerEvent> host_events;
        auto joiner = connect_while_hosting(*host, host_events, noray, 4s);
        ASSERT_TRUE(joiner.has_value()) << failure_text(joiner.error());
        // The joiner's socket has to be of the relay's family to reach it and the host.
        EXPECT_EQ(joiner->local_address().family, SocketAddress::Family::V6);
        exchange_lobby_frames(*host, host_events, *joiner);
        // One line for both paths: something was forwarded exactly when the relay was asked for.
        EXPECT_EQ(relay->forwarded() > 0, relayed);
        EXPECT_EQ(relay->faults(), std::vector<std::string>{});
    }
}

TEST(NorayRunningPath, DirectPathGivenUpAtHalfTimeThenRelayed) {
    RelayScript script;
    script.direct_answer = "127.0.0.1:9";  // nobody answers there
    auto relay = start_relay(script);
    NorayHost host = registered_host(*relay);
    // The reply time of 8 seconds is longer than the 2 seconds connect gets below, so it cannot be
    // what ends the direct attempt.
    JoinAddress::Noray address{server_of(*relay, 8000ms), host.open_id(), false};
    const auto start = std::chrono::steady_clock::now();
    std::vector<PeerEvent> host_events;
    auto joiner = connect_while_hosting(host, host_events, address, 2s);
    const auto spent = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(joiner.has_value()) << failure_text(joiner.error());
    // Half of the 2 seconds goes to the direct path before the relay is tried, so a quicker
    // success would mean the direct path was cut short.
    EXPECT_GE(spent, 1s);
    exchange_lobby_frames(host, host_events, *joiner);
    // The address did not ask for the relay, so forwarding shows that the joiner turned to it by
    // itself.
    EXPECT_GT(relay->forwarded(), 0U);
    EXPECT_EQ(relay->faults(), std::vector<std::string>{});
}

TEST(NorayClient, RegistrationAnswers) {
    struct Case {
        RelayScript::Registration registration;
        std::string failure;  // empty: registers
    };
    // The two ids may come in either order. The other cases fix the exact text a player would be
    // shown.
    const Case cases[] = {
        {RelayScript::Registration::OpenFirst, ""},
        {RelayScript::Registration::PrivateFirst, ""},
        {RelayScript::Registration::Overlong, "the Noray service is unavailable: the server sent an overlong line"},
        {RelayScript::Registration::Refused,
         "the Noray service is unavailable: registration refused: the relay is full"},
        {RelayScript::Registration::Silent, "the Noray service is unavailable: no answer within 1 seconds"},
        {RelayScript::Registration::InvalidId, "the Noray service is unavailable: the server sent an invalid id"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.failure);
        RelayScript script;
        script.registration = test.registration;
        auto relay = start_relay(script);
        // Connecting succeeds in all these cases; the scripted answer comes into play with
        // register_ids.
        auto client = NorayClient::connect(server_of(*relay));
        ASSERT_TRUE(client.has_value());
        auto open_id = client->register_ids();
        if (test.failure.empty()) {
            ASSERT_TRUE(open_id.has_value()) << failure_text(open_id.error());
            // The ids hold an underscore, a hyphen and mixed case, which must come through
            // unchanged.
            EXPECT_EQ(*open_id, "open1_Ab-c");
            EXPECT_EQ(client->private_id(), "private1_Xy-z");
        } else {
            ASSERT_FALSE(open_id.has_value());
            EXPECT_EQ(failure_text(open_id.error()), test.failure);
        }
        EXPECT_EQ(relay->faults(), std::vector<std::string>{});
    }
}

TEST(NorayClient, RegistrarAnswersSilenceAndForeignSource) {
    struct Case {
        RelayScript::Registrar registrar;
        std::string failure;
    };
    // Silent and Foreign expect the same text: an answer from another source counts as no answer.
    const Case cases[] = {
        {RelayScript::Registrar::Refuses, "the Noray service is unavailable: address registration refused: NO"},
        {RelayScript::Registrar::Silent, "the Noray service is unavailable: the address registrar did not answer"},
        {RelayScript::Registrar::Foreign, "the Noray service is unavailable: the address registrar did not answer"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.failure);
        RelayScript script;
        script.registrar = test.registrar;
        auto relay = start_relay(script);
        // Two of the cases wait for an answer that never counts, so a short reply time keeps the
        // test quick.
        auto registration = NorayRegistration::register_at(server_of(*relay, 400ms));
        ASSERT_FALSE(registration.has_value());
        EXPECT_EQ(failure_text(registration.error()), test.failure);
    }
    auto relay = start_relay();
    auto client = NorayClient::connect(server_of(*relay));
    ASSERT_TRUE(client.has_value());
    auto socket = UdpSocket::bind(SocketAddress::loopback(0));
    ASSERT_TRUE(socket.has_value());
    // No register_ids came before this, so there is no id to register the socket under and the
    // call is refused.
    EXPECT_EQ(failure_text(client->register_remote(*socket).error()),
              "the Noray service is unavailable: not registered");
}

TEST(NorayClient, HostIdsAreCheckedBeforeSending) {
    auto relay = start_relay();
    auto client = NorayClient::connect(server_of(*relay));
    ASSERT_TRUE(client.has_value());
    // One character over the limit of 256, a space, which would split the line sent to the relay,
    // and an empty id.
    for (const std::string& id : {std::string(257, 'a'), std::string("two words"), std::string()}) {
        const auto asked = client->request(id, false);
        ASSERT_FALSE(asked.has_value());
        EXPECT_EQ(failure_text(asked.error()),
                  "the Noray service is unavailable: the lobby supplied an invalid host id");
    }
    EXPECT_TRUE(client->request(std::string(256, 'Z'), true).has_value());
    // request returns without waiting for the relay, which needs a moment to read the line.
    std::this_thread::sleep_for(50ms);
    // The list is compared whole: the longest allowed id arrived, and nothing of the three refused
    // ones was ever sent.
    EXPECT_EQ(relay->lines(), std::vector<std::string>{"connect-relay " + std::string(256, 'Z')});
    EXPECT_EQ(relay->faults(), std::vector<std::string>{});
}

TEST(NorayClient, ReadsIntroductions) {
    const SocketAddress relay_ip = SocketAddress::v4(10, 0, 0, 1, 0);
    EXPECT_EQ(read_introduction("connect 1.2.3.4:5", relay_ip).value(),
              (Introduction{Introduction::Kind::Direct, SocketAddress::v4(1, 2, 3, 4, 5)}));
    EXPECT_EQ(read_introduction("connect-relay +700", relay_ip).value(),
              (Introduction{Introduction::Kind::Relay, SocketAddress::v4(10, 0, 0, 1, 700)}));
    // A line that is no introduction is no error either: the read succeeds and holds nothing.
    EXPECT_EQ(read_introduction("set-oid abc", relay_ip).value(), std::nullopt);
    // 0 and 65536 lie just outside the ports 1 to 65535. An error's text loses its quotes if it
    // has them and is taken as it is if not.
    const std::pair<std::string, std::string> failures[] = {
        {"connect-relay 0", "the server sent an invalid relay port"},
        {"connect-relay 65536", "the server sent an invalid relay port"},
        {"connect-relay", "the server sent an invalid relay port"},
        {"connect somewhere:80", "the server sent an invalid peer address"},
        {"error \"no such host\"", "connection refused: no such host"},
        {"error plain", "connection refused: plain"},
    };
    for (const auto& [line, detail] : failures) {
        auto read = read_introduction(line, relay_ip);
        ASSERT_FALSE(read.has_value()) << line;
        EXPECT_EQ(read.error(), TransportError::service_unavailable("Noray", detail));
    }
}

TEST(NorayHost, PunchesEachIntroducedJoinerAndReportsRelayFailureAfterEvents) {
    auto relay = start_relay();
    NorayHost host = registered_host(*relay);
    // A joiner that only registers and asks: the host punches towards it.
    auto client = NorayClient::connect(server_of(*relay));
    ASSERT_TRUE(client.has_value());
    // The order matters: ids first, then the socket's address under them, then the request for the
    // host.
    ASSERT_TRUE(client->register_ids().has_value());
    auto socket = UdpSocket::bind(SocketAddress::v4(0, 0, 0, 0, 0));
    ASSERT_TRUE(socket.has_value());
    ASSERT_TRUE(client->register_remote(*socket).has_value());
    ASSERT_TRUE(client->request(host.open_id(), false).has_value());
    auto introduction = client->wait_introduction();
    ASSERT_TRUE(introduction.has_value());
    // The joiner is sent to the port the game itself uses, so the host registered the very socket
    // it plays on.
    EXPECT_EQ(introduction->address.port, host.transport().local_address().port);
    std::vector<PeerEvent> events;
    // 20 ms, so a recv with nothing to read returns and the host is polled again; 100 such rounds
    // make about 2 seconds at most.
    timeval wait{0, 20000};
    ASSERT_EQ(::setsockopt(socket->fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait), 0);
    int punches = 0;
    for (int round = 0; round < 100 && punches < 3; ++round) {
        ASSERT_TRUE(host.poll(events).has_value());
        char bytes[64];
        const ssize_t got = ::recv(socket->fd(), bytes, sizeof bytes, 0);
        // recv gives -1 when the time runs out, so the sign is tested before the cast. Datagrams
        // other than a punch are passed over.
        if (got > 0 && std::string_view(bytes, static_cast<std::size_t>(got)) == enet::kPunch) ++punches;
    }
    EXPECT_EQ(punches, 3);

    // A real joiner, then the relay goes away: the game's events still arrive.
    auto joiner = join(server_of(*relay), host.open_id(), false, std::nullopt, TransportLimits{});
    ASSERT_TRUE(joiner.has_value());
    std::vector<PeerEvent> joiner_events;
    // This join went ahead without a serving thread, so the connection is completed here by
    // polling both sides.
    pump(host, events, *joiner, joiner_events, [&] { return joiner->local_peer().has_value(); });
    ASSERT_TRUE(joiner->local_peer().has_value());
    relay.reset();
    // Sent after the relay is gone, so it can arrive only over the direct path.
    ASSERT_TRUE(joiner->send(Recipient::all(), false, lobby_frame(net::LobbyMessage::Leave{})).has_value());
    // The host has not been polled since the send, so this drops old events and cannot drop the
    // new message.
    events.clear();
    std::optional<TransportError> failure;
    int failures = 0;
    testkit::ProgressWait left(2s, std::chrono::minutes(10));
    // The failure is added to the figure, so its arrival counts as progress just as an event does.
    while (first_message(events) == nullptr && left.moving(reported(events) + static_cast<std::size_t>(failures))) {
        // A poll that reports an error may still have added events, so the loop goes on instead of
        // stopping there.
        if (auto polled = host.poll(events); !polled) {
            failure = polled.error();
            ++failures;
        }
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_NE(first_message(events), nullptr);
    // The loop ends with the poll that brings the message, so the failure must have been reported
    // by then, and once only.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure_text(*failure), "the Noray service is unavailable: the server closed the connection");
    EXPECT_EQ(failures, 1);
}

// Inside a network namespace of its own, with only its loopback up: the
// relay's registrar can take the fixed port 8809, and the join address
// text a player types reaches the host.
int join_by_text_in_namespace() {
    // A new network namespace needs privileges; without them the second try makes a user namespace
    // as well, in which the process has them. Code 10 means neither worked, and the test is
    // skipped.
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return 10;
    // The socket is merely a handle for the ioctl: in a new namespace the loopback is down, and
    // nothing could be reached on 127.0.0.1.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq loopback{};
    // One byte less than the field holds, so the zero it was filled with still ends the name.
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    loopback.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    if (fd < 0 || ::ioctl(fd, SIOCSIFFLAGS, &loopback) != 0) return 11;
    ::close(fd);
    RelayScript script;
    script.registrar_port = kRegistrarPort;
    auto relay = TestRelay::start(script);
    if (!relay) return 12;
    // Text in, as a player would give it: it names the relay's port, and the registrar is looked
    // for at the fixed one.
    auto registration = register_host("127.0.0.1:" + std::to_string((*relay)->port()));
    if (!registration) return 13;
    auto host = NorayRegistration::host(std::move(*registration), TransportLimits{});
    if (!host) return 14;
    std::vector<PeerEvent> host_events;
    std::atomic<bool> joined{false};
    std::thread serving([&] {
        while (!joined) {
            (void)host->poll(host_events);
            std::this_thread::sleep_for(1ms);
        }
    });
    // The host's address goes in as plain text, with no chance to put in another registrar port as
    // the tests above do.
    auto joiner = enet::connect(host->join_address(), 4s);
    joined = true;
    serving.join();
    if (!joiner) return 15;
    std::vector<PeerEvent> joiner_events;
    testkit::ProgressWait wait(3s, std::chrono::minutes(10));
    bool sent = false;
    // Sending counts as progress too, which gives the frame the full wait to arrive.
    while (first_message(host_events) == nullptr && wait.moving(reported(host_events, joiner_events) + (sent ? 1 : 0))) {
        (void)host->poll(host_events);
        (void)joiner->poll(joiner_events);
        // Waits until the joiner has its id and tries again on later rounds if a send fails, but
        // sends one frame at most.
        if (!sent && joiner->local_peer()) {
            sent = joiner->send(Recipient::all(), false, lobby_frame(net::LobbyMessage::Leave{})).has_value();
        }
        std::this_thread::sleep_for(2ms);
    }
    if (first_message(host_events) == nullptr) return 16;
    // Nothing forwarded means the frame came over the direct path; anything else gives 17.
    return (*relay)->faults().empty() && (*relay)->forwarded() == 0 ? 0 : 17;
}

TEST(NorayRunningPath, JoinAddressTextReachesTheHostInANetworkNamespace) {
    // The namespace is entered in a child so that the test program keeps its own network. The
    // child also has a single thread, which unshare demands for a user namespace.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit leaves out the exit handlers and buffered output the child has copied from the test
    // program.
    if (child == 0) ::_exit(join_by_text_in_namespace());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read, so this comes first.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no namespace, 11 loopback, 12 relay, 13 registration, 14 host, "
                                         "15 join, 16 no lobby frame, 17 relay faults or forwarding";
}

TEST(NorayHost, PunchesOnlyUnicastIpv4Addresses) {
    // Broadcast, unspecified, multicast and IPv6: the relay gives the host each of these as the
    // joiner's address.
    for (const std::string told : {"255.255.255.255:9", "0.0.0.0:9", "224.0.0.1:9", "[::1]:9"}) {
        SCOPED_TRACE(told);
        RelayScript script;
        script.host_answer = told;
        auto relay = start_relay(script);
        NorayHost host = registered_host(*relay);
        auto client = NorayClient::connect(server_of(*relay));
        ASSERT_TRUE(client.has_value());
        ASSERT_TRUE(client->register_ids().has_value());
        auto socket = UdpSocket::bind(SocketAddress::v4(0, 0, 0, 0, 0));
        ASSERT_TRUE(socket.has_value());
        ASSERT_TRUE(client->register_remote(*socket).has_value());
        ASSERT_TRUE(client->request(host.open_id(), false).has_value());
        // Once the joiner has its introduction the request has gone through the relay, and the
        // polls below are where the host would act on its own.
        ASSERT_TRUE(client->wait_introduction().has_value());
        // Counted after the registration, which sends datagrams of its own.
        const auto before = host.transport().traffic().datagrams_sent;
        std::vector<PeerEvent> events;
        // About 40 ms of polling, in which a punch would raise the count.
        for (int round = 0; round < 20; ++round) {
            ASSERT_TRUE(host.poll(events).has_value());
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(host.transport().traffic().datagrams_sent, before);
        EXPECT_EQ(relay->faults(), std::vector<std::string>{});
    }
}

TEST(NorayServerText, ReadsHostAndPort) {
    // A port is split off only if it is a number: with ":abc" the whole text stays the host. A
    // bare "::1" has too many colons to split, so an IPv6 host with a port needs brackets. Without
    // a port it is 8890.
    const std::tuple<std::string, std::string, std::uint16_t> cases[] = {
        {"relay.example:9000", "relay.example", 9000},
        {"relay.example:+81", "relay.example", 81},
        {"relay.example", "relay.example", 8890},
        {"relay.example:abc", "relay.example:abc", 8890},
        {"::1", "::1", 8890},
        {"[::1]", "::1", 8890},
        {"[2001:db8::5]:9000", "2001:db8::5", 9000},
    };
    for (const auto& [text, host, port] : cases) {
        const NorayServer server = server_from_text(text);
        EXPECT_EQ(server.host, host) << text;
        EXPECT_EQ(server.port, port) << text;
        // The text can set the relay's port only; the registrar's port and the reply time are the
        // same for all.
        EXPECT_EQ(server.registrar_port, 8809) << text;
        EXPECT_EQ(server.reply_timeout, 8s) << text;
    }
}

}  // namespace
}  // namespace kx::client::network_transport::noray
