// The admission of raw inputs and commands: stale inputs, the capacity of a
// tick, receipts and the history, what a paused match still takes, pointer
// aims, shortcuts, the weapon projection the function keys move, and the
// menu commands that act at once.
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

using namespace input_kind;

// Ordinals must rise but need not be consecutive: the first input here may start at 5.
TEST(InputAdmission, AnInputOfAnotherTickOwnerOrAnOldOrdinalIsStale) {
    Rig r;
    ASSERT_TRUE(r.rt().submit_input(r.input(kKeyUp, 0, 5)));
    EXPECT_EQ(r.rt().last_input_ordinal(), 5u);
    struct Case {
        std::int64_t tick;
        std::int64_t owner;
        std::uint64_t ordinal;
        bool stale;
    };
    // Tick and owner are offsets from the current ones. The first case is accepted and moves the
    // last ordinal to 6. The next two carry a fresh 7, so only the tick or the owner can refuse
    // them; the last two are refused for an ordinal equal to 6 and one below it.
    const Case cases[] = {{0, 0, 6, false}, {1, 0, 7, true}, {0, 1, 7, true}, {0, 0, 6, true}, {0, 0, 5, true}};
    for (const Case& c : cases) {
        const MatchInput in{r.tick() + c.tick, r.rt().input_owner() + c.owner, c.ordinal, kKeyUp, 0};
        const auto admitted = r.rt().submit_input(in);
        if (c.stale)
            EXPECT_EQ(admitted.error(), "Match input has a stale tick, owner or order.") << c.ordinal;
        else
            EXPECT_TRUE(admitted) << c.ordinal;
    }
    // Still 6, though two refused inputs carried 7: a refused input does not use up its ordinal.
    EXPECT_EQ(r.rt().last_input_ordinal(), 6u);
}

TEST(InputAdmission, CapacityUnitsPerKindAtAndPastTheBound) {
    Rig r;
    // With 28 selections queued, one more still fits, but a surrender or a key press does not, so
    // those two take more room than a selection.
    for (int i = 0; i < 28; ++i) ASSERT_TRUE(r.submit(action::SelectWeapon{1}));
    // Read before the refusals. The next accepted command must get this very number, which shows
    // that a refusal leaves no gap in the receipts.
    const std::uint64_t receipt = r.rt().next_receipt();
    const std::size_t history = r.rt().accepted_history().size();
    EXPECT_EQ(r.submit(action::SurrenderTeam{}).error(), "The match command capacity has been reached.");
    EXPECT_EQ(r.submit(action::Input{kKeyDown, key::kLaunch}).error(), "The match command capacity has been reached.");
    // A refusal keeps the receipt, the queue and the history.
    EXPECT_EQ(r.rt().next_receipt(), receipt);
    EXPECT_EQ(r.rt().queue().size(), 28u);
    EXPECT_EQ(r.rt().accepted_history().size(), history);
    ASSERT_TRUE(r.submit(action::SelectWeapon{2}));  // 29
    EXPECT_EQ(r.rt().last_accepted()->receipt, receipt);
    EXPECT_EQ(r.submit(action::AimUp{}).error(), "The match command capacity has been reached.");
    ASSERT_TRUE(r.submit(action::EnvironmentBase{}));      // costs nothing while 29 are queued
    ASSERT_TRUE(r.submit(action::Input{kReleaseAll, 0}));  // never refused: 30 queued
    EXPECT_EQ(r.rt().queue().size(), 30u);
    // The same event that was admitted with 29 queued is refused with 30.
    EXPECT_EQ(r.submit(action::EnvironmentBase{}).error(), "The match command capacity has been reached.");
}

TEST(InputAdmission, TheHistoryStopsAtItsBoundWhileTheCountGoesOn) {
    Rig r;
    // Pause commands act at once and stay out of the queue, so the capacity of the tick does not
    // stop this loop. The last one's receipt equals the count, as receipts start at 1 and rise by
    // one for each accepted command.
    for (std::size_t i = 0; i < kAcceptedHistoryLimit + 1; ++i) ASSERT_TRUE(r.submit(action::Pause{1}));
    EXPECT_EQ(r.rt().accepted_history().size(), kAcceptedHistoryLimit);
    EXPECT_EQ(r.rt().accepted_count(), kAcceptedHistoryLimit + 1);
    EXPECT_EQ(r.rt().last_accepted()->receipt, kAcceptedHistoryLimit + 1);
    EXPECT_TRUE(r.rt().paused());
}

