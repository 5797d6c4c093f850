// The noray relay client, the hosted game's registration and the joining
// procedure by introduction or through a relay port.
#include "kx/client/network_transport/noray.hpp"

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "kx/base/utf8.hpp"

#include "socket_native.hpp"

namespace kx::client::network_transport::noray {

namespace noray_detail {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Talks to the relay server over a TCP connection of text lines, and sends one UDP exchange to its
// registrar from the socket the game will use. NorayClient must connect, then register its ids,
// then register the socket's address; after that it can request an introduction or wait for them.
// A host keeps the client open and punches towards introduced peers while it polls its game
// transport. A joiner closes the client once it has an address, and connect tries a direct join
// before the relay port. Relay failures are reported as an unavailable service.
TransportError unavailable(std::string detail) {
    return TransportError::service_unavailable("Noray", std::move(detail));
}
std::string system_text(int error_number) { return std::strerror(error_number); }

// The bytes of ip are already in network order and are copied as they stand; only the port is
// converted. The length is set to that of the family's own structure, not of the larger storage,
// for use in sendto.
sockaddr_storage to_sockaddr(const SocketAddress& address, socklen_t& length) {
    // Zeroing the storage clears the fields that are not set below, such as padding and the IPv6
    // flow label.
    sockaddr_storage storage{};
    if (address.family == SocketAddress::Family::V4) {
        auto& in = reinterpret_cast<sockaddr_in&>(storage);
        in.sin_family = AF_INET;
        in.sin_port = htons(address.port);
        std::memcpy(&in.sin_addr, address.ip.data(), 4);
        length = sizeof in;
    } else {
        auto& in = reinterpret_cast<sockaddr_in6&>(storage);
        in.sin6_family = AF_INET6;
        in.sin6_port = htons(address.port);
        in.sin6_scope_id = address.scope_id;
        std::memcpy(&in.sin6_addr, address.ip.data(), 16);
        length = sizeof in;
    }
    return storage;
}

using socket_detail::from_sockaddr;

// The port is left out on purpose, so an answer from another port of the same machine still
// matches.
bool same_ip(const SocketAddress& a, const SocketAddress& b) { return a.family == b.family && a.ip == b.ip; }

// An optional "+" and decimal digits up to 65535.
std::optional<std::uint32_t> decimal_port(std::string_view text) {
    // One sign at most is dropped, so "+80" gives 80, while "+" alone is empty by the next test
    // and gives nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Testing after each digit keeps the value from overflowing: the largest it can reach is
        // 65535 * 10 + 9 = 655359. For "65536" the first four digits give 6553, the last gives
        // 65536, and the text is refused.
        if (value > 65535) return std::nullopt;
    }
    return value;
}

// A quoted refusal loses its quotes.
std::string unquoted(std::string_view text) {
    // A lone quote has size 1 and is kept, since it cannot be both the opening and the closing
    // one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// Only unicast IPv4 addresses are punched towards.
bool punchable(const SocketAddress& address) {
    // The family is tested first because ip[0] is the first octet only of an IPv4 address. The
    // test below then leaves 1 to 223.
    if (address.family != SocketAddress::Family::V4 || address.port == 0) return false;
    const std::uint8_t first = address.ip[0];
    if (first == 0 || first >= 224) return false;  // unspecified, multicast, reserved and broadcast
    return true;
}

// Only the first blank separates, so "error not found" gives "error" and "not found". Without a
// blank the whole line is the command and the argument is empty. Both views point into the
// caller's line and must not outlive it.
std::pair<std::string_view, std::string_view> split_line(std::string_view line) {
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

}  // namespace noray_detail

// An id is 1 to 256 characters long. The set excludes blanks and line ends, so an id placed in a
// command line cannot split it or start another command.
bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 256) return false;
    for (const char c : id) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// There are three outcomes: an introduction, an error for a refusal or a malformed argument, and
// an empty optional for any other command. The callers skip the empty one and read the next line.
std::expected<std::optional<Introduction>, TransportError> read_introduction(std::string_view line,
                                                                             const SocketAddress& relay_ip) {
    const auto [command, argument] = noray_detail::split_line(line);
    if (command == "connect") {
        const auto address = SocketAddress::parse(argument);
        if (!address) return std::unexpected(noray_detail::unavailable("the server sent an invalid peer address"));
        return Introduction{Introduction::Kind::Direct, *address};
    }
    if (command == "connect-relay") {
        const auto port = noray_detail::decimal_port(argument);
        // decimal_port accepts 0, which cannot be connected to, so it is refused here.
        if (!port || *port == 0)
            return std::unexpected(noray_detail::unavailable("the server sent an invalid relay port"));
        // The server names only a port, so the address is that of the relay itself. With
        // "connect-relay 40000" the copy of relay_ip, whose own port is 0, gets port 40000.
        SocketAddress address = relay_ip;
        address.port = static_cast<std::uint16_t>(*port);
        return Introduction{Introduction::Kind::Relay, address};
    }
    if (command == "error") {
        return std::unexpected(noray_detail::unavailable("connection refused: " + noray_detail::unquoted(argument)));
    }
    return std::optional<Introduction>{};
}

// Removes one finished line from the front of the buffer and leaves what follows for the next
// call. An empty optional means the line has not fully arrived, and the buffer is then unchanged.
std::expected<std::optional<std::string>, TransportError> take_line(std::string& buffer) {
    if (const auto end = buffer.find('\n'); end != std::string::npos) {
        std::string line = buffer.substr(0, end);
        // The line leaves the buffer before its text is checked, so a line refused as invalid is
        // not met again.
        buffer.erase(0, end + 1);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!base::utf8_valid(line)) return std::unexpected(noray_detail::unavailable("the server sent invalid text"));
        return std::optional<std::string>(std::move(line));
    }
    // This limits an unfinished line. As read_line adds at most kMaxLineBytes after this test has
    // passed, the buffer never grows beyond twice that size there.
    if (buffer.size() > kMaxLineBytes)
        return std::unexpected(noray_detail::unavailable("the server sent an overlong line"));
    return std::optional<std::string>{};
}

