// Rankings compare bytes and signed words, never the locale, and insert
// stably. The credit is identified by the SHA-256 of a fixed record of the
// competition, which the credited library keeps, so the same credit offered
// twice is recognised rather than counted again.
#include "kx/client/team_library/competition.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"

namespace kx::client::team_library {
namespace {

using kx::fail;

// The credit record's label: the record kind and its version.
constexpr std::string_view kCreditLabel = "KX team competition credit 1";
// The label heads the hashed credit record with no length before it, so its fixed 28 bytes put the
// competition number at offset 28. Any change to the text changes every digest, and a credit
// already stored in a library would no longer be recognised.
static_assert(kCreditLabel.size() == 28);

// Indexed by the column's value, so the order here and in kKeys must stay the same.
constexpr std::array<std::string_view, TeamRankingColumn::kCount> kLabels{
    "Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points"};
// The leading 0 only fills the team name's place; compare_records handles that column before it
// reads this table.
constexpr std::array<std::size_t, TeamRankingColumn::kCount> kKeys{
    0, kPlayedOffset, kGamesWonOffset, kGamesLostOffset, kKillsOffset, kKilledOffset, kDifferenceOffset, kPointsOffset};

// Signed, so a difference stored as 0xFFFFFFFF ranks as -1, below zero, and not as a huge count.
std::int32_t word(RecordView record, std::size_t offset) {
    return static_cast<std::int32_t>(base::load_u32le(record.data() + offset));
}

std::span<const std::uint8_t> name(RecordView record) {
    const auto field = record.subspan(kNameOffset, kNameWindow);
    return field.first(static_cast<std::size_t>(std::ranges::find(field, std::uint8_t{0}) - field.begin()));
}

std::uint32_t get(const TeamRecord& r, std::size_t at) { return base::load_u32le(r.data() + at); }
void put(TeamRecord& r, std::size_t at, std::uint32_t v) { base::store_u32le(r.data() + at, v); }

// The 32-bit words of one credited team, wrapping as the original counters do.
void credit_team(TeamRecord& record, bool winner, const DecidedTeam& entry) {
    // Unsigned arithmetic keeps an overflow defined: the counters wrap.
    const std::uint32_t lost = get(record, kGamesLostOffset) + (winner ? 0u : 1u);
    const std::uint32_t won = get(record, kGamesWonOffset) + (winner ? 1u : 0u);
    const std::uint32_t kills = get(record, kKillsOffset) + static_cast<std::uint32_t>(entry.kills);
    const std::uint32_t killed = get(record, kKilledOffset) + static_cast<std::uint32_t>(entry.killed);
    put(record, kGamesLostOffset, lost);
    put(record, kGamesWonOffset, won);
    put(record, kKillsOffset, kills);
    put(record, kKilledOffset, killed);
    put(record, kDifferenceOffset, kills - killed);
    put(record, kPlayedOffset, get(record, kPlayedOffset) + 1u);
    // Points are rebuilt from the new totals, not added to the old points. With 2 won, 1 lost, 10
    // kills and 4 killed they are 30 - 10 + 50 - 12 = 58. A negative result wraps here and reads
    // back as negative through word().
    put(record, kPointsOffset, 15u * won - 10u * lost + 5u * kills - 3u * killed);
}

}  // namespace

std::string_view TeamRankingColumn::label() const { return kLabels[value]; }

std::strong_ordering TeamRankingColumn::compare_records(TeamRankingColumn column, RecordView a, RecordView b) {
    // The computer word decides first in every column, ascending, so human teams (word 0) stand
    // ahead of computer teams whatever their scores.
    if (auto c = word(a, kCpuWordOffset) <=> word(b, kCpuWordOffset); c != 0) return c;
    if (column.value == TeamName) {
        const auto x = name(a), y = name(b);
        // Bytes compare unsigned: "Z" comes before "a", and a name that is a prefix of another
        // comes first.
        return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
    }
    const std::int32_t x = word(a, kKeys[column.value]), y = word(b, kKeys[column.value]);
    // Few losses and few killed rank high, so these two columns ascend; the other numeric columns
    // put the largest value first.
    const bool ascending = column.value == Lost || column.value == Killed;
    return ascending ? x <=> y : y <=> x;
}

std::vector<std::size_t> TeamRankingColumn::rank_pool(TeamRankingColumn column, std::span<const std::uint8_t> pool) {
    // Bytes after the last whole record are ignored.
    const std::size_t count = pool.size() / formats::kTeamRecordSize;
    const auto record = [&](std::size_t i) {
        return RecordView(pool.subspan(i * formats::kTeamRecordSize).first<formats::kTeamRecordSize>());
    };
    std::vector<std::size_t> ranked;
    ranked.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each record goes before the first placed one it strictly beats, so ties keep pool order.
        // For human teams with points 5, 9, 5 the list grows as 0, then 1 0, then 1 0 2.
        const auto at = std::ranges::find_if(
            ranked, [&](std::size_t placed) { return compare_records(column, record(i), record(placed)) < 0; });
        ranked.insert(at, i);
    }
    return ranked;
}

