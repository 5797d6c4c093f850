// The shell's frame on scripted input and a clock moved by hand: the full-screen
// key, window-size memory, held keys across a restore, routing to a running
// match, the preview-key capture, the folder picker's answer, the preparation
// modal, the match-engine slot and the status line; failed saves shown over
// every page and read out.
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/menu_art/art_loader.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "recording_gpu.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using testing::Rig;
using ui::Event;
using ui::Key;
using ui::Modifiers;

// Binary mode keeps the line ends as they were written, so a saved record can be compared byte for
// byte. A missing file reads as an empty string, so it shows up as a failed comparison and not as
// an exception.
std::string slurp_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The second flag is Control and the fifth is set along with it, while the fourth, the Command
// key, stays off. That fourth flag is what tells this chord from the Control+Command+F press in
// the F11 test.
Modifiers ctrl() { return Modifiers{false, true, false, false, true}; }

// Runs a real shell against fake services, a temporary storage folder and a clock the test moves.
// Members are destroyed in reverse order, so the shell goes before the rig whose environment it
// was built from, and the folder goes last. Tests reach into the shell's public state between
// frames, then look at that state, at rig.calls, at the saved files or at the output in last.
struct Frame {
    testkit::TempDir dir;
    Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    // Nothing here carries the shell's viewport commands back into this state. A test that wants
    // the window resized, maximised or full screen writes the field itself before the next run,
    // and reads what the shell asked for from last.
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    ui::FrameOutput last;

    explicit Frame(bool with_storage = true) {
        dir.mkdir("storage");
        auto storage = with_storage ? std::expected<fs::path, std::string>(dir.path() / "storage")
                                    : std::unexpected(std::string("No absolute user home directory is available"));
        shell = std::make_unique<DesktopShell>(std::nullopt, rig.environment(storage, std::nullopt, std::nullopt));
    }

    // One frame as the host runs it; the raw input left after the hook.
    ui::RawInput run(ui::RawInput raw = {}) {
        // The hook goes first because it may take events out of raw. The copy is made before raw
        // is moved into run_ui, so the caller sees just what the interface was given. Within the
        // pass logic runs before ui. Assigning last replaces the previous output, so a node
        // pointer taken from it must not be used after another run.
        shell->raw_input_hook(ctx, raw);
        ui::RawInput seen = raw;
        last = ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell->logic(c, window); },
            [&](ui::Ui& u) { shell->ui(u, window); });
        return seen;
    }
    ui::RawInput keys(std::vector<Event> events) {
        ui::RawInput raw;
        raw.events = std::move(events);
        return run(std::move(raw));
    }
    // Viewport 0 is the window itself. The commands come back in the order they were issued and
    // with duplicates, so a result of {true} proves a single request, and an empty one proves that
    // the last frame made none.
    std::vector<bool> fullscreen_commands() const {
        std::vector<bool> out;
        auto it = last.viewport_outputs.find(0);
        if (it == last.viewport_outputs.end()) return out;
        for (const auto& c : it->second.commands)
            if (const auto* f = std::get_if<ui::ViewportCommand::Fullscreen>(&c.value)) out.push_back(f->on);
        return out;
    }
    fs::path storage_file(std::string_view name) const { return dir.path() / "storage" / name; }
};

TEST(FullscreenKey, F11TogglesOnceThroughRepeatsAndNeverWithShift) {
    Frame f;
    // The press and its repeat arrive in one frame. If the repeat toggled too, full screen would
    // go on and off again and two commands would be listed.
    auto left = f.keys({Event::key(Key::F11, true), Event::key(Key::F11, true, {}, true), Event::key(Key::A, true)});
    EXPECT_EQ(f.fullscreen_commands(), std::vector<bool>{true});
    EXPECT_TRUE(f.shell->menu.preferences.fullscreen);
    ASSERT_EQ(left.events.size(), 1u);  // only the A press goes on
    EXPECT_EQ(slurp_file(f.storage_file("menu-v1.conf")),
              "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=1\ncensor=1\nrumble=1\nclassic=0\n");

    // A frame that holds nothing but repeats must not toggle either, so the rule cannot rest on
    // having seen the first press in the same frame.
    f.keys({Event::key(Key::F11, true, {}, true), Event::key(Key::F11, true, {}, true)});
    EXPECT_TRUE(f.fullscreen_commands().empty());
    EXPECT_TRUE(f.shell->menu.preferences.fullscreen);

    // With Shift held the press is not the shortcut, and it has to stay in the input for whatever
    // else may want it.
    auto shifted = f.keys({Event::key(Key::F11, true, Modifiers::shift_only())});
    EXPECT_TRUE(f.fullscreen_commands().empty());
    EXPECT_EQ(shifted.events.size(), 1u);

    // Control+Command+F where a Command key exists.
    std::vector<Event> events{Event::key(Key::F, true, Modifiers{false, true, false, true, true})};
    // The function answers whether the shortcut was pressed and takes its events out of the list
    // in place. When it answers false the list is left as it was, as the Control+F case shows.
    EXPECT_TRUE(take_fullscreen_key_events(events));
    EXPECT_TRUE(events.empty());
    events = {Event::key(Key::F, true, ctrl())};  // Linux: Control alone is not the shortcut
    EXPECT_FALSE(take_fullscreen_key_events(events));
    EXPECT_EQ(events.size(), 1u);
}

// Resizing by dragging gives a new size on many frames, so the save waits until the size has
// rested. The wait runs from the last change, not from the first.
TEST(WindowMemory, SettledSizeIsSavedOnce250MsAfterTheLastChange) {
    Frame f;
    f.run();
    // Five widths, 1000 to 1080, each followed by 100 ms. Half a second passes in the loop, twice
    // the wait, yet no file may appear, because each new width starts the wait again.
    for (std::uint32_t w = 1000; w < 1100; w += 20) {
        f.window.width = w;
        f.run();
        f.rig.clock.advance(std::chrono::milliseconds(100));
        f.run();
        EXPECT_FALSE(fs::exists(f.storage_file("window-v1.conf")));
    }
    EXPECT_TRUE(f.shell->window_save_due);
    // The last change, to 1080, is already 100 ms old, so 150 ms more reach the 250 ms exactly.
    // The limit itself is enough for the save.
    f.rig.clock.advance(std::chrono::milliseconds(150));
    f.run();
    EXPECT_FALSE(f.shell->window_save_due);
    EXPECT_EQ(slurp_file(f.storage_file("window-v1.conf")),
              "tarvold-window\nversion=1\nwidth=1080\nheight=800\nmaximized=0\n");
    // With the file taken away, a later write would bring it back. A full second without one shows
    // that the save was made once and is not repeated while the size stays the same.
    fs::remove(f.storage_file("window-v1.conf"));
    f.rig.clock.advance(std::chrono::milliseconds(1000));
    f.run();
    EXPECT_FALSE(fs::exists(f.storage_file("window-v1.conf")));
}

TEST(WindowMemory, MaximisingSavesAtOnceAndKeepsTheRestoredSize) {
    Frame f;
    // This width is still waiting for its save when the window is maximised. The clock is never
    // moved in this test, so the file can only come from the change to maximised.
    f.window.width = 1400;
    f.run();
    f.window.maximized = true;
    // The maximised measurements must not reach the record: it keeps 1400 by 800, the size to go
    // back to, and notes the state in maximized=1 alone.
    f.window.width = 2560;
    f.window.height = 1400;
    f.run();
    EXPECT_EQ(slurp_file(f.storage_file("window-v1.conf")),
              "tarvold-window\nversion=1\nwidth=1400\nheight=800\nmaximized=1\n");
}

