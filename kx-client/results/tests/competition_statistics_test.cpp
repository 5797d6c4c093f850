// The competition account of a local series and its save into the team
// library: which series starts credited, how each accepted round is added,
// what a decided series writes, and that every refusal leaves the file and
// the library in memory as they were.
#include "kx/client/results/competition_statistics.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/atomic_file.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_demo.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/client/results/team_statistics_save.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "end_to_end_match.hpp"

namespace kx::client::results {
namespace {

namespace tl = team_library;
using desktop::KelboHealthRow;

// The wording is spelled out here instead of taken from the constants in the header, so a change
// to the text shown to the player fails these tests.
constexpr std::string_view kSaved = "Team competition statistics saved.";
constexpr std::string_view kRetained = "Team statistics are retained until the series has a winner.";

// A file that can't be opened reads as an empty vector, not as an error, so tests that expect the
// file to be gone ask the file system instead.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One kelbo's end of a round: its team slot (0, 1), number, health and kills.
struct Kelbo {
    // An index into the rig's teams, not a team id; finish and health translate it.
    std::size_t team;
    std::uint8_t kelbo;
    std::uint32_t health;
    std::int32_t kills = 0;
};

// The sample folder, written once for every rig: only read here.
std::shared_ptr<const assets::NativeDirectory> sample_folder() {
    // Declared before the folder, so the directory exists when the initialiser below runs and is
    // removed after the folder object is gone.
    static const testkit::TempDir dir;
    // The initialiser runs once, on the first call. A failure is kept as a null pointer for later
    // calls too, which the rig's constructor checks.
    static const std::shared_ptr<const assets::NativeDirectory> folder =
        []() -> std::shared_ptr<const assets::NativeDirectory> {
        const auto root = dir.path() / "Davove2";
        if (!testkit::write_sample_data(root)) return nullptr;
        auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        if (!directory) return nullptr;
        return *directory;
    }();
    return folder;
}

// A shell on the sample's setup whose two selected teams are saved in the
// library file and held in memory, with the statistics switched on.
struct Rig {
    // Members are destroyed in reverse order, so the shell goes before the directory its storage
    // lies in.
    testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    std::vector<app::TeamSlot> teams;
    // The baseline that tests compare the file and the editor with. Neither keep nor a save
    // changes it, so it goes on holding the library from before any credit.
    tl::TeamLibrary library;
    std::filesystem::path file;

