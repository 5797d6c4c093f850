// The two multiplayer records kept beside the preferences: the player's
// settings (name, connection, nation) and the lobby-service and relay server
// endpoints, with the endpoint check both the record reader and the servers
// page use. Like the other records, a stored file is accepted only in the one
// form its writer produces.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/preferences/preferences.hpp"

namespace kx::client::desktop {

inline constexpr std::uint16_t kLobbyDefaultPort = 9980;
inline constexpr std::uint16_t kRelayDefaultPort = 8890;
inline constexpr std::size_t kEndpointLimit = 96;    // bytes of a trimmed endpoint text
inline constexpr std::size_t kPlayerNameLimit = 16;  // characters
inline constexpr std::size_t kMultiplayerSettingsLimit = 192;
inline constexpr std::size_t kMultiplayerServersLimit = 256;
// The example host of the empty-lobby message and the default servers' host.
inline constexpr std::string_view kDefaultServerHost = "lobby.tarvold.net";

// Each endpoint is "host:port" or empty.
struct Servers {
    std::string lobby;
    std::string relay;
    static Servers defaults();
    bool operator==(const Servers&) const = default;
};

// The endpoint text normalised to "host:port", or empty for a blank text.
[[nodiscard]] std::expected<std::string, std::string> parse_server_endpoint(std::string_view text,
                                                                            std::uint16_t default_port);

// Both texts checked, the lobby service first; an empty lobby is refused.
[[nodiscard]] std::expected<Servers, std::string> check_server_addresses(std::string_view lobby,
                                                                         std::string_view relay);

// Control characters dropped, spaces turned into ".", at most 16 characters.
std::string storable_player_name(std::string_view name);

struct MultiplayerSettings {
    std::string name;
    std::uint8_t connection = 0;  // 0, 1 or 2 (2 is the local network)
    std::uint8_t nation = 0;      // 0 none, 1 through 49 a nation
    bool operator==(const MultiplayerSettings&) const = default;
};

[[nodiscard]] std::expected<std::string, std::string> encode_multiplayer_settings(std::string_view name,
                                                                                  std::uint8_t connection,
                                                                                  std::uint8_t nation);
[[nodiscard]] PreferenceResult<MultiplayerSettings> decode_multiplayer_settings(std::span<const std::uint8_t> bytes);

std::string encode_servers_record(const Servers& servers);
[[nodiscard]] PreferenceResult<Servers> decode_servers_record(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::desktop
