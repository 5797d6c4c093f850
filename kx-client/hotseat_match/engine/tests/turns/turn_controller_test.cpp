/*
 * Drives run_turn_controller one call at a time and compares the turn state and the host calls it
 * makes with fixed expectations. A test sets up the match by writing its state words directly or
 * by queueing a request in the journal, then ticks; the controller reads both, changes the state
 * and calls the recording host, whose log, cues and sounds the test reads back. Host, controller
 * and test share one MatchCore and one RequestJournal. The journal lasts for one harness tick, so
 * requests go in before the tick, and a test that reads requests back runs the controller itself.
 * The longest test plays a whole match and compares every recorded line, so a change in the timing
 * of any step shows there first.
 */
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/turns/statistics_lines.hpp"
#include "kx/sim/vectors.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// A host that keeps the few rules the flow depends on (selection, selection
// pause, health acknowledgement, the countdown and the reply) and records
// every call that shows on screen or in sound.
class RecordingHost : public TurnControllerHost {
public:
    // These three pointers own nothing. Harness::begin_tick sets them again after every tick
    // because the journal is replaced each time; a host used without the harness must be bound by
    // hand before each run.
    sim::ActorTable* actors = nullptr;
    MatchState* state = nullptr;
    RequestJournal* journal = nullptr;
    std::vector<std::string> log;
    // Indexed by team - 1, with 0 meaning that the team has no selected kelbo.
    std::array<std::uint32_t, 6> selected{};
    // Retreat in milliseconds by weapon number. A weapon without an entry makes
    // weapon_retreat_time return nullopt, which the controller turns into a failed tick, as the
    // use of weapon 77 below shows.
    std::map<std::uint32_t, std::int32_t> retreat_times{{1, 2000}, {29, 9000}};
    std::int32_t selection_pause_seconds = 1;
    std::array<std::int64_t, 6> damage_received{};
    std::uint32_t special_owed = 0;
    // The whole second of the last countdown call, empty until the first call below 5000 ms in a
    // turn. start_turn empties it, so each turn opens its countdown anew.
    std::optional<std::int32_t> countdown_second;
    std::vector<ControllerCue> cues;
    std::vector<std::pair<std::uint32_t, std::int32_t>> tick_sounds;
    std::vector<std::pair<std::uint32_t, std::int32_t>> kill_captions;

