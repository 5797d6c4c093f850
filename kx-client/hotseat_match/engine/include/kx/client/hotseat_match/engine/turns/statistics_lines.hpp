// The round statistics on the running match's path: each tick the turn's
// acting kelbo is attributed the damage that follows, and the tick's end
// turns each switch of it into an owner switch of the statistics lines; a
// health acknowledgement turns every pending health change into a damage
// notice credited by those switches; and the settlement's notice records
// the shot and picks the turn's one speech commentary.
#pragma once

#include <expected>
#include <string>

#include "kx/sim/roster.hpp"

namespace kx::client::hotseat_match::engine {

struct StatisticsLines;
struct TickWork;

// The acting kelbo of an active turn becomes the attributed kelbo, and the
// switch an attribution entry at the round's notice position; a turn
// without an owner keeps the last one, so the settlement after a turn is
// still credited to its shooter.
[[nodiscard]] std::expected<void, std::string> refresh_statistics_lines(TickWork& work);

// The entries past the observed prefix join the lines as owner switches
// counted from it. An entry below the prefix would credit notices already
// recorded: "The statistics attribution clear precedes its observed prefix.".
[[nodiscard]] std::expected<void, std::string> observe_statistics_entries(StatisticsLines& lines);

// A statistics notice of the round for the roster. With pending health
// changes it records their damage notices (slot order) with the owner
// switches of the lines, which it then empties; without any it is the
// end-of-shot notice. Runs on a copy of the
// statistics, the commentary, the turn's shot mark and the random source,
// kept only on success.
[[nodiscard]] std::expected<void, std::string> record_round_statistics_notice(TickWork& work,
                                                                              const sim::Roster& roster);

}  // namespace kx::client::hotseat_match::engine
