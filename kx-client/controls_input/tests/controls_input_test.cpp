// The controls pass through the shell's raw-input step, on scripted raw input,
// a fake controller, fake controls services and a fake running match: panel
// and chat closing, the draft, controller menu navigation with its repeats,
// binding and shortcut capture, and the command loop's desktop shortcuts.
#include "kx/client/controls_input/controls_input.hpp"

#include <gtest/gtest.h>

#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/visual_detail.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/virtual_pad.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"

#include "settings_rig.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using ui::Event;
using ui::Key;

constexpr std::uint8_t key_byte(Key key) { return static_cast<std::uint8_t>(key.value()); }
// These three helpers pair a code with its input kind. The kind is part of the value, so key code
// 1 and mouse code 1 are different bindings.
Binding key_in(Key key) { return {InputKind::Key, key_byte(key)}; }
Binding pad_in(std::uint8_t code) { return {InputKind::Controller, code}; }
Binding mouse_in(std::uint8_t code) { return {InputKind::Mouse, code}; }

// A controller whose events are scripted by the test. Whatever stands in next is delivered by one
// poll and then gone, so a button held across frames is one press with no release after it, not a
// press repeated in each frame.
struct FakePad final : Gamepad {
    std::vector<GamepadEvent> next;
    int ignores = 0;
    bool ps = false;
    std::vector<GamepadEvent> poll_events(bool) override { return std::exchange(next, {}); }
    void ignore_before_now() override { ++ignores; }
    bool playstation(std::uintptr_t) const override { return ps; }
};

// Stands in for file, device and gathering services, and records how the controls pass calls them.
// The tests read consumes to learn whether gameplay input was taken in a frame, and fill scripted
// to decide which commands that input produced.
struct FakeControls final : ControlsServices {
    std::vector<std::vector<InputCommand>> scripted;  // one list per consuming gathering
    std::vector<bool> consumes;
    std::optional<std::string> open_error;
    // Points at the pad that was opened last, which belongs to the shell. It is valid only while
    // the shell keeps that pad open.
    FakePad* pad = nullptr;
    int loads = 0;
    int music_restarts = 0;
    void play_music_track(const ControlsShell&) override { ++music_restarts; }
    std::string admit_chat_draft(std::string draft) override { return draft.substr(draft.find_first_not_of(' ')); }
    std::optional<std::string> load_saved_controls(const ControlsShell&, GameControls& applied) override {
        ++loads;
        // Starts from an empty set, so the loaded controls can't be mistaken for a standard
        // profile.
        applied = GameControls{};  // a saved set with nothing but A on control 0
        applied.control_key[0] = key_byte(Key::A);
        return "Saved controls loaded.";
    }
    [[nodiscard]] std::expected<std::unique_ptr<Gamepad>, std::string> open_gamepad() override {
        if (open_error) return std::unexpected(*open_error);
        auto p = std::make_unique<FakePad>();
        // The raw pointer is taken before the return moves ownership to the shell.
        pad = p.get();
        return p;
    }
    std::vector<InputCommand> gather_gameplay_commands(GameplayInputState&, ui::RawInput&,
                                                       const std::optional<GameplayContext>&, bool consume) override {
        consumes.push_back(consume);
        // A gathering that doesn't consume returns nothing and leaves the script untouched. A
        // release pass can therefore run in the same frame without using up the commands meant for
        // the gameplay pass.
        if (!consume || scripted.empty()) return {};
        auto out = scripted.front();
        scripted.erase(scripted.begin());
        return out;
    }
};

// A running match that records what reaches it and acts on nothing. Its replies carry the value it
// was given, as in "view 22" or "action 1", so a notice in the shell can be traced back to the
// call that caused it.
struct MatchRuntime final : HotseatRuntime {
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    std::optional<std::uint8_t> input_context() const override { return context; }
    [[nodiscard]] std::expected<void, std::string> submit_input(const InputCommand& c) override {
        // Recorded before the refusal is decided, so a refused command also appears in the list.
        // With refuse set to 3, the commands 2, 3, 4 leave 2 and 3 here.
        submitted.push_back(c);
        if (refuse && c.code == *refuse) return std::unexpected(std::string("refused"));
        return {};
    }
    bool chat_available() const override { return chat; }
    std::optional<std::string> classic_view(std::uint8_t s) override { return "view " + std::to_string(s); }
    bool classic_direction_available(const InputCommand&) const override { return direction; }
    std::optional<std::string> action(const MatchAction& a) override {
        actions.push_back(a);
        return "action " + std::to_string(a.value);
    }
    std::optional<std::string> chat_shortcut(std::uint8_t machine, bool control) override {
        asked.emplace_back(machine, control);
        // The two leading spaces are there to be removed by admit_chat_draft. A draft that still
        // has them went around that rule.
        return "  hello from " + std::to_string(machine);
    }
    // Hands out the rope once and then reports none, so a second request can't produce a second
    // action.
    std::optional<std::uint32_t> spent_rope() override { return std::exchange(rope, std::nullopt); }
    bool cheat_words_accepted() const override { return cheats; }
    void world_pointer(std::optional<ui::Pos2> latest, const WorldPointerOptions& options) override {
        pointer_latest = latest;
        pointer = options;
    }
    std::vector<MatchAction> actions;
    std::vector<std::pair<std::uint8_t, bool>> asked;
    std::optional<std::uint32_t> rope;
    bool cheats = true;
    std::optional<ui::Pos2> pointer_latest;
    WorldPointerOptions pointer;
    std::optional<std::uint8_t> context = 0;
    std::vector<InputCommand> submitted;
    std::optional<std::uint8_t> refuse;
    bool chat = true;
    bool direction = false;
};

