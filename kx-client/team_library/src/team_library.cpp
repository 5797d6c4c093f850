// The team library file, versions 1 and 2 read and version 2 written, the
// two starter teams a user without a saved library plays with, and the
// model's lookups, additions, rankings and setup selectors.
#include "kx/client/team_library/team_library.hpp"

#include <algorithm>
#include <limits>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/team_editor.hpp"

namespace kx::client::team_library {
namespace {

using kx::fail;

// Converts a team library to and from its file bytes and keeps its identities unique. decode()
// checks size, version, checksum and identities before it returns a library, and encode() writes
// the layout decode() reads, so the two must change together. insert() and import() append teams
// and draw their identities from next_identity. Lookups return pointers into teams, while match
// setup uses positions: pool_bytes() writes records in the order of teams, and selectors() returns
// indexes into that order.
constexpr std::size_t kVersionOneHeader = 24;
// Version 2 adds an 8-byte competition sequence and a 32-byte credit digest: 24 + 8 + 32 = 64.
constexpr std::size_t kVersionTwoHeader = 64;
constexpr std::size_t kDigestBytes = 32;
// An empty version 1 file, 24 + 32 = 56 bytes, is the smallest valid one. With that much present,
// the header reads below offset 24 stay in range before the exact size is known.
constexpr std::size_t kMinBytes = kVersionOneHeader + kDigestBytes;

}  // namespace

// Returns a view into the record, so the record must outlive it. A window without a zero byte is
// returned whole.
std::span<const std::uint8_t> record_text(const TeamRecord& record, std::size_t offset, std::size_t window) {
    const auto field = std::span(record).subspan(offset, window);
    return field.first(static_cast<std::size_t>(std::ranges::find(field, std::uint8_t{0}) - field.begin()));
}

// The stored form is little-endian two's complement: bytes FF FF FF FF read as -1. The offset is
// not checked, so four bytes must remain in the record from there.
std::int32_t record_word(const TeamRecord& record, std::size_t offset) {
    return static_cast<std::int32_t>(base::load_u32le(record.data() + offset));
}

void set_record_word(TeamRecord& record, std::size_t offset, std::int32_t value) {
    base::store_u32le(record.data() + offset, static_cast<std::uint32_t>(value));
}

std::expected<TeamLibrary, std::string> TeamLibrary::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinBytes || bytes.size() > kLibraryMaxBytes ||
        !std::equal(kLibraryMagic.begin(), kLibraryMagic.end(), bytes.begin())) {
        return fail("Invalid or oversized native team library. Existing teams retained.");
    }
    const std::uint32_t version = base::load_u32le(bytes.data() + 8);
    if (version != 1 && version != 2) return fail("Unsupported team library version. Existing teams retained.");
    const std::size_t header = version == 1 ? kVersionOneHeader : kVersionTwoHeader;
    const std::uint32_t count = base::load_u32le(bytes.data() + 12);
    // The count is bounded before it is multiplied, and the size must match exactly. An empty
    // version 2 file has 64 + 0 + 32 = 96 bytes, so past this check the longer header can be read
    // too.
    if (count > kLibraryTeams || bytes.size() != header + kLibraryEntryBytes * count + kDigestBytes)
        return fail("Truncated or extended team library.");
    // The checksum covers the header and all entries, everything but its own last 32 bytes;
    // encode() hashes the same range.
    const auto body = bytes.first(bytes.size() - kDigestBytes);
    const auto digest = base::Sha256::digest(body);
    if (!std::equal(digest.begin(), digest.end(), bytes.end() - kDigestBytes))
        return fail("Team library checksum failed. Existing teams retained.");

    TeamLibrary library;
    library.next_identity = base::load_u64le(bytes.data() + 16);
    if (library.next_identity == 0) return fail("Invalid next team identity.");
    // A version 1 file has no such fields, so the library keeps its default sequence and credit
    // digest.
    if (version == 2) {
        library.competition_sequence = base::load_u64le(bytes.data() + 24);
        if (library.competition_sequence == 0) return fail("Invalid competition identity sequence.");
        std::copy_n(bytes.begin() + 32, 32, library.credit_digest.begin());
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + header + kLibraryEntryBytes * i;
        LibraryTeam team;
        team.identity = base::load_u64le(entry);
        const bool repeated = std::any_of(library.teams.begin(), library.teams.end(),
                                          [&](const LibraryTeam& t) { return t.identity == team.identity; });
        // Keeping every identity below the counter means a later insert() cannot collide: a
        // next_identity of 5 admits only 1 to 4 here.
        if (team.identity == 0 || team.identity >= library.next_identity || repeated)
            return fail("Invalid or repeated native team identity.");
        std::copy_n(entry + 8, formats::kTeamRecordSize, team.record.begin());
        library.teams.push_back(team);
    }
    return library;
}