TEST(WindowMemory, FocusLossSavesAPendingSizeAndSmallWindowsAreNotRemembered) {
    Frame f;
    // A size out of bounds is ignored altogether: the remembered width stays at the starting 1280
    // and no save is scheduled.
    f.window.width = 400;  // below the record's bounds
    f.run();
    EXPECT_EQ(f.shell->window_width, 1280u);
    EXPECT_FALSE(f.shell->window_save_due);

    f.window.width = 900;
    f.run();
    ASSERT_TRUE(f.shell->window_save_due);
    // The hook is called by itself, without logic or ui and without moving the clock. The pending
    // 900 must therefore be written by the hook as soon as it sees the focus go, well before the
    // 250 ms are over.
    ui::RawInput raw;
    raw.focused = false;
    raw.events.push_back({Event::WindowFocused{false}});
    f.shell->raw_input_hook(f.ctx, raw);
    EXPECT_FALSE(f.shell->window_save_due);
    EXPECT_EQ(slurp_file(f.storage_file("window-v1.conf")),
              "tarvold-window\nversion=1\nwidth=900\nheight=800\nmaximized=0\n");

    // Full screen is not a size to remember.
    f.window.fullscreen = true;
    f.window.width = 1920;
    f.run();
    EXPECT_EQ(f.shell->window_width, 900u);
}

TEST(RawInputRouting, HeldKeysAcrossARestoreAreDroppedUntilReleased) {
    Frame f;
    // Set by hand, as if a restore were waiting for input. The two presses set it off, and they
    // belong to what was on the screen before: they are kept from the restored page and remembered
    // in held_keys.
    f.shell->pending_frontend_restore = true;
    auto first = f.keys({Event::key(Key::Space, true), Event::key(Key::B, true)});
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(f.rig.calls->restores, 1);
    EXPECT_EQ(f.rig.calls->capture_resets, 1);
    EXPECT_EQ(f.shell->held_keys, (std::vector<Key>{Key::Space, Key::B}));

    // Space's repeat is swallowed and its release is swallowed too, but the release takes Space
    // off the list. C was never held and passes. B stays listed because no release of it has come.
    auto next =
        f.keys({Event::key(Key::Space, true, {}, true), Event::key(Key::Space, false), Event::key(Key::C, true)});
    ASSERT_EQ(next.events.size(), 1u);
    EXPECT_EQ(next.events[0].get_if<Event::KeyEvent>()->key, Key::C);
    EXPECT_EQ(f.shell->held_keys, std::vector<Key>{Key::B});
}

// While the pointer rests in the window the host repeats its place every
// frame: that is no input, so the idle timer runs on and a demonstration's
// pending restore waits; moving the pointer is input.
TEST(RawInputRouting, APointerRestingInTheWindowIsNoInput) {
    Frame f;
    // Calls the hook alone, since both the idle timer and the pending restore are handled there.
    // The height stays at 40, so x decides whether the pointer has moved.
    const auto pointer_at = [&](float x) {
        ui::RawInput raw;
        raw.events.push_back(Event::pointer_moved({x, 40.0f}));
        f.shell->raw_input_hook(f.ctx, raw);
    };
    pointer_at(100.0f);  // the pointer enters: input
    // Set after the first move, which counts as input and would have cleared the value. From here
    // on a value of 5.0 means that no input was seen.
    f.shell->frontend.demo.idle_since = 5.0;
    f.shell->pending_frontend_restore = true;
    for (int i = 0; i < 3; ++i) pointer_at(100.0f);
    EXPECT_EQ(f.shell->frontend.demo.idle_since, 5.0);
    EXPECT_EQ(f.rig.calls->restores, 0);
    // One point of movement is enough: the timer is cleared and the waiting restore runs in the
    // same call.
    pointer_at(101.0f);
    EXPECT_FALSE(f.shell->frontend.demo.idle_since);
    EXPECT_EQ(f.rig.calls->restores, 1);
}

