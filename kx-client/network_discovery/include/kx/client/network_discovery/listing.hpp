// A game or room as the lobby service lists it, and what a host publishes
// about its own: the listing read from a line's parameters and pairs, and
// the advert's pairs in the order the service is sent them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/network_discovery/line.hpp"

namespace kx::client::network_discovery {

// What this version's hosts advertise and what quick join looks for.
inline constexpr std::uint32_t kListingRules = 27;
inline constexpr std::uint16_t kListingProtocol = 11;
// The name of a listing without one, and of an advert whose name is blank.
inline constexpr std::string_view kDefaultListingName = "Davove 2 game";
// Characters a listed name or host keeps.
inline constexpr std::size_t kListingTextCharacters = 48;

struct LobbyListing {
    std::string id;  // the join code of a private game
    std::string name;
    std::optional<std::string> host;
    std::optional<std::uint32_t> rules;
    std::optional<std::uint16_t> protocol;
    std::optional<std::uint8_t> players;
    std::optional<std::uint8_t> capacity;
    std::optional<std::uint8_t> watchers;
    bool locked = false;
    bool hidden = false;
    bool is_protected = false;  // the game asks for a password
    bool room = false;

    // A list line or the reply to a create.
    [[nodiscard]] static std::expected<LobbyListing, DiscoveryError> from_line(const Line& line);
    friend bool operator==(const LobbyListing&, const LobbyListing&) = default;
};

struct ListingAdvert {
    std::string name;
    std::string host;
    std::uint32_t rules = kListingRules;
    std::optional<std::uint8_t> watchers;
    std::uint16_t protocol = kListingProtocol;
    bool is_protected = false;
    bool room = false;
    std::uint8_t players = 0;
    std::uint8_t capacity = 0;
    friend bool operator==(const ListingAdvert&, const ListingAdvert&) = default;
};

// Characters below U+0020 and from U+007F through U+009F dropped, at most 48 kept.
std::string listing_text(std::string_view text);

// The pairs of a create or update: name, protocol, rules, players,
// capacity, protected, kind, then host and watchers when there are any.
std::vector<std::pair<std::string, std::string>> advert_pairs(const ListingAdvert& advert);

}  // namespace kx::client::network_discovery
