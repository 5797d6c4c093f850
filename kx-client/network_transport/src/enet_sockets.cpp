// The stand-in addresses of IPv6 peers, kept per socket in a book of
// limited size whose entries no connection uses any more are taken again,
// and libenet's send and receive, which it calls through its own dynamic
// symbols, so that ours are the ones it reaches.
#include "enet_sockets.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kx::client::network_transport::enet::adapter::sockets {

namespace sockets_detail {

// More IPv6 peers than a host has connection slots, with room for the
// addresses a flood of requests brings.
constexpr std::size_t kBookSize = 1024;

struct Entry {
    in6_addr ip{};
    std::uint32_t scope = 0;
    std::uint32_t flow = 0;
    bool used = false;
};

struct Book {
    bool ipv6 = false;
    const ENetHost* host = nullptr;
    std::vector<Entry> entries;  // stand-in n is entry n - 1
};

struct Registry {
    std::mutex lock;
    std::map<int, Book> books;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

std::uint32_t stand_in(std::size_t number) {
    const std::array<std::uint8_t, 4> bytes{0, static_cast<std::uint8_t>(number >> 16),
                                            static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
    std::uint32_t host = 0;
    std::memcpy(&host, bytes.data(), 4);
    return host;
}

// The entry a stand-in names, if it is one.
std::optional<std::size_t> entry_of(const Book& book, std::uint32_t host) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &host, 4);
    if (bytes[0] != 0) return std::nullopt;
    const std::size_t number = (std::size_t{bytes[1]} << 16) | (std::size_t{bytes[2]} << 8) | bytes[3];
    if (number == 0 || number > book.entries.size() || !book.entries[number - 1].used) return std::nullopt;
    return number - 1;
}

// Frees the entries no connection of the host uses.
void reclaim(Book& book) {
    std::vector<bool> in_use(book.entries.size(), false);
    for (std::size_t i = 0; i < book.host->peerCount; ++i) {
        const ENetPeer& peer = book.host->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) continue;
        if (const auto entry = entry_of(book, peer.address.host)) in_use[*entry] = true;
    }
    for (std::size_t i = 0; i < book.entries.size(); ++i) book.entries[i].used = in_use[i];
}

std::optional<Handle> v6_handle(Book& book, const in6_addr& ip, std::uint32_t scope, std::uint32_t flow,
                                std::uint16_t port) {
    const auto take = [&](std::size_t i) {
        book.entries[i] = {ip, scope, flow, true};
        return Handle{stand_in(i + 1), port};
    };
    std::optional<std::size_t> free;
    for (std::size_t i = 0; i < book.entries.size(); ++i) {
        Entry& entry = book.entries[i];
        if (!entry.used) {
            if (!free) free = i;
            continue;
        }
        if (entry.scope == scope && std::memcmp(&entry.ip, &ip, sizeof ip) == 0) {
            entry.flow = flow;  // the peer's latest flow label
            return Handle{stand_in(i + 1), port};
        }
    }
    if (free) return take(*free);
    if (book.entries.size() < kBookSize) {
        book.entries.emplace_back();
        return take(book.entries.size() - 1);
    }
    reclaim(book);
    for (std::size_t i = 0; i < book.entries.size(); ++i) {
        if (!book.entries[i].used) return take(i);
    }
    return std::nullopt;
}

// IPv4 peers keep their own address; 0.0.0.0/8 is no sender's and stays
// the stand-ins'.
std::optional<Handle> v4_handle(const std::uint8_t* ip, std::uint16_t port) {
    if (ip[0] == 0) return std::nullopt;
    Handle handle{0, port};
    std::memcpy(&handle.host, ip, 4);
    return handle;
}

std::optional<Handle> handle_from(Book& book, const sockaddr_storage& from) {
    if (from.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(from);
        return v4_handle(reinterpret_cast<const std::uint8_t*>(&in.sin_addr), ntohs(in.sin_port));
    }
    if (from.ss_family != AF_INET6) return std::nullopt;
    const auto& in = reinterpret_cast<const sockaddr_in6&>(from);
    if (IN6_IS_ADDR_V4MAPPED(&in.sin6_addr)) {
        return v4_handle(reinterpret_cast<const std::uint8_t*>(&in.sin6_addr) + 12, ntohs(in.sin6_port));
    }
    return v6_handle(book, in.sin6_addr, in.sin6_scope_id, in.sin6_flowinfo, ntohs(in.sin6_port));
}

