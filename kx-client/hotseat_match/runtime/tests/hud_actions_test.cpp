// The commands the HUD, the tool panel and world clicks send, checked against
// the turn, the active kelbo and its weapon: the weapon menu, strike
// direction, Girder variant, bounce, surrender, targets, the fire check and
// the manual kelbo selection. The sample scheme lists Zivirod (1) at
// position 0, the strikes 21..24 at 23..26, the rope (29) at 31, the
// Teleport (32) at 34 and the Girder (27) at 37, each once per team.
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/sim/prepared_control.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

// These positions index stock, weapons and the descriptor. SelectWeapon and weapon_delays go by
// the weapon's number instead: strike 21 is entry 23 of stock but entry 20 of weapon_delays.
// Mixing the two would test a different weapon.
constexpr std::size_t kZivirod = 0, kStrike = 23, kRope = 31, kTeleport = 34, kGirder = 37;

// The sample match in its first human turn, every delay run out.
struct Turn : Rig {
    // Flat index of the active kelbo with eight places per team, so slot / 8 is the team's index.
    // Team 2, kelbo 3 gives 1 * 8 + 2 = 10.
    std::size_t slot = 0;
    Turn() {
        until_turn();
        // Team and kelbo count from 1, and 0 would wrap in this unsigned subtraction, so the turn
        // has to be reached first.
        slot = (core().state.turn.active_team - 1u) * 8u + core().state.turn.active_kelbo - 1u;
        // Only the active team's delays are cleared. A delay left running would refuse a weapon
        // choice before the check a test is after.
        core().controls.teams[slot / 8].weapon_delays.fill(0);
    }
    // The accessors return references into the live match, so a test sets up a state by assigning
    // through them.
    engine::SlotControls& s() { return core().controls.slots[slot]; }
    sim::PreparedControl& actor() { return core().actors->slots[slot]; }
    std::int32_t& stock(std::size_t position) { return core().controls.teams[slot / 8].stock[position]; }
    // Writes the selection straight into the controls. Sending SelectWeapon instead would leave a
    // pending command, which makes later actions be refused with a wait message. Stock is not
    // touched, so a weapon can be armed with none left.
    void arm(std::size_t position) {
        s().current_selection = true;
        s().descriptor = static_cast<std::int32_t>(position);
    }
    // A target as the interface would send it now, stamped with the tick, the input owner and the
    // active kelbo. The team is in the low 32 bits and the kelbo in the high ones: team 1, kelbo 2
    // gives 0x200000001. The stamp goes stale, so a choice has to be made afresh for each use.
    TargetChoice choice(std::int32_t x, std::int32_t y) {
        const auto& t = core().state.turn;
        return TargetChoice{tick(), rt().input_owner(),
                            std::uint64_t{t.active_team} | std::uint64_t{t.active_kelbo} << 32, x, y};
    }
    // This really sends the action: an accepted one takes effect and may stay queued for the
    // checks that follow. Acceptance is returned as text, so a comparison with an expected refusal
    // fails with a readable message.
    std::string refusal(const HotseatAction& a) {
        auto r = rt().action(a);
        return r ? std::string("accepted") : r.error();
    }
};

TEST(HudActions, APausedMatchTakesOnlyItsMenuActions) {
    // No weapon is armed here, yet each action gets the pause text, so the pause is checked before
    // the action's own conditions.
    Turn t;
    ASSERT_TRUE(t.rt().action(action::Pause{1}));
    for (const HotseatAction& a :
         {HotseatAction(action::SelectWeapon{1}), HotseatAction(action::Target{t.choice(0, 0)}),
          HotseatAction(action::StrikeDirection{1}), HotseatAction(action::GirderVariant{0}),
          HotseatAction(action::AimUp{}), HotseatAction(action::Bounce{0}), HotseatAction(action::Fire{}),
          HotseatAction(action::SkipTurn{}), HotseatAction(action::SurrenderTeam{}),
          HotseatAction(action::ManualSelection{}), HotseatAction(action::CheatWord{1})})
        EXPECT_EQ(t.refusal(a), "The match is paused.") << action_tag(a);
    EXPECT_TRUE(t.rt().action(action::SuddenDeath{}));
    EXPECT_TRUE(t.rt().action(action::Pause{0}));
    // AimUp was refused above; that it passes now shows that Pause{0} lifted the block.
    EXPECT_TRUE(t.rt().action(action::AimUp{}));
}

