// The plain scheme files page the hub draws without the original frontend's
// backdrop: a scheme file of the game data read into the editor, the user's
// own copies (saved, exported, imported, used as presets), the supplied
// scheme files as presets, the status line, and the editor itself with Undo,
// Redo, its rows, the diagnostic line and Apply.
#pragma once

#include <cstdint>
#include <string>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/scheme_editor/open_scheme_dialog.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}

namespace kx::client::scheme_editor {

struct SchemeFilesView {
    SchemeEditorView editor;
    content::SchemeStorageView storage;
    // The file name fields, one a kind.
    std::string& option_file_name;
    std::string& weapon_file_name;
    // The open game data's index, absent until game data is chosen.
    const assets::NativeDirectory* game_data = nullptr;
};

// One frame of the page for kind 0 (options) or 1 (weapons).
void scheme_files_page(const SchemeFilesView& view, ui::Ui& ui, std::uint8_t kind);

// The user-copy part of the page: the name, Reload, Save, Export and
// Import, Cancel while a job runs, and the saved and supplied presets.
void scheme_user_copy_section(const SchemeFilesView& view, ui::Ui& ui, std::uint8_t kind);

}  // namespace kx::client::scheme_editor
