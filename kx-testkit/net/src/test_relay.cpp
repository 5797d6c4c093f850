// The test relay: one thread polls the control listener, the clients, the
// registrar and the forwarders.
#include "kx/testkit/net/test_relay.hpp"

#include <cerrno>
#include <cstring>
#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kx/base/utf8.hpp"

namespace kx::testkit::net {

namespace relay_detail {

// One control connection. Both ids stay empty until register-host, which a joiner needs as well as
// a host: handle_line finds the joiner's address by its private id.
struct Client {
    int fd = -1;
    std::string buffer;
    std::string open_id;
    std::string private_id;
};

// One relayed pair. Each side is sent a port of its own, and a datagram that arrives on one socket
// leaves from the other, so each peer sees traffic from the port it was given. The two addresses
// are copies taken when the pair was made.
struct Forwarder {
    int joiner_side = -1;  // the joiner sends here; its datagrams leave from host_side
    int host_side = -1;    // the host sends here; its datagrams leave from joiner_side
    sockaddr_storage joiner{};
    sockaddr_storage host{};
};

// Accepts 1 to 256 letters, digits, underscores and hyphens. As a space is not among them, a
// command with a second argument fails here too.
bool valid_id(const std::string& id) {
    if (id.empty() || id.size() > 256) return false;
    for (const char c : id) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The length that goes with the family, since sockaddr_storage is larger than either real address.
socklen_t length_of(const sockaddr_storage& address) {
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// A loopback address ("127.0.0.1", "::1") and a port, in the system's form.
sockaddr_storage address_of(const char* ip, std::uint16_t port) {
    sockaddr_storage storage{};
    // A colon appears in IPv6 text but not in dotted IPv4, so it is enough to choose the family.
    if (std::strchr(ip, ':') != nullptr) {
        auto& in = reinterpret_cast<sockaddr_in6&>(storage);
        in.sin6_family = AF_INET6;
        in.sin6_port = htons(port);
        ::inet_pton(AF_INET6, ip, &in.sin6_addr);
    } else {
        auto& in = reinterpret_cast<sockaddr_in&>(storage);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        ::inet_pton(AF_INET, ip, &in.sin_addr);
    }
    return storage;
}

std::uint16_t port_of(const sockaddr_storage& address) {
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)
                                         : ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// Opens a non-blocking socket on the address. port works both ways: 0 asks the system for a free
// one, and on success it holds the port really bound. On failure the result is -1 and port is
// unchanged.
int bound(int type, const char* ip, std::uint16_t& port) {
    sockaddr_storage in = address_of(ip, port);
    const int fd = ::socket(in.ss_family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    socklen_t length = length_of(in);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&in), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = port_of(in);
    return fd;
}

int udp_on(const char* ip, std::uint16_t& port) { return bound(SOCK_DGRAM, ip, port); }

// "1.2.3.4:5" or "[::1]:5".
std::string address_text(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
        // The brackets keep the colons of the address apart from the one before the port.
        return "[" + std::string(text) + "]:" + std::to_string(port_of(address));
    }
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(port_of(address));
}

}  // namespace relay_detail

// What the relay thread works on. A client gets its ids over the control connection, then sends
// the private one to the registrar by UDP, which stores the sender's address in registered. Only
// when both sides have done so can connect or connect-relay pair them. The mutex covers faults,
// lines and registered, which the accessors read from other threads; handle_line reads registered
// without it because the same thread does the writing.
struct TestRelay::State {
    RelayScript script;
    int listener = -1;
    int registrar = -1;
    int foreign = -1;  // 127.0.0.2, for answers from the wrong address
    std::vector<relay_detail::Client> clients;
    std::vector<relay_detail::Forwarder> forwarders;
    std::map<std::string, sockaddr_storage> registered;  // private id -> outside address
    unsigned counter = 0;
    mutable std::mutex mutex;
    std::vector<std::string> faults;
    std::vector<std::string> lines;