TEST(HudActions, AWeaponChoiceIsRefusedInTheMenusOrder) {
    {
        // A plain Rig is used because the constructor of Turn would already run on into a turn.
        Rig before;  // no kelbo is active before the first turn
        before.core().controls.teams[0].weapon_delays.fill(0);
        EXPECT_EQ(before.rt().action(action::SelectWeapon{1}).error(), "There is no active weapon-menu owner.");
    }
    Turn t;
    EXPECT_EQ(t.refusal(action::SelectWeapon{47}), "This weapon is unavailable in the current match profile.");
    // A roofed landscape forbids the strikes whose permission word is zero.
    t.core().terrain.roof = 1;
    // With the roof in place this word alone decides: at 0 the strike is refused for the
    // landscape, at 1 the choice gets past that check and is stopped by the delay set below.
    t.core().weapons[kStrike].commands.strike->exemption = 0;
    EXPECT_EQ(t.refusal(action::SelectWeapon{21}), "This strike is unavailable for the selected landscape.");
    t.core().weapons[kStrike].commands.strike->exemption = 1;
    t.core().controls.teams[t.slot / 8].weapon_delays[21 - 1] = 1;
    EXPECT_EQ(t.refusal(action::SelectWeapon{21}),
              "This weapon is absent from the current stock menu or its delay has not ended.");
    // Empty stock gives the same text as a running delay, so each of the two causes is set up on
    // its own weapon.
    t.stock(kZivirod) = 0;
    EXPECT_EQ(t.refusal(action::SelectWeapon{1}),
              "This weapon is absent from the current stock menu or its delay has not ended.");
    // A Teleport in phase 2 blocks the choice even though weapon 32 is in stock; the same choice
    // passes once the phase is back at 0.
    t.s().mobility.phase = 2;
    EXPECT_EQ(t.refusal(action::SelectWeapon{32}), "Finish the current Teleport before selecting another weapon.");
    t.s().mobility.phase = 0;
    // None of the refusals so far may leave a trace, neither a queued command nor a display
    // refresh. The accepted choice below causes both.
    EXPECT_TRUE(t.rt().queue().empty());
    EXPECT_FALSE(t.rt().presentation().weapon_display_refresh);
    ASSERT_TRUE(t.rt().action(action::SelectWeapon{32}));
    EXPECT_EQ(t.rt().queue().size(), 1u);
    EXPECT_TRUE(t.rt().presentation().weapon_display_refresh);
}

