// The preset row of the original-look scheme window: one frame draws the
// label, the drop-down of saved copies and supplied files, and the three
// buttons, then carries out the choice the drop-down recorded.
#include "kx/client/scheme_editor/preset_row.hpp"

#include <array>
#include <span>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/presets.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/scheme_editor/scheme_window.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::scheme_editor {

namespace {

using frontend::DialogUnits;
using shell::EditorKind;

// Replaces whatever height the template gives the drop-down; preset_row_rect applies it to slot 1.
constexpr float kDropdownHeight = 23.0f;
constexpr std::uint8_t kChoiceCue = 24;
constexpr std::string_view kNoChoices = "No saved schemes. Use Default or open Scheme files and tools.";
constexpr std::string_view kNoDefaultsHelp =
    "Original weapon defaults have not been imported yet. Choose a supplied scheme.";

// One control of the row: its id in the dialog template, and the place in dialog units (x, y,
// width, height) handed along as the fallback. Both tables list the slots in the same order: 0 the
// label, 1 the drop-down, 2 Save as, 3 Default, 4 Delete. The slot numbers in this file index that
// order, so both tables must change together.
struct RowControl {
    std::uint32_t control;
    DialogUnits fallback;
};
// Options page (template 155), weapons page (template 200).
constexpr std::array<RowControl, 5> kOptionRow{{{2243, {11, 169, 122, 8}},
                                                {2121, {11, 181, 124, 14}},
                                                {2120, {144, 181, 87, 14}},
                                                {2102, {234, 181, 87, 14}},
                                                {2235, {324, 181, 87, 14}}}};
constexpr std::array<RowControl, 5> kWeaponRow{{{1300, {13, 168, 126, 8}},
                                                {1266, {13, 181, 126, 14}},
                                                {1002, {150, 180, 80, 14}},
                                                {1003, {236, 180, 80, 14}},
                                                {1267, {322, 180, 80, 14}}}};

// The slot must be 0 to 4, as the array index is not checked. For example, slot 3 gives control
// 1003 at (236, 180) on the weapons page and control 2102 at (234, 181) on the options page.
const RowControl& row_control(EditorKind kind, std::size_t slot) {
    return (kind == EditorKind::Weapons ? kWeaponRow : kOptionRow)[slot];
}

// Maps the editor shown to the kind its scheme bytes are stored under. Every kind other than
// Weapons counts as Options, the same split row_control makes.
content::SchemeKind storage_kind(EditorKind kind) {
    return kind == EditorKind::Weapons ? content::SchemeKind::Weapons : content::SchemeKind::Options;
}

// What the drop-down recorded this frame.
struct Choice {
    // A clicked saved copy, held by value with its payload, so it does not depend on the library
    // list once the rows are drawn.
    std::optional<content::SchemeCopy> copy;
    // A clicked supplied file, known by path alone; its bytes still have to be read through
    // read_supplied.
    std::optional<std::string> path;
};

// Draws one button of the row in the rectangle of its slot and ties it to the page: template
// control id, focus memory and help text. The caller acts on the returned response.
ui::Response row_button(const SchemeEditorView& view, ui::Ui& window, const frontend::Layout& layout, EditorKind kind,
                        std::size_t slot, std::string_view id, std::string_view caption, bool enabled,
                        bool take_focus) {
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::frontend_font(window);
    spec.enabled = enabled;
    spec.rect = preset_row_rect(layout, kind, slot);
    // A disabled button never asks for the focus, even when the page has a request waiting for it.
    spec.take_focus = take_focus && enabled;
    spec.caption = std::string(caption);
    const ui::Response r = frontend::frontend_ui::caption_button(window, ui::Id::from_text(id), spec);
    const std::uint32_t control = row_control(kind, slot).control;
    // A disabled button is left out of the layout's control list, but it still gets its help text
    // below.
    if (enabled) layout.register_control(control, r);
    // Each page has its own focus memory, so the place kept for weapons does not disturb the one
    // for options.
    keep_focus_visible(window, r, kind == EditorKind::Weapons ? view.page.weapon_focus : view.page.option_focus);
    original_control_help(window, r, view.menu, control);
    return r;
}

// Runs after the whole row is drawn. A saved copy has its bytes at hand and becomes the draft at
// once; a supplied file merely starts a read. If both were recorded, the copy wins, and an empty
// choice changes nothing.
void carry_out(const SchemeEditorView& view, EditorKind kind, Choice choice) {
    const bool weapons = kind == EditorKind::Weapons;
    if (choice.copy) {
        if (weapons && view.frontend_cue) view.frontend_cue(kChoiceCue);
        // Applied before the selection is touched: if the bytes are refused, the old selection
        // stays and the error becomes the notice.
        if (auto applied = apply_supplied_preset(view.schemes, kind, choice.copy->payload); !applied) {
            view.schemes.notice = std::move(applied.error());
            return;
        }
        // The payload is moved out here, so this must come after apply_supplied_preset has read
        // it. The stored name and bytes let shown_scheme_copy recognise this copy in later frames.
        view.schemes.selection =
            content::SchemeSelection{choice.copy->name, choice.copy->kind, std::move(choice.copy->payload)};
        view.schemes.notice = "Scheme selected as an undoable draft. Apply to use it.";
        return;
    }
    // Without a recorded path or a reader callback there is nothing to start.
    if (!choice.path || !view.read_supplied) return;
    if (weapons && view.frontend_cue) view.frontend_cue(kChoiceCue);
    // The result has two layers: an empty optional leaves the notice as it was, and a present one
    // tells whether the read started or why it failed.
    const auto started = view.read_supplied(kind, *choice.path);
    if (!started) return;  // no game data open
    if (*started)
        view.schemes.notice = "Loading supplied scheme…";
    else
        view.schemes.notice = started->error();
}

}  // namespace

