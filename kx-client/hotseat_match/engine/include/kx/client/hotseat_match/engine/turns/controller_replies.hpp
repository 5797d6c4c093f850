// Who answers a timed-out turn, a surrender or a controller command, and the
// countdown of a turn's last five seconds.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"

namespace kx::client::hotseat_match::engine {

// The team whose kelbo in control mode 9 lies farthest (|dx| + |dy|, the
// later one on a tie) from (x, y) among the other teams; the team itself
// when there is none.
[[nodiscard]] std::expected<std::uint32_t, std::string> controller_reply(std::uint32_t team, std::int32_t x,
                                                                         std::int32_t y, const CommonRegistry& registry,
                                                                         const sim::ActorTable& actors);

[[nodiscard]] std::expected<ControllerCue, std::string> answer_turn_timeout(const RetainedPosition& position,
                                                                            std::uint32_t team,
                                                                            const CommonRegistry& registry,
                                                                            const sim::ActorTable& actors);

// The two replies of the command dispatch; each queues its cue itself.
[[nodiscard]] std::expected<void, std::string> surrender_reply(const RetainedPosition& position, std::uint32_t team,
                                                               RequestJournal& journal, const sim::ActorTable& actors,
                                                               const std::array<std::uint8_t, 6>& team_sizes,
                                                               std::uint32_t team_count);
[[nodiscard]] std::expected<void, std::string> controller_command_reply(const RetainedPosition& position,
                                                                        std::uint32_t team, RequestJournal& journal,
                                                                        const sim::ActorTable& actors,
                                                                        const std::array<std::uint8_t, 6>& team_sizes,
                                                                        std::uint32_t team_count);

[[nodiscard]] std::expected<std::optional<ControllerCue>, std::string> controller_countdown(CountdownMemory& memory,
                                                                                            std::uint32_t team,
                                                                                            std::int32_t time_left);

// The cue of the journal for a controller cue (bank and sound words kept).
CommonCue common_cue_of(const ControllerCue& cue);

}  // namespace kx::client::hotseat_match::engine
