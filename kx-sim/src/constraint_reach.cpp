// n = ⌈8.0 ÷ g⌉ ticks to reach the speed limit; the distance is the
// triangular sum g × (n − 1)(n − 2) ÷ 2 in 16.16, cut to its low word.
#include "kx/sim/constraint_reach.hpp"

namespace kx::sim {

[[nodiscard]] std::expected<std::int32_t, Constructor198Unavailable> triangular_constraint_reach(std::int32_t force) {
    using E = Constructor198Unavailable;
    if (force == 0) return std::unexpected(E{E::ZeroRegistryForce{}});
    if (force == INT32_MIN) return std::unexpected(E{E::AlternatingMinimum{}});
    if (force < 0) return std::unexpected(E{E::WrappedControlDomain{force}});
    if (force >= 0x80000) return 0;
    const auto g = static_cast<std::uint64_t>(force);
    const std::uint64_t n = (0x80000u + g - 1) / g;
    const std::uint64_t distance = g * (n - 1) * (n - 2) / 2;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(distance)) >> 16;
}

}  // namespace kx::sim
