// The names a game lobby shows and lists: the game name a host types,
// turned into the name the listing carries, and the names of the player's
// own pool of original team records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::game_lobby {

inline constexpr std::size_t kListedGameNameCharacters = 48;
inline constexpr std::size_t kTeamRecordBytes = 412;
inline constexpr std::size_t kTeamNameField = 66;  // at offset 2 of a record

// The name with its white space trimmed at both ends.
std::string trimmed_lobby_name(std::string_view name);
// "{}'s game" with the player's name, white space trimmed.
std::string default_game_title(std::string_view player_name);

// The typed name with its control characters dropped, cut to 48
// characters and trimmed; none when that is empty or is the default title
// of the player's name, so the title keeps following the name.
std::optional<std::string> listed_game_name(std::string_view typed, std::string_view player_name);

// The name of a 412-byte team record: the name field's bytes before its
// first zero byte, each byte the character of that code point (U+0000 to
// U+00FF); none when the 66-byte field holds no zero byte.
std::optional<std::string> team_record_name(std::span<const std::uint8_t> record);

// One name per whole record of the pool, "Team N" (1-based) for a record
// whose name field is unterminated; empty without a pool.
std::vector<std::string> pool_team_names(std::optional<std::span<const std::uint8_t>> pool);

}  // namespace kx::client::game_lobby
