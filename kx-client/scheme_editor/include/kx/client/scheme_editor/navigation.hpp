// Opening the option and weapon editors with their starting drafts,
// applying a draft for this run, and the two back dialogs that ask what to
// do with unapplied edits when the editor is left.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kx/client/shell/shell.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::scheme_editor {

struct SchemeEditorView;

// What opening a scheme editor starts from: whether it opened from the local
// setup, and the setup's option and weapon scheme records.
struct SchemeEditorStart {
    bool from_setup = false;
    const std::optional<std::vector<std::uint8_t>>* option_record = nullptr;
    const std::optional<std::vector<std::uint8_t>>* weapon_record = nullptr;
};

// The editor of `kind` has just opened: the pages' transient state reset and
// the save-as name set; from the setup the editor is rebuilt from the
// setup's scheme (none when the setup has none, or a broken one); from the
// workshop it keeps what it held.
void open_scheme_editor(const SchemeEditorView& view, shell::EditorKind kind, const SchemeEditorStart& start);

// The draft of each editor back to its stored scheme with both histories
// emptied, and the back dialogs closed: what leaving an editor discards.
void discard_scheme_drafts(const SchemeEditorView& view);

// "Apply options" and "Apply weapons": from the setup the draft goes to the
// setup and the setup shows again; from the workshop it is kept for the run.
void apply_options(const SchemeEditorView& view);
void apply_weapons(const SchemeEditorView& view);

// Each draws nothing while its dialog is closed.
void options_back_dialog(const SchemeEditorView& view, ui::Ui& root);
void weapons_back_dialog(const SchemeEditorView& view, ui::Ui& root);

}  // namespace kx::client::scheme_editor
