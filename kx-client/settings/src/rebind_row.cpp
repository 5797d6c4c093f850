// The controls tab's rebind rows.
#include "kx/client/settings/rebind_row.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {

namespace {

using desktop::kUnbound;
constexpr std::string_view kAbsent = "—";
// Indexed by the numeric value of BindingSlot, and draw_rebind_row casts its cell numbers to the
// same enum, so this order must follow the enum.
constexpr std::array<std::string_view, 4> kCellCaptions{"Keyboard", "Second key", "Mouse", "Controller"};

// Actions and shortcuts keep separate capture records in the controls state; this picks the
// writable one for a set.
desktop::InputCapture& capture_of(desktop::ControlsState& c, BindingSet set) {
    return set == BindingSet::Action ? c.binding : c.shortcut;
}

// Compares set, row index and slot together, as an action and a shortcut can share the same index.
bool capturing(const desktop::ControlsState& c, BindingSet set, std::uint8_t index, BindingSlot slot) {
    const desktop::InputCapture& capture = set == BindingSet::Action ? c.binding : c.shortcut;
    return capture.active() && capture.index == index && capture.slot == static_cast<std::uint8_t>(slot);
}

std::string_view prompt_of(BindingSlot slot) {
    switch (slot) {
        case BindingSlot::Key:
        case BindingSlot::AltKey: return "Press a key…";
        case BindingSlot::Mouse: return "Click a button…";
        case BindingSlot::Pad: return "Press a button…";
    }
    return {};
}

// Changes ASCII capitals only. Bytes of multi-byte UTF-8 characters fall outside A to Z and pass
// through intact.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

}  // namespace

// Derives a second id from the cell's own. The capture record and the focus hold in
// draw_rebind_row must both use it, or the capture would wait on a widget that never holds the
// focus.
ui::Id rebind_focus_hold(ui::Id cell) { return ui::Id::with(cell, std::string_view("capture-hold")); }

// The switch overrides names that read better as symbols or short words; other keys take their
// entry in kKeyNames. A value past the end of that table shows the dash.
std::string_view rebind_key_label(std::uint8_t key) {
    using ui::Key;
    switch (key) {
        case Key::ArrowDown: return "Down";
        case Key::ArrowLeft: return "Left";
        case Key::ArrowRight: return "Right";
        case Key::ArrowUp: return "Up";
        case Key::Escape: return "Esc";
        case Key::PageUp: return "Page Up";
        case Key::PageDown: return "Page Down";
        case Key::Comma: return ",";
        case Key::Backslash: return "\\";
        case Key::Slash: return "/";
        case Key::OpenBracket: return "[";
        case Key::CloseBracket: return "]";
        case Key::Backtick: return "`";
        case Key::Minus: return "-";
        case Key::Period: return ".";
        case Key::Plus: return "+";
        case Key::Equals: return "=";
        case Key::Semicolon: return ";";
        case Key::Quote: return "'";
        default: break;
    }
    return key < desktop::kKeyNames.size() ? desktop::kKeyNames[key] : kAbsent;
}

std::string_view rebind_pointer_label(std::uint8_t button) {
    constexpr std::array<std::string_view, 5> kLabels{"Left click", "Right click", "Middle click", "Mouse 4",
                                                      "Mouse 5"};
    // Numbers 0 to 4 have labels; any higher value shows the dash.
    return button < kLabels.size() ? kLabels[button] : kAbsent;
}

// Both tables use the same button numbering, so an entry must be changed in the same place in
// each: button 2 is "✕" or "A", button 7 is "□" or "X". Devices other than kDeviceSymbolPad get
// the letters, and numbers from 14 up show the dash.
std::string_view rebind_pad_label(std::uint8_t button, std::uint8_t device) {
    constexpr std::array<std::string_view, 14> kSymbols{"D-pad down", "D-pad up", "✕",  "○",  "D-pad left",
                                                        "D-pad right", "△",       "□",  "L1", "R1",
                                                        "L2",          "R2",      "Options", "Share"};
    constexpr std::array<std::string_view, 14> kLetters{"D-pad down", "D-pad up", "A",  "B",  "D-pad left",
                                                        "D-pad right", "Y",       "X",  "LB", "RB",
                                                        "LT",          "RT",      "Menu", "View"};
    if (button >= kLetters.size()) return kAbsent;
    return device == kDeviceSymbolPad ? kSymbols[button] : kLetters[button];
}