    [[nodiscard]] ControllerResult push_tick_sound(std::uint32_t slot, std::int32_t pitch) override {
        tick_sounds.emplace_back(slot, pitch);
        return {};
    }
    [[nodiscard]] ControllerResult queue_cue(const ControllerCue& cue) override {
        cues.push_back(cue);
        log.push_back(fmt::format("cue {} kind {} team {} volume {}", cue.cue, cue.kind, cue.team, cue.volume));
        return {};
    }
    std::optional<std::int32_t> weapon_retreat_time(std::uint32_t weapon) override {
        const auto it = retreat_times.find(weapon);
        if (it == retreat_times.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::uint32_t> selected_weapon(std::uint32_t) override { return std::nullopt; }
    bool control_work_pending(std::uint32_t) override { return false; }
    bool any_actor_work_pending() override { return false; }
    bool world_objects_idle() override { return true; }
    bool world_object_projectile_busy() override { return false; }
    bool world_bodies_busy() override { return false; }
    // Teams count from 1, so the caller must pass 1 to 6; team 0 would index in front of the
    // array.
    std::uint32_t selected_kelbo(std::uint8_t team) override { return selected[team - 1]; }
    void clear_selected_kelbo(std::uint8_t team) override { selected[team - 1] = 0; }
    [[nodiscard]] ControllerResult clear_team_selection(std::uint8_t team) override {
        log.push_back(fmt::format("clear selection {}", team));
        return {};
    }
    // Ends a selection pause that is still running: the value goes to 0, the end is journalled for
    // the slot and the controller is unblocked. With no pause left only the log line remains, so a
    // retirement shows in the log in both cases. slot / 8 gives the team's index, for example 1
    // for slot 8.
    [[nodiscard]] ControllerResult apply_selection_pause(std::uint32_t slot) override {
        auto& pause = state->turn.selection_pause[slot / 8];
        if (pause.a8 != 0) {
            pause.a8 = 0;
            journal->requests.push_back(JournalRequest{slot, {request_kind::kSelectionPauseEnds, 0, 0, 0}});
            state->turn.controller_blocked = 0;
        }
        log.push_back(fmt::format("retire slot {}", slot));
        return {};
    }
    void settle_remembered_ammunition(std::uint32_t) override {}
    // The statistics calls below succeed without doing anything, so no test that goes through this
    // host exercises the round statistics. The last test calls record_round_statistics_notice
    // directly for that reason.
    [[nodiscard]] ControllerResult drain_actor_requests() override { return {}; }
    [[nodiscard]] ControllerResult refresh_statistics_lines() override { return {}; }
    [[nodiscard]] ControllerResult record_statistics_notice(const sim::Roster&) override { return {}; }
    [[nodiscard]] ControllerResult attribute_statistics() override { return {}; }
    [[nodiscard]] ControllerValue<std::int64_t> received_damage(std::uint8_t team) override {
        return damage_received[team - 1];
    }
    // The position words are stored unsigned but read as signed 16.16 values, so a kelbo left of
    // or above the origin gives negative coordinates.
    [[nodiscard]] ControllerValue<std::pair<std::int32_t, std::int32_t>> actor_event(std::uint32_t slot) override {
        const auto& w = actors->slots[slot].movement.words;
        return std::pair{static_cast<std::int32_t>(w[sim::KelboMovementWords::kX]),
                         static_cast<std::int32_t>(w[sim::KelboMovementWords::kY])};
    }
    // Clears the damage not yet shown of each occupied slot whose binding is present; the health
    // itself was already lowered by the hit. The log line is written even when no slot had damage,
    // so it marks the call and not a change.
    [[nodiscard]] ControllerResult acknowledge_health() override {
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            auto& slot = actors->slots[s];
            if (slot.empty() || (slot.binding_present & 1u) == 0 || slot.binding.damage_total == 0) continue;
            slot.binding.damage_total = 0;
        }
        log.push_back("acknowledge health");
        return {};
    }
    [[nodiscard]] ControllerResult caption_event(std::uint8_t team, std::int32_t count) override {
        kill_captions.emplace_back(team, count);
        log.push_back(fmt::format("kill caption team {} count {}", team, count));
        return {};
    }
    [[nodiscard]] ControllerResult caption_team_elimination(std::uint8_t team) override {
        log.push_back(fmt::format("elimination caption team {}", team));
        return {};
    }
    [[nodiscard]] ControllerResult caption_team(std::uint32_t group, std::uint8_t team, std::uint32_t value) override {
        log.push_back(fmt::format("caption group {} team {} value {}", group, team, value));
        return {};
    }
    [[nodiscard]] ControllerResult actor_refresh(std::uint32_t slot) override {
        log.push_back(fmt::format("refresh slot {}", slot));
        return {};
    }
    [[nodiscard]] ControllerValue<bool> settle_teams(const sim::Roster&) override { return false; }
    [[nodiscard]] ControllerValue<bool> settle_crates(std::uint8_t) override { return false; }
    [[nodiscard]] ControllerResult mark_actors(std::uint32_t) override { return {}; }
    bool actors_need_marks() override { return false; }
    [[nodiscard]] ControllerResult actor_control_pair() override { return {}; }
    std::uint32_t special_crates_owed() override { return special_owed; }
    // Call this only while special_crates_owed is above 0: the count is unsigned, and taking one
    // from 0 would wrap it to a huge number of owed crates.
    [[nodiscard]] ControllerValue<bool> drop_special_crate(std::uint32_t) override {
        --special_owed;
        log.push_back("special crate");
        return true;
    }
    [[nodiscard]] ControllerResult water_rise_step() override { return {}; }
    [[nodiscard]] ControllerValue<bool> round_environment(const RoundEnvironmentFlags&) override { return false; }
    // The first call below 5000 ms gives the team cue 22, and later calls give cue 61 whenever the
    // whole second changes. A clock that goes from 3000 to 2980 moves from second 3 to 2 and
    // sounds; from 2980 to 2960 it stays in second 2 and returns no cue.
    [[nodiscard]] ControllerValue<std::optional<ControllerCue>> controller_countdown(std::uint8_t team,
                                                                                     std::int32_t time_left) override {
        // Returning here leaves countdown_second untouched, so time spent at 5000 ms or more does
        // not use up the opening cue.
        if (team == 0 || time_left >= 5000) return std::optional<ControllerCue>{};
        const std::int32_t second = time_left / 1000;
        std::optional<ControllerCue> cue;
        if (!countdown_second) {
            cue = ControllerCue{ControllerCue::kTeamCue, team, 22, 8, 65536, 65536, 1};
        } else if (*countdown_second != second) {
            // The fifth value rises towards 65536 as time runs out. At 2980 ms the seconds round
            // up to 3, and 3 * 65536 / 20 is 9830, which gives 55706; at 980 ms one second is
            // left, which gives 62260. The division by 1000 has to come first, as it does the
            // rounding.
            cue = ControllerCue{
                ControllerCue::kEnvironmentCue, 0, 61, 8, 65536 - (time_left + 999) / 1000 * 65536 / 20, 65536, 1};
        }
        countdown_second = second;
        return cue;
    }
    [[nodiscard]] ControllerValue<ControllerCue> answer_turn_timeout(std::uint8_t team) override {
        return ControllerCue{ControllerCue::kTeamCue, team, 2, 8, 65536, 65536, 1};
    }
    // Sets what the controller expects after a turn start: the selection, a fresh countdown, the
    // owner of the coming kills and the fade target of the bars. A pause of 1 second is stored as
    // 1000 ms and blocks the controller; at 20 ms a tick it lasts 50 ticks, which is why the
    // golden record starts turn 1 at tick 113 and unblocks it at 163. With a pause of 0 the turn
    // starts unblocked.
    [[nodiscard]] ControllerResult start_turn(std::uint8_t team, std::uint8_t kelbo) override {
        selected[team - 1] = kelbo;
        countdown_second.reset();
        state->controller.kill_owner_team = team;
        state->controller.kill_owner_kelbo = kelbo;
        state->controller.bars.fade_target = 65536;
        if (selection_pause_seconds > 0) {
            journal->requests.push_back(
                JournalRequest{sim::actor_slot(team, kelbo), {request_kind::kSelectionPauseBegins, 0, 0, 0}});
            state->turn.controller_blocked = 1;
            state->turn.selection_pause[team - 1].a8 = selection_pause_seconds * 1000;
        }
        log.push_back(fmt::format("start turn {}.{}", team, kelbo));
        return {};
    }
    bool finish_idle_cpu_turn_task() override { return false; }
    void finish_cpu_turn_task() override {}
};

// A match and the working set the tick would hand to the controller.
struct Harness {
    // The host keeps raw pointers to this core and its journal, so neither may be replaced without
    // calling begin_tick again.
    std::unique_ptr<MatchCore> core;
    RecordingHost host;
    TickContext tick_context;
    std::unique_ptr<RequestJournal> journal;
    std::uint64_t ticks = 0;

