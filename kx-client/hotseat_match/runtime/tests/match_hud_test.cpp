// The HUD model over the sample match: banners with their suffixes and
// keys, the clock line with hidden time and sudden death, the status and
// fuse lines by weapon, the menu's usable entries, team bars and the case of
// no active kelbo. Positions of the sample scheme as in hud_actions_test.
#include "kx/client/hotseat_match/runtime/match_hud.hpp"

#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

// Indices into the core's weapon table, which arm() stores as the slot's descriptor. They hold for
// the sample scheme's order only; in another order the cases would arm other weapons.
constexpr std::size_t kHudZivirod = 0, kHudShotgun = 9, kHudDuviZarir = 13, kHudStrike = 23, kHudDynamite = 27,
                      kHudRope = 31, kHudTeleport = 34, kHudDrill = 36, kHudGirder = 37;

// A match run up to its first live turn, with the waits that would hide a usable weapon removed.
// The tests write engine state directly and read hud() without stepping a tick, so each line shows
// just the fields that were set.
struct Hud : Rig {
    std::size_t slot = 0;
    Hud() {
        until_turn();
        // Worked out after until_turn, since no kelbo is active before it.
        slot = (core().state.turn.active_team - 1u) * 8u + core().state.turn.active_kelbo - 1u;
        // A weapon still under a delay is listed as unusable, which would upset the menu checks.
        core().controls.teams[slot / 8].weapon_delays.fill(0);
        core().state.turn.selection_pause[slot / 8].a8 = 0;  // the pre-action pause is over
    }
    // A reference into the live controls: a write through it shows in the next hud().
    engine::SlotControls& s() { return core().controls.slots[slot]; }
    // Sets the flag as well as the index, so that the slot counts as holding the weapon at this
    // position.
    void arm(std::size_t position) {
        s().current_selection = true;
        s().descriptor = static_cast<std::int32_t>(position);
    }
    void pose(std::uint32_t p) { core().actors->slots[slot].movement.words[sim::KelboMovementWords::kMode] = p; }
    const std::string& team_name() { return core().teams[slot / 8].name; }
    MatchHud hud() { return rt().hud(); }
};

TEST(MatchHud, WithoutAnActiveKelboTheWeaponFieldsRest) {
    // The plain rig, because Hud would already have run on to an active kelbo.
    Rig r;
    ASSERT_FALSE(r.core().state.turn.active());
    const MatchHud h = r.rt().hud();
    EXPECT_EQ(h.banner, "Preparing turn");
    EXPECT_EQ(h.aim, "—");
    EXPECT_EQ(h.status_line, "Select a weapon");
    EXPECT_EQ(h.fuse_line, "—");
    EXPECT_TRUE(h.menu_entries.empty());
    EXPECT_FALSE(h.active_kelbo);
    EXPECT_FALSE(h.has_weapon);
    ASSERT_EQ(h.team_bars.size(), r.core().teams.size());
    EXPECT_EQ(h.team_bars[0].name, r.core().teams[0].name);
    EXPECT_GT(h.team_bars[0].health, 0);
}

