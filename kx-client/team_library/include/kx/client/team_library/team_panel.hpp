// What the shell keeps of the team library for the setup and the team pages:
// the editor model, the one team library job with the snapshot a save
// writes, the six setup slots' teams, the open form, and whether the saved
// library has been asked for and read in this run. Also the pieces of the
// load and save jobs that are the team library's own.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/team_editor.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::team_library {

inline constexpr std::string_view kTeamStorageUnavailable =
    "User storage is unavailable. Teams can be used for this run.";

// The team editor's computer skill before one is chosen.
inline constexpr std::uint8_t kDefaultComputerSkill = 50;

enum class TeamLibraryJob : std::uint8_t { None, Loading, Saving };

// A setup team the user asked to edit while the library still loaded: the
// pool slot (none for a new team), the setup's pool records then, and the
// data folder it was asked with. Asked again once the load is in.
struct PendingSetupTeam {
    std::optional<std::uint32_t> slot;
    std::vector<std::uint8_t> pool;
    std::shared_ptr<const assets::NativeDirectory> data_directory;
    std::string data_folder;  // its path, empty without one
};

struct TeamPanel {
    TeamEditor editor;
    TeamLibraryJob library_job = TeamLibraryJob::None;
    std::optional<TeamLibrary> pending_save;  // what the running save writes
    std::array<std::optional<std::uint64_t>, team_import::kTeamSlots> match_slots{};
    std::optional<std::uint64_t> selected;  // the team open in the form
    std::optional<TeamFields> form;         // its fields, not yet applied
    // The team whose delete confirmation is open, and the control (a widget
    // id's value) that takes the keyboard focus back once it has closed.
    std::optional<std::uint64_t> pending_delete;
    std::optional<std::uint64_t> focus_return;
    // Draws the speech-bank chooser inside the team form, once installed.
    std::function<void(ui::Ui&)> speech_bank_chooser;
    bool library_load_requested = false;    // the saved library was asked for once
    bool library_loaded = false;            // a load completed (restored, or nothing saved yet)
    bool quick_teams_done = false;          // the setup's teams were chosen automatically once
    // The original team page's dialogs: more team options (its speech or its
    // files view) and the reload confirmation; and the one-shot focus
    // requests of the two buttons that open the options dialog.
    bool options_dialog_open = false;
    bool options_show_speech = false;
    bool focus_team_options_button = false;
    bool focus_speech_button = false;
    bool reload_confirmation_open = false;
    std::optional<PendingSetupTeam> setup_team;
    // The column the setup's team list ranks by.
    TeamRankingColumn setup_column = TeamRankingColumn::Points;

    // The page's form: no selected team, no unsaved fields.
    void reset_form();
    // The form holds fields of a team still in the working library that
    // differ from that team's record.
    bool form_has_pending_edits() const;
    // Commits the open form into the working library; nothing to do without
    // an open team and form. The editor's refusal text.
    [[nodiscard]] std::optional<std::string> apply_form();
};

// The load job's check of stored bytes, and the save job's check that the
// bytes about to be written read back.
[[nodiscard]] std::expected<void, std::string> verify_team_library(std::span<const std::uint8_t> bytes);
// The library's file bytes, refused beyond the store's bound.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_team_library(const TeamLibrary& library);

}  // namespace kx::client::team_library
