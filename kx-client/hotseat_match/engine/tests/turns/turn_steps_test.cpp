/*
 * Checks the steps that make up a turn one at a time, by calling them on a hand-built match
 * instead of running whole ticks. A test builds a Flow, writes the state a step reads straight
 * into its slots, controls and round, makes the call, and then looks at that state, at the journal
 * and at what CountingHooks recorded. Random draws are checked by advancing the seed with lcg, so
 * a missing or extra draw shows up as a different state. Refusals are recognised by their exact
 * error text. State carries over between the calls of a test, so their order matters.
 */
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/turns/controller_replies.hpp"
#include "kx/client/hotseat_match/engine/turns/drowning.hpp"
#include "kx/client/hotseat_match/engine/turns/round_environment.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_start.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// The match generator, as the rules define it, for expected values.
std::uint32_t lcg(std::uint32_t s) { return s * 1664525u + 1013904223u; }

// Every hook here succeeds and leaves the match alone, recording the call at most. A change that a
// test finds in the slots or the shared words therefore comes from the step under test and not
// from a hook.
class CountingHooks : public TurnFlowHooks {
public:
    int crates_asked = 0;
    int idle_poses = 0;
    std::vector<std::uint32_t> digging_poses;
    [[nodiscard]] StepResult enter_idle_pose(TickWork&, sim::ActorTable&, std::size_t) override {
        ++idle_poses;
        return {};
    }
    [[nodiscard]] StepResult prepare_digging_provider(TickWork&, sim::ActorTable&, std::size_t, const TerrainPlanes&,
                                                      std::uint32_t pose) override {
        digging_poses.push_back(pose);
        return {};
    }
    std::vector<std::int32_t> rows;
    int sudden_death = 0;
    // False without an error means that the request went through but no crate came of it. The
    // crate test relies on this to tell an unanswered request from a refused one.
    [[nodiscard]] StepValue<bool> produce_crate(TickWork&, sim::ActorTable&, std::uint8_t) override {
        ++crates_asked;
        return false;
    }
    // Keeps the row it was given and does not write the waterline word. The water test can thus
    // compare two separate results: the rows handed to the hook, and the shared word that
    // water_rise_step moves by itself.
    [[nodiscard]] StepResult lower_waterline_one(TurnFlow&, sim::ActorTable&, std::int32_t row) override {
        rows.push_back(row);
        return {};
    }
    [[nodiscard]] StepResult announce_sudden_death(TurnFlow&, sim::ActorTable&) override {
        ++sudden_death;
        return {};
    }
};

// A match of two teams (slots 0 and 8 on a floor) with the tick's working
// copies made by hand, as the tick makes them.
struct Flow : testing::WorkingMatch<CountingHooks> {
    // A slot number is (team - 1) * 8 + (kelbo - 1), so slot 0 is kelbo 1 of team 1 and slot 8 is
    // kelbo 1 of team 2. The second number of a placement is x. On the floor at row 600 a kelbo
    // rests at y = 594, the height that the position and waterline checks below count on.
    explicit Flow(std::uint32_t seed = 0x1234, std::initializer_list<testing::Placed> placed = {{0, 50}, {8, 150}}) {
        begin(2, {{0, 256, 600}}, placed, seed);
    }
};

// Comparing bytes covers the slots and the shared words together, and the match random state is
// one of those words. An unwanted draw is therefore caught as well as a changed slot. Padding
// counts too, so the reference table has to be a copy of the one under test, not one filled in
// field by field.
bool same_table(const sim::ActorTable& a, const sim::ActorTable& b) {
    return std::memcmp(&a, &b, sizeof(sim::ActorTable)) == 0;
}

TEST(TurnSteps, AFailedStepLeavesSlotsAndRandomStateUntouched) {
    Flow f;
    f.controls.teams[0].turn_count = 2;
    f.controls.teams[0].weapon_delays[3] = 1;  // becomes available: one draw, then the request
    auto before = std::make_unique<sim::ActorTable>();
    copy_actor_table(*f.actors, *before);
    // The refusal has to come after the draw: a step that failed before drawing would leave the
    // table equal without showing that the draw is taken back.
    f.journal->exhausted = true;  // the drain refuses after the draw
    auto r = turn_step_activate_inventory(*f.flow, 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "movement session: invalid match committed request budget");
    EXPECT_TRUE(same_table(*f.actors, *before));

    f.journal->exhausted = false;
    // The delay lies in the controls, which the table comparison above does not cover. It is set
    // again so that the second attempt starts from a weapon one turn away from being available,
    // whatever the refused attempt left there.
    f.controls.teams[0].weapon_delays[3] = 1;
    const std::uint32_t seed = f.random();
    ASSERT_TRUE(turn_step_activate_inventory(*f.flow, 1).has_value());
    EXPECT_EQ(f.random(), lcg(seed));
    ASSERT_EQ(f.controls.newly_available.size(), 1u);
    // The entry keeps the low byte of the new random state, so one draw serves both as the advance
    // of the generator and as the stored value.
    EXPECT_EQ(f.controls.newly_available[0], (NewlyAvailableWeapons{1, 1u << 5, static_cast<std::uint8_t>(lcg(seed))}));
    EXPECT_EQ(f.journal->requests.back().payload, (std::array<std::uint32_t, 4>{20, 7, 8, 1}));
    // Team 7 does not exist in this match and slot 3 is empty. Each step rejects its own kind of
    // bad argument with an error.
    EXPECT_EQ(turn_step_activate_inventory(*f.flow, 7).error(), "movement session: invalid inventory team activation");
    EXPECT_EQ(turn_step_draw_wind(*f.flow, 3, 100).error(), "movement session: invalid match actor slot");
}