TEST(MatchHud, BannersCarryTheirKindsSuffixesAndKeys) {
    Hud h;
    // No tick runs in this test, so the revision stays the same for all the keys below.
    const std::uint64_t turns = h.core().state.turn.revision;
    const std::string turn = h.team_name() + "'s turn";
    struct Case {
        std::uint8_t phase;
        std::string banner;
        std::uint64_t kind;
    };
    const Case cases[] = {{0, "Preparing turn", 0},
                          {1, turn, 1},
                          {2, h.team_name() + "'s retreat", 2},
                          {3, "Resolving shots and deaths", 3},
                          {4, "Match complete", 4}};
    for (const Case& c : cases) {
        h.core().state.turn.phase = c.phase;
        const MatchHud m = h.hud();
        EXPECT_EQ(m.banner, c.banner);
        // Kinds run from 0 to 5, so a factor of 6 keeps the keys of different turns apart. With
        // revision 3, a retreat gives 20 and a pre-action pause 23, and the next revision starts
        // at 24.
        EXPECT_EQ(m.banner_key, c.kind + 6 * turns);
    }
    // A computer team in its pre-action pause: both suffixes, kind 5.
    h.core().state.turn.phase = 1;
    (*h.core().configuration.teams)[h.slot / 8].computer_controlled = true;
    h.core().configuration.selection_pause_seconds = 3;
    // A pause with time left turns the phase 1 banner from kind 1 into kind 5, and the clock line
    // shows this count in milliseconds.
    h.core().state.turn.selection_pause[h.slot / 8].a8 = 1500;
    const MatchHud m = h.hud();
    EXPECT_EQ(m.banner, turn + " · Computer-controlled · Pre-action pause");
    EXPECT_EQ(m.banner_key, 5 + 6 * turns);
    EXPECT_TRUE(m.clock_line.starts_with("Pre-action pause · 1500 ms · "));
    for (const HudMenuEntry& e : m.menu_entries) EXPECT_FALSE(e.usable) << e.name;  // a computer's menu
}

TEST(MatchHud, TheClockLineHidesTimeButNotSuddenDeath) {
    Hud h;
    // Tenths are cut off, not rounded: 12345 ms reads 12.3 s, and the 2999 ms of retreat below
    // read 2.9 s, not 3.0.
    h.core().state.turn.remaining = 12345;
    h.core().state.round.time_left_ms = 61050;
    h.core().actors->shared[sim::shared_word::kWaterline] = 640;
    EXPECT_EQ(h.hud().clock_line, "12.3 s · Round 61.0 s · Water level 640");
    h.core().state.turn.phase = 2;
    h.core().state.turn.retreat = 2999;
    EXPECT_EQ(h.hud().clock_line, "Retreat · 2.9 s · Round 61.0 s · Water level 640");
    // The phase is still the retreat, but hiding the time removes that word too. Sudden death then
    // takes the place of the hidden round time, and the water level stays in view throughout.
    h.rt().set_time_hidden(true);
    EXPECT_EQ(h.hud().clock_line, "Time hidden · Round time hidden · Water level 640");
    h.core().state.round.sudden_death = 1;
    EXPECT_EQ(h.hud().clock_line, "Time hidden · Sudden death · Water level 640");
    // The shared words are unsigned, so a wind of -3 is stored as its two's complement and must be
    // read back as signed to give Left.
    h.core().actors->shared[sim::shared_word::kWind] = static_cast<std::uint32_t>(-3);
    EXPECT_EQ(h.hud().wind, "Left");
}

