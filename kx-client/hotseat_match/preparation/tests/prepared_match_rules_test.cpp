// The rules of a checked setup as a match prepared from the sample folder
// plays them, driven through its runtime by commands alone: the girder range,
// sudden death's energy reduction, weapon delays, a fixed launch power, a
// strong blast's crater, the strikes, and a two-team match of moves, shots
// and skips that hands every turn on and ends.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/sim/movement_step.hpp"

#include "prepared_hotseat.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

namespace kind = engine::command_kind;
using W = sim::KelboMovementWords;

// The option words the setups below change.
constexpr std::size_t kRoundMinutesWord = 0;
constexpr std::size_t kTurnSecondsWord = 1;
constexpr std::size_t kWaterRiseWord = 15;
constexpr std::size_t kEnergyReductionWord = 16;
constexpr std::size_t kGirderRestrictWord = 18;
constexpr std::size_t kSelectionPauseWord = 21;
constexpr std::size_t kCrateChanceWord = 23;
constexpr std::size_t kSecretWeaponsWord = 27;
constexpr std::size_t kStartingHealthWord = 28;
constexpr std::size_t kUserSelectionOffWord = 30;
// The weapon scheme's row of the Girder, and a row's delay word.
constexpr std::size_t kGirderRow = 22;
constexpr std::size_t kStockWord = 0;  // 10: unlimited
constexpr std::size_t kDelayWord = 1;
// The Grenade's row and a thrown weapon's blast word.
constexpr std::size_t kGrenadeRow = 2;
constexpr std::size_t kBlastWord = 8;
// The Shotgun's row, and the stock word's value for an unlimited stock.
constexpr std::size_t kShotgunRow = 8;
constexpr std::int32_t kUnlimitedStock = 10;
// The rows of a melee weapon and a terrain tool.
constexpr std::size_t kBaseballBatRow = 24;
constexpr std::size_t kPneumaticDrillRow = 23;
// The rows of the four strikes.
constexpr std::size_t kAirStrikeRow = 18;
constexpr std::size_t kHomingStrikeRow = 19;
constexpr std::size_t kNapalmStrikeRow = 20;
constexpr std::size_t kZizuRozeriRow = 21;
// The Air Strike row's payload words: how many payloads the carrier drops
// and the blast power of each.
constexpr std::size_t kStrikeCountWord = 32;
constexpr std::size_t kStrikePowerWord = 33;
// The Napalm Strike row's fire words: its flame count, its spread time (10 s
// over the word) and its flames' lifetime (50 ms times the word).
constexpr std::size_t kFlameCountWord = 20;
constexpr std::size_t kFireSpreadWord = 21;
constexpr std::size_t kFireLifetimeWord = 22;

constexpr std::uint8_t kMortar = 3;
constexpr std::uint8_t kGrenade = 5;
constexpr std::uint8_t kShotgun = 9;
constexpr std::uint8_t kPneumaticDrill = 26;
constexpr std::uint8_t kGirder = 27;
constexpr std::uint8_t kBaseballBat = 28;
constexpr std::uint8_t kAirStrike = 21;
constexpr std::uint8_t kHomingStrike = 22;
constexpr std::uint8_t kNapalmStrike = 23;
constexpr std::uint8_t kZizuRozeri = 24;

// A prepared two-team match and the commands that drive it.
struct Played {
    explicit Played(Hotseat setup) : hotseat(std::move(setup)), prepared(hotseat) {
        if (!prepared.start) {
            error = prepared.start.error();
            return;
        }
        auto built = build_hotseat_runtime(prepared.in, *prepared.start);
        if (!built) {
            error = built.error();
            return;
        }
        runtime = std::move(*built);
    }

    engine::MatchCore& core() { return runtime->core(); }
    std::optional<std::size_t> acting() {
        const auto active = core().state.turn.active();
        if (core().state.turn.phase != sim::turn_phase::kActive || !active) return std::nullopt;
        return sim::actor_slot(static_cast<std::uint8_t>(active->team), static_cast<std::uint8_t>(active->kelbo));
    }
    std::size_t position_of(std::uint8_t weapon) {
        const auto& w = core().weapons;
        const auto found = std::find_if(w.begin(), w.end(), [&](const auto& r) { return r.weapon_number == weapon; });
        EXPECT_NE(found, w.end()) << int{weapon};
        return static_cast<std::size_t>(found - w.begin());
    }

    // One tick with the commands, all addressed to `slot`.
    ::testing::AssertionResult tick(std::vector<engine::MatchCommand> commands = {}) {
        auto outcome = runtime->tick(commands);
        ++ticks;
        if (!outcome) return ::testing::AssertionFailure() << "tick " << ticks << ": " << outcome.error();
        for (const engine::CommonCueEntry& c : core().committed_cues.common)
            if (c.source.tag == engine::CueSource::kTeam && c.speech != 0)
                spoken.push_back({c.source.team, c.words[0], core().state.controller.hud.timer});
        return ::testing::AssertionSuccess();
    }
    // Ticks until the next turn's kelbo stands ready; false at the bound.
    ::testing::AssertionResult next_turn(std::uint64_t revision, int bound = 5000) {
        for (int t = 0; t < bound; ++t) {
            if (core().state.turn.revision > revision) {
                if (const auto slot = acting(); slot && core().actors->slots[*slot].movement.words[W::kMode] == 101)
                    return ::testing::AssertionSuccess();
            }
            if (auto r = tick(); !r) return r;
            if (runtime->over()) return ::testing::AssertionFailure() << "the match ended";
        }
        // What holds the next turn back: the turn flags and the live bodies.
        const sim::TurnState& turn = core().state.turn;
        auto f = ::testing::AssertionFailure();
        f << "no turn after revision " << revision << " within " << bound << "; phase " << int{turn.phase}
          << ", blocked " << int{turn.controller_blocked} << ", retreat " << turn.retreat;
        for (const engine::MatchProjectile& r : core().state.projectiles)
            if (!r.empty())
                f << "; body of weapon " << r.weapon << " kind " << r.kind() << " at " << (r.word(15) >> 16) << ", "
                  << (r.word(16) >> 16);
        return f;
    }