// Also used outside the drawing of the row's own widgets, so position and size come from one
// place. The rectangle follows the layout's control, with the table entry as fallback.
ui::Rect preset_row_rect(const frontend::Layout& layout, EditorKind kind, std::size_t slot) {
    const RowControl& c = row_control(kind, slot);
    ui::Rect rect = frontend::dialog_control_rect(layout, c.control, c.fallback);
    // The top edge stays and the bottom moves: a drop-down starting at y = 300 ends at 323,
    // whatever height the template had.
    if (slot == 1) rect.max.y = rect.min.y + kDropdownHeight;
    return rect;
}

// Steps through the copies of one kind. The index moves past each copy looked at, so the next call
// goes on from there; start it at 0. With kinds Options, Weapons, Options and a search for
// Weapons, the first call returns the second copy and leaves the index at 2, and the next call
// runs to 3 and returns nothing.
std::optional<content::SchemeCopy> next_copy_of_kind(const std::vector<content::SchemeCopy>& copies, std::size_t& at,
                                                     content::SchemeKind kind) {
    while (at < copies.size()) {
        const content::SchemeCopy& copy = copies[at++];
        if (copy.kind == kind) return copy;
    }
    return std::nullopt;
}

// Finds the saved name to show by comparing payloads with the open draft, so an edit that changes
// the bytes drops the name. An empty result means no draft, no library or no equal copy.
std::optional<std::string> shown_scheme_copy(const SchemeEditorView& view, EditorKind kind) {
    const content::SchemeKind k = storage_kind(kind);
    const auto draft = content::open_scheme_bytes(view.schemes, k);
    if (!draft || !view.schemes.library) return std::nullopt;
    const std::vector<content::SchemeCopy>& copies = view.schemes.library->copies;
    // The last chosen copy is tried first, because two copies may hold equal bytes. If A and B are
    // equal and B was chosen, B is shown; without this step the search below would answer A.
    if (const auto& chosen = view.schemes.selection; chosen && chosen->kind == k && chosen->bytes == *draft) {
        for (const content::SchemeCopy& c : copies)
            if (c.kind == k && c.name == chosen->name && c.payload == *draft) return c.name;
    }
    for (const content::SchemeCopy& c : copies)
        if (c.kind == k && c.payload == *draft) return c.name;
    return std::nullopt;
}