// One shell with its fakes, driven a frame at a time. The shell is declared after the folder and
// the rig it was built from, and members are destroyed in reverse order, so it goes away before
// them.
struct Pass {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    std::shared_ptr<FakeControls> fake = std::make_shared<FakeControls>();
    // Set by start_match and owned by the shell's active match, so it must not be used before that
    // call or after the match is gone.
    MatchRuntime* runtime = nullptr;

    Pass() {
        shell = std::make_unique<DesktopShell>(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));
        shell->controls.services = fake;
    }
    ControlsState& c() { return shell->controls; }
    // A running match shown on its page.
    void start_match() {
        auto rt = std::make_unique<MatchRuntime>();
        runtime = rt.get();
        // Session number 7 is what the later tests expect as the owner of the input state.
        shell->active_match = ActiveMatch{std::move(rt), 7, false};
        // The shell is led through its own steps in order, so the match really is on its page. A
        // failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.start_match({1, 5, 0}));
    }
    // The request only sets a flag, and the next pass through the hook does the opening. That is
    // why a frame is part of the helper.
    void open_pad() {
        c().reopen_requested = true;
        frame();
    }
    // Runs one pass and returns the input after the hook has edited it, which is what the
    // interface would get. Events missing from the result were taken by the controls.
    ui::RawInput frame(std::vector<Event> events = {}, std::vector<GamepadEvent> pad = {}) {
        // Controller events are dropped when no pad was opened, so a test that scripts them has to
        // call open_pad first. An empty list also clears anything left over.
        if (fake->pad != nullptr) fake->pad->next = std::move(pad);
        ui::RawInput raw;
        raw.events = std::move(events);
        shell->raw_input_hook(ctx, raw);
        return raw;
    }
};

GamepadEvent button(std::uint8_t code, bool pressed, std::uint32_t controller = 1) {
    return {GamepadEvent::Kind::Button, code, pressed, 0.0f, controller};
}

// Reduces the remaining input to its key events in order. If shift is given it receives the state
// of the last key event, and it stays unchanged when there is none.
std::vector<std::pair<Key, bool>> key_events(const ui::RawInput& raw, bool* shift = nullptr) {
    std::vector<std::pair<Key, bool>> out;
    for (const Event& e : raw.events) {
        if (const auto* ke = e.get_if<Event::KeyEvent>()) {
            out.emplace_back(ke->key, ke->pressed);
            if (shift != nullptr) *shift = ke->modifiers.shift;
        }
    }
    return out;
}