TEST(MatchHud, StatusAndFuseLinesFollowTheHeldWeapon) {
    struct Case {
        const char* what;
        std::size_t position;
        void (*prepare)(Hud&);
        std::string status;
    };
    // A prepare function sets only the fields its weapon's line depends on. A charge of 32768 is
    // half of 65536 and so reads 50%.
    const Case cases[] = {
        {"a launched weapon's power", kHudZivirod, [](Hud& h) { h.s().charge = 32768; }, "50%"},
        {"the rope, aiming", kHudRope, [](Hud&) {}, "Aim, then Fire rope"},
        {"the rope, extending", kHudRope, [](Hud& h) { h.s().rope[0] = 40; }, "Rope extending"},
        {"the rope, released", kHudRope, [](Hud& h) { h.pose(114); }, "Rope released · Fire to re-attach"},
        {"a mobility tool", kHudTeleport, [](Hud&) {}, "Mobility tool"},
        {"the Girder", kHudGirder, [](Hud&) {}, "Choose size, orientation and placement"},
        {"the drill", kHudDrill, [](Hud&) {}, "Ready to dig"},
        {"the drill, running", kHudDrill,
         [](Hud& h) {
             // The phase picks the wording and the remaining milliseconds fill it in: 1250 reads
             // 1.25 s. In phase 5 the same drill reads as complete.
             h.s().terrain_tool.phase = 2;
             h.s().terrain_tool.remaining = 1250;
         },
         "Pneumatic Drill · 1.25 s · Fire to stop"},
        {"the drill, done", kHudDrill, [](Hud& h) { h.s().terrain_tool.phase = 5; }, "Use complete"},
        {"a strike from the right", kHudStrike, [](Hud& h) { h.s().strike_direction = -1; },
         "Strike from right · 0 carriers · 0 payloads"},
        {"Dynamite, placed", kHudDynamite, [](Hud& h) { h.s().shot_phase = 1; }, "Placing explosive"},
        {"Dynamite, ready", kHudDynamite, [](Hud&) {}, "Ready to place"},
    };
    for (const Case& c : cases) {
        // A new match for each case, so that a charge, pose or tool phase set for one weapon
        // cannot reach the next.
        Hud h;
        h.arm(c.position);
        c.prepare(h);
        EXPECT_EQ(h.hud().status_line, c.status) << c.what;
    }
    Hud h;
    h.arm(kHudShotgun);
    // The expected totals come from the weapon table itself, so other shot or action counts in the
    // scheme do not break the check.
    const auto& shotgun = *h.core().weapons[kHudShotgun].firearm;
    h.s().firearm.shot = 1;
    EXPECT_EQ(h.hud().status_line, fmt::format("Shot 1/{} · {} actions remaining", shotgun.shots, shotgun.actions));
    h.arm(kHudDuviZarir);
    EXPECT_EQ(h.hud().status_line,
              fmt::format("Duvi Zarir · {} actions remaining", h.core().weapons[kHudDuviZarir].melee->actions));
    h.arm(kHudTeleport);
    EXPECT_EQ(h.hud().fuse_line, "Not applicable");
    // A weapon with a chosen fuse shows it, with its bounce when it offers one.
    std::optional<std::size_t> fused;
    // Takes the first weapon that offers both a fuse and a bounce, as the line shows both parts
    // only for such a weapon.
    for (std::size_t p = 0; p < h.core().weapons.size() && !fused; ++p)
        if (controls::offers_fuse(h.core().weapons[p]) && controls::offers_bounce(h.core().weapons[p])) fused = p;
    ASSERT_TRUE(fused);
    h.arm(*fused);
    // The stored fuse is one less than the seconds shown: 2 reads 3 s.
    h.s().fuse = 2;
    h.s().bounce = 1;
    EXPECT_EQ(h.hud().fuse_line, "3 s · High bounce");
    // Aim is stored from the bottom up: 0 is -90 degrees and 32768 is level.
    h.s().aim = 32768;
    EXPECT_EQ(h.hud().aim, "0.0°");
    h.s().aim = 0;
    EXPECT_EQ(h.hud().aim, "-90.0°");
}

TEST(MatchHud, MenuEntriesAreUsableOnlyInTheLiveTurn) {
    Hud h;
    MatchHud m = h.hud();
    ASSERT_FALSE(m.menu_entries.empty());
    EXPECT_EQ(m.menu_entries[0].name, "Zivirod");
    EXPECT_TRUE(std::all_of(m.menu_entries.begin(), m.menu_entries.end(), [](const auto& e) { return e.usable; }));
    ASSERT_TRUE(m.active_kelbo);
    // The slot splits into team and kelbo again: slot 10 is index 2 in the team at index 1.
    EXPECT_EQ(m.active_kelbo->name, h.core().teams[h.slot / 8].kelbo_names[h.slot % 8]);
    // A delayed weapon stays in the list and only loses its use, so the other entries keep their
    // places.
    h.core().controls.teams[h.slot / 8].weapon_delays[0] = 2;  // the Zivirod waits
    m = h.hud();
    EXPECT_FALSE(m.menu_entries[0].usable);
    EXPECT_TRUE(m.menu_entries[1].usable);
    // Entry 1 is the one to check, as entry 0 is already unusable through its delay. It has no
    // delay of its own, so only the use under way can block it.
    h.s().firearm.phase = 1;  // a use under way
    m = h.hud();
    EXPECT_FALSE(m.menu_entries[1].usable);
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
