// The missions through the shell: entering Missions from idle setup with a
// human team, preparing the chosen mission on the shell's source worker,
// starting it as a local match in mission mode, judging its round and saving
// the progress it earned, with the refusals and stale results on the way.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/desktop/local_match.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using Bytes = std::vector<std::uint8_t>;

MissionTeam human_team() {
    MissionTeam team;
    const Bytes record = testkit::write_team_record({"Hero", "", {"A", "B", "C", "D", "E", "F", "G", "H"}, 0, 0});
    std::copy(record.begin(), record.end(), team.record.begin());
    return team;
}

struct MissionShell {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell =
        std::make_unique<DesktopShell>(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));

    void with_sample_folder() {
        ASSERT_TRUE(testkit::write_sample_data(dir / "Davove2").has_value());
        shell->data_directory = assets::NativeDirectory::open(dir / "Davove2", assets::kSourceWorkerLimits).value();
    }
    void at_setup() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
    }
    // Polls the shell's data jobs until the worker is idle; a landscape
    // generation under the sanitizers takes a while.
    void wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!shell->source_worker.idle() && std::chrono::steady_clock::now() < deadline) {
            shell->poll_data_jobs(ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST(Missions, PreparedStartedJudgedAndSavedThroughTheShell) {
    MissionShell m;
    m.with_sample_folder();
    m.at_setup();
    ASSERT_TRUE(m.shell->selected_mission_team(human_team().record));
    EXPECT_EQ(m.shell->shell.page, shell::ShellPage::LocalPlay);
    m.wait();  // the menu: the starter teams, with the handed-over team adopted
    ASSERT_TRUE(m.shell->missions.loaded) << m.shell->mission_notice;
    ASSERT_TRUE(m.shell->missions.human_team);
    EXPECT_EQ(m.shell->missions.menu->teams[*m.shell->missions.human_team].record, human_team().record);

    m.shell->mission_state.selected = 1;
    ASSERT_TRUE(m.shell->request_mission_preparation());
    EXPECT_EQ(m.shell->requests.mission, MissionRequest::Prepare);
    m.wait();
    ASSERT_TRUE(m.shell->mission_state.prepared) << m.shell->mission_notice;
    EXPECT_EQ(m.shell->mission_notice, "Mission prepared. Start does not alter your saved ordinary setup.");

    const shell::Shell before = m.shell->shell;
    ASSERT_TRUE(m.shell->start_prepared_mission()) << m.shell->mission_notice;
    EXPECT_EQ(m.shell->shell.page, shell::ShellPage::Match);
    EXPECT_EQ(before.page, shell::ShellPage::LocalPlay);
    ASSERT_TRUE(m.shell->active_match);
    auto* local = local_match_of(m.shell->active_match->runtime.get());
    ASSERT_TRUE(local && local->runtime());
    hotseat_match::preparation::EngineMatchRuntime* engine = &local->runtime()->match();
    // Mission 1 of the sample: two revivo of health 100 against four of 51,
    // the player's team first.
    const auto& setup = engine->start().setup;
    EXPECT_EQ(setup.match_menu_scope, 2);
    EXPECT_EQ(setup.roster.count[0], 2);
    EXPECT_EQ(setup.roster.count[1], 4);
    EXPECT_EQ(setup.roster.health[0][7], 100);
    EXPECT_EQ(setup.roster.health[1][0], 51);
    ASSERT_TRUE(engine->audio_roster);
    EXPECT_EQ(engine->audio_roster->identities.size(), 6u);
    ASSERT_TRUE(engine->tick());
    // A mission never takes cheat words, whatever reaches the match.
    EXPECT_FALSE(engine->core().cheats_allowed);
    EXPECT_FALSE(local->cheat_words_accepted());
    EXPECT_EQ(local->action({MatchAction::Kind::CheatWord, 4}),
              std::optional<std::string>("Cheat words work only in local matches outside missions."));
    EXPECT_EQ(engine->core().state.lead.pending_cheats, 0u);

    ASSERT_TRUE(m.shell->mission_state.attempt);
    const missions::MissionAttempt attempt = *m.shell->mission_state.attempt;
    EXPECT_EQ(attempt.mission, 1);
    EXPECT_EQ(attempt.bundle, m.shell->mission_state.prepared->identity);

    // The round the series accepted: the player's team won.
    ASSERT_TRUE(m.shell->shell.state.series);
    app::CompletedRound won;
    won.session = attempt.session;
    won.setup = m.shell->shell.state.series->setup;
    won.outcome = app::RoundOutcome::won_by(app::TeamId{attempt.human_team});
    won.health = std::vector<app::TeamValue>{};
    won.outcome_health = std::vector<app::TeamValue>{};
    won.ticks = 1234;
    m.shell->shell.state.series->rounds.push_back(won);
    m.shell->accept_mission_result();
    ASSERT_TRUE(m.shell->mission_state.pending_update);
    EXPECT_TRUE(m.shell->mission_state.outcome_available);
    EXPECT_EQ(m.shell->mission_state.save_status, "Saving completed mission progress…");
    EXPECT_EQ(m.shell->mission_state.run_counter, 1);
    m.wait();
    EXPECT_FALSE(m.shell->mission_state.pending_update);
    EXPECT_EQ(m.shell->mission_notice, "Mission progress saved.");
    EXPECT_EQ(m.shell->mission_state.progress.unlocked, 1u);
    EXPECT_EQ(m.shell->mission_state.progress.next_mission.number(), 2);
    const auto stored = m.rig.files->files.at(std::string(source::kProgressFileName));
    EXPECT_EQ(source::MissionProgress::decode(stored).value(), m.shell->mission_state.progress);

    m.shell->accept_mission_result();  // the same round again changes nothing
    EXPECT_FALSE(m.shell->mission_state.pending_update);
}

TEST(Missions, RefusalsAndStaleResults) {
    MissionShell m;
    EXPECT_EQ(m.shell->open_missions(std::nullopt).error(), "Return to idle Setup before opening Missions.");
    MissionTeam computer = human_team();
    computer.record[384] = 1;
    EXPECT_EQ(m.shell->selected_mission_team(computer.record).error(), "Missions require the selected human team.");
    const MissionTeam hero = human_team();
    const Bytes record(hero.record.begin(), hero.record.end());
    EXPECT_EQ(m.shell->selected_mission_team(std::span(record).first(411)).error(),
              "Team record requires 412 bytes; received 411.");
    Bytes longer = record;
    longer.push_back(0);
    EXPECT_EQ(m.shell->selected_mission_team(longer).error(), "Team record has 1 unexplained trailing bytes.");

    m.at_setup();
    ASSERT_TRUE(m.shell->open_missions(std::nullopt));
    m.wait();
    // No folder is told first, even with no valid mission chosen.
    m.shell->mission_state.selected = 0;
    EXPECT_EQ(m.shell->request_mission_preparation().error(), "Choose your game-data folder in Settings first.");
    EXPECT_EQ(m.shell->start_prepared_mission().error(), "Prepare the mission first.");

    // A preparation that finishes after the player left for setup is dropped.
    m.shell->requests.mission = MissionRequest::Prepare;
    m.shell->mission_state.requested_mission = 1;
    m.shell->mission_state.request_id = 7;
    m.shell->mission_notice = "kept";
    ASSERT_TRUE(m.shell->shell.hotseat());
    auto bundle = std::make_shared<missions::MissionBundle>();
    bundle->request = 7;
    m.shell->apply_inspection(m.ctx,
                              {source::SourcePoll::Kind::Finished,
                               source::JobResult{source::Inspection{source::inspection::MissionPrepared{bundle, 7}}}});
    EXPECT_FALSE(m.shell->mission_state.prepared);
    EXPECT_EQ(m.shell->mission_notice, "kept");
    EXPECT_EQ(m.shell->requests.mission, MissionRequest::Idle);
}

TEST(Missions, TheRunOfWinsInMissionOrder) {
    MissionShell m;
    m.shell->shell.state.series = app::RoundSeries{};
    const auto win = [&](std::uint8_t mission) {
        missions::MissionAttempt a;
        a.human_team = 5;
        a.session = app::SessionId{mission};
        a.mission = mission;
        m.shell->mission_state.attempt = a;
        app::CompletedRound r;
        r.session = a.session;
        r.setup.teams = {{std::nullopt, app::TeamId{5}}};
        r.outcome = app::RoundOutcome::won_by(app::TeamId{5});
        r.health = std::vector<app::TeamValue>{};
        r.outcome_health = std::vector<app::TeamValue>{};
        m.shell->shell.state.series->rounds = {r};
        m.shell->accept_mission_result();
        m.shell->source_worker.cancel();
        m.wait();
        return m.shell->mission_state.run_counter;
    };
    EXPECT_EQ(win(1), 1);
    EXPECT_EQ(win(2), 2);
    EXPECT_EQ(win(3), 3);
    EXPECT_EQ(win(5), 0);
    EXPECT_EQ(m.shell->mission_state.final_mission_won, false);
    m.shell->mission_state.run_counter = 44;
    EXPECT_EQ(win(45), 0);
    EXPECT_EQ(m.shell->mission_state.campaign_completed, true);
    EXPECT_EQ(m.shell->mission_state.final_mission_won, true);
    m.shell->mission_state.run_counter = 3;
    win(45);
    EXPECT_EQ(m.shell->mission_state.campaign_completed, false);
    EXPECT_EQ(m.shell->mission_state.final_mission_won, true);
}

}  // namespace
}  // namespace kx::client::desktop
