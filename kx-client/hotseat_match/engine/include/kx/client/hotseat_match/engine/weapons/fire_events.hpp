// The events of the fire children, tagged as the fire rules number them:
// 0 a common sprite, 1 a scene bubble, 2 a dying kelbo's burst, 3 the scene
// children's step, 4 a terrain burst, 5 a spark, 6 a flame's construction,
// 7 a flame's step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "kx/client/hotseat_match/engine/weapons/fire_records.hpp"

namespace kx::client::hotseat_match::engine {

namespace fire_event {
// 0: a ready-made sprite record.
struct CommonSprite {
    sim::CommonSpriteRecord record;
};
// 1: always refused; bubbles reach the scene through the emissions.
struct SceneBubble {};
// 2: the burst of a dying kelbo at (x, y) (16.16); the text sets its width.
struct ActorBurst {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string_view text;
};
// 3: one tick of every live scene child.
struct SceneChildren {};
// 5: one spark.
struct Spark {
    SparkRecord spark;
};
// 6: a new flame.
struct Construction {
    FlameConstruction construction;
};
// 7: one tick of the flame in this projectile table slot.
struct FlameStep {
    std::size_t slot = 0;
};
}  // namespace fire_event

// Tagged as the fire rules number the events (4 is a terrain burst).
using FireChildEvent =
    std::variant<fire_event::CommonSprite, fire_event::SceneBubble, fire_event::ActorBurst, fire_event::SceneChildren,
                 TerrainBurst, fire_event::Spark, fire_event::Construction, fire_event::FlameStep>;

}  // namespace kx::client::hotseat_match::engine
