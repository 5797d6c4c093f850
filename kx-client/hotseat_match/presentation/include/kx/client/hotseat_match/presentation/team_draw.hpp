// The team draw: the world queue entries of the team whose turn it is that
// have no physical owner of their own: the team cursor, the aim marker, the
// target point marker and the girder previews, read from the frame's
// targeting state and team cursor.
#pragma once

#include <cstdint>

#include "kx/client/hotseat_match/presentation/world_queue.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::presentation {
struct MatchPresentation;
}

namespace kx::client::hotseat_match::presentation::team_draw {

inline constexpr std::int32_t kTeamSpriteRank = 0x40001;
inline constexpr std::int32_t kTargetPointRank = 0x40000;

// Appends team `team`'s entries; nothing for a team outside 1 to 6.
void team_target_packets(const MatchPresentation& presentation, const engine::MatchCore& core, std::uint32_t team,
                         WorldQueue& queue);

}  // namespace kx::client::hotseat_match::presentation::team_draw
