// How the Join a friend field reads what was typed: a direct enet:// or
// noray:// address, an invite code, or one of the refusals, with the
// reachability of the lobby service deciding whether a code may be used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::client::online {

inline constexpr std::size_t kMaxInviteCodeBytes = 32;

inline constexpr std::string_view kTypeInviteText = "Type the invite code or address the host gave you";
inline constexpr std::string_view kEnterAddressText = "Enter an enet:// or noray:// address";
inline constexpr std::string_view kNotInviteCodeText = "That is not an invite code";

// Whether the lobby service can be used, as the screen sees it this frame.
struct LobbyReachability {
    enum class Kind : std::uint8_t { Offline, Reachable, Unreachable };
    Kind kind = Kind::Reachable;
    std::string text;  // Unreachable only; empty when it carries none
};

// What a join text turned out to be.
struct JoinChoice {
    enum class Kind : std::uint8_t { Address, Code, Refused };
    Kind kind = Kind::Refused;
    std::string text;   // the address or the code, trimmed
    std::string title;  // Refused: the notice
    std::string detail;
    friend bool operator==(const JoinChoice&, const JoinChoice&) = default;
};

// Judges the join text. `service_usable` is whether the lobby-service
// problem is none or not asked yet, or a game search is in flight.
JoinChoice judge_join_text(std::string_view text, const LobbyReachability& reach, bool service_usable);

// The text without white space at either end.
std::string_view trim_white(std::string_view text);

}  // namespace kx::client::online
