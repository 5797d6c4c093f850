// The Nuclear Bomb. It has no projectile: once its pose has counted down the
// kelbo uses it once. The use does the turn's bookkeeping, sets the retreat
// time, plays its sound and raises the water of the whole match; unless the
// kelbo's release override is set, the kelbo then waits in the Nuclear action
// (state 115) until the water has stopped rising. The water rises over the
// following ticks (the environment's progress), not in the tick of the use,
// and the bomb itself damages no kelbo.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

class MatchPoses;

inline constexpr std::uint32_t kNuclearActionState = 115;
inline constexpr std::int32_t kNuclearRiseMode = 12;  // the environment's mode word while the bomb's rise runs
inline constexpr std::uint32_t kNuclearPose = 100;
inline constexpr std::uint32_t kNuclearSound = 5;

// The operations the Nuclear use acts through, for one kelbo.
class NormalNuclearActor {
public:
    NormalNuclearActor(TurnFlow& flow, const MatchPoses& poses, std::size_t slot)
        : flow_(flow), poses_(poses), slot_(slot) {}
    // Moves the kelbo into `state` (`enter_nuclear_state`); entering 115 is
    // the Nuclear entry: the record, the journal's byte, the rise and sound.
    [[nodiscard]] StepResult enter_actor_state(std::uint32_t state);
    // Posts the effect sound on the kelbo's queue; a full queue posts nothing.
    [[nodiscard]] StepResult effect(std::uint32_t sound);
    // Whether the kelbo's release override (actor word 1122) is set.
    [[nodiscard]] StepValue<bool> actor_ec() const;
    [[nodiscard]] StepValue<std::pair<std::int32_t, std::int32_t>> position() const;

private:
    [[nodiscard]] StepResult nuclear_entry();

    TurnFlow& flow_;
    const MatchPoses& poses_;
    std::size_t slot_;
};

// The water rise of a use: the target `rise` rows above the waterline (not
// above row 0), reached over the environment's progress.
void raise_nuclear_water(TickWork& work, std::int32_t rise);

// Moves the kelbo using the Nuclear Bomb into `state` with its pose (100 for
// 105). Leaving the Nuclear action or a use state (104 to 113 but 112) for
// a state outside them with every action used ends the special action.
[[nodiscard]] StepResult enter_nuclear_state(TurnFlow& flow, const MatchPoses& poses, std::size_t slot,
                                             std::uint32_t state);

// The use of the bomb by `slot`, with its actions used and allowed.
[[nodiscard]] StepResult visit_nuclear_actor(TurnFlow& flow, const MatchPoses& poses, std::size_t slot,
                                             std::int32_t used, std::int32_t allowed);

// The end of the use: the stock is taken, request 1061 closes the use.
[[nodiscard]] StepResult end_special_action(TurnFlow& flow, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
