// The frame clock of the runtime on a fake clock: the bank and its tick
// loop, the pass's caps, the gap rule, the gates, the wait for the sound
// ring, the interpolation fraction and the repaint requests; and the frame
// and focus steps.
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

// A tick takes 20 ms, so 239 ms is 11 × 20 with 19 left, and 19 / 20 gives the fraction 0.95. The
// next pass has 19 + 981 = 1000 ms banked; twelve ticks use 240 of it and 760 stays for later
// passes.
TEST(FrameClockRuntime, BankedTimeRunsWholeTicksUpToTwelveAPass) {
    Rig r;
    const std::uint64_t start = r.tick();
    // 239 ms: eleven ticks, 19 ms kept, the next frame at the redraw rate.
    EXPECT_EQ(r.logic(239ms), redraw_interval(0));
    EXPECT_EQ(r.tick(), start + 11);
    EXPECT_EQ(r.rt().tick_bank(), 19ms);
    EXPECT_DOUBLE_EQ(r.rt().interpolation_fraction(), 0.95);
    // A second: twelve ticks, and an immediate repaint to catch up.
    EXPECT_EQ(r.logic(981ms), ui::Duration::zero());
    EXPECT_EQ(r.tick(), start + 23);
    EXPECT_EQ(r.rt().tick_bank(), 760ms);
    // 760 ms is 38 ticks' worth, but the fraction is capped at 1 so the picture never runs past
    // the newest tick.
    EXPECT_DOUBLE_EQ(r.rt().interpolation_fraction(), 1.0);
    // Each tick applied one of the presentation steps the clock banked.
    EXPECT_EQ(r.environment->records.size(), 23u);
}

TEST(FrameClockRuntime, TicksAfterTheFirstRunOnlyWithinTheFourMillisecondBudget) {
    Rig r;
    const std::uint64_t start = r.tick();
    // A second in the bank would allow the full twelve ticks, so here the time budget alone can
    // end the pass. The clock is moved before step is set, to keep the reads below easy to count.
    r.clock->advance(1s);
    r.clock->step = 1500us;  // every read of the clock sees 1.5 ms more
    r.logic(0ns);
    // Reads at 0, 1.5 and 3 ms let ticks 2 and 3 run; 4.5 ms stops the fourth.
    EXPECT_EQ(r.tick(), start + 3);
}

// The limit is inclusive: a gap of exactly 5 s is banked whole, one nanosecond more adds nothing
// to the bank. The presentation clock takes both gaps in full, hence 10 s + 1 ns, so animation
// time and tick time part here.
TEST(FrameClockRuntime, AGapOfMoreThanFiveSecondsIsNotCaughtUp) {
    Rig r;
    r.clock->advance(5s);
    r.rt().advance_presentation();
    EXPECT_EQ(r.rt().tick_bank(), 5s);
    r.clock->advance(5s + 1ns);
    r.rt().advance_presentation();
    EXPECT_EQ(r.rt().tick_bank(), 5s);
    EXPECT_EQ(r.rt().presentation_clock(), 10s + 1ns);
    // A clock that runs backwards changes nothing.
    r.clock->advance(-20s);
    r.rt().advance_presentation();
    EXPECT_EQ(r.rt().tick_bank(), 5s);
    EXPECT_EQ(r.rt().presentation_clock(), 10s + 1ns);
}

TEST(FrameClockRuntime, OnlyALiveOrNetworkControlledMatchBanksAndTicks) {
    Rig r;
    const std::uint64_t start = r.tick();
    // Time spent paused is not banked at all, so the match does not jump ahead once the pause
    // ends.
    ASSERT_TRUE(r.submit(action::Pause{1}));
    r.logic(100ms);
    EXPECT_EQ(r.tick(), start);
    EXPECT_EQ(r.rt().tick_bank(), 0ns);
    EXPECT_DOUBLE_EQ(r.rt().interpolation_fraction(), 1.0);  // the picture is held
    ASSERT_TRUE(r.submit(action::Pause{0}));

    // The pause has just been lifted, so the lack of ticks here comes from the lost focus.
    r.rt().presentation_focus(false);
    r.logic(100ms);
    EXPECT_EQ(r.tick(), start);
    // Focus comes back without catching up the time it was away.
    r.rt().presentation_focus(true);
    r.logic(40ms);
    // 40 ms make two ticks. Had the 100 ms without focus been banked, there would be seven.
    EXPECT_EQ(r.tick(), start + 2);

    // The other peers keep going: a network-controlled match ticks unfocused.
    r.rt().set_network_controlled(true);
    r.rt().presentation_focus(false);
    r.logic(100ms);
    // The two ticks from before plus 100 / 20 = 5 more, run without focus.
    EXPECT_EQ(r.tick(), start + 7);
}