TEST(RawInputRouting, HeldKeyEventTable) {
    struct Case {
        std::string name;
        std::vector<Event> events;
        std::vector<Key> held;
        // The indices refer to the events as given, before anything is dropped. In the first row
        // the press and the release of held A both go, the release frees A, and the second press,
        // index 2, stays.
        std::vector<std::size_t> kept;  // indices of the events that stay
        std::vector<Key> held_after;
    };
    const std::vector<Case> cases{
        {"press, release, press again",
         {Event::key(Key::A, true), Event::key(Key::A, false), Event::key(Key::A, true)},
         {Key::A},
         {2},
         {}},
        {"repeat of a held key", {Event::key(Key::A, true, {}, true)}, {Key::A}, {}, {Key::A}},
        {"other keys and every other event",
         {Event::key(Key::B, true), Event::pointer_moved({1, 2}), Event{Event::Text{"a"}},
          Event{Event::WindowFocused{false}}, Event::key(Key::B, false)},
         {Key::A},
         {0, 1, 2, 3, 4},
         {Key::A}},
        {"nothing held", {Event::key(Key::A, true)}, {}, {0}, {}},
        {"no events", {}, {Key::A}, {}, {Key::A}},
    };
    for (const auto& c : cases) {
        // Both lists are copied because drop_held_key_events changes them in place, while the
        // expected events are picked from the untouched row.
        auto events = c.events;
        auto held = c.held;
        drop_held_key_events(events, held);
        std::vector<Event> expected;
        for (std::size_t i : c.kept) expected.push_back(c.events[i]);
        ASSERT_EQ(events.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(events[i].value.index(), expected[i].value.index()) << c.name;
        EXPECT_EQ(held, c.held_after) << c.name;
    }
}

// Stands in for a running match and records what the shell passes to it. raw_input adds up the
// events without taking any out, so seen is a total over all frames, and focus keeps one entry for
// each call, with its value.
class FakeRuntime final : public HotseatRuntime {
public:
    bool action_replay_present() const override { return replay; }
    void presentation_focus(bool focused) override { focus.push_back(focused); }
    void raw_input(ui::RawInput& raw) override { seen += raw.events.size(); }
    bool replay = false;
    std::vector<bool> focus;
    std::size_t seen = 0;
};

TEST(RawInputRouting, ARunningMatchGetsTheInputOnlyOnItsPage) {
    Frame f;
    auto runtime = std::make_unique<FakeRuntime>();
    // The reference is taken before the pointer is moved into the shell. The object itself does
    // not move, so rt stays good for as long as active_match holds the runtime.
    FakeRuntime& rt = *runtime;
    f.shell->active_match = ActiveMatch{std::move(runtime), 1, false};
    f.keys({Event::key(Key::A, true)});
    EXPECT_EQ(rt.seen, 0u);  // the Home page, no action replay

    // Through the shell's own navigation: local play, setup, a started match.
    ASSERT_TRUE(f.shell->shell.enter(0));
    ASSERT_TRUE(f.shell->shell.hotseat());
    ASSERT_TRUE(f.shell->shell.start_match({1, 5, 0}));
    ASSERT_EQ(f.shell->page(), ShellPage::Match);
    f.keys({Event::key(Key::A, true)});
    EXPECT_EQ(rt.seen, 1u);
    EXPECT_EQ(rt.focus, std::vector<bool>{true});

    // An open menu keeps the events from the match, so seen stays at 1. The match is still told
    // about focus, which makes a second entry.
    f.rig.services->menu_open = true;
    f.keys({Event::key(Key::A, true)});
    EXPECT_EQ(rt.seen, 1u);
    EXPECT_EQ(rt.focus.size(), 2u);

    // Once the match's input is closed even the focus call stops, so the list stays at two
    // entries.
    f.shell->active_match->input_closed = true;
    f.keys({Event::key(Key::A, true)});
    EXPECT_EQ(rt.focus.size(), 2u);
    // Four frames were run, and the controls are served in each, whether the match got the input
    // or not.
    EXPECT_GE(f.rig.calls->controls, 4);
}

// One frame's input during a capture, with the status line and the two pending keys expected
// afterwards. In pending the left step's key comes first and the right step's second.
struct CaptureCase {
    std::vector<Event> events;
    PreviewKeyCapture which;
    std::string_view status;
    std::array<Key, 2> pending;
};

TEST(PreviewKeyCapture, OneKeyPressEndsTheCapture) {
    // Both the bindings in use and the pending ones start as A and D. That is why D is refused for
    // the left step, whereas J for the right step gives {A, J}. In the last row the focus loss
    // comes before the J press and wins, so J is not taken.
    const std::array<Key, 2> kept{Key::A, Key::D};
    const CaptureCase cases[] = {
        {{Event::key(Key::A, true, Modifiers::shift_only())},
         PreviewKeyCapture::StepLeft,
         "Press one key without modifiers. Bindings were retained.",
         kept},
        {{Event::key(Key::J, true), Event::key(Key::K, true)},
         PreviewKeyCapture::StepLeft,
         "Press one key without modifiers. Bindings were retained.",
         kept},
        {{Event::key(Key::Tab, true)},
         PreviewKeyCapture::StepRight,
         "Navigation and editing keys are reserved. Choose another key.",
         kept},
        {{Event::key(Key::D, true)},
         PreviewKeyCapture::StepLeft,
         "Step left and Step right must use different keys.",
         kept},
        {{Event::key(Key::J, true), Event::key(Key::J, false)},
         PreviewKeyCapture::StepRight,
         "Key selected. Apply to use these preview bindings.",
         {Key::A, Key::J}},
        {{{Event::WindowFocused{false}}, Event::key(Key::J, true)},
         PreviewKeyCapture::StepLeft,
         "Key capture canceled because focus changed.",
         kept},
    };
    for (const CaptureCase& c : cases) {
        Frame f;
        ASSERT_TRUE(f.shell->shell.enter(3));
        const ui::Id widget = ui::Id::from_text("preview-change-left");
        // The focus has to rest on the very widget recorded for the capture. Any other focus would
        // cancel the capture before the key is looked at, and each row would end with the focus
        // message.
        f.ctx.set_focus(widget);
        f.shell->preview_key_capture = c.which;
        f.shell->preview_key_capture_widget = widget;
        f.shell->preview_keys_status = "";
        ui::RawInput raw;
        raw.events = c.events;
        f.shell->raw_input_hook(f.ctx, raw);
        EXPECT_EQ(f.shell->preview_keys_status, c.status) << c.status;
        EXPECT_FALSE(f.shell->preview_key_capture);
        EXPECT_EQ(f.shell->pending_preview_keys, c.pending) << c.status;
        // A captured key goes to the pending pair alone. The bindings in use keep their values in
        // every row, the successful one included, until the choice is applied.
        EXPECT_EQ(f.shell->preview_keys, kept);
        // Whatever the outcome, the hook takes the presses out, so that the key being chosen does
        // not also work the page. Releases may remain.
        for (const Event& e : raw.events)
            EXPECT_FALSE(e.get_if<Event::KeyEvent>() && e.get_if<Event::KeyEvent>()->pressed);
    }
}

TEST(PreviewKeyCapture, WaitsWithoutAPressAndCancelsWhenFocusMoves) {
    Frame f;
    ASSERT_TRUE(f.shell->shell.enter(3));
    const ui::Id widget = ui::Id::from_text("preview-change-right");
    f.ctx.set_focus(widget);
    f.shell->preview_key_capture = PreviewKeyCapture::StepRight;
    f.shell->preview_key_capture_widget = widget;
    ui::RawInput raw;
    // A release without a press is what is left of the key that started the capture. It must not
    // count as the answer, so the capture goes on waiting.
    raw.events.push_back(Event::key(Key::J, false));
    f.shell->raw_input_hook(f.ctx, raw);
    EXPECT_TRUE(f.shell->preview_key_capture);
    // The focus moves inside the page this time, with no event in the input. The hook has to find
    // it by comparing the focused widget with the recorded one, and it gives the same message as
    // for a window that lost focus.
    f.ctx.set_focus(ui::Id::from_text("elsewhere"));
    ui::RawInput again;
    f.shell->raw_input_hook(f.ctx, again);
    EXPECT_FALSE(f.shell->preview_key_capture);
    EXPECT_EQ(f.shell->preview_keys_status, "Key capture canceled because focus changed.");
}

TEST(FolderPicker, AnswersBecomeTheTypedFolder) {
    testkit::TempDir game;
    // On the disk are a program file, an empty folder and a folder named like the program, so that
    // the rows can show whether the answer depends on what is really there.
    game.write("Davove2/davove2.exe", "MZ");
    game.mkdir("plain");
    game.mkdir("Bundle/Davove2.exe");
    struct Case {
        std::optional<std::string> picked;
        std::string typed;   // empty: unchanged
        std::string status;  // empty: none
    };
    const std::string base = game.path().string();
    // A name ending in .exe, in either case, stands for its parent folder, whether it is a file, a
    // folder or nothing at all. Any other path is taken as it is, even a missing one. A bare
    // game.exe has no parent to use, and the bytes ff fe are not valid UTF-8, so both are refused.
    // No path means that the user cancelled.
    const Case cases[] = {
        {base + "/Davove2/davove2.exe", base + "/Davove2", ""},
        {base + "/Davove2/SETUP.EXE", base + "/Davove2", ""},  // need not exist
        {base + "/plain", base + "/plain", ""},
        {base + "/Bundle/Davove2.exe", base + "/Bundle", ""},  // a folder of that name too
        {base + "/missing/.hidden", base + "/missing/.hidden", ""},
        {"game.exe", "", "That game folder's path cannot be used. Type it below instead."},
        {std::string("/tmp/\xff\xfe"), "", "That game folder's path cannot be used. Type it below instead."},
        {std::nullopt, "", "No folder selected."},
    };
    for (const Case& c : cases) {
        Frame f;
        // Marks a dialog as open without opening one. The frame that follows carries no answer and
        // must leave the mark alone, since a real dialog stays open over many frames.
        f.shell->folder_pick_pending = true;
        f.run();  // no answer yet
        EXPECT_TRUE(f.shell->folder_pick_pending);
        ui::RawInput raw;
        raw.dialog_result = ui::DialogResult{c.picked};
        f.run(std::move(raw));
        EXPECT_FALSE(f.shell->folder_pick_pending);
        EXPECT_EQ(f.shell->data_folder_input, c.typed) << c.picked.value_or("none");
        EXPECT_EQ(f.shell->status_message, c.status) << c.picked.value_or("none");
        // An accepted path is inspected at once, without another press. A refused or cancelled one
        // must start no indexing.
        if (!c.typed.empty()) {
            EXPECT_EQ(f.rig.calls->indexed, std::vector<std::string>{c.typed});
            EXPECT_EQ(f.shell->data_notice, "Inspecting the selected folder…");
        } else {
            EXPECT_TRUE(f.rig.calls->indexed.empty());
        }
    }
}

// The hub's Home without game data under the keyboard alone: Tab walks its
// buttons, and Enter or Space presses the focused one, as a quick tap or as a
// key held down.
TEST(HomePage, EnterAndSpacePressTheFocusedButton) {
    const auto pick_requested = [](const ui::FrameOutput& out) {
        auto it = out.viewport_outputs.find(0);
        if (it == out.viewport_outputs.end()) return false;
        return std::any_of(it->second.commands.begin(), it->second.commands.end(), [](const ui::ViewportCommand& c) {
            return std::holds_alternative<ui::ViewportCommand::PickFolder>(c.value);
        });
    };
    // Gives the widget's id and not the node, so the result outlives the frame. It finds nothing
    // until accessibility is active and a frame has been run, because it reads the tree from the
    // last output.
    const auto button = [](const Frame& f, std::string_view label) -> std::optional<ui::Id> {
        if (!f.last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : f.last.accessibility_update->nodes)
            if (n.label == label && n.role == ui::Role::Button) return id;
        return std::nullopt;
    };
    for (const bool tap : {true, false}) {
        for (const Key key : {Key::Enter, Key::Space}) {
            Frame f;
            f.ctx.set_accessibility_active(true);
            f.run();
            // The first frame laid out the page, so this Tab has buttons to walk and lands on the
            // first of them.
            f.keys({Event::key(Key::Tab, true), Event::key(Key::Tab, false)});
            // Checked before the comparison below, because two empty optionals are equal: with no
            // button and no focus the next line would pass.
            ASSERT_TRUE(button(f, "Locate game…"));
            ASSERT_EQ(f.ctx.focused(), button(f, "Locate game…"));
            // The held variant sends no release in this frame, yet the folder dialog must be asked
            // for. So the key acts when it goes down and not when it comes up.
            std::vector<Event> press{Event::key(key, true)};
            if (tap) press.push_back(Event::key(key, false));
            f.keys(press);
            EXPECT_TRUE(pick_requested(f.last)) << key.name() << (tap ? " tapped" : " held");
            EXPECT_TRUE(f.shell->folder_pick_pending);
            if (!tap) {
                // The held key's repeats press nothing more.
                f.keys({Event::key(key, true, {}, true)});
                EXPECT_FALSE(pick_requested(f.last));
            }
        }
    }
    for (const Key key : {Key::Enter, Key::Space}) {
        Frame f;
        f.ctx.set_accessibility_active(true);
        f.run();
        // Two Tab presses in one frame move the focus by a single step, to the first button.
        // Shift+Tab in the next frame then wraps round to Help at the end; had the focus gone two
        // steps, it would only have come back to the first.
        f.keys({Event::key(Key::Tab, true), Event::key(Key::Tab, true)});
        f.keys({Event::key(Key::Tab, true, Modifiers{false, false, true, false, false})});
        ASSERT_TRUE(button(f, "Help"));
        ASSERT_EQ(f.ctx.focused(), button(f, "Help")) << "one step forward, then Shift+Tab wraps to the last";
        f.keys({Event::key(key, true), Event::key(key, false)});
        EXPECT_TRUE(f.shell->frontend.home.help_open) << key.name();
    }
}

// Half a click: a whole one takes two frames, first with pressed true and then with false. The
// move comes first so that the pointer is already at p when the button changes. The rectangle
// matches the 1280 by 800 window in Frame, which keeps positions read from one frame true in the
// next.
ui::RawInput click_at(ui::Pos2 p, bool pressed) {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
    raw.events.push_back(Event::pointer_moved(p));
    raw.events.push_back(Event::button(p, ui::PointerButton::Primary, pressed));
    return raw;
}

// The picker's two endings besides a path: a cancel puts the line back as it
// was before "Locate game…", and a desktop where no picker could open says so
// and offers the typed path on the page itself.
TEST(FolderPicker, ACancelRestoresTheLineAndAMissingPickerOffersTheTypedPath) {
    const auto answer = [](Frame& f, ui::DialogResult result) {
        ui::RawInput raw;
        raw.dialog_result = std::move(result);
        f.run(std::move(raw));
    };
    // Matches the label or the value, since a line of text may carry its words in either. The
    // pointer leads into f.last and is good until the next run; callers that go on to click take
    // the position out first.
    const auto node = [](const Frame& f, std::string_view name,
                         std::optional<ui::Role> role = std::nullopt) -> const ui::AccessNode* {
        if (!f.last.accessibility_update) return nullptr;
        for (const auto& [id, n] : f.last.accessibility_update->nodes)
            if ((n.label == name || n.value == name) && (!role || n.role == *role)) return &n;
        return nullptr;
    };
    const auto shown = [](Frame& f) { f.run(click_at({-10, -10}, false)); };  // the window's size, no click
    {
        Frame f;
        f.shell->data_notice =
            "No game-data folder found in the usual locations. Choose your Davove 2 folder to "
            "continue.";
        // Copied now because prompt_data_folder replaces the line with its own. After a cancel the
        // shell has to bring back this text, while the outcome goes to the separate status line.
        const std::string before = f.shell->data_notice;
        f.shell->prompt_data_folder(f.ctx);
        EXPECT_EQ(f.shell->data_notice, "Choose your Davove 2 folder in the dialog.");
        answer(f, ui::DialogResult{std::nullopt});
        EXPECT_FALSE(f.shell->folder_pick_pending);
        EXPECT_EQ(f.shell->data_notice, before);
        EXPECT_EQ(f.shell->status_message, "No folder selected.");
    }
    Frame f;
    f.ctx.set_accessibility_active(true);
    f.shell->prompt_data_folder(f.ctx);
    // The second value says why no picker opened, which makes this a failure and not a cancel. The
    // reason goes into the notice, and the page gains the field for typing the path.
    answer(f, ui::DialogResult{std::nullopt,
                               "neither the desktop's file chooser nor zenity could start (No such file "
                               "or directory)"});
    EXPECT_FALSE(f.shell->folder_pick_pending);
    EXPECT_EQ(f.shell->data_notice,
              "No folder picker could open: neither the desktop's file chooser nor zenity could start (No such file "
              "or directory). Type the folder's path below instead.");
    shown(f);
    ASSERT_NE(node(f, f.shell->data_notice), nullptr);  // the line the page shows
    const ui::AccessNode* field = node(f, "Game-data folder", ui::Role::TextField);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->disabled);
    f.shell->data_folder_input = "/games/Davove2";
    // This node comes from the frame drawn before the path was set, so the button is enabled even
    // over an empty field. An empty path is turned away later, by inspect_data_folder.
    const ui::AccessNode* inspect = node(f, "Inspect folder");
    ASSERT_TRUE(inspect != nullptr && inspect->bounds);
    EXPECT_FALSE(inspect->disabled);
    const ui::Pos2 at{static_cast<float>((inspect->bounds->left + inspect->bounds->right) / 2),
                      static_cast<float>((inspect->bounds->top + inspect->bounds->bottom) / 2)};
    f.run(click_at(at, true));
    f.run(click_at(at, false));
    EXPECT_EQ(f.rig.calls->indexed, std::vector<std::string>{"/games/Davove2"});
    // A picker that answers again takes the typed path off the page.
    f.shell->prompt_data_folder(f.ctx);
    answer(f, ui::DialogResult{std::nullopt});
    shown(f);
    EXPECT_EQ(node(f, "Game-data folder", ui::Role::TextField), nullptr);
}