    // Skips the first two turns, which runs the Mortar's delay out, and has
    // the third turn's kelbo, `slot`, draw it.
    ::testing::AssertionResult draw_mortar_in_third_turn(std::size_t& slot) {
        for (std::uint64_t revision = 0; revision < 2; ++revision) {
            if (auto r = next_turn(revision); !r) return r;
            if (auto r = tick({command(kind::kSkip, *acting())}); !r) return r;
        }
        if (auto r = next_turn(2); !r) return r;
        slot = *acting();
        return tick({select(slot, kMortar)});
    }

    static engine::MatchCommand command(std::uint8_t kind, std::size_t slot, std::uint32_t value = 0,
                                        std::uint32_t second = 0) {
        engine::MatchCommand c;
        c.kind = kind;
        c.slot = slot;
        c.payload[0] = value;
        c.payload[1] = second;
        return c;
    }
    engine::MatchCommand select(std::size_t slot, std::uint8_t weapon) {
        engine::MatchCommand c = command(kind::kSelectCapability, slot);
        c.index = position_of(weapon);
        return c;
    }
    bool holds(std::size_t slot, std::uint8_t weapon) {
        const engine::SlotControls& s = core().controls.slots[slot];
        return s.current_selection && s.descriptor >= 0 &&
               core().weapons[static_cast<std::size_t>(s.descriptor)].weapon_number == weapon;
    }

    Hotseat hotseat;
    PreparedHotseat prepared;
    std::unique_ptr<EngineMatchRuntime> runtime;
    std::string error;
    int ticks = 0;
    // The speech cues the teams said, in order, with the HUD's hold after
    // the tick that said them.
    struct Speech {
        std::uint32_t team;
        std::uint32_t cue;
        std::int32_t hold;
    };
    std::vector<Speech> spoken;
};

Hotseat human_teams() {
    Hotseat h;
    h.words[kSelectionPauseWord] = 0;
    return h;
}

// Human teams whose Grenades are unlimited and may be thrown from the start.
Hotseat grenade_teams() {
    Hotseat h = human_teams();
    h.weapons.rows[kGrenadeRow][kStockWord] = kUnlimitedStock;
    h.weapons.rows[kGrenadeRow][kDelayWord] = 0;
    return h;
}

TEST(PreparedMatchRules, TheSetupsRulesReachTheEngine) {
    struct Case {
        std::int32_t girder_word, energy, selection_off;
        std::uint16_t range;
    };
    for (const Case c : {Case{0, 0, 0, 4000}, Case{1, 1, 1, 400}}) {
        Hotseat h = human_teams();
        h.words[kGirderRestrictWord] = c.girder_word;
        h.words[kEnergyReductionWord] = c.energy;
        h.words[kUserSelectionOffWord] = c.selection_off;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        EXPECT_EQ(p.core().girder_range, c.range);
        EXPECT_EQ(p.core().configuration.sudden_death_health_reduction, c.energy);
        EXPECT_EQ(p.core().configuration.sudden_death_selection_reset, c.selection_off);
    }
}

// A girder is admitted at the distance the setup allows (400 pixels under
// option word 18), measured from the kelbo to the image's top-left corner,
// and is stamped into the landscape; one pixel further it is not.
TEST(PreparedMatchRules, AGirderIsPlacedAtTheSetupsRange) {
    for (const std::int32_t distance : {400, 401}) {
        Hotseat h = human_teams();
        h.words[kGirderRestrictWord] = 1;
        h.weapons.rows[kGirderRow][kDelayWord] = 0;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        ASSERT_TRUE(p.next_turn(0));
        const std::size_t slot = *p.acting();
        ASSERT_TRUE(p.tick({p.select(slot, kGirder)}));
        ASSERT_TRUE(p.holds(slot, kGirder));
        ASSERT_TRUE(p.core().girders);
        const engine::GirderImage& image = (*p.core().girders)[p.core().controls.slots[slot].girder_choice];
        const auto& w = p.core().actors->slots[slot].movement.words;
        const std::int32_t kx = static_cast<std::int32_t>(w[W::kX]) >> 16;
        const std::int32_t ky = static_cast<std::int32_t>(w[W::kY]) >> 16;
        // Up and to the left of the kelbo, in the air.
        const std::int32_t left = kx - 100;
        const std::int32_t top = ky - (distance - 100);
        ASSERT_GE(top, 0);
        ASSERT_GE(left, 0);
        const auto x = static_cast<std::uint32_t>(left + (image.width >> 1)) << 16;
        const auto y = static_cast<std::uint32_t>(top + (image.height >> 1)) << 16;
        const auto solid_pixels = [&] {
            const sim::MonoMask mask = p.core().terrain.mask();
            int n = 0;
            for (std::int32_t j = 0; j < image.height; ++j)
                for (std::int32_t i = 0; i < image.width; ++i) n += mask.get(left + i, top + j) ? 1 : 0;
            return n;
        };
        ASSERT_EQ(solid_pixels(), 0);
        ASSERT_TRUE(p.tick({Played::command(kind::kTarget, slot, x, y)}));
        ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
        for (int t = 0; t < 200; ++t) ASSERT_TRUE(p.tick());
        EXPECT_EQ(solid_pixels() > 0, distance == 400) << distance;
        if (distance != 400) continue;
        // The girder's picture is drawn into the landscape's colour plane.
        const engine::TerrainPlanes& terrain = p.core().terrain;
        ASSERT_EQ(terrain.indexed.size(), std::size_t{terrain.width} * terrain.height);
        int drawn = 0, opaque = 0;
        for (std::int32_t j = 0; j < image.height; ++j)
            for (std::int32_t i = 0; i < image.width; ++i) {
                const std::uint8_t v = image.indices[static_cast<std::size_t>(j * image.width + i)];
                if (v == 0) continue;
                ++opaque;
                drawn += terrain.indexed[static_cast<std::size_t>((top + j) * terrain.width + left + i)] == v;
            }
        EXPECT_GT(opaque, 0);
        EXPECT_EQ(drawn, opaque);
    }
}

