// What the option and weapon scheme editors' pages read and write of the
// shell: the scheme storage (the option and weapon editors and the one
// scheme notice), the two back dialogs' open flags, the pages' own state, the original
// frontend's resources, and the shell operations the pages call. The fields
// are references, so a page takes the view as const and writes through it;
// desktop builds it (`desktop::scheme_editor_view`).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/shell/shell.hpp"
#include "kx/ui/id.hpp"

namespace kx::client::content {
struct SchemeStorage;
struct SchemeSaveRequest;
}  // namespace kx::client::content
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::scheme_editor {

inline constexpr std::uint8_t kWeaponRows = 38;

// A page's keyboard focus kept between frames: the control focused last and
// the one to give the focus back to once nothing holds it.
struct FocusMemory {
    std::optional<ui::Id> last_focused;
    std::optional<ui::Id> restore;
};

enum class WeaponBackDialog : std::uint8_t { Closed, Open, OpenWithSavedFocus };

// The scheme pages' state between frames. The back dialogs' open flags are
// the shell's (Escape and the host read them); what a dialog does on its
// first frame is marked here.
struct SchemePageState {
    FocusMemory option_focus;
    FocusMemory weapon_focus;
    std::uint8_t selected_weapon_row = 0;
    bool option_dialog_shown = false;  // the option dialog has had its first frame
    bool option_focus_request = false;
    WeaponBackDialog weapon_dialog = WeaponBackDialog::Closed;
    std::optional<ui::Id> weapon_saved_focus;
    bool weapon_focus_request = false;
    // The scheme dialogs the preset row opens, and the focus each gives back
    // to its button when it closes.
    bool save_as_open = false;
    bool focus_save_as = false;
    std::optional<std::string> pending_scheme_delete;  // the saved copy to delete
    bool focus_delete = false;
    bool focus_scheme_tools = false;  // for the host's Scheme files and tools button
    // The scheme file name typed on the files page, one a kind.
    std::string option_file_name;
    std::string weapon_file_name;
};

struct SchemeEditorView {
    content::SchemeStorage& schemes;
    bool& options_question;  // the option back dialog is open
    bool& weapons_question;  // the weapon back dialog is open
    SchemePageState& page;
    const frontend::MenuPanel& menu;

    // No user-storage job runs.
    std::function<bool()> worker_idle;
    // The scheme editor page shown (none off them), and whether it was
    // opened from the local setup.
    std::function<std::optional<shell::EditorKind>()> shown_editor;
    std::function<bool()> from_setup;
    // The setup's hand-back of an edited draft (the shell returns to the
    // setup on success).
    std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)> apply_option_edits;
    std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)> apply_weapon_edits;
    // The back action, and the card the page shown next focuses.
    std::function<void()> go_back;
    std::function<void(shell::EditorKind)> focus_card;
    // The game-data folder's supplied scheme files of a kind, and the read
    // of one started (its refusal otherwise); none without game data.
    std::function<std::vector<std::string>(shell::EditorKind)> supplied_schemes;
    std::function<std::optional<std::expected<void, std::string>>(shell::EditorKind, std::string)> read_supplied;
    // A frontend sound cue.
    std::function<void(std::uint8_t)> frontend_cue;
    // The storage operations of a save and a delete (their refusal texts),
    // and the running job told to stop.
    std::function<std::expected<void, std::string>(shell::EditorKind)> request_save;
    std::function<std::expected<void, std::string>(const content::SchemeSaveRequest&)> confirm_save;
    std::function<std::expected<void, std::string>(shell::EditorKind, const std::string&)> delete_copy;
    std::function<void()> cancel_job;
};

}  // namespace kx::client::scheme_editor
