// The competition account of a local series: its start against the saved
// team library, the rounds added one by one, and the hand-over to the team
// statistics save once the series is decided.
#include "kx/client/results/competition_statistics.hpp"

#include <algorithm>
#include <expected>

#include "kx/app/round_series.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::results {

namespace {

namespace tl = team_library;

constexpr std::string_view kStatusPrefix = "Team statistics: ";
constexpr std::string_view kNotSavedPrefix = "Team statistics were not saved: ";
constexpr std::string_view kSaveLibraryFirst =
    "Save your team library before starting to retain competition statistics.";

using Check = std::expected<void, std::string>;

// Takes a view so the fixed messages can be passed directly, and copies the text because the error
// type in this file is an owning string. One return value therefore fits the void, bool, optional
// and capture results alike.
std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

// The library teams the selected record denotes.
std::vector<std::uint64_t> library_matches(const tl::TeamLibrary& library, std::span<const std::uint8_t> record) {
    // Gives back identities, not a yes or no, because the caller must tell three cases apart:
    // none, exactly one and several. A record of the wrong length yields an empty list, the same
    // as no match.
    std::vector<std::uint64_t> found;
    if (record.size() != formats::kTeamRecordSize) return found;
    // Taking a fixed-size prefix needs at least that many bytes, so the length test above has to
    // stay ahead of it.
    const auto selected = record.first<formats::kTeamRecordSize>();
    for (const tl::LibraryTeam& team : library.teams)
        if (same_competition_team(selected, team.record)) found.push_back(team.identity);
    return found;
}

// Steps 2.1 to 2.8 of a series start: the captured library and roster.
std::expected<tl::CompetitionCapture, std::string> capture_competition(CompetitionShell& shell) {
    // Nothing is written to the shell here: each refusal leaves as text, and
    // begin_competition_statistics turns it into the status line. The steps run from storage to
    // saved library, then selected teams, then the pairing of the two.
    if (shell.demo)
        return refuse("Automatic demonstration games do not change saved team statistics.");
    auto folder = shell.storage_dir(tl::kTeamStorageUnavailable);
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto store = profile_store::ContentStore::make(*folder, shell.data_roots(), tl::kLibraryFileName,
                                                   tl::kLibraryMaxBytes);
    if (!store) return std::unexpected(std::move(store.error()));
    store->with_header(desktop::ContentHeader::of(tl::kLibraryMagic, tl::kLibraryVersion));
    auto bytes = store->load();
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // Two failures are kept apart: a load that went wrong returns its own error above, while a
    // load that found no content asks the player to save first.
    if (!*bytes) return refuse(kSaveLibraryFirst);
    auto saved = tl::TeamLibrary::decode(**bytes);
    if (!saved) return std::unexpected(std::move(saved.error()));
    // Credit is tied to identities in the saved library, so the panel's working copy must equal
    // it. A single unsaved edit in the editor is enough to refuse the capture.
    if (*saved != shell.team_panel.editor.working()) return refuse(kSaveLibraryFirst);

    const shell::Shell& setup = shell.setup;
    if (!setup.team_pool) return refuse("Competition statistics require a checked selected team pool.");
    auto pool = team_import::TeamImport::from_bytes(*setup.team_pool);
    if (!pool) return refuse("Competition statistics require a checked selected team pool.");
    auto selected = pool->selected(setup.team_selectors);
    if (!selected) return std::unexpected(std::move(selected.error()));
    // Draft slots and selected teams are paired by position, which is why their counts must agree
    // before the loop indexes both with the same i.
    const auto& slots = setup.state.draft.teams;
    if (selected->size() != slots.size()) return refuse("Competition setup identities disagree.");

    std::vector<tl::RosterPair> roster;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Exactly one identity is accepted per slot. With two identical teams in the library the
        // list holds two entries, and picking either could credit the wrong one, so the whole
        // capture is refused.
        const std::vector<std::uint64_t> matches = library_matches(*saved, (*selected)[i].record);
        if (matches.empty())
            return refuse(
                "A selected team has no saved native library identity. Add and save it before starting to retain "
                "statistics.");
        if (matches.size() > 1)
            return refuse(
                "The selected team matches multiple saved library identities; statistics were not assigned by "
                "name.");
        roster.push_back({slots[i].team.value, matches.front()});
    }
    // Takes the higher of the session's counter and the saved sequence, so the number passed on is
    // never below either. With generation 3 and a saved sequence of 7 it is 7; with 9 and 7 it is
    // 9.
    const std::uint64_t competition = std::max(shell.competition.generation, saved->competition_sequence);
    return tl::competition_credit_identity(*saved, roster, competition);
}