TEST(TurnSteps, WindBiasFollowsThePosition) {
    // One candidate suffices while it is 6553 or more away from the current wind.
    struct Case {
        std::int32_t x;
        std::int32_t bias;
    };
    // The bias is (960 - x) / 128 truncated toward zero, and the positions sit at its edges: x =
    // 1087 gives -127 / 128 = 0, while x = 1088 gives -128 / 128 = -1. The far left, 960 / 128,
    // gives 7, and x = 1919 gives -959 / 128 = -7.
    for (const Case c : {Case{960, 0}, Case{0, 7}, Case{1919, -7}, Case{1087, 0}, Case{1088, -1}}) {
        for (std::uint32_t seed = 1; seed < 40; ++seed) {
            const std::uint32_t draw = lcg(seed);
            // The remainder shifts the bias by -10 to 10, and the clamp holds the sum in that
            // range. With bias 7 and a remainder of 20 the sum is 17, which becomes 10.
            const std::int32_t v =
                std::clamp<std::int32_t>(c.bias - 10 + static_cast<std::int32_t>((draw & 0xFF) % 21), -10, 10);
            const std::int32_t candidate = v * 65536 / 35;
            // A candidate is at most 10 * 65536 / 35 = 18724 in size. A current wind of 20000 on
            // the other side of zero is thus at least 20000 away, so the first draw is accepted
            // and one lcg step gives the expected state.
            const std::int32_t current = candidate > 0 ? -20000 : 20000;  // far from every candidate
            std::uint32_t random = seed;
            EXPECT_EQ(draw_turn_wind(c.x, current, 100, random), candidate) << c.x << " " << seed;
            EXPECT_EQ(random, draw);
            random = seed;
            // The percentage scales the accepted candidate and costs no draw. It multiplies before
            // dividing: 18724 at 40 percent is 748960 / 100 = 7489.
            EXPECT_EQ(draw_turn_wind(c.x, current, 40, random), candidate * 40 / 100);
        }
    }
}

TEST(TurnSteps, WindRedrawsNearTheCurrentWindAndUsesTheTenth) {
    // The candidates of a kelbo at x with the bias (960 - x) / 128, against a
    // current wind: redrawn while within 6553 of it, the tenth used as it is.
    struct Setting {
        std::int32_t x, bias, current;
    };
    auto candidate = [](std::int32_t bias, std::uint32_t s) {
        return std::clamp<std::int32_t>(bias - 10 + static_cast<std::int32_t>((s & 0xFF) % 21), -10, 10) * 65536 / 35;
    };
    // Both differences must be below 6553, so a candidate exactly 6553 away counts as far enough
    // and ends the redrawing.
    auto near = [](std::int32_t c, std::int32_t current) { return c - current < 6553 && current - c < 6553; };
    bool saw_redraw = false, saw_tenth = false;
    // The second setting is there to reach the tenth draw. With bias 7 against 13107 the values 4
    // to 10 are near, and 14 of the 21 remainders lead to them, because 13 to 20 are all clamped
    // to 10. With bias 0 against 0 only the values -3 to 3 are near, which is 7 of 21.
    for (const Setting st : {Setting{960, 0, 0}, Setting{0, 7, 13107}}) {
        for (std::uint32_t seed = 0; seed < 4096; ++seed) {
            std::uint32_t s = seed;
            int draws = 0;
            std::int32_t c = 0;
            do {
                s = lcg(s);
                c = candidate(st.bias, s);
                ++draws;
            } while (draws < 10 && near(c, st.current));
            std::uint32_t random = seed;
            ASSERT_EQ(draw_turn_wind(st.x, st.current, 100, random), c) << st.x << " " << seed;
            ASSERT_EQ(random, s);
            // The two flags guard the test itself. If the constants changed so that no seed needed
            // a redraw or got as far as the tenth candidate, the comparisons above would still
            // pass while covering less.
            saw_redraw = saw_redraw || (draws > 1 && draws < 10);
            saw_tenth = saw_tenth || (draws == 10 && near(c, st.current));
        }
    }
    EXPECT_TRUE(saw_redraw);
    EXPECT_TRUE(saw_tenth);
    // The test compares the unscaled candidate with the stored, scaled wind:
    // against a stored 3744 a candidate of 11234 (v = 6) is far enough,
    // though half of it (5617) would not be.
    std::uint32_t s = 0;
    // The search needs no upper bound. The multiplier in lcg is odd, so 256 consecutive seeds give
    // every low byte once, and any byte with remainder 16 modulo 21 yields v = 6 and with it
    // 11234.
    for (std::uint32_t seed = 0;; ++seed) {
        if (candidate(0, lcg(seed)) == 11234) {
            s = seed;
            break;
        }
    }
    std::uint32_t random = s;
    EXPECT_EQ(draw_turn_wind(960, 3744, 50, random), 5617);
    // One draw proves that the first candidate was accepted: 11234 - 3744 = 7490, which is not
    // below 6553.
    EXPECT_EQ(random, lcg(s));
}

TEST(TurnSteps, CratesAreDueOnlyBelowTheCountLimit) {
    Flow f;
    f.state.crates.due = true;
    f.state.crates.count = 5;
    const std::uint32_t seed = f.random();
    // At a count of 5 the step ends before it asks for a crate or draws, although one is due. At 4
    // it does ask, and since nothing is built the due flag stays set for a later attempt.
    EXPECT_EQ(turn_step_settle_crates(*f.flow, 1), false);
    EXPECT_EQ(f.hooks.crates_asked, 0);
    EXPECT_EQ(f.random(), seed);
    f.state.crates.count = 4;
    EXPECT_EQ(turn_step_settle_crates(*f.flow, 1), false);  // the default production builds none
    EXPECT_EQ(f.hooks.crates_asked, 1);
    EXPECT_TRUE(f.state.crates.due);
    // With both kelbo at zero health no team is alive to receive a crate, and the step reports
    // that as an error instead of returning false.
    f.slot(0).binding.health = 0;
    f.slot(8).binding.health = 0;
    EXPECT_EQ(turn_step_settle_crates(*f.flow, 1).error(), "The settled crate caller has no living registered team.");
}