TEST(FolderInspection, CancelsTheSearchAndRefusesAnEmptyPathWithItsBounds) {
    Frame f;
    f.shell->discovery_running = true;
    // The running search is cancelled although the path is then refused: asking for an inspection
    // ends the search in any case, and the bounds are checked on their own.
    f.shell->inspect_data_folder();
    EXPECT_EQ(f.rig.calls->cancelled_discoveries, 1);
    EXPECT_FALSE(f.shell->discovery_running);
    EXPECT_EQ(f.shell->data_notice, "Enter a game-data folder path containing 1 through 4096 characters.");
    // The highest count has no successor. The shell must set the run-out mark and leave the number
    // alone, because adding one would wrap it to 0 and choices could then share a number.
    f.shell->folder_choice_count = UINT64_MAX;
    f.shell->data_folder_input = "/games";
    f.shell->inspect_data_folder();
    EXPECT_TRUE(f.shell->folder_choice_run_out);
    EXPECT_EQ(f.shell->folder_choice_count, UINT64_MAX);
}

TEST(PreparationModal, EscapeCancelsAndHandsTheControlBack) {
    Frame f;
    f.shell->match_preparation = MatchPreparation{};
    // The owner is the control that started the preparation. It is kept so that the keyboard can
    // be given back to that control, along with the message, when the modal closes.
    f.shell->match_preparation->owner = ControlOwner{ui::Id::from_text("menu-play-ready-go"), 2};
    f.run();
    EXPECT_FALSE(f.shell->match_preparation->cancel_requested());
    // Cancelling marks the preparation and does not remove it, so its status can still be read.
    // The owner is used up in the handover, which is why a second Escape finds nobody to claim for
    // and the count stays at one.
    f.keys({Event::key(Key::Escape, true)});
    EXPECT_TRUE(f.shell->match_preparation->cancel_requested());
    EXPECT_EQ(f.shell->match_preparation->status, "Match preparation cancelled. Previous selections are retained.");
    ASSERT_EQ(f.rig.calls->claimed.size(), 1u);
    EXPECT_EQ(f.rig.calls->claimed[0].first.widget, ui::Id::from_text("menu-play-ready-go"));
    EXPECT_EQ(f.rig.calls->claimed[0].second, "Match preparation cancelled. Previous selections are retained.");
    EXPECT_FALSE(f.shell->match_preparation->owner);
    // No longer drawn, so nothing more happens.
    f.keys({Event::key(Key::Escape, true)});
    EXPECT_EQ(f.rig.calls->claimed.size(), 1u);
}