    // Each entry of `teams` is the number of kelbos in that team, so {2, 1} fills slots 0, 1 and
    // 8. The rules give a clock of 3 seconds and a retreat of 2, which appear in the turn state as
    // 3000 and 2000 ms. begin_tick comes last because it takes its pointers from the created core.
    explicit Harness(std::initializer_list<std::uint8_t> teams) {
        core = MatchCore::create(testing::make_teams(teams));
        core->state.turn.config.seconds = 3;
        core->state.turn.config.retreat = 2;
        begin_tick();
    }

    sim::ActorTable& actors() { return *core->actors; }
    MatchState& state() { return core->state; }
    sim::PreparedControl& slot(std::size_t s) { return core->actors->slots[s]; }

    // Assigning the new journal destroys the old one together with its requests. The host's
    // pointer has to follow in the same call, or it would dangle.
    void begin_tick() {
        journal = std::make_unique<RequestJournal>(core->common_registry);
        host.actors = core->actors.get();
        host.state = &core->state;
        host.journal = journal.get();
    }

    // Runs the controller on the current journal and opens an empty one afterwards, also when the
    // run failed. What the controller journalled is therefore gone on return; only the state and
    // the host's records outlive the tick.
    [[nodiscard]] ControllerResult tick(bool weapon_used = false) {
        TickWork work{*core, core->controls, *core->actors, core->state, *journal, tick_context};
        TurnControllerContext context{work, host, weapon_used};
        auto result = run_turn_controller(context);
        ++ticks;
        begin_tick();
        return result;
    }

    // Queues the request for the next tick, naming the user by team and kelbo counted from 1: slot
    // 8 becomes team 2 kelbo 1, and slot 1 becomes team 1 kelbo 2.
    void weapon_use(std::uint32_t slot, std::uint32_t weapon) {
        journal->requests.push_back(
            JournalRequest{slot, {request_kind::kWeaponUse, slot / 8 + 1, slot % 8 + 1, weapon}});
    }

    // A hit that leaves the health at `health`; the bars show it only once acknowledged.
    void hit(std::size_t s, std::int32_t health) {
        // The damage is the difference to the old health, so it must be taken before the health is
        // overwritten. A second hit before the acknowledgement replaces the pending damage instead
        // of adding to it.
        auto& b = slot(s).binding;
        b.damage_total = static_cast<std::uint32_t>(static_cast<std::int32_t>(b.health) - health);
        b.health = static_cast<std::uint32_t>(health);
    }
};

TEST(TurnController, SelectionPauseCountdownAnnouncesTheLastSeconds) {
    Harness h({1, 1});
    // A turn started by the host would otherwise write its own 1000 ms into the value this test
    // watches.
    h.host.selection_pause_seconds = 0;
    auto& turn = h.state().turn;
    turn.previous_kelbo[0] = 1;
    // Each tick takes 20 ms off. The first one leaves exactly 3000 and stays silent; the second
    // leaves 2980 and gives the first sound. The next ones follow at 1980, at 980 and at the end
    // itself, each with a higher pitch.
    turn.selection_pause[0] = {3020, 3020};
    turn.controller_blocked = 1;
    std::map<std::int32_t, std::int32_t> sounds_at;  // value after the tick -> pitch
    while (turn.selection_pause[0].a8 != 0) {
        const std::int32_t before = h.host.tick_sounds.size();
        ASSERT_TRUE(h.tick());
        if (static_cast<std::int32_t>(h.host.tick_sounds.size()) > before) {
            EXPECT_EQ(h.host.tick_sounds.back().first, 0u);
            sounds_at[turn.selection_pause[0].a8 == 0 ? 0 : turn.selection_pause[0].a8] =
                h.host.tick_sounds.back().second;
        }
        // The block has to hold for the whole pause and may fall only in the tick that brings the
        // value to 0.
        if (turn.selection_pause[0].a8 != 0) {
            EXPECT_EQ(turn.controller_blocked, 1);
        }
    }
    EXPECT_EQ(sounds_at,
              (std::map<std::int32_t, std::int32_t>{{2980, 70451}, {1980, 73182}, {980, 75913}, {0, 78643}}));
    EXPECT_EQ(turn.controller_blocked, 0);
    EXPECT_EQ(turn.selection_pause[0].ac, 20) << "the last value before the end";
}

TEST(TurnController, SelectionPauseEndIsJournalled) {
    Harness h({1, 1});
    auto& turn = h.state().turn;
    turn.previous_kelbo[1] = 1;
    turn.selection_pause[1] = {20, 20};
    // Built by hand because Harness::tick would replace the journal before the request could be
    // read. With 20 ms left, a single run ends the pause, and the owner is slot 8 for team 2's
    // kelbo 1.
    TickWork work{*h.core, h.core->controls, h.actors(), h.state(), *h.journal, h.tick_context};
    TurnControllerContext context{work, h.host, false};
    ASSERT_TRUE(run_turn_controller(context));
    ASSERT_FALSE(h.journal->requests.empty());
    EXPECT_EQ(h.journal->requests.back().owner, 8u);
    EXPECT_EQ(h.journal->requests.back().payload[0], request_kind::kSelectionPauseEnds);
}

// previous_kelbo[0] is left unset, so the running pause names no slot that could own its sounds or
// its end, and the tick fails instead of choosing one.
TEST(TurnController, SelectionPauseRefusesAnUnsetKelbo) {
    Harness h({1, 1});
    h.state().turn.selection_pause[0].a8 = 1000;
    EXPECT_EQ(h.tick().error(), "movement session: invalid selection pause retained team88");
}

// Each tick adds 524 to the velocity and then moves the bar. Here 348 becomes 872 and 65436 + 872
// passes the floor at 65536, so the position is clamped and the velocity turns to -872 * 3 / 4 =
// -654. An impact this weak also ends the drop and puts 0 in place of the team. The cue's volume
// is four times the impact velocity, 3488.
TEST(TurnController, BarDropReboundsAndRemovesTheBar) {
    Harness h({1, 1});
    auto& bars = h.state().controller.bars;
    bars.drop_state = 2;
    bars.drop_index = 1;
    bars.drop_position = 65536 - 100;
    bars.drop_velocity = 872 - 524;
    ASSERT_TRUE(h.tick());
    EXPECT_EQ(bars.drop_velocity, -654);
    EXPECT_EQ(bars.drop_position, 65536);
    EXPECT_EQ(bars.drop_state, 0);
    EXPECT_EQ(h.state().root_hud.teams, (std::vector<std::uint32_t>{1, 0}));
    ASSERT_FALSE(h.host.cues.empty());
    EXPECT_EQ(h.host.cues.front(), (ControllerCue{ControllerCue::kEnvironmentCue, 0, 86, 8, 65536, 4 * 872, 1}));

    // A faster impact rebounds and keeps the bar.
    bars = TeamBars{};
    // 1476 + 524 gives an impact of 2000 and a rebound of -1500, and the drop goes on. The limit
    // lies only just above 872: in the golden record an impact of 875, volume 3500, still bounces
    // once more.
    bars.drop_state = 2;
    bars.drop_index = 0;
    bars.drop_position = 65000;
    bars.drop_velocity = 2000 - 524;
    ASSERT_TRUE(h.tick());
    EXPECT_EQ(bars.drop_velocity, -1500);
    EXPECT_EQ(bars.drop_state, 2);
    EXPECT_EQ(h.state().root_hud.teams[0], 1u);
}

TEST(TurnController, BarsApproachTheirTargetsAndNeedAHealthDenominator) {
    Harness h({2, 1});
    ASSERT_TRUE(h.tick());
    // A bar moves by at most 655 a tick, about a hundredth of its full length of 65536. Full
    // length takes 101 ticks, the last one a short step, so the 200 ticks below are enough. Team 2
    // has half the kelbos of team 1 and settles at 32768.
    EXPECT_EQ(h.state().controller.bars.displayed[0], 655);
    EXPECT_EQ(h.state().controller.bars.displayed[1], 655);
    EXPECT_EQ(h.state().controller.hud.timer, 12);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.tick());
    EXPECT_EQ(h.state().controller.bars.displayed[0], 65536);
    EXPECT_EQ(h.state().controller.bars.displayed[1], 32768);

