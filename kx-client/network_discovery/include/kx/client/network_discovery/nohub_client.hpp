// The lobby-service client: one blocking TCP connection to a nohub server
// that keeps the lobbies of this game, for the worker threads that search,
// join and advertise games. Each request carries an exchange id that its
// reply repeats; lines with other ids are skipped. Dropping the client
// closes the connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/network_discovery/line.hpp"
#include "kx/client/network_discovery/listing.hpp"

namespace kx::client::network_discovery {

inline constexpr std::uint16_t kDefaultLobbyPort = 9980;
inline constexpr std::string_view kGameIdentifier = "davove2";
// A list keeps the first 256 listings and reads the rest only to skip them.
inline constexpr std::size_t kMaxListings = 256;
inline constexpr std::chrono::seconds kConnectTimeout{3};
inline constexpr std::chrono::seconds kReadWriteTimeout{5};
// A whole list must end within this, however its lines trickle in: each
// read's own time-out alone lets a service hold the search for ever.
inline constexpr std::chrono::seconds kListDeadline{20};

// Whether a failed name lookup (a getaddrinfo status) or connection (an
// error number) means this machine has no connection to any service, as
// opposed to a service that does not answer.
bool lookup_means_no_connection(int lookup_status);
bool connect_means_no_connection(int error_number);

class NohubClient {
public:
    // Connects to "HOST:PORT" (an IPv6 literal in brackets) and announces the game.
    [[nodiscard]] static std::expected<NohubClient, DiscoveryError> connect(std::string_view address);

    NohubClient(NohubClient&& other) noexcept;
    NohubClient& operator=(NohubClient&& other) noexcept;
    NohubClient(const NohubClient&) = delete;
    NohubClient& operator=(const NohubClient&) = delete;
    ~NohubClient();

    // Lists a game at `join_address`; the listing as the service made it.
    [[nodiscard]] std::expected<LobbyListing, DiscoveryError> create(std::string_view join_address,
                                                                     const ListingAdvert& advert);
    // "lobby/delete" (delete is a word the language keeps).
    [[nodiscard]] std::expected<void, DiscoveryError> delete_lobby(std::string_view lobby_id);
    // Up to 256 listings, in the order the service sent them, if the list
    // ends within `deadline`.
    [[nodiscard]] std::expected<std::vector<LobbyListing>, DiscoveryError> list(
        std::chrono::milliseconds deadline = kListDeadline);
    // The join address of a listing.
    [[nodiscard]] std::expected<std::string, DiscoveryError> join(std::string_view lobby_id);
    [[nodiscard]] std::expected<void, DiscoveryError> lock(std::string_view lobby_id, bool locked);
    [[nodiscard]] std::expected<void, DiscoveryError> hide(std::string_view lobby_id);
    [[nodiscard]] std::expected<void, DiscoveryError> update(std::string_view lobby_id, const ListingAdvert& advert);
    // This machine's address as the service sees it.
    [[nodiscard]] std::expected<std::string, DiscoveryError> whereami();

    // One exchange: the reply with the request's id, a refusal for an error reply.
    [[nodiscard]] std::expected<Line, DiscoveryError> request(Line line);

private:
    explicit NohubClient(int read_fd, int write_fd) : read_fd_(read_fd), write_fd_(write_fd) {}
    void close();
    // Sends the line with the next exchange id; the id sent.
    std::expected<std::string, DiscoveryError> send_request(Line line);
    std::expected<void, DiscoveryError> write_all(std::string_view bytes);
    // The next line; with a time, a line that has not come by then is an error.
    std::expected<Line, DiscoveryError> read_line(std::optional<std::chrono::steady_clock::time_point> until = {});
    std::expected<void, DiscoveryError> expect_success(Line line);

    int read_fd_ = -1;
    int write_fd_ = -1;  // a second handle on the same connection
    std::uint64_t counter_ = 0;
    std::string buffer_;  // received bytes not yet read as a line
};

}  // namespace kx::client::network_discovery
