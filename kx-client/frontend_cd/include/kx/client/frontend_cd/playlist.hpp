// The frontend random stream and the battle playlist it shuffles from the
// saved CD order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kx::client::frontend_cd {

// One step of the frontend random stream: the state advances and the draw is
// bits 16 to 30 of the new state (0 through 32,767).
std::uint32_t draw(std::uint32_t& state);

// The tracks of one battle from the first eight order words: each word with
// bit 31 set gives track (word + 3) mod 256, then the list is shuffled with
// the stream; the state is left unchanged for an empty list.
std::vector<std::uint8_t> game_playlist(const std::array<std::uint32_t, 8>& words, std::uint32_t& state);

}  // namespace kx::client::frontend_cd