// Where a handle sends to; nothing for an IPv6 stand-in on an IPv4 socket.
std::optional<socklen_t> destination(const Book& book, const ENetAddress& address, sockaddr_storage& to) {
    if (const auto entry = entry_of(book, address.host)) {
        auto& in = reinterpret_cast<sockaddr_in6&>(to);
        in.sin6_family = AF_INET6;
        in.sin6_port = htons(address.port);
        in.sin6_addr = book.entries[*entry].ip;
        in.sin6_scope_id = book.entries[*entry].scope;
        in.sin6_flowinfo = book.entries[*entry].flow;
        return sizeof in;
    }
    if (book.ipv6) {
        auto& in = reinterpret_cast<sockaddr_in6&>(to);
        in.sin6_family = AF_INET6;
        in.sin6_port = htons(address.port);
        auto* bytes = reinterpret_cast<std::uint8_t*>(&in.sin6_addr);
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(bytes + 12, &address.host, 4);
        return sizeof in;
    }
    auto& in = reinterpret_cast<sockaddr_in&>(to);
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    std::memcpy(&in.sin_addr, &address.host, 4);
    return sizeof in;
}

msghdr message_of(const ENetBuffer* buffers, std::size_t count, sockaddr_storage* address, socklen_t length) {
    msghdr message{};
    message.msg_name = address;
    message.msg_namelen = length;
    // ENet's buffers have the layout of struct iovec on this system.
    message.msg_iov = reinterpret_cast<iovec*>(const_cast<ENetBuffer*>(buffers));
    message.msg_iovlen = count;
    return message;
}

using SendFunction = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, std::size_t);
using ReceiveFunction = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, std::size_t);

template <typename Function>
Function library(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace sockets_detail

void enrol(int socket, bool ipv6, const _ENetHost* host) {
    auto& all = sockets_detail::registry();
    const std::lock_guard lock(all.lock);
    all.books[socket] = sockets_detail::Book{ipv6, host, {}};
}

void withdraw(int socket) {
    auto& all = sockets_detail::registry();
    const std::lock_guard lock(all.lock);
    all.books.erase(socket);
}

std::optional<Handle> handle_of(int socket, const SocketAddress& address) {
    auto& all = sockets_detail::registry();
    const std::lock_guard lock(all.lock);
    const auto found = all.books.find(socket);
    if (found == all.books.end()) return std::nullopt;
    sockets_detail::Book& book = found->second;
    if (address.family == SocketAddress::Family::V4) return sockets_detail::v4_handle(address.ip.data(), address.port);
    if (!book.ipv6) return std::nullopt;
    in6_addr ip{};
    std::memcpy(&ip, address.ip.data(), 16);
    if (IN6_IS_ADDR_V4MAPPED(&ip)) return sockets_detail::v4_handle(address.ip.data() + 12, address.port);
    return sockets_detail::v6_handle(book, ip, address.scope_id, address.flow_info, address.port);
}

}  // namespace kx::client::network_transport::enet::adapter::sockets

using namespace kx::client::network_transport::enet::adapter::sockets;

int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
    sockaddr_storage to{};
    std::optional<socklen_t> length;
    {
        auto& all = sockets_detail::registry();
        const std::lock_guard lock(all.lock);
        const auto found = all.books.find(socket);
        if (found == all.books.end() || address == nullptr) {
            static const auto send = sockets_detail::library<sockets_detail::SendFunction>("enet_socket_send");
            return send(socket, address, buffers, count);
        }
        length = sockets_detail::destination(found->second, *address, to);
    }
    if (!length) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    msghdr message = sockets_detail::message_of(buffers, count, &to, *length);
    const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    if (sent < 0) return errno == EWOULDBLOCK ? 0 : -1;
    return static_cast<int>(sent);
}

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t count) {
    auto& all = sockets_detail::registry();
    std::unique_lock lock(all.lock);
    const auto found = all.books.find(socket);
    if (found == all.books.end()) {
        lock.unlock();
        static const auto receive = sockets_detail::library<sockets_detail::ReceiveFunction>("enet_socket_receive");
        return receive(socket, address, buffers, count);
    }
    for (;;) {
        sockaddr_storage from{};
        msghdr message = sockets_detail::message_of(buffers, count, &from, sizeof from);
        const ssize_t received = recvmsg(socket, &message, MSG_NOSIGNAL);
        if (received < 0) return errno == EWOULDBLOCK ? 0 : -1;
        // As libenet does: a datagram longer than the buffer fails the read.
        if ((message.msg_flags & MSG_TRUNC) != 0) return -1;
        const auto handle = sockets_detail::handle_from(found->second, from);
        if (!handle) continue;  // from no address a peer can have
        if (address != nullptr) {
            address->host = handle->host;
            address->port = handle->port;
        }
        return static_cast<int>(received);
    }
}
