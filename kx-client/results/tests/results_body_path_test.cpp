// The results body on the running path: the hotseat driver ends a scripted
// round on the sample folder's setup with a report and damage rows, and a
// headless pass draws the report page over the shell's series: the summary
// shows the report's totals, "Teams" the ranked team table, and the round
// details list round one's history line.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/round_details.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "end_to_end_match.hpp"
#include "results_frames.hpp"

namespace kx::client::results {
namespace {

using desktop::DesktopShell;
namespace rt = hotseat_match::runtime;

// A runtime whose match ends when the test says so, with the test's report.
class ReportingRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    void logic(const ui::Context&) override {}
    std::shared_ptr<const void> hud() const override { return std::make_shared<const rt::MatchHud>(shown); }
    std::optional<desktop::MatchResult> result() const override { return decided; }
    // Answers at any time, decided or not, so the test has to fill report and damage before it
    // sets decided.
    std::optional<app::RoundReport> terminal_report() const override { return report; }
    std::optional<std::vector<app::KelboRoundDamage>> terminal_statistics() const override { return damage; }

    rt::MatchHud shown;
    std::optional<desktop::MatchResult> decided;
    app::RoundReport report;
    std::vector<app::KelboRoundDamage> damage;
};

// Builds one row of the report. Kills and damage are the parameters that set the teams apart;
// health 20 and 60 seconds are the same for each kelbo.
app::RevivoStatistics scored_kelbo(app::TeamId team, std::string name, std::int32_t kills, std::int32_t damage) {
    app::RawStatistics raw{};
    // Writes a 0 into each entry, so a statistic not set below is present as zero; the test later
    // dereferences entries by index.
    for (auto& v : raw) v = 0;
    raw[app::statistic::kHealth] = 20;
    raw[app::statistic::kKills] = kills;
    raw[app::statistic::kDamage] = damage;
    raw[app::statistic::kSeconds] = 60;
    return {std::move(name), app::Statistics::from_raw(raw), team, 1};
}

// The report goes in through the runtime and must come out again on three surfaces: the summary,
// the team table and the round details. What the page shows is read from the shell's series, not
// from the test's own report.
TEST(ResultsBodyPath, SummaryTeamsAndRoundDetailsOfTheFinishedRound) {
    testkit::TempDir dir;
    desktop::ShellEnvironment env;
    env.storage = dir.mkdir("storage");
    DesktopShell shell(std::nullopt, std::move(env));
    const auto root = dir.path() / "Davove2";
    ASSERT_TRUE(testkit::write_sample_data(root).has_value());
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory.has_value());
    shell.data_directory = *directory;
    auto setup = end_to_end::shell_setup_of(**directory, shell.shell);
    ASSERT_TRUE(setup) << setup.error();
    // One kelbo for each of the two teams, which fits the two report rows built below.
    shell.match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    shell.file_names.scene_terrain = "Data/land.dat";
    shell.terrain.resource_path = "Data/Gfx/Gfx.dir";

    testing::ResultsFrames f;
    const auto tick = [&] {
        f.h.ctx.run_ui(
            ui::RawInput{}, [&](const ui::Context& c) { desktop::hotseat_tick(shell, c); }, [](ui::Ui&) {});
    };
    ASSERT_TRUE(desktop::start_background_preparation(shell, desktop::SeedRequest{}));
    // On a timeout the loop ends quietly, and the check on active_match after it reports the
    // failure with the shell's notice.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (shell.match_preparation && std::chrono::steady_clock::now() < deadline) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(shell.active_match) << shell.setup_notice;