// The client.

std::expected<NorayClient, TransportError> NorayClient::connect(const NorayServer& server) {
    addrinfo hints{};
    // Either address family will do; the one that connects later decides the family of the game's
    // UDP socket.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(server.port);
    if (const int status = ::getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found); status != 0) {
        return std::unexpected(
            noray_detail::unavailable(fmt::format("cannot resolve {}: {}", server.host, ::gai_strerror(status))));
    }
    std::optional<std::string> last_error;
    // A name can resolve to several addresses, which are tried in order until one connects. The
    // reply timeout applies to each attempt, not to the whole loop.
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        const int fd =
            ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0) {
            last_error = noray_detail::system_text(errno);
            continue;
        }
        int error = 0;
        if (::connect(fd, entry->ai_addr, entry->ai_addrlen) != 0) {
            error = errno;
            // A non-blocking connect usually has not finished when it returns. The socket becomes
            // writable once the attempt has ended, whether well or badly.
            if (error == EINPROGRESS) {
                pollfd waiting{fd, POLLOUT, 0};
                const int ready = ::poll(&waiting, 1, static_cast<int>(server.reply_timeout.count()));
                if (ready == 0) {
                    error = ETIMEDOUT;
                } else if (ready < 0) {
                    error = errno;
                } else {
                    // Being writable does not mean connected: SO_ERROR holds the outcome of the
                    // attempt, and 0 means success.
                    socklen_t length = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
                }
            }
        }
        if (error != 0) {
            last_error = noray_detail::system_text(error);
            ::close(fd);
            continue;
        }
        // Commands are short single lines, so they are sent at once and do not wait to be joined
        // with later data.
        const int on = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
            // The error number is saved first because close may overwrite errno.
            const int failure = errno;
            ::close(fd);
            ::freeaddrinfo(found);
            return std::unexpected(noray_detail::unavailable(noray_detail::system_text(failure)));
        }
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        std::optional<SocketAddress> relay_ip;
        // The address in use is asked of the socket, since the host may be a name with several
        // addresses. The registrar and the relay ports are later addressed by this one.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            relay_ip = noray_detail::from_sockaddr(peer);
        if (!relay_ip) {
            const int failure = errno != 0 ? errno : EAFNOSUPPORT;
            ::close(fd);
            ::freeaddrinfo(found);
            return std::unexpected(noray_detail::unavailable(noray_detail::system_text(failure)));
        }
        // The TCP port means nothing for UDP, so it is cleared; users of relay_ip put in the
        // registrar's or the relay's port themselves.
        relay_ip->port = 0;
        ::freeaddrinfo(found);
        return NorayClient(server, fd, *relay_ip);
    }
    ::freeaddrinfo(found);
    std::string detail = fmt::format("cannot reach {}:{}", server.host, server.port);
    // Only the last attempt's reason is shown, though several addresses may have failed.
    if (last_error) detail += fmt::format(" ({})", *last_error);
    return std::unexpected(noray_detail::unavailable(std::move(detail)));
}