TEST(FrameClockRuntime, TicksWaitUntilTheSoundRingIsDrained) {
    Rig r;
    const std::uint64_t start = r.tick();
    // A commit put in by hand stands for sound that nobody has played yet.
    r.rt().audio_commits().push_back(MovementAudioCommit{});
    r.logic(200ms);
    EXPECT_EQ(r.tick(), start);
    // The wait holds back the ticks but not the bank: the 200 ms are kept and run once the ring is
    // empty.
    EXPECT_EQ(r.rt().tick_bank(), 200ms);
    int drained = 0;
    r.rt().drain_audio([&](MovementAudioCommit) { ++drained; });
    EXPECT_EQ(drained, 1);
    // No new time passes in this call. The ten ticks come from the 200 ms already banked and fit
    // under the cap of twelve.
    r.logic(0ns);
    EXPECT_EQ(r.tick(), start + 10);
}

TEST(FrameClockRuntime, EachTickCommitsItsSoundAndTheNextWaitsForTheDrain) {
    Rig r(std::make_shared<TickCues>());
    const std::uint64_t start = r.tick();
    r.logic(100ms);
    EXPECT_EQ(r.tick(), start + 5);
    // The ring is tested before the pass and not between its ticks. Otherwise the first tick's own
    // commit would stop the other four.
    ASSERT_EQ(r.rt().audio_commits().size(), 5u);
    EXPECT_EQ(r.rt().audio_commits().front().tick, start + 1);
    // Undrained sound holds the next pass's ticks.
    r.logic(100ms);
    EXPECT_EQ(r.tick(), start + 5);
    // The first of these passes also runs the 100 ms held above, so it makes six ticks and the
    // other 69 make one each. With the five from the start that is 80 ticks, enough to overflow
    // the description ring.
    for (int i = 0; i < 70; ++i) {
        r.rt().drain_audio([](MovementAudioCommit) {});
        r.logic(20ms);
    }
    // The description ring keeps the latest 64.
    ASSERT_EQ(r.rt().description_commits().size(), kDescriptionRing);
    EXPECT_EQ(r.rt().description_commits().back().tick, r.tick());
    std::vector<std::uint64_t> drained;
    r.rt().drain_descriptions([&](MatchDescriptionCommit c) { drained.push_back(c.tick); });
    // The oldest entries give way to new ones: 64 consecutive ticks ending at the current one
    // begin at tick - 63.
    EXPECT_EQ(drained.front(), r.tick() - 63);
    EXPECT_TRUE(r.rt().description_commits().empty());
}

TEST(FrameClockRuntime, TheFractionIsTheBankedShareOfATick) {
    Rig r;
    // Half of a 20 ms tick is banked, so no tick runs and the fraction is 10 / 20.
    r.logic(10ms);
    EXPECT_DOUBLE_EQ(r.rt().interpolation_fraction(), 0.5);
    (void)r.ctx.run_ui(ui::RawInput{}, [&](ui::Ui& ui) { r.rt().draw(ui); });
    EXPECT_DOUBLE_EQ(r.rt().presentation().interpolation_fraction, 0.5);  // handed to the frame
    r.logic(10ms);  // one tick ran, nothing left
    // The second 10 ms complete the tick, which takes the whole bank with it.
    EXPECT_DOUBLE_EQ(r.rt().interpolation_fraction(), 0.0);
}

TEST(FrameClockRuntime, AFrozenMatchAsksForNoRepaint) {
    Rig r;
    // The match is ended by a draw, after which there is no motion left to show. The fraction
    // rests at 1 so the last state is drawn as it is.
    ASSERT_TRUE(r.submit(action::Draw{}));
    const ui::Duration none = r.logic(100ms);
    EXPECT_GT(none, (ui::Duration{1, 0}));  // nothing asked for
    EXPECT_DOUBLE_EQ(r.rt().interpolation_fraction(), 1.0);
}

