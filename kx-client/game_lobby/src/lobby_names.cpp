// Game names and team pool names of a game lobby.
#include "kx/client/game_lobby/lobby_names.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"

namespace kx::client::game_lobby {
namespace {

// The loop has no step of its own: utf8_next advances pos past each decoded code point.
std::u32string lobby_code_points(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) out.push_back(base::utf8_next(text, pos));
    return out;
}

std::string lobby_utf8(std::u32string_view cps) {
    std::string out;
    for (char32_t cp : cps) base::utf8_append(out, cp);
    return out;
}

// The result is a view into the caller's text, which must outlive it.
std::u32string_view lobby_trimmed(std::u32string_view s) {
    while (!s.empty() && base::is_unicode_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && base::is_unicode_white_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string trimmed_lobby_name(std::string_view name) {
    // Held in a named local because lobby_trimmed returns a view into it.
    const std::u32string cps = lobby_code_points(name);
    return lobby_utf8(lobby_trimmed(cps));
}

std::string default_game_title(std::string_view player_name) {
    return fmt::format("{}'s game", trimmed_lobby_name(player_name));
}

// Cleans a typed name in a fixed order: control characters are dropped, the rest is cut at
// kListedGameNameCharacters code points, and then the ends are trimmed. Dropped characters do not
// use up the limit, but leading spaces do.
std::optional<std::string> listed_game_name(std::string_view typed, std::string_view player_name) {
    std::u32string kept;
    for (char32_t cp : lobby_code_points(typed)) {
        // Skips the C0 controls, DEL and the C1 controls.
        if (cp < 32 || (cp >= 127 && cp <= 159)) continue;
        if (kept.size() == kListedGameNameCharacters) break;
        kept.push_back(cp);
    }
    const std::string name = lobby_utf8(lobby_trimmed(kept));
    // A name that only repeats the default counts as not given: "Ann's game" typed by player "Ann"
    // yields nullopt.
    if (name.empty() || name == default_game_title(player_name)) return std::nullopt;
    return name;
}

std::optional<std::string> team_record_name(std::span<const std::uint8_t> record) {
    // The name field starts at byte 2, so the record must reach past both those bytes and the
    // whole field.
    if (record.size() < 2 + kTeamNameField) return std::nullopt;
    const auto field = record.subspan(2, kTeamNameField);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    // Without a terminating zero inside the field there is no name. A zero in its first byte gives
    // an empty name instead.
    if (end == field.end()) return std::nullopt;
    std::string name;
    // Each byte is taken as the code point of the same value, so 0xE9 becomes "é", two bytes in
    // UTF-8.
    for (auto it = field.begin(); it != end; ++it) base::utf8_append(name, static_cast<char32_t>(*it));
    return name;
}

std::vector<std::string> pool_team_names(std::optional<std::span<const std::uint8_t>> pool) {
    std::vector<std::string> names;
    if (!pool) return names;
    // The division rounds down, so trailing bytes that do not fill a record are ignored.
    const std::size_t records = pool->size() / kTeamRecordBytes;
    for (std::size_t i = 0; i < records; ++i) {
        auto name = team_record_name(pool->subspan(i * kTeamRecordBytes, kTeamRecordBytes));
        // Every record yields an entry, which keeps index i of the names equal to record i of the
        // pool. An unterminated name in the third record becomes "Team 3".
        names.push_back(name ? std::move(*name) : fmt::format("Team {}", i + 1));
    }
    return names;
}

}  // namespace kx::client::game_lobby
