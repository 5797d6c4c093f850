// The fire children of the engine, one event at a time on a fire context:
// common sprites, a kelbo's death burst, the scene children's step, terrain
// bursts with their debris and sparks, sparks, the construction of a flame
// and the per-tick step of a flame (its fall, sparks, touch, spread, decay,
// drowning and burn). Every random draw names its state: flames draw from
// the match state, sparks and debris from the effects state, the scene
// children from the first state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/weapons/fire_events.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_host.hpp"
#include "kx/client/hotseat_match/engine/weapons/world_visits.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::string_view kSceneBubbleText = "A scene bubble must reach the existing scene task owner.";

// Handles one event, then drains the actor requests; the first error the
// fire effects met is reported after the event. A flame that dies is marked
// removed (its record is dropped by the projectile visit).
[[nodiscard]] std::expected<void, std::string> visit_fire_children(NormalFireContext& context,
                                                                   const FireChildEvent& event);

// One tick of the flame record in `slot`; answers whether it still burns.
[[nodiscard]] std::expected<bool, std::string> step_flame(NormalFireContext& context, std::size_t slot);

// One tick of every live scene child in constructor order (damage texts
// keep their own step); an ended child's slot is freed and its detach event
// journalled. Of the actor table it reads and writes only the shared words
// (the waterline, the force and the random carry).
[[nodiscard]] std::expected<void, std::string> step_scene_children(SceneTasks& scene,
                                                                   std::array<std::uint32_t, sim::kSharedWords>& shared,
                                                                   RequestJournal& journal);
// Whether the step above has a child to move: without one it changes
// nothing, neither the children, the shared words nor the journal.
bool scene_children_move(const SceneTasks& scene);

// The emissions a flame record, an explosion or a trail hands to the fire
// children, on a context over the projectile visit.
class FireEmissionHost : public EmissionHost {
public:
    explicit FireEmissionHost(NormalFireContext& context) : context_(context) {}
    [[nodiscard]] std::expected<void, std::string> visit_fire_children(TickWork&,
                                                                       const ProjectileEmission& emission) override;

private:
    NormalFireContext& context_;
};

}  // namespace kx::client::hotseat_match::engine