TEST(PreparationModal, TheOpeningClickNeverCancelsALaterBackdropClickDoes) {
    Frame f;
    // The press falls in a frame without a modal and the release in the modal's first frame, at a
    // point outside the panel. Such a click began before the backdrop existed, so it must not
    // count as a click on it.
    f.run(click_at({5, 5}, true));
    f.shell->match_preparation = MatchPreparation{};
    f.run(click_at({5, 5}, false));  // the click that opened it ends in its first frame
    EXPECT_FALSE(f.shell->match_preparation->cancel_requested());
    // Inside the panel's margin, where no widget is.
    std::optional<ui::Vec2> size;
    // The modal keeps its measured size in the context under a child of its own id. Reading it
    // there spares the test a fixed size, which would go wrong as soon as the panel's text
    // changed.
    f.ctx.with_typed_values([&](ui::TypedValues& v) {
        size = v.get_value<ui::Vec2>(ui::Id::child_str(ui::Id::from_text("normal-match-preparation"), "modal-size"));
    });
    ASSERT_TRUE(size);
    // The panel is centred in the 1280 by 800 screen, so its middle is at 640, 400. A panel of 400
    // by 200 would begin at 440, 300, and the click would land at 443, 303, just inside the edge.
    const ui::Pos2 corner{std::round(640 - size->x / 2) + 3, std::round(400 - size->y / 2) + 3};
    f.run(click_at(corner, true));
    f.run(click_at(corner, false));
    EXPECT_FALSE(f.shell->match_preparation->cancel_requested());
    // Press and release now both fall on the backdrop while the modal is open, and that cancels.
    f.run(click_at({5, 5}, true));
    f.run(click_at({5, 5}, false));
    EXPECT_TRUE(f.shell->match_preparation->cancel_requested());
    EXPECT_TRUE(f.rig.calls->claimed.empty());  // no owner to hand back to
}

TEST(PreparationModal, StageIsTheAccessibleDescription) {
    Frame f;
    f.shell->match_preparation = MatchPreparation{};
    f.shell->match_preparation->local_stage = 1;
    f.ctx.set_accessibility_active(true);
    f.run();
    ASSERT_TRUE(f.last.accessibility_update);
    bool found = false;
    // The whole tree is searched for the description, so the test does not depend on which node
    // carries the stage.
    for (const auto& [id, node] : f.last.accessibility_update->nodes)
        if (node.description == std::optional<std::string>("Preparing the landscape and teams…")) found = true;
    EXPECT_TRUE(found);
}

TEST(MatchEngineSlot, RefusedWhileAMatchRunsOrIsPrepared) {
    Frame f;
    auto first = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1});
    ASSERT_TRUE(f.shell->replace_match_engine("one", first));
    // The weak pointer watches the bytes without keeping them alive. After first is reset the
    // shell's slot is their owner, so old tells whether the slot still holds them.
    std::weak_ptr<const std::vector<std::uint8_t>> old = first;
    first.reset();
    f.shell->match_preparation = MatchPreparation{};
    auto refused = f.shell->replace_match_engine("two", std::make_shared<const std::vector<std::uint8_t>>());
    EXPECT_EQ(refused.error(), "Return to setup before replacing the match engine.");
    EXPECT_EQ(f.shell->match_engine->name, "one");
    // The preparation is cleared before a match is put in, so that the second refusal can come
    // from the running match alone.
    f.shell->match_preparation.reset();
    f.shell->active_match = ActiveMatch{std::make_unique<FakeRuntime>(), 1, false};
    EXPECT_FALSE(f.shell->replace_match_engine("two", nullptr));
    f.shell->active_match.reset();
    // Neither refusal may have touched the slot, so the first bytes are still alive. The accepted
    // replacement then releases them, and it is accepted even with no bytes given.
    EXPECT_FALSE(old.expired());
    ASSERT_TRUE(f.shell->replace_match_engine("two", nullptr));
    EXPECT_TRUE(old.expired());
}

