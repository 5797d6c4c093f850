// The controls tab's rebind rows over a shell's controls: the labels per
// device, clearing with its refusals, the shortcut's second key cell, a
// capture leaving the other cells inert, and the fitted text's floor.
#include "kx/client/settings/rebind_row.hpp"

#include <gtest/gtest.h>

#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/menu_kit/menu_state.hpp"

#include "menu_rig.hpp"
#include "settings_rig.hpp"

namespace kx::client::menu {
namespace {

using desktop::kUnbound;

// Both halves assign only the draft, and the cell text is expected to follow it. Nothing is drawn
// or clicked for these checks: the text comes straight from rebind_cell_value.
TEST(RebindRow, CellsShowTheEditedSetWithTheDevicesLabels) {
    desktop::testing::SettingsRig r;
    r.frame();
    desktop::DesktopShell& shell = *r.shell;
    shell.controls.draft = desktop::initial_game_controls();  // no second keys, no shortcuts
    struct Case {
        BindingSet set;
        std::uint8_t index;
        BindingSlot slot;
        std::uint8_t device;
        std::string shown;
    };
    // The first four rows read one pad cell: only the symbol pad gets the symbol, while keyboard,
    // mouse and lettered pad share the letter. The long dash marks an empty cell; the plain hyphen
    // for action 12 is the label of a real key, so the two must stay distinct.
    const std::vector<Case> cases = {
        {BindingSet::Action, 2, BindingSlot::Pad, kDeviceSymbolPad, "✕"},
        {BindingSet::Action, 2, BindingSlot::Pad, kDeviceKeyboard, "A"},
        {BindingSet::Action, 2, BindingSlot::Pad, kDeviceMouse, "A"},
        {BindingSet::Action, 2, BindingSlot::Pad, kDeviceLetteredPad, "A"},
        {BindingSet::Action, 12, BindingSlot::Pad, kDeviceLetteredPad, "—"},  // switched off
        {BindingSet::Action, 2, BindingSlot::Key, kDeviceKeyboard, "W"},
        {BindingSet::Action, 4, BindingSlot::Key, kDeviceKeyboard, "Up"},
        {BindingSet::Action, 12, BindingSlot::Key, kDeviceKeyboard, "-"},
        {BindingSet::Action, 0, BindingSlot::AltKey, kDeviceKeyboard, "—"},
        {BindingSet::Action, 9, BindingSlot::Mouse, kDeviceKeyboard, "Left click"},
        {BindingSet::Shortcut, 0, BindingSlot::Key, kDeviceKeyboard, "—"},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(rebind_cell_value(shell, tc.set, tc.index, tc.slot, tc.device), tc.shown) << tc.shown;
    }
    // This set does carry shortcuts: 24 has a key but no second key, and 21 sits on a mouse
    // button, so one shortcut can be filled in one slot and empty in another.
    shell.controls.draft = desktop::modern_game_controls();
    EXPECT_EQ(rebind_cell_value(shell, BindingSet::Action, 12, BindingSlot::Pad, kDeviceSymbolPad), "—");
    EXPECT_EQ(rebind_cell_value(shell, BindingSet::Shortcut, 24, BindingSlot::Key, kDeviceKeyboard), "`");
    EXPECT_EQ(rebind_cell_value(shell, BindingSet::Shortcut, 24, BindingSlot::AltKey, kDeviceKeyboard), "—");
    EXPECT_EQ(rebind_cell_value(shell, BindingSet::Shortcut, 21, BindingSlot::Mouse, kDeviceKeyboard), "Right click");
}

TEST(RebindRow, ClearingRemovesAppliesAndRefusesTheKeyboardCell) {
    desktop::testing::SettingsRig r;
    r.frame();
    desktop::DesktopShell& shell = *r.shell;
    // Draft and applied start equal, so a later difference in applied can only come from the
    // clears.
    shell.controls.draft = shell.controls.applied = desktop::modern_game_controls();
    std::vector<std::uint8_t> cues;
    std::string status = "old";

    // The refusal has three effects to keep together: the reason goes into status, one Refuse cue
    // sounds and the applied set stays as it was.
    clear_rebind_cell(shell, cues, status, BindingSet::Action, 0, BindingSlot::Key);
    EXPECT_EQ(status, "Every action keeps a keyboard key. Choose another key instead.");
    EXPECT_EQ(cues, std::vector<std::uint8_t>{static_cast<std::uint8_t>(Cue::Refuse)});
    EXPECT_EQ(shell.controls.applied, desktop::modern_game_controls());

    cues.clear();
    // The two clears work differently. A second key is overwritten with kUnbound, whereas a pad
    // cell only has its enabled flag set to 0. Success also empties the refusal text left in
    // status.
    clear_rebind_cell(shell, cues, status, BindingSet::Action, 0, BindingSlot::AltKey);
    clear_rebind_cell(shell, cues, status, BindingSet::Action, 2, BindingSlot::Pad);
    EXPECT_EQ(status, "");
    EXPECT_EQ(shell.controls.applied.control_key2[0], kUnbound);
    EXPECT_EQ(shell.controls.applied.controller_enabled[2], 0);
    EXPECT_EQ(shell.controls.applied.control_controller[2], desktop::pad::kSouth);  // kept for switching on
    // The message about a saved change goes to the input notice, not to status, which is kept for
    // refusals.
    EXPECT_EQ(shell.controls.input.notice, "Game controls saved.");

    // A capture that broke a rule is dropped and its text shown.
    cues.clear();
    // The key is written straight into the draft, as a finished capture would leave it.
    // apply_rebind_edit has to reject it and bring the draft back to the applied set.
    shell.controls.draft.shortcut_key[0] = ui::Key::W;
    apply_rebind_edit(shell, cues, status);
    EXPECT_EQ(status, "That input is assigned to a classic shortcut.");  // the actions are checked first
    EXPECT_EQ(cues, std::vector<std::uint8_t>{static_cast<std::uint8_t>(Cue::Refuse)});
    EXPECT_EQ(shell.controls.draft, shell.controls.applied);
}

// A controller that is open but sends nothing.
struct SilentPad final : desktop::Gamepad {
    // With no events arriving, a capture on a controller cell cannot complete, so it is still
    // active for the later checks.
    std::vector<desktop::GamepadEvent> poll_events(bool) override { return {}; }
    void ignore_before_now() override {}
};

// The same row is drawn and clicked under changing conditions: a second key cell of a shortcut, a
// pad cell without a controller, the same cell with one, and another cell during the capture.
TEST(RebindRow, ActivatingCellsStartsCapturesExceptAShortcutsSecondKey) {
    desktop::testing::SettingsRig settings;
    settings.frame();
    desktop::DesktopShell& shell = *settings.shell;
    testing::MenuRig m;
    std::string status = "old";
    bool clear = false;
    bool pending = false;
    const ui::Rect row{{0, 0}, {400, 20}};
    // The four cells are 64 points wide and start at x 144. Cell 3 is centred at 144 + 192 + 32 =
    // 368, and its right edge at 400 is the end of the row.
    auto cell_centre = [](int cell) { return ui::Pos2{144.0f + 64.0f * cell + 32.0f, 10.0f}; };
    auto draw = [&](BindingSet set, std::uint8_t index, std::string_view label) {
        // Set, index and label are captured by value because the returned function outlives this
        // call; the test's own locals are captured by reference so that the row can change them.
        return [&, set, index, label](MenuFrame& f) { draw_rebind_row(shell, f, row, set, index, label, status, clear, pending); };
    };

    m.run(draw(BindingSet::Shortcut, 3, "Number 4: fuse / animal count"), testing::click_at(cell_centre(1)));
    EXPECT_FALSE(shell.controls.shortcut.active());
    EXPECT_EQ(shell.controls.input.notice, "Shortcuts take one key.");
    EXPECT_EQ(status, "");
    EXPECT_TRUE(pending);  // so the page shows that text once the click is over

    // With no controller open a controller cell captures nothing and says why.
    shell.controls.gamepad.reset();
    m.run(draw(BindingSet::Action, 2, "Jump"), testing::click_at(cell_centre(3)));
    EXPECT_FALSE(shell.controls.binding.active());
    EXPECT_EQ(status, "Controller unavailable: no controller is connected. Retry in Settings.");
    EXPECT_EQ(m.cues, std::vector<std::uint8_t>{static_cast<std::uint8_t>(Cue::Refuse)});

    // Only the controller differs from the refused click above, so its presence alone decides
    // whether the capture starts.
    shell.controls.gamepad = std::make_unique<SilentPad>();
    m.run(draw(BindingSet::Action, 2, "Jump"), testing::click_at(cell_centre(3)));
    ASSERT_TRUE(shell.controls.binding.active());
    EXPECT_EQ(shell.controls.binding.slot, 3);
    EXPECT_EQ(shell.controls.binding.index, 2);
    // The Refuse cue of the run before is no longer in the list, so the list holds the sounds of
    // one run.
    EXPECT_EQ(m.cues, std::vector<std::uint8_t>{static_cast<std::uint8_t>(Cue::Quit)});
    // The capturing cell holds the keyboard focus the controls pass asks for.
    EXPECT_EQ(shell.controls.binding.widget, rebind_focus_hold(ui::Id::make(std::string_view("menu-settings-binding"),
                                                                            std::string_view("Jump"), std::uint8_t{3})));
    EXPECT_EQ(m.h.ctx.focused(), shell.controls.binding.widget);

    // While it captures, the prompt shows and other cells take neither clicks nor clears.
    clear = true;
    // The click lands on the mouse cell with clearing armed. The flag must still be true
    // afterwards: the inert cell has not used it up, and the mouse bindings are unchanged.
    const auto out = m.run(draw(BindingSet::Action, 2, "Jump"), testing::click_at(cell_centre(2)));
    EXPECT_EQ(shell.controls.binding.slot, 3);
    EXPECT_TRUE(clear);
    EXPECT_EQ(shell.controls.applied.control_mouse, desktop::modern_game_controls().control_mouse);
    bool prompt = false;
    for (const auto& t : testing::texts_of(out)) prompt = prompt || t.text == "Press a button…";
    EXPECT_TRUE(prompt);
}

TEST(RebindRow, FittedTextShrinksToItsFloor) {
    // The width is 24 points per unit of size. At 14 the label needs 336 and fits into 1000; a
    // room of 240 gives 240 / 24 = 10; a room of 10 would give less than 1, so the floor of 8
    // holds.
    auto width_at = [](float size) { return 0.6f * size * 40.0f; };  // a 40-character label
    EXPECT_EQ(fitted_menu_text_size(width_at, 1000.0f, 14.0f), 14.0f);
    EXPECT_EQ(fitted_menu_text_size(width_at, 240.0f, 14.0f), 10.0f);
    EXPECT_EQ(fitted_menu_text_size(width_at, 10.0f, 14.0f), 8.0f);
    EXPECT_EQ(fitted_menu_text_size(width_at, 10.0f, 6.0f), 6.0f);  // starts below the floor: kept
}

}  // namespace
}  // namespace kx::client::menu
