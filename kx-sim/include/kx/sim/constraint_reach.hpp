// The rope reach of a registry force: the fall distance (whole pixels) after
// which a free fall under that force reaches 8 pixels per tick.
#pragma once

#include <cstdint>
#include <expected>

#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

[[nodiscard]] std::expected<std::int32_t, Constructor198Unavailable> triangular_constraint_reach(std::int32_t force);

}  // namespace kx::sim
