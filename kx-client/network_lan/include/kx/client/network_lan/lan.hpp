// Games hosted on the local network, found without a server: a browser
// sends "KXLN" searches (usually to the broadcast address), each hosting
// machine's beacon answers with its game, and the browser lists the games
// and forgets one that stops answering. The token generators serve the
// presence datagrams too. Sockets are non-blocking; nothing here waits or
// starts a thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/network_transport/udp_socket.hpp"

namespace kx::client::network_lan {

using network_transport::SocketAddress;
using network_transport::UdpSocket;
using LanClock = std::chrono::steady_clock;

// A 128-bit token, as it travels (little-endian halves).
using Token = std::array<std::uint8_t, 16>;

// Keyed SipHash-1-3 values of the wall clock under per-thread keys.
Token random_token();
std::uint64_t random_token64();

inline constexpr std::string_view kLanMagic = "KXLN";
inline constexpr std::uint8_t kLanVersion = 1;
inline constexpr std::size_t kMaxLanDatagram = 96;
inline constexpr std::size_t kSearchBytes = 16;
inline constexpr std::size_t kAnswerFixedBytes = 42;
inline constexpr std::size_t kMaxAnswerBytes = 90;
inline constexpr std::size_t kMaxLanName = 48;
inline constexpr std::size_t kMaxLanGames = 64;
inline constexpr std::uint16_t kLanProtocol = 11;
inline constexpr std::uint32_t kLanRules = 27;
inline constexpr std::uint8_t kLanCapacity = 8;
inline constexpr std::uint16_t kSearchAnswerPort = 27216;
// A game unheard for this many whole seconds more is dropped.
inline constexpr std::chrono::seconds kLanSilence{5};
// The name listed for a game that gives none.
inline constexpr std::string_view kDefaultGameName = "Davove 2 game";

struct LanAdvert {
    std::string name;
    std::uint32_t rules = kLanRules;
    std::uint16_t port = 0;
    bool open = false;
    bool password_needed = false;
    std::uint8_t players = 0;
    std::uint8_t capacity = kLanCapacity;
    friend bool operator==(const LanAdvert&, const LanAdvert&) = default;
};

struct LanListing {
    std::string name;
    std::uint32_t rules = 0;
    std::uint16_t port = 0;
    bool open = false;
    bool password_needed = false;
    std::uint8_t players = 0;
    std::uint8_t capacity = 0;
    LanClock::time_point last_seen;
    SocketAddress address;  // the answer's source IP and the advertised port
    Token game_token{};
    std::uint16_t protocol = 0;
};

// One answer as it was read, before the browser checks its token.
struct LanAnswer {
    std::uint16_t protocol = 0;
    std::uint64_t search_token = 0;
    Token game_token{};
    LanAdvert advert;
};

// The search datagram.
std::array<std::uint8_t, kSearchBytes> encode_search(std::uint16_t protocol, std::uint64_t search_token);
// An answer's bytes: the name cleaned of control characters and cut to 48
// bytes of whole characters.
std::vector<std::uint8_t> encode_answer(std::uint16_t protocol, std::uint64_t search_token, const Token& game_token,
                                        const LanAdvert& advert);
// The answer a datagram carries, or nothing when any check fails; the name
// is as received.
std::optional<LanAnswer> decode_answer(std::span<const std::uint8_t> datagram);

// "LAN browsing is unavailable: TEXT".
struct LanError {
    std::string text;
    std::string to_string() const { return "LAN browsing is unavailable: " + text; }
};

class LanBrowser {
public:
    // Binds `local`, non-blocking, broadcast allowed; "ADDRESS: TEXT" on failure.
    static std::expected<LanBrowser, std::string> bind(const SocketAddress& local, std::uint16_t protocol);

    // A new search to each target; the last failed send's "TARGET: TEXT".
    std::expected<void, std::string> refresh(std::span<const SocketAddress> targets, LanClock::time_point now);
    // Reads waiting answers and drops silent games; whether the list changed.
    bool poll(LanClock::time_point now);

    const std::vector<LanListing>& games() const { return games_; }
    std::optional<LanClock::time_point> last_search() const { return last_search_; }
    std::uint64_t search_token() const { return token_; }
    std::expected<SocketAddress, std::string> local_address() const { return socket_.local_address(); }

private:
    LanBrowser(UdpSocket socket, std::uint16_t protocol);
    UdpSocket socket_;
    std::uint16_t protocol_ = kLanProtocol;
    std::uint64_t token_ = 0;
    std::optional<LanClock::time_point> last_search_;
    std::vector<LanListing> games_;
};

class LanBeacon {
public:
    static std::expected<LanBeacon, std::string> bind(const SocketAddress& local);
    // Answers every waiting search (at most 32); the number answered.
    std::size_t poll(std::uint16_t protocol, const LanAdvert& advert);
    const Token& game_token() const { return token_; }
    std::expected<SocketAddress, std::string> local_address() const { return socket_.local_address(); }

private:
    LanBeacon(UdpSocket socket, Token token) : socket_(std::move(socket)), token_(token) {}
    UdpSocket socket_;
    Token token_{};
};

namespace lan_detail {
// A non-blocking UDP socket on `local`, broadcast allowed when asked;
// "ADDRESS: TEXT" on failure.
std::expected<UdpSocket, std::string> open_socket(const SocketAddress& local, bool broadcast);
// Sends to each target; the last failure's "TARGET: TEXT".
std::expected<void, std::string> send_to_all(const UdpSocket& socket, std::span<const SocketAddress> targets,
                                             std::span<const std::uint8_t> bytes);
// One datagram: its length and source, nothing when none waits, or a skipped error.
struct Received {
    std::size_t length = 0;
    SocketAddress from;
};
enum class ReceiveStatus : std::uint8_t { Datagram, Empty, Failed };
ReceiveStatus receive(const UdpSocket& socket, std::span<std::uint8_t> buffer, Received& received);
// Characters below U+0020 and U+007F through U+009F.
bool control_character(char32_t c);
}  // namespace lan_detail

}  // namespace kx::client::network_lan