// A Grenade of blast power 75 and of 100, dropped at its thrower's feet,
// goes off without failing a tick: its crater takes land out of the
// collision mask, and the soil tile shows where the textured ground was.
TEST(PreparedMatchRules, AStrongBlastCarvesTheLandscapeWithItsSoil) {
    for (const std::int32_t power : {75, 100}) {
        Hotseat h = human_teams();
        h.weapons.rows[kGrenadeRow][kDelayWord] = 0;
        h.weapons.rows[kGrenadeRow][kBlastWord] = power;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        const auto& record = p.core().weapons[p.position_of(kGrenade)];
        ASSERT_TRUE(record.projectile);
        ASSERT_EQ(record.projectile->primary.blast, power);
        const engine::TerrainPlanes& terrain = p.core().terrain;
        ASSERT_TRUE(terrain.retained());
        ASSERT_EQ(terrain.material.size(), terrain.byte_length);
        const auto census = [&] {
            std::pair<int, int> solid_and_uncovered{0, 0};
            const engine::TerrainPlanes& t = p.core().terrain;
            for (std::int32_t y = 0; y < t.height; ++y)
                for (std::int32_t x = 0; x < t.width; ++x) {
                    if (t.solid(x, y))
                        ++solid_and_uncovered.first;
                    else if (t.indexed[static_cast<std::size_t>(y * t.width + x)] != 0)
                        ++solid_and_uncovered.second;
                }
            return solid_and_uncovered;
        };
        const auto before = census();
        EXPECT_EQ(before.second, 0) << "the sample's picture is its land";

        ASSERT_TRUE(p.next_turn(0));
        const std::size_t slot = *p.acting();
        ASSERT_TRUE(p.tick({p.select(slot, kGrenade)}));
        ASSERT_TRUE(p.holds(slot, kGrenade));
        const std::uint64_t revision = p.core().landscape_revision;
        ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
        ASSERT_TRUE(p.tick({Played::command(kind::kFireReleased, slot)}));
        for (int t = 0; t < 1000 && p.core().landscape_revision == revision; ++t) ASSERT_TRUE(p.tick()) << power;
        ASSERT_NE(p.core().landscape_revision, revision) << power;
        const auto after = census();
        EXPECT_LT(after.first, before.first) << power;
        EXPECT_GT(after.second, 0) << power;
    }
}

// A Skip hands the turn to the other team; the Grenade, delayed one turn,
// is refused in its team's first turn and offered in its second, when the
// team's newly available weapons record it; the Mortar fires at its fixed
// power without charging.
TEST(PreparedMatchRules, SkipsDelaysAndAFixedLaunchPower) {
    Played p(human_teams());
    ASSERT_TRUE(p.runtime) << p.error;
    const engine::PreparedWeaponRecord& mortar = p.core().weapons[p.position_of(kMortar)];
    EXPECT_EQ(mortar.control_profile.launch_power, 100);
    EXPECT_EQ(p.core().weapons[p.position_of(kGrenade)].control_profile.launch_power, 0);

    ASSERT_TRUE(p.next_turn(0));
    const std::size_t first = *p.acting();
    ASSERT_TRUE(p.tick({p.select(first, kGrenade)}));
    EXPECT_FALSE(p.holds(first, kGrenade)) << "the Grenade's delay has not run";
    EXPECT_TRUE(p.core().controls.newly_available.empty());

    ASSERT_TRUE(p.tick({Played::command(kind::kSkip, first)}));
    ASSERT_TRUE(p.next_turn(1));
    const std::size_t second = *p.acting();
    EXPECT_NE(second / 8, first / 8) << "the Skip gave the turn to the same team";
    ASSERT_TRUE(p.tick({Played::command(kind::kSkip, second)}));
    ASSERT_TRUE(p.next_turn(2));
    const std::size_t again = *p.acting();
    ASSERT_EQ(again / 8, first / 8);

    ASSERT_TRUE(p.tick({p.select(again, kGrenade)}));
    EXPECT_TRUE(p.holds(again, kGrenade));
    const auto& available = p.core().controls.newly_available;
    const auto team = static_cast<std::uint8_t>(first / 8 + 1);
    EXPECT_TRUE(std::any_of(available.begin(), available.end(), [&](const engine::NewlyAvailableWeapons& n) {
        return n.team == team && (n.mask & (std::uint64_t{1} << (2 + kGrenade - 1))) != 0;
    }));

    ASSERT_TRUE(p.tick({p.select(again, kMortar)}));
    ASSERT_TRUE(p.holds(again, kMortar));
    ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, again)}));
    const engine::SlotControls& shot = p.core().controls.slots[again];
    EXPECT_TRUE(shot.shot_phase >= 2) << int{shot.shot_phase};
    EXPECT_EQ(shot.charge, 65536);
}

