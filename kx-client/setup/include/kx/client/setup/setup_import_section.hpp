// The "Teams and schemes" section of the setup record page: a team pool,
// option and weapon schemes brought in from the game-data folder, with up to
// six teams chosen from the pool into slots, the rules summarised, and
// read-only inspections of legacy session, result and server files. Every
// read is a source-worker job that the data jobs' poll applies; the only
// change made here is "Apply selected teams". The summaries are plain
// functions of the shell so that they can be checked without a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/ui/id.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::source {
class SourceWorker;
}
namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::shell {
class Shell;
}
namespace kx::client::preview {
struct LegacyInspection;
}

namespace kx::client::setup {

inline constexpr std::size_t kTeamSlotCount = 6;
inline constexpr std::size_t kSchemeRows = 38;
inline constexpr std::size_t kFileNameCharacters = 4096;
inline constexpr std::size_t kServerLinesShown = 12;

// A slot holds a record index of the imported pool, or none.
using TeamSlots = std::array<std::optional<std::uint32_t>, kTeamSlotCount>;

// One team of the pool as the slot lists show it: its zero-based record
// index and its name ("Team 3 (empty name)", "Team 4 (invalid name)").
struct TeamListEntry {
    std::uint32_t index = 0;
    std::string name;
    friend bool operator==(const TeamListEntry&, const TeamListEntry&) = default;
};
std::vector<TeamListEntry> team_list(std::span<const std::uint8_t> pool);
// The name of the entry a slot holds, or "No team".
std::string slot_name(std::span<const TeamListEntry> teams, std::optional<std::uint32_t> entry);

// The option rule summary: none without imported rules; the starting health
// line only while the setup has effects.
std::vector<std::string> option_rule_lines(const shell::Shell& shell);
// The weapon summary of one scheme row: its initial stock and, by the
// setup's GAME weapon settings, its delay and crate weight or the setting
// that divides by zero. None without an imported weapon scheme.
std::vector<std::string> weapon_summary_lines(const shell::Shell& shell, std::size_t row);
// What the record lists under the legacy result line show for a held
// inspection: the first twelve servers (and the note past them), or the
// teams of a session file with their kelbo.
std::vector<std::string> legacy_record_lines(const preview::LegacyInspection& inspection);

// What the section reads and changes: the setup, the worker and the data
// folder its imports read from, the file-name fields, the summaries of the
// last imports, the six slots and the weapon row shown.
struct ImportSectionView {
    kx::client::shell::Shell& shell;
    source::SourceWorker& source_worker;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    std::string& data_notice;
    std::optional<ui::Id>& focus_return;  // the control that started the running job
    std::string& team_pool_file;
    std::string& option_scheme_file;
    std::string& weapon_scheme_file;
    std::string& session_file;
    std::string& result_file;
    std::string& server_directory_file;
    const std::string& teams_summary;
    const std::string& options_summary;
    TeamSlots& selected_team_slots;
    std::uint8_t& setup_weapon_choice;
    // A started job answers the inputs of now.
    std::function<void()> note_job_started;
    // The weapon editor holds an unsaved draft.
    std::function<bool()> weapon_draft_open;
    // The installed weapon scheme's summary, and the held legacy inspection
    // with its record; none without.
    std::function<const std::string*()> weapons_summary;
    std::function<const std::string*()> legacy_summary;
    std::function<const preview::LegacyInspection*()> legacy_record;
};

// "Apply selected teams": the slots' teams replace the draft's (slots
// holding no team are skipped), and the status line says how it went.
void apply_selected_teams(ImportSectionView& shell);

void team_slot_row(std::size_t slot, const std::string& name, std::span<const TeamListEntry> teams, TeamSlots& slots,
                   ui::Ui& region);
void setup_import_section(ImportSectionView& shell, ui::Ui& region);

}  // namespace kx::client::setup
