// The match random source: one 32-bit state in shared word 12 of the actor
// table a step works on. A draw advances the state, stores it back and returns
// it, so the draws of a failed step vanish with its working copy.
#pragma once

#include <cstdint>

#include "kx/sim/prepared_control.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {

inline std::uint32_t draw_match_random(sim::ActorTable& table) {
    auto& state = table.shared[sim::shared_word::kMatchRandom];
    state = sim::lcg_advance(state);
    return state;
}

struct DoubleDraw {
    std::uint16_t first_low16;  // low 16 bits of the first of the two values
    std::uint32_t second;
};

inline DoubleDraw double_draw_match_random(sim::ActorTable& table) {
    auto& state = table.shared[sim::shared_word::kMatchRandom];
    const DoubleDraw result{sim::lcg_first_low16(state), sim::lcg_double_advance(state)};
    state = result.second;
    return result;
}

}  // namespace kx::client::hotseat_match::engine
