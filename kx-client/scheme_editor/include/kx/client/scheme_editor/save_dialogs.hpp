// The scheme dialogs over the original-look scheme window: the save-as
// dialog for a user copy's name, the "Scheme name unavailable" message, the
// delete confirmation and the replace confirmation. Each is open while its
// mark in the page state or the scheme storage says so.
#pragma once

#include "kx/client/shell/shell.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::scheme_editor {

struct SchemeEditorView;

inline constexpr std::size_t kSaveAsNameLimit = 20;

// Draws the open dialogs of the window of this kind, topmost last.
void scheme_save_as_page(const SchemeEditorView& view, ui::Ui& root, shell::EditorKind kind);
// Escape closes the topmost open dialog; false when none is open.
bool scheme_dialogs_escape(const SchemeEditorView& view);
// A weapon copy's name equal to the original reserved weapon-scheme name
// (frontend string 99, ASCII case ignored); plays the refusal cue once until
// armed again.
bool scheme_name_reserved(const SchemeEditorView& view, shell::EditorKind kind);

}  // namespace kx::client::scheme_editor