// A kelbo holding its Mortar that is told to walk puts the weapon away and
// walks off; once it has stood still a while it draws the weapon again, and
// walks off again when told. No tick fails.
TEST(PreparedMatchRules, AKelboWithItsWeaponOutWalksAway) {
    Played p(human_teams());
    ASSERT_TRUE(p.runtime) << p.error;
    std::size_t slot = 0;
    ASSERT_TRUE(p.draw_mortar_in_third_turn(slot));
    ASSERT_TRUE(p.holds(slot, kMortar));
    const auto& words = p.core().actors->slots[slot].movement.words;
    for (int round = 0; round < 2; ++round) {
        for (int t = 0; t < 30; ++t) ASSERT_TRUE(p.tick());
        ASSERT_EQ(words[W::kMode], 103u) << "round " << round << ": the Mortar is out";
        const std::uint32_t x = words[W::kX];
        for (int t = 0; t < 20; ++t)
            ASSERT_TRUE(p.tick({Played::command(kind::kInput, slot, sim::input_code::kWalkRight)})) << round;
        EXPECT_GT(static_cast<std::int32_t>(words[W::kX]), static_cast<std::int32_t>(x) + 4 * 65536)
            << "round " << round << ", mode " << words[W::kMode];
        EXPECT_TRUE(p.holds(slot, kMortar)) << round;
    }
}

// A Skip in the selection pause at the start of a turn hands it on too.
TEST(PreparedMatchRules, ASkipInTheSelectionPauseHandsTheTurnOn) {
    Hotseat h;
    h.words[kSelectionPauseWord] = 5;
    Played p(h);
    ASSERT_TRUE(p.runtime) << p.error;
    std::vector<std::size_t> teams;
    for (std::uint64_t revision = 0; teams.size() < 5;) {
        ASSERT_TRUE(p.next_turn(revision));
        revision = p.core().state.turn.revision;
        const std::size_t slot = *p.acting();
        ASSERT_NE(p.core().state.turn.controller_blocked, 0) << "the turn starts in its selection pause";
        if (!teams.empty()) {
            EXPECT_NE(slot / 8, teams.back()) << "turn " << teams.size();
        }
        teams.push_back(slot / 8);
        ASSERT_TRUE(p.tick({Played::command(kind::kSkip, slot)}));
    }
}

// Sudden death under the energy-reduction rule leaves every kelbo at one
// health; without the rule their health stays.
TEST(PreparedMatchRules, SuddenDeathReducesEnergyOnlyUnderItsRule) {
    for (const std::int32_t energy : {1, 0}) {
        Hotseat h = human_teams();
        h.words[kRoundMinutesWord] = 1;
        h.words[kTurnSecondsWord] = 15;
        h.words[kEnergyReductionWord] = energy;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        for (int t = 0; t < 20000 && p.core().state.round.sudden_death == 0; ++t) ASSERT_TRUE(p.tick());
        ASSERT_NE(p.core().state.round.sudden_death, 0) << energy;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            const sim::PreparedControl& c = p.core().actors->slots[s];
            if (c.empty()) continue;
            if (energy != 0) {
                EXPECT_EQ(c.binding.health, 1u) << s;
            } else {
                EXPECT_GT(c.binding.health, 1u) << s;
            }
        }
    }
}

// Two human teams that only move, throw Grenades at their own feet and skip:
// every turn goes to the other team, every Grenade goes off, and sudden
// death's water ends the match.
TEST(PreparedMatchRules, AMatchDrivenByCommandsHandsEveryTurnOnAndEnds) {
    Hotseat h = human_teams();
    h.words[kRoundMinutesWord] = 1;
    h.words[kTurnSecondsWord] = 15;
    h.words[kWaterRiseWord] = 32;
    h.words[kEnergyReductionWord] = 1;
    Played p(h);
    ASSERT_TRUE(p.runtime) << p.error;
    std::vector<std::size_t> teams;
    int grenades = 0;
    for (std::uint64_t revision = 0; !p.runtime->over();) {
        auto started = p.next_turn(revision, 8000);
        if (!started && p.runtime->over()) break;
        ASSERT_TRUE(started) << "turn " << teams.size();
        revision = p.core().state.turn.revision;
        const std::size_t slot = *p.acting();
        if (!teams.empty()) {
            EXPECT_NE(slot / 8, teams.back()) << "turn " << teams.size();
        }
        teams.push_back(slot / 8);
        // Every Grenade thrown in an earlier turn has gone off.
        const auto grenade = static_cast<std::int32_t>(p.position_of(kGrenade));
        for (const engine::MatchProjectile& r : p.core().state.projectiles)
            EXPECT_FALSE(!r.empty() && r.weapon == grenade) << "turn " << teams.size();
        switch (teams.size() % 3) {
            case 0:  // walk, then skip
                for (int t = 0; t < 20; ++t)
                    ASSERT_TRUE(p.tick({Played::command(kind::kInput, slot, sim::input_code::kWalkRight)}));
                ASSERT_TRUE(p.tick({Played::command(kind::kSkip, slot)}));
                break;
            case 1:  // a Grenade dropped at the thrower's feet, once it may be thrown
                ASSERT_TRUE(p.tick({p.select(slot, kGrenade)}));
                if (!p.holds(slot, kGrenade)) break;
                ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
                ASSERT_TRUE(p.tick({Played::command(kind::kFireReleased, slot)}));
                ++grenades;
                break;
            default:  // the turn runs out
                break;
        }
        ASSERT_LT(p.ticks, 60000) << "the match stalled";
    }
    EXPECT_TRUE(p.runtime->over());
    EXPECT_GT(grenades, 0);
    EXPECT_GT(teams.size(), 4u);
}