// Reads the draft, so a cell shows the edited binding. The index is used directly on the arrays
// and must be in range for the given set.
std::string rebind_cell_value(const desktop::ControlsState& controls, BindingSet set, std::uint8_t index,
                              BindingSlot slot, std::uint8_t device) {
    const desktop::GameControls& edited = controls.draft;
    if (set == BindingSet::Action) {
        switch (slot) {
            case BindingSlot::Key: return std::string(rebind_key_label(edited.control_key[index]));
            case BindingSlot::AltKey: return std::string(rebind_key_label(edited.control_key2[index]));
            case BindingSlot::Mouse: return std::string(rebind_pointer_label(edited.control_mouse[index]));
            case BindingSlot::Pad:
                // For an action the pad binding counts only while its enabled flag is 1, whatever
                // button number is stored. Shortcuts have no such flag and go by the stored value
                // alone.
                if (edited.controller_enabled[index] != 1) return std::string(kAbsent);
                return std::string(rebind_pad_label(edited.control_controller[index], device));
        }
    }
    switch (slot) {
        case BindingSlot::Key: return std::string(rebind_key_label(edited.shortcut_key[index]));
        // Shortcuts have no second key to read, so the column stays a dash.
        case BindingSlot::AltKey: return std::string(kAbsent);
        case BindingSlot::Mouse: return std::string(rebind_pointer_label(edited.shortcut_mouse[index]));
        case BindingSlot::Pad: return std::string(rebind_pad_label(edited.shortcut_controller[index], device));
    }
    return std::string(kAbsent);
}

std::string rebind_cell_label(std::string_view row, BindingSlot slot, std::string_view value) {
    std::string label(row);
    label += ", ";
    label += kCellCaptions[static_cast<std::size_t>(slot)];
    label += ": ";
    label += value;
    return label;
}

// Shrinks one unit at a time and stops at 8, even if the text is still too wide there. Starting at
// 18.5 with text that fits from 16, it tries 18.5, 17.5 and 16.5 and returns 15.5. A start below 8
// is returned unchanged.
float fitted_menu_text_size(const std::function<float(float)>& width_at, float width, float start) {
    float size = start;
    while (size > 8.0f && width_at(size) > width) size = std::max(8.0f, size - 1.0f);
    return size;
}

// The align factor shares out the spare width: 0 puts the text at the left edge, 0.5 centres it. A
// 60 wide text in a 100 wide rectangle with 0.5 starts 20 in. Vertically the text is always
// centred.
void paint_fitted_menu_text(const ui::Painter& painter, ui::Rect rect, std::string_view text, MenuTextStyle style,
                            float start, float align) {
    const ui::Context& ctx = painter.ctx();
    const float size = fitted_menu_text_size(
        [&](float s) { return measure_menu_text(ctx, text, style, s).x; }, rect.width(), start);
    const ui::Vec2 measured = measure_menu_text(ctx, text, style, size);
    paint_menu_text(painter, text, style, rect.min.x + align * (rect.width() - measured.x),
                    rect.center().y - measured.y / 2.0f, size);
}

void apply_rebind_edit(const desktop::ControlsShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line) {
    // A returned value is the failure text. The draft is not rolled back here, so after a failure
    // the cell still shows the edited binding.
    if (auto failure = desktop::apply_game_controls(shell)) {
        queue_cue(cues, Cue::Refuse);
        status_line = *failure;
        return;
    }
    status_line.clear();
}