    Harness dead({1, 1});
    dead.hit(0, 0);
    dead.hit(8, 0);
    // Clearing the pending damage makes both hits count as acknowledged, which leaves each team at
    // zero health. With the maximum at 0 too, there is nothing to divide by and the tick must
    // fail.
    dead.slot(0).binding.damage_total = 0;
    dead.slot(8).binding.damage_total = 0;
    dead.state().environment.health_bars.maximum = 0;
    EXPECT_EQ(dead.tick().error(), "Environmental team bars have an invalid signed health denominator.");
}

TEST(TurnController, KillCountsAreCappedAndNegativeOnesRefused) {
    Harness h({1, 1});
    auto& cs = h.state().controller;
    // The counts are indexed by slot, so the owner team 2 kelbo 1 reads kill_counts[8]. Its 20
    // kills are announced as 15, and the count is then set to 0 so that they are not announced
    // again.
    cs.kill_owner_team = 2;
    cs.kill_owner_kelbo = 1;
    cs.kill_counts[8] = 20;
    // No turn is started here that would set the fade target, so both fade values are set to the
    // end of the fade by hand.
    cs.bars.fade_current = cs.bars.fade_target = 65536;
    h.state().turn.phase = sim::turn_phase::kTurnOver;
    h.state().turn.previous_team = 1;
    for (int i = 0; i < 120 && h.host.kill_captions.empty(); ++i) ASSERT_TRUE(h.tick());
    EXPECT_EQ(h.host.kill_captions, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{2, 15}}));
    EXPECT_EQ(cs.kill_counts[8], 0);

    cs.kill_counts[8] = -1;
    // With the timer at 0 the very next tick reaches the caption step, where the loop above may
    // need up to 120. The two owner errors further down show that team and kelbo are checked
    // before a count is looked up through them.
    cs.hud.timer = 0;
    EXPECT_EQ(h.tick().error(), "The wrapped kill-caption count reaches an undefined native table index.");
    cs.kill_owner_team = 3;
    cs.hud.timer = 0;
    EXPECT_EQ(h.tick().error(), "The kill-caption owner has no configured team.");
    cs.kill_owner_team = 2;
    cs.kill_owner_kelbo = 9;
    cs.hud.timer = 0;
    EXPECT_EQ(h.tick().error(), "The kill-caption owner has no configured kelbo.");
}

TEST(TurnController, WeaponUseArmsTheRetreat) {
    Harness h({1, 1});
    h.host.selection_pause_seconds = 0;
    for (int i = 0; i < 300 && h.state().turn.phase != sim::turn_phase::kActive; ++i) ASSERT_TRUE(h.tick());
    ASSERT_EQ(h.state().turn.active(), (sim::TurnOwner{1, 1}));
    // The weapon's own 500 ms is shorter than the 2 seconds of the rules, so the longer one must
    // win.
    h.host.retreat_times[1] = 500;
    h.weapon_use(0, 1);
    ASSERT_TRUE(h.tick());
    EXPECT_EQ(h.state().turn.phase, sim::turn_phase::kRetreat);
    EXPECT_EQ(h.state().turn.retreat, 2000) << "raised to the rules' retreat for the living active kelbo";
    EXPECT_EQ(h.host.log.back(), "refresh slot 0");

    h.weapon_use(0, 77);
    EXPECT_EQ(h.tick().error(), "The actual425 descriptor is absent from this prepared match.");
}