// The source gives up its descriptor and holds -1, so its destructor does not close the connection
// that now belongs to this object.
NorayClient::NorayClient(NorayClient&& other) noexcept
    : server_(std::move(other.server_)),
      fd_(std::exchange(other.fd_, -1)),
      relay_ip_(other.relay_ip_),
      buffer_(std::move(other.buffer_)),
      open_id_(std::move(other.open_id_)),
      private_id_(std::move(other.private_id_)) {}

NorayClient& NorayClient::operator=(NorayClient&& other) noexcept {
    if (this != &other) {
        // The connection held so far must be closed before its descriptor is overwritten, or it
        // would leak. The test for self-assignment keeps this from closing the very connection
        // that is to be kept.
        close();
        server_ = std::move(other.server_);
        fd_ = std::exchange(other.fd_, -1);
        relay_ip_ = other.relay_ip_;
        buffer_ = std::move(other.buffer_);
        open_id_ = std::move(other.open_id_);
        private_id_ = std::move(other.private_id_);
    }
    return *this;
}

NorayClient::~NorayClient() { close(); }

// May be called repeatedly. Afterwards send_line fails, and read_line still hands out whole lines
// that were buffered before it reports the closed connection.
void NorayClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Sends the command, a blank and the argument, if there is one, and a line end. It may block up to
// the reply timeout while the send buffer is full.
std::expected<void, TransportError> NorayClient::send_line(std::string_view command, std::string_view argument) {
    std::string line(command);
    if (!argument.empty()) {
        line += ' ';
        line += argument;
    }
    line += '\n';
    if (fd_ < 0) return std::unexpected(noray_detail::unavailable("the server closed the connection"));
    const auto deadline = noray_detail::Clock::now() + server_.reply_timeout;
    std::size_t sent = 0;
    while (sent < line.size()) {
        // The kernel may take only part of the line, so the rest is offered again from sent
        // onwards. MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise
        // SIGPIPE would by default end the process.
        const ssize_t written = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
            continue;
        }
        if (written == 0) return std::unexpected(noray_detail::unavailable("the server closed the connection"));
        const int error = errno;
        // A full send buffer is not a failure: it is tried again every millisecond until the
        // deadline, after which the same error is returned.
        if ((error == EAGAIN || error == EWOULDBLOCK) && noray_detail::Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        return std::unexpected(
            noray_detail::unavailable("cannot send to the server: " + noray_detail::system_text(error)));
    }
    return {};
}

// Never waits for data. It gives a line, an empty optional when no whole line is there yet, or an
// error when the connection is closed or broken.
std::expected<std::optional<std::string>, TransportError> NorayClient::read_line() {
    for (;;) {
        // Buffered lines come before the socket, as one receive can bring several. It also lets
        // lines that arrived just before the server closed be read before the closing is reported.
        auto taken = take_line(buffer_);
        if (!taken || *taken) return taken;
        if (fd_ < 0) return std::unexpected(noray_detail::unavailable("the server closed the connection"));
        char chunk[kMaxLineBytes];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got == 0) return std::unexpected(noray_detail::unavailable("the server closed the connection"));
        if (got < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) return std::optional<std::string>{};
            if (error == EINTR) continue;
            return std::unexpected(
                noray_detail::unavailable("connection to the server failed: " + noray_detail::system_text(error)));
        }
        // The chunk may hold half a line or many, so the loop goes back to take_line to find out.
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

