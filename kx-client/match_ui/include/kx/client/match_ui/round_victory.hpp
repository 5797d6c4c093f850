// One line of the round series' victories, as the match menu shows them.
#pragma once

#include <cstdint>

namespace kx::client::desktop {

// A team and the rounds it won.
struct RoundVictory {
    std::uint64_t team = 0;
    std::uint32_t wins = 0;
};

}  // namespace kx::client::desktop