TEST(TurnController, WinWithAndWithoutDamageReceived) {
    for (const std::int64_t damage : {0, 30}) {
        Harness h({1, 1});
        h.host.selection_pause_seconds = 0;
        h.host.damage_received[0] = damage;
        auto& turn = h.state().turn;
        turn.phase = sim::turn_phase::kTurnOver;
        turn.previous_team = 2;
        // A slot counts as empty through the word in its first message, so a test that removes a
        // kelbo resets the control and then sets that word. The two lines belong together.
        h.slot(8) = sim::PreparedControl{};
        h.slot(8).messages[0].present = sim::kEmptySlotWord;
        for (int i = 0; i < 300 && !turn.outcome; ++i) ASSERT_TRUE(h.tick());
        ASSERT_EQ(turn.outcome, (sim::TurnOutcome{false, 1}));
        // The loop stops in the tick that sets the outcome, so the winner's cue is still the last
        // one. Only the cue depends on the damage received; the caption keeps value 17 in both
        // cases.
        EXPECT_EQ(h.host.cues.back(),
                  (ControllerCue{ControllerCue::kTeamCue, 1, damage == 0 ? 17u : 51u, 8, 65536, 65536, 1}));
        EXPECT_NE(std::find(h.host.log.begin(), h.host.log.end(), "caption group 1 team 1 value 17"), h.host.log.end());
    }
}

// With one team alive the settlement would go on to decide the match. The tick that retires the
// owner returns before that: the owner is cleared, but the phase, the revision and the missing
// outcome stay as they were.
TEST(TurnController, RetirementEndsTheTurnWithoutTheMachine) {
    Harness h({1, 1});
    auto& turn = h.state().turn;
    turn.phase = sim::turn_phase::kTurnOver;
    turn.set_active(sim::TurnOwner{1, 1});
    turn.previous_team = 1;
    turn.previous_kelbo[0] = 1;
    turn.retirement_ready = 1;
    turn.controls_ended = 1;
    h.host.selected[0] = 1;
    // Team 2 is gone; only one team is alive.
    h.slot(8).binding.health = 0;
    const auto revision = turn.revision;
    ASSERT_TRUE(h.tick());
    EXPECT_EQ(turn.active(), std::nullopt);
    EXPECT_EQ(turn.phase, sim::turn_phase::kTurnOver);
    EXPECT_EQ(turn.retirement_ready, 0);
    EXPECT_FALSE(turn.outcome) << "the machine did not step in that call";
    EXPECT_EQ(turn.revision, revision);
    EXPECT_EQ(h.host.log.front(), "retire slot 0");
}

// The settlement hands the leftmost dead kelbo to the actor step as its
// pending death and holds the turns while it dies; the death lasts until the
// kelbo has left its slot, and a death sequence of another kelbo holds them
// as well.
TEST(TurnController, TheDyingKelboIsTheActorStepsPendingDeathUntilItsSlotIsEmpty) {
    using W = sim::KelboMovementWords;
    Harness h({2, 2});
    auto& turn = h.state().turn;
    auto& cs = h.state().controller;
    auto& records = h.state().actor_steps;
    turn.phase = sim::turn_phase::kTurnOver;
    turn.previous_team = 1;
    turn.previous_kelbo[0] = 1;
    // Slot 9 stands at x 200 and slot 1 at x 300, so the choice by position picks slot 9, although
    // slot 1 comes first in slot order.
    for (const auto& [s, x] : {std::pair{1, 300}, std::pair{9, 200}}) {
        h.slot(s).binding.health = 0;
        h.slot(s).movement.words[W::kX] = static_cast<std::uint32_t>(x << 16);
    }
    const auto revision = turn.revision;
    ASSERT_TRUE(h.tick());
    ASSERT_EQ(cs.dying_slot, std::optional<std::uint8_t>(9));
    EXPECT_EQ(records.pending_death, (ActorStepRecords::SlotMark{true, 9}));

    // The actor step starts the death: still the one being shown.
    records.pending_death = {};
    records.animation_owner = {true, 9};
    h.slot(9).movement.words[W::kMode] = 129;
    for (int t = 0; t < 3; ++t) ASSERT_TRUE(h.tick());
    EXPECT_EQ(cs.dying_slot, std::optional<std::uint8_t>(9));
    EXPECT_FALSE(cs.other_death);
    // An unchanged revision means that no turn started, which is how this test sees that the turns
    // are held.
    EXPECT_EQ(turn.revision, revision);

    // Its grave takes the slot: the next dead kelbo dies next.
    h.slot(9) = sim::PreparedControl{};
    h.slot(9).messages[0].present = sim::kEmptySlotWord;
    records.forget_death(9);
    EXPECT_EQ(records, ActorStepRecords{});
    ASSERT_TRUE(h.tick());
    EXPECT_EQ(cs.dying_slot, std::optional<std::uint8_t>(1));
    EXPECT_EQ(records.pending_death, (ActorStepRecords::SlotMark{true, 1}));

    // A death sequence of a kelbo the settlement did not choose is another
    // death; it holds the turns until that kelbo too has left its slot.
    h.slot(1) = sim::PreparedControl{};
    h.slot(1).messages[0].present = sim::kEmptySlotWord;
    records = {};
    records.animation_owner = {true, 8};
    ASSERT_TRUE(h.tick());
    EXPECT_FALSE(cs.dying_slot);
    EXPECT_TRUE(cs.other_death);
    EXPECT_EQ(turn.revision, revision);
    // animation_owner still names slot 8 here, so it is the empty slot alone that ends the hold.
    h.slot(8) = sim::PreparedControl{};
    h.slot(8).messages[0].present = sim::kEmptySlotWord;
    ASSERT_TRUE(h.tick());
    EXPECT_FALSE(cs.other_death);
}

