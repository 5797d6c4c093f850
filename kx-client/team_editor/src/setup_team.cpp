// Editing a setup team: the checks, the work on copies of the team editor
// and the setup, and the one commit at the end.
#include "kx/client/team_editor/setup_team.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "kx/client/content/library_job.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::team_editor {

namespace {

using team_library::TeamPanel;
using Record = std::span<const std::uint8_t>;

// Cuts the pool into records without copying. The spans point into the pool's bytes, so the pool
// must outlive them unchanged. A missing pool gives no records, and a tail shorter than one record
// is left out: two records plus 5 bytes give two spans.
std::vector<Record> pool_records(const std::optional<std::vector<std::uint8_t>>& pool) {
    std::vector<Record> records;
    if (!pool) return records;
    const std::span<const std::uint8_t> bytes(*pool);
    for (std::size_t at = 0; at + formats::kTeamRecordSize <= bytes.size(); at += formats::kTeamRecordSize)
        records.push_back(bytes.subspan(at, formats::kTeamRecordSize));
    return records;
}

// Teams match only if the whole record is equal byte for byte; the same name with one other
// setting counts as a different team.
bool in_library(const team_library::TeamLibrary& library, Record record) {
    return std::ranges::any_of(
        library.teams, [&](const team_library::LibraryTeam& team) { return std::ranges::equal(team.record, record); });
}

// Only whether a folder comes back matters here; the error text is passed along but not used.
bool storage_available(const SetupTeamView& view) {
    return view.storage.host.storage.folder(team_library::kTeamStorageUnavailable).has_value();
}

// Every pool record the library lacks, each distinct record once, in pool
// order: two identical records become one library team.
std::vector<std::uint8_t> missing_records(const team_library::TeamLibrary& library,
                                          const std::vector<Record>& records) {
    std::vector<std::uint8_t> missing;
    std::vector<Record> taken;
    for (const Record record : records) {
        if (in_library(library, record)) continue;
        // With a pool of A, B, A and a library that holds B, the first A is taken, B is skipped
        // above, and the second A is skipped here, so the import gets A once.
        if (std::ranges::any_of(taken, [&](Record t) { return std::ranges::equal(t, record); })) continue;
        taken.push_back(record);
        missing.insert(missing.end(), record.begin(), record.end());
    }
    return missing;
}

// Gives the library identity of the team to edit. Missing pool teams are imported first, even when
// a new team is wanted, so the slot's record can then be found among the library's teams. A given
// slot must lie within records; edit_setup_team checks that.
std::expected<std::uint64_t, std::string> team_to_edit(team_library::TeamEditor& editor,
                                                       const std::vector<Record>& records,
                                                       std::optional<std::uint32_t> slot) {
    if (const std::vector<std::uint8_t> missing = missing_records(editor.working(), records); !missing.empty())
        if (auto imported = editor.import(missing); !imported) return std::unexpected(std::move(imported.error()));
    if (!slot) return editor.create();
    const Record wanted = records[*slot];
    for (const team_library::LibraryTeam& team : editor.working().teams)
        if (std::ranges::equal(team.record, wanted)) return team.identity;
    // Reached when the import succeeded but no library team equals the wanted record byte for
    // byte.
    return std::unexpected(std::string(kTeamNotReconciled));
}

// Step 3: the library is there (or there is no storage to load it from).
std::expected<void, std::string> open_in_editor(const SetupTeamView& view, const std::vector<Record>& records,
                                                std::optional<std::uint32_t> slot) {
    TeamPanel& panel = view.storage.panel;
    // All work that can fail runs on this copy and on the copy of the shell below. An early return
    // therefore leaves the panel and the setup as they were.
    team_library::TeamEditor editor = panel.editor;
    const auto team = team_to_edit(editor, records, slot);
    if (!team) return std::unexpected(team.error());
    shell::Shell setup = view.shell;
    if (auto opened = setup.open_editor(shell::EditorKind::Teams); !opened)
        return std::unexpected(shell::shell_error_string(opened.error()));

    // The commit starts here, and no step from here on returns an error. The spans in records
    // point into the pool this assignment replaces, so they must not be read any more.
    view.shell = std::move(setup);
    panel.editor = std::move(editor);
    panel.library_load_requested = true;
    panel.pending_delete.reset();
    panel.focus_return.reset();
    panel.options_dialog_open = false;
    panel.reload_confirmation_open = false;
    panel.setup_team.reset();
    // Has to follow the commit, as it reads the pool and selectors from the new shell and writes
    // to the panel, whose editor is already replaced.
    team_library::team_import_selection(panel, view.shell.team_pool, view.shell.team_selectors);
    team_library::team_fields_by_id(panel, true, *team, view.remembered_difficulty);
    panel.speech_bank_chooser = view.speech_bank_view;
    return {};
}

// Step 4: the load goes first; the request waits for it.
std::expected<void, std::string> wait_for_library(const SetupTeamView& view, std::vector<std::uint8_t> pool,
                                                  std::optional<std::uint32_t> slot) {
    TeamPanel& panel = view.storage.panel;
    panel.library_load_requested = true;
    team_library::load_team_library(view.storage);
    // The load reports through the panel's job state rather than a return value. Any state but
    // Loading means it did not start, and the editor's notice then holds the reason.
    if (panel.library_job != team_library::TeamLibraryJob::Loading) return std::unexpected(view.storage.editor.notice);
    view.data_status = view.storage.editor.notice;
    // Besides the slot, the request keeps the pool and the data folder as they are now, since a
    // slot number means something only for that pool. retry_setup_team compares them before it
    // goes on.
    panel.setup_team = team_library::PendingSetupTeam{slot, std::move(pool), view.data_directory, view.data_folder};
    return {};
}

}  // namespace

