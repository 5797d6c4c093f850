// Whole matches played tick by tick through the engine's phases, each tick's
// committed words folded into one digest: the actor table, the registry's
// canonical words, the turn, the round, every world object and the player
// controls. A change to
// how the tick copies, commits or rolls back its state must leave these
// digests as they are.
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/engine/objects/initial_hazards.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/shuffle_bags.hpp"

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

template <class T>
void add_word(base::Sha256& sha, T value) {
    const auto wide = static_cast<std::uint64_t>(value);
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(wide >> (8 * i));
    sha.update(bytes);
}

// Folds the committed state of `core` after one tick into `sha`.
void add_tick(base::Sha256& sha, const MatchCore& core) {
    sha.update(std::span(reinterpret_cast<const std::uint8_t*>(core.actors.get()), sizeof(sim::ActorTable)));
    for (const std::uint32_t w : core.common_registry.canonical_words()) add_word(sha, w);
    const TurnState& t = core.state.turn;
    for (const auto w : {std::uint64_t{t.phase}, std::uint64_t{t.active_owner}, std::uint64_t{t.active_team},
                         std::uint64_t{t.active_kelbo}, static_cast<std::uint64_t>(t.remaining),
                         static_cast<std::uint64_t>(t.retreat), t.revision, std::uint64_t{t.previous_team}})
        add_word(sha, w);
    add_word(sha, core.state.round.time_left_ms);
    add_word(sha, core.state.round.sudden_death);
    add_word(sha, core.state.crates.dropped_count);
    add_word(sha, core.state.crates.count);
    add_word(sha, core.state.world.appearance);
    add_word(sha, core.state.projectiles.size());
    for (const MatchProjectile& p : core.state.projectiles) {
        add_word(sha, p.state);
        add_word(sha, p.serial);
        add_word(sha, p.weapon);
        for (const std::uint32_t w : p.words) add_word(sha, w);
    }
    for (const TeamControls& team : core.controls.teams) {
        add_word(sha, team.selected_kelbo);
        add_word(sha, team.turn_countdown);
        add_word(sha, team.turn_count);
        for (const std::int32_t stock : team.stock) add_word(sha, stock);
    }
    for (const SlotControls& slot : core.controls.slots) {
        for (const auto w : {slot.selected_weapon, slot.held_weapon, slot.charge, slot.descriptor})
            add_word(sha, static_cast<std::uint32_t>(w));
        for (const auto w : {slot.mark, slot.aim, slot.pending_event}) add_word(sha, w);
        add_word(sha, slot.active);
        add_word(sha, slot.fired_this_turn);
    }
    add_word(sha, core.controls.action_flag);
    add_word(sha, core.controls.selection_stamp);
    add_word(sha, core.landscape_revision);
}

// The engine's phases, failing at the end of the turn controller when asked,
// once every other phase of the tick has changed what it changes.
class LateFailingPhases : public EngineTickPhases {
public:
    using EngineTickPhases::EngineTickPhases;
    bool fail = false;
    [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override {
        auto ran = EngineTickPhases::run_turn_controller(work);
        if (fail) return std::unexpected(std::string("late failure"));
        return ran;
    }
};

struct DigestedMatch {
    std::string digest;
    int ticks = 0;
};

// Plays the match to its end; with `fail_every`, a failing tick comes before
// every such number of ticks and must change nothing.
DigestedMatch play(MatchCore& core, LateFailingPhases& phases, int max_ticks, int fail_every = 0) {
    base::Sha256 sha;
    DigestedMatch played;
    for (; played.ticks < max_ticks && core.state.turn.phase != sim::turn_phase::kMatchOver; ++played.ticks) {
        if (fail_every != 0 && played.ticks % fail_every == fail_every - 1) {
            phases.fail = true;
            const auto failed = tick_match(core, {}, 0, phases);
            phases.fail = false;
            if (failed || failed.error() != "late failure") {
                ADD_FAILURE() << played.ticks << ": the failing tick did not fail as asked";
                return played;
            }
        }
        auto outcome = tick_match(core, {}, 0, phases);
        if (!outcome) {
            ADD_FAILURE() << played.ticks << ": " << outcome.error();
            return played;
        }
        add_tick(sha, core);
    }
    played.digest = base::to_hex(sha.finish());
    return played;
}

// Each human turn marks its kelbo (the controls' mark word is folded in).
constexpr std::string_view kTwoHumanTeams = "fe783b08732d5bf4927fe88598dc34d1d91bca1ccf6561f70c7dda458ce8c1f6";

std::unique_ptr<MatchCore> two_human_teams(const testing::TurnMatch& m) {
    auto start = m.start(2, {{0, 100, 600}, {100, 200, 650}}, {{0, 50}, {8, 150}}, 0x1234);
    RuleConfiguration& rules = start.configuration;
    rules.turn_seconds = 2;
    rules.selection_pause_seconds = 1;
    rules.wind_percent = 100;
    rules.round_time_ms = 3000;
    rules.water_rise_rows = 60;
    return MatchCore::create(std::move(start));
}

TEST(TickDigest, TwoHumanTeamsWithDrowningAndSuddenDeath) {
    testing::TurnMatch m;
    auto core = two_human_teams(m);
    LateFailingPhases phases(m.footprints, m.captions);
    const auto played = play(*core, phases, 2000);
    EXPECT_EQ(played.ticks, 770);
    EXPECT_EQ(played.digest, kTwoHumanTeams);
}

// A tick that fails after its phases ran leaves the actors, the registry,
// the match state and the controls as they were: the match goes on exactly
// as if it had never been tried.
TEST(TickDigest, FailedTicksInBetweenChangeNothing) {
    testing::TurnMatch m;
    auto core = two_human_teams(m);
    LateFailingPhases phases(m.footprints, m.captions);
    const auto played = play(*core, phases, 2000, 7);
    EXPECT_EQ(played.ticks, 770);
    EXPECT_EQ(played.digest, kTwoHumanTeams);
}

TEST(TickDigest, CratesMinesAndADrumWithSuddenDeath) {
    testing::TurnMatch m;
    testing::ObjectFootprint object;
    const sim::FootprintMask object_mask = object.mask();
    const sim::FootprintMask kelbo_mask = m.foot.mask();
    const WorldFootprints footprints{&kelbo_mask, &object_mask};

    auto core = testing::crates_mines_and_drum_match(m, footprints);
    ASSERT_NE(core, nullptr);

    LateFailingPhases phases(m.footprints, m.captions);
    phases.set_object_footprint(object_mask);
    phases.set_projectile_footprint(object_mask);
    const auto played = play(*core, phases, 3000);
    // One team's comment on a turn holds the next turn back 100 ticks.
    EXPECT_EQ(played.ticks, 2444);
    // Each acknowledged health change runs its notice before the world rests.
    EXPECT_EQ(played.digest, "c66a156cd5b9ab6579aec8bd3563c0e2f7ebf5f3951559c1e9ed5459d4fa9c8e");
    // The match registered world objects and graves on the way.
    EXPECT_GE(core->state.crates.dropped_count, 1u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
