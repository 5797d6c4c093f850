// The teams of a shared Setup as plain values: the GAME configuration's
// selection resolved against the Setup's team pool, each team with its
// original record, its display name and its computer-player word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::client::network_lobby {
struct NetworkSetup;
}

namespace kx::client::game_lobby {

struct OfferedTeam {
    std::vector<std::uint8_t> record{};  // 412 bytes
    std::string name{};                  // empty when the name field is unterminated
    std::uint32_t cpu_word = 0;          // little-endian at offset 384

    friend bool operator==(const OfferedTeam&, const OfferedTeam&) = default;
};

// The selected teams in the configuration's order; none, never a partial
// list, when the Setup has no configuration or it does not parse or resolve.
std::optional<std::vector<OfferedTeam>> decode_offered_team(const network_lobby::NetworkSetup& setup);

}  // namespace kx::client::game_lobby