TEST(HudActions, StrikeDirectionGirderVariantAndBounceKeepTheirBounds) {
    Turn t;
    t.s().current_selection = false;
    EXPECT_EQ(t.refusal(action::StrikeDirection{1}), "Select an available strike before choosing its direction.");
    EXPECT_EQ(t.refusal(action::GirderVariant{0}), "Select an available Girder before choosing its variant.");
    EXPECT_EQ(t.refusal(action::Bounce{0}), "Select an available weapon before choosing bounce.");
    constexpr std::string_view kLeftRight =
        "Choose left or right during an available horizontal strike's aiming phase.";
    // Three ways to the same text: a weapon that is no strike, a direction of 0 where only -1 and
    // 1 count, and an armed strike with no stock.
    t.arm(kZivirod);
    EXPECT_EQ(t.refusal(action::StrikeDirection{1}), kLeftRight);
    t.arm(kStrike);
    EXPECT_EQ(t.refusal(action::StrikeDirection{0}), kLeftRight);
    t.stock(kStrike) = 0;
    EXPECT_EQ(t.refusal(action::StrikeDirection{-1}), kLeftRight);
    t.stock(kStrike) = 1;
    EXPECT_TRUE(t.rt().action(action::StrikeDirection{-1}));

    constexpr std::string_view kGirderText = "Choose a Girder size and orientation during its aiming phase.";
    EXPECT_EQ(t.refusal(action::GirderVariant{3}), kGirderText);  // a strike is held
    t.arm(kGirder);
    // Variants end at 17: 18 is refused and 17 accepted with the same Girder armed.
    EXPECT_EQ(t.refusal(action::GirderVariant{18}), kGirderText);
    EXPECT_TRUE(t.rt().action(action::GirderVariant{17}));
    // Once a Girder is present, even the variant accepted a moment ago is refused.
    t.s().terrain_tool.girder.present = true;
    EXPECT_EQ(t.refusal(action::GirderVariant{17}), kGirderText);
    t.s().terrain_tool.girder.present = false;

    constexpr std::string_view kBounceText = "Choose bounce before launch with an available variable-bounce weapon.";
    EXPECT_EQ(t.refusal(action::Bounce{1}), kBounceText);  // the Girder has no bounce
    std::optional<std::size_t> bouncing;
    // Takes the first position that offers bounce and has stock. Without stock the weapon would be
    // refused for that reason and the launch check below would prove nothing.
    for (std::size_t p = 0; p < t.core().weapons.size() && !bouncing; ++p)
        if (controls::offers_bounce(t.core().weapons[p]) && t.stock(p) != 0) bouncing = p;
    ASSERT_TRUE(bouncing);
    t.arm(*bouncing);
    t.s().launch_pending = true;
    EXPECT_EQ(t.refusal(action::Bounce{1}), kBounceText);
    t.s().launch_pending = false;
    ASSERT_TRUE(t.rt().action(action::Bounce{1}));
    // No tick runs in between, so the weapon choice is still pending when bounce is asked for and
    // is what refuses it.
    ASSERT_TRUE(t.rt().action(action::SelectWeapon{1}));
    EXPECT_EQ(t.refusal(action::Bounce{0}), "Wait for the pending weapon or action change before choosing bounce.");
}

TEST(HudActions, OneOwnerSurrendersOnceAndOnlyWhileItLives) {
    Turn t;
    ASSERT_TRUE(t.rt().action(action::SurrenderTeam{}));
    // The repeat is accepted as well, but it adds nothing: the queue still holds one command.
    ASSERT_TRUE(t.rt().action(action::SurrenderTeam{}));
    EXPECT_EQ(t.rt().queue().size(), 1u);
    const std::uint64_t receipt = t.rt().next_receipt();
    t.core().state.turn.phase = sim::turn_phase::kTurnOver;
    EXPECT_EQ(t.refusal(action::SurrenderTeam{}), "Only the actual living turn owner can surrender its team.");
    // A refused action uses up no receipt number.
    EXPECT_EQ(t.rt().next_receipt(), receipt);
}

