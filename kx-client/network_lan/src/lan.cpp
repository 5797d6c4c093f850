// LAN discovery: tokens, the search and answer datagrams, the browser and
// the beacon.
#include "kx/client/network_lan/lan.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "kx/base/keyed_hash.hpp"
#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"

namespace kx::client::network_lan {

namespace lan_detail {

namespace {

// Makes tokens, lays out and checks the "KXLN" datagrams, and runs both ends of LAN discovery over
// non-blocking UDP. `LanBrowser::refresh` picks a search token and sends it out; `LanBeacon::poll`
// echoes that token to the sender along with its own game token; `LanBrowser::poll` keeps only
// answers echoing the current token and merges them by game token. Both polls take a bounded
// number of datagrams and never wait, so the caller has to keep calling them. Silent games are
// dropped only inside the browser's poll.
std::uint64_t read_u64(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

// Shifting fixes the byte order whatever the host's own is: 0x0102 is written as 02 01 and six
// zero bytes. `out` must have room for eight bytes.
void put_u64(std::uint8_t* out, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The thread's key; the first half moves on by one after each hash.
struct TokenKey {
    base::SipKey key = base::draw_hash_key();
    std::uint64_t hash_next(std::span<const std::uint8_t> input) {
        const std::uint64_t value = base::siphash13_64(key, input);
        // Moving the key on makes two equal inputs hash under different keys, which matters when
        // the clock has not advanced between two calls. The addition is unsigned and wraps to zero
        // after the largest value.
        put_u64(key.data(), read_u64(key) + 1);
        return value;
    }
};

// Each thread has its own key, so tokens can be made on several threads without a lock.
thread_local TokenKey token_key;

// The wall clock in nanoseconds as 16 little-endian bytes, then the index.
std::array<std::uint8_t, 24> token_input(std::uint64_t index) {
    // The clock value fills only bytes 0 to 7; bytes 8 to 15 stay zero as its upper half, and the
    // index starts at byte 16.
    std::array<std::uint8_t, 24> input{};
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock set before the epoch gives a negative count, which is hashed as 0.
    put_u64(input.data(), nanoseconds > 0 ? static_cast<std::uint64_t>(nanoseconds) : 0);
    put_u64(input.data() + 16, index);
    return input;
}

}  // namespace

bool control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::expected<UdpSocket, std::string> open_socket(const SocketAddress& local, bool broadcast) {
    auto socket = UdpSocket::bind(local);
    if (!socket) return std::unexpected(local.to_string() + ": " + socket.error());
    // The current flags are read first so that setting `O_NONBLOCK` keeps the others.
    const int flags = ::fcntl(socket->fd(), F_GETFL);
    if (flags < 0 || ::fcntl(socket->fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return std::unexpected(local.to_string() + ": " + std::strerror(errno));
    }
    // The system refuses sends to a broadcast address unless this option is set. The browser asks
    // for it; the beacon replies to single sources and does not.
    const int on = 1;
    if (broadcast && ::setsockopt(socket->fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        return std::unexpected(local.to_string() + ": " + std::strerror(errno));
    }
    return std::move(*socket);
}

std::expected<void, std::string> send_to_all(const UdpSocket& socket, std::span<const SocketAddress> targets,
                                             std::span<const std::uint8_t> bytes) {
    // A failed target does not stop the rest. If the first two of three targets fail, the third is
    // still sent to and the second's text is returned. An empty target list succeeds.
    std::optional<std::string> failure;
    for (const SocketAddress& target : targets) {
        sockaddr_storage to{};
        socklen_t length = 0;
        // An IPv4 address sits in the first four bytes of `ip`, and the length passed to `sendto`
        // must match the family chosen here.
        if (target.family == SocketAddress::Family::V4) {
            auto& in = reinterpret_cast<sockaddr_in&>(to);
            in.sin_family = AF_INET;
            in.sin_port = htons(target.port);
            std::memcpy(&in.sin_addr, target.ip.data(), 4);
            length = sizeof in;
        } else {
            auto& in = reinterpret_cast<sockaddr_in6&>(to);
            in.sin6_family = AF_INET6;
            in.sin6_port = htons(target.port);
            in.sin6_scope_id = target.scope_id;
            in.sin6_flowinfo = target.flow_info;
            std::memcpy(&in.sin6_addr, target.ip.data(), 16);
            length = sizeof in;
        }
        if (::sendto(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                     length) < 0) {
            failure = target.to_string() + ": " + std::strerror(errno);
        }
    }
    if (failure) return std::unexpected(std::move(*failure));
    return {};
}

ReceiveStatus receive(const UdpSocket& socket, std::span<std::uint8_t> buffer, Received& received) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    // A datagram longer than the buffer is cut to fit. With the 96-byte buffers used here, a
    // 200-byte datagram arrives as 96 bytes, still above `kMaxAnswerBytes`, so `decode_answer`
    // refuses it. An empty datagram gives 0 and counts as a datagram, not as an empty queue.
    const ssize_t got = ::recvfrom(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    // The two results steer the callers' loops: `Empty` ends them, while `Failed` uses up one turn
    // and goes on to the next datagram.
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveStatus::Empty : ReceiveStatus::Failed;
    received.length = static_cast<std::size_t>(got);
    // Clears what an earlier call may have left, such as a scope id. The IPv4 branch also relies
    // on the default family.
    received.from = SocketAddress{};
    if (from.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(from);
        std::memcpy(received.from.ip.data(), &in.sin_addr, 4);
        received.from.port = ntohs(in.sin_port);
    } else if (from.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(from);
        received.from.family = SocketAddress::Family::V6;
        std::memcpy(received.from.ip.data(), &in.sin6_addr, 16);
        received.from.port = ntohs(in.sin6_port);
        // A link-local source is reached again only through its interface.
        received.from.scope_id = in.sin6_scope_id;
        received.from.flow_info = in.sin6_flowinfo;
    }
    return ReceiveStatus::Datagram;
}

}  // namespace lan_detail

// Two 64-bit hashes fill the two halves. They differ in both the index and the key, which moves on
// between them.
Token random_token() {
    Token token{};
    const auto first = lan_detail::token_input(0);
    const auto second = lan_detail::token_input(1);
    lan_detail::put_u64(token.data(), lan_detail::token_key.hash_next(first));
    lan_detail::put_u64(token.data() + 8, lan_detail::token_key.hash_next(second));
    return token;
}

std::uint64_t random_token64() { return lan_detail::token_key.hash_next(lan_detail::token_input(0)); }

std::array<std::uint8_t, kSearchBytes> encode_search(std::uint16_t protocol, std::uint64_t search_token) {
    std::array<std::uint8_t, kSearchBytes> bytes{};
    std::memcpy(bytes.data(), kLanMagic.data(), 4);
    bytes[4] = kLanVersion;
    // Byte 5 is the kind of datagram: 0 for a search, 1 for an answer. The beacon checks it, so it
    // does not reply to answers.
    bytes[5] = 0;
    bytes[6] = static_cast<std::uint8_t>(protocol);
    bytes[7] = static_cast<std::uint8_t>(protocol >> 8);
    lan_detail::put_u64(bytes.data() + 8, search_token);
    return bytes;
}

std::vector<std::uint8_t> encode_answer(std::uint16_t protocol, std::uint64_t search_token, const Token& game_token,
                                        const LanAdvert& advert) {
    // These are the fixed bytes without the name's length, which is appended once the cleaned name
    // is known and completes the 42 of `kAnswerFixedBytes`.
    std::vector<std::uint8_t> bytes(41);
    std::memcpy(bytes.data(), kLanMagic.data(), 4);
    bytes[4] = kLanVersion;
    bytes[5] = 1;
    bytes[6] = static_cast<std::uint8_t>(protocol);
    bytes[7] = static_cast<std::uint8_t>(protocol >> 8);
    lan_detail::put_u64(bytes.data() + 8, search_token);
    std::memcpy(bytes.data() + 16, game_token.data(), 16);
    bytes[32] = static_cast<std::uint8_t>(advert.port);
    bytes[33] = static_cast<std::uint8_t>(advert.port >> 8);
    for (std::size_t i = 0; i < 4; ++i) bytes[34 + i] = static_cast<std::uint8_t>(advert.rules >> (8 * i));
    bytes[38] = advert.players;
    bytes[39] = advert.capacity;
    // Bit 0 is open and bit 1 is password needed, so an open game with a password gives 3, the
    // largest value `decode_answer` accepts.
    bytes[40] = static_cast<std::uint8_t>((advert.open ? 1 : 0) + (advert.password_needed ? 2 : 0));
    // Whole characters only, so the name stays valid UTF-8.
    std::string name;
    std::size_t pos = 0;
    while (pos < advert.name.size()) {
        const char32_t c = base::utf8_next(advert.name, pos);
        if (lan_detail::control_character(c)) continue;
        std::string one;
        base::utf8_append(one, c);
        // Stops at the first character that does not fit rather than looking for a shorter one, so
        // the result has no gap. With 47 bytes taken, a two-byte character would make 49 and the
        // name stays at 47.
        if (name.size() + one.size() > kMaxLanName) break;
        name += one;
    }
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

std::optional<LanAnswer> decode_answer(std::span<const std::uint8_t> datagram) {
    // The size is tested first because the comparisons after it read the leading bytes.
    if (datagram.size() < kSearchBytes || std::memcmp(datagram.data(), kLanMagic.data(), 4) != 0 ||
        datagram[4] != kLanVersion) {
        return std::nullopt;
    }
    // The length byte must match exactly: a 50-byte datagram needs 8 there, so trailing bytes are
    // refused. The size test again comes before the reads of bytes 40 and 41.
    if (datagram.size() < kAnswerFixedBytes || datagram[5] != 1 || datagram[40] > 3 ||
        datagram[41] != datagram.size() - kAnswerFixedBytes || datagram.size() > kMaxAnswerBytes) {
        return std::nullopt;
    }
    LanAnswer answer;
    answer.advert.port = static_cast<std::uint16_t>(datagram[32] | (datagram[33] << 8));
    if (answer.advert.port == 0) return std::nullopt;
    const std::string_view name(reinterpret_cast<const char*>(datagram.data()) + kAnswerFixedBytes,
                                datagram.size() - kAnswerFixedBytes);
    // Control characters pass this check; only malformed UTF-8 is refused.
    if (!base::utf8_valid(name)) return std::nullopt;
    answer.protocol = static_cast<std::uint16_t>(datagram[6] | (datagram[7] << 8));
    answer.search_token = lan_detail::read_u64(datagram.subspan(8));
    std::copy_n(datagram.begin() + 16, 16, answer.game_token.begin());
    // The field starts at `kLanRules`, and the loop only sets bits. Without this reset, a received
    // 4 would come out as 27 | 4 = 31.
    answer.advert.rules = 0;
    for (std::size_t i = 0; i < 4; ++i) answer.advert.rules |= static_cast<std::uint32_t>(datagram[34 + i]) << (8 * i);
    answer.advert.players = datagram[38];
    answer.advert.capacity = datagram[39];
    answer.advert.open = (datagram[40] & 1) != 0;
    answer.advert.password_needed = (datagram[40] & 2) != 0;
    answer.advert.name = std::string(name);
    return answer;
}

namespace lan_detail {
namespace {

// An empty name counts as blank too, so both it and a name of three spaces are listed as
// `kDefaultGameName`.
bool blank_name(std::string_view name) {
    std::size_t pos = 0;
    while (pos < name.size()) {
        const char32_t c = base::utf8_next(name, pos);
        const bool space = base::is_unicode_white_space(c);
        if (!space) return false;
    }
    return true;
}

}  // namespace
}  // namespace lan_detail

// A token is drawn at once, so `poll` has a value to compare with even before the first `refresh`.
LanBrowser::LanBrowser(UdpSocket socket, std::uint16_t protocol)
    : socket_(std::move(socket)), protocol_(protocol), token_(random_token64()) {}

std::expected<LanBrowser, std::string> LanBrowser::bind(const SocketAddress& local, std::uint16_t protocol) {
    auto socket = lan_detail::open_socket(local, true);
    if (!socket) return std::unexpected(std::move(socket.error()));
    return LanBrowser(std::move(*socket), protocol);
}

std::expected<void, std::string> LanBrowser::refresh(std::span<const SocketAddress> targets, LanClock::time_point now) {
    // From here on, late answers to the previous search are ignored. Games already listed stay
    // until they fall silent. The new token and search time stand even if a send below fails.
    token_ = random_token64();
    last_search_ = now;
    const auto search = encode_search(protocol_, token_);
    return lan_detail::send_to_all(socket_, targets, search);
}

bool LanBrowser::poll(LanClock::time_point now) {
    bool changed = false;
    std::array<std::uint8_t, kMaxLanDatagram> buffer{};
    // The cap keeps a flood of datagrams from holding the caller; the rest wait in the socket for
    // the next poll. Failed and rejected datagrams count towards it.
    for (std::size_t taken = 0; taken < 128; ++taken) {
        lan_detail::Received received;
        const auto status = lan_detail::receive(socket_, buffer, received);
        if (status == lan_detail::ReceiveStatus::Empty) break;
        if (status == lan_detail::ReceiveStatus::Failed) continue;
        auto answer = decode_answer(std::span(buffer).first(received.length));
        // The protocol is not compared, so games with another protocol are listed as well, with
        // their number in `protocol`.
        if (!answer || answer->search_token != token_) continue;
        LanListing listing;
        listing.name = lan_detail::blank_name(answer->advert.name) ? std::string(kDefaultGameName)
                                                                   : std::move(answer->advert.name);
        listing.rules = answer->advert.rules;
        listing.port = answer->advert.port;
        listing.open = answer->advert.open;
        listing.password_needed = answer->advert.password_needed;
        listing.players = answer->advert.players;
        listing.capacity = answer->advert.capacity;
        listing.last_seen = now;
        listing.address = received.from;
        // The answer comes from the beacon's socket, whose port need not be the game's. The source
        // supplies the IP and the answer supplies the port.
        listing.address.port = answer->advert.port;
        listing.game_token = answer->game_token;
        listing.protocol = answer->protocol;
        // Matching on the game token lets a host change its name, port or address and keep its
        // entry. If one game is heard from two addresses, the later answer wins.
        const auto known = std::find_if(games_.begin(), games_.end(),
                                        [&](const LanListing& game) { return game.game_token == listing.game_token; });
        if (known != games_.end()) {
            // `last_seen` is left out, so an unchanged answer keeps the game alive without
            // reporting a change. The comparison has to come before `listing` is moved from.
            const bool differs = known->name != listing.name || known->port != listing.port ||
                                 known->rules != listing.rules || known->players != listing.players ||
                                 known->capacity != listing.capacity || known->open != listing.open ||
                                 known->password_needed != listing.password_needed ||
                                 known->address != listing.address || known->protocol != listing.protocol;
            *known = std::move(listing);
            changed = changed || differs;
        } else if (games_.size() < kMaxLanGames) {
            // When the list is full a new game is ignored, while known games are still updated.
            games_.push_back(std::move(listing));
            changed = true;
        }
    }
    const auto before = games_.size();
    // This runs after the reading, so an answer already waiting saves its game. The cast drops
    // fractions: 5.9 seconds of silence count as 5 and the game stays, 6 seconds remove it. A
    // `now` earlier than `last_seen` removes nothing.
    std::erase_if(games_, [&](const LanListing& game) {
        return now > game.last_seen &&
               std::chrono::duration_cast<std::chrono::seconds>(now - game.last_seen) > kLanSilence;
    });
    return changed || games_.size() != before;
}

std::expected<LanBeacon, std::string> LanBeacon::bind(const SocketAddress& local) {
    auto socket = lan_detail::open_socket(local, false);
    if (!socket) return std::unexpected(std::move(socket.error()));
    // The token is drawn once and kept for the beacon's life, which is how browsers recognise the
    // same game across searches.
    return LanBeacon(std::move(*socket), random_token());
}

std::size_t LanBeacon::poll(std::uint16_t protocol, const LanAdvert& advert) {
    std::size_t answered = 0;
    std::array<std::uint8_t, kMaxLanDatagram> buffer{};
    for (std::size_t taken = 0; taken < 32; ++taken) {
        lan_detail::Received received;
        const auto status = lan_detail::receive(socket_, buffer, received);
        if (status == lan_detail::ReceiveStatus::Empty) break;
        if (status == lan_detail::ReceiveStatus::Failed) continue;
        // The length check also guards against old data, since the buffer is not cleared between
        // datagrams. Extra bytes after the first 16 are ignored, and so is the search's protocol;
        // the answer carries the caller's.
        if (received.length < kSearchBytes || std::memcmp(buffer.data(), kLanMagic.data(), 4) != 0 ||
            buffer[4] != kLanVersion || buffer[5] != 0) {
            continue;
        }
        const auto answer = encode_answer(protocol, lan_detail::read_u64(std::span(buffer).subspan(8)), token_, advert);
        const SocketAddress to[] = {received.from};
        // Only replies the socket accepted are counted; a failed one is not retried.
        if (lan_detail::send_to_all(socket_, to, answer)) ++answered;
    }
    return answered;
}

}  // namespace kx::client::network_lan
