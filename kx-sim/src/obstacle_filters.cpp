// Obstacle filters of the movement queries.
#include "kx/sim/obstacle_filters.hpp"

namespace kx::sim {

// Decides by obstacle index whether a movement query takes an obstacle into account, either
// accepting any index or checking the obstacle against the actor slot it refers to.
bool accept_any_obstacle(std::size_t) { return true; }

bool marked_kelbo_obstacle(std::span<const ObstacleBody> obstacles, const ActorTable* actors, std::size_t index) {
    using W = KelboMovementWords;
    if (index >= obstacles.size()) return false;
    const ObstacleBody& entry = obstacles[index];
    // An entry of another kind, or a missing table, passes unchecked.
    if (entry.kind != 0 || actors == nullptr) return true;
    if (entry.index >= actors->slots.size()) return false;
    const PreparedControl& kelbo = actors->slots[static_cast<std::size_t>(entry.index)];
    return !kelbo.empty() && kelbo.movement.words[W::kPhysicsOn] != 0 &&
           kelbo.movement.words[W::kFootprintClass] == entry.body_class;
}

}  // namespace kx::sim
