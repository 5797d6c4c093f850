// What the hub's quick setup reads of the setup: the selected teams' names
// for its "Teams: " line and whether the setup's option scheme keeps round
// supplies between rounds (its stockpiling line).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kx::client::frontend {

// Each 412-byte team record's name (bytes 2 to 67, up to the first zero) in
// its display form, in order. A record too short for a name gives an empty one.
std::vector<std::string> selected_team_names(std::span<const std::vector<std::uint8_t>> records);

// True only for a valid option scheme (magic, 131 or 135 bytes, every word in
// its range) whose stockpiling rule (word 22) is 1; anything else is false
// and reports nothing.
bool stockpiling_on(std::span<const std::uint8_t> option_bytes);

}  // namespace kx::client::frontend