// Draws the row and handles its clicks in one pass. State is read first, the widgets record what
// was clicked, and the drop-down's choice is carried out last, so all the widgets of a frame are
// drawn from the same shown name.
void scheme_preset_row(const SchemeEditorView& view, ui::Ui& window, const frontend::Layout& layout, EditorKind kind) {
    const bool weapons = kind == EditorKind::Weapons;
    const content::SchemeKind k = storage_kind(kind);
    const bool ready = view.worker_idle();
    const bool has_editor = weapons ? view.schemes.weapons.has_value() : view.schemes.options.has_value();
    const std::optional<std::string> shown = shown_scheme_copy(view, kind);
    const std::vector<std::string> supplied =
        view.supplied_schemes ? view.supplied_schemes(kind) : std::vector<std::string>{};
    // A draft with unapplied changes greys out the supplied files in the list, while saved copies
    // can still be chosen.
    const bool unapplied = content::scheme_draft_changed(view.schemes, k);

    const std::string caption = weapons ? "Weapon scheme" : "Options scheme";
    (void)frontend::sized_label(window, preset_row_rect(layout, kind, 0), caption);

    // The drop-down: saved copies, a separator, supplied files.
    Choice choice;
    // The field shows the name of the matching copy, or the custom-scheme text when the draft
    // matches none.
    const ui::Rect field_rect = preset_row_rect(layout, kind, 1);
    const std::string field_text = shown.value_or(std::string(kCustomScheme));
    ui::Ui region = ui::child_region(window, ui::Id::from_text("original-scheme-presets"), field_rect);
    // Disabling the child region leaves the rest of the window's widgets as they are.
    if (!ready) region.set_enabled(false);
    const ui::DropdownResponse dropdown = ui::choice_dropdown(
        region, ui::Id::from_text("saved-and-supplied-schemes"), ui::WidgetText(field_text),
        [&](ui::Ui& rows) {
            bool any_copy = false;
            if (view.schemes.library) {
                std::size_t at = 0;
                while (auto copy = next_copy_of_kind(view.schemes.library->copies, at, k)) {
                    any_copy = true;
                    const bool current = shown && *shown == copy->name;
                    if (ui::choice_dropdown_row(rows, current, ui::WidgetText(copy->name)).clicked)
                        choice.copy = std::move(*copy);
                }
            }
            if (any_copy && !supplied.empty()) rows.separator();
            for (const std::string& path : supplied) {
                // Each supplied row gets its own child, so switching it off does not grey out the
                // rows around it.
                ui::Ui cell = rows.new_child({});
                if (unapplied) cell.set_enabled(false);
                if (ui::choice_dropdown_row(cell, false, ui::WidgetText(path)).clicked) choice.path = path;
            }
            if (!any_copy && supplied.empty()) ui::Label(ui::WidgetText(std::string(kNoChoices))).ui(rows);
        },
        field_rect.width());
    const std::uint32_t dropdown_control = row_control(kind, 1).control;
    if (ready) layout.register_control(dropdown_control, dropdown.field);
    keep_focus_visible(window, dropdown.field, weapons ? view.page.weapon_focus : view.page.option_focus);
    original_control_help(window, dropdown.field, view.menu, dropdown_control);
    window.ctx().edit_accessible_node(dropdown.field.id, [&](ui::AccessNode& node) {
        node.role = ui::Role::PopupButton;
        node.label = caption;
        node.value = field_text;
    });

    // Read here for the focus requests below: they stay pending while the window is disabled or
    // the worker is busy.
    const bool enabled = window.enabled();
    if (row_button(view, window, layout, kind, 2, "original-scheme-save-as", "Save as…", ready && has_editor,
                   view.page.focus_save_as)
            .clicked)
        view.page.save_as_open = true;
    if (enabled && ready) view.page.focus_save_as = false;

    // Static, so the pointer taken below stays valid when there is no menu bundle.
    static const std::optional<std::vector<std::uint8_t>> kNoDefaults;
    const std::optional<std::vector<std::uint8_t>>* defaults =
        view.menu.bundle ? &view.menu.bundle->default_weapon_scheme : &kNoDefaults;
    // Options defaults need no imported bytes, so that button waits just for the worker; weapons
    // also need the bundle's default scheme.
    const bool can_default = ready && (!weapons || defaults->has_value());
    const ui::Response def =
        row_button(view, window, layout, kind, 3, "original-scheme-default", "Default", can_default, false);
    if (weapons && !defaults->has_value())
        window.ctx().edit_accessible_node(
            def.id, [](ui::AccessNode& node) { node.description = std::string(kNoDefaultsHelp); });
    if (def.clicked) {
        if (auto done = original_defaults(view.schemes, kind, *defaults); done)
            view.schemes.notice = "Original defaults selected. Apply to use them.";
        else
            view.schemes.notice = std::move(done.error());
    }

    // Delete works on the copy shown, so a draft that matches no saved copy has nothing to delete.
    const bool can_delete = ready && view.schemes.library.has_value() && shown.has_value();
    if (row_button(view, window, layout, kind, 4, "original-scheme-delete", "Delete…", can_delete,
                   view.page.focus_delete)
            .clicked)
        view.page.pending_scheme_delete = shown;
    // When no copy is shown, Delete is disabled and cannot take the focus, so the request passes
    // to the scheme tools button.
    if (enabled && ready && view.page.focus_delete) {
        view.page.focus_delete = false;
        if (!shown) view.page.focus_scheme_tools = true;
    }

    carry_out(view, kind, std::move(choice));
}

}  // namespace kx::client::scheme_editor
