// The content of the scheme files and tools window over the original-look
// scheme window: the game data's supplied schemes of the window's kind, the
// saved and legacy user copies, the raw fields of the open draft and the
// way to stop a running scheme operation.
#pragma once

#include <cstddef>

#include "kx/client/shell/shell.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::scheme_editor {

struct SchemeEditorView;

// The longest typed scheme file name and user-copy name, in characters.
inline constexpr std::size_t kSchemeFileNameLimit = 4096;
inline constexpr std::size_t kUserCopyNameLimit = 48;

// Draws the dialog's content for one frame; true in the frame in which its
// return button was pressed.
bool open_scheme_file_dialog(const SchemeEditorView& view, ui::Ui& ui, shell::EditorKind kind);
// The option draft's 32 words as raw numbers, with the frontend defaults
// and the legacy migration above them. Nothing without an option editor.
void raw_option_word_panel(const SchemeEditorView& view, ui::Ui& ui);

}  // namespace kx::client::scheme_editor