TEST(TurnController, SettlementHelpers) {
    const std::array<std::int32_t, 6> totals{50, 80, 0, 10, 0, 0};
    const std::vector<std::uint32_t> teams{1, 2, 3, 4};
    TeamBars bars;
    // The scan looks for neighbours where the left team has less health: 50 before 80 gives index
    // 0. The pair 0 and 10 at index 2 is out of order too, but the first one found is taken.
    settlement_scan_team_pairs(bars, teams, totals);
    EXPECT_EQ(bars.swap_index, 0);
    EXPECT_TRUE(settlement_has_unmarked_team(teams, totals));
    // Team 3 is the only listed team with a total of 0, so its bar starts to drop. The second call
    // finds drop_state already set and refuses.
    const auto cleared = settlement_clear_unmarked(bars, teams, totals);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->index, 2);
    EXPECT_EQ(cleared->team, 3u);
    EXPECT_EQ(bars.drop_state, 1);
    EXPECT_FALSE(settlement_clear_unmarked(bars, teams, totals)) << "one drop at a time";
    // A 0 in the list is a bar already removed. It must not count as a team still to be cleared,
    // or the settlement would find work for ever.
    const std::vector<std::uint32_t> removed{1, 2, 0, 4};
    EXPECT_FALSE(settlement_has_unmarked_team(removed, totals));

    sim::Roster roster;
    roster.entries[0] = {0, 0, 30, 0, 1, 1, 1, sim::occupancy::kOccupied};
    roster.entries[1] = {0, 0, -5, 0, 1, 1, 2, sim::occupancy::kOccupied};
    roster.entries[8] = {0, 0, 40, 0, 1, 2, 1, sim::occupancy::kOccupied};
    // Health is summed without clamping, so 30 and -5 give 25. The flag set for team 2 keeps its
    // total at 0 in spite of its 40 health.
    EXPECT_EQ(team_health_totals({0, 1, 0, 0, 0, 0}, roster), (std::array<std::int32_t, 6>{25, 0, 0, 0, 0, 0}));
}

TEST(TurnController, TeamBarViewDuringASwapAndADrop) {
    auto core = MatchCore::create(testing::make_teams({1, 1, 1}));
    auto& bars = core->state.controller.bars;
    // Three bars rest at -3, -2 and -1 rows of 65536. Halfway through the swap, bars 1 and 2 have
    // each moved half a row and share the height -98304, so the wave pushes them to opposite sides
    // to pass each other.
    bars.swap_index = 1;
    bars.swap_progress = 32768;
    auto view = team_bar_view(*core);
    const std::int32_t wave = sim::phase_vector(16384).first;
    EXPECT_EQ(view.items, (std::vector<TeamBarItem>{
                              {1, 0, -3 * 65536}, {2, -wave, -2 * 65536 + 32768}, {3, wave, -1 * 65536 - 32768}}));
    bars.swap_index = -1;
    bars.drop_state = 1;
    bars.drop_position = 1000;
    bars.drop_index = 1;
    // Removed teams take up no row: with two teams left the rows start at -2. The drop position of
    // 1000 is added to the bar at drop_index only.
    core->state.root_hud.teams = {1, 2, 0};
    view = team_bar_view(*core);
    EXPECT_EQ(view.items, (std::vector<TeamBarItem>{{1, 0, -2 * 65536}, {2, 0, -65536 + 1000}}));
    EXPECT_EQ(view.wind_class, 1);
}

TEST(TurnController, LostActiveKelboEndsTheTurn) {
    for (const bool removed : {true, false}) {
        Harness h({2, 1});
        h.host.selection_pause_seconds = 0;
        auto& turn = h.state().turn;
        for (int i = 0; i < 300 && turn.phase != sim::turn_phase::kActive; ++i) ASSERT_TRUE(h.tick());
        ASSERT_EQ(turn.active(), (sim::TurnOwner{1, 1}));
        if (removed) {
            h.slot(0) = sim::PreparedControl{};
            h.slot(0).messages[0].present = sim::kEmptySlotWord;
        } else {
            h.slot(0).movement.words[sim::KelboMovementWords::kMode] = 131;  // drowning
        }
        // The wait for the active phase may already have logged calls; clearing the log makes the
        // search below see this one tick.
        h.host.log.clear();
        ASSERT_TRUE(h.tick());
        EXPECT_EQ(turn.phase, sim::turn_phase::kTurnOver);
        // A retired owner is cleared; the owner of a removed kelbo stays recorded until the next turn.
        EXPECT_EQ(turn.active(), removed ? std::optional(sim::TurnOwner{1, 1}) : std::nullopt);
        EXPECT_EQ(h.host.selected[0], 0u);
        EXPECT_TRUE(h.state().controller.hud.turn_changed);
        // A removed kelbo has nothing to retire; a drowning one is retired first.
        const bool retired = std::find(h.host.log.begin(), h.host.log.end(), "retire slot 0") != h.host.log.end();
        EXPECT_EQ(retired, !removed);
    }
}

