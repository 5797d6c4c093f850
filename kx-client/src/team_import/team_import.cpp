// The team pool's shape check and the GAME configuration's team entries.
#include "kx/client/team_import/team_import.hpp"

#include <algorithm>
#include <new>

#include "kx/formats/team.hpp"

namespace kx::client::team_import {

namespace {

// Checks a team pool's shape before keeping its bytes, and separately reads the selected teams out
// of a GAME record. The offsets describe that record: a count byte at 1127, then six entries of
// 264 bytes from 1128, so the last one ends at 2712. Offsets from kNameAt on are relative to an
// entry. Failed allocations are turned into error texts in both functions.
constexpr std::size_t kSelectedCount = 1127;
constexpr std::size_t kEntries = 1128;
constexpr std::size_t kEntryBytes = 264;
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kSpeechAt = 68;
constexpr std::size_t kKelboAt = 104;
constexpr std::size_t kKelboStride = 20;
constexpr std::size_t kTailAt = 262;

// The bytes before the first zero within `window` bytes, or the label's text.
std::expected<std::vector<std::uint8_t>, std::string> terminated(std::span<const std::uint8_t> entry, std::size_t at,
                                                                 std::size_t window, std::string_view label) {
    const auto field = entry.subspan(at, window);
    const auto nul = std::ranges::find(field, std::uint8_t{0});
    if (nul == field.end()) return std::unexpected(std::string(label) + " has no terminator in its supported constructor span");
    return std::vector<std::uint8_t>(field.begin(), nul);
}

}  // namespace

std::expected<TeamImport, std::string> TeamImport::from_bytes(std::span<const std::uint8_t> pool) {
    // The parsed pool is discarded; parsing serves as the shape check, and the raw bytes are what
    // is kept.
    if (auto shape = formats::TeamPool::parse(pool); !shape) return std::unexpected(formats::to_string(shape.error()));
    TeamImport import;
    try {
        import.pool_.assign(pool.begin(), pool.end());
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("Could not retain the team pool"));
    }
    return import;
}

// The record must hold at least 2712 bytes, because neither the count nor the entries are
// range-checked here.
std::expected<std::vector<GameTeamSummary>, std::string> selected_game_teams(const formats::GameConfigRecord& prefix) {
    const std::span<const std::uint8_t> record = prefix.record;
    const std::size_t declared = record[kSelectedCount];
    if (declared > 6) return std::unexpected(std::string("GAME declares more than six selected teams"));
    std::vector<GameTeamSummary> teams;
    try {
        teams.reserve(6);
        for (std::size_t slot = 0; slot < 6; ++slot) {
            const auto entry = record.subspan(kEntries + kEntryBytes * slot, kEntryBytes);
            // A zero first name byte marks an unused slot, which is skipped without looking at its
            // other fields.
            if (entry[kNameAt] == 0) continue;
            GameTeamSummary team;
            auto name = terminated(entry, kNameAt, 17, "GAME team name");
            if (!name) return std::unexpected(std::move(name.error()));
            auto speech = terminated(entry, kSpeechAt, 33, "GAME speech bank");
            if (!speech) return std::unexpected(std::move(speech.error()));
            for (std::size_t k = 0; k < team.kelbo_names.size(); ++k) {
                // Names start 20 bytes apart, at 104, 124 and so on, but the terminator must fall
                // within the first 17.
                auto kelbo = terminated(entry, kKelboAt + kKelboStride * k, 17, "GAME kelbo name");
                if (!kelbo) return std::unexpected(std::move(kelbo.error()));
                team.kelbo_names[k] = std::move(*kelbo);
            }
            team.name = std::move(*name);
            team.speech_bank = std::move(*speech);
            // Keeps the physical position, which differs from the index in the result once a slot
            // is skipped: with slots 0 and 3 filled, the second team has slot 3.
            team.slot = slot;
            team.cpu_byte = entry[0];
            team.tail_byte = entry[kTailAt];
            teams.push_back(std::move(team));
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("Could not retain team summaries"));
    }
    // The count byte must match the named entries: a declared 3 with two named slots is refused,
    // not shortened to two.
    if (teams.size() != declared) return std::unexpected(std::string("GAME selected count disagrees with physical entries"));
    return teams;
}

}  // namespace kx::client::team_import
