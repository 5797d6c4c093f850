// The library teams of the six match slots handed to the setup, from the
// team page's apply button and the library page's "Use selected teams in
// setup": the open form committed, the slots' teams found in the working
// library, the whole library handed over as the setup's pool.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/team_import/team_import.hpp"

namespace kx::client::team_editor {

struct TeamPageView;

inline constexpr std::string_view kTeamsFromLibrary = "Teams selected from your library.";
inline constexpr std::string_view kLibraryTeamsSelected =
    "Library teams selected. Save the library separately to keep unsaved edits after restarting.";

// The setup's hand-over: the pool and the six positions, or its refusal.
using ApplyTeams = std::function<std::expected<void, std::string>(std::span<const std::uint8_t> pool,
                                                                  const team_import::TeamSelectors& selectors)>;

// The refusal, also left in the notice; on success the notice says so.
[[nodiscard]] std::optional<std::string> select_library_teams(const TeamPageView& view, const ApplyTeams& apply);

}  // namespace kx::client::team_editor
