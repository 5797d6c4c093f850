// The option projection: the rule words of a checked option scheme packed into
// the fixed 35-byte record that setups compare and store as their option block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::formats {

class RuleConfiguration;

struct OptionProjection {
    static constexpr std::size_t kSize = 35;
    std::array<std::uint8_t, kSize> bytes{};

    // `default_friction` is the theme's friction, used when the scheme keeps it.
    static OptionProjection from_rules(const RuleConfiguration& rules, std::uint8_t default_friction);

    friend bool operator==(const OptionProjection&, const OptionProjection&) = default;
};

}  // namespace kx::formats
