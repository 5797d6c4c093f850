// The identities the application state and the round series hand around:
// sessions, teams, and a team paired with a signed value.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace kx::app {

struct SessionId {
    std::uint64_t value = 0;
    friend auto operator<=>(const SessionId&, const SessionId&) = default;
};
struct TeamId {
    std::uint64_t value = 0;
    friend auto operator<=>(const TeamId&, const TeamId&) = default;
};

// "SessionId(3)", "TeamId(7)".
std::string debug_form(SessionId id);
std::string debug_form(TeamId id);

struct TeamValue {
    TeamId team;
    std::int32_t value = 0;
    friend bool operator==(const TeamValue&, const TeamValue&) = default;
};

}  // namespace kx::app
