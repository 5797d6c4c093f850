// What the shell keeps for the scheme editors' storage: the open option and
// weapon schemes' editors, the names typed for the copies, the scheme library once
// it is in memory, the one pending scheme operation and the storage notice;
// and the scheme editors' storage operations over it. The shell's members
// of the same names forward here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

struct SchemeStorage {
    std::optional<OptionEditor> options;  // the option scheme open in the editor
    // The weapon scheme open in the editor; its lists follow the option
    // editor's rule.
    std::optional<weapon_editor::WeaponEditor> weapons;
    std::string option_name;  // the names typed for a saved copy
    std::string weapon_name;
    std::optional<SchemeLibrary> library;  // none until loaded or saved
    SchemeOperation pending;
    std::string notice;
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
// A checked payload opened in its editor; false, with the notice, when refused.
bool open_scheme_payload(const SchemeStorageView& view, SchemeKind kind, std::span<const std::uint8_t> payload);
// A saved library copy reopened in its editor.
void open_scheme_copy(const SchemeStorageView& view, SchemeKind kind, const std::string& name);
// A finished scheme job applied; false for a result of another job.
bool finish_scheme_storage(const SchemeStorageView& view, const source::Inspection& inspection);

}  // namespace kx::client::content
