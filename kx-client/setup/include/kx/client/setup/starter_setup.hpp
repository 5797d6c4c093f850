// The starter setup: a local setup that has nothing yet becomes a playable
// one, with the two starter teams, the default rules (or the preview preset)
// and the game's own weapon scheme read in the background. The hub's preset
// buttons and the quick start's default-weapons step call it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/setup/setup_view.hpp"

namespace kx::client::desktop {

inline constexpr std::string_view kStarterWeaponScheme = "Weapons/Revivo.wep";
inline constexpr std::string_view kPreviewPresetNotice =
    "Preview preset: 100 health, 60-second turns, calm wind, no starting hazards.";
inline constexpr std::string_view kFrontendDefaultsNotice =
    "Recovered frontend defaults: complete rules, including wind, hazards, manual selection and between-turn pause.";
inline constexpr std::string_view kStarterNeedsData =
    "Choose your game-data folder in Settings; the default match will then be prepared automatically.";

// The frontend's default option rules, or the preview preset.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> default_option_rules(bool preview);

// Fills what the setup lacks, step by step: the teams when it has none, the
// rules when `reset_rules` or when it has none (resetting the match choices
// too with `reset_rules`), then starts reading the starter weapons unless
// they are already in the setup. A failing step returns its text and keeps
// what the earlier steps imported.
[[nodiscard]] std::expected<void, std::string> apply_starter_setup(setup::SetupView& shell, bool reset_rules);

}  // namespace kx::client::desktop