    Rig() {
        desktop::ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        file = dir.path() / "storage" / tl::kLibraryFileName;
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        shell->data_directory = sample_folder();
        // The checks in this constructor are EXPECT, because googletest's ASSERT macros return
        // from the function and can't be used in a constructor.
        EXPECT_NE(shell->data_directory, nullptr);
        auto setup = end_to_end::shell_setup_of(*shell->data_directory, shell->shell);
        EXPECT_TRUE(setup) << setup.error();
        teams = shell->shell.state.draft.teams;
        auto& pool = *shell->shell.team_pool;
        // Goes over all records in the pool, not just two, and does so before the import, so
        // library and pool agree on the flag.
        for (std::size_t t = 0; t * formats::kTeamRecordSize < pool.size(); ++t)
            base::store_u32le(pool.data() + t * formats::kTeamRecordSize + tl::kCreditFlagOffset, 1);
        EXPECT_TRUE(library.import(pool));
        keep(library);
    }
    // The library saved and held in memory.
    void keep(const tl::TeamLibrary& l) {
        // Both places must hold the same library, or a start counts it as unsaved. A test that
        // passes an altered library here gets past that check and reaches the later ones.
        dir.write("storage/teams-v1.kxlib", l.encode());
        shell->team_panel.editor = tl::TeamEditor(l);
    }
    const CompetitionRecord& record() const { return shell->competition; }
    void start() {
        // The match has to be started before its account can begin. A failed ASSERT leaves just
        // this helper, not the calling test, which is why tests go on to check the record itself.
        ASSERT_TRUE(shell->shell.start_match(app::StartSummary{7, 20261217, 0}));
        begin_competition_statistics(*shell);
    }
    // The round retained as the driver retains it, then accounted.
    void finish(std::size_t winner, const std::vector<Kelbo>& kelbo, bool account = true) {
        app::MatchEndRecord end;
        // The team totals are summed from the same kelbo rows that are later accounted, so the two
        // observations agree unless a test reports other rows. The first-win rows give 40 and 0.
        std::vector<std::int32_t> totals(teams.size(), 0);
        std::vector<app::KelboRoundDamage> damage;
        for (const Kelbo& k : kelbo) {
            totals[k.team] += static_cast<std::int32_t>(k.health);
            app::KelboRoundDamage d{teams[k.team].team, {}, k.kelbo};
            // Counter 3 is where the account finds a kelbo's kills: the 1 + 1 and 2 + 0 given for
            // team 0 over two rounds come back as 4 in the saved record.
            d.counters[3] = k.kills;
            damage.push_back(d);
        }
        for (std::size_t t = 0; t < teams.size(); ++t) end.health.push_back({teams[t].team, totals[t]});
        end.damage = damage;
        end.rules = app::SeriesRules{0, 0};
        const auto& session = shell->shell.state.session->session;
        ASSERT_TRUE(shell->shell.state.finish_match(session, 100, app::RoundOutcome::won_by(teams[winner].team), end,
                                                    std::nullopt));
        // Set by hand, since no driver runs here to move the shell on from the match.
        shell->shell.page = desktop::ShellPage::Results;
        // With account false the round is in the series but not yet in the competition account. A
        // test can then change the tallies, hold back the save or hand over different rows before
        // accounting it.
        if (account) account_competition_round(*shell, health(kelbo));
    }
    // Builds the observation a finished runtime would hand over. Kills are not part of it; they
    // reach the account through the match end record.
    std::optional<std::vector<KelboHealthRow>> health(const std::vector<Kelbo>& kelbo) const {
        std::vector<KelboHealthRow> rows;
        for (const Kelbo& k : kelbo) rows.push_back({teams[k.team].team, k.health, k.kelbo});
        return rows;
    }
    void next_round() { ASSERT_TRUE(shell->shell.continue_round(false, 0, app::StartSummary{7, 20261217, 0})); }
    std::int32_t word(const tl::TeamLibrary& l, std::size_t team, std::size_t offset) const {
        return tl::record_word(l.teams[team].record, offset);
    }
};

// Team 0 wins with one kelbo left; team 1's two kelbo die.
const std::vector<Kelbo> kFirstWins{{0, 1, 40, 1}, {0, 2, 0, 1}, {1, 1, 0, 0}, {1, 2, 0, 1}};

TEST(CompetitionStart, EachRefusalInItsOrder) {
    const std::string prefix = "Team statistics: ";
    {
        Rig r;
        // The rig is otherwise fit for credit, so the snapshot alone causes the refusal. The
        // blocks below likewise spoil one condition at a time on a fresh rig.
        r.shell->frontend.demo.snapshot = std::make_shared<frontend::DemoSnapshot>();
        r.start();
        EXPECT_EQ(r.record().status, prefix + "Automatic demonstration games do not change saved team statistics.");
        EXPECT_FALSE(r.record().pending);
        r.shell->frontend.demo.snapshot.reset();
    }
    {
        Rig r;
        r.shell->storage = std::unexpected(std::string("none"));
        r.start();
        EXPECT_EQ(r.record().status, prefix + "User storage is unavailable. Teams can be used for this run.");
    }
    const std::string save_first = prefix + "Save your team library before starting to retain competition statistics.";
    {
        Rig r;
        // The editor still holds the library, but without the file it counts as unsaved and gets
        // the same message as an edited one.
        std::filesystem::remove(r.file);
        r.start();
        EXPECT_EQ(r.record().status, save_first);
    }
    {
        // Edited in memory but not saved.
        Rig r;
        tl::TeamLibrary edited = r.library;
        // A changed statistics word is enough to make the library unsaved, although such words are
        // ignored when a selected team is matched to its record.
        tl::set_record_word(edited.teams[0].record, tl::kPlayedOffset, 3);
        r.shell->team_panel.editor = tl::TeamEditor(edited);
        r.start();
        EXPECT_EQ(r.record().status, save_first);
        EXPECT_FALSE(r.record().pending);
    }
    {
        // The second team is not in the library at all.
        Rig r;
        tl::TeamLibrary one = r.library;
        one.teams.pop_back();
        // The shortened library goes to both file and editor, so the unsaved check passes and the
        // missing identity is what refuses the start.
        r.keep(one);
        r.start();
        EXPECT_EQ(r.record().status, prefix +
                                         "A selected team has no saved native library identity. Add and save it "
                                         "before starting to retain statistics.");
    }
    {
        // A copy differing only in its statistics bytes matches too.
        Rig r;
        tl::TeamLibrary twins = r.library;
        tl::TeamRecord copy = twins.teams[0].record;
        // The copy gets 9 wins, 4 killed and 45 points, where the first record keeps its own
        // values. The selected team still matches both, and the start refuses instead of picking
        // one.
        tl::set_record_word(copy, tl::kGamesWonOffset, 9);
        tl::set_record_word(copy, tl::kKilledOffset, 4);
        tl::set_record_word(copy, tl::kPointsOffset, 45);
        ASSERT_TRUE(twins.insert(copy));
        r.keep(twins);
        r.start();
        EXPECT_EQ(r.record().status, prefix +
                                         "The selected team matches multiple saved library identities; statistics "
                                         "were not assigned by name.");
    }
}

TEST(CompetitionStart, ACreditedStartCapturesTheLibraryAndCountsItsGeneration) {
    Rig r;
    r.start();
    ASSERT_TRUE(r.record().pending) << r.record().status;
    EXPECT_EQ(r.record().status, "");
    EXPECT_EQ(r.record().pending->library, r.library);
    ASSERT_EQ(r.record().pending->roster.size(), 2u);
    // The roster ties the team's id in this match to its identity in the library, in the order the
    // teams were selected. The credit can then find its record without relying on a name.
    EXPECT_EQ(r.record().pending->roster[0].team, r.teams[0].team.value);
    EXPECT_EQ(r.record().pending->roster[0].library, r.library.teams[0].identity);
    // The series takes the sequence number the library holds at the start; the number goes up by
    // one when the credit is saved.
    EXPECT_EQ(r.record().pending->competition, r.library.competition_sequence);
    EXPECT_EQ(r.record().generation, 1u);
}

TEST(CompetitionRound, ARoundAddsOnceAndTheDecidingRoundSavesTheCredit) {
    Rig r;
    r.start();
    r.finish(0, kFirstWins);
    EXPECT_EQ(r.record().status, kRetained);
    ASSERT_EQ(r.record().entries.size(), 1u);
    // The number beside the team is its dead so far: one of team 0's two kelbo ended at 0 health,
    // and both of team 1's did.
    EXPECT_EQ(r.record().team_rows, (std::vector<CompetitionTeam>{{r.teams[0].team, 1}, {r.teams[1].team, 2}}));
    // The same round handed again adds nothing.
    account_competition_round(*r.shell, r.health(kFirstWins));
    EXPECT_EQ(r.record().entries.size(), 1u);
    EXPECT_EQ(r.record().status, kRetained);
    // Another observation of the same round is refused.
    auto other = kFirstWins;
    // Health 39 against the 40 already accounted is enough to tell a changed observation from a
    // repeated one.
    other[0].health = 39;
    account_competition_round(*r.shell, r.health(other));
    EXPECT_EQ(r.record().status,
              "Team statistics were not saved: The completed round's competition observation changed.");
    // Neither the retained round nor the refusal has touched the file. The account also survives
    // the refusal, as the next round is still added to it below.
    EXPECT_EQ(read_bytes(r.file), r.library.encode());

    r.next_round();
    // Team 0's second kelbo died in the first round and ends this one with 30 health. Deaths are
    // added up by round, so team 0 stays at 1 while team 1 goes from 2 to 4.
    const std::vector<Kelbo> second{{0, 1, 10, 2}, {0, 2, 30, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}};
    r.finish(0, second);
    EXPECT_EQ(r.record().status, kSaved);
    EXPECT_FALSE(r.record().awaiting_save);
    ASSERT_TRUE(r.record().decided);
    EXPECT_EQ(r.shell->editors.team.notice, "Competition statistics saved with the team library.");

    auto saved = tl::TeamLibrary::decode(read_bytes(r.file));
    ASSERT_TRUE(saved) << saved.error();
    // After the save the editor's working and saved copies both equal the file. If either lagged
    // behind, the next series would be refused as having an unsaved library.
    EXPECT_EQ(*saved, r.shell->team_panel.editor.working());
    EXPECT_EQ(*saved, r.shell->team_panel.editor.saved());
    // One step for the whole series, although two rounds went into it.
    EXPECT_EQ(saved->competition_sequence, r.library.competition_sequence + 1);
    // Winner: 2 + 2 kills over the rounds, 1 kelbo dead; loser: 1 kill, 2 + 2 dead.
    const struct {
        // The difference is kills less killed: 4 - 1 = 3 and 1 - 4 = -3. Points give 15 for a won
        // series or take 10 for a lost one, add 5 a kill and take 3 a death, so the winner has 15
        // + 20 - 3 = 32 and the loser 5 - 10 - 12 = -17. Points can therefore be negative.
        std::size_t team;
        std::size_t offset;
        std::int32_t value;
    } words[] = {
        {0, tl::kPlayedOffset, 1},
        {0, tl::kGamesWonOffset, 1},
        {0, tl::kGamesLostOffset, 0},
        {0, tl::kKillsOffset, 4},
        {0, tl::kKilledOffset, 1},
        {0, tl::kDifferenceOffset, 3},
        {0, tl::kPointsOffset, 15 + 20 - 3},
        {1, tl::kPlayedOffset, 1},
        {1, tl::kGamesWonOffset, 0},
        {1, tl::kGamesLostOffset, 1},
        {1, tl::kKillsOffset, 1},
        {1, tl::kKilledOffset, 4},
        {1, tl::kDifferenceOffset, -3},
        {1, tl::kPointsOffset, 5 - 10 - 12},
    };
    for (const auto& w : words) EXPECT_EQ(r.word(*saved, w.team, w.offset), w.value) << w.team << " @" << w.offset;

    // A later round of a decided series is refused, and a retry writes nothing.
    const auto written = std::filesystem::last_write_time(r.file);
    // The first save has already cleared awaiting_save. The unchanged write time shows that the
    // file was not even rewritten with equal bytes.
    r.shell->save_team_statistics();
    EXPECT_EQ(std::filesystem::last_write_time(r.file), written);
    EXPECT_EQ(r.record().status, kSaved);
}

TEST(CompetitionRound, ASeriesDecidedInItsFirstRoundIsCredited) {
    Rig r;
    r.start();
    // Two wins decide mode 0: the tallies are set as if team 0 had won before.
    r.finish(0, kFirstWins, false);
    // Raised after the round is in the series and before it is accounted, so the account sees a
    // decided series while holding its first round.
    r.shell->shell.state.series->tallies[0].value = 2;
    account_competition_round(*r.shell, r.health(kFirstWins));
    EXPECT_EQ(r.record().status, kSaved);
    auto saved = tl::TeamLibrary::decode(read_bytes(r.file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(r.word(*saved, 0, tl::kGamesWonOffset), 1);
    // The credit comes from the one accounted round, in which both of team 1's kelbo died; the
    // raised tally adds no deaths.
    EXPECT_EQ(r.word(*saved, 1, tl::kKilledOffset), 2);
}

TEST(CompetitionRound, RoundsThatDisagreeAreRefusedAndKeepTheAccount) {
    const std::string prefix = "Team statistics were not saved: ";
    const std::string physical = prefix + "Competition health does not match the accepted physical kelbo rows.";
    const std::string teams = prefix + "Competition per-kelbo health disagrees with the accepted team observation.";
    struct Case {
        const char* name;
        std::vector<Kelbo> reported;  // what the runtime hands over; the series holds kFirstWins
        std::string status;
    };
    // The first four cases name the wrong set of kelbo: a number that did not play, a repeat or a
    // gap. The last names the right ones, but team 0 sums to 41 where the accepted round has 40,
    // so it passes the row check and fails the team check.
    const std::vector<Case> cases{
        {"kelbo 0", {{0, 0, 40}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}}, physical},
        {"kelbo 9", {{0, 9, 40}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}}, physical},
        {"repeated", {{0, 1, 40}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}}, physical},
        {"missing row", {{0, 1, 40}, {0, 2, 0}, {1, 1, 0}}, physical},
        {"health sum", {{0, 1, 41}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}}, teams},
    };
    for (const Case& c : cases) {
        Rig r;
        r.start();
        r.finish(0, kFirstWins, false);
        account_competition_round(*r.shell, r.health(c.reported));
        EXPECT_EQ(r.record().status, c.status) << c.name;
        // A refused first round leaves no partial entry behind.
        EXPECT_TRUE(r.record().entries.empty()) << c.name;
    }
    // A later round whose kelbo are other ones than the first round's.
    const struct {
        // The first roster drops team 0's kelbo 2, so three rows stand against four. The second
        // has four rows again, but with kelbo 3 in place of 2, so a check of the count alone would
        // let it through. The two get different messages.
        std::vector<Kelbo> second;
        std::string status;
    } rosters[] = {
        {{{0, 1, 40, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}}, prefix + "The competition kelbo roster changed."},
        {{{0, 1, 40, 0}, {0, 3, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}},
         prefix + "The competition physical kelbo roster changed."},
    };
    for (const auto& c : rosters) {
        Rig r;
        r.start();
        // Team 1 wins this round and team 0 the next. At one win each the series is still open, so
        // the refusal comes from the roster.
        r.finish(1, {{0, 1, 0}, {0, 2, 0}, {1, 1, 20}, {1, 2, 0}});
        ASSERT_EQ(r.record().status, kRetained);
        // A copy from before the second round, to show that the refused round changed no row.
        const auto before = r.record().kelbo_rows;
        r.next_round();
        r.finish(0, c.second);
        EXPECT_EQ(r.record().status, c.status);
        EXPECT_EQ(r.record().entries.size(), 1u);
        EXPECT_EQ(r.record().kelbo_rows, before);
    }
    {
        Rig r;
        r.start();
        r.finish(0, kFirstWins, false);
        // A missing observation is refused with a message of its own, before any rows are
        // compared.
        account_competition_round(*r.shell, std::nullopt);
        EXPECT_EQ(r.record().status, prefix + "The completed runtime has no per-kelbo health observation.");
        // A round skipped, then the next one: out of order.
        r.next_round();
        // The rows of this round are sound, but the round before it was never accounted. Rounds
        // must be added from the first on without a gap, since a skipped one would leave its kills
        // and deaths out of the credit.
        r.finish(1, {{0, 1, 0}, {0, 2, 0}, {1, 1, 20}, {1, 2, 0}});
        EXPECT_EQ(r.record().status, prefix + "Competition rounds are missing, reordered or already decided.");
    }
}

