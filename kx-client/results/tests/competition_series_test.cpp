// A series between two saved library teams played through the shell on the
// sample folder with the match's clock moved by hand: the start captures the
// library, the first round is retained for the account, and the deciding
// round writes the winner's credit into "teams-v1.kxlib".
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "end_to_end_match.hpp"

namespace kx::client::results {
namespace {

namespace tl = team_library;

// Time stands still until advance is called, so a match on this clock moves only as far as the
// test steps it, whatever the real speed of the machine. The counter is atomic, so a read from
// another thread during advance is no data race.
class ManualClock final : public hotseat_match::runtime::MonotonicClock {
public:
    hotseat_match::runtime::Instant now() const override {
        return hotseat_match::runtime::Instant(std::chrono::nanoseconds(ns_.load()));
    }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

struct SeriesShell {
    testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    double time = 0.0;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    SeriesShell() {
        desktop::ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
    }
    // Moves the match's clock and the interface's time by the same step, then runs the shell's
    // logic once inside an interface pass. A step of 0.24 adds 240,000,000 ns to the clock; a step
    // of 0 runs the logic without moving either time.
    void frame(double step) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        time += step;
        ui::RawInput raw;
        raw.time = time;
        ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell->logic(c, window); }, [](ui::Ui&) {});
    }
    // Polls with steps of 0, so preparing a match uses up none of its time. The deadline is on the
    // real steady clock, because the manual one does not move here. Running out of time returns
    // quietly, so callers must assert the state they need afterwards.
    void wait_for_preparation() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Ends when the shell leaves the match page or after 40,000 frames, which is 9,600 seconds of
    // match time. It does not tell which of the two happened, hence the page assertion after each
    // call.
    void play_round() {
        for (int f = 0; f < 40'000 && shell->shell.page == desktop::ShellPage::Match; ++f) frame(0.24);
    }
};

TEST(CompetitionSeries, TheDecidingRoundSavesTheWinnersStatistics) {
    SeriesShell s;
    const auto root = s.dir.path() / "Davove2";
    ASSERT_TRUE(testkit::write_sample_data(root));
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory);
    s.shell->data_directory = *directory;
    auto setup = end_to_end::shell_setup_of(**directory, s.shell->shell);
    ASSERT_TRUE(setup) << setup.error();
    // Both teams keep statistics, and both are saved in the library.
    auto& pool = *s.shell->shell.team_pool;
    // The flag is set in the pool before the import, so the selected teams and their library
    // records carry the same value.
    for (std::size_t t = 0; t < 2; ++t)
        base::store_u32le(pool.data() + t * formats::kTeamRecordSize + tl::kCreditFlagOffset, 1);
    tl::TeamLibrary library;
    ASSERT_TRUE(library.import(pool));
    // File and editor get the same library. A start is refused credit when the two differ.
    s.dir.write("storage/teams-v1.kxlib", library.encode());
    s.shell->team_panel.editor = tl::TeamEditor(library);
    s.shell->match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    // With two victories needed, the first win leaves the series open and its statistics retained;
    // a second win by the same team decides it.
    s.shell->frontend.setup.victories_required = 2;
    // The lambda holds its own shared pointer to the clock and hands out that one clock on each
    // call, so both rounds run on the time that frame advances.
    s.shell->runtime_builder = std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>([clock = s.clock] {
        hotseat_match::runtime::RuntimeServices services;
        services.clock = clock;
        return services;
    });

    ASSERT_TRUE(desktop::request_match_start(*s.shell));
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    ASSERT_TRUE(s.shell->competition.pending) << s.shell->competition.status;

    s.play_round();
    ASSERT_EQ(s.shell->shell.page, desktop::ShellPage::Results) << s.shell->setup_notice;
    // Copied by value, so it stays the first round's outcome once the series has gained another
    // round.
    const app::RoundOutcome first = s.shell->shell.state.series->rounds.back().outcome;
    ASSERT_FALSE(first.draw);
    EXPECT_EQ(s.shell->competition.status, kStatisticsRetained);
    EXPECT_EQ(s.shell->competition.entries.size(), 1u);

    // The next round with the original seed plays the same match again.
    const std::uint64_t session = s.shell->shell.state.session->session.value;
    const menu::ResultsAction next{menu::kNextRound, 0, {session, s.shell->active_match->accepted->ticks}};
    s.ctx.run_ui(
        ui::RawInput{}, [&](const ui::Context& c) { desktop::results_continue_action(*s.shell, c, next); },
        [](ui::Ui&) {});
    s.wait_for_preparation();
    ASSERT_EQ(s.shell->shell.page, desktop::ShellPage::Match) << s.shell->setup_notice;
    s.play_round();
    ASSERT_EQ(s.shell->shell.page, desktop::ShellPage::Results) << s.shell->setup_notice;
    // The replay ends with the same winner, which brings that team to the two victories required.
    ASSERT_EQ(app::series_winner(*s.shell->shell.state.series), first.winner);
    EXPECT_EQ(s.shell->competition.status, kStatisticsSaved);

    std::ifstream in(s.dir.path() / "storage" / tl::kLibraryFileName, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto saved = tl::TeamLibrary::decode(bytes);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, s.shell->team_panel.editor.saved());
    const auto& teams = s.shell->shell.state.draft.teams;
    // The index found in the draft also picks the library record below, so these checks need the
    // draft and the library to list the two teams in the same order.
    const std::size_t winner = teams[0].team == first.winner ? 0 : 1;
    const auto word = [&](std::size_t t, std::size_t offset) {
        return tl::record_word(saved->teams[t].record, offset);
    };
    // Played and won count the series, not its rounds: two rounds were won, yet both words are 1.
    EXPECT_EQ(word(winner, tl::kPlayedOffset), 1);
    EXPECT_EQ(word(winner, tl::kGamesWonOffset), 1);
    EXPECT_EQ(word(1 - winner, tl::kGamesLostOffset), 1);
    EXPECT_EQ(word(1 - winner, tl::kGamesWonOffset), 0);
    // The loser's one kelbo died in both rounds.
    EXPECT_EQ(word(1 - winner, tl::kKilledOffset), 2);
    // The kill counts are left to the match, so the points are worked out from the saved words: 15
    // for the series won, 5 for a kill, less 3 for a kelbo lost. Two kills and no loss would give
    // 25.
    EXPECT_EQ(word(winner, tl::kPointsOffset),
              15 + 5 * word(winner, tl::kKillsOffset) - 3 * word(winner, tl::kKilledOffset));

    // The next series' start reads the credited library as its own. (Back
    // from the results keeps the finished match installed, so the start is
    // asked for directly.)
    s.shell->go_back();
    ASSERT_EQ(s.shell->shell.page, desktop::ShellPage::Setup);
    begin_competition_statistics(*s.shell);
    ASSERT_TRUE(s.shell->competition.pending) << s.shell->competition.status;
    EXPECT_EQ(s.shell->competition.pending->library, *saved);
    // The new series takes the sequence number as the first credit left it, not the one the
    // library had at the beginning.
    EXPECT_EQ(s.shell->competition.pending->competition, saved->competition_sequence);
}

}  // namespace
}  // namespace kx::client::results
