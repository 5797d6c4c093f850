// The filters a movement query runs over an obstacle list: which entries it
// may meet at all. The ground and contact queries of a kelbo's footprint meet
// every body; the contact query of the kelbo physics meets a kelbo only while
// that kelbo is still the body the list was taken from.
#pragma once

#include <cstddef>
#include <span>

#include "kx/sim/dry_motion.hpp"

namespace kx::sim {

// Accepts every entry.
bool accept_any_obstacle(std::size_t index);

// Accepts an entry that is not a kelbo, and every entry without an actor
// table. A kelbo entry only while its slot is within the table and occupied,
// its physics-on word is set and its footprint class is still the entry's
// class byte; an index beyond the list names no entry.
bool marked_kelbo_obstacle(std::span<const ObstacleBody> obstacles, const ActorTable* actors, std::size_t index);

}  // namespace kx::sim