// A kelbo that fires its Shotgun whenever it stands ready gets the weapon's
// actions in its turn and no more, although its stock is unlimited; the
// turn then runs out on its clock and goes to the other team.
TEST(PreparedMatchRules, AShotgunFiresItsActionsOnceATurnAndTheTurnRunsOut) {
    Hotseat h = human_teams();
    h.words[kTurnSecondsWord] = 15;
    h.weapons.rows[kShotgunRow][kDelayWord] = 0;
    h.weapons.rows[kShotgunRow][kStockWord] = kUnlimitedStock;
    Played p(h);
    ASSERT_TRUE(p.runtime) << p.error;
    const engine::PreparedWeaponRecord& shotgun = p.core().weapons[p.position_of(kShotgun)];
    ASSERT_TRUE(shotgun.firearm);
    ASSERT_EQ(shotgun.firearm->actions, 2);

    ASSERT_TRUE(p.next_turn(0));
    const std::uint64_t revision = p.core().state.turn.revision;
    const std::size_t slot = *p.acting();
    ASSERT_TRUE(p.tick({p.select(slot, kShotgun)}));
    ASSERT_TRUE(p.holds(slot, kShotgun));
    int actions = 0;
    for (int t = 0; t < 3000 && p.core().state.turn.revision == revision; ++t) {
        const engine::FirearmState before = p.core().controls.slots[slot].firearm;
        const std::uint32_t mode = p.core().actors->slots[slot].movement.words[W::kMode];
        const bool ready = p.acting() == slot && mode >= 101 && mode <= 103 &&
                           (before.phase == engine::firearm_phase::kReady ||
                            before.phase == engine::firearm_phase::kDone);
        std::vector<engine::MatchCommand> fire;
        if (ready) fire.push_back(Played::command(kind::kFirePressed, slot));
        ASSERT_TRUE(p.tick(fire));
        if (p.core().controls.slots[slot].firearm.phase == engine::firearm_phase::kAiming &&
            before.phase != engine::firearm_phase::kAiming)
            ++actions;
    }
    EXPECT_EQ(actions, 2);
    ASSERT_GT(p.core().state.turn.revision, revision) << "the turn never ended";
    ASSERT_TRUE(p.next_turn(revision));
    EXPECT_NE(*p.acting() / 8, slot / 8);
}

// While a melee swing or a terrain tool's use is under way the turn's clock
// waits, as it waits for a firearm's shot, and it runs again once the use is
// over.
TEST(PreparedMatchRules, TheTurnClockWaitsForAMeleeOrToolUse) {
    struct Case {
        std::uint8_t weapon;
        std::size_t row;
    };
    for (const Case c : {Case{kBaseballBat, kBaseballBatRow}, Case{kPneumaticDrill, kPneumaticDrillRow}}) {
        Hotseat h = human_teams();
        h.words[kTurnSecondsWord] = 15;
        h.weapons.rows[c.row][kDelayWord] = 0;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        ASSERT_TRUE(p.next_turn(0));
        const std::size_t slot = *p.acting();
        ASSERT_TRUE(p.tick({p.select(slot, c.weapon)}));
        ASSERT_TRUE(p.holds(slot, c.weapon)) << int{c.weapon};
        const auto in_use = [&] {
            const engine::SlotControls& s = p.core().controls.slots[slot];
            return (s.melee.phase >= 1 && s.melee.phase <= 4) ||
                   (s.terrain_tool.phase >= 1 && s.terrain_tool.phase <= 4);
        };
        ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
        ASSERT_TRUE(in_use()) << int{c.weapon};
        const std::int32_t remaining = p.core().state.turn.remaining;
        int ticks_in_use = 0;
        std::optional<int> clock_ran;
        for (; in_use() && ticks_in_use < 3000; ++ticks_in_use) {
            ASSERT_TRUE(p.tick());
            if (in_use() && !clock_ran && p.core().state.turn.remaining != remaining) clock_ran = ticks_in_use;
        }
        EXPECT_FALSE(clock_ran) << int{c.weapon} << ": the clock ran at tick " << *clock_ran << " of the use";
        ASSERT_FALSE(in_use()) << int{c.weapon};
        EXPECT_GT(ticks_in_use, 1) << int{c.weapon};
    }
}