// Three focus calls leave one ReleaseAll in the history, because just the first one changes from
// focused to unfocused. Each of the three holds the picture again, though, so the repeated loss
// and the return are not ignored altogether.
TEST(FrameClockRuntime, LosingFocusReleasesOnceAndHoldsThePicture) {
    Rig r;
    const int holds = r.presentation->holds;
    r.rt().presentation_focus(false);
    r.rt().presentation_focus(false);
    r.rt().presentation_focus(true);
    ASSERT_EQ(r.rt().accepted_history().size(), 1u);
    EXPECT_EQ(r.rt().accepted_history()[0].command, HotseatAction(action::Input{input_kind::kReleaseAll, 0}));
    EXPECT_EQ(r.presentation->holds, holds + 3);
    // The snap flag tells the next frame to show the current state directly instead of blending
    // from an older one.
    EXPECT_TRUE(r.rt().presentation().snap);
}

TEST(FrameClockRuntime, AFailedTickHaltsTheRuntimeAndTheFrameShowsItsText) {
    Rig r;
    // The test environment turns the tick down with this text, and the runtime keeps it word for
    // word as its failure.
    r.environment->refusal = "The original camera plane is ineligible.";
    r.logic(20ms);
    ASSERT_TRUE(r.rt().failure());
    EXPECT_EQ(*r.rt().failure(), "The original camera plane is ineligible.");
    const std::uint64_t halted = r.tick();
    // Taking the refusal away must not bring the runtime back: the failure is sticky, and a
    // further second of time runs no tick.
    r.environment->refusal.reset();
    r.logic(1s);
    EXPECT_EQ(r.tick(), halted);
    // After the halt, ticks and commands both answer with the stored text, so a caller sees the
    // first cause and not a later symptom.
    EXPECT_EQ(r.rt().step_tick(false).error(), "The original camera plane is ineligible.");
    EXPECT_EQ(r.rt().submit_classic_command(action::Fire{}, std::nullopt).error(),
              "The original camera plane is ineligible.");

    // The frame is still presented, under the label.
    const ui::FrameOutput out = r.ctx.run_ui(ui::RawInput{}, [&](ui::Ui& ui) { r.rt().draw(ui); });
    EXPECT_FALSE(out.shapes.empty());
}

// A failure while drawing halts the runtime as a failed tick does, and the match also stops being
// live.
TEST(FrameClockRuntime, AFailedPresentationHaltsAndMarksItUnavailable) {
    Rig r;
    r.presentation->frame = std::unexpected(std::string("The frame texture is lost."));
    (void)r.ctx.run_ui(ui::RawInput{}, [&](ui::Ui& ui) { r.rt().draw(ui); });
    EXPECT_EQ(r.rt().failure(), std::optional<std::string>("The frame texture is lost."));
    EXPECT_FALSE(r.rt().live());
}

// No turn has begun, so the click has no kelbo to act for. That is an ordinary refusal: it goes to
// the feedback line and the match carries on, unlike the lost texture above, which is a failure.
TEST(FrameClockRuntime, AWorldClickWithoutAnActiveKelboIsRefused) {
    Rig r;
    r.presentation->frame = std::optional<WorldClick>(WorldClick{10, 10});
    (void)r.ctx.run_ui(ui::RawInput{}, [&](ui::Ui& ui) { r.rt().draw(ui); });
    EXPECT_EQ(r.rt().presentation().feedback, "There is no active target owner.");
    EXPECT_FALSE(r.rt().failure());
}

TEST(FrameClockRuntime, TheDemoStopsTickingOnceItsSecondsHavePassed) {
    Rig r;
    r.rt().set_demo_limit(1);
    // Whole seconds are compared with the limit: a counter of 99 is still within the one allowed
    // second, and 100 is the first value past it.
    r.rt().presentation().outer_counter = 99;  // 1 second counted
    EXPECT_FALSE(r.rt().frontend_demo_expired());
    EXPECT_TRUE(r.rt().step_tick(false).value());
    r.rt().presentation().outer_counter = 100;
    EXPECT_TRUE(r.rt().frontend_demo_expired());
    // Expiry is reported as a tick that did not run, value false, and not as an error, so it does
    // not halt the runtime.
    EXPECT_FALSE(r.rt().step_tick(false).value());
}