TEST(CompetitionChecks, HealthSumsAndKelboRows) {
    const app::TeamId a{1}, b{2};
    // 50, -10 and 30 sum to 80: the negative counts as 0.
    const std::vector<CompetitionKelbo> rows{{a, 50, 1}, {b, 5, 1}, {a, -10, 2}, {a, 30, 3}};
    // The cursor moves through the team values and stops just past the last one checked. It ends
    // at 2 both when the two teams agree and when the second one fails, so the returned value, not
    // the cursor, tells the outcome.
    std::size_t cursor = 0;
    EXPECT_FALSE(team_health_disagrees(std::vector<app::TeamValue>{{a, 80}, {b, 5}}, cursor, rows));
    EXPECT_EQ(cursor, 2u);
    cursor = 0;
    EXPECT_TRUE(team_health_disagrees(std::vector<app::TeamValue>{{a, 80}, {b, 6}}, cursor, rows));
    EXPECT_EQ(cursor, 2u);
    cursor = 0;
    // Team 3 has no kelbo rows, so it disagrees even though its value of 0 equals an empty sum.
    // The check stops there with the cursor at 1 and does not reach team a.
    EXPECT_TRUE(team_health_disagrees(std::vector<app::TeamValue>{{app::TeamId{3}, 0}, {a, 80}}, cursor, rows));
    EXPECT_EQ(cursor, 1u);

    const std::vector<PhysicalKelbo> physical{{a, 1}, {b, 1}, {a, 2}, {a, 3}};
    std::size_t at = 0, checked = 0;
    EXPECT_FALSE(kelbo_rows_mismatch(rows, at, physical, checked));
    EXPECT_EQ(checked, 4u);
    // Each row names a kelbo that exists, but the third repeats the first. The count reaches 3, so
    // the failing row is included in it. Health plays no part in this check.
    const std::vector<CompetitionKelbo> twice{{a, 1, 1}, {b, 1, 1}, {a, 1, 1}};
    at = 0, checked = 0;
    EXPECT_TRUE(kelbo_rows_mismatch(twice, at, physical, checked));
    EXPECT_EQ(checked, 3u);
    // Team a has kelbo 1 to 3, so number 4 matches no physical row.
    const std::vector<CompetitionKelbo> stranger{{a, 1, 4}};
    at = 0, checked = 0;
    EXPECT_TRUE(kelbo_rows_mismatch(stranger, at, physical, checked));
}

