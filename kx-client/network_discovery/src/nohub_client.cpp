// The lobby-service client's connection, exchanges and operations.
#include "kx/client/network_discovery/nohub_client.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

namespace kx::client::network_discovery {

namespace nohub_detail {

// The text is copied into a string at once, because strerror may reuse its buffer on a later call.
std::string system_text(int error_number) { return std::strerror(error_number); }

std::string socket_address_text(const sockaddr* address) {
    // Sized for the longest IPv6 text, which also leaves room for an IPv4 one.
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        // The port is stored in network byte order, so it is swapped before printing.
        return fmt::format("{}:{}", text, ntohs(in->sin_port));
    }
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    // The brackets keep the port's colon apart from those inside the address: ::1 with port 80
    // reads [::1]:80.
    return fmt::format("[{}]:{}", text, ntohs(in6->sin6_port));
}

// Waits at most the connection time-out; 0 or the system's error number.
int connect_within(int fd, const addrinfo& entry) {
    if (::connect(fd, entry.ai_addr, entry.ai_addrlen) == 0) return 0;
    // On a non-blocking socket EINPROGRESS only says that the attempt has begun; another error
    // number is already the final result.
    if (errno != EINPROGRESS) return errno;
    pollfd waiting{fd, POLLOUT, 0};
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kConnectTimeout);
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // A poll that runs out of time returns 0 and sets no errno, so the error number is supplied
    // here.
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    // Writable means that the attempt is over, not that it succeeded. A refused connection also
    // wakes the poll, and only SO_ERROR then tells it apart by giving ECONNREFUSED.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

// Whether bytes wait on the socket before `until` (an error counts as
// readable, so that the read reports it).
bool readable_before(int fd, std::chrono::steady_clock::time_point until) {
    for (;;) {
        // Rounded up, so that the last fraction of a millisecond is still waited for: 0.4 ms left
        // becomes 1, where truncation would give 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting{fd, POLLIN, 0};
        // The cap keeps the cast to int in range. A longer wait just takes more rounds: with 90
        // seconds left, the first poll takes up to 60 and the next one the remaining 30.
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        // A poll that timed out or was interrupted goes round again and works out the time left
        // afresh, so signals do not lengthen the wait.
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    }
}

// Blocking again, no-delay, and the read and write time-outs; 0 or the error number.
int settle_connection(int fd) {
    // The socket was made non-blocking only for the timed connect. The two time-outs below act on
    // blocking calls, and write_all and read_line treat EAGAIN as a failure, so leaving the flag
    // set would make a read fail whenever no bytes were waiting yet.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    // Commands are short lines that each wait for a reply, so they should go out at once instead
    // of being held back to be merged with later data.
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return errno;
    timeval wait{};
    wait.tv_sec = kReadWriteTimeout.count();
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) return errno;
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0) return errno;
    return 0;
}

}  // namespace nohub_detail

// Separates a lookup that failed for want of an answer about the name from other resolver
// failures, such as EAI_MEMORY, which connect reports as a plain unavailable service.
bool lookup_means_no_connection(int lookup_status) {
    switch (lookup_status) {
        case EAI_AGAIN:
        case EAI_FAIL:
        case EAI_NONAME:
#ifdef EAI_NODATA
        // Not every platform's netdb.h defines this one, hence the guard.
        case EAI_NODATA:
#endif
            return true;
        default: return false;
    }
}

// A refused or timed-out attempt is left out on purpose: ECONNREFUSED, for one, proves that a
// network was there to carry the answer.
bool connect_means_no_connection(int error_number) { return error_number == ENETUNREACH || error_number == ENETDOWN; }

