// The game controls page, drawn with the toolkit's general widgets. Clicking
// a binding only selects it: the controls pass takes the next raw input for
// it, so the page draws the selection and the outcome and reads no keys.
#include "kx/client/settings/game_controls_page.hpp"

#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/settings/settings_widgets.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::desktop {

namespace {

constexpr std::string_view kPageKey = "game-controls-page";
constexpr std::string_view kUnboundText = "Unbound";

// A code past the end of the name table reads as "Unbound" instead of indexing outside it; the
// pointer and pad versions follow the same rule.
std::string key_name(std::uint8_t code) {
    return code < kKeyNames.size() ? std::string(kKeyNames[code]) : std::string(kUnboundText);
}
std::string pointer_name(std::uint8_t code) {
    return code < kPointerButtonNames.size() ? std::string(kPointerButtonNames[code]) : std::string(kUnboundText);
}
std::string pad_name(std::uint8_t code) {
    return code < kPadButtonNames.size() ? std::string(kPadButtonNames[code]) : std::string(kUnboundText);
}

// A button with its own identity, named for the screen reader by `spoken`.
ui::Response named_button(ui::Ui& ui, ui::Id id, std::string_view text, std::string spoken) {
    ui::Button b{ui::WidgetText(text)};
    // The id is set by the caller and not taken from the text, so the button stays the same widget
    // when its caption changes from one key name to another.
    b.id = id;
    const ui::Response r = std::move(b).ui(ui);
    settings::focus_frame(ui, r);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.label = std::move(spoken); });
    return r;
}

// Selecting a binding: the other set's capture ends, the button takes the
// keyboard focus (the controls pass cancels a capture whose button lost it).
void select_for_capture(InputCapture& capture, InputCapture& other, const ui::Response& r, std::uint8_t index,
                        std::uint8_t slot) {
    // Only one capture may wait for input at a time, otherwise a single press could be claimed by
    // both an action and a shortcut.
    other.slot = kUnbound;
    r.request_focus();
    r.scroll_to_me(1);
    capture.slot = slot;
    capture.index = index;
    // Keeps the id of the button that owns the capture, the same one that was just given the
    // focus.
    capture.widget = r.id;
}

// The preset in force is drawn selected, so the page shows which set plays.
void preset_buttons(ControlsState& c, ui::Ui& ui) {
    settings::row(ui, [&](ui::Ui& row) {
        for (const auto& [label, preset] : {std::pair{"Modern game controls", &modern_game_controls},
                                            std::pair{"Classic game controls", &classic_game_controls}}) {
            // Compared with the applied set, not the draft, so clicking a preset does not move the
            // highlight until Apply. If the applied set matches neither preset, neither button is
            // highlighted.
            const bool in_force = c.applied == preset();
            ui::Button b{ui::WidgetText(label)};
            b.selected = in_force;
            const ui::Response r = std::move(b).ui(row);
            settings::focus_frame(row, r);
            row.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.selected = in_force; });
            if (!r.clicked) continue;
            c.draft = preset();
            // A capture begun on the old draft must not carry over into the preset that replaced
            // it.
            c.end_captures();
            c.input.notice = std::string(label) + " selected. Apply controls to use them.";
        }
    });
}

void mouse_play_boxes(ControlsState& c, ui::Ui& ui) {
    // The flags are stored as numbers, so each goes through a bool for the checkbox and is written
    // back as 0 or 1 only when the box changes.
    for (const auto& [flag, label] : {std::pair{&GameControls::mouse_aims, "Mouse aims the crosshair"},
                                      std::pair{&GameControls::wheel_selects, "Mouse wheel selects a kelbo"},
                                      std::pair{&GameControls::edge_pan, "Screen edges move the camera"}}) {
        bool on = c.draft.*flag != 0;
        if (settings::checkbox(ui, on, label).changed) c.draft.*flag = on ? 1 : 0;
    }
}