TEST(UpdateStatusLine, EachStatusHasItsText) {
    using K = UpdateStatus::Kind;
    // Each status carries a second text. From Available to InstallerReady it is the version to
    // name; for Failed it is the whole message. Idle ignores it: the 9.9.9 must not appear, since
    // that line names the running version.
    const std::pair<UpdateStatus, std::string_view> cases[] = {
        {{K::Idle, "9.9.9"}, "You have Tarvold 0.2.3."},
        {{K::Checking, ""}, "Looking for a newer release…"},
        {{K::UpToDate, ""}, "Tarvold 0.2.3 is the newest release."},
        {{K::Available, "0.3.0"}, "Tarvold 0.3.0 is out. Home has the update."},
        {{K::Downloading, "0.3.0"}, "Downloading Tarvold 0.3.0…"},
        {{K::Installing, "0.3.0"}, "Installing Tarvold 0.3.0…"},
        {{K::Installed, "0.3.0"}, "Tarvold 0.3.0 is installed. Restart to use it."},
        {{K::InstallerReady, "0.3.0"}, "The Tarvold 0.3.0 installer is ready."},
        {{K::Failed, "The release site could not be reached."}, "The release site could not be reached."},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(update_status_line(status), text);
}

// Keeps each gain it is given, in order. An empty list therefore means that the voice was never
// touched, which a single stored value could not tell.
class CountingVoice final : public AudioVoice {
public:
    void set_gain(float g) override { gains.push_back(g); }
    std::vector<float> gains;
};

TEST(AudioApply, SavesThenAppliesAndAFailedSaveChangesNothing) {
    Frame f;
    auto voice = std::make_shared<CountingVoice>();
    DesktopVoice music;
    music.voice = voice;
    music.channel = kMusicChannel;
    music.base_gain = 0.5f;
    music.voice_class = 1;
    f.shell->voices.push_back(music);
    // Changes wait in pending_audio until they are applied. The save comes first: when it fails,
    // applied_audio keeps its 100 and the sounding voice gets no new gain, so what is heard still
    // agrees with what is stored.
    f.shell->pending_audio.channels[kMusicChannel].volume = 40;
    f.rig.files->audio_save_error = "audio settings Replace failed: Disk full (os error 28)";
    f.shell->apply_audio_settings();
    EXPECT_EQ(f.shell->audio_notice,
              "Audio settings not saved or applied: audio settings Replace failed: Disk full (os "
              "error 28). Current settings retained.");
    EXPECT_EQ(f.shell->applied_audio.channels[kMusicChannel].volume, 100);
    EXPECT_TRUE(voice->gains.empty());

    f.rig.files->audio_save_error.reset();
    f.shell->apply_audio_settings();
    EXPECT_EQ(f.shell->audio_notice, "Audio settings saved.");
    // The base gain of 0.5 times the volume of 40 out of 100 gives 0.2. The list holds that one
    // value, so the voice was set once and not during the failed attempt.
    EXPECT_EQ(voice->gains, std::vector<float>{0.2f});
    f.shell->pending_audio.channels[kMusicChannel].mute = 1;
    f.shell->apply_audio_settings();
    EXPECT_EQ(voice->gains.back(), 0.0f);
    // This change is never applied. Cancelling copies the applied settings back over the pending
    // ones, and those are muted, so the mute returns.
    f.shell->pending_audio.channels[kMusicChannel].mute = 0;
    f.shell->cancel_audio_changes();
    EXPECT_TRUE(f.shell->pending_audio.channels[kMusicChannel].muted());
    // The two applied changes were counted. Neither the failed save nor the cancel adds to the
    // number.
    EXPECT_EQ(f.rig.files->audio_saves, 2);
}

TEST(AudioApply, TheMenuMarkAppliesOnceTheMenuIsLeftAndPreviewsStop) {
    Frame f;
    auto preview = std::make_shared<CountingVoice>();
    DesktopVoice v;
    v.voice = preview;
    v.voice_class = 0;
    // The shell drops the preview from its list, so the test keeps its own hold on the stop
    // signal. Copying the voice into the list shares the signal, and it can still be read after
    // the voice is gone.
    auto stop = v.stop;
    f.shell->voices.push_back(v);
    // These marks are what a visit to the menu leaves behind. The frames run with that menu
    // closed, so the shell has to clear up: stop the preview, save the changed sound settings and
    // end both key captures.
    f.shell->menu.preview_playing = true;
    f.shell->menu.audio_settings_changed = true;
    f.shell->menu.binding_capture_active = true;
    f.shell->controls.binding.slot = 3;
    f.shell->controls.shortcut.slot = 2;
    f.run();
    f.run();
    EXPECT_EQ(stop->load(), 1);
    EXPECT_TRUE(f.shell->voices.empty());
    EXPECT_FALSE(f.shell->menu.audio_settings_changed);
    EXPECT_EQ(f.shell->audio_notice, "Audio settings saved.");
    EXPECT_FALSE(f.shell->controls.binding.active());
    EXPECT_FALSE(f.shell->controls.shortcut.active());
}

TEST(ShellFrame, RunsTheWholeSpineAndStartsTheUpdateCheckOnce) {
    Frame f;
    // The open exit question stays open over both frames, so it is shown in each of them and
    // counted twice.
    f.rig.services->exit_open = true;
    f.run();
    // A second frame tells the work done in every frame from the work done once: the tick, the
    // pump, the front end's pass and the poll all reach 2, while the update check stays at 1.
    f.run();
    EXPECT_EQ(f.rig.calls->ticks, 2);
    EXPECT_EQ(f.rig.calls->pumps, 2);
    EXPECT_EQ(f.shell->frontend.passes, 2u);
    EXPECT_EQ(f.rig.calls->polls, 2);
    EXPECT_EQ(f.rig.calls->quit_confirmations, 2);
    EXPECT_EQ(f.rig.calls->update_checks, 1);
    EXPECT_FALSE(f.last.shapes.empty());  // the page host's label
}

TEST(ShellFrame, ChangedCensorIsSavedIntoTheMenuRecord) {
    Frame f;
    // Changes the shell's own flag and not the preference. The frame has to notice that the two
    // differ, copy the flag into the record and save it, with the other fields at their defaults.
    f.shell->censor = false;
    f.run();
    EXPECT_FALSE(f.shell->menu.preferences.censor);
    EXPECT_EQ(slurp_file(f.storage_file("menu-v1.conf")),
              "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=0\nrumble=1\nclassic=0\n");
}

TEST(ShellCreator, TheDeviceLossFillsTheSlotOnceAndAsksForARepaint) {
    ui::Context ctx;
    ShellEnvironment env;
    // No storage folder is given, and the shell must still come up, with a match engine in its
    // slot.
    env.storage = std::unexpected(std::string("none"));
    auto render = std::make_shared<ui::native::RenderState>();
    auto device = std::make_shared<ui::gpu::recording::FakeDevice>(std::make_shared<ui::gpu::recording::Log>());
    // The device has to be in place before the shell is created, because the shell attaches its
    // loss handler to it during creation.
    render->device = device;
    auto app = create_desktop_shell(ui::native::CreationContext{ctx, render}, std::nullopt, std::move(env));
    auto* shell = dynamic_cast<DesktopShell*>(app.get());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->match_engine);

    // A quiet frame first, to show that the shell does not ask for an immediate repaint by itself.
    // Without this the zero delay found after the loss would prove nothing.
    ui::FrameOutput quiet = ctx.run_ui({}, [](ui::Ui&) {});
    ASSERT_TRUE(quiet.viewport_outputs.contains(0));
    EXPECT_GT(quiet.viewport_outputs.at(0).repaint_delay, ui::Duration::zero());

    // The loss comes from another thread while a frame is in progress.
    ui::FrameOutput after =
        ctx.run_ui({}, [&](ui::Ui&) { std::thread([&] { device->lose("submit", "VK_ERROR_DEVICE_LOST"); }).join(); });
    EXPECT_EQ(after.viewport_outputs.at(0).repaint_delay, ui::Duration::zero());
    // The first loss names the cause, and later ones are mostly its results. The slot must
    // therefore keep submit and ignore this second report.
    device->lose("present", "again");
    {
        // The handler fills the slot from whatever thread lost the device, so it is read under the
        // same mutex.
        std::lock_guard lock(shell->device_loss->mutex);
        ASSERT_TRUE(shell->device_loss->loss);
        EXPECT_EQ(shell->device_loss->loss->first, "submit");
        EXPECT_EQ(shell->device_loss->loss->second, "VK_ERROR_DEVICE_LOST");
    }
}

TEST(ShellFrame, TheRouterStampsTheMenuClockAndReadsTheMenuKeys) {
    Frame f;
    // The frame time is held between 0 and 0.1 seconds: 0.25 becomes 0.1, -0.5 becomes 0 and 0.02
    // is kept. A long stall therefore moves the animations by a tenth of a second at most, and
    // never backwards.
    const std::vector<std::pair<float, float>> steps{{0.25f, 0.1f}, {-0.5f, 0.0f}, {0.02f, 0.02f}};
    for (const auto& [given, stored] : steps) {
        ui::RawInput raw;
        raw.time = 12.5;
        raw.predicted_dt = given;
        raw.events = {Event::key(Key::Enter, true)};
        f.run(std::move(raw));
        EXPECT_FLOAT_EQ(f.shell->menu.frame_step, stored);
        EXPECT_FLOAT_EQ(f.shell->menu.animations.frame_time, stored);
        EXPECT_DOUBLE_EQ(f.shell->menu.animations.clock, 12.5);
        EXPECT_DOUBLE_EQ(f.shell->menu.clock, 12.5);
        EXPECT_DOUBLE_EQ(f.shell->menu.animation_clock, 12.5);
        // Enter is pressed anew in each of the three frames, and the count must be 1 every time.
        // It belongs to the frame and is not added up.
        EXPECT_EQ(f.shell->menu.focus.actions[menu::kActivate], 1);
    }
}

// The node whose text begins with `prefix`, or none.
const ui::AccessNode* node_starting(const ui::FrameOutput& out, std::string_view prefix) {
    if (!out.accessibility_update) return nullptr;
    for (const auto& [id, n] : out.accessibility_update->nodes) {
        for (const auto& text : {n.label, n.value})
            if (text && text->starts_with(prefix)) return &n;
    }
    return nullptr;
}