// Tries the resolved addresses in the resolver's order and keeps the first that connects. The game
// is announced before the client is handed out, so a caller's first command carries id 2, not 1.
std::expected<NohubClient, DiscoveryError> NohubClient::connect(std::string_view address) {
    // The last colon is the one before the port, since an IPv6 host has colons of its own:
    // [::1]:80 splits into [::1] and 80.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) {
        return std::unexpected(DiscoveryError::unavailable(fmt::format("{}: invalid socket address", address)));
    }
    std::string host(address.substr(0, colon));
    const std::string port(address.substr(colon + 1));
    // getaddrinfo expects an IPv6 address without its brackets.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may return the same address several times, once for each
    // type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); status != 0) {
        std::string text = fmt::format("{}: {}", address, ::gai_strerror(status));
        return std::unexpected(lookup_means_no_connection(status) ? DiscoveryError::no_connection_to(std::move(text))
                                                                  : DiscoveryError::unavailable(std::move(text)));
    }
    std::string last_failure = "no address";
    bool no_route = true;  // every address failed for want of a network
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // Non-blocking lets connect_within limit the wait. Setting close-on-exec at creation
        // leaves no moment in which a child process could inherit the socket.
        const int fd =
            ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
        const std::string where = nohub_detail::socket_address_text(entry->ai_addr);
        if (fd < 0) {
            last_failure = fmt::format("{}: {}", where, nohub_detail::system_text(errno));
            no_route = false;
            continue;
        }
        if (const int error = nohub_detail::connect_within(fd, *entry); error != 0) {
            last_failure = fmt::format("{}: {}", where, nohub_detail::system_text(error));
            // One failure of another sort settles it for good: an unreachable first address
            // followed by a refused second one gives false.
            no_route = no_route && connect_means_no_connection(error);
            ::close(fd);
            continue;
        }
        ::freeaddrinfo(found);
        // Once an address has connected, a later failure ends the whole call; the remaining
        // addresses are not tried, and their list is already freed.
        if (const int error = nohub_detail::settle_connection(fd); error != 0) {
            ::close(fd);
            return std::unexpected(DiscoveryError::unavailable(nohub_detail::system_text(error)));
        }
        // A second descriptor for the same socket, so that reading and writing each own one to
        // close. A plain dup would lose the close-on-exec flag.
        const int write_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (write_fd < 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return std::unexpected(DiscoveryError::unavailable(nohub_detail::system_text(error)));
        }
        // From here on the client owns both descriptors, and its destructor closes them if the
        // announcement fails.
        NohubClient client(fd, write_fd);
        if (auto announced =
                client.expect_success(Line::command("session/set-game").param(std::string(kGameIdentifier)));
            !announced) {
            return std::unexpected(std::move(announced.error()));
        }
        return client;
    }
    // With an empty list the loop never runs and no_route keeps its starting value of true; this
    // flag stops that from being reported as a missing network.
    const bool tried = found != nullptr;
    ::freeaddrinfo(found);
    if (tried && no_route) return std::unexpected(DiscoveryError::no_connection_to(std::move(last_failure)));
    return std::unexpected(DiscoveryError::unavailable(std::move(last_failure)));
}

// The source is left with -1 in both descriptors, so its destructor closes nothing and each
// descriptor keeps a single owner.
NohubClient::NohubClient(NohubClient&& other) noexcept
    : read_fd_(std::exchange(other.read_fd_, -1)),
      write_fd_(std::exchange(other.write_fd_, -1)),
      counter_(other.counter_),
      buffer_(std::move(other.buffer_)) {}

