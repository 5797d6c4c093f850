// What the shell keeps for the scheme editors' storage: the open option and
// weapon schemes' editors, the names typed for the copies, the scheme library once
// it is in memory, the one pending scheme operation and the storage notice;
// and the scheme editors' storage operations over it. The shell's members
// of the same names forward here.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/content/library_job.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/content/scheme_library.hpp"
#include "kx/client/source/inspection.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"

namespace kx::client::content {

// The scheme operation waiting for its job, with what it applies afterwards.
struct SchemeOperation {
    enum class Kind : std::uint8_t { None, LibraryLoad, CopyAwaitingLibrary, LibrarySave, LegacySave, LegacyLoad };
    Kind kind = Kind::None;
    std::string label;                     // the file the job answers
    std::optional<SchemeCopy> copy;        // waiting for the library, or the legacy copy saved
    std::optional<SchemeLibrary> library;  // the library being saved
    SchemeKind legacy_kind = SchemeKind::Options;
    std::string legacy_name;  // the legacy copy being loaded
};

// The saved copy chosen last: its name, kind and bytes.
struct SchemeSelection {
    std::string name;
    SchemeKind kind = SchemeKind::Options;
    std::vector<std::uint8_t> bytes;
};

// What a save was asked under, so that a later confirmation can prove that
// nothing changed meanwhile: the open game data (by identity), its folder,
// the revision of the game-data choice, the user storage folder, and the
// scheme editor shown.
struct SchemeSaveSource {
    const void* game_data = nullptr;
    std::optional<std::filesystem::path> game_folder;
    std::uint64_t data_revision = 0;
    std::optional<std::filesystem::path> storage_folder;
    std::optional<SchemeKind> shown;
};

// A recorded save of a user copy: the typed name and the draft of its kind.
struct SchemeSaveRequest {
    std::string name;
    std::vector<std::uint8_t> bytes;
    SchemeSaveSource source;
    SchemeKind kind = SchemeKind::Options;
    bool legacy = false;
};

struct SchemeStorage {
    std::optional<OptionEditor> options;  // the option scheme open in the editor
    // The weapon scheme open in the editor; its lists follow the option
    // editor's rule.
    std::optional<weapon_editor::WeaponEditor> weapons;
    std::string scheme_copy_name;          // the name typed for a saved copy, of either kind
    std::optional<SchemeLibrary> library;  // none until loaded or saved
    SchemeOperation pending;
    std::string notice;
    // One read of a supplied scheme may replace a draft with unapplied
    // edits; every read result clears it.
    bool replace_on_read = false;
    std::optional<SchemeSelection> selection;
    // A save waiting for the user to confirm Replace, and one parked until
    // the library is loaded.
    std::optional<SchemeSaveRequest> pending_replace;
    std::optional<SchemeSaveRequest> save_waiting_for_library;
    bool scheme_name_cue_played = false;  // the reserved-name cue waits to be armed again
};

// What the storage operations touch: the storage above and the library job
// host. The storage is a reference, so the operations take the view as const
// and write through it.
struct SchemeStorageView {
    SchemeStorage& schemes;
    LibraryHost host;
};

inline LibraryHost library_host(const SchemeStorageView& view) { return view.host; }

// The draft of the open scheme of a kind.
std::optional<std::vector<std::uint8_t>> open_scheme_bytes(const SchemeStorage& schemes, SchemeKind kind);
// The editor of a kind holds edits not yet applied.
bool scheme_draft_changed(const SchemeStorage& schemes, SchemeKind kind);
// The open scheme of a kind saved under the typed name into the scheme
// library (loading the library first when it is not in memory), or as a
// legacy user copy.
void start_scheme_save(const SchemeStorageView& view, SchemeKind kind, bool legacy);
void save_scheme_copy(const SchemeStorageView& view, SchemeCopy copy);
void start_scheme_library_load(const SchemeStorageView& view);
void start_legacy_user_load(const SchemeStorageView& view, SchemeKind kind, const std::string& name);
// The request still names the draft, name and sources of now.
bool still_matches(const SchemeSaveRequest& request, const SchemeStorage& schemes, const SchemeSaveSource& now);
// A save asked for: checked and recorded, then checked against the saved
// names (the library loaded first when it is not in memory yet). The
// refusal text otherwise; the notice says what waits.
[[nodiscard]] std::expected<void, std::string> request_scheme_copy_save(const SchemeStorageView& view,
                                                                        const SchemeSaveSource& now, SchemeKind kind,
                                                                        bool legacy);
// A name already saved asks for Replace (`pending_replace`); otherwise the save starts.
[[nodiscard]] std::expected<void, std::string> check_scheme_copy_save(const SchemeStorageView& view,
                                                                      const SchemeSaveSource& now,
                                                                      const SchemeSaveRequest& request);
[[nodiscard]] std::expected<void, std::string> confirm_scheme_copy_save(const SchemeStorageView& view,
                                                                        const SchemeSaveSource& now,
                                                                        const SchemeSaveRequest& request);
// A checked payload opened in its editor; false, with the notice, when refused.
bool open_scheme_payload(const SchemeStorageView& view, SchemeKind kind, std::span<const std::uint8_t> payload);
// A checked payload imported into the open editor of its kind as one
// undoable step, or opened as that editor; false, with the notice, when refused.
bool import_scheme_payload(const SchemeStorageView& view, SchemeKind kind, std::span<const std::uint8_t> payload);
// The saved copy of a kind and name left out of the library, which is saved
// as one job; the notice is left to the caller.
[[nodiscard]] std::expected<void, std::string> delete_user_scheme(const SchemeStorageView& view, SchemeKind kind,
                                                                  std::string_view name);
// A pending operation whose job ended without its result (failed or
// cancelled) dropped once the worker is idle; true when one was.
bool drop_stale_scheme_operation(SchemeStorage& schemes, bool worker_idle);
// A saved library copy reopened in its editor.
void open_scheme_copy(const SchemeStorageView& view, SchemeKind kind, const std::string& name);
// A read original scheme put into the editor of its kind as one undoable
// step (or as the new editor), never over unapplied edits unless the read
// was allowed to replace them, nor while that editor's back dialog is open.
// The notice says what happened.
void finish_option_read(SchemeStorage& schemes, bool back_dialog_open, std::span<const std::uint8_t> bytes);
void finish_weapon_read(SchemeStorage& schemes, bool back_dialog_open, const weapon_editor::WeaponEditor& document);
// A finished scheme job applied; false for a result of another job.
bool finish_scheme_storage(const SchemeStorageView& view, const source::Inspection& inspection);

}  // namespace kx::client::content
