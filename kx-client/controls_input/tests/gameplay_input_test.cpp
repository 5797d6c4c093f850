// Gameplay input over scripted frames: controls held by several inputs, the
// classic marker, restricted mode, the burst and identity limits, focus loss,
// modifiers, the stick, mouse aiming, click-walk and the wheel, a pad's
// disconnection; the profile's lookups, assignments and capture filters; and
// the menu controller.
#include "kx/client/controls_input/gameplay_input.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "kx/client/controls_input/game_bindings.hpp"

namespace kx::client::desktop {
namespace {

using ui::Event;
using ui::Key;
using K = InputCommand::Kind;

// Narrows a key to the byte that the profile's tables and Binding codes hold.
constexpr std::uint8_t k(Key key) { return static_cast<std::uint8_t>(key.value()); }
// The first two numbers stand in for the running context. The focus test changes them to 2 and 2,
// and that counts as a different context. The third is 0 for full play and nonzero for restricted
// mode.
constexpr GameplayContext kFull{1, 1, 0};
constexpr GameplayContext kRestricted{1, 1, 1};

Event down(Key key, ui::Modifiers m = {}) { return Event::key(key, true, m); }
Event up(Key key, ui::Modifiers m = {}) { return Event::key(key, false, m); }
// Axis 1 is the horizontal one: negative values walk with control 0, positive values with control
// 1. The pad defaults to 1, so a test names a pad only when it needs a second one.
GamepadEvent stick_x(float v, std::uintptr_t pad = 1) { return {GamepadEvent::Kind::Axis, 1, false, v, pad}; }
GamepadEvent pad_button(std::uint8_t code, bool pressed, std::uintptr_t pad = 1) {
    return {GamepadEvent::Kind::Button, code, pressed, 0.0f, pad};
}

// The commands without their identities.
std::vector<std::pair<K, std::uint8_t>> plain(const std::vector<InputCommand>& in) {
    std::vector<std::pair<K, std::uint8_t>> out;
    for (const auto& c : in) out.emplace_back(c.kind, c.code);
    return out;
}
using Want = std::vector<std::pair<K, std::uint8_t>>;

// State and context live on from one frame to the next, so the calls in a test form one sequence:
// a key pressed in one frame stays held until a later frame lets it go or cancels it.
struct Gather {
    GameplayInputState state;
    std::optional<GameplayContext> context = kFull;
    ui::RawInput left;  // what the interface gets of the last frame