TEST(TurnSteps, HealthAcknowledgementAndActorEvent) {
    Flow f;
    f.slot(8).binding.damage_total = 30;
    f.slot(8).binding.health = 70;
    ASSERT_TRUE(turn_step_acknowledge_health(*f.flow).has_value());
    EXPECT_EQ(f.slot(8).binding.damage_total, 0u);
    // The receipt names the slot in word 0 and the damage in word 2. The amount has to be taken
    // before damage_total is cleared, as the slot no longer holds it afterwards.
    ASSERT_EQ(f.journal->health_receipts.size(), 1u);
    EXPECT_EQ(f.journal->health_receipts[0].words[0], 8u);
    EXPECT_EQ(f.journal->health_receipts[0].words[2], 30u);
    EXPECT_TRUE(f.controls.slots[8].health_display);
    // The notice of the change starts: its flag set, its timer at 0, the
    // damage as its number; an untouched kelbo shows none.
    EXPECT_EQ(f.slot(8).binding.reset_b, 1u);
    EXPECT_EQ(f.slot(8).binding.reset_a, 0u);
    EXPECT_EQ(f.controls.slots[8].health_notice, 30u);
    EXPECT_EQ(f.slot(0).binding.reset_b, 0u);
    EXPECT_EQ(f.controls.slots[0].health_notice, 0u);
    EXPECT_EQ(f.journal->registry.rank(RegistryEntity::actor(8)), 0u);

    // A failing entity event leaves every pending change in place.
    f.slot(0).binding.damage_total = 5;
    f.slot(8).binding.damage_total = 6;
    f.journal->exhausted = true;
    EXPECT_EQ(turn_step_acknowledge_health(*f.flow).error(), "The match task event budget is exhausted.");
    EXPECT_EQ(f.slot(0).binding.damage_total, 5u);
    EXPECT_EQ(f.slot(8).binding.damage_total, 6u);
    f.journal->exhausted = false;

    auto position = turn_step_actor_event(*f.flow, 0);
    ASSERT_TRUE(position.has_value());
    // Positions are 16.16 fixed point, so x = 50 is 50 << 16 = 3276800.
    EXPECT_EQ(position->first, 50 << 16);
    EXPECT_EQ(position->second, 594 << 16);
    EXPECT_EQ(turn_step_actor_event(*f.flow, 9).error(), "movement session: invalid match actor slot");
    // Taking the actor out of the registry while its slot stays occupied separates two failures:
    // an empty slot such as 9 is an invalid slot, whereas an occupied one without a registry entry
    // has no identity.
    ASSERT_TRUE(f.journal->registry.remove(RegistryEntity::actor(0)).has_value());
    EXPECT_EQ(turn_step_actor_event(*f.flow, 0).error(), "Actor415 has no registered physical identity.");
}

TEST(TurnSteps, StatisticsDelta) {
    const std::vector<StatisticsEntry> entries{{3, 1}, {5, 2}};
    // The first number of an entry is counted from the prefix already observed: with 3 observed, 3
    // becomes 0 and 5 becomes 2. With 4 observed the entry at 3 would become -1, so the call is
    // refused.
    EXPECT_EQ(*statistics_observed_delta(entries, 3), (std::vector<StatisticsEntry>{{0, 1}, {2, 2}}));
    EXPECT_EQ(statistics_observed_delta(entries, 4).error(),
              "A statistics switch precedes the already observed prefix.");
}