// Clears one binding in the draft and applies it at once. The main key of an action is the
// exception: it is refused and the function returns before anything is applied.
void clear_rebind_cell(const desktop::ControlsShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line,
                       BindingSet set, std::uint8_t index, BindingSlot slot) {
    desktop::GameControls& edited = shell.controls.draft;
    if (set == BindingSet::Action) {
        switch (slot) {
            case BindingSlot::Key:
                queue_cue(cues, Cue::Refuse);
                status_line = "Every action keeps a keyboard key. Choose another key instead.";
                return;
            case BindingSlot::AltKey: edited.control_key2[index] = kUnbound; break;
            case BindingSlot::Mouse: edited.control_mouse[index] = kUnbound; break;
            // Clears through the enabled flag and leaves the stored button number alone, which
            // matches how rebind_cell_value reads the cell.
            case BindingSlot::Pad: edited.controller_enabled[index] = 0; break;
        }
    } else {
        switch (slot) {
            case BindingSlot::Key: edited.shortcut_key[index] = kUnbound; break;
            case BindingSlot::AltKey: break;
            case BindingSlot::Mouse: edited.shortcut_mouse[index] = kUnbound; break;
            case BindingSlot::Pad: edited.shortcut_controller[index] = kUnbound; break;
        }
    }
    // Queued before the edit is applied, so a failed apply adds its refusal cue after this one.
    queue_cue(cues, Cue::Select);
    apply_rebind_edit(shell, cues, status_line);
}