TEST(TurnController, WeaponUsedFlagFallsBackToTheSelectedWeapon) {
    struct SelectingHost : RecordingHost {
        std::optional<std::uint32_t> selected_weapon(std::uint32_t) override { return 1; }
    };
    Harness h({1, 1});
    SelectingHost host;
    host.selection_pause_seconds = 0;
    auto& turn = h.state().turn;
    // Repeats Harness::tick for the local host. begin_tick binds h.host and replaces the journal,
    // so this host's pointers must be set before every run.
    auto run = [&](bool weapon_used) {
        host.actors = h.core->actors.get();
        host.state = &h.core->state;
        host.journal = h.journal.get();
        TickWork work{*h.core, h.core->controls, h.actors(), h.state(), *h.journal, h.tick_context};
        TurnControllerContext context{work, host, weapon_used};
        auto r = run_turn_controller(context);
        h.begin_tick();
        return r;
    };
    for (int i = 0; i < 300 && turn.phase != sim::turn_phase::kActive; ++i) ASSERT_TRUE(run(false));
    ASSERT_EQ(turn.phase, sim::turn_phase::kActive);
    // No weapon use is journalled here. The flag alone must start the retreat, with the weapon
    // taken from the host's selected_weapon, which in the plain recording host returns nothing.
    ASSERT_TRUE(run(true));
    EXPECT_EQ(turn.phase, sim::turn_phase::kRetreat);
    EXPECT_EQ(turn.retreat, 2000);
}

TEST(TurnController, CaptionRingShowsEachEntryForItsTime) {
    Harness h({1, 1});
    auto& ring = h.state().root_hud;
    ring.write_index = 1;  // one caption waiting
    int ticks = 0;
    // read_index moves on only when the caption has slid out again. It then equals write_index,
    // which leaves nothing to show.
    while (ring.read_index == 0 && ticks < 1000) {
        ASSERT_TRUE(h.tick());
        ++ticks;
    }
    // One tick to start, 15 to slide in, 101 shown (2000 ms and one more), 15 to slide out.
    EXPECT_EQ(ticks, 1 + 15 + 101 + 15);
    EXPECT_EQ(ring.display_state, 0u);
    ASSERT_TRUE(h.tick());
    EXPECT_EQ(ring.display_state, 0u) << "nothing waits any more";
}

// Turn words worth a line of the golden record whenever one of them changes.
std::string turn_line(std::uint64_t tick, const sim::TurnState& t) {
    return fmt::format("{} phase {} active {}.{} remaining {} retreat {} revision {} blocked {} outcome {}", tick,
                       t.phase, t.active_team, t.active_kelbo, t.remaining, t.retreat, t.revision, t.controller_blocked,
                       t.outcome_word());
}

TEST(TurnController, WholeMatchOfTwoTeamsAgainstGoldenRecord) {
    Harness h({2, 1});
    h.host.damage_received[0] = 100;
    auto& turn = h.state().turn;
    auto& cs = h.state().controller;
    std::vector<std::string> record;
    std::size_t logged = 0;
    auto key = [&] {
        // The clock and the retreat enter only as zero or not zero; with their values in the key,
        // every 20 ms step would add a line to the record.
        return std::tuple(turn.phase, turn.active_owner, turn.revision, turn.controller_blocked, turn.outcome_word(),
                          turn.remaining == 0, turn.retreat == 0);
    };
    auto last = key();
    int dying_ticks = 0;
    // The controller keeps running after the end of the match: the last bar drop finishes.
    std::uint64_t end_tick = 0;
    // The match ends at tick 816 and the last bounce falls at 875, so 100 more ticks cover it. The
    // limit of 5000 ends a match that hangs, which then fails in the comparison below.
    while ((end_tick == 0 || h.ticks < end_tick + 100) && h.ticks < 5000) {
        if (turn.outcome && end_tick == 0) end_tick = h.ticks;
        const auto revision = turn.revision;
        const bool active = turn.phase == sim::turn_phase::kActive && turn.controller_blocked == 0;
        // Turn 2: team 2 shoots team 1's first kelbo one second into its clock.
        if (revision == 2 && active && turn.remaining == 2000) {
            // The shot is queued before the tick, at 2000 ms left. Since the retreat begins in
            // that tick, the clock stays at 2000 in the record. The kill count is raised by hand,
            // as no damage code runs here to do it.
            h.weapon_use(8, 1);
            h.hit(0, 0);
            ++cs.kill_counts[8];
        }
        // Turn 3: team 1's second kelbo finishes team 2.
        if (revision == 3 && active && turn.remaining == 2500) {
            h.weapon_use(1, 1);
            h.hit(8, 0);
            ++cs.kill_counts[1];
        }
        // The actor step carries out a pending death after a short animation.
        if (cs.dying_slot && ++dying_ticks == 25) {
            // Stands in for the actor step, which does not run here. The kelbo is chosen at tick
            // 516, one after the kill caption, so its 25th count falls at tick 540. Without this
            // the settlement would wait for the slot to empty and no further turn would start.
            h.slot(*cs.dying_slot) = sim::PreparedControl{};
            h.slot(*cs.dying_slot).messages[0].present = sim::kEmptySlotWord;
            cs.dying_slot.reset();
            dying_ticks = 0;
            record.push_back(fmt::format("{} death carried out", h.ticks));
        }
        const auto ticked = h.tick();
        ASSERT_TRUE(ticked) << ticked.error();
        // The host's calls are written before the turn line, so within one tick the record lists
        // what was called and then the state it led to.
        for (; logged < h.host.log.size(); ++logged)
            record.push_back(fmt::format("{} {}", h.ticks, h.host.log[logged]));
        if (key() != last) {
            record.push_back(turn_line(h.ticks, turn));
            last = key();
        }
    }
    // The tick numbers follow from 20 ms a tick. Turn 1 runs its 3000 ms in the 150 ticks from 163
    // to 312, and a retreat of 2000 ms takes 100, from 413 to 513. The bar's first impact at 812
    // has volume 33536, a velocity of 8384 or 16 steps of 524; it rebounds at -6288 and lands 23
    // ticks later at 5764, volume 23056.
    const std::vector<std::string> golden{
        "113 start turn 1.1",
        "113 phase 1 active 1.1 remaining 3000 retreat 0 revision 1 blocked 1 outcome 0",
        "114 cue 22 kind 1 team 1 volume 65536",
        "163 cue 61 kind 3 team 0 volume 65536",
        "163 phase 1 active 1.1 remaining 2980 retreat 0 revision 1 blocked 0 outcome 0",
        "213 cue 61 kind 3 team 0 volume 65536",
        "263 cue 61 kind 3 team 0 volume 65536",
        "312 cue 61 kind 3 team 0 volume 65536",
        "312 cue 2 kind 1 team 1 volume 65536",
        "312 retire slot 0",
        "312 clear selection 1",
        "312 phase 3 active 0.0 remaining 0 retreat 0 revision 1 blocked 0 outcome 0",
        "313 start turn 2.1",
        "313 phase 1 active 2.1 remaining 3000 retreat 0 revision 2 blocked 1 outcome 0",
        "314 cue 22 kind 1 team 2 volume 65536",
        "363 cue 61 kind 3 team 0 volume 65536",
        "363 phase 1 active 2.1 remaining 2980 retreat 0 revision 2 blocked 0 outcome 0",
        "413 refresh slot 8",
        "413 phase 2 active 2.1 remaining 2000 retreat 2000 revision 2 blocked 0 outcome 0",
        "513 phase 3 active 2.1 remaining 2000 retreat 0 revision 2 blocked 0 outcome 0",
        "514 retire slot 8",
        "514 acknowledge health",
        "514 phase 3 active 0.0 remaining 2000 retreat 0 revision 2 blocked 0 outcome 0",
        "515 kill caption team 2 count 1",
        "540 death carried out",
        "577 start turn 1.2",
        "577 phase 1 active 1.2 remaining 3000 retreat 0 revision 3 blocked 1 outcome 0",
        "578 cue 22 kind 1 team 1 volume 65536",
        "627 cue 61 kind 3 team 0 volume 65536",
        "627 phase 1 active 1.2 remaining 2980 retreat 0 revision 3 blocked 0 outcome 0",
        "652 refresh slot 1",
        "652 phase 2 active 1.2 remaining 2500 retreat 2000 revision 3 blocked 0 outcome 0",
        "752 phase 3 active 1.2 remaining 2500 retreat 0 revision 3 blocked 0 outcome 0",
        "753 retire slot 1",
        "753 acknowledge health",
        "753 phase 3 active 0.0 remaining 2500 retreat 0 revision 3 blocked 0 outcome 0",
        "754 kill caption team 1 count 1",
        "779 death carried out",
        "780 elimination caption team 2",
        "780 cue 85 kind 1 team 2 volume 65536",
        "812 cue 86 kind 3 team 0 volume 33536",
        "816 caption group 1 team 1 value 17",
        "816 cue 51 kind 1 team 1 volume 65536",
        "816 phase 4 active 0.0 remaining 2500 retreat 0 revision 3 blocked 0 outcome 2",
        "835 cue 86 kind 3 team 0 volume 23056",
        "851 cue 86 kind 3 team 0 volume 16244",
        "862 cue 86 kind 3 team 0 volume 10876",
        "869 cue 86 kind 3 team 0 volume 6516",
        "873 cue 86 kind 3 team 0 volume 3500",
        "875 cue 86 kind 3 team 0 volume 1568",
    };
    // Joined into one text so that a failure prints a line by line difference of the whole record.
    std::string joined;
    for (const auto& line : record) joined += line + "\n";
    std::string expected;
    for (const auto& line : golden) expected += line + "\n";
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(h.state().root_hud.teams, (std::vector<std::uint32_t>{1, 0}));
}