TEST(InputAdmission, APausedMatchTakesReleasesAndThePauseKeyOnly) {
    Rig r;
    ASSERT_TRUE(r.submit(action::Pause{1}));
    std::uint64_t ordinal = 0;
    struct Case {
        std::uint8_t kind;
        std::uint8_t value;
        bool admitted;
    };
    // The value tells a press from a release: 1 holds fire or aim, 0 lets go. Releases must pass,
    // or a control held when the pause began would stay held until the pause ended.
    const Case cases[] = {
        {kKeyDown, key::kLeft, false}, {kFireButton, 1, false}, {kPointerAim, 1, false}, {kKeyUp, key::kLeft, true},
        {kFireButton, 0, true},        {kPointerAim, 0, true},  {kReleaseAll, 0, true},
    };
    for (const Case& c : cases) {
        // Each case takes a fresh ordinal, so a stale order cannot hide the answer about the
        // pause.
        const auto admitted = r.rt().submit_input(r.input(c.kind, c.value, ++ordinal));
        if (c.admitted)
            EXPECT_TRUE(admitted) << int{c.kind};
        else
            EXPECT_EQ(admitted.error(), "The match is paused.") << int{c.kind};
    }
    // The match is both paused and outside a live turn here, and the shortcut is answered for the
    // turn, so that check comes before the one for the pause.
    EXPECT_EQ(r.rt().submit_input(r.input(kShortcut, 7, ++ordinal)).error(),
              "Use this shortcut during the active live turn.");
    EXPECT_EQ(r.rt().action(action::ManualSelection{}).error(), "The match is paused.");
    // The one key press that gets through. It toggles, so on a paused match it ends the pause.
    ASSERT_TRUE(r.rt().submit_input(r.input(kKeyDown, key::kPause, ++ordinal)));
    EXPECT_FALSE(r.rt().paused());
}

TEST(InputAdmission, PointerAimIsUpDownOrReleasedEvenInNetworkPlay) {
    Rig r;
    std::uint64_t ordinal = 0;
    // The network setting must not widen the range. The accepted bytes are 0, 1 and 255; 2 and 254
    // are their nearest neighbours on the inside.
    for (bool network : {false, true}) {
        r.rt().set_network_controlled(network);
        for (std::uint8_t v : {2, 254})
            EXPECT_EQ(r.rt().submit_input(r.input(kPointerAim, v, ++ordinal)).error(),
                      "Pointer aim is up, down or released.");
        for (std::uint8_t v : {1, 255, 0}) EXPECT_TRUE(r.rt().submit_input(r.input(kPointerAim, v, ++ordinal)));
    }
    EXPECT_EQ(r.rt().submit_input(r.input(9, 0, ++ordinal)).error(), "Match input kind 9 is unknown.");
}

TEST(InputAdmission, ShortcutsNeedTheLiveTurnAndPresentationOnesNeverEnter) {
    Rig r;
    // Shortcut 21 is sent before any turn is live and still gets the presentation message, while 5
    // gets the one about the turn. The kind of shortcut is therefore checked first, and 25 below
    // is refused in a live turn just the same.
    EXPECT_EQ(r.rt().submit_input(r.input(kShortcut, 21, 1)).error(),
              "Presentation shortcuts cannot enter the authoritative match command stream.");
    EXPECT_EQ(r.rt().submit_input(r.input(kShortcut, 5, 2)).error(), "Use this shortcut during the active live turn.");
    r.until_turn();
    EXPECT_EQ(r.rt().submit_input(r.input(kShortcut, 25, 3)).error(),
              "Presentation shortcuts cannot enter the authoritative match command stream.");
    // Being in the live turn is not enough for this one: it also needs a Girder or strike that is
    // being aimed, and nothing of the kind is selected.
    EXPECT_EQ(r.rt().submit_input(r.input(kShortcut, 19, 4)).error(),
              "Choose an available Girder or strike during its aiming phase before setting its direction.");
    EXPECT_TRUE(r.rt().queue().empty());
}

