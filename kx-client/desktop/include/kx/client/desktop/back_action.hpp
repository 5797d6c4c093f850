// What Back reads and resets of the editors: each editor's save or load
// operation slot, its notice and waiting flag, and the drafts it discards.
// The editors themselves are reached through ShellServices; these records are
// the parts of their state the shell decides on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/content/editor_slot.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::desktop {

inline constexpr std::uint8_t kSchemeModeIdle = 0;

struct SchemeEditorState : EditorSlot {
    std::optional<std::string> selection;        // the working selection
    std::optional<std::string> saved_selection;  // kept when the editor was opened
    bool busy = false;
    // Loads held for the scheme editor; folder adoption forgets them.
    std::shared_ptr<const void> loaded_options;
    std::optional<std::vector<std::uint8_t>> pending_options;
    std::optional<std::vector<std::uint8_t>> pending_weapons;
    std::optional<std::string> pending_option_name;
    std::optional<std::string> pending_weapon_name;
    bool option_load_wait = false;
    bool weapon_load_wait = false;
    bool option_save_wait = false;
    bool weapon_save_wait = false;
    std::uint8_t mode = kSchemeModeIdle;
    // The two leave-without-saving questions that leaving with changes
    // opens. The editors themselves are the scheme storage's.
    bool options_question = false;
    bool weapons_question = false;
    // The scheme pages' focus, weapon row and back dialogs' first frames.
    scheme_editor::SchemePageState page;
};

using team_library::kDefaultComputerSkill;

// The team pages' notice, whether Back waits for the running team job
// (`waiting`), and the computer difficulty a team switched from human to
// computer starts from. The rest of the team pages' state is the team panel.
struct TeamEditorState : EditorSlot {
    std::uint8_t computer_skill = kDefaultComputerSkill;
};

struct BankEditorState : EditorSlot {
    bool handle_next_back = false;  // a one-shot marker the bank page leaves
    bool back_inside_page = false;  // read by the bank page
    bool dialog_shown = false;      // "Unsaved sound bank changes"
    bool dialog_flags[2] = {false, false};
    bool changed = false;
    std::vector<std::string> banks;                    // the edited library's bank names
    std::vector<std::string> saved_banks;              // the saved library's
    bool bank_request = false;                         // a pending bank request
    bool bank_sound_pending = false;                   // a bank-sound request waiting to start
    std::optional<kx::client::shell::Shell> snapshot;  // the team editor's, when entered from it
    bool returned = false;
};

struct TerrainChoices {
    std::array<std::vector<std::uint8_t>, 5> landscapes;  // the family's five landscape choices
    std::optional<std::vector<std::uint8_t>> committed;
    std::optional<std::vector<std::uint8_t>> drawing;
    std::vector<std::string> names;
    friend bool operator==(const TerrainChoices&, const TerrainChoices&) = default;
};

struct TerrainEditorState : EditorSlot {
    TerrainChoices current;
    std::optional<TerrainChoices> snapshot;
    bool family_save_refused = false;
    bool preview_slot = false;
};

struct EditorBackState {
    SchemeEditorState scheme;
    TeamEditorState team;
    BankEditorState bank;
    TerrainEditorState terrain;
};

// What the page Back arrives on focuses: the control that led away from it.
struct FocusHints {
    bool home = false;                                    // Home's remembered focus
    bool play = false;                                    // Play's focus mark
    bool scene_preview = false;                           // Setup's scene-preview button
    bool resource_viewer = false;                         // Library's resource-viewer button
    std::optional<kx::client::shell::EditorKind> editor;  // Setup's or Library's button of that editor
};

}  // namespace kx::client::desktop