TEST(SaveFailures, AreShownOverThePageReadOutAndDismissed) {
    constexpr std::string_view kWindow = "The window size will not be remembered: ";
    constexpr std::string_view kMenu = "Applies for this run; not saved: ";
    Frame f;
    f.ctx.set_accessibility_active(true);
    f.run();
    EXPECT_FALSE(node_starting(f.last, kWindow));
    // A folder where each record goes: every write of it fails.
    f.dir.mkdir("storage/window-v1.conf");
    f.dir.mkdir("storage/menu-v1.conf");

    // The window size is saved from no page at all: the strip says so.
    // Frames of the window's size, so that the strip lies where a click finds it.
    const auto shown = [&] { f.run(click_at({-10, -10}, false)); };
    // Maximising saves at once, so the failure comes without any waiting and without the clock
    // being moved.
    f.window.maximized = true;
    shown();
    shown();
    const ui::AccessNode* window = node_starting(f.last, kWindow);
    ASSERT_TRUE(window) << f.shell->save_failures.size();
    EXPECT_EQ(window->live, ui::Live::Assertive);

    // Dismissed, it goes.
    const ui::AccessNode* dismiss = nullptr;
    for (const auto& [id, n] : f.last.accessibility_update->nodes)
        if (n.label == std::optional<std::string>("Dismiss") && n.role == ui::Role::Button) dismiss = &n;
    ASSERT_TRUE(dismiss && dismiss->bounds);
    // The position is worked out before the clicks, because dismiss points into f.last and the
    // next run replaces that output.
    const ui::Pos2 at{static_cast<float>((dismiss->bounds->left + dismiss->bounds->right) / 2),
                      static_cast<float>((dismiss->bounds->top + dismiss->bounds->bottom) / 2)};
    f.run(click_at(at, true));
    f.run(click_at(at, false));
    shown();
    EXPECT_TRUE(f.shell->save_failures.empty());
    EXPECT_FALSE(node_starting(f.last, kWindow));

    // The Classic menus switch saves the menu record and leaves the modern
    // settings page in the same click: the failure is read out over the
    // original-look page that follows.
    f.shell->menu.preferences.classic = true;
    f.shell->menu.modern_menus = false;
    f.shell->save_menu_preferences();
    shown();
    shown();
    const ui::AccessNode* menu = node_starting(f.last, kMenu);
    ASSERT_TRUE(menu) << f.shell->save_failures.size();
    EXPECT_EQ(menu->live, ui::Live::Assertive);

    // A second record's failure does not replace the first: both are read
    // out, each in its own strip, until its own record saves.
    f.shell->save_window_preferences();
    shown();
    // Both pointers are looked up again, as the ones found earlier belonged to outputs that are
    // gone.
    menu = node_starting(f.last, kMenu);
    window = node_starting(f.last, kWindow);
    ASSERT_TRUE(menu && window && menu->bounds && window->bounds);
    EXPECT_LT(window->bounds->bottom, menu->bounds->top);  // the later one above
    // Failures are kept by record. A second failure of the window record replaces its own entry
    // and does not add a third strip.
    f.shell->save_window_preferences();  // the same record again: still one strip
    EXPECT_EQ(f.shell->save_failures.size(), 2u);
    // Removing the empty folder frees the name, so the next save of the window record succeeds.
    // Success takes away that record's strip and leaves the menu record's, whose folder is still
    // in the way.
    std::filesystem::remove(f.dir.path() / "storage/window-v1.conf");
    f.shell->save_window_preferences();
    shown();
    EXPECT_FALSE(node_starting(f.last, kWindow));
    EXPECT_TRUE(node_starting(f.last, kMenu));
}

TEST(SaveFailures, ADamagedMemberHasAStripOfItsOwn) {
    constexpr std::string_view kDamaged = "Data/LEVEL/Farm/LEVEL.DIR is damaged (back.spr: atlas size). ";
    Frame f;
    f.ctx.set_accessibility_active(true);
    // The two reports are kept apart, the save in save_failures and the damage in
    // damaged_data_notice, so neither can push the other out.
    f.shell->report_save_failure(SavedRecord::Window, "The window size will not be remembered: no room.");
    f.shell->report_damaged_data(std::string(kDamaged) + "Replace this file from your original installation.");
    const auto shown = [&] { f.run(click_at({-10, -10}, false)); };
    shown();
    shown();
    // Both are read out, each with its own Dismiss, one above the other.
    const ui::AccessNode* damaged = node_starting(f.last, kDamaged);
    const ui::AccessNode* save = node_starting(f.last, "The window size will not be remembered: ");
    ASSERT_TRUE(damaged && save && damaged->bounds && save->bounds);
    EXPECT_EQ(damaged->live, ui::Live::Assertive);
    EXPECT_LT(damaged->bounds->bottom, save->bounds->top);
    std::vector<const ui::AccessNode*> dismisses;
    for (const auto& [id, n] : f.last.accessibility_update->nodes)
        if (n.label == std::optional<std::string>("Dismiss") && n.role == ui::Role::Button) dismisses.push_back(&n);
    ASSERT_EQ(dismisses.size(), 2u);
    // The tree does not promise an order from top to bottom, so the upper button is found by its
    // position. It belongs to the damaged-data strip, which was just shown to lie above the other.
    const ui::AccessNode* top = dismisses[0]->bounds->top < dismisses[1]->bounds->top ? dismisses[0] : dismisses[1];
    // The button does not cover the start of the text.
    EXPECT_GT(top->bounds->left, damaged->bounds->left);
    const ui::Pos2 at{static_cast<float>((top->bounds->left + top->bounds->right) / 2),
                      static_cast<float>((top->bounds->top + top->bounds->bottom) / 2)};
    f.run(click_at(at, true));
    f.run(click_at(at, false));
    shown();
    // The damaged member's strip went; the failed save's stays.
    EXPECT_TRUE(f.shell->damaged_data_notice.empty());
    EXPECT_FALSE(node_starting(f.last, kDamaged));
    EXPECT_TRUE(node_starting(f.last, "The window size will not be remembered: "));
}

