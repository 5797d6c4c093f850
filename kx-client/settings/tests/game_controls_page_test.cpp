// The game controls page in the shell's own settings frame: presets that stay
// unapplied until applied, cancel, the controller clear that keeps its button
// and a capture that switches it on again, a refused apply keeping the edits,
// the shortcuts section and the row that never exists, and an apply saving a
// file that reads back equal.
#include "kx/client/settings/game_controls_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/settings/settings_state.hpp"
#include "kx/ui/context/typed_values.hpp"

#include "settings_rig.hpp"

namespace kx::client::desktop {
namespace {

using ui::Key;
constexpr std::uint8_t key_byte(Key key) { return static_cast<std::uint8_t>(key.value()); }

struct QueuedPad final : Gamepad {
    std::vector<GamepadEvent> next;
    std::vector<GamepadEvent> poll_events(bool) override { return std::exchange(next, {}); }
    void ignore_before_now() override {}
};

struct PageRig : testing::SettingsRig {
    PageRig() {
        shell->settings.window_page = kDataTab;
        frame();
    }
    ControlsState& c() { return shell->controls; }
};

TEST(GameControlsPage, APresetStaysUnappliedUntilAppliedAndCancelRestores) {
    PageRig r;
    const GameControls before = r.c().applied;
    // The preset in force (the modern one at start) reads as selected.
    auto selected = [&](std::string_view preset) {
        const ui::AccessNode* n = r.find(preset);
        return n != nullptr && n->selected.value_or(false);
    };
    EXPECT_TRUE(selected("Modern game controls"));
    EXPECT_FALSE(selected("Classic game controls"));
    r.click("Classic game controls");
    EXPECT_EQ(r.c().draft, classic_game_controls());
    EXPECT_EQ(r.c().applied, before);
    EXPECT_TRUE(r.shown("Classic game controls selected. Apply controls to use them."));
    EXPECT_FALSE(std::filesystem::exists(r.stored("gameplay-controls.conf")));
    EXPECT_TRUE(selected("Modern game controls"));  // only once applied

    r.click("Cancel control edits");
    EXPECT_EQ(r.c().draft, before);
    EXPECT_EQ(r.c().input.notice, "Control edits canceled.");

    // The defaults are the modern preset and leave the status as it was.
    r.click("Default game controls");
    EXPECT_EQ(r.c().draft, modern_game_controls());
    EXPECT_EQ(r.c().input.notice, "Control edits canceled.");
    r.click("Mouse aims the crosshair");  // on in the modern preset: now off
    EXPECT_EQ(r.c().draft.mouse_aims, 0);
    EXPECT_EQ(r.c().applied, before);
}

TEST(GameControlsPage, ClearingTheControllerKeepsItsButtonAndACaptureSwitchesItOn) {
    PageRig r;
    EXPECT_TRUE(r.shown("Jump Controller: South"));
    r.click("Jump Clear controller");
    r.click("Apply game controls");
    EXPECT_EQ(r.c().applied.controller_enabled[2], 0);
    EXPECT_EQ(r.c().applied.control_controller[2], pad::kSouth);
    EXPECT_TRUE(r.shown("Jump Controller: Unbound"));
    EXPECT_EQ(r.c().input.notice, "Game controls applied and saved.");

    r.click("Jump Controller: Unbound");
    EXPECT_EQ(r.c().input.notice, "Press a Pad input for Jump.");
    EXPECT_EQ(r.c().binding.slot, 3);
    EXPECT_EQ(r.c().binding.widget, game_controls_action_button(2, BindingSlot::Pad));
    auto pad = std::make_unique<QueuedPad>();
    pad->next = {{GamepadEvent::Kind::Button, pad::kSouth, true, 0.0f, 1}};
    r.c().gamepad = std::move(pad);
    r.frame();
    EXPECT_EQ(r.c().input.notice, "Binding selected. Apply controls to use it.");
    EXPECT_EQ(r.c().draft.controller_enabled[2], 1);
    EXPECT_FALSE(r.c().binding.active());
    r.frame();
    EXPECT_TRUE(r.shown("Jump Controller: South"));
}

TEST(GameControlsPage, ACapturedKeyAndTheSlotPrompts) {
    PageRig r;
    r.click("Jump Second key: Unbound");
    EXPECT_EQ(r.c().input.notice, "Press a AltKey input for Jump.");
    r.press(Key::K);
    EXPECT_EQ(r.c().draft.control_key2[2], key_byte(Key::K));
    EXPECT_TRUE(r.shown("Jump Second key: K"));
    // A clear ends the capture of its kind; a key capture leaves clicks to the page.
    r.click("Jump Second key: K");
    EXPECT_TRUE(r.c().binding.active());
    r.click("Jump Clear second key");
    EXPECT_FALSE(r.c().binding.active());
    EXPECT_EQ(r.c().draft.control_key2[2], kUnbound);
}

TEST(GameControlsPage, ARefusedApplyKeepsTheEdits) {
    PageRig r;
    const GameControls before = r.c().applied;
    r.c().draft.control_key[1] = r.c().draft.control_key[0];
    r.frame();
    const GameControls edited = r.c().draft;
    r.click("Apply game controls");
    EXPECT_EQ(r.c().input.notice, "That input is assigned to another action.");
    EXPECT_TRUE(r.shown("That input is assigned to another action."));
    EXPECT_EQ(r.c().draft, edited);
    EXPECT_EQ(r.c().applied, before);
    EXPECT_FALSE(std::filesystem::exists(r.stored("gameplay-controls.conf")));
}

TEST(GameControlsPage, TheShortcutsSectionOpensOnceAndHasNoVisualDetailRow) {
    PageRig r;
    r.c().applied = r.c().draft = initial_game_controls();  // every shortcut unbound
    r.frame();
    EXPECT_FALSE(r.shown("Select next kelbo Key Unbound"));  // closed until first toggled
    r.click("Classic shortcuts");
    EXPECT_TRUE(r.shown("Select next kelbo Key Unbound"));
    EXPECT_TRUE(r.shown("Open / close chat Pad Unbound"));
    EXPECT_FALSE(r.shown("Cycle visual detail Key Unbound"));
    EXPECT_FALSE(r.shown("Cycle visual detail Clear shortcut"));
    // The open state lives in the window's memory, so it survives other pages.
    r.shell->settings.window_page = 0;
    r.frame();
    r.shell->settings.window_page = kDataTab;
    r.frame();
    EXPECT_TRUE(r.shown("Select next kelbo Key Unbound"));

    r.click("Open / close weapon panel Mouse Unbound");
    EXPECT_TRUE(r.c().shortcut.active());
    EXPECT_EQ(r.c().shortcut.widget, game_controls_shortcut_button(shortcut::kWeaponPanel, BindingSlot::Mouse));
    const ui::Pos2 p = r.centre("Open / close weapon panel Mouse Unbound");
    r.frame(
        {ui::Event::button(p, ui::PointerButton::Back, true), ui::Event::button(p, ui::PointerButton::Back, false)});
    EXPECT_EQ(r.c().input.notice, "Shortcut selected. Apply controls to use it.");
    EXPECT_EQ(r.c().draft.shortcut_mouse[shortcut::kWeaponPanel], 3);
    r.frame();
    r.click("Open / close weapon panel Clear shortcut");
    EXPECT_EQ(r.c().draft.shortcut_mouse[shortcut::kWeaponPanel], kUnbound);
}

TEST(GameControlsPage, ApplyingInTheProgramsFrameWritesAFileThatReadsBackEqual) {
    PageRig r;
    r.click("Modern game controls");
    r.c().input.held_controls[1] = true;
    r.click("Apply game controls");
    EXPECT_EQ(r.c().applied, modern_game_controls());
    EXPECT_FALSE(r.c().input.held_controls[1]);  // applying lets held controls go
    EXPECT_EQ(r.c().input.notice, "Game controls applied and saved.");
    auto saved = read_saved_controls(r.dir.path() / "storage", {});
    ASSERT_TRUE(saved && *saved) << (saved ? saved->error() : "no file");
    EXPECT_EQ(**saved, modern_game_controls());
}

}  // namespace
}  // namespace kx::client::desktop
