// The validated form of a team pool: original 412-byte team records laid end
// to end, at most 100, and the choice of at most six of them for the six team
// slots, resolved with the rules a match needs. Also the team entries a GAME
// configuration lists, read without a pool or matched against one.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/formats/game_config.hpp"

namespace kx::client::team_import {

inline constexpr std::size_t kTeamSlots = 6;
// One pool index per team slot; -1 marks an empty slot.
using TeamSelectors = std::array<std::int32_t, kTeamSlots>;
inline constexpr TeamSelectors kNoTeams{-1, -1, -1, -1, -1, -1};

struct SelectedTeam {
    std::span<const std::uint8_t> record;  // borrowed from the import's pool
    std::size_t slot = 0;
    std::size_t pool_index = 0;
};

class TeamImport {
public:
    // The pool's shape only: whole records, at most 100; the records are
    // checked when they are selected.
    [[nodiscard]] static std::expected<TeamImport, std::string> from_bytes(std::span<const std::uint8_t> pool);
    std::span<const std::uint8_t> pool() const { return pool_; }
    // The selected teams in slot order.
    [[nodiscard]] std::expected<std::vector<SelectedTeam>, std::string> selected(const TeamSelectors& selection) const;
    // The selection a GAME configuration's team entries make in this pool.
    [[nodiscard]] std::expected<TeamSelectors, std::string> selectors_for_game(
        std::span<const std::uint8_t> game) const;

private:
    std::vector<std::uint8_t> pool_;
};

// One team entry of a GAME configuration.
struct GameTeamSummary {
    std::vector<std::uint8_t> name;         // 1 to 16 bytes
    std::vector<std::uint8_t> speech_bank;  // 0 to 32 bytes
    std::array<std::vector<std::uint8_t>, 8> kelbo_names;
    std::size_t slot = 0;        // 0 to 5
    std::uint8_t cpu_byte = 0;   // entry byte 0
    std::uint8_t tail_byte = 0;  // entry byte 262, carried as it is
};

// The configuration's non-empty team entries in slot order, or a message.
[[nodiscard]] std::expected<std::vector<GameTeamSummary>, std::string> selected_game_teams(
    const formats::GameConfigRecord& prefix);

}  // namespace kx::client::team_import