std::vector<CompetitionKelbo> competition_rows(const std::vector<desktop::KelboHealthRow>& health) {
    std::vector<CompetitionKelbo> rows;
    rows.reserve(health.size());
    // Keeps the order of the observation. That matters later, because account compares a repeated
    // round with its stored rows element by element.
    for (const auto& row : health) rows.push_back({row.team, static_cast<std::int32_t>(row.health), row.kelbo});
    return rows;
}

// Step 5: the round's rows checked against what the series accepted, and
// added to the account.
Check add_round(CompetitionRecord& record, const app::CompletedRound& round, std::vector<CompetitionKelbo> rows) {
    // All checks come first and the totals are built in local copies, so a refusal leaves the
    // record as it was. The caller must already have checked that round.damage is present, since
    // it is dereferenced here without a test.
    constexpr std::string_view kPhysical = "Competition health does not match the accepted physical kelbo rows.";
    const auto& damage = *round.damage;
    // Equal sizes complete the check below: if n rows are all different and each is found among n
    // physical entries, the two lists name the same kelbo.
    if (rows.empty() || rows.size() != damage.size()) return refuse(kPhysical);
    std::vector<PhysicalKelbo> physical;
    for (const auto& d : damage) physical.push_back({d.team, d.kelbo});
    std::size_t cursor = 0, checked = 0;
    if (kelbo_rows_mismatch(rows, cursor, physical, checked)) return refuse(kPhysical);
    if (!round.health) return refuse("Competition statistics require the same accepted health observation.");
    constexpr std::string_view kTeams = "Competition per-kelbo health disagrees with the accepted team observation.";
    // This loop proves that each row's team appears in the accepted observation;
    // team_health_disagrees then covers the other direction, that each observed team has rows and
    // the right sum.
    for (const auto& row : rows)
        if (std::ranges::find(*round.health, row.team, &app::TeamValue::team) == round.health->end())
            return refuse(kTeams);
    std::size_t team_cursor = 0;
    if (team_health_disagrees(*round.health, team_cursor, rows)) return refuse(kTeams);

    std::vector<CompetitionKelbo> accumulated = record.kelbo_rows;
    std::vector<CompetitionTeam> teams = record.team_rows;
    // The first round sets the roster: its rows become the running sums and each distinct team
    // gets one entry starting at 0. Later rounds must bring the same team and kelbo pairs, in any
    // order.
    if (record.entries.empty()) {
        accumulated = rows;
        teams.clear();
        for (const auto& row : rows)
            if (std::ranges::find(teams, row.team, &CompetitionTeam::team) == teams.end())
                teams.push_back({row.team, 0});
    } else {
        if (accumulated.size() != rows.size()) return refuse("The competition kelbo roster changed.");
        for (auto& sum : accumulated) {
            const auto same = std::ranges::find_if(
                rows, [&](const CompetitionKelbo& r) { return r.team == sum.team && r.kelbo == sum.kelbo; });
            if (same == rows.end()) return refuse("The competition physical kelbo roster changed.");
            // Added as unsigned so that an overflow wraps instead of being undefined. Health is
            // summed unclamped here, so 30 followed by -5 gives 25, unlike the team check, which
            // counts a negative value as 0.
            sum.health = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum.health) +
                                                   static_cast<std::uint32_t>(same->health));
        }
    }
    // A team's second total counts its kelbo that ended this round dead.
    for (auto& team : teams)
        team.count += static_cast<std::int32_t>(
            std::ranges::count_if(rows, [&](const CompetitionKelbo& r) { return r.team == team.team && r.health <= 0; }));
    // The three members change together from here on, after the last possible refusal. The rows
    // are moved out last because the death count above still reads them.
    record.kelbo_rows = std::move(accumulated);
    record.team_rows = std::move(teams);
    record.entries.push_back({round.session, std::move(rows), {}});
    return {};
}