TEST(InputAdmission, PendingFunctionKeysAdvanceTheProjectionInTurn) {
    Rig r;
    r.until_turn();
    const engine::MatchCore& c = r.core();
    // Team and kelbo numbers start at 1, with eight slots to a team: kelbo 3 of team 2 is slot 10.
    // Dividing the slot by 8 gives the team's index back.
    const std::size_t slot = (c.state.turn.active_team - 1u) * 8u + c.state.turn.active_kelbo - 1u;
    r.core().controls.teams[slot / 8].weapon_delays.fill(0);  // the sample scheme delays every weapon a turn
    auto menu = build_inventory_menu(c.controls, c.weapons, slot / 8);
    ASSERT_TRUE(menu);
    // The first category the team holds two available weapons of.
    std::vector<std::uint8_t> column;
    std::uint32_t category = 0;
    // Stops at the first column with two available weapons. The category is stored in the same
    // pass as the column, so the two belong together when the loop ends. If no column has two, the
    // assertion below fails.
    for (std::size_t i = 0; i < menu->count && column.size() < 2; ++i) {
        column.clear();
        for (const controls::MenuEntry& e : menu->columns[i].entries)
            if (e.available()) column.push_back(e.weapon);
        category = menu->columns[i].category;
    }
    ASSERT_GE(column.size(), 2u);
    const auto position = [&](std::uint8_t w) { return weapon_position(c.weapons, w); };
    ASSERT_TRUE(r.submit(action::SelectWeapon{column[0]}));
    // No tick has run since the selection, so the answer comes from the commands still pending.
    // With no receipt given, the whole queue counts.
    EXPECT_EQ(r.rt().projected_weapon(std::nullopt).value(), position(column[0]));
    // A category's shortcut is its number plus 4, so category 1 is reached with 5. The key moves
    // on from the weapon already projected to the next available one in its column.
    ASSERT_TRUE(r.rt().submit_input(r.input(kShortcut, static_cast<std::uint8_t>(category + 4), 1)));
    EXPECT_EQ(r.rt().projected_weapon(std::nullopt).value(), position(column[1]));
    EXPECT_TRUE(r.rt().presentation().weapon_display_refresh);
    ASSERT_TRUE(r.rt().submit_input(r.input(kShortcut, static_cast<std::uint8_t>(category + 4), 2)));
    // The second key goes on from where the first one ended: to the third weapon, or back to the
    // first when the column has only two.
    EXPECT_EQ(r.rt().projected_weapon(std::nullopt).value(), position(column.size() > 2 ? column[2] : column[0]));
    // Below the receipt of the first key only the selection counts.
    EXPECT_EQ(r.rt().projected_weapon(r.rt().queue()[1].receipt).value(), position(column[0]));
}

TEST(InputAdmission, AComputerTeamTakesNoGameplayControlsButItsFireBetweenTurns) {
    Rig r;
    r.until_turn();
    auto& teams = *r.core().configuration.teams;
    // Set after the turn has begun, so the refusals below depend on the flag as it stands at each
    // submit.
    teams[r.core().state.turn.active_team - 1u].computer_controlled = true;
    constexpr std::string_view kComputer =
        "This team is computer-controlled. Gameplay controls resume on a human turn.";
    EXPECT_EQ(r.submit(action::Fire{}).error(), kComputer);
    EXPECT_EQ(r.submit(action::Input{kKeyDown, key::kLeft}).error(), kComputer);
    // Letting go of a key and pausing are not gameplay controls, so both pass on a computer's
    // turn.
    EXPECT_TRUE(r.submit(action::Input{kKeyUp, key::kLeft}));
    EXPECT_TRUE(r.submit(action::Pause{1}));
    // The active team is still computer-controlled, yet its fire is now accepted: the refusal
    // depends on the phase as well as on the team.
    r.core().state.turn.phase = sim::turn_phase::kTurnOver;
    EXPECT_TRUE(r.submit(action::Fire{}));
}

TEST(InputAdmission, NetworkPlayRefusesTheLocalMenuCommands) {
    Rig r;
    r.rt().set_network_controlled(true);
    constexpr std::string_view kLocal = "Local draw, sudden death and pause commands are unavailable in network play.";
    // The pause key is refused on its way down and up, so the key is no way round the refused
    // pause command.
    for (const HotseatAction& a :
         {HotseatAction(action::Pause{1}), HotseatAction(action::Draw{}), HotseatAction(action::SuddenDeath{}),
          HotseatAction(action::Input{kKeyDown, key::kPause}), HotseatAction(action::Input{kKeyUp, key::kPause})})
        EXPECT_EQ(r.submit(a).error(), kLocal);
    EXPECT_EQ(r.submit(action::CheatWord{3}).error(), "Cheat words work only in local matches outside missions.");
}