NohubClient& NohubClient::operator=(NohubClient&& other) noexcept {
    // Without this check, moving a client onto itself would close the very connection it should
    // keep.
    if (this != &other) {
        close();
        read_fd_ = std::exchange(other.read_fd_, -1);
        write_fd_ = std::exchange(other.write_fd_, -1);
        // The counter and the unread bytes belong to the connection: ids must go on rising where
        // they stood, and a reply already partly received must not lose its start.
        counter_ = other.counter_;
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

NohubClient::~NohubClient() { close(); }

void NohubClient::close() {
    if (write_fd_ >= 0) ::close(write_fd_);
    if (read_fd_ >= 0) ::close(read_fd_);
    // Marking both as closed makes a second call do nothing. Otherwise it could close a number the
    // system has since given to another file.
    write_fd_ = -1;
    read_fd_ = -1;
}

std::expected<void, DiscoveryError> NohubClient::write_all(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so each round goes on from where the last one
        // stopped. MSG_NOSIGNAL turns a broken connection into an EPIPE error instead of a signal
        // that ends the process.
        const ssize_t written = ::send(write_fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written == 0) {
            return std::unexpected(DiscoveryError::unavailable("failed to write whole buffer"));
        } else if (errno != EINTR) {
            return std::unexpected(DiscoveryError::unavailable(nohub_detail::system_text(errno)));
        }
    }
    return {};
}

std::expected<std::string, DiscoveryError> NohubClient::send_request(Line line) {
    // The id is taken only once the line encodes, so that a refused command
    // leaves the ids the service sees rising by one.
    line.kind = LineKind::Request;
    // The number is padded to ten digits, so a counter of 0 gives kx0000000001.
    line.id = fmt::format("kx{:010}", counter_ + 1);
    auto text = line.encode();
    if (!text) return std::unexpected(std::move(text.error()));
    // Counted before the write, so that an id is not used again after a write that failed halfway.
    ++counter_;
    *text += '\n';
    if (auto written = write_all(*text); !written) return std::unexpected(std::move(written.error()));
    return std::move(line.id);
}

// Returns one line without its line feed and leaves the bytes after it in the buffer for the next
// call. Without a deadline, the wait for bytes is limited only by the socket's read time-out.
std::expected<Line, DiscoveryError> NohubClient::read_line(std::optional<std::chrono::steady_clock::time_point> until) {
    std::size_t end = buffer_.find('\n');
    while (end == std::string::npos || end >= kMaxLineBytes) {
        if (buffer_.size() >= kMaxLineBytes) {
            buffer_.erase(0, kMaxLineBytes);
            return std::unexpected(DiscoveryError::unexpected("overlong reply"));
        }
        // The deadline is looked at only when more bytes are needed, so a complete line already in
        // the buffer is still returned after it has passed.
        if (until && !nohub_detail::readable_before(read_fd_, *until))
            return std::unexpected(DiscoveryError::unavailable("the lobby list did not end in time"));
        char chunk[kMaxLineBytes];
        // Asking only for the room left keeps the buffer within the limit. The check above
        // guarantees that this is at least one byte, so a result of 0 can only mean that the other
        // side closed.
        const ssize_t got = ::recv(read_fd_, chunk, kMaxLineBytes - buffer_.size(), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(DiscoveryError::unavailable(nohub_detail::system_text(errno)));
        }
        if (got == 0) {
            if (buffer_.empty())
                return std::unexpected(DiscoveryError::unavailable("the service closed the connection"));
            buffer_.clear();
            return std::unexpected(DiscoveryError::unexpected("overlong reply"));
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
        end = buffer_.find('\n');
    }
    const std::string text = buffer_.substr(0, end);
    // The line leaves the buffer before it is checked, so a malformed one is not met again by the
    // next read. A carriage return before the line feed stays in the text.
    buffer_.erase(0, end + 1);
    if (!base::utf8_valid(text))
        return std::unexpected(DiscoveryError::unavailable("stream did not contain valid UTF-8"));
    auto line = Line::parse(text);
    if (!line) return std::unexpected(std::move(line.error()));
    // A simple line has no id to match against a request, so it is taken as the refusal of
    // whatever exchange is under way. Doing this here covers both request and list.
    if (line->name == "error" && line->kind == LineKind::Simple)
        return std::unexpected(refusal_from_params(line->params));
    return line;
}

std::expected<Line, DiscoveryError> NohubClient::request(Line line) {
    auto id = send_request(std::move(line));
    if (!id) return std::unexpected(std::move(id.error()));
    for (;;) {
        auto reply = read_line();
        if (!reply) return std::unexpected(std::move(reply.error()));
        // Lines with another id are passed over, for instance what is left of a list that was
        // given up at its deadline.
        if (reply->id != *id) continue;
        if (reply->kind == LineKind::Error) return std::unexpected(refusal_from_params(reply->params));
        return reply;
    }
}

std::expected<void, DiscoveryError> NohubClient::expect_success(Line line) {
    auto reply = request(std::move(line));
    if (!reply) return std::unexpected(std::move(reply.error()));
    // Error replies have already become refusals in request, so what is turned away here is a
    // reply of another kind, such as a stream line.
    if (reply->kind != LineKind::Success) {
        return std::unexpected(DiscoveryError::unexpected(fmt::format("{} reply", kind_name(reply->kind))));
    }
    return {};
}

std::expected<LobbyListing, DiscoveryError> NohubClient::create(std::string_view join_address,
                                                                const ListingAdvert& advert) {
    Line line = Line::command("lobby/create").param(std::string(join_address));
    line.pairs = advert_pairs(advert);
    auto reply = request(std::move(line));
    if (!reply) return std::unexpected(std::move(reply.error()));
    return LobbyListing::from_line(*reply);
}

std::expected<void, DiscoveryError> NohubClient::delete_lobby(std::string_view lobby_id) {
    return expect_success(Line::command("lobby/delete").param(std::string(lobby_id)));
}

std::expected<std::vector<LobbyListing>, DiscoveryError> NohubClient::list(std::chrono::milliseconds deadline) {
    // Fixed before the command is sent, so the time spent sending counts as well.
    const auto until = std::chrono::steady_clock::now() + deadline;
    auto id = send_request(Line::command("lobby/list"));
    if (!id) return std::unexpected(std::move(id.error()));
    std::vector<LobbyListing> listings;
    for (;;) {
        auto line = read_line(until);
        if (!line) return std::unexpected(std::move(line.error()));
        if (line->id != *id) continue;
        if (line->kind == LineKind::Stream) {
            // A stream line with neither parameters nor pairs marks the end of the list; an empty
            // list consists of that line alone.
            if (line->params.empty() && line->pairs.empty()) return listings;
            // Lines past the limit are still read up to the end mark, so that the next exchange
            // does not have to wade through them.
            if (listings.size() >= kMaxListings) continue;
            auto listing = LobbyListing::from_line(*line);
            // One listing that cannot be read fails the whole list, and those gathered so far are
            // dropped.
            if (!listing) return std::unexpected(std::move(listing.error()));
            listings.push_back(std::move(*listing));
        } else if (line->kind == LineKind::Error) {
            return std::unexpected(refusal_from_params(line->params));
        } else {
            return std::unexpected(DiscoveryError::unexpected("unexpected list reply"));
        }
    }
}

std::expected<std::string, DiscoveryError> NohubClient::join(std::string_view lobby_id) {
    auto reply = request(Line::command("lobby/join").param(std::string(lobby_id)));
    if (!reply) return std::unexpected(std::move(reply.error()));
    // Checked before front() is called below, which is undefined on an empty vector.
    if (reply->params.empty()) return std::unexpected(DiscoveryError::unexpected("join reply without an address"));
    return std::move(reply->params.front());
}

std::expected<void, DiscoveryError> NohubClient::lock(std::string_view lobby_id, bool locked) {
    return expect_success(Line::command(locked ? "lobby/lock" : "lobby/unlock").param(std::string(lobby_id)));
}

std::expected<void, DiscoveryError> NohubClient::hide(std::string_view lobby_id) {
    return expect_success(Line::command("lobby/hide").param(std::string(lobby_id)));
}

std::expected<void, DiscoveryError> NohubClient::update(std::string_view lobby_id, const ListingAdvert& advert) {
    Line line = Line::command("lobby/set-data").param(std::string(lobby_id));
    // The full set of the advert's pairs goes out each time, not only those that changed.
    line.pairs = advert_pairs(advert);
    return expect_success(std::move(line));
}

std::expected<std::string, DiscoveryError> NohubClient::whereami() {
    auto reply = request(Line::command("whereami"));
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->params.empty()) return std::unexpected(DiscoveryError::unexpected("whereami reply without an address"));
    return std::move(reply->params.front());
}

}  // namespace kx::client::network_discovery