    void send_line(relay_detail::Client& client, const std::string& line) {
        const std::string bytes = line + "\n";
        (void)::send(client.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // The client gets the same text for each fault, and the reason goes to faults() for the test.
    // It locks the mutex, so the caller must not hold it.
    void fault(relay_detail::Client& client, std::string why) {
        {
            std::lock_guard lock(mutex);
            faults.push_back(std::move(why));
        }
        send_line(client, "error \"invalid command\"");
    }
    // Clients that have not registered have an empty open_id. They do not match, because
    // handle_line lets no empty id through.
    relay_detail::Client* host_by_open_id(const std::string& id) {
        for (auto& client : clients) {
            if (client.open_id == id) return &client;
        }
        return nullptr;
    }
    void handle_line(relay_detail::Client& client, const std::string& line, TestRelay& relay);
    const char* loopback() const { return script.ipv6 ? "::1" : "127.0.0.1"; }
    void register_client(relay_detail::Client& client);
};

void TestRelay::State::register_client(relay_detail::Client& client) {
    using Registration = RelayScript::Registration;
    // Both ids carry the same number, so the first client gets open1_Ab-c and private1_Xy-z. They
    // are set before the script is consulted, so they count at the registrar even when the client
    // is not told them. Registering again replaces them.
    ++counter;
    client.open_id = "open" + std::to_string(counter) + "_Ab-c";
    client.private_id = "private" + std::to_string(counter) + "_Xy-z";
    switch (script.registration) {
        case Registration::OpenFirst:
            send_line(client, "set-oid " + client.open_id);
            send_line(client, "set-pid " + client.private_id);
            break;
        case Registration::PrivateFirst:
            send_line(client, "set-pid " + client.private_id);
            send_line(client, "set-oid " + client.open_id);
            break;
        case Registration::Silent: break;
        case Registration::Overlong: {
            // More than 512 bytes with no newline, so the line does not end.
            const std::string bytes(600, 'x');
            (void)::send(client.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            break;
        }
        case Registration::Refused: send_line(client, "error " + script.refusal); break;
        // The space makes this id break the rule that valid_id checks.
        case Registration::InvalidId: send_line(client, "set-oid not valid"); break;
    }
}

void TestRelay::State::handle_line(relay_detail::Client& client, const std::string& line, TestRelay& relay) {
    {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    // A line of exactly 512 bytes passes. Lines that arrive whole are measured here, and run()
    // measures those still waiting for a newline.
    if (line.size() > 512) return fault(client, "overlong line");
    if (line.find('\r') != std::string::npos) return fault(client, "carriage return in \"" + line + "\"");
    if (!base::utf8_valid(line)) return fault(client, "invalid UTF-8");
    if (line == "register-host") return register_client(client);
    const auto blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    // Without a space the id is empty, which valid_id refuses, so a bare connect ends as a fault.
    const std::string id = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if ((command != "connect" && command != "connect-relay") || !relay_detail::valid_id(id)) {
        return fault(client, "not a command: \"" + line + "\"");
    }
    relay_detail::Client* host = host_by_open_id(id);
    if (host == nullptr) return send_line(client, "error \"no such host\"");
    // Both sides must have reached the registrar by now. The addresses are the ones it saw their
    // datagrams come from, not ones the clients state.
    const auto joiner_address = registered.find(client.private_id);
    const auto host_address = registered.find(host->private_id);
    if (joiner_address == registered.end() || host_address == registered.end()) {
        return send_line(client, "error \"address not registered\"");
    }
    if (command == "connect") {
        // Each side is told where the other one is, and no forwarder is made: the datagrams then
        // go directly. The script can replace either answer on its own.
        send_line(client, "connect " + script.direct_answer.value_or(relay_detail::address_text(host_address->second)));
        send_line(*host, "connect " + script.host_answer.value_or(relay_detail::address_text(joiner_address->second)));
        return;
    }
    relay_detail::Forwarder forwarder;
    // Zero on both, so that the system picks the ports, which udp_on writes back for the two
    // answers below.
    std::uint16_t joiner_port = 0;
    std::uint16_t host_port = 0;
    forwarder.joiner_side = relay_detail::udp_on(loopback(), joiner_port);
    forwarder.host_side = relay_detail::udp_on(loopback(), host_port);
    forwarder.joiner = joiner_address->second;
    forwarder.host = host_address->second;
    forwarders.push_back(forwarder);
    (void)relay;
    // Only a port is sent, unlike the full address that connect gives. A scripted answer changes
    // what the joiner hears, while the forwarder still listens on the real port.
    send_line(client, "connect-relay " + script.relay_answer.value_or(std::to_string(joiner_port)));
    send_line(*host, "connect-relay " + std::to_string(host_port));
}

// An early return destroys the relay, and the destructor closes whatever was opened by then, so
// the error paths close nothing themselves. The thread starts last, when the sockets are in place.
std::expected<std::unique_ptr<TestRelay>, std::string> TestRelay::start(RelayScript script) {
    std::unique_ptr<TestRelay> relay(new TestRelay());
    relay->state_ = std::make_unique<State>();
    State& state = *relay->state_;
    state.script = std::move(script);
    state.listener = relay_detail::bound(SOCK_STREAM, state.loopback(), relay->control_port_);
    if (state.listener < 0 || ::listen(state.listener, 16) != 0) {
        return std::unexpected(std::string("cannot listen: ") + std::strerror(errno));
    }
    // The script may fix this port; with 0 the system chooses, and udp_on stores the result.
    relay->registrar_port_ = state.script.registrar_port;
    state.registrar = relay_detail::udp_on(state.loopback(), relay->registrar_port_);
    if (state.registrar < 0) return std::unexpected(std::string("cannot bind the registrar: ") + std::strerror(errno));
    std::uint16_t any = 0;
    state.foreign = relay_detail::udp_on("127.0.0.2", any);
    relay->thread_ = std::thread([raw = relay.get()] { raw->run(); });
    return relay;
}

TestRelay::~TestRelay() {
    // The poll timeout of 5 ms bounds how long the thread takes to see this. The sockets are
    // closed after the join, when nothing polls them any more.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (!state_) return;
    for (auto& client : state_->clients) ::close(client.fd);
    for (auto& forwarder : state_->forwarders) {
        ::close(forwarder.joiner_side);
        ::close(forwarder.host_side);
    }
    // Each may still be -1 if start gave up early.
    for (const int fd : {state_->listener, state_->registrar, state_->foreign}) {
        if (fd >= 0) ::close(fd);
    }
}

std::vector<std::string> TestRelay::faults() const {
    std::lock_guard lock(state_->mutex);
    return state_->faults;
}

std::vector<std::string> TestRelay::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

// Counts private ids, not datagrams: an id sent twice is counted once, with its latest address.
// Those whose answer the script refused or withheld are included.
std::size_t TestRelay::registered_addresses() const {
    std::lock_guard lock(state_->mutex);
    return state_->registered.size();
}

void TestRelay::run() {
    State& state = *state_;
    while (!stop_) {
        // The order is fixed: listener, registrar, the clients, then two entries per forwarder
        // with the joiner's side first. The loops below walk it with one running index.
        std::vector<pollfd> fds;
        fds.push_back({state.listener, POLLIN, 0});
        fds.push_back({state.registrar, POLLIN, 0});
        for (const auto& client : state.clients) fds.push_back({client.fd, POLLIN, 0});
        for (const auto& forwarder : state.forwarders) {
            fds.push_back({forwarder.joiner_side, POLLIN, 0});
            fds.push_back({forwarder.host_side, POLLIN, 0});
        }
        // Handling a line can add forwarders, and accepting adds clients:
        // only the ones polled are read this round.
        const std::size_t polled_clients = state.clients.size();
        const std::size_t polled_forwarders = state.forwarders.size();
        // Covers both a quiet round and a failed poll, and goes back to look at stop_.
        if (::poll(fds.data(), fds.size(), 5) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(state.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) state.clients.push_back({fd, {}, {}, {}});
        }
        if (fds[1].revents & POLLIN) {
            char bytes[512];
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            const ssize_t got =
                ::recvfrom(state.registrar, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got > 0) {
                // The whole datagram is the id, with no newline expected, so a trailing one makes
                // it unknown. It is not empty, so it cannot match a client that has yet to
                // register.
                const std::string id(bytes, static_cast<std::size_t>(got));
                bool known = false;
                for (const auto& client : state.clients) known = known || client.private_id == id;
                using Registrar = RelayScript::Registrar;
                std::string answer = known ? "OK" : "unknown id";
                int from_fd = state.registrar;
                // Stored before the scripted answer is chosen, so Refuses, Silent and Foreign
                // change what the client hears but not whether a later connect finds it.
                if (known) {
                    std::lock_guard lock(state.mutex);
                    state.registered[id] = from;
                }
                switch (state.script.registrar) {
                    case Registrar::Ok: break;
                    case Registrar::Refuses: answer = state.script.registrar_answer; break;
                    case Registrar::Silent: answer.clear(); break;
                    case Registrar::Foreign: from_fd = state.foreign; break;
                }
                // An empty answer stands for silence, whether from Silent or from an empty
                // scripted text.
                if (!answer.empty() && from_fd >= 0) {
                    (void)::sendto(from_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                   length);
                }
            }
        }
        std::size_t index = 2;
        // The index moves in the loop header, so the continue statements cannot leave it behind.
        for (std::size_t c = 0; c < polled_clients; ++c, ++index) {
            if (!(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            auto& client = state.clients[c];
            char bytes[1024];
            const ssize_t got = ::recv(client.fd, bytes, sizeof bytes, 0);
            if (got <= 0) continue;  // a closed client stays listed; its id is kept
            client.buffer.append(bytes, static_cast<std::size_t>(got));
            // One read may bring several lines or part of one. Each complete line is taken out
            // before it is handled, and the rest waits for more bytes.
            for (auto end = client.buffer.find('\n'); end != std::string::npos; end = client.buffer.find('\n')) {
                const std::string line = client.buffer.substr(0, end);
                client.buffer.erase(0, end + 1);
                state.handle_line(client, line, *this);
            }
            // What is left has no newline. At 513 bytes it is dropped and reported, but the
            // connection stays open and the next bytes start a new line.
            if (client.buffer.size() > 512) {
                client.buffer.clear();
                state.fault(client, "overlong line");
            }
        }
        for (std::size_t f = 0; f < polled_forwarders; ++f) {
            auto& forwarder = state.forwarders[f];
            for (const bool from_joiner : {true, false}) {
                // The step comes before the checks, so the index moves on even when this side has
                // nothing to read.
                const pollfd& entry = fds[index++];
                if (!(entry.revents & POLLIN)) continue;
                char bytes[2048];
                const ssize_t got = ::recv(entry.fd, bytes, sizeof bytes, 0);
                if (got <= 0) continue;
                // Crosses over: a datagram read on joiner_side leaves from host_side for the host,
                // and one read on host_side leaves from joiner_side for the joiner.
                const int out = from_joiner ? forwarder.host_side : forwarder.joiner_side;
                const sockaddr_storage& to = from_joiner ? forwarder.host : forwarder.joiner;
                if (::sendto(out, bytes, static_cast<std::size_t>(got), 0, reinterpret_cast<const sockaddr*>(&to),
                             relay_detail::length_of(to)) > 0) {
                    // Counts the datagrams sent on, both directions together; one whose send fails
                    // is left out.
                    ++forwarded_;
                }
            }
        }
    }
}

}  // namespace kx::testkit::net
