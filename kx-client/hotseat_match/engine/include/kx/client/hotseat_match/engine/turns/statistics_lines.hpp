// The round statistics on the running match's path: each tick the turn's
// acting kelbo is attributed the damage that follows; a health
// acknowledgement turns every pending health change into a damage notice
// credited to it; and the settlement's notice records the shot and picks the
// turn's one speech commentary.
#pragma once

#include <expected>
#include <string>

#include "kx/sim/roster.hpp"

namespace kx::client::hotseat_match::engine {

struct TickWork;

// The acting kelbo of an active turn becomes the attributed kelbo; a turn
// without an owner keeps the last one, so the settlement after a turn is
// still credited to its shooter.
[[nodiscard]] std::expected<void, std::string> refresh_statistics_lines(TickWork& work);

// A statistics notice of the round for the roster. With pending health
// changes it records their damage notices (slot order) for the attributed
// kelbo; without any it is the end-of-shot notice. Runs on a copy of the
// statistics, the commentary, the turn's shot mark and the random source,
// kept only on success.
[[nodiscard]] std::expected<void, std::string> record_round_statistics_notice(TickWork& work,
                                                                              const sim::Roster& roster);

}  // namespace kx::client::hotseat_match::engine