// A decided series whose save is then refused: the file and the library in
// memory stay as they were, and the same save succeeds once the cause is gone.
struct DecidedRig : Rig {
    // Leaves a decided series with its credit worked out but not written: awaiting_save is set,
    // while file and editor still hold the original library.
    DecidedRig() {
        start();
        finish(0, kFirstWins, false);
        shell->shell.state.series->tallies[0].value = 2;
        // Held back: the save runs when the test calls it.
        shell->team_panel.library_job = tl::TeamLibraryJob::Loading;
        account_competition_round(*shell, health(kFirstWins));
        shell->team_panel.library_job = tl::TeamLibraryJob::None;
    }
    // Tries the save and checks that it changed nothing. The expected file bytes are passed in
    // because another writer may have altered the file, while the working library must still be
    // the rig's own.
    void expect_refused(const std::string& text, const std::vector<std::uint8_t>& file_bytes) {
        shell->save_team_statistics();
        EXPECT_EQ(record().status, "Team statistics were not saved: " + text);
        EXPECT_TRUE(record().awaiting_save);
        EXPECT_EQ(read_bytes(file), file_bytes);
        EXPECT_EQ(shell->team_panel.editor.working(), library);
    }
};

TEST(TeamStatisticsSave, RefusalsLeaveFileAndLibraryAndARetrySucceeds) {
    {
        DecidedRig r;
        EXPECT_EQ(r.record().status,
                  "Team statistics were not saved: Finish the active storage operation, then retry saving team "
                  "statistics.");
        // A save in progress blocks the credit just as the loading job in the constructor did.
        // Once the job is cleared, the same pending credit goes through without the round being
        // accounted again.
        r.shell->team_panel.library_job = tl::TeamLibraryJob::Saving;
        r.expect_refused("Finish the active storage operation, then retry saving team statistics.", r.library.encode());
        r.shell->team_panel.library_job = tl::TeamLibraryJob::None;
        r.shell->save_team_statistics();
        EXPECT_EQ(r.record().status, kSaved);
    }
    {
        DecidedRig r;
        r.shell->storage = std::unexpected(std::string("none"));
        r.expect_refused("User storage is unavailable. Teams can be used for this run.", r.library.encode());
    }
    {
        DecidedRig r;
        std::filesystem::remove(r.file);
        r.shell->save_team_statistics();
        EXPECT_EQ(r.record().status,
                  "Team statistics were not saved: The saved team library is absent. Competition statistics were "
                  "not written.");
        // The credit must not bring back a library that has been removed, so the file's absence is
        // checked directly.
        EXPECT_FALSE(std::filesystem::exists(r.file));
    }
    {
        // Another writer changed the file after the series began.
        DecidedRig r;
        tl::TeamLibrary other = r.library;
        // One changed word in the file is enough. The comparison is with the library captured at
        // the start, and the other writer's bytes have to survive.
        tl::set_record_word(other.teams[1].record, tl::kPlayedOffset, 7);
        r.dir.write("storage/teams-v1.kxlib", other.encode());
        r.expect_refused(
            "The saved team library changed after this series began. Existing teams and statistics are retained.",
            other.encode());
    }
    {
        // Every temporary slot is held by a live writer.
        DecidedRig r;
        // The handles are kept in the vector so that the slots stay taken while the save is tried.
        // With all of them in use the save has nowhere to write its new bytes and gives up before
        // touching the library file.
        std::vector<base::TemporaryFile> held;
        for (int i = 0; i < base::kTemporarySlots; ++i) {
            auto slot = base::create_temporary_file(r.file);
            ASSERT_TRUE(slot);
            held.push_back(std::move(*slot));
        }
        r.expect_refused("Profile temporary slots are occupied; previous save retained.", r.library.encode());
        for (auto& slot : held) std::filesystem::remove(slot.path());
    }
}