// Step 6: the outcome of a decided series, or none while it is open.
std::expected<std::optional<tl::DecidedCompetition>, std::string> decided_outcome(const CompetitionShell& shell,
                                                                                  const app::RoundSeries& series,
                                                                                  const CompetitionRecord& record) {
    if (shell.mission) return refuse("Temporary mission teams do not grant ordinary competition credit.");
    const app::SeriesScoring scoring = series.scoring();
    // An unscored series is refused outright, while a scored one without a winner yet returns an
    // empty optional, which is no error and lets the account go on.
    if (scoring.kind == app::SeriesScoring::Kind::Unscored)
        return refuse("This series has no admitted original competition threshold.");
    if (!scoring.winner) return std::nullopt;
    const auto totals = series.observed_damage_totals();
    if (!totals) return refuse("The completed series has no complete accounting aggregate.");
    tl::DecidedCompetition decided{scoring.winner->value, {}};
    for (const CompetitionTeam& team : record.team_rows) {
        std::uint32_t kills = 0;
        // The kill total adds counter 3 over the team's kelbo, taken from the totals of the whole
        // series and not from the latest round. The third value, team.count, is the number of its
        // own dead gathered by add_round.
        for (const auto& kelbo : *totals)
            if (kelbo.team == team.team) kills += static_cast<std::uint32_t>(kelbo.counters[3]);
        decided.teams.push_back({team.team.value, static_cast<std::int32_t>(kills), team.count});
    }
    return decided;
}

// Steps 2 to 6; true when the decided outcome awaits its save.
std::expected<bool, std::string> account(CompetitionShell& shell,
                                         const std::optional<std::vector<desktop::KelboHealthRow>>& health) {
    CompetitionRecord& record = shell.competition;
    if (!health) return refuse("The completed runtime has no per-kelbo health observation.");
    const auto& series = shell.setup.state.series;
    if (!series) return refuse("The accepted round series is unavailable.");
    if (series->rounds.empty()) return refuse("No accepted round supplies competition statistics.");
    // Only the newest round is looked at, so this has to run once for each completed round before
    // the next is appended; the size test further down catches a skipped one.
    const app::CompletedRound& round = series->rounds.back();
    if (!round.damage) return refuse("Competition statistics require the accepted runtime's per-kelbo accounting.");

    std::vector<CompetitionKelbo> rows = competition_rows(*health);
    const auto known = std::ranges::find(record.entries, round.session, &CompetitionEntry::round);
    // A call repeated for the same session adds nothing. Identical rows return whether the series
    // is decided, so a repeat after the decision yields true again and the caller goes on to the
    // save once more; differing rows are refused.
    if (known != record.entries.end()) {
        if (known->health != rows || !known->roster.empty())
            return refuse("The completed round's competition observation changed.");
        return record.decided.has_value();
    }
    // With two rounds recorded the series must hold exactly three. Nothing may be added after a
    // decision, since the outcome has already been fixed from the earlier totals.
    if (series->rounds.size() != record.entries.size() + 1 || record.decided)
        return refuse("Competition rounds are missing, reordered or already decided.");
    if (auto added = add_round(record, round, std::move(rows)); !added) return std::unexpected(added.error());
    auto decided = decided_outcome(shell, *series, record);
    if (!decided) return std::unexpected(std::move(decided.error()));
    if (!*decided) return false;
    record.decided = std::move(**decided);
    record.awaiting_save = true;
    return true;
}

}  // namespace

