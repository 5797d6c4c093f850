// The missions through the shell: entering Missions from idle setup with a
// human team, preparing the chosen mission on the shell's source worker,
// starting it as a local match in mission mode, judging its round and saving
// the progress it earned, with the refusals and stale results on the way.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/action_replay/owner.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the same record on each call, so a test can compare a shell's team with a fresh call. The
// copy has no length check and relies on the record fitting the team's array.
MissionTeam human_team() {
    MissionTeam team;
    const Bytes record = testkit::write_team_record({"Hero", "", {"A", "B", "C", "D", "E", "F", "G", "H"}, 0, 0});
    std::copy(record.begin(), record.end(), team.record.begin());
    return team;
}

// The shell is driven by direct calls, with no page drawn. dir and rig stand before shell because
// its initializer uses them, and so they are also destroyed after it.
struct MissionShell {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell =
        std::make_unique<DesktopShell>(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));

    // The data is written before the folder is opened. The assertion returns from this helper
    // only, so a caller continues after a failure here.
    void with_sample_folder() {
        ASSERT_TRUE(testkit::write_sample_data(dir / "Davove2").has_value());
        shell->data_directory = assets::NativeDirectory::open(dir / "Davove2", assets::kSourceWorkerLimits).value();
    }
    void at_setup() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
    }
    // Runs the hotseat driver until the match preparation has reported.
    void wait_for_match() {
        // hotseat_tick is what takes up a finished preparation, so polling the data jobs alone
        // would not end this wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            hotseat_tick(*shell, ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(shell->match_preparation) << "the match preparation did not report";
    }
    // Polls the shell's data jobs until the worker is idle; a landscape
    // generation under the sanitizers takes a while.
    void wait() {
        // When this deadline passes, the wait returns without a failure, unlike wait_for_match;
        // the caller's next check has to show it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!shell->source_worker.idle() && std::chrono::steady_clock::now() < deadline) {
            shell->poll_data_jobs(ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// Follows one mission through its states: menu loaded, prepared, running, judged, saved. Each step
// needs the state the one before it left, hence the ASSERTs between them.
TEST(Missions, PreparedStartedJudgedAndSavedThroughTheShell) {
    MissionShell m;
    m.with_sample_folder();
    m.at_setup();
    ASSERT_TRUE(m.shell->selected_mission_team(human_team().record));
    EXPECT_EQ(m.shell->shell.page, shell::ShellPage::LocalPlay);
    m.wait();  // the menu: the starter teams, with the handed-over team adopted
    ASSERT_TRUE(m.shell->missions.loaded) << m.shell->mission_notice;
    ASSERT_TRUE(m.shell->missions.human_team);
    // missions.human_team is an index into the menu's teams, so the adopted team is found by that
    // index and compared by its record bytes.
    EXPECT_EQ(m.shell->missions.menu->teams[*m.shell->missions.human_team].record, human_team().record);

    // No page is drawn here, so the choice is written into the state directly, before the request
    // that reads it.
    m.shell->mission_state.selected = 1;
    ASSERT_TRUE(m.shell->request_mission_preparation());
    // The request stays marked as Prepare while the worker is busy, which is why it is checked
    // before the wait.
    EXPECT_EQ(m.shell->requests.mission, MissionRequest::Prepare);
    m.wait();
    ASSERT_TRUE(m.shell->mission_state.prepared) << m.shell->mission_notice;
    EXPECT_EQ(m.shell->mission_notice, "Mission prepared. Start does not alter your saved ordinary setup.");

    // A copy, taken because the start changes the live shell; its page shows that the mission was
    // started from the missions menu.
    const shell::Shell before = m.shell->shell;
    ASSERT_TRUE(m.shell->start_prepared_mission()) << m.shell->mission_notice;
    m.wait_for_match();
    EXPECT_EQ(m.shell->shell.page, shell::ShellPage::Match) << m.shell->mission_notice;
    EXPECT_EQ(before.page, shell::ShellPage::LocalPlay);
    ASSERT_TRUE(m.shell->active_match);
    // The installed runtime is a wrapper, so the local match inside it has to be found before its
    // engine can be read.
    auto* local = local_match_of(m.shell->active_match->runtime.get());
    ASSERT_TRUE(local && local->runtime());
    hotseat_match::preparation::EngineMatchRuntime* engine = &local->runtime()->match();
    // Mission 1 of the sample: two revivo of health 100 against four of 51,
    // the player's team first.
    const auto& setup = engine->start().setup;
    EXPECT_EQ(setup.match_menu_scope, 2);
    EXPECT_EQ(setup.roster.count[0], 2);
    EXPECT_EQ(setup.roster.count[1], 4);
    // The health table is filled beyond the count: team 0 has two revivo, yet entry 7 also reads
    // 100.
    EXPECT_EQ(setup.roster.health[0][7], 100);
    EXPECT_EQ(setup.roster.health[1][0], 51);
    ASSERT_TRUE(engine->audio_roster);
    // One identity for each revivo of both teams: 2 + 4 = 6.
    EXPECT_EQ(engine->audio_roster->identities.size(), 6u);
    ASSERT_TRUE(engine->tick());
    // A mission never takes cheat words, whatever reaches the match.
    EXPECT_FALSE(engine->core().cheats_allowed);
    EXPECT_FALSE(local->cheat_words_accepted());
    // The refusal is returned as a text, and the check after it shows that the word did not reach
    // the engine's pending cheats either.
    EXPECT_EQ(local->action({MatchAction::Kind::CheatWord, 4}),
              std::optional<std::string>("Cheat words work only in local matches outside missions."));
    EXPECT_EQ(engine->core().state.lead.pending_cheats, 0u);

    ASSERT_TRUE(m.shell->mission_state.attempt);
    // Copied, since the round made below has to carry this attempt's session and human team.
    const missions::MissionAttempt attempt = *m.shell->mission_state.attempt;
    EXPECT_EQ(attempt.mission, 1);
    EXPECT_EQ(attempt.bundle, m.shell->mission_state.prepared->identity);

    // The round the series accepted: the player's team won.
    ASSERT_TRUE(m.shell->shell.state.series);
    // A finished round put together by hand instead of played. Its session and setup come from the
    // running attempt and series, so it belongs to this mission.
    app::CompletedRound won;
    won.session = attempt.session;
    won.setup = m.shell->shell.state.series->setup;
    won.outcome = app::RoundOutcome::won_by(app::TeamId{attempt.human_team});
    // Both lists are present but empty, which differs from having no value; the win is judged
    // without any health entries.
    won.health = std::vector<app::TeamValue>{};
    won.outcome_health = std::vector<app::TeamValue>{};
    won.ticks = 1234;
    // The round has to be in the series first, because accept_mission_result takes no argument and
    // judges what the series holds.
    m.shell->shell.state.series->rounds.push_back(won);
    m.shell->accept_mission_result();
    // Accepting the win also starts the save. The waiting update, the notice and the run counter
    // are checked before the wait, since a finished save clears the update and changes the notice.
    ASSERT_TRUE(m.shell->mission_state.pending_update);
    EXPECT_TRUE(m.shell->mission_state.outcome_available);
    EXPECT_EQ(m.shell->mission_notice, "Saving completed mission progress…");
    EXPECT_EQ(m.shell->mission_state.run_counter, 1);
    m.wait();
    EXPECT_FALSE(m.shell->mission_state.pending_update);
    EXPECT_EQ(m.shell->mission_notice, "Mission progress saved.");
    EXPECT_EQ(m.shell->mission_state.progress.unlocked, 1u);
    EXPECT_EQ(m.shell->mission_state.progress.next_mission.number(), 2);
    const auto stored = m.rig.files->files.at(std::string(source::kProgressFileName));
    // The file is decoded and compared as a whole with the progress in memory, so neither can run
    // ahead of the other.
    EXPECT_EQ(source::MissionProgress::decode(stored).value(), m.shell->mission_state.progress);

    m.shell->accept_mission_result();  // the same round again changes nothing
    EXPECT_FALSE(m.shell->mission_state.pending_update);
}

// Goes through the refusals in the order a player could meet them, then feeds the shell a result
// that has come too late.
TEST(Missions, RefusalsAndStaleResults) {
    MissionShell m;
    // The shell has not been brought to setup yet, so Missions cannot be opened.
    EXPECT_EQ(m.shell->open_missions(std::nullopt).error(), "Return to idle Setup before opening Missions.");
    MissionTeam computer = human_team();
    // Changing this one byte of a valid record to 1 is enough for the team to count as not human.
    computer.record[384] = 1;
    EXPECT_EQ(m.shell->selected_mission_team(computer.record).error(), "Missions require the selected human team.");
    const MissionTeam hero = human_team();
    const Bytes record(hero.record.begin(), hero.record.end());
    // The length has to be exact: 411 of the 412 bytes is refused as too short, and 413 bytes
    // below as one byte too many.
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
    // With the selected mission at 0 and no folder set, two checks would fail; the text shows that
    // the folder is checked first.
    EXPECT_EQ(m.shell->request_mission_preparation().error(), "Choose your game-data folder in Settings first.");
    EXPECT_EQ(m.shell->start_prepared_mission().error(), "Prepare the mission first.");

    // A preparation that finishes after the player left for setup is dropped.
    m.shell->requests.mission = MissionRequest::Prepare;
    // The state is set by hand to look like a preparation of mission 1 still running under request
    // 7.
    m.shell->mission_state.requested_mission = 1;
    m.shell->mission_state.request_id = 7;
    m.shell->mission_notice = "kept";
    // Going back to the setup page while the request is open is what makes its result stale.
    ASSERT_TRUE(m.shell->shell.hotseat());
    auto bundle = std::make_shared<missions::MissionBundle>();
    // The bundle carries the expected request number, so it is dropped for the page change and not
    // for a wrong number.
    bundle->request = 7;
    m.shell->apply_inspection(m.ctx,
                              {source::SourcePoll::Kind::Finished,
                               source::JobResult{source::Inspection{source::inspection::MissionPrepared{bundle, 7}}}});
    EXPECT_FALSE(m.shell->mission_state.prepared);
    EXPECT_EQ(m.shell->mission_notice, "kept");
    // The late result still closes the request; otherwise the shell would go on waiting for a
    // preparation that has already reported.
    EXPECT_EQ(m.shell->requests.mission, MissionRequest::Idle);
}

// The run counter grows by one when the next mission in order is won and falls to 0 on a gap.
// Winning mission 45 completes the campaign only if the run led up to it.
TEST(Missions, TheRunOfWinsInMissionOrder) {
    MissionShell m;
    m.shell->shell.state.series = app::RoundSeries{};
    // Plays one win: an attempt and a matching round that share a session and team 5, then the
    // judging. The mission number serves as the session id, so each different mission is a new
    // session.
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
        // The list is replaced, not extended, so the round being judged is the only one in the
        // series.
        m.shell->shell.state.series->rounds = {r};
        m.shell->accept_mission_result();
        // The save that the win started is not needed here. It is cancelled and polled away so
        // that the worker is idle before the next win.
        m.shell->source_worker.cancel();
        m.wait();
        return m.shell->mission_state.run_counter;
    };
    EXPECT_EQ(win(1), 1);
    EXPECT_EQ(win(2), 2);
    EXPECT_EQ(win(3), 3);
    // After 1, 2 and 3 the next in order is 4, so a win of mission 5 breaks the run and the
    // counter goes from 3 to 0.
    EXPECT_EQ(win(5), 0);
    EXPECT_EQ(m.shell->mission_state.final_mission_won, false);
    // Stands for missions 1 to 44 won in a row without playing them. The win of 45 then completes
    // the campaign, and the counter starts again at 0.
    m.shell->mission_state.run_counter = 44;
    EXPECT_EQ(win(45), 0);
    EXPECT_EQ(m.shell->mission_state.campaign_completed, true);
    EXPECT_EQ(m.shell->mission_state.final_mission_won, true);
    // The same mission with a run of only 3: the final mission counts as won, but the campaign
    // does not count as completed.
    m.shell->mission_state.run_counter = 3;
    win(45);
    EXPECT_EQ(m.shell->mission_state.campaign_completed, false);
    EXPECT_EQ(m.shell->mission_state.final_mission_won, true);
}

// The setup inputs a start may replace, compared field by field.
bool same_setup(const shell::Shell& a, const shell::Shell& b) {
    // Of the session only its presence is compared, not its contents, and the round series is left
    // out. A field that a start may newly replace has to be added here, or the checks for an
    // unchanged setup will miss it.
    return a.page == b.page && a.state.draft == b.state.draft &&
           a.state.session.has_value() == b.state.session.has_value() && a.seed_text == b.seed_text &&
           a.option_bytes == b.option_bytes && a.team_pool == b.team_pool && a.team_selectors == b.team_selectors &&
           a.weapon_scheme == b.weapon_scheme;
}
// Two missing copies are equal, and one missing copy differs from a present one. Since the
// presence is compared first, both are known to hold a value when they are dereferenced.
bool same_copy(const std::optional<shell::Shell>& a, const std::optional<shell::Shell>& b) {
    return a.has_value() == b.has_value() && (!a || same_setup(*a, *b));
}

// Mission 1 of the sample prepared through the shell, ready to start.
void prepare_mission_one(MissionShell& m) {
    // The order is fixed: the folder and the setup page come first, then the team, whose menu has
    // to be loaded by the first wait before a mission is selected. The second wait collects the
    // prepared bundle.
    m.with_sample_folder();
    m.at_setup();
    ASSERT_TRUE(m.shell->selected_mission_team(human_team().record));
    m.wait();
    ASSERT_TRUE(m.shell->missions.loaded) << m.shell->mission_notice;
    m.shell->mission_state.selected = 1;
    ASSERT_TRUE(m.shell->request_mission_preparation());
    m.wait();
    ASSERT_TRUE(m.shell->mission_state.prepared) << m.shell->mission_notice;
}

// A mission whose weapon scheme is cut short: the preparation is refused
// with the reader's text, and the Game data page counts the file damaged.
TEST(MissionStart, ADamagedMissionFileIsCountedInTheDataHealth) {
    MissionShell m;
    ASSERT_TRUE(testkit::write_sample_data(m.dir / "Davove2").has_value());
    // Overwrites the good file before the folder is opened, leaving ten zero bytes. The rest of
    // the sample stays intact, so this file is the one that can fail.
    m.dir.write("Davove2/Data/Mission/1/MISSION.WEP", std::vector<std::uint8_t>(10, 0));
    DesktopShell& s = *m.shell;
    s.data_directory = assets::NativeDirectory::open(m.dir / "Davove2", assets::kSourceWorkerLimits).value();
    // Starts from an empty report, so the damaged file found later must come from the preparation.
    s.data_health = source::DataHealth{};
    m.at_setup();
    ASSERT_TRUE(s.selected_mission_team(human_team().record));
    m.wait();
    ASSERT_TRUE(s.missions.loaded) << s.mission_notice;
    s.mission_state.selected = 1;
    // Set as the page's Play does, to show that a refused preparation also takes back the start
    // that was to follow it.
    s.mission_state.start_after_prepare = true;
    ASSERT_TRUE(s.request_mission_preparation());
    m.wait();
    EXPECT_FALSE(s.mission_state.prepared);
    EXPECT_FALSE(s.mission_state.start_after_prepare);
    // The refusal ends the request, which is what allows the second preparation further down.
    EXPECT_EQ(s.requests.mission, MissionRequest::Idle);
    EXPECT_TRUE(s.mission_notice.starts_with("Mission 1 weapons: ")) << s.mission_notice;
    ASSERT_TRUE(s.data_health);
    ASSERT_EQ(s.data_health->damaged_members.size(), 1u);
    EXPECT_EQ(s.data_health->damaged_members[0].file, "Data/Mission/1/MISSION.WEP");
    EXPECT_TRUE(source::data_health::file_is_damaged(*s.data_health, "Data/Mission/1/MISSION.WEP"));
    EXPECT_TRUE(source::data_health::report(*s.data_health).starts_with("Data/Mission/1/MISSION.WEP is damaged ("))
        << source::data_health::report(*s.data_health);

    // A second refusal of the same file counts it once.
    ASSERT_TRUE(s.request_mission_preparation());
    m.wait();
    // Files in the report are told apart by name, so the size stays at 1 after two refusals.
    EXPECT_EQ(s.data_health->damaged_members.size(), 1u);
}

// A mission is one round: its match reports the single-round rule, so the
// series it starts is decided by its first won round and offers no other.
TEST(MissionStart, AMissionIsASingleRound) {
    // Ends a real mission match with a draw, then looks at the series it leaves behind.
    MissionShell m;
    prepare_mission_one(m);
    DesktopShell& s = *m.shell;
    ASSERT_TRUE(s.start_prepared_mission()) << s.mission_notice;
    m.wait_for_match();
    ASSERT_TRUE(s.active_match) << s.mission_notice;
    // 255 is the value reported while the match is undecided; after its end the same call returns
    // 2.
    EXPECT_EQ(s.active_match->runtime->terminal_series_rules(), 255);  // not decided yet
    // One deadline covers both loops below, so getting the draw accepted and leaving the match
    // page together have two minutes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The draw is offered again after each driver pass until the match accepts it, because the
    // match may not take the action right after it is installed.
    while (!s.active_match->runtime->hud_action(hotseat_match::runtime::action::Draw{}) &&
           std::chrono::steady_clock::now() < deadline) {
        hotseat_tick(s, m.ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An accepted draw does not end the match at once; the driver has to run on until it leaves
    // the match page.
    while (s.shell.page == shell::ShellPage::Match && std::chrono::steady_clock::now() < deadline) {
        hotseat_tick(s, m.ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(s.shell.page, shell::ShellPage::Match) << s.setup_notice;
    // The match is still held after its page is left, so its final rules can be read.
    ASSERT_TRUE(s.active_match);
    EXPECT_EQ(s.active_match->runtime->terminal_series_rules(), 2);
    const app::RoundSeries& series = *s.shell.state.series;
    ASSERT_EQ(series.rounds.size(), 1u);
    EXPECT_TRUE(series.rounds[0].outcome.draw);
    EXPECT_EQ(series.mode, 2);
    EXPECT_EQ(series.scoring(), (app::SeriesScoring{app::SeriesScoring::Kind::SingleRound, 0, std::nullopt}));
    ASSERT_TRUE(s.mission_state.last_outcome);
    // A draw is judged as a mission not completed.
    EXPECT_TRUE(std::holds_alternative<missions::MissionNotCompleted>(*s.mission_state.last_outcome));

    // Its one won round would decide it.
    app::RoundSeries won = series;
    // The value is changed in a copy, so the shell's series keeps its draw. With one win for the
    // first team the series has a winner and refuses to continue.
    won.tallies.at(0).value = 1;
    EXPECT_EQ(won.winner(), won.tallies[0].team);
    EXPECT_EQ(won.continuation_allowed().error().kind, app::RoundSeriesError::Kind::SeriesComplete);
}

// Each case breaks the ready state in one way, and several break a later check as well. The text
// returned then tells which check came first, and the comparisons after it show that the refused
// start left nothing behind.
TEST(MissionStart, TheFirstFailingCheckWinsAndARefusalChangesNothing) {
    MissionShell m;
    prepare_mission_one(m);
    DesktopShell& s = *m.shell;
    const std::shared_ptr<const missions::MissionBundle> ready = s.mission_state.prepared;
    // The prepared bundle is shared and const, so a variant is made from a copy and ready stays as
    // it was for the other cases.
    const auto edited = [&](auto edit) {
        auto copy = std::make_shared<missions::MissionBundle>(*ready);
        edit(*copy);
        return std::shared_ptr<const missions::MissionBundle>(copy);
    };
    // The same path opened a second time. The start refuses it as a changed folder, so having the
    // same path is not enough.
    const auto other_folder = assets::NativeDirectory::open(m.dir / "Davove2", assets::kSourceWorkerLimits).value();
    const auto no_landscape = edited([](missions::MissionBundle& b) { b.landscape.reset(); });
    // A setup that cannot be built: no team for the computer side.
    const auto no_pool = edited([](missions::MissionBundle& b) {
        // The landscape is removed too, although that has its own refusal; the case therefore
        // shows that the setup is built before the landscape is checked.
        b.team_pool.clear();
        b.landscape.reset();
    });
    // The expected text is taken from the bundle itself, and the check below makes sure it is not
    // empty and so a real refusal.
    const std::string no_setup = no_pool->prepare_setup_from(s.shell, human_team().record).error();
    ASSERT_FALSE(no_setup.empty());

    // state brings the shell into the failing condition, and text is the exact refusal expected
    // from the start.
    struct Case {
        const char* name;
        std::function<void(DesktopShell&)> state;
        std::string text;
    };
    // The cases stand in the order of the checks. The first one, for example, marks a running save
    // and also removes the prepared mission, and still the save text has to be returned, not the
    // one about preparing.
    const std::vector<Case> cases{
        {"a running save",
         [&](DesktopShell& d) {
             d.requests.mission = MissionRequest::SaveProgress;
             d.mission_state.prepared.reset();
         },
         "Finish saving progress before starting another mission."},
        {"a waiting result",
         [&](DesktopShell& d) {
             d.mission_state.pending_update = missions::ProgressUpdate{};
             d.mission_state.selected = 2;
         },
         "Finish saving progress before starting another mission."},
        {"nothing prepared",
         [&](DesktopShell& d) {
             d.mission_state.prepared.reset();
             d.data_directory = other_folder;
         },
         "Prepare the mission first."},
        {"another mission chosen",
         [&](DesktopShell& d) {
             d.mission_state.selected = 2;
             d.missions.human_team.reset();
         },
         "The mission choice changed. Prepare the selected mission first."},
        {"another folder",
         [&](DesktopShell& d) {
             d.data_directory = other_folder;
             d.missions.human_team.reset();
         },
         "The selected game-data folder changed. Prepare the mission again."},
        {"no folder", [&](DesktopShell& d) { d.data_directory.reset(); },
         "The selected game-data folder changed. Prepare the mission again."},
        {"no human team",
         [&](DesktopShell& d) {
             d.missions.human_team.reset();
             d.mission_state.prepared = no_landscape;
         },
         "Choose a human team first."},
        {"a team the library lacks",
         [&](DesktopShell& d) {
             // 99 lies beyond the teams in the menu, so a team is chosen but cannot be found.
             d.missions.human_team = 99;
             d.mission_state.prepared = no_landscape;
         },
         "Choose a team first."},
        {"no mission setup", [&](DesktopShell& d) { d.mission_state.prepared = no_pool; }, no_setup},
        {"no landscape", [&](DesktopShell& d) { d.mission_state.prepared = no_landscape; },
         "The mission terrain has no complete landscape."},
        {"a match already running", [&](DesktopShell& d) { d.active_match.emplace(nullptr, 1); },
         "Return to setup before starting another match."},
    };
    const MissionState state = s.mission_state;
    const MissionPage page = s.missions;
    const auto folder = s.data_directory;
    const shell::Shell before = s.shell;
    s.mission_notice = "kept";
    // Puts back what the cases change. The shell itself is not among it, because a refused start
    // must leave it alone, which the loop checks each time.
    const auto restore = [&] {
        s.mission_state = state;
        s.missions = page;
        s.data_directory = folder;
        s.requests.mission = MissionRequest::Idle;
        s.active_match.reset();
    };
    for (const Case& c : cases) {
        c.state(s);
        // Taken after the case's change and before the start, so a difference in the kept setup
        // could only come from the start.
        const MissionState changed = s.mission_state;
        auto started = s.start_prepared_mission();
        ASSERT_FALSE(started) << c.name;
        EXPECT_EQ(started.error(), c.text) << c.name;
        EXPECT_TRUE(same_setup(s.shell, before)) << c.name;
        // A refusal is returned to the caller and not written into the notice.
        EXPECT_EQ(s.mission_notice, "kept") << c.name;
        EXPECT_TRUE(same_copy(s.mission_state.setup_snapshot, changed.setup_snapshot)) << c.name;
        EXPECT_FALSE(s.mission_state.attempt) << c.name;
        restore();
    }

    // A second start while the first one's match is prepared.
    s.match_preparation.emplace();
    EXPECT_EQ(s.start_prepared_mission().error(), "Wait for the previous match preparation to finish cancelling.");
    s.match_preparation.reset();

    // Opened with a team, Missions already keeps the setup: a start keeps
    // that copy, closes the old notice and records the attempt.
    ASSERT_TRUE(s.mission_state.setup_snapshot);
    // Copied now, to be compared after the start has put the mission's setup into the shell.
    const shell::Shell opened_from = *s.mission_state.setup_snapshot;
    // The old notice and the generation of 7 are set so that their clearing can be seen; with
    // default values the checks below would pass without it.
    s.mission_state.notice = MissionResultNotice{MissionResultNotice::Kind::Mission, true, 2, false, true};
    s.competition.generation = 7;
    ASSERT_TRUE(s.start_prepared_mission());
    m.wait_for_match();
    EXPECT_EQ(s.competition.generation, 0u);  // missions keep no competition record
    EXPECT_TRUE(same_copy(s.mission_state.setup_snapshot, opened_from));
    EXPECT_EQ(s.mission_state.notice, MissionResultNotice{});
    // The notice still read "kept" before this start; unlike a refusal, a completed start clears
    // it.
    EXPECT_TRUE(s.mission_notice.empty());
    ASSERT_TRUE(s.mission_state.attempt);
    EXPECT_EQ(s.mission_state.attempt->mission, 1);
    EXPECT_EQ(s.shell.page, shell::ShellPage::Match);
    ASSERT_TRUE(s.active_match && s.active_match->app_session);
    // The match and the attempt have to name the same session, since that ties a finished round to
    // its mission.
    EXPECT_EQ(*s.active_match->app_session, s.mission_state.attempt->session.value);
    // Installed like every local match: behind the action-replay wrapper.
    const HotseatRuntime* live = local_match_of(s.active_match->runtime.get());
    ASSERT_NE(live, nullptr);
    // The local match must be a different object from the installed runtime, which shows that
    // something wraps it.
    EXPECT_NE(live, s.active_match->runtime.get());
    const auto* wrapper = dynamic_cast<const action_replay::ActionReplayRuntime*>(s.active_match->runtime.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(wrapper->has_initial_preparation());
    // The seed comes from the mission number, not from the seed typed in the setup.
    EXPECT_EQ(s.shell.state.session->resolved_seed, missions::mission_seed(1));

    // With no copy kept yet, the first start takes the setup as it was.
    (void)s.active_match->runtime->removing(s.active_match->session);
    // restore drops the running match and brings the old mission state back, but leaves the shell
    // on the match page, so the shell is set back separately.
    restore();
    s.shell = before;
    // The restored state holds the copy made when Missions was opened; it is removed so that the
    // start has to make its own.
    s.mission_state.setup_snapshot.reset();
    ASSERT_TRUE(s.start_prepared_mission());
    m.wait_for_match();
    EXPECT_TRUE(same_copy(s.mission_state.setup_snapshot, before));
    EXPECT_FALSE(same_setup(s.shell, before));  // the mission's own setup runs
}

// The engine's runtime builder behind a gate: the world is built only once
// the test opens it, and the builder notes the thread it ran on.
class GatedBuilder final : public hotseat_match::preparation::RuntimeBuilder {
public:
    // Blocks the calling thread until the gate is open, then notes the thread and the call before
    // handing the work to the engine's builder.
    std::expected<std::unique_ptr<hotseat_match::preparation::PreparedRuntime>, std::string> build(
        const hotseat_match::preparation::WorkerInputs& inputs,
        const hotseat_match::preparation::PreparedHotseatStart& start,
        std::shared_ptr<const hotseat_match::preparation::SceneLayers> reusable) override {
        {
            // The lock is given up before the engine builds, so the test can read the count and
            // the thread without waiting for the world.
            std::unique_lock lock(mutex_);
            // The condition is checked again after each wake, so a closed gate holds even after a
            // notification, and an open one lets the call through without waiting.
            opened_.wait(lock, [&] { return open_; });
            thread_ = std::this_thread::get_id();
            // Counted after the gate, so a build that is still held back does not show in builds.
            ++builds_;
        }
        return engine_.build(inputs, start, std::move(reusable));
    }
    // This call and wrap go straight to the engine's builder; the gate affects build alone.
    std::shared_ptr<const hotseat_match::preparation::SceneLayers> scene_layers(
        hotseat_match::preparation::PreparedRuntime& runtime) override {
        return engine_.scene_layers(runtime);
    }
    std::unique_ptr<hotseat_match::preparation::PreparedRuntime> wrap(
        std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime) override {
        return engine_.wrap(std::move(runtime));
    }
    // Closing the gate holds back later builds only; one that has already passed it continues.
    void set_open(bool open) {
        std::lock_guard lock(mutex_);
        open_ = open;
        opened_.notify_all();
    }
    int builds() {
        std::lock_guard lock(mutex_);
        return builds_;
    }
    std::thread::id thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    hotseat_match::runtime::EngineRuntimeBuilder engine_;
    // Guards open_, builds_ and thread_, which the test and the building thread both use. engine_
    // is called without it.
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int builds_ = 0;
    std::thread::id thread_;
};

// One gated builder serves four starts in turn: cancelled, overtaken by another choice, refused by
// the factory, and installed. The first three must leave the shell able to start the same mission
// again.
TEST(MissionStart, TheMatchIsPreparedOnTheWorkerAndInstalledOnceReady) {
    MissionShell m;
    prepare_mission_one(m);
    DesktopShell& s = *m.shell;
    // Shared with the shell, so the test can still work the gate after the shell has taken the
    // builder.
    auto gate = std::make_shared<GatedBuilder>();
    s.runtime_builder = gate;
    const std::shared_ptr<const missions::MissionBundle> ready = s.mission_state.prepared;
    const shell::Shell before = s.shell;
    // What must stay as it was after a start that did not install its match.
    const auto unchanged = [&](const std::string& text, const char* name) {
        EXPECT_FALSE(s.match_preparation) << name;
        EXPECT_FALSE(s.active_match) << name;
        EXPECT_FALSE(s.mission_state.attempt) << name;
        EXPECT_TRUE(same_setup(s.shell, before)) << name;
        // The pointers are compared, so the very bundle prepared at the beginning has to be kept,
        // not an equal one.
        EXPECT_EQ(s.mission_state.prepared, ready) << name;
        EXPECT_EQ(s.mission_notice, text) << name;
        EXPECT_TRUE(s.setup_notice.empty()) << name;
    };

    // Started: the call returns with the world not built, the preparation
    // owned and the missions page where it was.
    s.mission_notice = "kept";
    ASSERT_TRUE(s.start_prepared_mission()) << s.mission_notice;
    // The preparation has to own a job here, unlike an entry made by hand, since its work is still
    // waiting behind the gate.
    ASSERT_TRUE(s.match_preparation && s.match_preparation->job);
    EXPECT_FALSE(s.active_match);
    EXPECT_EQ(s.shell.page, shell::ShellPage::LocalPlay);
    EXPECT_EQ(s.setup_notice, "Preparing the match…");
    EXPECT_EQ(s.mission_notice, "kept");
    // Driver passes during the preparation neither finish nor drop it, and the count of 0 shows
    // that the build is still held at the gate.
    for (int i = 0; i < 3; ++i) hotseat_tick(s, m.ctx);
    EXPECT_TRUE(s.match_preparation);
    EXPECT_EQ(gate->builds(), 0);
    // Cancelled, the prepared world is dropped when the worker reports.
    s.services->cancel_match_preparation(s);
    // Opened after the cancel because the worker may be waiting in build; the preparation stays in
    // place until the worker has reported and the driver has seen it.
    gate->set_open(true);
    m.wait_for_match();
    unchanged("Match preparation cancelled. Previous selections are retained.", "cancelled");

    // The chosen mission changed while its match was prepared.
    gate->set_open(false);
    ASSERT_TRUE(s.start_prepared_mission());
    // Changed while the gate is closed, so the other choice is in force before the preparation can
    // finish.
    s.mission_state.selected = 2;
    gate->set_open(true);
    m.wait_for_match();
    // Put back because a later start would otherwise be refused for a changed mission choice.
    s.mission_state.selected = 1;
    unchanged("Setup or game data changed during preparation. Previous selections are retained.", "changed");

    // The factory's refusal: landscape bytes it cannot read.
    auto unreadable = std::make_shared<missions::MissionBundle>(*ready);
    // Both the bundle and its terrain are copied, so the bytes replaced below do not reach the
    // good bundle, which is needed again.
    auto terrain = std::make_shared<terrain_generation::GeneratedTerrain>(*ready->landscape);
    terrain->lnd = std::make_shared<const std::vector<std::uint8_t>>(16, 0xEE);
    unreadable->landscape = terrain;
    s.mission_state.prepared = unreadable;
    // The start itself succeeds, because a landscape is present; that its bytes cannot be read
    // shows only during the preparation, and the refusal arrives through the notice.
    ASSERT_TRUE(s.start_prepared_mission());
    m.wait_for_match();
    const std::string refused = s.mission_notice;
    // The good bundle goes back before the check, which compares the prepared pointer with it.
    s.mission_state.prepared = ready;
    // The notice is compared with its own copy here, so this call says nothing about the text; the
    // two checks after it do, by asking for one that is neither empty nor the old one.
    unchanged(refused, "unreadable landscape");
    EXPECT_FALSE(refused.empty());
    EXPECT_NE(refused, "kept");

    // Ready: installed by the driver, built off the test's thread.
    s.mission_notice = "kept";
    ASSERT_TRUE(s.start_prepared_mission());
    m.wait_for_match();
    // The gate has been open since the second start, so this build did not wait, and the thread it
    // noted is that of the last build.
    EXPECT_NE(gate->thread(), std::this_thread::get_id());
    EXPECT_EQ(s.shell.page, shell::ShellPage::Match) << s.mission_notice;
    ASSERT_TRUE(s.active_match && s.mission_state.attempt);
    EXPECT_EQ(*s.active_match->app_session, s.mission_state.attempt->session.value);
    EXPECT_TRUE(s.mission_notice.empty());
    EXPECT_TRUE(s.setup_notice.empty());
}

// Calls the save directly with an accepted result set by hand: without a result, without storage,
// with no thread to be had, while another save runs, and after a stop.
TEST(MissionStart, AWonMissionsProgressIsHandedToTheWorkerOrSaysWhyNot) {
    const missions::ProgressUpdate won{source::MissionProgress{}, source::MissionProgress{}, true, 2, 1};
    {
        // No accepted result: nothing happens.
        MissionShell m;
        m.shell->mission_notice = "kept";
        m.shell->start_mission_progress_save();
        EXPECT_EQ(m.shell->mission_notice, "kept");
        EXPECT_EQ(m.shell->requests.mission, MissionRequest::Idle);
    }
    {
        testkit::TempDir dir;
        testing::Rig rig;
        // The environment gets an error in place of a storage path, so the save is refused before
        // any request is marked as running.
        DesktopShell s(std::nullopt,
                       rig.environment(std::unexpected(std::string("no storage")), std::nullopt, std::nullopt));
        s.mission_state.pending_update = won;
        s.start_mission_progress_save();
        EXPECT_EQ(s.mission_notice, "Mission won. Progress was not saved: Mission progress storage is unavailable.");
        EXPECT_EQ(s.requests.mission, MissionRequest::Idle);
    }
    testkit::TempDir dir;
    testing::Rig rig;
    // Jobs run when the test calls run_next, so a save can be held unfinished for as long as the
    // checks need.
    source::worker_testing::ManualSpawner spawner;
    ShellEnvironment env = rig.environment(dir.path(), std::nullopt, std::nullopt);
    env.spawner = spawner.spawner();
    DesktopShell s(std::nullopt, std::move(env));
    ui::Context ctx;
    s.mission_state.pending_update = won;

    *spawner.refuse = "no threads";
    s.start_mission_progress_save();
    EXPECT_EQ(s.mission_notice, "Mission won. Progress was not saved: Could not start data inspection: no threads");
    // Clearing the text lets the spawner start jobs again. The waiting result was not lost, so the
    // next save can use it.
    spawner.refuse->reset();

    s.start_mission_progress_save();
    EXPECT_EQ(s.requests.mission, MissionRequest::SaveProgress);
    EXPECT_EQ(s.mission_notice, "Saving completed mission progress…");
    // A second save while the first runs is the worker's to refuse.
    s.start_mission_progress_save();
    EXPECT_EQ(s.mission_notice,
              "Mission won. Progress was not saved: The previous data operation is still finishing. Wait before "
              "retrying.");

    // Stopped, the save leaves the result waiting and a retry starts it again.
    s.source_worker.cancel();
    // The cancel came before the job ran, so the job ends as stopped; its report reaches the shell
    // with the poll that follows.
    spawner.run_next();
    s.poll_data_jobs(ctx);
    EXPECT_EQ(s.mission_notice, "Progress save stopped. Retry saving or reload to confirm saved progress.");
    // A stopped save keeps the result, and while it waits no other mission can be started, so the
    // win is not lost to a new attempt.
    EXPECT_TRUE(s.mission_state.pending_update);
    EXPECT_EQ(s.start_prepared_mission().error(), "Finish saving progress before starting another mission.");
    // The retry is accepted because the stopped job has been polled away and the worker is free
    // again.
    s.start_mission_progress_save();
    EXPECT_EQ(s.requests.mission, MissionRequest::SaveProgress);
    EXPECT_EQ(s.mission_notice, "Saving completed mission progress…");
}

}  // namespace
}  // namespace kx::client::desktop
