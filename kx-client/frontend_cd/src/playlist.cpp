// The frontend random stream's step and the battle playlist.
#include "kx/client/frontend_cd/playlist.hpp"

#include <utility>

namespace kx::client::frontend_cd {

// Steps a linear congruential state that wraps at 32 bits and shuffles the checked tracks with it;
// from state 0 the next is 2531011, giving 38.
std::uint32_t draw(std::uint32_t& state) {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFFu;
}

std::vector<std::uint8_t> game_playlist(const std::array<std::uint32_t, 8>& words, std::uint32_t& state) {
    std::vector<std::uint8_t> tracks;
    for (std::uint32_t w : words)
        if ((w & 0x8000'0000u) != 0) tracks.push_back(static_cast<std::uint8_t>((w + 3u) & 0xFFu));
    const std::size_t n = tracks.size();
    // Takes two draws per track, even when i equals j; an empty list never reaches the remainder
    // by n.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = draw(state) % n;
        const std::size_t j = draw(state) % n;
        if (i != j) std::swap(tracks[i], tracks[j]);
    }
    return tracks;
}

}  // namespace kx::client::frontend_cd
