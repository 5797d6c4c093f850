// The setups the frontend builds without the user: the automatic
// demonstration (two computer teams on a fresh landscape) and the fresh
// Quick Game landscape it plays on, drawn from the game data's terrain
// themes and water catalogues with the frontend random word.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "kx/client/setup/match_seed.hpp"
#include "kx/client/setup/setup_view.hpp"

namespace kx::client::desktop {

struct TerrainJobs;

// The setup with what the demonstration and the Quick Game landscape also
// need: whether a match is being prepared, where the match seed is kept and
// the terrain jobs the landscape's generation starts with.
struct DemoSetupView : setup::SetupView {
    std::function<bool()> match_preparing;
    MatchSeedStore seed_store;
    std::function<TerrainJobs()> terrain_jobs;
};

inline constexpr std::string_view kQuickGameBusy =
    "Finish the current operation before preparing a fresh Quick Game landscape.";
inline constexpr std::string_view kNoOriginalData = "Choose original data first.";
inline constexpr std::string_view kNoQuickGameCatalogue =
    "Quick Game needs a supplied terrain theme and water catalog. Previous landscape retained.";
inline constexpr std::string_view kQuickGamePreparing =
    "Preparing a fresh Quick Game landscape… Previous landscape retained until ready.";
inline constexpr std::string_view kNoDemoWeapons = "Original demonstration weapons are unavailable.";
inline constexpr std::string_view kDemoNeedsAutomaticSeed = "The demonstration needs an automatic launch seed.";

// Starts generating a fresh landscape for the local setup: a theme and a
// water catalogue drawn from the frontend random word (two steps), new
// shape and roughness from the clock word.
[[nodiscard]] std::expected<void, std::string> prepare_quick_game_landscape(DemoSetupView& shell,
                                                                            std::uint32_t clock_word);

// The launch seed of a demonstration whose setup seed text is `seed_text`:
// a new-match seed, or the launch-seed refusal when a seed is entered.
[[nodiscard]] std::expected<std::uint32_t, std::string> demo_launch_seed(const DemoSetupView& shell,
                                                                         std::string_view seed_text);

// Builds the demonstration on a copy of the setup and installs it only when
// every step succeeded, then prepares its landscape. The shell must be at
// its start location.
[[nodiscard]] std::expected<void, std::string> build_demo_match_setup(DemoSetupView& shell, std::uint32_t clock_word);

}  // namespace kx::client::desktop
