// What a finished match leaves for the results and the series, read from
// its engine core: each team's revivo with their names, statistics and
// round damage, their teams named by the caller's team identity.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::desktop {

// The identity a team of this team number carries in the setup.
using TeamIdentityOf = std::function<std::uint64_t(std::uint8_t)>;

// The round report of a match that ended after `length` ticks.
app::RoundReport terminal_round_report(const hotseat_match::engine::MatchCore& core, std::uint64_t length,
                                       const TeamIdentityOf& identity);
// Each kelbo's damage dealt and received in the match.
std::vector<app::KelboRoundDamage> terminal_round_damage(const hotseat_match::engine::MatchCore& core,
                                                         const TeamIdentityOf& identity);

}  // namespace kx::client::desktop