// The order of the writes fixes the offsets decode() uses: version at 8, count at 12, next
// identity at 16, sequence at 24, credit digest at 32, entries from 64. Nothing is validated here.
std::vector<std::uint8_t> TeamLibrary::encode() const {
    std::vector<std::uint8_t> out(kLibraryMagic.begin(), kLibraryMagic.end());
    base::put_u32le(out, kLibraryVersion);
    base::put_u32le(out, static_cast<std::uint32_t>(teams.size()));
    base::put_u64le(out, next_identity);
    base::put_u64le(out, competition_sequence);
    out.insert(out.end(), credit_digest.begin(), credit_digest.end());
    for (const LibraryTeam& team : teams) {
        base::put_u64le(out, team.identity);
        out.insert(out.end(), team.record.begin(), team.record.end());
    }
    const auto digest = base::Sha256::digest(out);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

// Identities are left out, so a record can be traced to its team only by position: record k
// belongs to teams[k].
std::vector<std::uint8_t> TeamLibrary::pool_bytes() const {
    std::vector<std::uint8_t> pool;
    pool.reserve(teams.size() * formats::kTeamRecordSize);
    for (const LibraryTeam& team : teams) pool.insert(pool.end(), team.record.begin(), team.record.end());
    return pool;
}

TeamLibrary TeamLibrary::starter_teams() {
    // Two teams made as the editor makes them, then renamed.
    TeamEditor editor{TeamLibrary{}};
    for (int number = 1; number <= 2; ++number) {
        const auto identity = editor.create();
        KX_CHECK(identity.has_value(), "an empty library takes two new teams");
        const std::string n = std::to_string(number);
        // create() appends, so the last team is the one just made. Starting from its stored fields
        // leaves the speech bank and CPU word unchanged in the edit.
        TeamFields fields = TeamFields::from_record(editor.working().teams.back().record);
        fields.name = "Player " + n;
        for (std::size_t m = 1; m <= fields.kelbo_names.size(); ++m)
            fields.kelbo_names[m - 1] = "P" + n + " Kelbo " + std::to_string(m);
        const auto edited = editor.edit(*identity, fields);
        KX_CHECK(edited.has_value(), "the starter names fit their fields");
    }
    // Only the library is returned. An editor built on it starts without undo steps and treats
    // both teams as existing ones.
    return editor.working();
}

// Ties keep library order: if A and B are equal and a later C ranks ahead of them, the result is
// C, A, B. The pointers refer to elements of teams and must be dropped before teams changes.
std::vector<const LibraryTeam*> TeamLibrary::ranked_teams(TeamRankingColumn column) const {
    // Stable insertion: before the first placed team this one ranks strictly before.
    std::vector<const LibraryTeam*> ranked;
    ranked.reserve(teams.size());
    for (const LibraryTeam& team : teams) {
        const auto at = std::ranges::find_if(ranked, [&](const LibraryTeam* placed) {
            return TeamRankingColumn::compare_records(column, team.record, placed->record) < 0;
        });
        ranked.insert(at, &team);
    }
    return ranked;
}

// The pointer stays valid only while teams is not modified.
std::expected<const LibraryTeam*, std::string> TeamLibrary::team(std::uint64_t identity) const {
    for (const LibraryTeam& t : teams)
        if (t.identity == identity) return &t;
    return fail("Choose a team first.");
}

std::expected<std::uint64_t, std::string> TeamLibrary::insert(const TeamRecord& record) {
    if (teams.size() >= kLibraryTeams) return fail("The team library holds at most 100 teams.");
    // Refusing the maximum keeps the counter from wrapping to 0, a value decode() rejects.
    if (next_identity == std::numeric_limits<std::uint64_t>::max()) return fail("Team identity space is exhausted.");
    teams.push_back({next_identity, record});
    // Returns the value before the increment: with a counter of 7 the team gets 7, the caller
    // receives 7 and the counter becomes 8.
    return next_identity++;
}

// All checks come before the first push_back, so a refused pool adds no teams. Records are copied
// as they are, without looking at their fields.
std::expected<std::vector<std::uint64_t>, std::string> TeamLibrary::import(std::span<const std::uint8_t> pool) {
    if (pool.size() % formats::kTeamRecordSize != 0)
        return fail(formats::to_string(formats::TeamError::partial_record(pool.size() % formats::kTeamRecordSize)));
    const std::size_t count = pool.size() / formats::kTeamRecordSize;
    if (count > kLibraryTeams) return fail(formats::to_string(formats::TeamError::too_many_records(count)));
    if (teams.size() + count > kLibraryTeams) return fail("The team library holds at most 100 teams.");
    // Written as a subtraction because next_identity + count could overflow and pass the test.
    if (count > std::numeric_limits<std::uint64_t>::max() - next_identity)
        return fail("Team identity space is exhausted.");
    std::vector<std::uint64_t> identities;
    for (std::size_t i = 0; i < count; ++i) {
        // The counter moves only after the loop, so i supplies the offset: three records from a
        // counter of 5 get 5, 6 and 7, and it ends at 8.
        LibraryTeam t{next_identity + i, {}};
        std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(i * formats::kTeamRecordSize), t.record.size(),
                    t.record.begin());
        teams.push_back(t);
        identities.push_back(t.identity);
    }
    next_identity += count;
    return identities;
}

std::expected<team_import::TeamSelectors, std::string> TeamLibrary::selectors(
    const std::array<std::optional<std::uint64_t>, team_import::kTeamSlots>& selection) const {
    team_import::TeamSelectors out = team_import::kNoTeams;
    for (std::size_t slot = 0; slot < selection.size(); ++slot) {
        // An unselected slot keeps its value from kNoTeams.
        if (!selection[slot]) continue;
        const auto it = std::ranges::find(teams, *selection[slot], &LibraryTeam::identity);
        if (it == teams.end()) return fail("A selected team was deleted. Choose its replacement.");
        // The index holds only for the current order of teams, so selectors must be computed again
        // after a team is added or deleted.
        out[slot] = static_cast<std::int32_t>(it - teams.begin());
    }
    auto pool = team_import::TeamImport::from_bytes(pool_bytes());
    if (!pool) return fail(pool.error());
    // Only the error matters here; on success the checked selectors themselves are returned, not
    // what selected() produced.
    if (auto chosen = pool->selected(out); !chosen) return fail(chosen.error());
    return out;
}

}  // namespace kx::client::team_library
