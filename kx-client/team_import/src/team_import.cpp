// The team pool's shape check, the resolution of a selection and the GAME
// configuration's team entries, alone or matched against a pool.
#include "kx/client/team_import/team_import.hpp"

#include <algorithm>
#include <new>
#include <optional>

#include <fmt/format.h>

#include "kx/formats/game_config.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::team_import {

namespace {

// Keeps a private copy of a pool and turns slot choices into views of its records, checking names
// only for the records chosen. A GAME configuration's six team entries are read in two ways. One
// copies them into summaries without a pool; the other finds each entry's pool record by exact
// name, compares the remaining fields, and passes the resulting indices through the ordinary
// selection rules. Offsets here are byte positions in the GAME record, or within one entry, and
// both readers share them. Failures come back as message text.
constexpr std::size_t kSelectedCount = 1127;
constexpr std::size_t kEntries = 1128;
// Slot n starts at 1128 + 264 * n, so slot 3 starts at 1920 and the sixth entry ends just before
// byte 2712.
constexpr std::size_t kEntryBytes = 264;
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kSpeechAt = 68;
constexpr std::size_t kKelboAt = 104;
// Eight names 20 bytes apart: the last starts at 104 + 20 * 7 = 244, and its 17-byte window ends
// at 260, short of the tail byte at 262.
constexpr std::size_t kKelboStride = 20;
constexpr std::size_t kTailAt = 262;

// The bytes before the first zero within `window` bytes, or the label's text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> terminated(std::span<const std::uint8_t> entry,
                                                                               std::size_t at, std::size_t window,
                                                                               std::string_view label) {
    // Callers pass a window one byte longer than the longest text, 17 for 16 characters, so a
    // full-length name still has room for its zero. The result is a copy and outlives the entry.
    const auto field = entry.subspan(at, window);
    const auto nul = std::ranges::find(field, std::uint8_t{0});
    if (nul == field.end())
        return std::unexpected(std::string(label) + " has no terminator in its supported constructor span");
    return std::vector<std::uint8_t>(field.begin(), nul);
}

// The bytes before the first zero within `span` bytes, or none.
std::optional<std::span<const std::uint8_t>> before_zero(std::span<const std::uint8_t> bytes, std::size_t span) {
    // The result borrows from `bytes`, unlike the copy `terminated` makes. A leading zero gives an
    // empty view, which differs from no value: that means no zero was found in the window.
    auto window = bytes.first(std::min(span, bytes.size()));
    auto zero = std::find(window.begin(), window.end(), std::uint8_t{0});
    if (zero == window.end()) return std::nullopt;
    return window.first(static_cast<std::size_t>(zero - window.begin()));
}

// Raw bytes are compared, so "Red" and "red" are different teams, and no code page or case folding
// takes part.
bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) { return std::ranges::equal(a, b); }

std::string unterminated(std::string_view label) {
    return fmt::format("{} has no terminator in its supported constructor span", label);
}

}  // namespace

std::expected<TeamImport, std::string> TeamImport::from_bytes(std::span<const std::uint8_t> pool) {
    // Later calls dereference the parse of `pool_` without checking it, so the bytes must pass
    // here before they are kept.
    if (auto shape = formats::TeamPool::parse(pool); !shape) return std::unexpected(formats::to_string(shape.error()));
    TeamImport import;
    try {
        import.pool_.assign(pool.begin(), pool.end());
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("Could not retain the team pool"));
    }
    return import;
}

[[nodiscard]] std::expected<std::vector<GameTeamSummary>, std::string> selected_game_teams(
    const formats::GameConfigRecord& prefix) {
    const std::span<const std::uint8_t> record = prefix.record;
    // The count is held back and compared with the entries found after the loop; here only its
    // range is checked.
    const std::size_t declared = record[kSelectedCount];
    if (declared > 6) return std::unexpected(std::string("GAME declares more than six selected teams"));
    std::vector<GameTeamSummary> teams;
    try {
        teams.reserve(6);
        for (std::size_t slot = 0; slot < 6; ++slot) {
            const auto entry = record.subspan(kEntries + kEntryBytes * slot, kEntryBytes);
            // An empty first name byte alone marks a free slot, so the entry's other bytes are not
            // looked at. Occupied slots need not be adjacent, which is why each summary carries
            // its slot number.
            if (entry[kNameAt] == 0) continue;
            GameTeamSummary team;
            auto name = terminated(entry, kNameAt, 17, "GAME team name");
            if (!name) return std::unexpected(std::move(name.error()));
            auto speech = terminated(entry, kSpeechAt, 33, "GAME speech bank");
            if (!speech) return std::unexpected(std::move(speech.error()));
            for (std::size_t k = 0; k < team.kelbo_names.size(); ++k) {
                auto kelbo = terminated(entry, kKelboAt + kKelboStride * k, 17, "GAME kelbo name");
                if (!kelbo) return std::unexpected(std::move(kelbo.error()));
                team.kelbo_names[k] = std::move(*kelbo);
            }
            team.name = std::move(*name);
            team.speech_bank = std::move(*speech);
            team.slot = slot;
            team.cpu_byte = entry[0];
            team.tail_byte = entry[kTailAt];
            teams.push_back(std::move(team));
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("Could not retain team summaries"));
    }
    // With a count of 2 and names in slots 0, 3 and 5, three summaries exist and the whole
    // configuration is refused rather than cut to two.
    if (teams.size() != declared)
        return std::unexpected(std::string("GAME selected count disagrees with physical entries"));
    return teams;
}