// ---- Menu commands ----

TEST(MenuCommands, ReleaseAllKeepsTheChoicesAndDropsMovementAndFire) {
    Rig r;
    ASSERT_TRUE(r.submit(action::SelectWeapon{1}));
    // Submitted as a command, the shortcut is taken without a live turn, which submit_input would
    // ask for.
    ASSERT_TRUE(r.submit(action::Input{kShortcut, 7}));
    ASSERT_TRUE(r.submit(action::Input{kKeyDown, key::kLeft}));
    ASSERT_TRUE(r.submit(action::Fire{}));
    ASSERT_TRUE(r.submit(action::StrikeDirection{-1}));
    // The release is sent with a value of 3 but is queued with 0, as the list below expects. The
    // commands that survive it keep their order.
    ASSERT_TRUE(r.submit(action::Input{kReleaseAll, 3}));
    std::vector<HotseatAction> kept;
    for (const AcceptedMatchCommand& q : r.rt().queue()) kept.push_back(q.command);
    EXPECT_EQ(kept, (std::vector<HotseatAction>{action::SelectWeapon{1}, action::Input{kShortcut, 7},
                                                action::StrikeDirection{-1}, action::Input{kReleaseAll, 0}}));
}

TEST(MenuCommands, ADrawEndsTheMatchAndDiscardsWhatIsPending) {
    Rig r;
    ASSERT_TRUE(r.submit(action::SuddenDeath{}));
    ASSERT_TRUE(r.submit(action::AimUp{}));
    ASSERT_TRUE(r.submit(action::Draw{}));  // still accepted after sudden death was asked for
    // No tick has run: the draw took effect inside submit and cleared the pending sudden death and
    // aim along with the queue.
    EXPECT_TRUE(r.rt().queue().empty());
    EXPECT_EQ(r.core().state.turn.phase, sim::turn_phase::kMatchOver);
    ASSERT_TRUE(r.core().state.turn.outcome);
    EXPECT_TRUE(r.core().state.turn.outcome->draw);
    EXPECT_EQ(r.submit(action::Draw{}).error(),
              "Draw is unavailable in this match context or the match has already ended.");
    EXPECT_EQ(r.submit(action::SuddenDeath{}).error(),
              "Sudden death has already been requested or the match has ended.");
    EXPECT_FALSE(r.rt().step_tick(false).value());  // frozen
}

TEST(MenuCommands, SuddenDeathIsRequestedOnceAndStartsAtTheNextTurnBoundary) {
    Rig r;
    ASSERT_TRUE(r.submit(action::SuddenDeath{}));
    // The first request is only pending at this point, and that is enough to refuse a second.
    EXPECT_EQ(r.submit(action::SuddenDeath{}).error(),
              "Sudden death has already been requested or the match has ended.");
    // The request does not raise the round's flag itself; the flag goes up later, while ticks run.
    // The bound ends the loop if it never does, and the check after it then fails.
    for (int i = 0; i < 3000 && r.core().state.round.sudden_death == 0; ++i)
        ASSERT_TRUE(r.rt().step_tick(false).value());
    EXPECT_EQ(r.core().state.round.sudden_death, 1);
}

TEST(MenuCommands, PauseWhilePausedIsStillRecordedWithAReceipt) {
    Rig r;
    ASSERT_TRUE(r.submit(action::Pause{1}));
    const std::uint64_t receipt = r.rt().next_receipt();
    ASSERT_TRUE(r.submit(action::Pause{1}));
    EXPECT_TRUE(r.rt().paused());
    // The second pause changes nothing in the match but still uses up a receipt and reaches the
    // recorder, so a recording has both commands.
    EXPECT_EQ(r.rt().last_accepted()->receipt, receipt);
    EXPECT_TRUE(r.rt().queue().empty());  // acted at once, only recorded
    EXPECT_EQ(r.recorder->commands.size(), 2u);
}

