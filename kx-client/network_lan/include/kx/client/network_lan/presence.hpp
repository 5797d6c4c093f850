// Who else has the local-network view open: each machine broadcasts a
// "KXLP" presence datagram every two seconds and lists the players the
// others announce; a player whose announcements stop is reported as gone.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/network_lan/lan.hpp"

namespace kx::client::network_lan {

inline constexpr std::string_view kPresenceMagic = "KXLP";
inline constexpr std::size_t kPresenceFixedBytes = 22;
inline constexpr std::size_t kMaxPresencePlayers = 64;
inline constexpr std::uint16_t kPresencePort = 27219;

struct PresenceChange {
    struct Joined {
        std::string name;
        friend bool operator==(const Joined&, const Joined&) = default;
    };
    struct Left {
        std::string name;
        friend bool operator==(const Left&, const Left&) = default;
    };
    std::variant<Joined, Left> value;
    friend bool operator==(const PresenceChange&, const PresenceChange&) = default;
};

// The datagram for the trimmed name, or nothing when the name is not valid
// (1 to 48 bytes after trimming, no control characters).
std::optional<std::vector<std::uint8_t>> encode_presence(const Token& player_token, std::string_view name);

struct PresenceDatagram {
    Token player_token{};
    std::string name;  // as received
};
// A datagram's token and name, or nothing when any check fails.
std::optional<PresenceDatagram> decode_presence(std::span<const std::uint8_t> datagram);

class LanPresence {
public:
    struct SeenPlayer {
        std::string name;
        Token token{};
        LanClock::time_point last_seen;
    };

    // Binds `local`, non-blocking, broadcast allowed, with a new player token.
    static std::expected<LanPresence, std::string> bind(const SocketAddress& local);

    // Sends the player's presence to each target (nothing for an invalid
    // name); the last failed send's "TARGET: TEXT".
    std::expected<void, std::string> announce(std::string_view name, std::span<const SocketAddress> targets,
                                              LanClock::time_point now);
    // Arrivals as received, then departures in list order.
    std::vector<PresenceChange> poll(LanClock::time_point now);

    const std::vector<SeenPlayer>& players() const { return players_; }
    const Token& player_token() const { return token_; }
    std::optional<LanClock::time_point> last_announcement() const { return last_announcement_; }
    std::expected<SocketAddress, std::string> local_address() const { return socket_.local_address(); }

private:
    LanPresence(UdpSocket socket, Token token) : socket_(std::move(socket)), token_(token) {}
    UdpSocket socket_;
    Token token_{};
    std::optional<LanClock::time_point> last_announcement_;
    std::vector<SeenPlayer> players_;
};

}  // namespace kx::client::network_lan
