// The modern menu's page for one option or weapon scheme: the Scheme field
// with its choice list, Undo, Redo and Delete, the option groups in two
// columns or the weapon list beside the chosen weapon's fields, the save-as
// name row, the status line, Cancel and Apply.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
struct SchemePageState;
}  // namespace kx::client::menu

namespace kx::client::weapon_editor {
class WeaponEditor;
}

namespace kx::client::scheme_editor::modern {

// One entry of the choose-a-scheme list.
struct SchemeChoice {
    std::uint8_t kind = 0;  // 0 the defaults, 1 a saved copy, 2 a supplied file
    std::string key;        // the copy's name or the file's path; empty for the defaults
    std::string label;
    bool available = true;
};

enum class SchemePageAction : std::uint8_t { OpenPicker, Undo, Redo, Confirm, ToggleSaveAs, Save, Apply, Back };

struct ModernSchemeView {
    SchemeEditorView editor;
    content::SchemeStorageView storage;
    menu::SchemePageState& state;
    // The original frontend's weapon defaults, when imported.
    std::function<std::optional<std::vector<std::uint8_t>>()> weapon_defaults;
    // Out of a workshop editor and back to the menu's home.
    std::function<void()> leave_workshop;
    // A save request parked until the library was read, checked against the
    // saved names now (its refusal text otherwise).
    std::function<std::expected<void, std::string>(const content::SchemeSaveRequest&)> check_save;
    // User storage is there to read the library from.
    std::function<bool()> storage_available;
    // A scheme applied from the workshop kept for the coming battles: the
    // bytes remembered and the battle setup record written; why the record
    // could not be written otherwise.
    std::function<std::expected<void, std::string>(content::SchemeKind, std::span<const std::uint8_t>)>
        remember_applied;
};

// The list as the page offers it: saved copies of the kind in library
// order, "Default" (weapons only with the original defaults), then the
// supplied files.
std::vector<SchemeChoice> scheme_choices(const ModernSchemeView& view, content::SchemeKind kind,
                                         std::span<const std::string> supplied);

// The saved copy the draft is, or none ("Custom"): the copy picked last
// while the draft still holds its bytes, else the first with the draft's.
std::optional<std::string> current_scheme_name(const content::SchemeStorage& schemes, content::SchemeKind kind);

// What the Scheme field shows: the current name; with a draft "Custom" once
// it was edited or when nothing named was picked, else the label picked;
// "Choose a scheme" without one.
std::string scheme_field_text(const std::optional<std::string>& current, bool has_draft, bool dirty,
                              const std::optional<std::string>& remembered);

// A weapon field's edit by its input control: the two check-box words as
// whole words, every other field through its range check; an id that
// edits no field (word 4's, or none of the fields') changes nothing.
[[nodiscard]] std::expected<void, std::string> edit_weapon_field(weapon_editor::WeaponEditor& editor, std::uint8_t row,
                                                                 std::uint16_t control, std::int32_t value);

// The facts the body draws from, and where.
struct SchemeBodyInput {
    content::SchemeKind kind = content::SchemeKind::Options;
    ui::Id page = ui::Id::from_text("workshop-scheme");
    ui::Rect top_bar, editor, name_row, status, bottom_bar;
    bool has_draft = false, can_undo = false, can_redo = false, busy = false, save_as_open = false, dirty = false;
    std::optional<std::string> current_name;
};

// Draws the page body; this frame's edits go to the editor, and at most one
// action comes back (Confirm from Delete names the current name).
std::optional<SchemePageAction> scheme_page_body(const ModernSchemeView& view, menu::MenuFrame& frame,
                                                 const SchemeBodyInput& in);

// One frame of the page.
void modern_scheme_page(const ModernSchemeView& view, menu::MenuFrame& frame, ui::Rect content, shell::EditorKind kind);

}  // namespace kx::client::scheme_editor::modern