std::expected<std::vector<SelectedTeam>, std::string> TeamImport::selected(const TeamSelectors& selection) const {
    // Parsing again is cheap to reason about: `from_bytes` accepted these same bytes, so the
    // result is dereferenced directly. The records returned below point into `pool_`, so the
    // import must outlive them.
    const auto shape = *formats::TeamPool::parse(pool_);
    std::vector<SelectedTeam> teams;
    std::vector<std::span<const std::uint8_t>> names;
    for (std::size_t slot = 0; slot < kTeamSlots; ++slot) {
        const std::int32_t index = selection[slot];
        if (index == -1) continue;
        // Only -1 means empty. Other negatives must stop here, before the cast to an unsigned
        // index would turn them into huge values.
        if (index < 0) return std::unexpected(fmt::format("Team slot {} has invalid pool index {}", slot + 1, index));
        auto record = shape.record(static_cast<std::size_t>(index));
        if (!record) return std::unexpected(to_string(record.error()));
        // Messages count teams from 1, so pool index 3 is reported as team 4.
        const auto number = static_cast<std::size_t>(index) + 1;
        auto name = record->team_name();
        if (!name) return std::unexpected(to_string(name.error()));
        if (name->empty() || name->size() > 16)
            return std::unexpected(
                fmt::format("Selected team {} needs a nonempty name of at most 16 narrow bytes", number));
        // Comparing with every earlier choice refuses two records that share a name, and also one
        // record chosen for two slots.
        for (const auto& earlier : names)
            if (same(earlier, *name))
                return std::unexpected(std::string("Selected team names must be distinct (original byte comparison)"));
        auto bank = record->speech_bank();
        if (!bank) return std::unexpected(to_string(bank.error()));
        // Unlike the team name, an empty speech bank or kelbo name passes; only the length is
        // limited.
        if (bank->size() > 32)
            return std::unexpected(fmt::format("Selected team {} has an unsupported long speech-bank name", number));
        for (std::size_t k = 0; k < formats::kTeamKelboCount; ++k) {
            auto kelbo = record->kelbo_name(k);
            if (!kelbo) return std::unexpected(to_string(kelbo.error()));
            if (kelbo->size() > 16)
                return std::unexpected(
                    fmt::format("Selected team {} kelbo {} has an unsupported long name", number, k + 1));
        }
        names.push_back(*name);
        teams.push_back({record->bytes(), slot, static_cast<std::size_t>(index)});
    }
    return teams;
}

std::expected<TeamSelectors, std::string> TeamImport::selectors_for_game(std::span<const std::uint8_t> game) const {
    auto split = formats::GameConfigRecord::parse_prefix(game);
    if (!split) return std::unexpected(to_string(split.error()));
    const std::span<const std::uint8_t> record = split->record.record;
    const std::uint8_t declared = record[kSelectedCount];
    if (declared > kTeamSlots) return std::unexpected(std::string("GAME declares more than six selected teams"));
    // The pool was accepted when the import was made, so this parse is not checked again.
    const auto shape = *formats::TeamPool::parse(pool_);
    TeamSelectors selection = kNoTeams;
    std::size_t entries = 0;
    for (std::size_t slot = 0; slot < kTeamSlots; ++slot) {
        const auto entry = record.subspan(kEntries + kEntryBytes * slot, kEntryBytes);
        if (entry[kNameAt] == 0) continue;
        ++entries;
        const auto number = slot + 1;
        auto name = before_zero(entry.subspan(kNameAt), 17);
        if (!name) return std::unexpected(unterminated("GAME team name"));
        // The search runs on after the first hit, because a name borne by two records cannot tell
        // which was meant. A record whose name cannot be read is passed over, not reported.
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            auto candidate = shape.record(i)->team_name();
            if (!candidate || !same(*candidate, *name)) continue;
            if (match)
                return std::unexpected(fmt::format("GAME team slot {} matches multiple stored pool records", number));
            match = i;
        }
        if (!match) return std::unexpected(fmt::format("GAME team slot {} has no exact stored pool identity", number));
        const auto pooled = *shape.record(*match);
        // The entry holds the low byte of the negated CPU word, so the stored word is brought into
        // that form before comparing.
        if (entry[0] != static_cast<std::uint8_t>(pooled.negated_cpu_low_byte() & 0xFF))
            return std::unexpected(fmt::format("GAME team slot {} disagrees with the stored CPU word", number));
        for (std::size_t k = 0; k < formats::kTeamKelboCount; ++k) {
            auto kelbo = before_zero(entry.subspan(kKelboAt + kKelboStride * k), 17);
            if (!kelbo) return std::unexpected(unterminated("GAME kelbo name"));
            auto stored = pooled.kelbo_name(k);
            if (!stored || !same(*stored, *kelbo))
                return std::unexpected(
                    fmt::format("GAME team slot {} kelbo {} disagrees with its stored pool record", number, k + 1));
        }
        auto bank = before_zero(entry.subspan(kSpeechAt), 33);
        if (!bank) return std::unexpected(unterminated("GAME speech-bank name"));
        // An empty bank in the entry accepts whatever bank the pool record has; a named one must
        // equal it byte for byte.
        if (!bank->empty()) {
            auto stored = pooled.speech_bank();
            if (!stored || !same(*stored, *bank))
                return std::unexpected(fmt::format("GAME team slot {} has a different speech-bank assignment", number));
        }
        selection[slot] = static_cast<std::int32_t>(*match);
    }
    // Runs after the slot loop, so a fault in a single entry is reported ahead of a wrong count.
    if (entries != declared)
        return std::unexpected(std::string("GAME selected-team count disagrees with its physical entries"));
    // Matching looks at each slot alone. This pass adds the rules across slots and the length
    // limits: two entries both naming pool record 1 would match, yet are refused here as repeated
    // names.
    if (auto checked = selected(selection); !checked) return std::unexpected(checked.error());
    return selection;
}

}  // namespace kx::client::team_import