// Each strike of the scheme, called in over open ground beside its kelbo,
// drops its payloads without failing a tick, and the turn goes on to the
// other team. The Napalm Strike's flames land, burn and go out before it.
TEST(PreparedMatchRules, EveryStrikeLandsAndTheTurnGoesOn) {
    struct Case {
        std::uint8_t weapon;
        std::size_t row;
    };
    for (const Case c : {Case{kAirStrike, kAirStrikeRow}, Case{kHomingStrike, kHomingStrikeRow},
                         Case{kNapalmStrike, kNapalmStrikeRow}, Case{kZizuRozeri, kZizuRozeriRow}}) {
        Hotseat h = human_teams();
        h.weapons.rows[c.row][kDelayWord] = 0;
        // Flames that spread five times, every second, and rest for three
        // seconds.
        h.weapons.rows[kNapalmStrikeRow][kFlameCountWord] = 5;
        h.weapons.rows[kNapalmStrikeRow][kFireSpreadWord] = 10;
        h.weapons.rows[kNapalmStrikeRow][kFireLifetimeWord] = 60;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        ASSERT_FALSE(p.core().terrain.has_roof());
        ASSERT_TRUE(p.next_turn(0));
        const std::uint64_t revision = p.core().state.turn.revision;
        const std::size_t slot = *p.acting();
        ASSERT_TRUE(p.tick({p.select(slot, c.weapon)}));
        ASSERT_TRUE(p.holds(slot, c.weapon)) << int{c.weapon};
        const auto& w = p.core().actors->slots[slot].movement.words;
        const std::int32_t kx = static_cast<std::int32_t>(w[W::kX]) >> 16;
        const std::int32_t width = p.core().terrain.width;
        const std::int32_t x = kx + 150 < width ? kx + 150 : kx - 150;
        ASSERT_TRUE(p.tick({Played::command(kind::kTarget, slot, static_cast<std::uint32_t>(x) << 16, 40u << 16)}));
        const std::uint64_t landscape = p.core().landscape_revision;
        ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
        const auto flames = [&] {
            const auto& records = p.core().state.projectiles;
            return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [](const auto& r) {
                return r.live() && r.part == engine::ProjectilePart::kFlame;
            }));
        };
        const auto next_ready = [&] {
            const auto acting = p.acting();
            return p.core().state.turn.revision > revision && acting &&
                   p.core().actors->slots[*acting].movement.words[W::kMode] == 101;
        };
        std::size_t most_flames = 0;
        for (int t = 0; t < 6000 && !next_ready() && !p.runtime->over(); ++t) {
            ASSERT_TRUE(p.tick()) << int{c.weapon};
            most_flames = std::max(most_flames, flames());
        }
        ASSERT_TRUE(next_ready()) << int{c.weapon} << ": no next turn";
        EXPECT_NE(*p.acting() / 8, slot / 8) << int{c.weapon};
        EXPECT_NE(p.core().landscape_revision, landscape) << int{c.weapon} << ": nothing landed";
        EXPECT_EQ(most_flames > 0, c.weapon == kNapalmStrike) << int{c.weapon} << ": " << most_flames << " flames";
        EXPECT_EQ(flames(), 0u) << int{c.weapon} << ": flames burn on into the next turn";
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation

