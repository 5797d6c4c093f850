// Decoding the teams of a shared Setup.
#include "kx/client/game_lobby/offered_team.hpp"

#include <span>

#include "kx/base/bytes.hpp"
#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/team_import/team_import.hpp"

namespace kx::client::game_lobby {

// Each step needs the one before it: the pool is parsed, the configuration is resolved to
// selectors, and the selectors pick the teams. The first failure ends the whole decoding.
std::optional<std::vector<OfferedTeam>> decode_offered_team(const network_lobby::NetworkSetup& setup) {
    if (!setup.game_choices) return std::nullopt;
    // A missing pool is passed on as an empty one, and from_bytes decides whether that is
    // acceptable.
    const std::span<const std::uint8_t> pool =
        setup.team_pool ? std::span<const std::uint8_t>(*setup.team_pool) : std::span<const std::uint8_t>();
    auto import = team_import::TeamImport::from_bytes(pool);
    if (!import) return std::nullopt;
    auto selectors = import->selectors_for_game(*setup.game_choices);
    if (!selectors) return std::nullopt;
    auto selected = import->selected(*selectors);
    if (!selected) return std::nullopt;
    std::vector<OfferedTeam> teams;
    for (const auto& team : *selected) {
        // Checked before the four bytes at 384 are read. One short record discards the teams
        // already gathered.
        if (team.record.size() < kTeamRecordBytes) return std::nullopt;
        OfferedTeam t;
        t.record.assign(team.record.begin(), team.record.end());
        t.cpu_word = base::load_u32le(team.record.data() + 384);
        // An unterminated name becomes empty here, whereas pool_team_names puts a numbered name in
        // its place.
        t.name = team_record_name(team.record).value_or(std::string());
        teams.push_back(std::move(t));
    }
    return teams;
}

}  // namespace kx::client::game_lobby