TEST(IntelligentSelection, Boundaries) {
    const SelectionCandidate only[] = {{1, 0, 0, 0, 0}, {2, 80, 0, 0, 0}, {3, 0, 0, 0, 0}};
    // The draw covers 0 to 65535. Both ends must land on the one candidate with health, so those
    // at zero health take no share even when they stand first or last in the list.
    EXPECT_EQ(intelligent_selection(only, 0), 2);
    EXPECT_EQ(intelligent_selection(only, 65535), 2);
    const SelectionCandidate pair[] = {{1, 100, 0, 0, 0}, {2, 100, 0, 0, 0}};
    // Equal candidates split the 65536 draw values in half: 0 to 32767 choose the first, and 32768
    // is the first value that chooses the second.
    EXPECT_EQ(intelligent_selection(pair, 32767), 1);
    EXPECT_EQ(intelligent_selection(pair, 32768), 2);
    const char* prefix = "Intelligent kelbo selection cannot execute its recovered arithmetic: ";
    const SelectionCandidate none[] = {{1, 0, 0, 0, 0}};
    EXPECT_EQ(intelligent_selection(none, 0).error(), std::string(prefix) + "no candidate with health");
    // A fourth value of -50 brings the divisor to zero. With -49 the division can be made, but the
    // 2'000'000'000 beside it pushes the quotient out of range. Both are reported as errors
    // because either division would be undefined in C++.
    const SelectionCandidate zero[] = {{1, 100, 0, -50, 0}};
    EXPECT_EQ(intelligent_selection(zero, 0).error(), std::string(prefix) + "zero divisor");
    const SelectionCandidate huge[] = {{1, 100, 0, -49, 2'000'000'000}};
    EXPECT_EQ(intelligent_selection(huge, 0).error(), std::string(prefix) + "quotient overflow");
}

TEST(TurnStart, PauseCaptionAndOwedRise) {
    struct Case {
        const char* name;
        bool computer;
        std::uint8_t pause_seconds;
        std::int32_t round_left;
        bool caption;
        bool pause;
    };
    // The pause needs a human team and more than zero seconds. The caption needs a running round
    // clock that rounds up to less than 180 whole seconds: 179000 ms is 179 s and shows it, 179001
    // ms rounds up to 180 s and does not, and neither does 0.
    const Case cases[] = {
        {"human with a pause", false, 2, 179000, true, true},
        {"computer team", true, 2, 100000, true, false},
        {"zero seconds", false, 0, 1, true, false},
        {"three minutes left", false, 2, 180000, false, true},
        {"rounded up to three minutes", false, 2, 179001, false, true},
        {"round over", false, 2, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flow f;
        auto& rules = f.core->configuration;
        rules.selection_pause_seconds = c.pause_seconds;
        rules.wind_percent = 100;
        (*rules.teams)[1].computer_controlled = c.computer;
        f.state.round.time_left_ms = c.round_left;
        f.state.turn.phase = sim::turn_phase::kActive;
        f.state.turn.set_active(sim::TurnOwner{2, 1});
        auto started = start_turn(*f.flow, 2, 1);
        ASSERT_TRUE(started.has_value()) << started.error();
        EXPECT_EQ(*started, (TurnStartResult{2, 1}));
        EXPECT_EQ(f.controls.teams[1].selected_kelbo, 1);
        EXPECT_TRUE(f.controls.slots[8].activation.set);
        EXPECT_EQ(f.state.controller.controller_position, (RetainedPosition{true, 150 << 16, 594 << 16}));
        bool pause_request = false;
        for (const auto& r : f.journal->requests) pause_request = pause_request || r.payload[0] == 1075;
        EXPECT_EQ(pause_request, c.pause);
        EXPECT_EQ(f.state.turn.controller_blocked, c.pause ? 1 : 0);
        // Index 1 belongs to team 2. The configured seconds are stored in milliseconds, so 2
        // becomes 2000; without a pause the value stays 0 and the controller is not blocked.
        EXPECT_EQ(f.state.turn.selection_pause[1].a8, c.pause ? c.pause_seconds * 1000 : 0);
        bool turn_caption = false;
        const auto& hud = f.state.root_hud;
        // The captions lie in a ring, so the walk wraps at kRing and stops at the write index. The
        // text is read as a C string and has to end in a zero byte.
        for (std::uint32_t i = hud.read_index; i != hud.write_index; i = (i + 1) % RootHud::kRing)
            turn_caption =
                turn_caption || std::string_view(reinterpret_cast<const char*>(hud.captions[i].text.data())) ==
                                    "group 2 team 0 argument 1";
        EXPECT_EQ(turn_caption, c.caption);
        EXPECT_EQ(f.state.round.water_rise, 0);
    }
    Flow f;
    f.state.round.sudden_death = 1;
    ASSERT_TRUE(start_turn(*f.flow, 1, 1).has_value());
    // A turn that starts during sudden death leaves one rise owed. The cases above run without
    // sudden death and keep the flag at 0.
    EXPECT_EQ(f.state.round.water_rise, 1);
    EXPECT_EQ(start_turn(*f.flow, 1, 2).error(), "Statistics notice has an unsupported physical kelbo identity.");
    EXPECT_EQ(start_turn(*f.flow, 7, 1).error(), "Statistics notice has an unsupported physical team identity.");
    f.state.kelbo_selection_mode = kIntelligentSelection;
    f.state.statistics.error = "round statistics failed";
    const std::uint32_t seed = f.random();
    EXPECT_EQ(start_turn(*f.flow, 1, 1).error(), "round statistics failed");
    // In this mode the statistics error comes before the draw. The seed read above is therefore
    // still the current state, and the successful call further down can be predicted from it.
    EXPECT_EQ(f.random(), seed);
    f.state.statistics.error.reset();
    f.slot(1) = f.slot(0);  // a second living kelbo of team 1 with equal health and statistics
    f.core->team_kelbo_counts[0] = 2;
    auto chosen = start_turn(*f.flow, 1, 1);
    ASSERT_TRUE(chosen.has_value()) << chosen.error();
    // The mode overrides the kelbo passed in: the call asks for 1, but with equal candidates the
    // low 16 bits of the first draw decide, and 32768 or more gives kelbo 2.
    EXPECT_EQ(chosen->kelbo, (lcg(seed) & 0xFFFF) < 32768 ? 1 : 2);
}

TEST(ControllerReplies, ReplyAndCountdown) {
    Flow f(0x1234, {{0, 20}, {8, 100}, {9, 200}});
    const auto& registry = f.journal->registry;
    // Both revivo of team 2 are in control mode 9; the farther one's team answers.
    EXPECT_EQ(controller_reply(1, 20 << 16, 594 << 16, registry, *f.actors), 2u);
    // The change is made to both kelbo of team 2, so that neither can still answer for the team.
    // The reply then moves from team 2 to team 1 with the positions unchanged.
    f.slot(8).movement.words[W::kFootprintClass] = 10;
    f.slot(9).movement.words[W::kFootprintClass] = 10;
    EXPECT_EQ(controller_reply(1, 20 << 16, 594 << 16, registry, *f.actors), 1u);
    EXPECT_EQ(answer_turn_timeout(RetainedPosition{}, 1, registry, *f.actors).error(),
              "The timeout reply has no retained controller position.");
    EXPECT_EQ(answer_turn_timeout(RetainedPosition{true, 0, 0}, 0, registry, *f.actors).error(),
              "The timeout reply has no admitted active team.");
    EXPECT_EQ(answer_turn_timeout(RetainedPosition{true, 0, 0}, 1, registry, *f.actors)->cue, 2u);
    EXPECT_EQ(surrender_reply(RetainedPosition{}, 1, *f.journal, *f.actors, f.core->team_kelbo_counts, 2).error(),
              "The surrender reply has no retained controller position.");
    ASSERT_TRUE(
        controller_command_reply(RetainedPosition{true, 0, 0}, 2, *f.journal, *f.actors, f.core->team_kelbo_counts, 2));
    EXPECT_EQ(f.journal->common_cues.back().sound[0], 9u);

    CountdownMemory memory;
    // The result has two layers: the outer one carries an error, the inner one is empty when no
    // cue is due. At exactly 5000 ms nothing is due and the memory stays unset, so the first cue
    // belongs to 4999.
    EXPECT_EQ(*controller_countdown(memory, 1, 5000), std::nullopt);
    EXPECT_FALSE(memory.set);
    auto first = controller_countdown(memory, 1, 4999);
    ASSERT_TRUE(first.has_value() && first->has_value());
    EXPECT_EQ(**first, (ControllerCue{ControllerCue::kTeamCue, 1, 22, 8, 65536, 65536, 1}));
    // The memory keeps the countdown to one cue per whole second. 4979 ms is still in second 4, as
    // 4999 was, and stays silent; 3999 ms enters second 3 and gives the next cue.
    EXPECT_EQ(*controller_countdown(memory, 1, 4979), std::nullopt);
    auto tick = controller_countdown(memory, 1, 3999);
    ASSERT_TRUE(tick.has_value() && tick->has_value());
    EXPECT_EQ((*tick)->cue, 61u);
    EXPECT_EQ((*tick)->kind, ControllerCue::kEnvironmentCue);
    EXPECT_EQ((*tick)->pitch, 65536 - 13107);
    // Team 0 means that no team is active and gives no cue. An unknown team or a negative time is
    // an error.
    EXPECT_EQ(*controller_countdown(memory, 0, 100), std::nullopt);
    EXPECT_EQ(controller_countdown(memory, 7, 100).error(),
              "The controller countdown has no admitted active team/timer.");
    EXPECT_EQ(controller_countdown(memory, 1, -1).error(),
              "The controller countdown has no admitted active team/timer.");
}

TEST(Drowning, Outcomes) {
    Flow f;
    auto check = [&](std::uint32_t slot, std::int32_t waterline) {
        return check_actor_drowning(*f.flow, *f.actors, slot, waterline);
    };
    // Resting exactly on the waterline row is under water: one draw a tick.
    const std::uint32_t seed = f.random();
    EXPECT_EQ(check(0, 594), DrowningOutcome::BelowWaterline);
    EXPECT_EQ(f.random(), lcg(seed));
    // The boundary is inclusive: the kelbo rests at y = 594, so a waterline of 594 covers it and
    // 595 does not. The dry result costs no draw, which leaves the state at the single step made
    // by the first check.
    EXPECT_EQ(check(0, 595), DrowningOutcome::Dry);
    EXPECT_EQ(f.random(), lcg(seed));

    // Water contact above the waterline: all health dealt, the drowning pose.
    f.slot(0).movement.words[W::kInWater] = 1;
    f.slot(0).movement.words[W::kGravityActing] = 1;
    EXPECT_EQ(check(0, 600), DrowningOutcome::Drowning);
    EXPECT_EQ(f.slot(0).binding.health, 0u);
    EXPECT_EQ(f.slot(0).binding.damage_total, 100u);
    EXPECT_EQ(f.slot(0).movement.words[W::kMode], 131u);
    // Already drowning: outcome 1 and no new damage.
    EXPECT_EQ(check(0, 600), DrowningOutcome::Drowning);
    EXPECT_EQ(f.slot(0).binding.damage_total, 100u);

    // Errors leave the slot as it was.
    f.slot(8).movement.words[W::kInWater] = 1;
    f.slot(8).movement.words[W::kGravityActing] = 1;
    // Without its health binding the kelbo cannot be dealt damage. The step has to find this out
    // before it writes the pose, or the byte comparison below would differ.
    f.slot(8).binding_present = 0;
    const sim::PreparedControl before = f.slot(8);
    EXPECT_EQ(check(8, 600).error(), "movement session: invalid drowning health binding");
    EXPECT_EQ(std::memcmp(&before, &f.slot(8), sizeof before), 0);
    // Slot 8 still lacks its binding, yet the error is now the one about the provider, so that
    // test comes before the binding test. The empty slot 3 is reported ahead of both, as its call
    // runs with the provider still unprepared.
    f.core->drowning.prepared = false;
    EXPECT_EQ(check(8, 600).error(), "The required Water wdrown.spr provider was not prepared before Start.");
    EXPECT_EQ(check(3, 600).error(), "movement session: invalid match actor slot");
    EXPECT_EQ(drown_actor(*f.flow, *f.actors, 8, kDrowningPose).error(), "The drowning actor has no roster health.");
}

// A kelbo hanging on a rope takes no water test in its motion: reaching the
// waterline it drowns through its tool, all its health dealt and its rope
// released, where a kelbo on its own feet there is under the water.
TEST(Drowning, ARopeHolderAtTheWaterlineDrownsAndLosesItsRope) {
    Flow f;
    sim::PreparedControl& holder = f.slot(0);
    holder.movement.words[W::kMode] = 120;
    holder.movement.words[W::kRopeAttached] = 1;
    holder.rope_words[3] = 4;  // four segments
    // The holder rests at y = 594 with no water contact set. The same waterline gave
    // BelowWaterline for the standing kelbo in the test above, so the rope alone changes the
    // outcome.
    EXPECT_EQ(check_actor_drowning(*f.flow, *f.actors, 0, 594), DrowningOutcome::Drowning);
    EXPECT_EQ(f.slot(0).binding.health, 0u);
    EXPECT_EQ(f.slot(0).binding.damage_total, 100u);
    EXPECT_EQ(f.slot(0).movement.words[W::kMode], 131u);
    EXPECT_EQ(f.slot(0).movement.words[W::kRopeAttached], 0u);
    // Above the water the holder swings on.
    f.slot(8).movement.words[W::kMode] = 120;
    f.slot(8).movement.words[W::kRopeAttached] = 1;
    f.slot(8).rope_words[3] = 4;
    f.slot(8).movement.words[W::kGravityActing] = 1;
    EXPECT_EQ(check_actor_drowning(*f.flow, *f.actors, 8, 700), DrowningOutcome::Dry);
    EXPECT_EQ(f.slot(8).movement.words[W::kRopeAttached], 1u);
}

// The previous pose of a digging tool decides how its kelbo returns to the
// match pose; without an idle animation it goes idle.
TEST(Drowning, MatchPoseAfterADiggingTool) {
    // Descriptor 1 selects the weapon record appended here, since record 0 already exists. The
    // closing pose is taken from the slot's resources and not from a constant: 94 leads to
    // resource 9 (97), while 144 and 147 lead to resource 12 (148). A previous pose of 37 belongs
    // to no digging tool and closes nothing.
    Flow f;
    f.core->weapons.push_back(PreparedWeaponRecord{26, 4, 0, -1, true});
    f.slot(0).resources[9].provider = 97;
    f.slot(0).resources[12].provider = 148;
    constexpr std::size_t kProvider = W::kCurrentPose + 1;
    struct Case {
        bool selected;
        std::uint32_t previous;
        std::optional<std::uint32_t> closing;
    };
    for (const Case c : {Case{true, 94, 97}, Case{true, 144, 148}, Case{true, 147, 148}, Case{true, 37, std::nullopt},
                         Case{false, 94, std::nullopt}}) {
        f.hooks.digging_poses.clear();
        f.hooks.idle_poses = 0;
        f.controls.slots[0].current_selection = c.selected;
        f.controls.slots[0].descriptor = 1;
        f.slot(0).movement.words[kProvider] = c.previous;
        // The ring has 16 entries of 5 words, with the provider in word 1 of an entry. It is
        // cleared for each case because 148 is expected twice, and an entry left by the earlier
        // case would satisfy the later search.
        for (std::size_t i = 0; i < 16 * 5; ++i) f.slot(0).movement.words[W::kPoseRing + i] = 0;
        ASSERT_TRUE(drown_actor(*f.flow, *f.actors, 0, kMatchPose).has_value()) << c.previous;
        EXPECT_EQ(f.slot(0).movement.words[W::kMode], 101u);
        // Going idle depends on the selection and not on the closing pose: with a selection and
        // the previous pose 37, neither happens.
        EXPECT_EQ(f.hooks.idle_poses, c.selected ? 0 : 1);
        if (c.closing) {
            EXPECT_EQ(f.hooks.digging_poses, std::vector<std::uint32_t>{*c.closing});
            bool queued = false;
            for (std::size_t i = 0; i < 16; ++i)
                queued = queued || f.slot(0).movement.words[W::kPoseRing + i * 5 + 1] == *c.closing;
            EXPECT_TRUE(queued) << c.previous;
        } else {
            EXPECT_TRUE(f.hooks.digging_poses.empty());
        }
    }
    // A closing pose missing from the pose table is the lookup's error.
    f.controls.slots[0].current_selection = true;
    // 429 has no entry in the pose table, so the lookup fails and drown_actor passes that failure
    // on instead of queueing a pose that cannot be shown.
    f.slot(0).resources[9].provider = 429;
    f.slot(0).movement.words[kProvider] = 94;
    EXPECT_FALSE(drown_actor(*f.flow, *f.actors, 0, kMatchPose).has_value());
}

TEST(Drowning, TerminalRemovalDuringTheRetreatEndsTheTurn) {
    Flow f;
    TurnState& turn = f.state.turn;
    turn.phase = sim::turn_phase::kRetreat;
    // The active owner, kelbo 1 of team 2, is the one in slot 8 that is about to be removed. Its
    // removal must close the turn, because the retreat time still running has nobody left to use
    // it.
    turn.set_active(sim::TurnOwner{2, 1});
    turn.retreat = 1500;
    turn.controls_ended = 1;
    f.controls.slots[8].pending_ammunition = 1;
    ASSERT_TRUE(remove_terminal_actor(*f.flow, *f.actors, 8).has_value());
    EXPECT_TRUE(f.slot(8).empty());
    EXPECT_EQ(turn.phase, sim::turn_phase::kTurnOver);
    EXPECT_EQ(turn.retreat, 0);
    EXPECT_EQ(turn.controls_ended, 0);
    EXPECT_EQ(f.controls.slots[8].pending_ammunition, 0);
    EXPECT_EQ(f.controls.slots[8].tools[1].mode, 4);
    EXPECT_FALSE(f.journal->registry.rank(RegistryEntity::actor(8)).has_value());
    EXPECT_EQ(f.journal->task_events.back().kind, 2u);
    // The slot is empty after the first removal, so a second one is refused and cannot post its
    // events again.
    EXPECT_EQ(remove_terminal_actor(*f.flow, *f.actors, 8).error(),
              "The terminal actor has no admitted roster health.");
}

TEST(RoundEnvironment, WaterRisesOneRowPerCallAndStopsAtRowZero) {
    Flow f;
    Environment& env = f.state.environment;
    f.actors->shared[sim::shared_word::kWaterline] = 900;
    env.water_start = 900 << 16;
    env.water_target = 897 << 16;
    env.water_progress = 0;
    env.water_coefficient = 1;
    std::vector<std::uint32_t> rows;
    // The rise takes 51 calls. Progress grows by 65536 / 50 = 1310 a call and the first call works
    // with 0, so the 51st works with 50 * 1310 = 65500; the next addition passes 65536 and sets
    // progress to -1, which marks the rise as finished.
    for (int tick = 0; tick < 51; ++tick) {
        ASSERT_TRUE(water_rise_step(*f.flow).has_value());
        rows.push_back(f.actors->shared[sim::shared_word::kWaterline]);
    }
    EXPECT_EQ(f.hooks.rows, (std::vector<std::int32_t>{899, 898, 897}));
    // Progress 1310 a tick; the level 900 - 3 x progress (16.16) is below row 900
    // at once, below 899 from progress 21846 (the 18th call) and below 898 from
    // 43691 (the 35th).
    EXPECT_EQ(rows[0], 900u);
    EXPECT_EQ(rows[1], 899u);
    EXPECT_EQ(rows[16], 899u);
    EXPECT_EQ(rows[17], 898u);
    EXPECT_EQ(rows[33], 898u);
    EXPECT_EQ(rows[34], 897u);
    EXPECT_EQ(rows[50], 897u);
    EXPECT_EQ(env.water_progress, -1);

    // An owed rise of 10 rows from row 2 stops at row 0.
    f.actors->shared[sim::shared_word::kWaterline] = 2;
    f.core->configuration.water_rise_rows = 10;
    f.state.round.water_rise = 1;
    f.state.turn.phase = sim::turn_phase::kTurnOver;
    // The flags describe a quiet moment between turns, in which an owed rise may start. The target
    // would be 2 - 10 = -8 and is held at 0, as the waterline word is unsigned. Starting the rise
    // also clears the debt, so it is not started twice.
    EXPECT_EQ(turn_step_round_environment(*f.flow, RoundEnvironmentFlags{false, false, false, 3, 2}, false), true);
    EXPECT_EQ(env.water_target, 0);
    EXPECT_EQ(f.state.round.water_rise, 0);
    for (int tick = 0; tick < 51; ++tick) ASSERT_TRUE(water_rise_step(*f.flow).has_value());
    EXPECT_EQ(f.actors->shared[sim::shared_word::kWaterline], 0u);

    // Progress has to be back at 0, since -1 stands for no rise. The divisor is 50 times the
    // coefficient, so a coefficient of 0 must be refused before the division.
    env.water_progress = 0;
    env.water_coefficient = 0;
    EXPECT_EQ(water_rise_step(*f.flow).error(), "Environmental request 0x0 has a zero wrapped50-word divisor.");
}

TEST(RoundEnvironment, RoundExpiryAndSuddenDeathAfterTheConfiguredTurns) {
    Flow f;
    TurnState& turn = f.state.turn;
    turn.phase = sim::turn_phase::kActive;
    turn.set_active(sim::TurnOwner{1, 1});
    // A call takes 20 ms off the clock, so 40 leaves one ordinary step before the step that
    // expires.
    f.state.round.time_left_ms = 40;
    const RoundEnvironmentFlags active{false, false, false, 1, 2};
    ASSERT_TRUE(turn_step_round_environment(*f.flow, active, false).has_value());
    EXPECT_EQ(f.state.round.time_left_ms, 20);
    const std::uint32_t seed = f.random();
    ASSERT_TRUE(turn_step_round_environment(*f.flow, active, false).has_value());  // 20 is not above 20
    EXPECT_EQ(f.state.round.time_left_ms, 0);
    EXPECT_EQ(f.random(), lcg(seed));
    // The modulus is the number of teams, 2 here, so the low byte gives 1 turn when even and 2
    // when odd. The test works for either outcome.
    const std::int32_t turns = 1 + static_cast<std::int32_t>((lcg(seed) & 0xFF) % 2);
    EXPECT_EQ(f.state.round.turns_until_sudden_death, turns);

    // The clock holds while the controller is blocked.
    f.state.round.time_left_ms = 1000;
    turn.controller_blocked = 1;
    ASSERT_TRUE(turn_step_round_environment(*f.flow, active, false).has_value());
    EXPECT_EQ(f.state.round.time_left_ms, 1000);
    f.state.round.time_left_ms = 0;

    // Quiet moments between turns count the turns down, then sudden death begins.
    const RoundEnvironmentFlags quiet{false, false, false, 3, 2};
    const RoundEnvironmentFlags moving{false, true, false, 3, 2};
    // Movement in the world holds the countdown: the call returns false and the count stays.
    // turn.phase is still kActive here, so the step judges the moment by the flags it is given.
    EXPECT_EQ(turn_step_round_environment(*f.flow, moving, false), false);
    EXPECT_EQ(f.state.round.turns_until_sudden_death, turns);
    // With a count of 1 this loop does not run. With 2 it runs once, so both outcomes of the draw
    // arrive at 1 before the quiet moment that starts sudden death.
    for (int i = 1; i < turns; ++i) EXPECT_EQ(turn_step_round_environment(*f.flow, quiet, false), false);
    EXPECT_EQ(f.state.round.turns_until_sudden_death, 1);
    EXPECT_EQ(turn_step_round_environment(*f.flow, quiet, false), true);
    EXPECT_EQ(f.hooks.sudden_death, 1);
    EXPECT_EQ(f.state.round.sudden_death, 1);
    EXPECT_EQ(f.state.round.water_rise, 1);
    EXPECT_EQ(f.state.round.turns_until_sudden_death, 0);
    EXPECT_EQ(f.state.controller.hud.timer, 50);

    Flow none;
    none.core->team_count = 0;
    none.state.turn.phase = sim::turn_phase::kActive;
    none.state.turn.set_active(sim::TurnOwner{1, 1});
    // 20 ms is the last step of the clock, so this very call has to draw the turns. With no teams
    // the remainder would divide by zero, and the step reports an error first.
    none.state.round.time_left_ms = 20;
    EXPECT_EQ(turn_step_round_environment(*none.flow, active, false).error(),
              "Round expiry requires a registered team before division.");
}

TEST(SelectionPause, RetirementAccountsAndCountsHeldWeapons) {
    Flow f;
    f.state.turn.selection_pause[0].a8 = 500;
    f.state.turn.controller_blocked = 1;
    SlotControls& s = f.controls.slots[0];
    bool weapon_used = false;
    EXPECT_EQ(apply_selection_pause(*f.flow, 0, weapon_used).error(),
              "Actor416 accounting requires its actual413 activation stamp; the retirement is rolled back.");
    s.activation = ControlStamp{true, 1000};
    struct Case {
        std::int64_t now;
        std::int32_t seconds;
    };
    // Each span is measured from the same stamp of 1000 and rounded up to whole seconds before it
    // is added: 1 ms counts 1, 1000 ms counts 1, and 1001 ms counts 2, which gives 1, 2 and 4 in
    // total.
    for (const Case c : {Case{1001, 1}, Case{2000, 2}, Case{2001, 4}}) {
        f.context.milliseconds = c.now;
        ASSERT_TRUE(apply_selection_pause(*f.flow, 0, weapon_used).has_value());
        EXPECT_EQ(s.active_seconds, c.seconds);  // 1 ms, 1000 ms and 1001 ms, added up
    }
    EXPECT_EQ(f.state.turn.selection_pause[0].a8, 0);
    EXPECT_EQ(f.state.turn.controller_blocked, 0);
    EXPECT_FALSE(weapon_used);  // no weapon, no tool: no weapon use
    for (const auto& r : f.journal->requests) EXPECT_NE(r.payload[0], 1061u);

    // A held weapon with pending ammunition counts as used and lowers the stock.
    f.controls.entry_weapons[3] = 7;
    // A stock of 5 drops to 4, while -1 must stay as it is, because a negative stock is not
    // counted down. The weapon fields are filled in again for each stock, since the call empties
    // the held weapon.
    for (std::int32_t stock : {5, -1}) {
        f.controls.teams[0].remembered_entry = 3;
        f.controls.teams[0].stock[7] = stock;
        s.held_weapon = 7;
        s.hold_state = 1;
        s.pending_ammunition = 1;
        ASSERT_TRUE(apply_selection_pause(*f.flow, 0, weapon_used).has_value());
        EXPECT_EQ(f.controls.teams[0].stock[7], stock < 0 ? -1 : stock - 1);
        EXPECT_TRUE(weapon_used);
        EXPECT_EQ(f.journal->requests.back().payload, (std::array<std::uint32_t, 4>{1061, 1, 1, 7}));
        EXPECT_EQ(s.held_weapon, 0);
    }
    EXPECT_EQ(apply_selection_pause(*f.flow, 48, weapon_used).error(),
              "movement session: invalid selection pause physical owner");

    // A pending contact value places the kelbo again against the terrain.
    f.slot(0).movement.words[19] = 1;
    // Word 19 asks for the kelbo to be placed again, which gives it mode 125 and sets aux[0]. This
    // needs the terrain, so with a width of 0 the call fails, and the byte comparison below checks
    // that the slot was left as it was.
    ASSERT_TRUE(apply_selection_pause(*f.flow, 0, weapon_used).has_value());
    EXPECT_EQ(f.slot(0).movement.words[W::kMode], 125u);
    EXPECT_EQ(f.slot(0).aux[0], 1u);
    f.core->terrain.width = 0;
    f.slot(0).aux[0] = 0;
    f.slot(0).movement.words[19] = 1;
    const sim::PreparedControl before = f.slot(0);
    EXPECT_EQ(
        apply_selection_pause(*f.flow, 0, weapon_used).error(),
        "Actor416 virtualEC recovery requires the current staged terrain; the complete retirement is rolled back.");
    EXPECT_EQ(std::memcmp(&before, &f.slot(0), sizeof before), 0);
    EXPECT_EQ(apply_selection_pause(*f.flow, 1, weapon_used).error(), "movement session: invalid match actor slot");
}

// A kelbo holding a turn-ending utility goes back through the utility: its
// held weapon is finished, its weapon marker cleared, its selection marker kept.
TEST(SelectionPause, ReturnToTheMatchPoseThroughTheUtility) {
    Flow f;
    // Record 0 exists already, so this one becomes index 1, the record that descriptor 1 selects.
    // Its identity, kUtilityIdentityA, is what sends the return through the utility; the second
    // half of the test changes that field and gets the idle path.
    f.core->weapons.push_back(PreparedWeaponRecord{40, 14, kUtilityIdentityA, -1});
    SlotControls& s = f.controls.slots[0];
    s.current_selection = true;
    s.descriptor = 1;
    s.held_weapon = 40;
    s.weapon_markers = {1, 1};
    s.utility_state = 2;
    s.utility_word = 1;
    f.slot(0).movement.words[W::kMode] = 105;
    ASSERT_TRUE(return_actor_to_match_pose(*f.flow, *f.actors, 0).has_value());
    EXPECT_EQ(f.slot(0).movement.words[W::kMode], 101u);
    EXPECT_EQ(f.hooks.idle_poses, 0);
    EXPECT_EQ(s.utility_state, 0);
    EXPECT_EQ(s.utility_word, 0);
    EXPECT_EQ(s.weapon_markers, (std::array<std::uint8_t, 2>{0, 1}));
    // Finishing the held weapon journals one use, with the weapon, 40, as the last word.
    EXPECT_EQ(f.journal->requests.back().payload, (std::array<std::uint32_t, 4>{1061, 1, 1, 40}));

    // Any other selection goes idle first and journals no weapon use.
    f.core->weapons[1].identity = 0;
    s.weapon_markers = {1, 1};
    s.held_weapon = 40;
    auto weapon_uses = [&] {
        return std::count_if(f.journal->requests.begin(), f.journal->requests.end(),
                             [](const JournalRequest& r) { return r.payload[0] == 1061; });
    };
    // The first return has already journaled a use, so the second is judged by an unchanged count
    // and not by a count of zero.
    const auto uses = weapon_uses();
    ASSERT_TRUE(return_actor_to_match_pose(*f.flow, *f.actors, 0).has_value());
    EXPECT_EQ(f.hooks.idle_poses, 1);
    EXPECT_EQ(s.weapon_markers, (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(weapon_uses(), uses);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