    explicit Gather(GameControls profile = modern_game_controls(), std::optional<GameplayContext> ctx = kFull)
        : context(ctx) {
        // The profile must be in place before the first frame runs, since that frame already
        // gathers with it.
        state.profile = profile;
        frame();  // the context appears: that frame does not act
    }
    // Runs one frame and returns its commands with their identities. The input is rebuilt each
    // time, so events left over from the last frame are not seen again. The events are taken by
    // value, so a caller can pass the same list twice.
    std::vector<InputCommand> frame_full(std::vector<Event> events = {}, std::vector<GamepadEvent> pads = {},
                                         bool focused = true) {
        left = {};
        left.events = std::move(events);
        left.focused = focused;
        state.pad_events = std::move(pads);
        std::vector<InputCommand> out;
        // Gathering removes the events gameplay consumes from the input it is given, so what
        // remains in left afterwards is the interface's share.
        gather_gameplay_commands(out, state, left, context, true);
        return out;
    }
    Want frame(std::vector<Event> events = {}, std::vector<GamepadEvent> pads = {}, bool focused = true) {
        return plain(frame_full(std::move(events), std::move(pads), focused));
    }
    // Puts the pointer over the world. The walk value is the direction the pointer asks for, 0 for
    // none, and with the gate set a walk waits for a click.
    void point(std::int8_t walk, bool gate = true) {
        state.pointer.kind = 1;
        state.pointer.over_world = true;
        state.pointer.walk = walk;
        state.pointer.walk_gate = gate;
    }
};

TEST(GameplayInput, AControlHeldByTwoInputsIsReleasedByTheLast) {
    Gather g;
    // A presses control 0. The stick then joins as a second holder without another Press, and
    // letting A go is silent because the stick still holds the control. Only the centred stick,
    // the last holder, brings the Release.
    EXPECT_EQ(g.frame({down(Key::A)}), (Want{{K::Press, 0}}));
    EXPECT_EQ(g.frame({}, {stick_x(-0.9f)}), Want{});
    EXPECT_EQ(g.frame({up(Key::A)}), Want{});
    EXPECT_EQ(g.frame({}, {stick_x(0.0f)}), (Want{{K::Release, 0}}));
    // Two keys of one control, and a repeat of a held key.
    EXPECT_EQ(g.frame({down(Key::ArrowLeft), down(Key::A), Event::key(Key::A, true, {}, true)}),
              (Want{{K::Press, 0}}));
    // A still holds control 0, so letting the arrow go sends nothing.
    EXPECT_EQ(g.frame({up(Key::ArrowLeft)}), Want{});
    EXPECT_EQ(g.frame({up(Key::A)}), (Want{{K::Release, 0}}));
    EXPECT_TRUE(g.left.events.empty());  // bound keys are gameplay's
}

// Both halves play the same keys. With the marker, Space sends a charge of 1 when pressed and 0
// when released, and W sends one shortcut. Without it, Space is a Press and Release of control 9,
// while W sends only a Press of control 2: its going up adds no command.
TEST(GameplayInput, TheClassicMarkerTurnsFireIntoTheChargeAndJumpIntoItsShortcut) {
    GameControls profile = modern_game_controls();
    ASSERT_EQ(profile.classic, 1);
    Gather classic(profile);
    EXPECT_EQ(classic.frame({down(Key::Space), up(Key::Space), down(Key::W), up(Key::W)}),
              (Want{{K::ClassicCharge, 1}, {K::ClassicCharge, 0}, {K::Shortcut, 18}}));
    profile.classic = 0;
    Gather plain_keys(profile);
    EXPECT_EQ(plain_keys.frame({down(Key::Space), up(Key::Space), down(Key::W), up(Key::W)}),
              (Want{{K::Press, 9}, {K::Release, 9}, {K::Press, 2}}));
}

// Of the four keys only P and Home get through, as Press 11 and shortcut 22. D and Num4 send
// nothing.
TEST(GameplayInput, RestrictedModeSendsOnlyPauseAndTheLateShortcuts) {
    Gather g(modern_game_controls(), kRestricted);
    EXPECT_EQ(g.frame({down(Key::P), down(Key::D), down(Key::Home), down(Key::Num4)}),
              (Want{{K::Press, 11}, {K::Shortcut, 22}}));
    // D's press was never sent, yet the key is tracked as held, so its going up still has an
    // effect: a Cancel with code 1 in place of a Release.
    EXPECT_EQ(g.frame({up(Key::D)}), (Want{{K::Cancel, 1}}));  // let go with a cancel

    // No context at all: nothing, though the keys stay tracked.
    Gather none(modern_game_controls(), std::nullopt);
    EXPECT_EQ(none.frame({down(Key::P)}), Want{});
    // Without a context the press is not consumed, so the interface gets it even though P is
    // bound.
    EXPECT_EQ(none.left.events.size(), 1u);
}

TEST(GameplayInput, ModifiersLeaveKeysToTheInterfaceExceptPlus) {
    Gather g;
    const ui::Modifiers ctrl{false, true, false, false, false};
    // D is bound, but with Ctrl held the press is left for the interface and sends no command.
    EXPECT_EQ(g.frame({down(Key::D, ctrl)}), Want{});
    EXPECT_EQ(g.left.events.size(), 1u);
    g.frame({up(Key::D, ctrl)});
    // Shift is let through here because Plus is typed as Shift and Equals on many layouts. Equals
    // counts as Plus, which is control 13.
    EXPECT_EQ(g.frame({down(Key::Equals, ui::Modifiers::shift_only())}), (Want{{K::Press, 13}}));
    EXPECT_TRUE(g.left.events.empty());
    EXPECT_EQ(g.frame({up(Key::Equals, ctrl)}), Want{});  // releases the keyboard Plus; 13 is not held
    // The press came with Shift and the release with Ctrl. A release must clear the key whatever
    // the modifiers are, or the key would stay held.
    EXPECT_TRUE(g.state.held.empty());
    // Unbound keys stay.
    EXPECT_EQ(g.frame({down(Key::K)}), Want{});
    EXPECT_EQ(g.left.events.size(), 1u);
}

TEST(GameplayInput, FocusLossAndAContextChangeCancelWhatIsHeld) {
    Gather g;
    EXPECT_EQ(g.frame({down(Key::D)}), (Want{{K::Press, 1}}));
    // One Cancel with code 0 lets go of everything held. The key's real release may arrive after
    // focus returns, and it must then send nothing.
    EXPECT_EQ(g.frame({}, {}, false), (Want{{K::Cancel, 0}}));
    EXPECT_EQ(g.frame({up(Key::D)}), Want{});  // nothing left to release

    g.frame({down(Key::D)});
    EXPECT_EQ(g.frame({down(Key::ArrowUp)}), (Want{{K::Press, 4}}));
    // Controls 1 and 4 are held at this point, and the changed context cancels both with a single
    // command.
    g.context = GameplayContext{2, 2, 0};
    EXPECT_EQ(g.frame({down(Key::Num1)}), (Want{{K::Cancel, 0}}));  // the changed frame does not act
    // Num1 went down during the frame that did not act, so it must go up first to count as a new
    // press.
    EXPECT_EQ(g.frame({up(Key::Num1), down(Key::Num1)}), (Want{{K::Shortcut, 0}}));
}

// The stick presses at 0.7, keeps the control at 0.5 and releases it at 0.2. The gap between the
// two levels stops a stick resting near one of them from sending Press and Release over and over.
TEST(GameplayInput, TheStickWalksWithHysteresisAndAimsUpAndDown) {
    Gather g;
    EXPECT_EQ(g.frame({}, {stick_x(0.7f)}), (Want{{K::Press, 1}}));
    EXPECT_EQ(g.frame({}, {stick_x(0.5f)}), Want{});
    EXPECT_EQ(g.frame({}, {stick_x(0.2f)}), (Want{{K::Release, 1}}));
    // A swing from one side straight to the other within a frame releases the old direction before
    // it presses the new one.
    EXPECT_EQ(g.frame({}, {stick_x(-0.6f), stick_x(0.6f)}), (Want{{K::Press, 0}, {K::Release, 0}, {K::Press, 1}}));
    // Control 1 is still held from the frame before. Neither the out-of-range 1.5 nor the NaN may
    // release it or press it again, so the other axis alone adds a command.
    EXPECT_EQ(g.frame({}, {{GamepadEvent::Kind::Axis, 0, false, 0.8f, 1}, stick_x(1.5f), stick_x(std::numeric_limits<float>::quiet_NaN())}),
              (Want{{K::Press, 4}}));
    // Buttons of the active pad go through the profile; another pad's do not.
    EXPECT_EQ(g.frame({}, {pad_button(platform::pad_button::kNorth, true),
                           pad_button(platform::pad_button::kStart, true, 2)}),
              (Want{{K::Press, 10}}));
}

TEST(GameplayInput, ADisconnectCancelsAndKeyboardCarriesOn) {
    Gather g;
    // The first pad heard becomes the active one, and its stick now holds control 1.
    g.frame({}, {stick_x(0.9f)});
    EXPECT_EQ(g.frame({}, {{GamepadEvent::Kind::Disconnected, 0, false, 0.0f, 2}}), Want{});  // not the active pad
    EXPECT_EQ(g.frame({}, {{GamepadEvent::Kind::Disconnected, 0, false, 0.0f, 1}}), (Want{{K::Cancel, 0}}));
    EXPECT_EQ(g.state.notice, kDisconnectText);
    EXPECT_EQ(g.state.stick_x, 0);
    // This is the control the stick was holding. A Press comes out only because the disconnection
    // dropped that hold; otherwise D would be a silent second holder.
    EXPECT_EQ(g.frame({down(Key::D)}), (Want{{K::Press, 1}}));
    // The next pad heard becomes the active one.
    EXPECT_EQ(g.frame({}, {pad_button(platform::pad_button::kNorth, true, 2)}), (Want{{K::Press, 10}}));
}

// Each Num1 press sends one shortcut and its release sends nothing, so 65 pairs make 65 commands,
// one over the limit. The whole frame is then replaced by a single Cancel instead of being cut
// short.
TEST(GameplayInput, TheBurstAndIdentityLimits) {
    Gather g;
    std::vector<Event> burst;
    for (int i = 0; i < 65; ++i) {
        burst.push_back(down(Key::Num1));
        burst.push_back(up(Key::Num1));
    }
    burst.push_back(down(Key::D));
    const auto out = g.frame_full(burst);
    EXPECT_EQ(plain(out), (Want{{K::Cancel, 0}}));
    EXPECT_EQ(g.state.notice, kBurstText);
    // D came last in the burst. Its control must not stay marked as held, because its Press was
    // never delivered.
    EXPECT_FALSE(g.state.held_controls[1]);

    // Exactly 64 pass, numbered on from the counter.
    burst.resize(128);
    const auto full = g.frame_full(burst);
    ASSERT_EQ(full.size(), 64u);
    // The Cancel above used identity 1, so the 64 shortcuts run from 2 to 65.
    EXPECT_EQ(full.front().identity, 2u);
    EXPECT_EQ(full.back().identity, 65u);

    // One identity is left. The first press takes the maximum and the second finds none, so it is
    // dropped and the counter does not wrap round to numbers already used.
    g.state.identity = std::numeric_limits<std::uint64_t>::max() - 1;
    const auto last = g.frame_full({down(Key::Num1), up(Key::Num1), down(Key::Num1)});
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].identity, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(g.state.notice, kIdentityText);
    // The exhausted state lasts: a later new press sends nothing either.
    EXPECT_TRUE(g.frame({up(Key::Num1), down(Key::Num1)}).empty());
}

TEST(GameplayInput, WAndSAimWhileTheMousePlaysAndTheKeysAim) {
    Gather g;
    g.point(0);
    g.state.pointer.key_aim = true;
    // With key_aim set, W and S become the aiming controls 4 and 5, ahead of the classic jump
    // shortcut W would otherwise send.
    EXPECT_EQ(g.frame({down(Key::W), down(Key::S)}), (Want{{K::Press, 4}, {K::Press, 5}}));
    g.state.pointer.key_aim = false;  // the control chosen at the press stays until the release
    EXPECT_EQ(g.frame({up(Key::W), up(Key::S)}), (Want{{K::Release, 4}, {K::Release, 5}}));
    // A new press looks at the setting again, so S is back to control 3.
    EXPECT_EQ(g.frame({down(Key::S)}), (Want{{K::Press, 3}}));
}

TEST(GameplayInput, ClickWalkSwallowsItsReleaseAndEndsWhenTheKelboFacesThePointer) {
    Gather g;
    g.point(1);
    const Event press = Event::button({10, 10}, ui::PointerButton::Primary, true);
    const Event release = Event::button({10, 10}, ui::PointerButton::Primary, false);
    // Without a click the gate keeps the kelbo still.
    EXPECT_EQ(g.frame({Event{Event::MouseMoved{{4, 0}}}}), Want{});
    // With somewhere to walk, the click becomes a Press of the walking control and does not fire.
    EXPECT_EQ(g.frame({press}), (Want{{K::Press, 1}}));
    EXPECT_TRUE(g.left.events.empty());
    // The walk goes on after the button is let go. The release is consumed too, or the interface
    // would see a release without its press.
    EXPECT_EQ(g.frame({release}), Want{});
    EXPECT_TRUE(g.left.events.empty());
    g.state.pointer.walk = 0;
    // No event is needed to end the walk: the direction falling to 0 is enough.
    EXPECT_EQ(g.frame(), (Want{{K::Release, 1}}));
    // A click on the world with nothing to walk to fires.
    EXPECT_EQ(g.frame({press, release}), (Want{{K::ClassicCharge, 1}, {K::ClassicCharge, 0}}));
    // Over the interface the button is the interface's, and so is its release.
    g.state.pointer.over_world = false;
    EXPECT_EQ(g.frame({press, release}), Want{});
    EXPECT_EQ(g.left.events.size(), 2u);
}

TEST(GameplayInput, ThePointerAimsWithHysteresis) {
    Gather g;
    g.point(0);
    EXPECT_EQ(g.frame({Event{Event::MouseMoved{{1, 0}}}}), Want{});
    // An offset of 3 starts the aim, 2 keeps it and 1 ends it, so a pointer hovering near the edge
    // does not make the aim flicker.
    g.state.pointer.aim_offset = 3;
    EXPECT_EQ(g.frame(), (Want{{K::MouseAim, 1}}));
    g.state.pointer.aim_offset = 2;
    EXPECT_EQ(g.frame(), Want{});
    g.state.pointer.aim_offset = 1;
    EXPECT_EQ(g.frame(), (Want{{K::MouseAim, 0}}));
    g.state.pointer.aim_offset = -5;
    // The code is an unsigned byte, so the direction -1 travels as 255.
    EXPECT_EQ(g.frame(), (Want{{K::MouseAim, 255}}));
    // A walk key stops the pointer's aiming, which is let go.
    EXPECT_EQ(g.frame({down(Key::A)}), (Want{{K::Press, 0}, {K::MouseAim, 0}}));
}

TEST(GameplayInput, TheWheelSelectsTheNextKelboAtOneLine) {
    Gather g;
    g.point(0);
    auto wheel = [](float y, ui::WheelUnit unit) { return Event{Event::MouseWheel{{0, y}, unit, 0, {}}}; };
    EXPECT_EQ(g.frame({wheel(0.5f, ui::WheelUnit::Line)}), Want{});
    EXPECT_EQ(g.frame({wheel(-0.5f, ui::WheelUnit::Line)}), (Want{{K::Shortcut, 17}}));
    EXPECT_EQ(g.frame({wheel(25.0f, ui::WheelUnit::Point)}), Want{});
    // In points, 25 is not enough and the second 25 completes the line.
    EXPECT_EQ(g.frame({wheel(25.0f, ui::WheelUnit::Point)}), (Want{{K::Shortcut, 17}}));
    EXPECT_TRUE(g.left.events.empty());
    g.state.pointer.over_world = false;
    g.frame({wheel(5.0f, ui::WheelUnit::Line)});
    // Away from the world even five lines select nothing, and the event stays for the interface to
    // scroll with.
    EXPECT_EQ(g.left.events.size(), 1u);
}

// ---- the profile ----

TEST(ControlsProfile, LookupsTakeTheLowestNumberAndTheControllerFlag) {
    const GameControls d = modern_game_controls();
    EXPECT_EQ(d.control_for({InputKind::Key, k(Key::Backspace)}), 3);
    EXPECT_EQ(d.control_for({InputKind::Key, k(Key::S)}), 3);
    EXPECT_EQ(d.control_for({InputKind::Key, k(Key::Plus)}), 13);
    // The default profile resolves this button to no control. Assigning it to control 12, as the
    // next test does, also sets that control's controller_enabled.
    EXPECT_EQ(d.control_for({InputKind::Controller, platform::pad_button::kWest}), std::nullopt);
    GameControls two = d;
    two.control_key2[5] = k(Key::K);
    two.control_key[2] = k(Key::K);
    // K is the key of control 2 and the second key of control 5, and the lower number wins.
    EXPECT_EQ(two.control_for({InputKind::Key, k(Key::K)}), 2);
    two.control_key2[0] = k(Key::K);  // a second key counts as much as a key
    EXPECT_EQ(two.control_for({InputKind::Key, k(Key::K)}), 0);
    EXPECT_EQ(d.shortcut_for({InputKind::Mouse, 1}), 21);
    // The name must be spelled exactly: "A" gives the key, "a" gives none.
    EXPECT_EQ(canonical_key(Key::from_name("a"), "a"), std::nullopt);
    EXPECT_EQ(canonical_key(Key::from_name("A"), "A"), std::optional<Key>(Key::A));

    // The original-keys preset is the default without second keys, the mouse on 8 and 9, or mouse play.
    GameControls original = d;
    original.control_key2.fill(kUnbound);
    original.control_mouse[8] = original.control_mouse[9] = kUnbound;
    original.mouse_aims = original.wheel_selects = original.edge_pan = 0;
    EXPECT_EQ(classic_game_controls(), original);
}

TEST(ControlsProfile, AssignmentsRefuseInOrderAndLeaveTheProfile) {
    GameControls p = modern_game_controls();
    const GameControls before = p;
    // The control and input to try, and the refusal expected for them.
    struct Case {
        std::uint8_t control;
        InputKind kind;
        std::uint8_t code;
        const char* refusal;
    };
    // Enter shows the order. On control 0 it is refused as reserved, though it is also the key of
    // shortcut 18, so the reserved check comes first. Control 2 is exempt for Enter but not for
    // Tab, and so gets as far as the shortcut conflict.
    for (const Case& c : {Case{0, InputKind::Controller, platform::pad_button::kSelect,
                               "Controller Select is reserved for canceling capture."},
                          Case{0, InputKind::Key, k(Key::Enter), "Escape, Tab and Enter are reserved for navigation."},
                          Case{2, InputKind::Key, k(Key::Tab), "Escape, Tab and Enter are reserved for navigation."},
                          Case{2, InputKind::Key, k(Key::Enter), "That input is assigned to a classic shortcut."},
                          Case{0, InputKind::Key, k(Key::D), "That input is assigned to another action."},
                          Case{0, InputKind::Mouse, 1, "That input is assigned to a classic shortcut."}}) {
        EXPECT_EQ(assign_control_binding(p, c.control, c.kind, c.code), c.refusal) << int(c.control);
        // All cases share one profile, so a refusal that changed anything would also spoil the
        // cases after it.
        EXPECT_EQ(p, before);
    }
    EXPECT_EQ(assign_control_second_key(p, 0, k(Key::Num1)), "That input is assigned to a classic shortcut.");
    EXPECT_EQ(assign_control_second_key(p, 0, k(Key::Escape)), "Escape, Tab and Enter are reserved for navigation.");
    EXPECT_EQ(p, before);

    GameControls own = before;
    // Control 1 has the right arrow as its key and D as its second key. A control never conflicts
    // with itself, so either may be repeated in the other place.
    EXPECT_EQ(assign_control_binding(own, 1, InputKind::Key, k(Key::D)), std::nullopt);  // its own second key
    own = before;
    EXPECT_EQ(assign_control_second_key(own, 1, k(Key::ArrowRight)), std::nullopt);  // its own key
    EXPECT_EQ(own.control_key2[1], k(Key::ArrowRight));
    // With shortcut 18 cleared, nothing else holds Enter and control 2 may take it.
    p.shortcut_key[18] = kUnbound;
    EXPECT_EQ(assign_control_binding(p, 2, InputKind::Key, k(Key::Enter)), std::nullopt);
    EXPECT_EQ(p.control_key[2], k(Key::Enter));
    EXPECT_EQ(assign_control_binding(p, 12, InputKind::Controller, platform::pad_button::kWest), std::nullopt);
    EXPECT_EQ(p.controller_enabled[12], 1);
}

TEST(ControlsProfile, CaptureFiltersTakeOneNewPressAndTrackWhatIsHeld) {
    GameplayInputState held;
    held.held = {{InputKind::Key, k(Key::Q)}};  // down before the capture opened
    CaptureState cap;
    cap.keyboard = true;
    std::vector<Event> events{down(Key::Q), down(Key::Equals), up(Key::Equals), down(Key::K),
                              Event::button({}, ui::PointerButton::Middle, true)};
    std::vector<bool> kept;
    for (const Event& e : events) {
        // The capture filter must run before the held filter. In the other order each new press
        // would already be listed as held and would be taken for a repeat.
        kept.push_back(capture_single_filter(e, cap, held));
        capture_held_filter(e, held);
    }
    // Q is swallowed as already down, Equals is captured, its release passes, and K is swallowed
    // as a second new press. K sets several but does not replace the captured Plus.
    EXPECT_EQ(kept, (std::vector<bool>{false, false, true, false, true}));  // a click is the page's
    EXPECT_EQ(cap.captured, (Binding{InputKind::Key, k(Key::Plus)}));
    EXPECT_TRUE(cap.several);
    EXPECT_FALSE(cap.cancelled);
    EXPECT_EQ(held.held.size(), 3u);  // Q, K and the middle button

    CaptureState escape;
    escape.mouse = true;
    EXPECT_FALSE(capture_single_filter(down(Key::Escape), escape, held));
    EXPECT_TRUE(escape.cancelled);
    EXPECT_FALSE(escape.captured);
    // A cancelled capture still takes a new press, so cancelled and captured can both be set.
    EXPECT_FALSE(capture_single_filter(Event::button({}, ui::PointerButton::Secondary, true), escape, held));
    EXPECT_EQ(escape.captured, (Binding{InputKind::Mouse, 1}));
}

// ---- the menu controller ----

TEST(MenuControllerRules, StickHysteresisQueueBoundAndOnePadAtATime) {
    MenuController m;
    // Only 0.7 queues an Up. The stick stays deflected through 0.5 and 0.9, and 0.1 lets it go.
    for (float v : {0.0f, 0.7f, 0.5f, 0.9f, 0.1f}) m.handle({GamepadEvent::Kind::Axis, 0, false, v, 1}, true);
    EXPECT_EQ(m.queue, (std::deque<MenuAction>{MenuAction::Up}));
    EXPECT_EQ(m.held, MenuController::kNone);
    EXPECT_EQ(m.active, std::uintptr_t{1});

    // A second pad is ignored until the first goes.
    m.handle(pad_button(platform::pad_button::kSouth, true, 2), true);
    EXPECT_EQ(m.queue.size(), 1u);
    m.handle({GamepadEvent::Kind::Disconnected, 0, false, 0.0f, 1}, true);
    // The disconnection drops the actions still waiting from that pad and frees the place for
    // another.
    EXPECT_TRUE(m.queue.empty());
    m.handle(pad_button(platform::pad_button::kSouth, true, 2), true);
    EXPECT_EQ(m.queue, (std::deque<MenuAction>{MenuAction::Activate}));

    // Codes above 7 have their own bit: pressed again without a release, nothing.
    m.handle(pad_button(platform::pad_button::kSelect, true, 2), true);
    m.handle(pad_button(platform::pad_button::kSelect, true, 2), true);
    EXPECT_EQ(m.queue.back(), MenuAction::Right);
    EXPECT_EQ(m.queue.size(), 2u);
    m.handle(pad_button(platform::pad_button::kSelect, false, 2), true);
    EXPECT_EQ(m.held, MenuController::kNone);

    // Two actions are already waiting, so 20 more would overfill the queue. It stops growing at
    // kQueue.
    for (int i = 0; i < 20; ++i) {
        m.handle(pad_button(platform::pad_button::kDown, true, 2), true);
        m.handle(pad_button(platform::pad_button::kDown, false, 2), true);
    }
    EXPECT_EQ(m.queue.size(), MenuController::kQueue);
    // With false as the second argument the press is not queued, and what was waiting or held is
    // dropped.
    m.handle(pad_button(platform::pad_button::kDown, true, 2), false);
    EXPECT_TRUE(m.queue.empty());
    EXPECT_EQ(m.held, MenuController::kNone);
}

}  // namespace
}  // namespace kx::client::desktop