// Checks the page, the worker and the slot before anything changes, then either opens the editor
// at once or queues the request behind a library load. Success can thus also mean that the request
// is still waiting.
std::expected<void, std::string> edit_setup_team(const SetupTeamView& view, std::optional<std::uint32_t> slot) {
    if (view.shell.page != shell::ShellPage::Setup || !view.storage.host.worker.idle())
        return std::unexpected(std::string(kFinishLoadingFirst));
    const std::vector<Record> records = pool_records(view.shell.team_pool);
    // No slot asks for a new team and passes even with an empty pool; any slot number fails there,
    // because there are no records.
    if (slot && *slot >= records.size()) return std::unexpected(std::string(kTeamLeftThePool));
    if (view.storage.panel.library_loaded || !storage_available(view)) return open_in_editor(view, records, slot);
    return wait_for_library(view, view.shell.team_pool.value_or(std::vector<std::uint8_t>{}), slot);
}

// An empty result means there was nothing to do: no request, a library not loaded yet, or a
// request dropped as outdated. Otherwise the inner value tells how the edit went.
std::optional<std::expected<void, std::string>> retry_setup_team(const SetupTeamView& view) {
    TeamPanel& panel = view.storage.panel;
    if (!panel.setup_team || !panel.library_loaded) return std::nullopt;
    const team_library::PendingSetupTeam pending = std::move(*panel.setup_team);
    // Cleared before any outcome is known, so each request is tried once, whether it is dropped,
    // fails or succeeds.
    panel.setup_team.reset();
    // The setup moved on (another data folder or another pool): the request
    // no longer names what the user chose.
    if (pending.data_directory != view.data_directory || pending.data_folder != view.data_folder ||
        pending.pool != view.shell.team_pool.value_or(std::vector<std::uint8_t>{}))
        return std::nullopt;
    // Runs all the checks again, as the page or the worker may have changed during the wait. The
    // library is loaded by now, so this cannot queue a second wait.
    return edit_setup_team(view, pending.slot);
}

}  // namespace kx::client::team_editor