std::expected<CompetitionCapture, std::string> competition_credit_identity(const TeamLibrary& library,
                                                                           std::span<const RosterPair> roster,
                                                                           std::uint64_t competition) {
    // The largest number is refused because the credit stores competition + 1, which would wrap to
    // 0. A number below the library's sequence belongs to a competition already passed.
    if (competition == std::numeric_limits<std::uint64_t>::max() || competition < library.competition_sequence ||
        roster.size() < 2 || roster.size() > team_import::kTeamSlots)
        return fail("The competition identity or selected library roster is invalid.");
    // Each pair is checked against the earlier ones, so neither an app team nor a library team can
    // appear twice and be credited twice.
    for (std::size_t i = 0; i < roster.size(); ++i) {
        if (auto team = library.team(roster[i].library); !team) return std::unexpected(std::move(team.error()));
        for (std::size_t j = 0; j < i; ++j)
            if (roster[j].team == roster[i].team || roster[j].library == roster[i].library)
                return fail("Competition teams must have distinct app and saved library identities.");
    }
    return CompetitionCapture{library, std::vector<RosterPair>(roster.begin(), roster.end()), competition};
}

std::expected<CreditedLibrary, std::string> apply_competition_credit(const CompetitionCapture& capture,
                                                                     const TeamLibrary& current,
                                                                     const DecidedCompetition& decided) {
    const auto& roster = capture.roster;
    // Equal counts, together with the search below for exactly one entry per roster team, leave no
    // room for a decided team outside the roster.
    if (decided.teams.size() != roster.size() ||
        std::ranges::find(roster, decided.winner, &RosterPair::team) == roster.end())
        return fail("The decided competition does not match its captured library roster.");

    // The credit record, and each roster team's decided entry in roster order.
    std::vector<std::uint8_t> record(kCreditLabel.begin(), kCreditLabel.end());
    base::put_u64le(record, capture.competition);
    base::put_u64le(record, decided.winner);
    std::vector<const DecidedTeam*> entries;
    for (const RosterPair& pair : roster) {
        const DecidedTeam* found = nullptr;
        // The scan goes on after a match so that a second entry for the same team is noticed.
        for (const DecidedTeam& entry : decided.teams) {
            if (entry.team != pair.team) continue;
            if (found) return fail("Repeated competition statistics team.");
            found = &entry;
        }
        if (!found) return fail("A saved competition team has no observed statistics.");
        entries.push_back(found);
        // Fields are appended in roster order, so the order of decided.teams does not affect the
        // digest. Two teams give 28 + 16 + 2 * 24 = 92 bytes.
        base::put_u64le(record, pair.team);
        base::put_u64le(record, pair.library);
        base::put_u32le(record, static_cast<std::uint32_t>(found->kills));
        base::put_u32le(record, static_cast<std::uint32_t>(found->killed));
    }
    const base::Sha256Digest credit = base::Sha256::digest(record);

    const std::uint64_t next = capture.competition + 1;
    // This test must come before the comparison with the capture: a library that already holds the
    // credit differs from the captured one and would be refused as changed. The true flag marks
    // the repeat, and nothing is counted.
    if (current.competition_sequence == next && current.credit_digest == credit) return CreditedLibrary{current, true};
    // The whole library is compared, so even an edited record of a team outside the roster stops
    // the credit.
    if (current != capture.library)
        return fail(
            "The saved team library changed after this series began. Existing teams and statistics are retained.");

    TeamLibrary credited = current;
    for (std::size_t i = 0; i < roster.size(); ++i) {
        const auto team = std::ranges::find(credited.teams, roster[i].library, &LibraryTeam::identity);
        // A team whose credit flag is 0 keeps its statistics, but the competition still counts as
        // credited below.
        if (team == credited.teams.end() || record_word(team->record, kCreditFlagOffset) == 0) continue;
        credit_team(team->record, roster[i].team == decided.winner, *entries[i]);
    }
    // Sequence and digest are set together, since the repeat test needs both. The raised sequence
    // also makes competition_credit_identity refuse this competition number from now on.
    credited.competition_sequence = next;
    credited.credit_digest = credit;
    return CreditedLibrary{std::move(credited), false};
}

}  // namespace kx::client::team_library