TEST(HudActions, ATargetBelongsToTheActiveKelboInsideTheLandscape) {
    Turn t;
    t.arm(kTeleport);
    const std::int32_t right = 1920 * 65536 - 1;  // the last 16.16 point of the sample's 1920 pixels
    EXPECT_EQ(t.rt().admit_target_input(t.choice(right, 65536), false).value(), std::pair(right, 65536));
    // -1 is 1/65536 of a pixel left of the edge, so the bound is exact and not rounded to whole
    // pixels.
    EXPECT_EQ(t.rt().admit_target_input(t.choice(-1, 65536), false).error(), "Choose a target inside the landscape.");
    TargetChoice past = t.choice(0, 0);
    past.x = right;
    ++past.x;  // 1920 << 16
    EXPECT_EQ(t.rt().admit_target_input(past, false).error(), "Choose a target inside the landscape.");
    // Each pass takes a fresh choice and shifts just one of its three stamps, so tick, owner and
    // kelbo are each shown to be checked on their own.
    for (int which = 0; which < 3; ++which) {
        TargetChoice stale = t.choice(65536, 65536);
        (which == 0 ? stale.tick : which == 1 ? stale.owner : stale.kelbo) += 1;
        EXPECT_EQ(t.rt().admit_target_input(stale, false).error(), "The target belongs to an earlier tick or kelbo.");
    }
    // From the pointer the cursor's cell is the target; none outside.
    EXPECT_EQ(t.rt().admit_target_input(t.choice(100 << 16, 50 << 16), true).error(),
              "Choose a target inside the landscape.");  // no target cursor is shown
    // With the pointer flag set, a target needs a shown cursor and a selected weapon as well; the
    // same point was refused just above without them.
    t.s().target_cursor = true;
    t.s().selected_weapon = static_cast<std::int32_t>(kTeleport);
    EXPECT_EQ(t.rt().admit_target_input(t.choice(100 << 16, 50 << 16), true).value(), std::pair(100 << 16, 50 << 16));
    EXPECT_EQ(t.rt().admit_target_input(t.choice(-(3 << 16), 50 << 16), true).error(),
              "Choose a target inside the landscape.");

    constexpr std::string_view kUntargeted = "Select an available targeted weapon before choosing its target.";
    // Empty stock and a weapon that takes no target share one text. From here on the target is
    // sent as an action, not only checked for admission.
    t.stock(kTeleport) = 0;
    EXPECT_EQ(t.refusal(action::Target{t.choice(65536, 65536)}), kUntargeted);
    t.arm(kZivirod);
    EXPECT_EQ(t.refusal(action::Target{t.choice(65536, 65536)}), kUntargeted);
    t.arm(kGirder);
    t.s().terrain_tool.girder.present = true;
    EXPECT_EQ(t.refusal(action::Target{t.choice(65536, 65536)}),
              "The Girder placement is already committed for this use.");
    // Each blocking state is undone before the next one is set, so that every refusal has a single
    // cause.
    t.s().terrain_tool.girder.present = false;
    t.s().shot_phase = 1;
    EXPECT_EQ(t.refusal(action::Target{t.choice(65536, 65536)}),
              "Choose a target during the active kelbo's aiming phase.");
    t.s().shot_phase = 0;
    t.s().current_selection = false;
    EXPECT_EQ(t.refusal(action::Target{t.choice(65536, 65536)}),
              "Select an available weapon before choosing a target.");
    t.arm(kGirder);
    // Choosing the Girder that is already armed still counts as a pending change, and the target
    // has to wait for it.
    ASSERT_TRUE(t.rt().action(action::SelectWeapon{27}));
    EXPECT_EQ(t.refusal(action::Target{t.choice(65536, 65536)}),
              "Wait for the pending weapon or action change before choosing a target.");
}

TEST(HudActions, FireNeedsAmmunitionATargetAndADirection) {
    Turn t;
    t.arm(kTeleport);
    EXPECT_EQ(t.refusal(action::Fire{}), "Choose a world target before firing this weapon.");
    // The target is still missing here, yet the ammunition text comes back: empty stock is
    // reported before a missing target.
    t.stock(kTeleport) = 0;
    EXPECT_EQ(t.refusal(action::Fire{}), "This weapon has no ammunition for the active team.");
    t.stock(kTeleport) = 1;
    ASSERT_TRUE(t.rt().action(action::Target{t.choice(200 << 16, 100 << 16)}));
    // No tick has run since the target was sent, so a target still in the queue is enough for the
    // fire check.
    EXPECT_TRUE(t.rt().check_fire_admission());
    // A rope without ammunition still fires while attached.
    Turn rope;
    rope.arm(kRope);
    rope.stock(kRope) = 0;
    EXPECT_EQ(rope.refusal(action::Fire{}), "This weapon has no ammunition for the active team.");
    // Only the movement mode changes; the stock is still 0, so attachment alone lifts the need for
    // ammunition.
    rope.actor().movement.words[sim::KelboMovementWords::kMode] = 120;
    EXPECT_TRUE(rope.rt().check_fire_admission());
    // A strike with its target still needs the flight direction, unless one is queued.
    Turn strike;
    strike.arm(kStrike);
    strike.s().target.present = true;
    // 0 stands for no direction chosen. After the command below the field still has to wait for a
    // tick, so the check must also look at the queue.
    strike.s().strike_direction = 0;
    EXPECT_EQ(strike.refusal(action::Fire{}), "Choose the strike's flight direction before firing.");
    ASSERT_TRUE(strike.rt().action(action::StrikeDirection{1}));
    EXPECT_TRUE(strike.rt().check_fire_admission());
    // Unarmed with nothing projected, and between turns, where nothing is checked.
    Turn none;
    none.s().current_selection = false;
    EXPECT_EQ(none.refusal(action::Fire{}), "Select an available weapon before firing.");
    // The weapon is still unselected, but outside a turn Fire is accepted instead of refused.
    none.core().state.turn.phase = sim::turn_phase::kTurnOver;
    EXPECT_TRUE(none.rt().action(action::Fire{}));
}