// Asks the two refusal functions directly about one new input against a small draft. The control
// or shortcut being edited is left out of the comparison, so giving it the input it already has is
// accepted.
TEST(ControlsRefusals, BindingAndShortcutRulesInTheirOrder) {
    GameControls draft;
    draft.control_key[5] = key_byte(Key::B);
    draft.shortcut_key[3] = key_byte(Key::C);
    draft.control_controller[6] = 4;  // not enabled: counts for nothing
    struct Case {
        bool binding;
        std::uint8_t index;
        Binding input;
        std::optional<std::string> refusal;
    };
    // Where two rules apply, the expected text shows which comes first. Shortcut 25 with B reports
    // the clash with a gameplay control, while shortcut 25 with an unused mouse button reports the
    // fixed visual detail. Controller code 4 is accepted for control 0 although control 6 holds
    // it, because that binding isn't switched on.
    const std::vector<Case> cases = {
        {true, 0, pad_in(pad::kSelect), "Controller Select is reserved for canceling capture."},
        {true, 0, key_in(Key::Tab), "Escape, Tab and Enter are reserved for navigation."},
        {true, 3, key_in(Key::Enter), "Escape, Tab and Enter are reserved for navigation."},
        {true, 2, key_in(Key::Enter), std::nullopt},
        {true, 0, key_in(Key::B), "That input is assigned to another action."},
        {true, 5, key_in(Key::B), std::nullopt},
        {true, 0, key_in(Key::C), "That input is assigned to a classic shortcut."},
        {true, 0, pad_in(4), std::nullopt},
        {false, 0, key_in(Key::B), "That input is assigned to a gameplay control."},
        {false, 25, mouse_in(0), "Visual detail is fixed at the maximum."},
        {false, 25, key_in(Key::B), "That input is assigned to a gameplay control."},
        {false, 0, key_in(Key::Escape), "Escape and controller Select remain navigation/cancel controls."},
        {false, 0, pad_in(pad::kSelect), "Escape and controller Select remain navigation/cancel controls."},
        {false, 16, key_in(Key::Tab), "Tab is reserved for navigation or selecting a kelbo."},
        {false, 17, key_in(Key::Tab), std::nullopt},
        {false, 3, key_in(Key::Enter), "Return is reserved for jump, attached use or navigation."},
        {false, 18, key_in(Key::Enter), std::nullopt},
        {false, 4, key_in(Key::C), "That input is assigned to another shortcut."},
        {false, 3, key_in(Key::C), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got =
            c.binding ? binding_refusal(draft, c.index, c.input) : shortcut_refusal(draft, c.index, c.input);
        EXPECT_EQ(got, c.refusal) << c.binding << " " << int(c.index) << " " << int(c.input.code);
    }
}

// The visual detail shortcut is refused because detail is at the maximum: a
// match's scene starts at the highest level its detail choice offers.
TEST(ControlsCapture, TheVisualDetailRefusalAgreesWithTheLevelAMatchStartsAt) {
    const hotseat_match::engine::MatchCore core;
    const auto inputs = hotseat_match::presentation::theme_scene_inputs(core);
    EXPECT_EQ(inputs.detail_present, 1);
    EXPECT_EQ(inputs.detail_level, hotseat_match::presentation::kHighestVisualDetailLevel);
    EXPECT_EQ(hotseat_match::presentation::visual_detail_text({inputs.detail_present, inputs.detail_level}),
              "Detail 6");
}

TEST(ControlsCapture, OutcomesThroughTheFrame) {
    const ui::Id widget = ui::Id::from_text("bind");
    // One capture and the input that meets it. An empty notice together with still_active means
    // that the input was ignored and the capture goes on waiting.
    struct Case {
        std::uint8_t slot;
        std::uint8_t control;
        std::vector<Event> events;
        std::vector<GamepadEvent> pad;
        bool focus_on_widget;
        std::string notice;
        bool still_active;
    };
    // Three groups stand here. An accepted or refused input ends the capture, and two keys in one
    // frame count as refused, since neither can be preferred. Escape, controller Select, a
    // disconnected pad and lost focus cancel it. Q with Shift held, or a key while slot 2 is
    // waiting, is passed over without a message.
    const std::vector<Case> cases = {
        {0, 2, {Event::key(Key::Enter, true)}, {}, true, "Binding selected. Apply controls to use it.", false},
        {0, 3, {Event::key(Key::Enter, true)}, {}, true, "Escape, Tab and Enter are reserved for navigation.", false},
        {0,
         4,
         {Event::key(Key::Q, true), Event::key(Key::W, true)},
         {},
         true,
         "Use one input at a time. Controls retained.",
         false},
        {0, 4, {Event::key(Key::Escape, true)}, {}, true, "Binding capture canceled. Controls retained.", false},
        {0, 4, {Event::key(Key::Q, true)}, {}, false, "Binding capture canceled. Controls retained.", false},
        {0, 4, {Event::key(Key::Q, true, ui::Modifiers::shift_only())}, {}, true, "", true},
        {2, 4, {Event::key(Key::Q, true)}, {}, true, "", true},
        {3, 4, {}, {button(pad::kSelect, true)}, true, "Binding capture canceled. Controls retained.", false},
        {3,
         4,
         {},
         {{GamepadEvent::Kind::Disconnected, 0, false, 0.0f, 1}},
         true,
         "Binding capture canceled. Controls retained.",
         false},
    };
    for (const Case& tc : cases) {
        Pass r;
        r.open_pad();
        r.frame();
        // Copied before the capture, so the comparison at the end would reveal a partial change to
        // any field.
        const GameControls before = r.c().draft;
        r.c().binding = {tc.slot, tc.control, widget};
        r.ctx.set_focus(tc.focus_on_widget ? std::optional(widget) : std::nullopt);
        // Loading the controls has already left a notice. It is cleared so that an empty one at
        // the end really means nothing was reported.
        r.c().input.notice.clear();
        r.frame(tc.events, tc.pad);
        EXPECT_EQ(r.c().input.notice, tc.notice) << int(tc.slot) << " " << int(tc.control);
        EXPECT_EQ(r.c().binding.active(), tc.still_active);
        if (tc.notice != "Binding selected. Apply controls to use it.") {
            EXPECT_EQ(r.c().draft, before);
        }
    }
}

TEST(ControlsCapture, AcceptedControllerAndShortcutInputsChangeOnlyTheDraft) {
    Pass r;
    const ui::Id widget = ui::Id::from_text("bind");
    r.open_pad();
    r.ctx.set_focus(widget);
    r.c().binding = {3, 6, widget};
    r.frame({}, {button(pad::kWest, true)});
    EXPECT_EQ(r.c().input.notice, "Binding selected. Apply controls to use it.");
    EXPECT_EQ(r.c().draft.control_controller[6], pad::kWest);
    // Capturing a button has to set both the code and its flag, because a code whose flag is off
    // doesn't count as bound.
    EXPECT_EQ(r.c().draft.controller_enabled[6], 1);
    // The applied set must stay as it was until the user applies the draft.
    EXPECT_EQ(r.c().applied.controller_enabled[6], 0);

    r.c().shortcut = {0, 17, widget};
    // Tab is pressed and not released. The next step depends on that key still being held.
    r.frame({Event::key(Key::Tab, true)});
    EXPECT_EQ(r.c().input.notice, "Shortcut selected. Apply controls to use it.");
    EXPECT_EQ(r.c().draft.shortcut_key[17], key_byte(Key::Tab));

    // Text typed during a capture never reaches the interface; a held key is
    // not a new input.
    r.c().shortcut = {0, 3, widget};
    // Shortcut 3 may not use Tab, so treating this press as new input would refuse it and end the
    // capture. The capture staying active shows that the held key was ignored.
    auto left = r.frame({Event{Event::Text{"t"}}, Event::key(Key::Tab, true)});
    EXPECT_TRUE(r.c().shortcut.active());
    for (const Event& e : left.events) EXPECT_EQ(e.get_if<Event::Text>(), nullptr);
}

TEST(ControlsDraft, LeavingTheSettingsPageRestoresTheApplied) {
    Pass r;
    r.frame();
    EXPECT_EQ(r.fake->loads, 1);
    EXPECT_EQ(r.c().input.notice, "Saved controls loaded.");
    EXPECT_EQ(r.c().draft.control_key[0], key_byte(Key::A));
    // The page has to be visited for a frame first, because the draft is restored on the change
    // from the settings page to another one.
    r.shell->shell.page = ShellPage::HomeChoice;  // the settings page
    r.frame();
    r.c().draft.control_key[0] = key_byte(Key::Z);
    r.c().binding.slot = 1;
    // Staying on the page must keep the edit; only the page change that follows may discard it.
    r.frame();
    EXPECT_EQ(r.c().draft.control_key[0], key_byte(Key::Z));
    r.shell->shell.page = ShellPage::Home;
    r.frame();
    EXPECT_EQ(r.c().draft.control_key[0], key_byte(Key::A));
    EXPECT_FALSE(r.c().binding.active());
    // The restored value came from the applied set in memory, as the saved controls weren't loaded
    // a second time.
    EXPECT_EQ(r.fake->loads, 1);
}

TEST(ControlsController, OpenTextsAndTheSixtyFifthEvent) {
    Pass r;
    r.fake->open_error = "no device";
    r.open_pad();
    EXPECT_EQ(r.shell->controller_notice, "Controller unavailable: no device. Retry in Settings.");
    EXPECT_EQ(r.c().gamepad, nullptr);
    // The same shell has to recover, so a failed opening mustn't block a later request.
    r.fake->open_error.reset();
    r.open_pad();
    EXPECT_EQ(r.shell->controller_notice,
              "Controller ready: D-pad/stick moves focus, South activates, East goes Back.");

    // One event more than the list takes. The 65th is dropped, and from then on the record of what
    // is held can't be relied on, since a lost event might have been a release. The pass therefore
    // asks for everything to be let go.
    std::vector<GamepadEvent> many(65, button(10, true));
    r.c().resynchronise = false;
    r.frame({}, many);
    EXPECT_EQ(r.c().input.pad_events.size(), 64u);
    EXPECT_TRUE(r.c().input.pending_cancel);  // the gathering lets everything go
}

TEST(ControlsController, MenuRepeatsInBothLooks) {
    for (bool modern : {true, false}) {
        Pass r;
        r.shell->menu.modern_menus = modern;
        r.open_pad();
        std::vector<int> press_frames;
        // The button goes down in frame 1 and isn't released. The first repeat comes 19 frames
        // later, in frame 20, and the next ones follow every 5 frames, in 25 and 30. Stopping at
        // 31 ends the run before another repeat is due.
        for (int frame = 1; frame <= 31; ++frame) {
            auto raw = r.frame({}, frame == 1 ? std::vector{button(pad::kDown, true)} : std::vector<GamepadEvent>{});
            const auto keys = key_events(raw);
            if (!keys.empty()) {
                // Each step is a press and a release within the same frame, so the interface
                // doesn't see the key as held and add repeats of its own.
                EXPECT_EQ(keys, (std::vector<std::pair<Key, bool>>{{modern ? Key::ArrowDown : Key::Tab, true},
                                                                   {modern ? Key::ArrowDown : Key::Tab, false}}));
                press_frames.push_back(frame);
            }
        }
        EXPECT_EQ(press_frames, (std::vector<int>{1, 20, 25, 30})) << modern;
        bool shift = false;
        // Changing direction acts in the same frame, without waiting for the repeat delay. In the
        // older look focus moves by Tab alone, so going up has to be told apart by Shift.
        auto up = r.frame({}, {button(pad::kDown, false), button(pad::kUp, true)});
        EXPECT_EQ(key_events(up, &shift).front().first, modern ? Key::ArrowUp : Key::Tab);
        EXPECT_EQ(shift, !modern);
    }
}

TEST(ControlsController, BackDuringThePreviewKeyCaptureEndsIt) {
    Pass r;
    r.open_pad();
    r.shell->preview_key_capture = PreviewKeyCapture::StepRight;
    // South and East arrive together while a capture is waiting. East ends it, and neither button
    // may turn into a key, or the interface would react to the press that canceled the capture.
    auto raw = r.frame({}, {button(pad::kSouth, true), button(pad::kEast, true)});
    EXPECT_TRUE(key_events(raw).empty());
    EXPECT_FALSE(r.shell->preview_key_capture);
    EXPECT_EQ(r.shell->preview_keys_status, "Key capture canceled. Bindings retained.");
}

TEST(ControlsController, ModernMenuButtonsBecomeKeysAndSetTheGlyphs) {
    Pass r;
    r.open_pad();
    // Set before the buttons are pressed, since the glyphs are chosen from the pad that sends the
    // input.
    r.fake->pad->ps = true;
    auto raw = r.frame({}, {button(pad::kStart, true), button(pad::kWest, true)});
    EXPECT_EQ(key_events(raw),
              (std::vector<std::pair<Key, bool>>{{Key::F1, true}, {Key::F1, false}, {Key::X, true}, {Key::X, false}}));
    EXPECT_EQ(r.shell->menu.prompt_glyphs, 3);
}

TEST(ControlsPanel, EscapeClosesThePanelAndReleasesWithoutReachingTheInterface) {
    Pass r;
    r.start_match();
    // The first frame of a new session resets the input state, which would close the panel again.
    // The test therefore lets that frame pass before it opens anything.
    r.frame();
    r.c().input.weapon_panel_open = true;
    r.c().input.chat_open = true;
    r.c().bindings_engaged = true;
    r.fake->consumes.clear();
    // One Escape closes the panel and the chat together and also lets go of the gameplay input.
    auto raw = r.frame({Event::key(Key::Escape, true), Event::key(Key::Escape, false)});
    EXPECT_FALSE(r.c().input.weapon_panel_open);
    EXPECT_FALSE(r.c().input.chat_open);
    EXPECT_FALSE(r.c().bindings_engaged);
    EXPECT_TRUE(r.c().input.pending_cancel);
    ASSERT_FALSE(r.fake->consumes.empty());
    // Letting go uses a gathering that doesn't consume, so held commands can be released without
    // starting new ones.
    EXPECT_FALSE(r.fake->consumes.front());  // the release gathering
    // The press is taken away so that the interface doesn't act on the same Escape. The release is
    // passed on, which by itself triggers nothing.
    EXPECT_EQ(key_events(raw), (std::vector<std::pair<Key, bool>>{{Key::Escape, false}}));
}

TEST(ControlsPanel, ChatEditKeysAreRecorded) {
    Pass r;
    r.start_match();
    r.frame();
    r.c().input.chat_open = true;
    r.c().chat_editor_active = true;
    r.frame({Event{Event::Text{"a"}}, Event{Event::Text{"b"}}, Event::key(Key::Backspace, true),
             Event::key(Key::Backspace, false), Event::key(Key::Enter, true)});
    // A typed text is recorded as 0, Backspace as 1 and Enter as 2. Releases leave no entry, so
    // the five events give four codes.
    EXPECT_EQ(r.c().input.chat_keys, (std::vector<std::uint8_t>{0, 0, 1, 2}));
    std::vector<Event> surplus(70, Event{Event::Text{"x"}});
    // Seventy texts in one frame are cut to the limit of 64 entries, so a burst of typing can't
    // make the list grow without bound.
    r.frame(surplus);
    EXPECT_EQ(r.c().input.chat_keys.size(), 64u);
}

TEST(ControlsCommands, TheLoopMapsSubmitsStopsAndRunsDesktopShortcuts) {
    using K = InputCommand::Kind;
    Pass r;
    r.start_match();
    // Engaged bindings and no focused widget are what let a frame take gameplay input, as the
    // consuming gathering below confirms.
    r.c().bindings_engaged = true;
    r.ctx.set_focus(std::nullopt);
    r.frame();
    ASSERT_FALSE(r.fake->consumes.empty());
    EXPECT_TRUE(r.fake->consumes.back());

    // The classic preset turns walking into the strike directions.
    r.c().applied.classic = 1;
    r.runtime->direction = true;
    // The outer list holds one entry per consuming gathering and the inner one holds its commands.
    // Presses of controls 0 and 1 become shortcuts 19 and 20, which needs both the classic preset
    // and the match reporting the direction as available.
    r.fake->scripted = {{{K::Press, 0}, {K::Press, 1}}};
    r.frame();
    EXPECT_EQ(r.runtime->submitted, (std::vector<InputCommand>{{K::Shortcut, 19}, {K::Shortcut, 20}}));

    // A refusal drops the rest of the frame's commands.
    r.c().applied.classic = 0;
    r.runtime->submitted.clear();
    r.runtime->refuse = 3;
    // Cleared first, so that finding it set afterwards can be put down to the refusal.
    r.c().resynchronise = false;
    r.fake->scripted = {{{K::Press, 2}, {K::Press, 3}, {K::Press, 4}}};
    r.frame();
    // Commands 2 and 3 reached the match and 4 did not. The refused one is counted, because the
    // fake records it before answering.
    EXPECT_EQ(r.runtime->submitted.size(), 2u);
    EXPECT_TRUE(r.c().resynchronise);

    // Labels cycle 1, 2, 0, 1; the view shortcuts' text is the notice.
    std::vector<std::uint8_t> labels;
    for (int i = 0; i < 4; ++i) {
        r.fake->scripted = {{{K::Shortcut, 23}}};
        r.frame();
        r.ctx.with_typed_values([&](ui::TypedValues& v) {
            // The label level is kept in the context's typed values under this id. The fallback of
            // 9 lies outside the cycle, so a missing value fails the comparison instead of passing
            // as level 0.
            labels.push_back(v.get_value<std::uint8_t>(ui::Id::from_text("classic129-label-detail")).value_or(9));
        });
    }
    EXPECT_EQ(labels, (std::vector<std::uint8_t>{1, 2, 0, 1}));
    r.fake->scripted = {{{K::Shortcut, 22}}};
    r.frame();
    EXPECT_EQ(r.c().input.notice, "view 22");

    // The panel shortcut opens the panel in keys mode and ends the loop.
    r.runtime->submitted.clear();
    // The press of control 5 follows in the same frame and must be dropped, since the open panel
    // now decides what input means.
    r.fake->scripted = {{{K::Shortcut, 21}, {K::Press, 5}}};
    auto raw = r.frame({Event{Event::Text{"q"}}});
    EXPECT_TRUE(r.c().input.weapon_panel_open);
    EXPECT_TRUE(r.c().panel_keys_mode);
    EXPECT_TRUE(r.runtime->submitted.empty());
    // The typed letter is removed too, so the key that opened the panel doesn't also end up as
    // text in the interface.
    EXPECT_TRUE(raw.events.empty());
}

TEST(ControlsCommands, NoMatchViewWithoutAMatch) {
    Pass r;
    r.c().bindings_engaged = true;
    // Returns shortcut 22 for every gathering, consuming or not, and leaves the other services at
    // their base behaviour.
    struct Always final : ControlsServices {
        std::vector<InputCommand> gather_gameplay_commands(GameplayInputState&, ui::RawInput&,
                                                           const std::optional<GameplayContext>&, bool) override {
            return {{InputCommand::Kind::Shortcut, 22}};
        }
    };
    // Replaced before the first frame, so the notice at the end can't come from the fake's loading
    // of saved controls.
    r.c().services = std::make_shared<Always>();
    r.frame();
    EXPECT_EQ(r.c().input.notice, "There is no active match view.");
}

TEST(ControlsSession, ANewSessionResetsTheInputStateAndGrabFollowsTheWorldView) {
    Pass r;
    r.start_match();
    // This state is put in place before the match's first frame. That frame sees an owner other
    // than 7 and has to clear both the panel and the held input, so nothing from an earlier
    // session acts on the new one.
    r.c().input.weapon_panel_open = true;
    r.c().input.held.push_back(key_in(Key::A));
    r.frame();
    EXPECT_EQ(r.c().input.owner, 7u);
    EXPECT_FALSE(r.c().input.weapon_panel_open);
    EXPECT_TRUE(r.c().input.held.empty());
    EXPECT_TRUE(r.c().last_world_view);
    // With no mouse option switched on, the mouse belongs to the camera.
    EXPECT_TRUE(r.c().pointer.mouse_camera);
    // Edge panning needs a visible pointer that can reach the border, so this one option must
    // release the camera's hold and show the pointer as well.
    r.c().applied.edge_pan = 1;
    r.frame();
    EXPECT_FALSE(r.c().pointer.mouse_camera);
    EXPECT_TRUE(r.c().pointer.show_pointer);
    EXPECT_TRUE(r.c().pointer.edge_pan);
}

TEST(ControlsSession, ANewSessionEndsTheCapturesButKeepsTheNotice) {
    Pass r;
    r.frame();
    const ui::Id widget = ui::Id::from_text("bind");
    r.c().binding = {0, 4, widget};
    r.c().shortcut = {0, 3, widget};
    // Focus stays on the capturing widget, so the captures can't end through lost focus. What ends
    // them is the session change, which must not replace the notice with the message for a
    // canceled capture.
    r.ctx.set_focus(widget);
    r.start_match();
    r.frame();
    EXPECT_FALSE(r.c().binding.active());
    EXPECT_FALSE(r.c().shortcut.active());
    EXPECT_EQ(r.c().input.notice, "Saved controls loaded.");
}

TEST(ControlsPanel, AChatShortcutFillsTheDraftUnlessControlIsHeld) {
    Pass r;
    r.start_match();
    r.frame();
    r.c().input.chat_open = true;
    r.c().chat_editor_active = true;
    // Cleared so that the check below shows that the shortcut set it again after filling the
    // draft.
    r.c().just_opened = false;
    auto raw = r.frame({Event::key(Key::F3, true), Event::key(Key::F3, false), Event::key(Key::A, true)});
    EXPECT_EQ(r.runtime->asked, (std::vector<std::pair<std::uint8_t, bool>>{{3, false}}));
    EXPECT_EQ(r.c().chat_draft, "hello from 3");  // admitted by the chat's own rule
    // The revision counts how often the draft was replaced from outside the editor. It has to rise
    // here along with the new text.
    EXPECT_EQ(r.c().chat_draft_revision, 1u);
    EXPECT_TRUE(r.c().just_opened);
    EXPECT_EQ(r.c().input.chat_keys, std::vector<std::uint8_t>{3});
    EXPECT_EQ(key_events(raw), (std::vector<std::pair<Key, bool>>{{Key::A, true}}));  // F keys never reach the UI

    ui::Modifiers ctrl;
    ctrl.ctrl = true;
    // With Control held the match is still asked, and is told about it, but the text it returns
    // isn't put in the draft. The revision therefore stays at 1.
    r.frame({Event::key(Key::F12, true, ctrl)});
    EXPECT_EQ(r.runtime->asked.back(), (std::pair<std::uint8_t, bool>{12, true}));
    EXPECT_EQ(r.c().chat_draft_revision, 1u);
}

TEST(ControlsController, ThePanelInKeysModeTakesControllerGameplay) {
    Pass r;
    r.start_match();
    // Focus on some other widget would normally speak against gameplay input. The test shows that
    // the panel in keys mode takes it all the same.
    r.ctx.set_focus(ui::Id::from_text("elsewhere"));  // the Control-kelbo widget is not focused
    r.frame();
    r.c().input.weapon_panel_open = true;
    r.c().panel_keys_mode = true;
    r.fake->consumes.clear();
    r.frame();
    ASSERT_FALSE(r.fake->consumes.empty());
    EXPECT_TRUE(r.fake->consumes.back());
    EXPECT_TRUE(r.c().menu_navigation_allowed);  // the open panel keeps menu navigation
    // With the chat open as well there is no controller gameplay.
    r.c().input.chat_open = true;
    r.frame();
    EXPECT_FALSE(r.fake->consumes.back());
}

TEST(ControlsCommands, CheatWordLettersNeverReachTheBindings) {
    Pass r;
    r.start_match();
    r.c().bindings_engaged = true;
    r.ctx.set_focus(std::nullopt);
    r.frame();
    // Imitates typing: a letter gives a key press and a text event, any other character only the
    // text. The key is worked out as an offset from Key::A, which relies on the letter keys being
    // numbered in alphabetical order.
    auto typed = [](std::string_view text) {
        std::vector<Event> events;
        for (char ch : text) {
            if (ch >= 'a' && ch <= 'z') {
                events.push_back(Event::key(Key(static_cast<Key::Value>(Key::A + (ch - 'a'))), true));
            }
            events.push_back(Event{Event::Text{std::string(1, ch)}});
        }
        return events;
    };
    auto raw = r.frame(typed("x**ab"));
    // "x" reaches the bindings; once "**" opens a word, its letters do not.
    EXPECT_EQ(key_events(raw), (std::vector<std::pair<Key, bool>>{{Key::X, true}}));
    // Backspace closes the word and has it checked. That the next letter reaches the bindings
    // again shows that the word really ended, although it matched nothing.
    raw = r.frame({Event::key(Key::Backspace, true)});
    EXPECT_TRUE(r.runtime->actions.empty());  // "**ab" is no cheat word
    raw = r.frame(typed("c"));
    EXPECT_EQ(key_events(raw), (std::vector<std::pair<Key, bool>>{{Key::C, true}}));
    // A typed text with the first stored hash is cheat word 1: the match acts
    // on it, its text is the match notice and the music restarts.
    raw = r.frame(typed("**gqlmoaakts"));
    EXPECT_TRUE(key_events(raw).empty());
    r.frame({Event::key(Key::Backspace, true)});
    EXPECT_EQ(r.runtime->actions, (std::vector<MatchAction>{{MatchAction::Kind::CheatWord, 1}}));
    // The notice is the fake's answer to the action with value 1, so the text came from the match
    // and not from the shell.
    EXPECT_EQ(r.shell->match_notice, "action 1");
    EXPECT_EQ(r.fake->music_restarts, 1);
    // Without the match's consent nothing is matched.
    r.runtime->cheats = false;
    raw = r.frame(typed("**d"));
    // Without consent the two asterisks don't open a word, so the letter after them passes through
    // as an ordinary key.
    EXPECT_EQ(key_events(raw).size(), 1u);
}

TEST(ControlsCommands, ASpentRopeIsHandedBackBeforeTheRopeControls) {
    using K = InputCommand::Kind;
    Pass r;
    r.start_match();
    r.c().bindings_engaged = true;
    r.ctx.set_focus(std::nullopt);
    r.frame();
    // Without a mouse option the rope is not asked for.
    r.runtime->rope = 41;
    r.fake->scripted = {{{K::Press, 4}}};
    r.frame();
    EXPECT_TRUE(r.runtime->actions.empty());
    r.c().applied.mouse_aims = 1;
    // Two commands follow in one frame, yet the rope is handed back once, since asking for it
    // empties it. Both presses must still reach the match unchanged.
    r.fake->scripted = {{{K::Press, 3}, {K::Press, 9}}};
    r.runtime->submitted.clear();
    r.frame();
    EXPECT_EQ(r.runtime->actions, (std::vector<MatchAction>{{MatchAction::Kind::Capability, 41}}));
    EXPECT_EQ(r.runtime->submitted, (std::vector<InputCommand>{{K::Press, 3}, {K::Press, 9}}));
    // The match view's options reach the match with the pointer's latest position.
    r.frame({Event::pointer_moved({12, 34})});
    // Aiming with the mouse shows the pointer and takes the mouse away from the camera, as edge
    // panning does.
    EXPECT_TRUE(r.runtime->pointer.show_pointer);
    EXPECT_FALSE(r.runtime->pointer.mouse_camera);
    ASSERT_TRUE(r.runtime->pointer_latest);
    EXPECT_EQ(r.runtime->pointer_latest->x, 12);
}

TEST(ControlsPanel, ApplyingOnTheSettingsPageSavesAndSaysWhatHappened) {
    // Counts the saves and checks the set inside the call, so it is certain that the edited
    // control had already been applied when saving began.
    struct Saving final : ControlsServices {
        std::optional<std::string> error;
        int saves = 0;
        [[nodiscard]] std::expected<void, std::string> save_controls(const std::filesystem::path&,
                                                                     const GameControls& applied) override {
            ++saves;
            EXPECT_EQ(applied.control_key[1], key_byte(Key::K));
            if (error) return std::unexpected(*error);
            return {};
        }
    };
    struct Case {
        bool storage;
        std::optional<std::string> error;
        std::string notice;
        int saves;
    };
    // In all three cases the set is applied, and only the notice and the number of saves differ.
    // Without storage no save is tried, so the count stays at 0 and the notice doesn't speak of a
    // failure.
    const std::vector<Case> cases = {
        {false, std::nullopt, "Control storage unavailable; applied for this run.", 0},
        {true, std::nullopt, "Game controls applied and saved.", 1},
        {true, "disk full", "Game controls applied for this run. Save failed: disk full", 1},
    };
    for (const Case& tc : cases) {
        testing::SettingsRig r(tc.storage);
        r.shell->settings.window_page = kDataTab;
        auto saving = std::make_shared<Saving>();
        saving->error = tc.error;
        r.shell->controls.services = saving;
        r.frame();
        // Edited after the first frame, because that frame loads the saved controls and overwrites
        // the draft.
        r.shell->controls.draft.control_key[1] = key_byte(Key::K);
        r.click("Apply game controls");
        EXPECT_EQ(r.shell->controls.applied.control_key[1], key_byte(Key::K));
        EXPECT_EQ(r.shell->controls.input.notice, tc.notice);
        EXPECT_TRUE(r.shown(tc.notice)) << tc.notice;
        EXPECT_EQ(saving->saves, tc.saves);
    }
}

TEST(ControlsPanel, ApplyingInTheProgramsFrameWritesAFileThatReadsBackEqual) {
    testing::SettingsRig r;
    r.shell->settings.window_page = kDataTab;
    r.frame();
    r.shell->controls.draft.control_key[1] = key_byte(Key::K);
    r.click("Apply game controls");
    // Reads the file back through the ordinary loader, without a fake service in between, so the
    // click, the writer and the reader are tested as one path.
    auto saved = read_saved_controls(r.dir.path() / "storage", {});
    // The streamed part is evaluated only when the assertion fails. That matters because error()
    // may not be called on a result that holds a set.
    ASSERT_TRUE(saved && *saved) << (saved ? saved->error() : "no file");
    EXPECT_EQ(**saved, r.shell->controls.applied);
    EXPECT_EQ((*saved)->control_key[1], key_byte(Key::K));
}

TEST(ControlsRelease, HeldGameplayInputIsReleasedAndARefusalRetries) {
    // Expects to be called with empty raw input: a release must come from the recorded held state
    // and not from events of the current frame.
    struct Releasing final : ControlsServices {
        std::vector<std::optional<GameplayContext>> contexts;
        std::vector<InputCommand> gather_gameplay_commands(GameplayInputState&, ui::RawInput& raw,
                                                           const std::optional<GameplayContext>& context,
                                                           bool) override {
            EXPECT_TRUE(raw.events.empty());
            contexts.push_back(context);
            return {{InputCommand::Kind::Release, 3}, {InputCommand::Kind::Release, 9}, {InputCommand::Kind::Release, 1}};
        }
    };
    Pass p;
    p.start_match();
    auto releasing = std::make_shared<Releasing>();
    p.c().services = releasing;
    p.c().input.held = {key_in(Key::A), mouse_in(0)};
    p.c().bindings_engaged = true;
    p.runtime->refuse = 9;
    // Called directly, without a frame, so the effects below belong to the release alone.
    release_gameplay_input(p.shell->controls_shell());
    using K = InputCommand::Kind;
    // The refusal of 9 ends the submission, so the release of 1 isn't sent. The resynchronise flag
    // has to be set for that reason, as the match may still regard an input as held.
    EXPECT_EQ(p.runtime->submitted, (std::vector<InputCommand>{{K::Release, 3}, {K::Release, 9}}));
    EXPECT_EQ(releasing->contexts, (std::vector<std::optional<GameplayContext>>{GameplayContext{7, 7, 0}}));
    EXPECT_TRUE(p.c().resynchronise);
    EXPECT_FALSE(p.c().bindings_engaged);
    // The held list is emptied even though the match refused part of the release.
    EXPECT_TRUE(p.c().input.held.empty());
}

TEST(ControlsPanel, BothRetryButtonsReopenTheController) {
    testing::SettingsRig r;
    r.shell->settings.window_page = kDataTab;
    auto fake = std::make_shared<FakeControls>();
    fake->open_error = "no device";
    r.shell->controls.services = fake;
    r.frame();
    r.click("Retry controller input");  // the settings page's controller section
    EXPECT_EQ(r.shell->controller_notice, "Controller unavailable: no device. Retry in Settings.");
    EXPECT_TRUE(r.shown("Controller unavailable: no device. Retry in Settings."));

    // The match's control window draws its own status and retry, which first releases the held inputs.
    fake->open_error.reset();
    // Both the settings page and this window now show a button with the same label, so the label
    // alone no longer picks out one of them.
    r.shell->controls.controls_window_open = true;
    r.shell->controls.bindings_engaged = true;
    r.frame();
    const ui::AccessNode* first = nullptr;
    for (const auto& [id, node] : r.last.accessibility_update->nodes) {
        // Keeps the node that lies highest on the screen, which settles which of the equally named
        // buttons is clicked. The map's own order says nothing about position.
        if (node.label == "Retry controller input" && (first == nullptr || node.bounds->top < first->bounds->top))
            first = &node;
    }
    ASSERT_NE(first, nullptr);
    const ui::Pos2 p{static_cast<float>((first->bounds->left + first->bounds->right) / 2),
                     static_cast<float>((first->bounds->top + first->bounds->bottom) / 2)};
    // Clicks at the centre of the found button by position, because the rig's click by label
    // couldn't choose between the two.
    r.frame(testing::SettingsRig::click_at(p));
    // Shows that the held gameplay input was released in the click's own frame, while the
    // controller itself is reopened by the frame that follows.
    EXPECT_FALSE(r.shell->controls.bindings_engaged);
    r.frame();
    EXPECT_EQ(r.shell->controller_notice,
              "Controller ready: D-pad/stick moves focus, South activates, East goes Back.");
}

// The controller layer itself: with no pad plugged in it stays closed and
// says so; a pad plugged in later is found by the retry.
TEST(ControlsPanel, WithoutAPadTheControllerStaysClosedUntilARetryFindsOne) {
    // Works on the real controller layer instead of the fake, so it expects that no controller is
    // attached to the machine when it starts.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    testing::SettingsRig r;
    r.shell->settings.window_page = kDataTab;
    r.frame();
    r.click("Retry controller input");
    const std::string none = "Controller unavailable: no controller is connected. Retry in Settings.";
    EXPECT_EQ(r.shell->controller_notice, none);
    EXPECT_TRUE(r.shown(none));
    EXPECT_EQ(r.shell->controls.gamepad, nullptr);

    // Created only after the first retry has failed. Plugging it in doesn't open anything by
    // itself, so the second click is needed.
    testkit::VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    r.click("Retry controller input");
    EXPECT_EQ(r.shell->controller_notice,
              "Controller ready: D-pad/stick moves focus, South activates, East goes Back.");
    EXPECT_NE(r.shell->controls.gamepad, nullptr);
    // Local objects are destroyed in reverse order, so the virtual pad goes before the rig that
    // owns the shell. Without this line the shell would still hold the controller open at that
    // moment.
    r.shell->controls.gamepad.reset();  // closes the layer before the pad goes
}

}  // namespace
}  // namespace kx::client::desktop