TEST(TeamStatisticsSave, TheGuardsInsideTheReplacementSeeAnotherWriter) {
    // The file changed since the baseline was read: removed, or rewritten
    // with other bytes.
    for (const bool removed : {true, false}) {
        Rig r;
        // The test calls the atomic write directly, without the shell's save around it, so the
        // refusal must come from the guards inside the write itself.
        auto store =
            profile_store::ContentStore::make(r.dir.path() / "storage", {}, tl::kLibraryFileName, tl::kLibraryMaxBytes);
        ASSERT_TRUE(store);
        tl::TeamLibrary other = r.library;
        tl::set_record_word(other.teams[0].record, tl::kPlayedOffset, 2);
        const std::vector<std::uint8_t> other_bytes = other.encode();
        // The other writer strikes before the slot's guard.
        if (removed)
            std::filesystem::remove(r.file);
        else
            r.dir.write("storage/teams-v1.kxlib", other_bytes);
        // The last argument is the baseline the file must still equal. In the rewritten case the
        // file already holds the very bytes being written, and the write is refused all the same,
        // because the guard compares with the baseline and not with the new content.
        auto written = write_team_library_atomic(r.file, other_bytes, *store, r.library);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().into_message("slots"), kLibraryChangedDuringSave);
        EXPECT_EQ(std::filesystem::exists(r.file), !removed);
        if (!removed) {
            EXPECT_EQ(read_bytes(r.file), other_bytes);
        }
        // A refused write must also give back its temporary slot; slots left behind would use up
        // the limited number and block later saves.
        for (int i = 0; i < base::kTemporarySlots; ++i)
            EXPECT_FALSE(std::filesystem::exists(base::temporary_slot_path(r.file, i)));
    }
    {
        // Unchanged: the bytes replace the file.
        Rig r;
        auto store =
            profile_store::ContentStore::make(r.dir.path() / "storage", {}, tl::kLibraryFileName, tl::kLibraryMaxBytes);
        ASSERT_TRUE(store);
        tl::TeamLibrary other = r.library;
        tl::set_record_word(other.teams[0].record, tl::kPlayedOffset, 2);
        // Here the file still equals the baseline, so the guards let the replacement through.
        ASSERT_TRUE(write_team_library_atomic(r.file, other.encode(), *store, r.library));
        EXPECT_EQ(read_bytes(r.file), other.encode());
    }
}

TEST(TeamStatisticsSave, AFileAlreadyCreditedIsNotWrittenAgain) {
    DecidedRig r;
    r.shell->save_team_statistics();
    ASSERT_EQ(r.record().status, kSaved);
    const std::vector<std::uint8_t> credited = read_bytes(r.file);
    // As after a crash between the rename and the library in memory: the
    // same decided series saved again from the old library.
    r.shell->team_panel.editor = tl::TeamEditor(r.library);
    // Set again by hand, because the first save cleared it and the retry would otherwise have
    // nothing to do.
    r.shell->competition.awaiting_save = true;
    const auto written = std::filesystem::last_write_time(r.file);
    r.shell->save_team_statistics();
    EXPECT_EQ(r.record().status, kSaved);
    // The file differs from the old library but already holds this series' credit, so it is
    // accepted as saved and not refused as changed by another writer. Adding the credit again
    // would count the series twice.
    EXPECT_EQ(std::filesystem::last_write_time(r.file), written);
    EXPECT_EQ(read_bytes(r.file), credited);
    // The retry still brings memory up to date: the editor takes on the credited library although
    // nothing was written.
    EXPECT_EQ(r.shell->team_panel.editor.working().encode(), credited);
}

}  // namespace
}  // namespace kx::client::results