TEST(FrameClockRuntime, ActivationRestartsTheClocksAndEmptiesTheRings) {
    Rig r;
    // The first call and the 100 ms after it leave time in the bank and on the presentation clock,
    // and the two commits fill the rings, so that each of the four checks below has something to
    // see cleared.
    r.rt().advance_presentation();
    r.clock->advance(100ms);
    r.rt().advance_presentation();
    r.rt().audio_commits().push_back(MovementAudioCommit{});
    r.rt().description_commits().push_back(MatchDescriptionCommit{});
    r.rt().activated(7);
    EXPECT_EQ(r.rt().tick_bank(), 0ns);
    EXPECT_EQ(r.rt().presentation_clock(), 0ns);
    EXPECT_TRUE(r.rt().audio_commits().empty());
    EXPECT_TRUE(r.rt().description_commits().empty());
}

// The program's own presentation: each painted frame presents the match.
TEST(FrameClockRuntime, EachPaintedFramePresentsTheMatch) {
    auto clock = std::make_shared<FakeClock>();
    RuntimeServices services;
    services.clock = clock;
    // The services carry a clock and no presentation, so the runtime builds its own, which the
    // cast below shows to be a PreparedPresentation.
    auto built = NormalHotseatRuntime::new_reusing(std::make_unique<preparation::EngineMatchRuntime>(sample_start()),
                                                   sample_start()->resources, std::move(services));
    ASSERT_TRUE(built.has_value()) << built.error();
    NormalHotseatRuntime& rt = **built;
    ui::Context ctx;
    // Several frames on one context show that a repaint works with what earlier frames left
    // behind, with no tick and no clock movement in between.
    for (int i = 0; i < 3; ++i) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        (void)ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { rt.draw(ui); });
    }
    EXPECT_FALSE(rt.failure());
    const auto* prepared = dynamic_cast<const PreparedPresentation*>(&rt.drawn_presentation());
    ASSERT_NE(prepared, nullptr);
    // A camera and a terrain texture in the record show that the frame was really prepared; the
    // absence of a failure alone would not.
    EXPECT_TRUE(prepared->record().frame.camera);
    EXPECT_TRUE(prepared->record().frame.terrain_texture.handle);
}

// The engine's presentation words reach the view: a shake level moves the
// painted terrain sideways at the same clock, and published bounds become
// the match camera's extent.
TEST(FrameClockRuntime, TheEnginesShakeAndBoundsReachTheCamera) {
    auto clock = std::make_shared<FakeClock>();
    RuntimeServices services;
    services.clock = clock;
    auto built = NormalHotseatRuntime::new_reusing(std::make_unique<preparation::EngineMatchRuntime>(sample_start()),
                                                   sample_start()->resources, std::move(services));
    ASSERT_TRUE(built.has_value()) << built.error();
    NormalHotseatRuntime& rt = **built;
    ui::Context ctx;
    // Paints one frame and gives the x of the first vertex in the terrain's mesh, recognised by
    // its texture id. The answer is empty if there is no prepared record, no terrain texture or no
    // such mesh, so a missing terrain cannot pass for one that stands still.
    const auto terrain_x = [&] {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { rt.draw(ui); });
        const auto* prepared = dynamic_cast<const PreparedPresentation*>(&rt.drawn_presentation());
        std::optional<float> x;
        if (prepared == nullptr || !prepared->record().frame.terrain_texture.handle) return x;
        const ui::TextureId id = prepared->record().frame.terrain_texture.handle->id();
        for (const ui::ClippedShape& s : out.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh && m->mesh->texture_id == id)
                if (!m->mesh->vertices.empty()) x = m->mesh->vertices.front().pos.x;
        return x;
    };
    rt.presentation().outer_counter = 3;  // a phase whose sine is not 0
    const std::optional<float> calm = terrain_x();
    ASSERT_TRUE(calm) << rt.failure().value_or("no terrain painted");
    // This second frame rules out other causes of movement. The clock stands still throughout, so
    // a later difference must come from the shake level.
    EXPECT_EQ(terrain_x(), calm);  // at rest nothing moves
    rt.core().presentation.shake_level = 65536;
    const std::optional<float> shaken = terrain_x();
    ASSERT_TRUE(shaken);
    EXPECT_NE(*shaken, *calm);
    rt.core().presentation.shake_level = 0;
    // The offset is worked out anew for each frame: at level 0 the terrain is back at its exact
    // old place, with nothing accumulated.
    EXPECT_EQ(terrain_x(), calm);

    // The bounds are 16.16 fixed point, so 100 << 16 reads back as 100.0 in the extent. The test
    // sets no right edge; the 1820 comes from elsewhere in the match.
    rt.core().presentation.bounds_left = 100 << 16;
    rt.core().presentation.bounds_top = 20 << 16;
    rt.core().presentation.bounds_bottom = 600 << 16;
    (void)terrain_x();
    // Read after another painted frame, since the record takes up new bounds when a frame is
    // prepared and not when the words change.
    const auto* prepared = dynamic_cast<const PreparedPresentation*>(&rt.drawn_presentation());
    ASSERT_NE(prepared, nullptr);
    ASSERT_TRUE(prepared->record().frame.camera);
    EXPECT_EQ(prepared->record().frame.camera->extent, (viewer::ImageExtent{100.0, 20.0, 1820.0, 600.0}));
}