// Draws two rows for one action: the four bindings, then the buttons that clear them. The first
// key has no clear button, so it can be replaced here but not emptied.
void action_row(ControlsState& c, ui::Ui& ui, std::uint8_t action) {
    GameControls& d = c.draft;
    const std::string label(binding_label(action));
    // The order must match the BindingSlot values, because the loop below uses the same number as
    // an index here and as the slot it captures.
    const std::string texts[4] = {
        "Keyboard: " + key_name(d.control_key[action]),
        "Second key: " + key_name(d.control_key2[action]),
        "Mouse: " + pointer_name(d.control_mouse[action]),
        d.controller_enabled[action] != 0 ? "Controller: " + pad_name(d.control_controller[action])
                                          : std::string("Controller: Unbound"),
    };
    settings::row(ui, [&](ui::Ui& row) {
        settings::label_in_column(row, label, 200.0f);
        for (std::uint8_t slot = 0; slot < 4; ++slot) {
            const auto s = static_cast<BindingSlot>(slot);
            const ui::Response r =
                named_button(row, game_controls_action_button(action, s), texts[slot], label + " " + texts[slot]);
            if (!r.clicked) continue;
            select_for_capture(c.binding, c.shortcut, r, action, slot);
            c.input.notice = "Press a " + std::string(binding_slot_name(s)) + " input for " + label + ".";
        }
    });
    settings::row(ui, [&](ui::Ui& row) {
        settings::label_in_column(row, "", 200.0f);
        const ui::Id base = game_controls_action_button(action, BindingSlot::Key);
        // The clear buttons derive their ids from the action's first button plus a word, which
        // keeps them distinct from the four binding buttons and from other actions.
        if (named_button(row, ui::Id::with(base, std::string_view("clear-second")), "Clear second key",
                         label + " Clear second key")
                .clicked) {
            d.control_key2[action] = kUnbound;
            // Clearing ends whatever action capture is waiting, even one begun on another row.
            c.binding.slot = kUnbound;
        }
        if (named_button(row, ui::Id::with(base, std::string_view("clear-mouse")), "Clear mouse",
                         label + " Clear mouse")
                .clicked) {
            d.control_mouse[action] = kUnbound;
            c.binding.slot = kUnbound;
        }
        // The button is kept, so that capturing one switches the binding on again.
        if (named_button(row, ui::Id::with(base, std::string_view("clear-controller")), "Clear controller",
                         label + " Clear controller")
                .clicked) {
            d.controller_enabled[action] = 0;
            c.binding.slot = kUnbound;
        }
    });
}

void shortcut_row(ControlsState& c, ui::Ui& ui, std::uint8_t index) {
    GameControls& d = c.draft;
    const std::string label = shortcut_label(index);
    settings::row(ui, [&](ui::Ui& row) {
        settings::label_in_column(row, label, 320.0f);
        // Shortcuts have no second key, so the slots are listed by name instead of being counted
        // from 0 to 3.
        const std::pair<BindingSlot, std::string> cells[3] = {
            {BindingSlot::Key, key_name(d.shortcut_key[index])},
            {BindingSlot::Mouse, pointer_name(d.shortcut_mouse[index])},
            {BindingSlot::Pad, pad_name(d.shortcut_controller[index])},
        };
        for (const auto& [slot, value] : cells) {
            const std::string_view name = binding_slot_name(slot);
            const std::string text = std::string(name) + ": " + value;
            const ui::Response r = named_button(row, game_controls_shortcut_button(index, slot), text,
                                                label + " " + std::string(name) + " " + value);
            // The captures are passed the other way round from action_row: here the shortcut
            // starts and the action binding ends.
            if (r.clicked) select_for_capture(c.shortcut, c.binding, r, index, static_cast<std::uint8_t>(slot));
        }
        // Shares the shortcut buttons' prefix but ends in a word where they have a slot number, so
        // the ids differ.
        if (named_button(row, ui::Id::make(index, std::string_view("classic-shortcut"), std::string_view("clear")),
                         "Clear shortcut", label + " Clear shortcut")
                .clicked) {
            d.shortcut_key[index] = kUnbound;
            d.shortcut_mouse[index] = kUnbound;
            d.shortcut_controller[index] = kUnbound;
            c.shortcut.slot = kUnbound;
        }
    });
}

