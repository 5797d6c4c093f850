// A flame's reaction to a blast and its canonical words.
#include "kx/sim/flame_state.hpp"

#include <algorithm>

#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

// Negation cannot overflow here: the arguments are differences of two 32-bit words held in 64
// bits.
std::int64_t flame_magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// Adds modulo 2^32 through unsigned arithmetic, since signed overflow would be undefined; only the
// low 32 bits of b count.
std::int32_t wrapping_add(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

std::expected<void, FixedDivisionError> FlameState::receive_blast(std::int32_t power, std::int32_t cx,
                                                                  std::int32_t cy) {
    const auto reach = static_cast<std::int32_t>(static_cast<std::int64_t>(power) * 10 * 65536);
    if (reach == 0) return {};
    const std::int64_t dx = static_cast<std::int64_t>(words[kX]) - cx;
    const std::int64_t dy = static_cast<std::int64_t>(words[kY]) - cy;
    const std::int64_t d = flame_magnitude(dx) + flame_magnitude(dy);
    // A flame exactly at the centre has no direction to be pushed in and stays untouched. A
    // negative reach also ends here, because d is never below zero.
    if (d > reach || d == 0) return {};
    auto f = fixed_div(static_cast<std::int32_t>(reach - d), reach);
    // The error leaves before any word has been changed.
    if (!f) return std::unexpected(f.error());
    // The shift drops 16 fraction bits: f = 32768 with power 10 gives g = 5, and the heat then
    // rises by 5 * 65536 / 100 = 3276.
    const auto g = static_cast<std::int32_t>((static_cast<std::int64_t>(*f) * power) >> 16);
    const std::int64_t heat = words[kHeat] + static_cast<std::int64_t>(g) * 65536 / 100;
    words[kHeat] = static_cast<std::int32_t>(std::min<std::int64_t>(heat, kMaxHeat));
    // dx and dy run from the blast to the flame, so the push points away from the centre. Without
    // a unit vector the heat gain above still stands.
    if (auto unit = normalize_vector(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy))) {
        words[kVx] = wrapping_add(words[kVx], static_cast<std::int64_t>(unit->x) * g / 2);
        words[kVy] = wrapping_add(words[kVy], static_cast<std::int64_t>(unit->y) * g / 2);
    }
    return {};
}

std::array<std::uint32_t, FlameState::kWords> FlameState::canonical_words() const {
    std::array<std::uint32_t, kWords> out{};
    std::ranges::transform(words, out.begin(), [](std::int32_t w) { return static_cast<std::uint32_t>(w); });
    return out;
}

}  // namespace kx::sim