// The kills a health acknowledgement records name the attributed kelbo's
// team, and the end-of-shot notice after it gives that team its say: one
// kill "Fatality" (cue 13, after revenge), two "Brilliant" (3, before it).
TEST(TurnController, TheTurnsKillsGiveTheShootersTeamItsSay) {
    for (const auto& [killed, cue] : {std::pair{1, 13u}, std::pair{2, 3u}}) {
        Harness h({2, 2});
        MatchState& state = h.state();
        state.statistics.kelbo_counts = {2, 2, 0, 0, 0, 0};
        state.statistics_lines.attributed = {1, 1};
        // The notice credits damage through these lines. Without the switch to team 1's kelbo the
        // kills would have no shooter to speak for.
        state.statistics_lines.lines = {{0, KelboIdentity{1, 1}}};  // as the turn's first tick leaves them
        state.turn.previous_team = 1;
        // Otherwise the commentary on the first damage of the round could take the place of the
        // kill's own cue.
        state.commentary.commented = true;  // the match's first blood is behind it
        for (int k = 0; k < killed; ++k) h.hit(8 + static_cast<std::size_t>(k), 0);
        TickWork work{*h.core, h.core->controls, h.actors(), state, *h.journal, h.tick_context};
        // Takes a new snapshot at every call. The second notice has to see the cleared damage, so
        // one stored roster would not do.
        const auto roster = [&] { return sim::roster_snapshot(h.actors(), h.core->team_kelbo_counts); };
        // The first notice finds pending damage and records the kills without speaking. The second
        // finds none left, counts as the end of the shot and queues exactly one cue, for the
        // shooter's team.
        ASSERT_TRUE(record_round_statistics_notice(work, roster()));
        EXPECT_TRUE(state.commentary.reason_flag) << killed;
        for (std::size_t s = 8; s < 10; ++s) h.slot(s).binding.damage_total = 0;  // acknowledged
        ASSERT_TRUE(record_round_statistics_notice(work, roster()));
        ASSERT_EQ(h.journal->common_cues.size(), 1u) << killed;
        EXPECT_EQ(h.journal->common_cues[0].team, 1u) << killed;
        EXPECT_EQ(h.journal->common_cues[0].sound[0], cue) << killed;
        EXPECT_EQ(state.commentary, (TurnCommentary{{}, false, true})) << killed;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