// The open state is kept in the UI context under the section's own id and counts as closed until
// it has been stored once.
void shortcuts_section(ControlsState& c, ui::Ui& ui) {
    const ui::Id key = game_controls_shortcuts_section();
    bool open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.get_value<bool>(key).value_or(false); });
    ui::Button header{ui::WidgetText("Classic shortcuts")};
    header.id = key;
    header.toggle = true;
    header.selected = open;
    const ui::Response r = std::move(header).ui(ui);
    settings::focus_frame(ui, r);
    if (r.clicked) {
        // The header was drawn with the old state, but the rows below use the new one, so opening
        // takes effect in the frame of the click.
        open = !open;
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value<bool>(key, open); });
    }
    if (!open) return;
    // "Cycle visual detail" is fixed, so it has no row and can never be selected.
    for (std::uint8_t i = 0; i < shortcut::kVisualDetail; ++i) shortcut_row(c, ui, i);
}

// Apply, cancel and the defaults; true when the edited set was applied.
bool closing_buttons(ControlsState& c, ui::Ui& ui) {
    bool applied = false;
    settings::row(ui, [&](ui::Ui& row) {
        if (settings::button(row, "Apply game controls").clicked) {
            // A returned message means the draft was rejected. The applied set is then left alone,
            // any capture goes on, and the function returns false, so the caller saves nothing.
            if (auto broken = validate_bindings(c.draft)) {
                c.input.notice = *broken;  // the edits stay, so the player can correct them
            } else {
                c.applied = c.draft;
                c.end_captures();
                c.resynchronise = true;
                applied = true;
            }
        }
        if (settings::button(row, "Cancel control edits").clicked) {
            // Goes back to the last applied set, which may be newer than the one in storage if a
            // save failed.
            c.draft = c.applied;
            c.end_captures();
            c.input.notice = "Control edits canceled.";
        }
        if (settings::button(row, "Default game controls").clicked) {
            // Changes only the draft; the defaults still need Apply before they are used or saved.
            c.draft = modern_game_controls();
            c.end_captures();
        }
    });
    return applied;
}

}  // namespace

std::string_view binding_slot_name(BindingSlot slot) {
    switch (slot) {
        case BindingSlot::Key: return "Key";
        case BindingSlot::AltKey: return "AltKey";
        case BindingSlot::Mouse: return "Mouse";
        case BindingSlot::Pad: return "Pad";
    }
    // Reached only for a value outside the four slots, which then has an empty name.
    return {};
}

// Builds the same id for the same action and slot on every call, so code outside this page can
// refer to a button without drawing it.
ui::Id game_controls_action_button(std::uint8_t action, BindingSlot slot) {
    return ui::Id::with(ui::Id::from_text(kPageKey), action, static_cast<std::uint8_t>(slot));
}

ui::Id game_controls_shortcut_button(std::uint8_t shortcut, BindingSlot slot) {
    return ui::Id::make(shortcut, std::string_view("classic-shortcut"), static_cast<std::uint8_t>(slot));
}

ui::Id game_controls_shortcuts_section() {
    return ui::Id::with(ui::Id::from_text(kPageKey), std::string_view("classic-shortcuts"));
}

bool draw_game_controls_page(ControlsState& c, ui::Ui& ui) {
    settings::heading(ui, "Game controls");
    settings::label(ui,
                    "Select a binding, then press one input. Escape / controller Select cancels. Stick: walk and aim.");
    settings::hint(ui, "Double-tap vertical jump for a backflip.");
    preset_buttons(c, ui);
    mouse_play_boxes(c, ui);
    for (std::uint8_t action = 0; action < kGameplayControlCount; ++action) action_row(c, ui, action);
    shortcuts_section(c, ui);
    const bool applied = closing_buttons(c, ui);
    // Drawn after the closing buttons, so a rejected Apply or a cancel shows its message at once.
    // The save result that controls_panel writes after this call appears one pass later.
    if (!c.input.notice.empty()) settings::label(ui, c.input.notice);
    return applied;
}

}  // namespace kx::client::desktop