// Draws the name and four binding cells, then handles activation and clearing for each. Widget ids
// are built from the label and cell number, not from set or index, so rows shown together need
// different labels.
void draw_rebind_row(const desktop::ControlsShell& shell, MenuFrame& frame, ui::Rect rect, BindingSet set,
                     std::uint8_t index, std::string_view label, std::string& status_line, bool& clear_request,
                     bool& capture_pending) {
    desktop::ControlsState& c = shell.controls;
    const ui::Painter& painter = frame.ui.painter();
    const float u = frame.u;
    // The name takes 36 percent and the cells share the rest equally: a row 1000 wide gives 360 to
    // the name and 160 to each cell, less a gap of 0.1u on both sides.
    const float label_width = rect.width() * 0.36f;
    const ui::Rect name_rect{rect.min, {rect.min.x + label_width, rect.max.y}};
    paint_fitted_menu_text(painter, name_rect, label, MenuTextStyle::body(kInk), 0.9f * u, 0.0f);
    register_menu_widget(frame.ui, ui::Id::from_pair("menu-settings-binding-name", label), name_rect,
                         ui::WidgetType::Label, label, true);

    // Sampled once, before the loop. A capture started by one cell does not change it for the
    // later cells of this row, whereas mine is worked out afresh for each cell.
    const bool any_capture = c.binding.active() || c.shortcut.active();
    const float cell_width = (rect.width() - label_width) / 4.0f;
    for (std::uint8_t cell = 0; cell < 4; ++cell) {
        const auto slot = static_cast<BindingSlot>(cell);
        const ui::Id id = ui::Id::make(std::string_view("menu-settings-binding"), label, cell);
        const ui::Rect cell_rect{{rect.min.x + label_width + cell * cell_width + 0.1f * u, rect.min.y},
                                 {rect.min.x + label_width + (cell + 1) * cell_width - 0.1f * u, rect.max.y}};
        const bool mine = capturing(c, set, index, slot);
        // While a capture runs only the capturing cell takes part; a shortcut's
        // second key cell still answers a click to say why it takes none.
        const bool joins = mine || !any_capture;
        MenuInteraction interaction;
        // A cell that does not join is never offered the input, so its interaction keeps the
        // default value.
        if (joins) interaction = menu_interact_focus(frame, id, cell_rect, kFocusButton, true);

        const float target = interaction.focused ? 1.0f : 0.0f;
        const float t = animate_menu_value(frame.animations, id, target, 1.0f / 0.28f);
        // Growth peaks at 4 percent. Gaining focus follows t directly, losing it follows a quartic
        // curve that stays large at first: at t = 0.5 the factor is 1.02 on the way in but 1.0375
        // on the way out.
        const float grow = 1.0f + 0.04f * (target > 0.5f ? t : 1.0f - std::pow(1.0f - t, 4.0f));
        const ui::Pos2 centre = cell_rect.center();
        // Only the painted rectangle grows. Interaction and widget registration keep the plain
        // cell_rect, so the animation never shifts the clickable area over a neighbour.
        const ui::Rect drawn{{centre.x - cell_rect.width() * grow / 2, centre.y - cell_rect.height() * grow / 2},
                             {centre.x + cell_rect.width() * grow / 2, centre.y + cell_rect.height() * grow / 2}};
        ui::Color32 face{255, 207, 63, 255};
        if (mine) {
            // The sine is mapped to 0 to 0.5, so the face swings between (255, 207, 63) and (251,
            // 219, 112).
            const float a = std::clamp((std::sin(5.0f * static_cast<float>(frame.time)) * 0.5f + 0.5f) * 0.5f, 0.0f,
                                       1.0f);
            face = {static_cast<std::uint8_t>(255 - 8 * a), static_cast<std::uint8_t>(207 + 24 * a),
                    static_cast<std::uint8_t>(63 + 98 * a), 255};
            // The pulse depends on time, so it needs a new frame even when no input arrives.
            frame.ui.ctx().request_repaint();
        } else if (!interaction.focused) {
            face = {255, 240, 200, 255};
        }
        painter.rect_filled(drawn, ui::CornerRadius::same(static_cast<std::uint8_t>(0.4f * u)), face);
        // Kept in a named string because shown may be a view into it; a temporary would be gone
        // before the label and the text are drawn.
        const std::string value = rebind_cell_value(shell.controls, set, index, slot, frame.device);
        // A screen reader hears the whole binding, e.g. "Jump, Keyboard: W",
        // and while this cell captures what it asks for ("Jump, Keyboard:
        // Press a key…"); while another cell captures, this one is there
        // but inert.
        const std::string_view shown = mine ? prompt_of(slot) : std::string_view(value);
        register_menu_widget(frame.ui, id, cell_rect, ui::WidgetType::Button, rebind_cell_label(label, slot, shown),
                             joins);
        paint_fitted_menu_text(painter, drawn, shown, MenuTextStyle::body(kInk), 0.8f * u, 0.5f);

        if (interaction.focused) {
            frame.hint = mine ? (slot == BindingSlot::Pad ? "Press one controller button. Select cancels."
                                                          : "Press one input. Escape cancels.")
                              : "Select to rebind " + lower_ascii(label) + ". X clears it.";
        }
        // Must come before the general activation case, which would otherwise start a capture for
        // the pad slot.
        if (!any_capture && interaction.activated && slot == BindingSlot::Pad && !c.gamepad) {
            // No controller is open, so no button press could ever arrive:
            // the cell says so rather than wait for one.
            queue_cue(frame.cues, Cue::Refuse);
            status_line = desktop::controller_unavailable_text(desktop::kNoControllerText);
        } else if (!any_capture && interaction.activated) {
            // The page hears when the capture ends, also for a cell that
            // starts none, and then shows what the controls pass said.
            capture_pending = true;
            queue_cue(frame.cues, Cue::Quit);
            status_line.clear();
            if (set == BindingSet::Shortcut && slot == BindingSlot::AltKey) {
                c.input.notice = "Shortcuts take one key.";
            } else {
                // Resets the other set first, so that an action and a shortcut are not both left
                // waiting for the same input.
                capture_of(c, set == BindingSet::Action ? BindingSet::Shortcut : BindingSet::Action).slot = kUnbound;
                desktop::InputCapture& capture = capture_of(c, set);
                capture.slot = cell;
                capture.index = index;
                capture.widget = rebind_focus_hold(id);
                c.input.notice.clear();
                // Focus goes to the hold id stored in the capture, not to the cell's own id, so
                // that the two agree when the controls pass compares them.
                frame.ui.ctx().set_focus(capture.widget);
            }
        } else if (!any_capture && interaction.focused && clear_request) {
            // The flag belongs to the caller, so resetting it here uses up the request: one press
            // clears one cell, and cells or rows drawn later no longer see it. Activation is
            // tested earlier and wins if both come together.
            clear_request = false;
            clear_rebind_cell(shell, frame.cues, status_line, set, index, slot);
        }
        // The menu walks its rows with a focus of its own, while the controls
        // pass gives the next input only to a capture whose widget holds the
        // keyboard focus: the capturing cell keeps it through a focusable
        // hold over its rectangle, so a lost window focus, or the keyboard
        // focus taken by another widget, still cancels the capture.
        if (capturing(c, set, index, slot))
            (void)frame.ui.interact(cell_rect, rebind_focus_hold(id), ui::Sense{false, false, true});
    }
}

}  // namespace kx::client::menu