// The window's path for a targeted weapon: in the sample match's first
// turn with the Teleport in hand, activating "Use world target" in the
// frame's tool panel becomes one Target command carrying the point the
// engine's clicked-target check gave.
TEST(FrameClockRuntime, UseWorldTargetInTheToolPanelQueuesOneTarget) {
    RuntimeServices services;
    services.clock = std::make_shared<FakeClock>();
    auto built = NormalHotseatRuntime::new_reusing(std::make_unique<preparation::EngineMatchRuntime>(sample_start()),
                                                   sample_start()->resources, std::move(services));
    ASSERT_TRUE(built.has_value()) << built.error();
    NormalHotseatRuntime& rt = **built;
    rt.activated(0);
    // Ticks are stepped directly, without the clock, until a kelbo has the turn. The limit of 3000
    // ticks is a minute of match time and keeps a stuck match from looping for ever.
    for (int i = 0; i < 3000 && !(rt.core().state.turn.phase == 1 && rt.core().state.turn.active()); ++i)
        ASSERT_TRUE(rt.step_tick(false).value());
    const auto owner = rt.core().state.turn.active();
    ASSERT_TRUE(owner);
    // Eight slots a team, with team and kelbo counted from 1: team 2, kelbo 3 is slot 8 + 2 = 10.
    const std::size_t slot = (owner->team - 1u) * 8u + owner->kelbo - 1u;
    constexpr std::int32_t kTeleportPosition = 34;  // the sample scheme's
    rt.core().controls.slots[slot].current_selection = true;
    rt.core().controls.slots[slot].descriptor = kTeleportPosition;
    // The position in the weapon table and the weapon's number differ, 34 against 32. A changed
    // sample scheme fails here and not later with a puzzling targeting error.
    ASSERT_EQ(rt.core().weapons[kTeleportPosition].weapon_number, 32);

    ui::Context ctx;
    ui::FrameOutput out;
    const auto frame = [&](std::vector<ui::Event> events) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { rt.draw(ui); });
    };
    // A first frame without input lays the panel out, so that the button can be found by its label
    // in the painted shapes. The small offset added to the label's corner puts the pointer inside
    // it.
    frame({});
    std::optional<ui::Pos2> button;
    for (const ui::ClippedShape& s : out.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == "Use world target")
            button = ui::Pos2{t->pos.x + 2, t->pos.y + 4};
    ASSERT_TRUE(button) << rt.failure().value_or("no failure");
    const auto* prepared = dynamic_cast<const PreparedPresentation*>(&rt.drawn_presentation());
    ASSERT_NE(prepared, nullptr);
    const presentation::TargetingState& targeting = prepared->record().targeting;
    const std::size_t queued = rt.queue().size();
    // Move, press and release all arrive in one frame and still count as a full click.
    frame({ui::Event::pointer_moved(*button), ui::Event::button(*button, ui::PointerButton::Primary, true),
           ui::Event::button(*button, ui::PointerButton::Primary, false)});
    EXPECT_FALSE(rt.failure());
    ASSERT_EQ(rt.queue().size(), queued + 1) << rt.presentation().feedback;
    const auto* target = std::get_if<action::Target>(&rt.queue().back().command);
    ASSERT_NE(target, nullptr);
    // The command carries 16.16 fixed point while the targeting state holds whole pixels, so the
    // fraction is shifted away before comparing.
    EXPECT_EQ(target->choice.x >> 16, targeting.target_x);
    EXPECT_EQ(target->choice.y >> 16, targeting.target_y);
    EXPECT_FALSE(targeting.cursor_open);
    // A further frame without input must not send the command again.
    frame({});
    EXPECT_EQ(rt.queue().size(), queued + 1);
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