TEST(ManualSelection, TheNextLivingKelboWrapsToTheCurrentOne) {
    Turn t;
    const engine::MatchCore& c = t.core();
    const std::uint8_t count = c.team_kelbo_counts[t.slot / 8];
    // With a single kelbo the step from 1 to 2 below could not succeed.
    ASSERT_GE(count, 2u);
    // The current kelbo must lie in 1..count, so 0 and count + 1 are refused; a team size of 0 or
    // 9 is refused too, as a team has eight places.
    for (const auto& [current, n] : {std::pair<int, int>{0, count}, {count + 1, count}, {1, 0}, {1, 9}})
        EXPECT_EQ(next_selectable_kelbo(c, t.slot / 8, static_cast<std::uint8_t>(current), static_cast<std::uint8_t>(n))
                      .error(),
                  "manual selection physical kelbo");
    EXPECT_EQ(next_selectable_kelbo(c, t.slot / 8, 1, count).value(), std::uint8_t{2});
    EXPECT_EQ(next_selectable_kelbo(c, t.slot / 8, count, count).value(), std::uint8_t{1});
    // Starting at 1 leaves the first kelbo alive and clears the health of the others. The search
    // skips them and comes back round to the one it started from.
    for (std::size_t k = 1; k < count; ++k) t.core().actors->slots[t.slot / 8 * 8 + k].binding.health = 0;
    EXPECT_EQ(next_selectable_kelbo(c, t.slot / 8, 1, count).value(), std::uint8_t{1});  // a team of one
}

TEST(ManualSelection, OpenOnlyBeforeTheKelboActsInManualMode) {
    struct Case {
        const char* what;
        // Each change has no captures, so it converts to a plain function pointer. A failed ASSERT
        // inside one leaves only that lambda, not the test.
        void (*change)(Turn&);
    };
    const Case closed[] = {
        {"automatic selection", [](Turn& t) { t.core().state.kelbo_selection_mode = 0; }},
        {"the kelbo acted", [](Turn& t) { t.core().controls.action_flag = true; }},
        {"a computer team", [](Turn& t) { (*t.core().configuration.teams)[t.slot / 8].computer_controlled = true; }},
        {"the retreat", [](Turn& t) { t.core().state.turn.phase = sim::turn_phase::kRetreat; }},
        {"paused", [](Turn& t) { ASSERT_TRUE(t.rt().action(action::Pause{1})); }},
        {"a dead kelbo", [](Turn& t) { t.actor().binding.health = 0; }},
    };
    for (const Case& k : closed) {
        Turn t;
        // Mode 2 has to be set before the change is applied, or it would overwrite the automatic
        // selection case, which sets 0.
        t.core().state.kelbo_selection_mode = 2;
        k.change(t);
        EXPECT_FALSE(t.rt().manual_kelbo_selection_available()) << k.what;
        // A paused match answers with its own text, so that case and the computer team are checked
        // for availability only.
        if (!t.rt().paused() && !(*t.core().configuration.teams)[t.slot / 8].computer_controlled) {
            EXPECT_EQ(t.refusal(action::ManualSelection{}),
                      "Select a kelbo before movement or action, while the manual selection window is open.")
                << k.what;
        }
    }
    // The counterpart to the closed cases: mode 2 in a fresh human turn is enough to open the
    // window.
    Turn open;
    open.core().state.kelbo_selection_mode = 2;
    EXPECT_TRUE(open.rt().manual_kelbo_selection_available());
    EXPECT_TRUE(open.rt().action(action::ManualSelection{}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