namespace kx::client::hotseat_match::preparation {
namespace {

// Once a shot's turn is over, a team has its say about it: a Grenade that
// hurts nobody is "Oops" (cue 41) from the thrower's team or "Missed" (31)
// from the team that answers it, and the comment holds the next turn back
// two seconds (100 ticks) while it plays.
TEST(PreparedMatchRules, ATeamsCommentOnAShotHoldsTheNextTurn) {
    Played p(grenade_teams());
    ASSERT_TRUE(p.runtime) << p.error;
    for (std::uint64_t revision = 0; revision < 4;) {
        ASSERT_TRUE(p.next_turn(revision));
        revision = p.core().state.turn.revision;
        const std::size_t slot = *p.acting();
        ASSERT_TRUE(p.tick({p.select(slot, kGrenade)}));
        ASSERT_TRUE(p.holds(slot, kGrenade));
        ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
        for (int t = 0; t < 20; ++t) ASSERT_TRUE(p.tick());
        ASSERT_TRUE(p.tick({Played::command(kind::kFireReleased, slot)}));
        const std::size_t said = p.spoken.size();
        const int fired = p.ticks;
        ASSERT_TRUE(p.next_turn(revision));
        const auto comment = std::find_if(p.spoken.begin() + static_cast<std::ptrdiff_t>(said), p.spoken.end(),
                                          [](const Played::Speech& s) { return s.cue == 41 || s.cue == 31; });
        ASSERT_NE(comment, p.spoken.end()) << "turn " << revision;
        EXPECT_EQ(comment->hold, 100) << "turn " << revision;
        EXPECT_GT(p.ticks - fired, 100) << "turn " << revision;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation

namespace kx::client::hotseat_match::preparation {
namespace {

// Each turn's damage goes to the kelbo whose turn it was: four turns of the
// two teams each drop a Grenade at the thrower's feet, and whatever the
// turn's blast took from anyone is credited as dealt by that thrower alone
// (to its own team, or to the other), never by the kelbo of an earlier turn.
// Each new turn is one owner switch in the statistics lines until its first
// notice.
TEST(PreparedMatchRules, EachTurnsDamageIsCreditedToItsThrower) {
    Played p(grenade_teams());
    ASSERT_TRUE(p.runtime) << p.error;
    const auto& statistics = p.core().state.statistics;
    const auto& lines = p.core().state.statistics_lines;
    const auto received = [&] {
        std::int64_t sum = 0;
        for (const engine::DamageCounters& d : statistics.damage) sum += d.received;
        return sum;
    };
    std::vector<std::size_t> throwers;
    std::int64_t taken = 0;
    for (std::uint64_t revision = 0; throwers.size() < 4;) {
        ASSERT_TRUE(p.next_turn(revision));
        revision = p.core().state.turn.revision;
        const std::size_t slot = *p.acting();
        const engine::KelboIdentity thrower{static_cast<std::uint32_t>(slot / 8 + 1),
                                            static_cast<std::uint32_t>(slot % 8 + 1)};
        if (!throwers.empty()) {
            EXPECT_NE(slot / 8, throwers.back() / 8);
        }
        throwers.push_back(slot);

        const auto before = statistics.damage;
        const std::int64_t received_before = received();
        ASSERT_TRUE(p.tick({p.select(slot, kGrenade)}));
        ASSERT_TRUE(p.holds(slot, kGrenade));
        EXPECT_EQ(lines.attributed, thrower);
        EXPECT_EQ(lines.lines, (std::vector<engine::OwnerSwitch>{{0, thrower}})) << "turn " << revision;
        EXPECT_EQ(lines.entries, std::vector<engine::StatisticsEntry>{});
        ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
        ASSERT_TRUE(p.tick({Played::command(kind::kFireReleased, slot)}));
        ASSERT_TRUE(p.next_turn(revision));
        const std::int64_t turn_damage = received() - received_before;
        taken += turn_damage;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            const std::int64_t dealt = std::int64_t{statistics.damage[s].dealt} + statistics.damage[s].own_team -
                                       before[s].dealt - before[s].own_team;
            EXPECT_EQ(dealt, s == slot ? turn_damage : 0) << "turn " << revision << ", slot " << s;
        }
        EXPECT_EQ(statistics.shots[slot].shots, std::count(throwers.begin(), throwers.end(), slot));
    }
    EXPECT_GT(taken, 0) << "a Grenade at its thrower's feet hurts";
    EXPECT_GT(lines.observed_prefix, 0u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation

namespace kx::client::hotseat_match::preparation {
namespace {

// A human team's turn marks its kelbo, so that a player who leaves it
// standing five seconds is prompted (the idle indicator rises); a computer
// team's kelbo is not marked.
TEST(PreparedMatchRules, AHumanTurnMarksItsKelboForTheIdlePrompt) {
    for (const bool computer : {false, true}) {
        Hotseat h = human_teams();
        if (computer) h.records[0].cpu_word = h.records[1].cpu_word = 0x105;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        ASSERT_TRUE(p.next_turn(0));
        const std::size_t slot = *p.acting();
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            if (p.core().actors->slots[s].empty()) continue;
            EXPECT_EQ(p.core().controls.slots[s].mark, !computer && s == slot ? 1u : 0u) << s << " " << computer;
        }
        if (computer) continue;
        for (int t = 0; t < 300; ++t) ASSERT_TRUE(p.tick());
        EXPECT_EQ(p.core().state.indicators[slot].targets, (std::array<std::int32_t, 2>{65536, 65536}));
    }
}

// The camera regions follow a kelbo the blast of its own Grenade throws: the
// moving revivo's box takes in where it flies, while no box is drawn before
// anything moves.
TEST(PreparedMatchRules, TheCameraRegionsFollowAThrownKelbo) {
    Played p(grenade_teams());
    ASSERT_TRUE(p.runtime) << p.error;
    ASSERT_TRUE(p.next_turn(0));
    const engine::CameraRegions& camera = p.core().state.camera;
    constexpr std::size_t kMovingClass = 2;
    EXPECT_FALSE(camera.boxes[kMovingClass - 1].present);
    const std::size_t slot = *p.acting();
    ASSERT_TRUE(p.tick({p.select(slot, kGrenade)}));
    ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
    ASSERT_TRUE(p.tick({Played::command(kind::kFireReleased, slot)}));
    bool thrown = false;
    for (int t = 0; t < 1000 && !thrown; ++t) {
        ASSERT_TRUE(p.tick());
        const sim::PreparedControl& c = p.core().actors->slots[slot];
        thrown = !c.empty() && c.movement.words[W::kContinuationLock] == 0 && c.movement.words[W::kVy] != 0;
    }
    ASSERT_TRUE(thrown) << "the blast moves its thrower";
    for (int t = 0; t < 5; ++t) ASSERT_TRUE(p.tick());
    const engine::CameraBox& box = camera.boxes[kMovingClass - 1];
    ASSERT_TRUE(box.present);
    EXPECT_LE(box.min_x, box.max_x);
    EXPECT_LE(box.min_y, box.max_y);
}

// The Mortar's aiming pose shows the kelbo's aim as its frame: the pose
// taken out at the level aim follows the aim the controls hold (the Mortar
// turns the level aim into its own), and follows each aim step after it.
TEST(PreparedMatchRules, TheAimingPoseShowsTheKelbosAim) {
    Played p(human_teams());
    ASSERT_TRUE(p.runtime) << p.error;
    std::size_t slot = 0;
    ASSERT_TRUE(p.draw_mortar_in_third_turn(slot));
    ASSERT_TRUE(p.tick({Played::command(kind::kAim, slot, 1, 0)}));
    const engine::SlotControls& controls = p.core().controls.slots[slot];
    for (int t = 0; t < 10; ++t) {
        ASSERT_TRUE(p.tick(t == 5 ? std::vector{Played::command(kind::kAim, slot, 1, 0)}
                                  : std::vector<engine::MatchCommand>{}));
        const sim::PreparedControl& kelbo = p.core().actors->slots[slot];
        ASSERT_EQ(kelbo.movement.words[W::kMode], 103u) << t;
        const sim::PoseRecord pose = sim::current_pose(kelbo.movement);
        ASSERT_TRUE(engine::is_aiming_sprite(pose.provider)) << pose.provider;
        EXPECT_EQ(pose.phase, controls.aim) << "tick " << t;
    }
    EXPECT_NE(controls.aim, 0x8000u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation

namespace kx::client::hotseat_match::preparation {
namespace {

// Air Strikes called in on enemy revivo of one health kill them, and the
// shooter's team has its say once the turn is over: the match's first
// damage is first blood (cue 16), a later shot that kills one kelbo gives
// cue 13 and one that kills two cue 3. The carrier drops its payloads from
// its drop lead on, so its carpet ends about where it was called in: the
// scheme's count and power make it reach the kelbo (one payload of power 1,
// as an all-ones row gives, lands short of its target and hurts nobody).
TEST(PreparedMatchRules, AnAirStrikesKillsGiveTheShootersTeamItsSay) {
    Hotseat h = human_teams();
    h.seed = 8;  // the shooting team's two revivo at the left end, the other six beside them
    h.options.revivo_per_team = {2, 6, 0, 0, 0, 0};
    h.words[kStartingHealthWord] = 1;
    h.weapons.rows[kAirStrikeRow][kDelayWord] = 0;
    h.weapons.rows[kAirStrikeRow][kStockWord] = kUnlimitedStock;
    // Twelve payloads 32 pixels apart, each blast reaching about 70 pixels.
    h.weapons.rows[kAirStrikeRow][kStrikeCountWord] = 12;
    h.weapons.rows[kAirStrikeRow][kStrikePowerWord] = 30;
    Played p(h);
    ASSERT_TRUE(p.runtime) << p.error;
    ASSERT_TRUE(p.next_turn(0));
    std::uint64_t revision = p.core().state.turn.revision;
    ASSERT_EQ(*p.acting() / 8, 0u);

    const auto& slots = p.core().actors->slots;
    const auto x_of = [&](std::size_t s) { return static_cast<std::int32_t>(slots[s].movement.words[W::kX]); };
    const auto y_of = [&](std::size_t s) { return static_cast<std::int32_t>(slots[s].movement.words[W::kY]); };
    const auto alive = [&](std::size_t s) { return !slots[s].empty() && slots[s].binding.health > 0; };
    std::vector<std::size_t> enemies;  // left to right
    for (std::size_t s = 8; s < 16; ++s)
        if (alive(s)) enemies.push_back(s);
    std::sort(enemies.begin(), enemies.end(), [&](std::size_t a, std::size_t b) { return x_of(a) < x_of(b); });
    ASSERT_EQ(enemies.size(), 6u);
    ASSERT_LT(x_of(0), x_of(enemies[0]));
    ASSERT_LT(x_of(1), x_of(enemies[0]));

    // The rightmost enemy, the next one, then the two after it at once,
    // called in between them; two enemies are left standing.
    struct Shot {
        std::vector<std::size_t> targets;
        std::uint32_t cue;
    };
    const std::array<Shot, 3> shots{Shot{{enemies[5]}, 16}, Shot{{enemies[4]}, 13}, Shot{{enemies[2], enemies[3]}, 3}};
    for (const Shot& shot : shots) {
        while (*p.acting() / 8 != 0) {
            ASSERT_TRUE(p.tick({Played::command(kind::kSkip, *p.acting())}));
            ASSERT_TRUE(p.next_turn(revision));
            revision = p.core().state.turn.revision;
        }
        const std::size_t slot = *p.acting();
        std::int64_t x = 0, y = 0;
        for (const std::size_t t : shot.targets) {
            x += x_of(t);
            y += y_of(t);
        }
        const auto n = static_cast<std::int64_t>(shot.targets.size());
        ASSERT_TRUE(p.tick({p.select(slot, kAirStrike)}));
        ASSERT_TRUE(p.holds(slot, kAirStrike));
        ASSERT_TRUE(p.tick({Played::command(kind::kTarget, slot, static_cast<std::uint32_t>(x / n),
                                            static_cast<std::uint32_t>(y / n))}));
        const std::size_t said = p.spoken.size();
        ASSERT_TRUE(p.tick({Played::command(kind::kFirePressed, slot)}));
        ASSERT_TRUE(p.next_turn(revision));
        revision = p.core().state.turn.revision;

        std::vector<std::size_t> killed;
        for (const std::size_t e : enemies)
            if (!alive(e)) killed.push_back(e);
        std::erase_if(enemies, [&](std::size_t e) { return !alive(e); });
        std::vector<std::size_t> targets = shot.targets;
        std::sort(targets.begin(), targets.end());
        std::sort(killed.begin(), killed.end());
        EXPECT_EQ(killed, targets) << "cue " << shot.cue;
        EXPECT_TRUE(alive(0) && alive(1)) << "cue " << shot.cue << ": the shooters are hit";
        std::vector<std::pair<std::uint32_t, std::uint32_t>> comments;
        for (std::size_t i = said; i < p.spoken.size(); ++i) comments.emplace_back(p.spoken[i].team, p.spoken[i].cue);
        EXPECT_EQ(comments, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, shot.cue}}));
    }
    EXPECT_EQ(enemies.size(), 2u);
    EXPECT_FALSE(p.runtime->over());
}

// The crate-rain cheat (2) rains special crates. Under secret weapons the
// match prepares every weapon they can hold, whether or not ordinary crates
// drop, and the rain is owed; without them the crates could hold weapons no
// team was given, and the cheat is refused, so that no collected crate fails
// its tick.
TEST(PreparedMatchRules, TheCrateRainIsOwedOnlyWhenItsWeaponsArePrepared) {
    struct Case {
        std::int32_t secret, crates;
    };
    for (const Case c : {Case{1, 15}, Case{1, 0}, Case{0, 15}}) {
        Hotseat h = human_teams();
        h.words[kSecretWeaponsWord] = c.secret;
        h.words[kCrateChanceWord] = c.crates;
        Played p(h);
        ASSERT_TRUE(p.runtime) << p.error;
        const auto prepared = [&](std::uint8_t weapon) {
            return std::ranges::any_of(p.core().weapons, [&](const auto& w) { return w.weapon_number == weapon; });
        };
        const sim::SpecialCrateBag& bag = p.core().state.crates.rules.forced.bag;
        const bool every =
            std::all_of(bag.available.begin(), bag.available.begin() + bag.available_len,
                        [&](const sim::SpecialCrateCard& k) { return k.present == 0 || prepared(k.weapon); });
        EXPECT_EQ(every, c.secret != 0) << c.secret << " " << c.crates;
        const auto applied = p.runtime->apply_cheat_word(2);
        ASSERT_TRUE(p.tick());
        if (c.secret != 0) {
            EXPECT_TRUE(applied) << c.crates << ": " << applied.error();
            EXPECT_GT(p.core().state.crates.special_owed, 0u) << c.crates;
        } else {
            ASSERT_FALSE(applied);
            EXPECT_EQ(applied.error(), "Super Shopper needs Secret weapons turned on in the scheme.");
            EXPECT_EQ(p.core().state.crates.special_owed, 0u);
        }
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