    // Red deals more damage, Blue has the kill: the team order puts Blue first.
    auto scripted = std::make_unique<ReportingRuntime>();
    // Stays usable after the pointer has been moved into the active match, as the object itself
    // does not move.
    ReportingRuntime& runtime = *scripted;
    const auto& teams = shell.shell.state.draft.teams;
    // The names, the bars and the report rows below all index teams 0 and 1, so there must be
    // exactly two.
    ASSERT_EQ(teams.size(), 2u);
    const std::array<std::string, 2> names{"Red", "Blue"};
    for (std::size_t i = 0; i < 2; ++i) runtime.shown.team_bars.push_back({names[i], teams[i].team.value, 20});
    // Ann has 35 damage and no kill, Bob 12 damage and one kill. Ranking by damage would put Red
    // first, so Blue in front shows that the kill counts for more.
    runtime.report.revivo = {scored_kelbo(teams[0].team, "Ann", 0, 35), scored_kelbo(teams[1].team, "Bob", 1, 12)};
    runtime.report.duration = 60;
    // The damage rows are taken from the statistics just built, so the runtime's two terminal
    // answers agree. Reading entries 4 and 5 relies on scored_kelbo having filled them.
    for (const auto& r : runtime.report.revivo)
        runtime.damage.push_back({r.team, {0, *r.statistics[5], 0, *r.statistics[4], 0}, 1});
    shell.active_match->runtime = std::move(scripted);
    // Set last, once report and damage are complete, because the very next tick takes the end of
    // the match.
    runtime.decided = desktop::MatchResult{0, teams[1].team.value, "Blue wins.", 3000};
    tick();
    ASSERT_EQ(shell.shell.page, shell::ShellPage::Results) << shell.setup_notice;
    // A reference into the shell's series; it stays good because this test never starts another
    // round.
    const app::RoundSeries& series = *shell.shell.state.series;
    ASSERT_EQ(series.rounds.size(), 1u);
    ASSERT_TRUE(series.rounds[0].report) << "the round kept its report";

    ResultsContext context;
    for (std::size_t i = 0; i < 2; ++i) context.teams.push_back({names[i], teams[i].team.value, 20});
    context.result = {false, teams[1].team.value, shell.active_match->accepted->ticks};
    context.identity = {shell.shell.state.session->session.value, shell.active_match->accepted->ticks};
    context.series = &series;
    const auto page = [&](std::vector<ui::Event> events) {
        f.frame(
            [&](ui::Ui& ui) {
                // Loaded for each frame but not claimed afterwards: no continuation is pressed
                // here, so nothing has to be handed back.
                ResultsControlRecord record = load_results_control_record(ui.ctx(), context.identity);
                ContinuationRequest request;
                ContinuationInputs in;
                in.control = &record;
                in.seed_text = &shell.shell.seed_text;
                in.request = &request;
                (void)original_report_page(ui, context, nullptr, false, in);
                // Where the status page places the round details.
                if (auto state = stored_report_page_state(ui, context.identity); state && state->details_rect) {
                    // Runs after the page in the same frame, because the page stores the rectangle
                    // while the details are open. The child is confined to that rectangle, so the
                    // panel stays below the page's own heading.
                    ui::UiOptions options;
                    options.max_rect = *state->details_rect;
                    ui::Ui details = ui.new_child(options);
                    round_details_panel(shell.active_match->end_handled, shell, &runtime.shown, details);
                }
            },
            std::move(events));
    };

    // The summary: both teams' totals in the order the report ranks them.
    page({});
    // 60 seconds read as 0:01:00. Round time and game time are equal because the series has only
    // this one round.
    EXPECT_TRUE(f.painted("Round 1:  0:01:00 · Game time:  0:01:00"));
    for (const char* text : {"Red", "Blue", "35", "12"}) EXPECT_TRUE(f.painted(text)) << text;

    // "Teams": the team table as ranked_teams answers.
    const std::vector<app::TeamValue> zero{{teams[0].team, 0}, {teams[1].team, 0}};
    const auto ranked = series.rounds[0].report->ranked_teams(zero);
    ASSERT_TRUE(ranked);
    // The click only stores the new view; the table appears in the plain pass after it.
    page({f.click("Teams")});
    page({});
    for (std::size_t i = 0; i < ranked->size(); ++i) {
        const std::string name = (*ranked)[i].first == teams[0].team ? "Red" : "Blue";
        EXPECT_TRUE(f.shows("Rank " + std::to_string(i + 1) + ": " + name)) << i;
    }
    // The loop above would accept any order as long as table and ranking agree; this line fixes
    // the order itself.
    EXPECT_TRUE(f.shows("Rank 1: Blue"));

    // "Round details": round one's history line.
    page({f.click("Round details")});
    // The details rectangle exists from this pass on, so this is the first one that draws the
    // panel.
    page({});
    // The seed is read from the recorded round, since preparation settled it and the test never
    // chose one.
    EXPECT_TRUE(f.shows("Round 1: Winner: Blue · Seed " + std::to_string(series.rounds[0].resolved_seed)));
    EXPECT_TRUE(f.shows("Completed rounds: 1"));
    EXPECT_TRUE(f.shows("Accumulated rounds: Red; kelbo 1: Health removed from other teams"));
    EXPECT_EQ(shell.shell.state.series->rounds.size(), 1u);  // drawing changed no history
}

}  // namespace
}  // namespace kx::client::results