TEST(MenuCommands, CheatWordsAndMenuActionsRefuseOrdinalsAndStrangeNumbers) {
    Rig r;
    // 0 and 8 are the numbers just outside the accepted words 1 to 7.
    EXPECT_EQ(r.submit(action::CheatWord{0}).error(), "This is not one of the seven original cheat words.");
    EXPECT_EQ(r.submit(action::CheatWord{8}).error(), "This is not one of the seven original cheat words.");
    EXPECT_EQ(r.submit(action::CheatWord{2}, 4).error(), "Typed cheat words have no input ordinal.");
    EXPECT_EQ(r.submit(action::Draw{}, 4).error(), "Match menu actions have no input ordinal.");
    EXPECT_EQ(r.submit(action::SuddenDeath{}, 4).error(), "Match menu actions have no input ordinal.");
    EXPECT_EQ(r.submit(action::EnvironmentBase{}, 4).error(), "Environment base events have no input router ordinal.");
    // None of the six refusals was counted or left a cheat pending.
    EXPECT_EQ(r.rt().accepted_count(), 0u);
    EXPECT_EQ(r.core().state.lead.pending_cheats, 0u);
    ASSERT_TRUE(r.submit(action::CheatWord{2}));
    // Word n sets bit n, not bit n - 1: word 2 gives 4.
    EXPECT_EQ(r.core().state.lead.pending_cheats, 1u << 2);
    // In a mission the engine refuses them.
    r.core().cheats_allowed = false;
    EXPECT_EQ(r.submit(action::CheatWord{3}).error(), "Cheat words work only in local matches outside missions.");
}

TEST(MenuCommands, TheMatchMenuPausesOnceAndRestoresThePauseItFound) {
    Rig r;
    ASSERT_TRUE(r.rt().match_menu_changed(true));
    // Opening a menu that is already open must do nothing. A second pass would find the match
    // paused by the menu itself and take that for the state to restore.
    ASSERT_TRUE(r.rt().match_menu_changed(true));
    EXPECT_TRUE(r.rt().paused());
    EXPECT_EQ(r.rt().accepted_count(), 2u);  // one release, one pause
    // The match was running when the menu opened, so closing it ends the pause, and the remembered
    // state is cleared for the next opening.
    ASSERT_TRUE(r.rt().match_menu_changed(false));
    EXPECT_FALSE(r.rt().paused());
    EXPECT_EQ(r.rt().menu_state(), kNoMenuState);
}

TEST(MenuCommands, EnvironmentPlacementsFollowTheSceneCounter) {
    Rig r;
    // A reference into the runtime, so the fields set below are what its next presentation step
    // reads.
    PresentationState& p = r.rt().presentation();
    // Without the scene caller no placement is expected or taken.
    EXPECT_EQ(r.submit(action::EnvironmentBase{0x1'0000'0000u}).error(),
              "Environment base record is outside its checked scene caller.");
    p.scene_caller = true;
    struct Case {
        std::uint32_t counter;
        std::uint64_t placement;
    };
    // A counter of 0 gives variant 4 (never the refused 0), x at -256 pixels.
    const Case cases[] = {{0, 0x4'FF00'0000u}, {1, 0x1'FF01'0000u}, {2431 + 65536, 0x3'087F'0000u}};
    for (const Case& c : cases) {
        p.step_count = 8;
        p.environment_counter = c.counter;
        // The two calls enclose the 20 ms advance, so the time between them is known and exactly
        // one step falls due.
        r.rt().advance_presentation();
        r.clock->advance(20ms);
        r.rt().advance_presentation();  // banks one presentation step
        ASSERT_EQ(r.rt().pending_presentation_steps(), 1u);
        ASSERT_TRUE(r.rt().run_presentation_step());
        ASSERT_FALSE(r.environment->records.empty());
        EXPECT_EQ(r.environment->records.back(), c.placement) << c.counter;
    }
    // The first record below has a low bit set, where the placements above have zeros. The second
    // is well formed, but a counter that gives x at -256 gives variant 4, never 2, so it cannot be
    // what the scene counter asks for.
    p.step_count = 16;
    EXPECT_EQ(r.submit(action::EnvironmentBase{0x1'0000'0001u}).error(),
              "Environment base record is outside its checked scene caller.");
    EXPECT_EQ(r.submit(action::EnvironmentBase{0x2'FF00'0000u}).error(),
              "Environment base emission does not match its retained scene caller.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
