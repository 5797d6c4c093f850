// The ground friction of a match: the option scheme's when it names one,
// else the theme's friction file beside its "Level.dir", read through the
// preparation's reads and bounded like every theme sidecar.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::hotseat_match::preparation {

inline constexpr std::uint8_t kMissingFrictionFile = 96;

// `default_friction` is the shell's, for a landscape that names no level
// directory.
[[nodiscard]] std::expected<std::uint8_t, std::string> settle_friction(const assets::AssetSource& reads,
                                                                       const resources::PreparedMatchResources& r,
                                                                       const formats::RuleConfiguration& rules,
                                                                       std::uint8_t default_friction);

}  // namespace kx::client::hotseat_match::preparation