// Turns the non-blocking read_line into a wait. The caller passes a point in time, not a duration,
// so that several lines read in a row share one limit and unrelated lines cannot prolong it.
std::expected<std::string, TransportError> NorayClient::wait_line(noray_detail::Clock::time_point deadline) {
    for (;;) {
        auto line = read_line();
        if (!line) return std::unexpected(std::move(line.error()));
        if (*line) return std::move(**line);
        // The deadline is tested only after a read, so a line that has already arrived is returned
        // even when time is up.
        if (noray_detail::Clock::now() >= deadline) {
            // Whole seconds are shown and the rest is cut off: a timeout of 2500 ms is reported as
            // 2 seconds.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(server_.reply_timeout).count();
            return std::unexpected(noray_detail::unavailable(fmt::format("no answer within {} seconds", seconds)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Asks for the two ids and waits until both are there, in whichever order they come. Must be
// called before register_remote, which sends the private id, and returns the open id, the one that
// appears in the join address.
std::expected<std::string, TransportError> NorayClient::register_ids() {
    if (auto sent = send_line("register-host", {}); !sent) return std::unexpected(std::move(sent.error()));
    const auto deadline = noray_detail::Clock::now() + server_.reply_timeout;
    while (!open_id_ || !private_id_) {
        auto line = wait_line(deadline);
        if (!line) return std::unexpected(std::move(line.error()));
        // Both views point into the line, so an id is copied into a string before the line goes
        // away at the end of the round.
        const auto [command, argument] = noray_detail::split_line(*line);
        if (command == "set-oid" || command == "set-pid") {
            if (!valid_id(argument)) return std::unexpected(noray_detail::unavailable("the server sent an invalid id"));
            (command == "set-oid" ? open_id_ : private_id_) = std::string(argument);
        } else if (command == "error") {
            return std::unexpected(
                noray_detail::unavailable("registration refused: " + noray_detail::unquoted(argument)));
        }
    }
    return *open_id_;
}

// Sends the private id by UDP from the game's own socket until the registrar answers. The
// datagram's source is then the address and port of the socket later handed to the transport, so
// another socket would not do.
std::expected<void, TransportError> NorayClient::register_remote(const UdpSocket& socket) {
    if (!private_id_) return std::unexpected(noray_detail::unavailable("not registered"));
    const int fd = socket.fd();
    // A tenth of a second, given in microseconds. Datagrams can be lost, so recvfrom must give up
    // now and then for the id to be sent again: with a reply timeout of one second and no answer,
    // about ten times.
    timeval wait{0, 100000};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
        return std::unexpected(noray_detail::unavailable(noray_detail::system_text(errno)));
    }
    SocketAddress registrar = relay_ip_;
    // The registrar is at the address the TCP connection reached, but on its own UDP port.
    registrar.port = server_.registrar_port;
    socklen_t registrar_length = 0;
    const sockaddr_storage to = noray_detail::to_sockaddr(registrar, registrar_length);
    // The exchange is a lambda so that each of its returns leads to the code below that takes the
    // receive timeout off the socket again.
    const auto run = [&]() -> std::expected<void, TransportError> {
        const auto deadline = noray_detail::Clock::now() + server_.reply_timeout;
        while (noray_detail::Clock::now() < deadline) {
            if (::sendto(fd, private_id_->data(), private_id_->size(), 0, reinterpret_cast<const sockaddr*>(&to),
                         registrar_length) < 0) {
                return std::unexpected(noray_detail::unavailable("cannot reach the address registrar: " +
                                                                 noray_detail::system_text(errno)));
            }
            char answer[64];
            sockaddr_storage from{};
            socklen_t from_length = sizeof from;
            const ssize_t got =
                ::recvfrom(fd, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
            if (got < 0) {
                const int error = errno;
                // No answer yet, a refusal reported for an earlier datagram, or an interrupted
                // call: none of them is final, since the registrar may still answer a later
                // datagram.
                if (error == EAGAIN || error == EWOULDBLOCK || error == ECONNRESET || error == ECONNREFUSED ||
                    error == EINTR) {
                    continue;
                }
                return std::unexpected(
                    noray_detail::unavailable("address registration failed: " + noray_detail::system_text(error)));
            }
            const auto source = noray_detail::from_sockaddr(from);
            // Other machines can send to this port too. Their datagrams are dropped, and the id is
            // sent again in the next round.
            if (!source || !noray_detail::same_ip(*source, relay_ip_)) continue;
            const std::string_view text(answer, static_cast<std::size_t>(got));
            // Only exactly these two bytes count as success; other text from the relay's address
            // ends the exchange as a refusal that quotes it.
            if (text == "OK") return {};
            std::string shown;
            std::size_t pos = 0;
            while (pos < text.size()) base::utf8_append(shown, base::utf8_next(text, pos));
            return std::unexpected(noray_detail::unavailable("address registration refused: " + shown));
        }
        return std::unexpected(noray_detail::unavailable("the address registrar did not answer"));
    };
    auto result = run();
    // A zero time removes the limit, so that the transport gets the socket without it.
    timeval none{0, 0};
    // A failure to remove the limit is returned only if the registration succeeded; otherwise the
    // registration's own error is the one kept.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none) != 0 && result) {
        return std::unexpected(noray_detail::unavailable(noray_detail::system_text(errno)));
    }
    return result;
}

// Only sends the request; the answer is read by wait_introduction. The id comes from outside, so
// it is checked before it becomes part of a command line.
std::expected<void, TransportError> NorayClient::request(std::string_view host_id, bool relay) {
    if (!valid_id(host_id)) return std::unexpected(noray_detail::unavailable("the lobby supplied an invalid host id"));
    return send_line(relay ? "connect-relay" : "connect", host_id);
}

std::expected<Introduction, TransportError> NorayClient::wait_introduction() {
    // Set once for the whole wait, so lines that are no introduction use up the time and do not
    // renew it.
    const auto deadline = noray_detail::Clock::now() + server_.reply_timeout;
    for (;;) {
        auto line = wait_line(deadline);
        if (!line) return std::unexpected(std::move(line.error()));
        auto introduction = read_introduction(*line, relay_ip_);
        if (!introduction) return std::unexpected(std::move(introduction.error()));
        if (*introduction) return **introduction;
    }
}

// The form of wait_introduction that does not wait, for a running host. It returns at the first
// introduction and leaves later lines for the next call, so the caller repeats it until the result
// is empty.
std::expected<std::optional<Introduction>, TransportError> NorayClient::poll() {
    for (;;) {
        auto line = read_line();
        if (!line) return std::unexpected(std::move(line.error()));
        if (!*line) return std::optional<Introduction>{};
        auto introduction = read_introduction(**line, relay_ip_);
        if (!introduction) return std::unexpected(std::move(introduction.error()));
        if (*introduction) return introduction;
    }
}

// Registration and hosting.

namespace noray_detail {

// The socket takes the family of the relay connection because register_remote sends to that same
// address through it.
std::expected<UdpSocket, TransportError> open_game_socket(const SocketAddress& relay_ip) {
    SocketAddress any;
    any.family = relay_ip.family;
    auto socket = UdpSocket::bind(any);
    if (!socket) return std::unexpected(TransportError::other("cannot open a UDP socket: " + socket.error()));
    return std::move(*socket);
}

}  // namespace noray_detail

// The order is fixed: the socket's family is known only after connecting, and the address
// registration needs both the private id and the socket. The client moves into the result still
// connected, as the introductions of joining players arrive over it.
std::expected<NorayRegistration, TransportError> NorayRegistration::register_at(const NorayServer& server) {
    auto client = NorayClient::connect(server);
    if (!client) return std::unexpected(std::move(client.error()));
    auto open_id = client->register_ids();
    if (!open_id) return std::unexpected(std::move(open_id.error()));
    auto socket = noray_detail::open_game_socket(client->relay_ip());
    if (!socket) return std::unexpected(std::move(socket.error()));
    if (auto remote = client->register_remote(*socket); !remote) return std::unexpected(std::move(remote.error()));
    return NorayRegistration{std::move(*client), std::move(*open_id), std::move(*socket)};
}

// Uses up the registration. The transport must run on the registered socket, because its port is
// the one the registrar has seen.
std::expected<NorayHost, TransportError> NorayRegistration::host(NorayRegistration registration,
                                                                 const TransportLimits& limits, enet::Clock clock) {
    auto transport = EnetTransport::host_on(std::move(registration.socket), limits, std::move(clock));
    if (!transport) return std::unexpected(std::move(transport.error()));
    return NorayHost(std::move(*transport), std::move(registration.client), std::move(registration.open_id));
}

std::string NorayHost::join_address() const {
    const auto& server = client_.server();
    const bool bracket = server.host.find(':') != std::string::npos;
    return fmt::format("noray://{}{}{}:{}/{}", bracket ? "[" : "", server.host, bracket ? "]" : "", server.port,
                       open_id_);
}

// First punches towards newly introduced players, then polls the game's own transport.
std::expected<void, TransportError> NorayHost::poll(std::vector<PeerEvent>& events) {
    std::optional<TransportError> relay_failure;
    if (!relay_failed_) {
        // The limit keeps a flood of introductions from holding up the game; the remaining lines
        // wait for the next poll.
        for (std::size_t taken = 0; taken < kMaxIntroductionsPerPoll; ++taken) {
            auto introduction = client_.poll();
            if (!introduction) {
                relay_failure = std::move(introduction.error());
                break;
            }
            if (!*introduction) break;
            // An introduction that is skipped still counts towards the limit.
            if (!noray_detail::punchable((*introduction)->address)) continue;
            if (auto punched = transport_.punch((*introduction)->address); !punched) {
                relay_failure = std::move(punched.error());
                break;
            }
        }
    }
    // A relay that failed is reported once; the game goes on without it.
    if (relay_failure && relay_failure->kind == TransportError::Kind::ServiceUnavailable) {
        // Only an unavailable service switches the relay off for good. A punch that failed for
        // another reason is returned too, but introductions are read again at the next poll.
        relay_failed_ = true;
        client_.close();
    }
    // The transport is polled before the relay's failure is returned, so events can hold new
    // entries although the call gives an error.
    if (auto polled = transport_.poll(events); !polled) return polled;
    if (relay_failure) return std::unexpected(std::move(*relay_failure));
    return {};
}

// Starts with the whole text as the host and the default ports, and replaces them only where a
// port can be read. The registrar's port cannot be given in the text.
NorayServer server_from_text(std::string_view text) {
    NorayServer server;
    server.host = std::string(text);
    server.port = kDefaultPort;
    server.registrar_port = kRegistrarPort;
    // "[" IPv6 "]", with ":" and a port or without.
    if (const auto close = text.find(']'); text.starts_with('[') && close != std::string_view::npos) {
        // For "[::1]:9000" the closing bracket is at 4, so three characters from 1 on give "::1",
        // and the text after "]:" gives 9000.
        server.host = std::string(text.substr(1, close - 1));
        if (text.substr(close + 1).starts_with(':')) {
            if (const auto port = noray_detail::decimal_port(text.substr(close + 2))) {
                server.port = static_cast<std::uint16_t>(*port);
            }
        }
        return server;
    }
    // A single colon separates host and port, as in "relay:9000". If another colon comes before
    // the last one, the text is taken as a bare IPv6 address and stays whole.
    if (const auto colon = text.rfind(':');
        colon != std::string_view::npos && text.substr(0, colon).find(':') == std::string_view::npos) {
        if (const auto port = noray_detail::decimal_port(text.substr(colon + 1))) {
            server.host = std::string(text.substr(0, colon));
            server.port = static_cast<std::uint16_t>(*port);
        }
    }
    return server;
}

std::expected<NorayRegistration, TransportError> register_host(std::string_view server_text) {
    return NorayRegistration::register_at(server_from_text(server_text));
}

// Joining.

std::expected<EnetTransport, TransportError> join(const NorayServer& server, std::string_view host_id, bool relay,
                                                  std::optional<ResumeTicket> ticket, const TransportLimits& limits) {
    // Each step needs the one before: the ids, the socket of the relay's family, its registration,
    // then the request. The first failure ends the joining, and the destructors close what was
    // opened.
    auto client = NorayClient::connect(server);
    if (!client) return std::unexpected(std::move(client.error()));
    if (auto ids = client->register_ids(); !ids) return std::unexpected(std::move(ids.error()));
    auto socket = noray_detail::open_game_socket(client->relay_ip());
    if (!socket) return std::unexpected(std::move(socket.error()));
    if (auto remote = client->register_remote(*socket); !remote) return std::unexpected(std::move(remote.error()));
    // Sent only after the socket's address is registered, since the introduction concerns that
    // address.
    if (auto asked = client->request(host_id, relay); !asked) return std::unexpected(std::move(asked.error()));
    auto introduction = client->wait_introduction();
    if (!introduction) return std::unexpected(std::move(introduction.error()));
    // The address is the host's own or a port of the relay; the transport treats both alike. It
    // takes over the registered socket.
    auto transport = EnetTransport::connect_on(std::move(*socket), introduction->address, ticket, limits);
    if (!transport) return std::unexpected(std::move(transport.error()));
    if (auto punched = transport->punch(introduction->address); !punched)
        return std::unexpected(std::move(punched.error()));
    // The introduction was the last thing needed from the server; the game's traffic uses the UDP
    // socket.
    client->close();
    return std::move(*transport);
}

// Gives a direct connection up to about half of the time and the relay what is left. With a
// timeout of 10 s, a direct join that fails after 1 s leaves 9 s, and one that stays unanswered
// leaves about 5 s. An address that asks for the relay skips the first part.
std::expected<EnetTransport, TransportError> connect(const JoinAddress::Noray& address,
                                                     std::chrono::milliseconds timeout) {
    const auto start = noray_detail::Clock::now();
    if (!address.relay) {
        NorayServer server = address.server;
        // Half of the time caps each single wait for the server, so that a silent server does not
        // use up the relay's share in one step.
        server.reply_timeout = std::min(server.reply_timeout, timeout / 2);
        TransportLimits limits;
        // Longer than the wait below, so it is give_up that ends an unanswered attempt and not the
        // transport's own limit.
        limits.answer_timeout = timeout;
        // The error of a failed direct join is dropped, because the relay is tried next and its
        // result is what the caller gets.
        if (auto direct = join(server, address.id, false, std::nullopt, limits)) {
            std::vector<PeerEvent> early;
            const auto give_up = start + timeout / 2;
            bool dropped = false;
            while (!dropped) {
                const std::size_t seen = early.size();
                if (auto polled = direct->poll(early); !polled) return std::unexpected(std::move(polled.error()));
                // A resume ticket is taken as the sign that the host has accepted the connection;
                // the mere existence of the transport does not show it.
                if (direct->resume_ticket()) {
                    // The events read while waiting belong to the caller, who would otherwise miss
                    // them, so they go back into the transport.
                    direct->put_back(std::move(early));
                    return std::move(*direct);
                }
                // Only the events added by this poll are looked at. A disconnection ends the
                // direct attempt at once and leaves more time for the relay.
                for (std::size_t i = seen; i < early.size(); ++i) {
                    if (std::holds_alternative<PeerEvent::Disconnected>(early[i].value)) dropped = true;
                }
                if (noray_detail::Clock::now() >= give_up) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(noray_detail::Clock::now() - start);
    // Measured from the start, so whatever the direct attempt really took is subtracted. Its
    // transport has been destroyed by now.
    const auto left = timeout - spent;
    if (left <= std::chrono::milliseconds::zero()) {
        return std::unexpected(noray_detail::unavailable("no connection within the time limit"));
    }
    NorayServer server = address.server;
    // Both limits shrink to the time left, which keeps a single wait from outlasting the caller's
    // timeout.
    server.reply_timeout = std::min(server.reply_timeout, left);
    TransportLimits limits;
    limits.answer_timeout = left;
    return join(server, address.id, true, std::nullopt, limits);
}

}  // namespace kx::client::network_transport::noray