// The menu's artwork loads an icon and a font from the graphics archive
// that do not decode: the strip names the archive and the member, and the
// folder's health counts the archive as damaged.
TEST(SaveFailures, ADamagedIconOrTitleFontIsNamedAndCounted) {
    Frame f;
    testkit::TempDir data;
    // Eight-bit pixels are indices into a palette, and this image has none, so it cannot be turned
    // into colours. The font below is cut down to two bytes. Both members can be found in the
    // archive and fail only when they are decoded.
    const std::vector<std::uint8_t> no_palette = testkit::write_image(
        {.name = "i", .width = 2, .height = 1, .eight_bit = true, .palette = std::nullopt, .pixels = {0, 1}});
    data.write("Data/Gfx/Gfx.dir", testkit::write_dir(std::vector<testkit::DirMember>{
                                       {"data\\icons\\hi\\rope.img", no_palette},
                                       {"data\\fnt\\medwht1.fnt", std::vector<std::uint8_t>{1, 2}}}));
    auto index = assets::NativeDirectory::open(data.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(index);
    f.shell->data_directory = *index;
    // A health record has to be there already, since the damaged members are added to it.
    f.shell->data_health = source::DataHealth{};
    // The artwork takes more than one frame to load, and the test has to give it real time. The
    // loop ends as soon as the loader is finished, or after 400 rounds of 5 ms, about two seconds,
    // so a loader that never finishes fails the assertion below instead of hanging the test.
    for (int i = 0; i < 400 && !(f.shell->menu_art && f.shell->menu_art->finished()); ++i) {
        f.run();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(f.shell->menu_art && f.shell->menu_art->finished());
    const auto& members = f.shell->data_health->damaged_members;
    // Both members are counted, in the order they were found. The notice has room for one message,
    // so it names the font, which came last.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].member, "data\\icons\\hi\\rope.img");
    EXPECT_EQ(members[1].member, "data\\fnt\\medwht1.fnt");
    EXPECT_TRUE(source::data_health::file_is_damaged(*f.shell->data_health, "Data/Gfx/Gfx.dir"));
    EXPECT_TRUE(f.shell->damaged_data_notice.starts_with("Data/Gfx/Gfx.dir is damaged (data\\fnt\\medwht1.fnt: "))
        << f.shell->damaged_data_notice;
    EXPECT_TRUE(f.shell->damaged_data_notice.ends_with(". Replace this file from your original installation."));
    // Drawn again, the same artwork is not reported again.
    f.shell->damaged_data_notice.clear();
    f.run();
    EXPECT_TRUE(f.shell->damaged_data_notice.empty());
}

// A failed save's strip over the match preparation's modal: the strip is
// drawn above the dimmed backdrop and stays usable, its Dismiss (by the
// pointer and by the screen reader) empties it, and neither click reaches
// the backdrop, whose click would cancel the preparation.
TEST(SaveFailures, DismissWorksWhileAModalIsOpen) {
    constexpr std::string_view kFailure = "The window size will not be remembered: no room.";
    Frame f;
    f.ctx.set_accessibility_active(true);
    const auto shown = [&] { f.run(click_at({-10, -10}, false)); };
    f.shell->match_preparation = MatchPreparation{};
    f.shell->report_save_failure(SavedRecord::Window, std::string(kFailure));
    shown();
    shown();
    // Returns copies of the id and the node, unlike the pointers used in other tests, so both stay
    // good over the frames run afterwards.
    const auto dismiss = [&]() -> std::optional<std::pair<ui::Id, ui::AccessNode>> {
        for (const auto& [id, n] : f.last.accessibility_update->nodes)
            if (n.label == std::optional<std::string>("Dismiss") && n.role == ui::Role::Button) return std::pair{id, n};
        return std::nullopt;
    };
    ASSERT_TRUE(node_starting(f.last, "Your previous selections are retained"));
    const auto button = dismiss();
    ASSERT_TRUE(button && button->second.bounds);
    EXPECT_FALSE(button->second.disabled) << "the modal blocks the strip's Dismiss";
    const ui::Pos2 at{static_cast<float>((button->second.bounds->left + button->second.bounds->right) / 2),
                      static_cast<float>((button->second.bounds->top + button->second.bounds->bottom) / 2)};
    // The strip lies over the backdrop, so this click has two possible takers. The strip must take
    // the press as well as the release, which the checks below show from both sides: the failure
    // is gone and the preparation is not cancelled.
    f.run(click_at(at, true));
    f.run(click_at(at, false));
    shown();
    EXPECT_TRUE(f.shell->save_failures.empty());
    EXPECT_FALSE(node_starting(f.last, kFailure.substr(0, 20)));
    ASSERT_TRUE(f.shell->match_preparation);
    EXPECT_FALSE(f.shell->match_preparation->cancel_requested());
    EXPECT_TRUE(node_starting(f.last, "Your previous selections are retained"));

    // The screen reader's press of Dismiss, on the damaged-data strip.
    f.shell->report_damaged_data("Data/Gfx/Gfx.dir is damaged (x.spr: atlas size). Replace this file.");
    shown();
    shown();
    const auto again = dismiss();
    ASSERT_TRUE(again);
    ui::RawInput raw;
    // This press names the button by its id and carries no position. It takes another way into the
    // interface than the pointer does, so the modal could block the one and let the other through.
    raw.events.push_back(ui::Event::accessibility(again->first, ui::action::kClick));
    f.run(std::move(raw));
    shown();
    EXPECT_TRUE(f.shell->damaged_data_notice.empty());
    EXPECT_FALSE(f.shell->match_preparation->cancel_requested());
}

// A folder whose check named files at fault: the original look, which has
// no page that waits for a usable folder, says so in the damaged-data strip
// over its first page, once per check; the modern menu leaves it to its
// welcome page.
TEST(DataFolderAtFault, TheOriginalLookTellsItInTheStripOnce) {
    // Several files are joined with a semicolon and end in one shared request in the plural, where
    // a single damaged member is told to replace this file.
    const std::string report =
        "Data/Gfx/Gfx.dir is missing; Weapons/Revivo.wep is damaged (short). Replace these files from your "
        "original installation.";
    Frame f;
    f.ctx.set_accessibility_active(true);
    f.shell->data_health = source::DataHealth{{{"Data/Gfx/Gfx.dir", source::data_health::Missing{}},
                                               {"Weapons/Revivo.wep", source::data_health::Damaged{"short"}}},
                                              true,
                                              {}};
    f.run();
    EXPECT_TRUE(f.shell->damaged_data_notice.empty()) << "the modern menu's welcome page names the files";

    // The frame with the modern menu must not have used up the one report. No mark is reset here,
    // and still the switch to the original look brings the message.
    f.shell->menu.modern_menus = false;
    f.run();
    f.run();
    EXPECT_EQ(f.shell->damaged_data_notice, report);
    const ui::AccessNode* told = node_starting(f.last, report);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->live, ui::Live::Assertive);
    // Dismissed, it stays away until another check names files at fault.
    f.shell->damaged_data_notice.clear();
    f.run();
    EXPECT_TRUE(f.shell->damaged_data_notice.empty());
    // This mark, and not the empty notice, decides whether the report is made. With it set the
    // dismissed message stays away; once it is cleared the same health record is told again.
    f.shell->data_problems_reported = false;  // as a new folder's check leaves it
    f.run();
    EXPECT_EQ(f.shell->damaged_data_notice, report);
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// With Classic menus the Multiplayer screen is the original-look page: its
// tabs read as one group, and a name typed there reaches the settings file
// cleaned at once.
TEST(OriginalMultiplayerPage, TheRouterDrawsTheHubAndANameIsSavedCleaned) {
    Frame f;
    f.ctx.set_accessibility_active(true);
    f.shell->menu.modern_menus = false;
    f.shell->multiplayer.servers.lobby = "127.0.0.1:9";  // never a real service
    f.shell->multiplayer.hub_tab = 3;                    // Options: no search on arrival
    // The page is set directly, without the navigation steps, because the test is about how the
    // page is drawn and saved and not about how it is reached.
    f.shell->shell.page = shell::ShellPage::Multiplayer;
    f.run();
    f.run();
    const auto find = [&](std::string_view label, ui::Role role) -> const ui::AccessNode* {
        for (const auto& [id, n] : f.last.accessibility_update->nodes)
            if (n.label == label && n.role == role) return &n;
        return nullptr;
    };
    ASSERT_NE(find("Multiplayer pages", ui::Role::TabList), nullptr);
    ASSERT_NE(find("Options", ui::Role::Tab), nullptr);
    EXPECT_EQ(find("Options", ui::Role::Tab)->selected, true);

    // The request is met while a frame is drawn, so the frames that follow put the focus in the
    // name field. Text sent any earlier would have no field to go to.
    f.shell->multiplayer.name_focus_request = true;
    f.run();
    f.run();
    f.keys({Event{Event::Text{"Ada Lovelace"}}});
    f.run();
    // The space is replaced by a dot. The cleaned name is found both in the settings and in the
    // file, with no press of a save or apply button in between.
    EXPECT_EQ(f.shell->multiplayer.settings.name, "Ada.Lovelace");
    std::ifstream file(f.dir.path() / "storage" / "multiplayer-v1.conf");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("name=Ada.Lovelace\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace kx::client::desktop