void reset_competition(CompetitionRecord& record) {
    // The generation outlives the reset, because the next capture uses it when choosing the
    // competition number.
    const std::uint64_t generation = record.generation;
    record = CompetitionRecord{};
    record.generation = generation;
}

bool same_competition_team(std::span<const std::uint8_t, 412> a, std::span<const std::uint8_t, 412> b) {
    // The ends are exclusive, so bytes 0 to 359, 368 to 375 and 384 to 399 decide the match.
    // Differences in 360 to 367, 376 to 383 or 400 to 411 are ignored.
    const auto equal = [&](std::size_t from, std::size_t to) {
        return std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
    };
    // The kills and killed words (376 to 383) are statistics the credit
    // writes too: without them a credited team would stop matching itself.
    return equal(0, 360) && equal(368, 376) && equal(384, 400);
}

// The cursor is moved past a team before it is judged, so after a true result it stands just
// behind the offending team. An empty team list agrees with anything.
bool team_health_disagrees(std::span<const app::TeamValue> teams, std::size_t& cursor,
                           std::span<const CompetitionKelbo> rows) {
    while (cursor < teams.size()) {
        const app::TeamValue& team = teams[cursor++];
        const auto first = std::ranges::find(rows, team.team, &CompetitionKelbo::team);
        if (first == rows.end()) return true;
        std::uint32_t sum = 0;
        // Negative health counts as 0: rows of 40, -5 and 10 must match a team value of 50, not
        // 45.
        for (auto it = first; it != rows.end(); ++it)
            if (it->team == team.team) sum += static_cast<std::uint32_t>(std::max(it->health, 0));
        if (static_cast<std::int32_t>(sum) != team.value) return true;
    }
    return false;
}

bool kelbo_rows_mismatch(std::span<const CompetitionKelbo> rows, std::size_t& cursor,
                         std::span<const PhysicalKelbo> physical, std::size_t& checked) {
    while (cursor < rows.size()) {
        const CompetitionKelbo& row = rows[cursor++];
        // When both counters start at 0, this equals the index of the current row, so the
        // duplicate search covers the rows before it and never the row itself. The cap keeps the
        // range inside rows if checked starts higher.
        const std::size_t earlier = std::min(checked, rows.size());
        ++checked;
        if (row.kelbo < 1 || row.kelbo > 8) return true;
        const auto same = [&](const auto& other) { return other.team == row.team && other.kelbo == row.kelbo; };
        if (std::any_of(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(earlier), same)) return true;
        if (std::ranges::none_of(physical, same)) return true;
    }
    return false;
}

void begin_competition_statistics(CompetitionShell& shell) {
    CompetitionRecord& record = shell.competition;
    // Reset comes before the capture, so a failed start leaves no rounds or pending capture from
    // the previous series behind.
    reset_competition(record);
    auto captured = capture_competition(shell);
    if (!captured) {
        record.status = std::string(kStatusPrefix) + captured.error();
        return;
    }
    record.pending = std::move(*captured);
    // Advances only after a successful capture, which has already used the old value.
    ++record.generation;
}

void account_competition_round(CompetitionShell& shell,
                               const std::optional<std::vector<desktop::KelboHealthRow>>& health) {
    CompetitionRecord& record = shell.competition;
    // Without a capture there is nothing to credit. Returning silently keeps the reason that
    // begin_competition_statistics put in the status.
    if (!record.pending) return;
    auto accounted = account(shell, health);
    if (!accounted) {
        record.status = std::string(kNotSavedPrefix) + accounted.error();
        return;
    }
    if (!*accounted) {
        record.status = std::string(kStatisticsRetained);
        return;
    }
    save_team_statistics(shell);
}

}  // namespace kx::client::results
