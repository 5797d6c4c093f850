// Original team records added to the team library through its editor: the
// import a team file read on the team pages makes.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kx::client::team_library {

struct TeamPanel;

// Imports a pool of original team records into the panel's editor, all or
// nothing: the open form is applied first, then the records are imported and
// the first new team is opened (an import that added none keeps the open
// team). The new identities, or the refusal's text.
[[nodiscard]] std::expected<std::vector<std::uint64_t>, std::string> add_teams_to_library(
    TeamPanel& panel, std::span<const std::uint8_t> pool, std::uint8_t& remembered_difficulty);
// "Added {} teams. Save the library to keep them."
std::string teams_added_notice(std::size_t count);

}  // namespace kx::client::team_library
