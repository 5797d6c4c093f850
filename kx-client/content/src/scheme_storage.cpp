// The scheme editors' storage operations: a copy saved into the
// library file or as a legacy user copy, the library loaded, a legacy copy
// loaded, and the finished jobs applied. Every operation runs through the
// library job pattern; the in-memory library changes only when a load or a
// save result is applied.
#include "kx/client/content/scheme_storage.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include "kx/client/content/library_job.hpp"
#include "kx/client/content/library_result.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::content {
namespace {

using Kind = SchemeOperation::Kind;

constexpr std::string_view kNoScheme = "Load a scheme before saving";

LibraryFile library_file() {
    return {kSchemeLibraryFile, kSchemeLibraryBytes, LibraryHeader{kSchemeLibraryMagic, kSchemeLibraryVersion},
            kStorageUnavailableText};
}

// Runs the full decode and keeps only the outcome. Loads and saves of the library share it, so a
// file is held to the same rules in both directions.
std::expected<void, std::string> verify_library(std::span<const std::uint8_t> bytes) {
    auto decoded = SchemeLibrary::decode(bytes);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return {};
}

// The scheme library's load, optionally carrying a copy to save once loaded.
struct LibraryLoad {
    std::optional<SchemeCopy> waiting;
    LibraryFile file() const { return library_file(); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_library(bytes); }
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        // The kind has to be chosen before the waiting copy is moved out below. It is what
        // separates a plain load from one that goes on to save a copy.
        op.kind = waiting ? Kind::CopyAwaitingLibrary : Kind::LibraryLoad;
        op.label = std::string(kSchemeLibraryFile);
        op.copy = std::move(waiting);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Loading saved user schemes…";
    }
};

// Carries the whole new library, not just the changed copy, as the file is written complete each
// time.
struct LibrarySave {
    SchemeLibrary library;
    LibraryFile file() const { return library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return SchemeLibrary::encode(library); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_library(bytes); }
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        op.kind = Kind::LibrarySave;
        op.label = std::string(kSchemeLibraryFile);
        // The new library is parked in the pending operation and replaces the one in memory only
        // when the save's result arrives. A failed save therefore leaves the old library in use.
        op.library = std::move(library);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Saving the scheme library atomically; previous file remains until commit…";
    }
};

// A legacy user copy's file, named after the checked name only.
struct LegacyFile {
    std::string name;
    SchemeKind kind = SchemeKind::Options;
    LibraryFile file() const { return {name, kSchemePayloadBytes, std::nullopt, kStorageUnavailableText}; }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return validate(kind, bytes); }
};

// Opens its own store because the bytes are a bare scheme with no library header. It repeats the
// folder and game data checks that open_library_store makes, then lets legacy_store check the copy
// itself.
struct LegacySave : LegacyFile {
    SchemeCopy copy;
    std::expected<std::shared_ptr<desktop::ContentStore>, std::string> open_store(const SchemeStorageView& view) const {
        auto folder = view.host.storage.folder(kStorageUnavailableText);
        if (!folder) return std::unexpected(std::move(folder.error()));
        const auto roots = view.host.storage.original_roots();
        if (auto outside = desktop::check_outside_game_data(*folder, roots); !outside)
            return std::unexpected(std::move(outside.error().text));
        auto store = SchemeLibrary::legacy_store(*folder, roots, copy);
        if (!store) return std::unexpected(std::move(store.error()));
        return std::make_shared<profile_store::ContentStore>(std::move(*store));
    }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return copy.payload; }
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        op.kind = Kind::LegacySave;
        // The label is the file name, and finish_scheme_storage compares it with the file named in
        // the result to recognise its own job.
        op.label = name;
        op.copy = std::move(copy);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Saving user copy atomically; previous file remains until commit…";
    }
};

struct LegacyLoad : LegacyFile {
    std::string copy_name;
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        op.kind = Kind::LegacyLoad;
        op.label = name;
        op.legacy_kind = kind;
        // The name as typed is kept beside the file name in the label, which has the extension
        // added.
        op.legacy_name = std::move(copy_name);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Loading legacy user copy…";
    }
};

}  // namespace

// Returns a copy of the current draft, including changes not yet applied, so what gets saved is
// what the editor shows. Nothing is returned when no editor of that kind is open.
std::optional<std::vector<std::uint8_t>> open_scheme_bytes(const SchemeStorage& schemes, SchemeKind kind) {
    if (kind == SchemeKind::Options) {
        if (!schemes.options) return std::nullopt;
        return schemes.options->draft();
    }
    if (!schemes.weapons) return std::nullopt;
    const weapon_editor::WeaponDraft& draft = schemes.weapons->draft();
    return std::vector<std::uint8_t>(draft.begin(), draft.end());
}

// An editor that isn't open has no changes to lose and counts as unchanged.
bool scheme_draft_changed(const SchemeStorage& schemes, SchemeKind kind) {
    if (kind == SchemeKind::Options) return schemes.options && schemes.options->draft() != schemes.options->saved();
    return schemes.weapons && schemes.weapons->changed();
}

// Reports only through the notice; callers that need to know whether a job began look at whether
// the worker is still idle. Three routes lead on: a legacy file, a direct library save, or a
// library load that carries the copy along until the names already stored are known.
void start_scheme_save(const SchemeStorageView& view, SchemeKind kind, bool legacy) {
    auto bytes = open_scheme_bytes(view.schemes, kind);
    if (!bytes) {
        view.schemes.notice = std::string(kNoScheme);
        return;
    }
    auto copy = SchemeCopy::make(view.schemes.scheme_copy_name, kind, std::move(*bytes));
    if (!copy) {
        view.schemes.notice = std::move(copy.error());
        return;
    }
    std::expected<void, std::string> started;
    if (legacy) {
        // The file name is built while the copy still holds its name, as the copy is moved into
        // the steps afterwards.
        auto file = legacy_file_name(copy->name, kind);
        if (!file) {
            view.schemes.notice = std::move(file.error());
            return;
        }
        LegacySave steps;
        steps.name = std::move(*file);
        steps.kind = kind;
        steps.copy = std::move(*copy);
        started = start_library_job(view, std::move(steps));
    } else if (view.schemes.library) {
        // This route returns at once because save_scheme_copy sets its own notice on failure.
        save_scheme_copy(view, std::move(*copy));
        return;
    } else {
        started = start_library_job(view, LibraryLoad{std::move(*copy)});
    }
    if (!started) view.schemes.notice = std::move(started.error());
}

void save_scheme_copy(const SchemeStorageView& view, SchemeCopy copy) {
    // Starts from an empty library if none is loaded. The library in memory is not touched here;
    // the enlarged one travels with the save job.
    auto next = SchemeLibrary::put(view.schemes.library.value_or(SchemeLibrary{}), std::move(copy));
    if (!next) {
        view.schemes.notice = std::move(next.error());
        return;
    }
    if (auto started = start_library_job(view, LibrarySave{std::move(*next)}); !started)
        view.schemes.notice = std::move(started.error());
}

void start_scheme_library_load(const SchemeStorageView& view) {
    if (auto started = start_library_job(view, LibraryLoad{}); !started)
        view.schemes.notice = std::move(started.error());
}

// The name goes through the same check as a save before it becomes a file name, so a name that
// could not have been saved is refused without starting a job.
void start_legacy_user_load(const SchemeStorageView& view, SchemeKind kind, const std::string& name) {
    auto file = legacy_file_name(name, kind);
    if (!file) {
        view.schemes.notice = std::move(file.error());
        return;
    }
    LegacyLoad steps;
    steps.name = std::move(*file);
    steps.kind = kind;
    steps.copy_name = name;
    if (auto started = start_library_job(view, std::move(steps)); !started)
        view.schemes.notice = std::move(started.error());
}

// Deletion is a save of the library without one copy, and the library in memory keeps that copy
// until the save is finished.
std::expected<void, std::string> delete_user_scheme(const SchemeStorageView& view, SchemeKind kind,
                                                    std::string_view name) {
    if (!view.host.worker.idle() || !view.schemes.library)
        return std::unexpected(std::string("Wait for the saved scheme library."));
    const SchemeCopy* gone = view.schemes.library->find(kind, name);
    if (gone == nullptr)
        return std::unexpected(std::string("The saved scheme no longer exists. The library is unchanged."));
    SchemeLibrary next;
    for (const SchemeCopy& copy : view.schemes.library->copies) {
        // The copy is skipped by address, which works because find returned a pointer into this
        // same list and the list isn't changed during the loop. The others are put back in their
        // old order.
        if (&copy == gone) continue;
        auto put = SchemeLibrary::put(next, copy);
        if (!put) return std::unexpected(std::move(put.error()));
        next = std::move(*put);
    }
    // Starting the job writes the text for saving into the notice, so the earlier notice is kept
    // and set again once the job has started.
    const std::string notice = view.schemes.notice;
    if (auto started = start_library_job(view, LibrarySave{std::move(next)}); !started) return started;
    view.schemes.notice = notice;
    return {};
}

// A request is good only for the moment it was made: same game data, folders and data revision,
// the same kind on show, and the same draft bytes and name. One changed byte in the draft is
// enough to refuse it, so a confirmation can't store something the user did not confirm.
bool still_matches(const SchemeSaveRequest& request, const SchemeStorage& schemes, const SchemeSaveSource& now) {
    const SchemeSaveSource& then = request.source;
    if (then.game_data != now.game_data || then.game_folder != now.game_folder ||
        then.data_revision != now.data_revision || then.storage_folder != now.storage_folder)
        return false;
    if (now.shown != request.kind) return false;
    const auto draft = open_scheme_bytes(schemes, request.kind);
    return draft && *draft == request.bytes && schemes.scheme_copy_name == request.name;
}

// The first step of a save, before any check for an existing name. It takes a snapshot of the
// name, draft and source so that later steps can tell whether anything moved on in between.
std::expected<void, std::string> request_scheme_copy_save(const SchemeStorageView& view, const SchemeSaveSource& now,
                                                          SchemeKind kind, bool legacy) {
    if (!view.host.worker.idle()) return std::unexpected(std::string("Wait for the current scheme operation."));
    auto draft = open_scheme_bytes(view.schemes, kind);
    if (!draft) return std::unexpected(std::string("Load a scheme before saving."));
    if (auto copy = SchemeCopy::make(view.schemes.scheme_copy_name, kind, *draft); !copy)
        return std::unexpected(std::move(copy.error()));
    SchemeSaveRequest request{view.schemes.scheme_copy_name, std::move(*draft), now, kind, legacy};
    // A legacy save looks for its file on disk and needs no library. A library save can only test
    // the name once the library is loaded, so without one the load is started first.
    if (legacy || view.schemes.library) return check_scheme_copy_save(view, now, request);
    start_scheme_library_load(view);
    // The worker was idle on entry, so if it is idle still, the load did not start and the notice
    // holds the reason.
    if (view.host.worker.idle()) return std::unexpected(view.schemes.notice);
    // The request is stored only after the load has started, so a failed start leaves no waiting
    // save behind.
    view.schemes.save_waiting_for_library = std::move(request);
    view.schemes.notice = "Checking saved scheme names before saving…";
    return {};
}

namespace {

// Whether the legacy copy's file is there, without following a link; the
// system's text for any error but a missing file.
std::expected<bool, std::string> legacy_file_exists(const std::filesystem::path& path) {
    struct stat st {};
    // The link itself counts as the file, so a link whose target is gone is still reported as
    // existing and leads to the question about replacing.
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    return std::unexpected(std::string(std::strerror(errno)));
}

// Success here means the question was put, not that something was saved. The request is kept whole
// so that confirm_scheme_copy_save can compare it with the state at the time of the answer.
std::expected<void, std::string> ask_to_replace(const SchemeStorageView& view, const SchemeSaveRequest& request) {
    view.schemes.pending_replace = request;
    view.schemes.notice = "An existing user scheme has that name. Confirm Replace or keep it.";
    return {};
}

}  // namespace

// Decides between asking and saving. A name already in use, as a file on disk for a legacy copy or
// as an entry in the loaded library otherwise, leads to the question; a free name goes straight to
// the confirm step.
std::expected<void, std::string> check_scheme_copy_save(const SchemeStorageView& view, const SchemeSaveSource& now,
                                                        const SchemeSaveRequest& request) {
    if (!still_matches(request, view.schemes, now))
        return std::unexpected(std::string("Scheme, name or source changed. Save again to confirm the current draft."));
    if (request.legacy) {
        if (auto copy = SchemeCopy::make(request.name, request.kind, request.bytes); !copy)
            return std::unexpected(std::move(copy.error()));
        auto folder = view.host.storage.folder(kStorageUnavailableText);
        if (!folder) return std::unexpected(std::move(folder.error()));
        auto file = legacy_file_name(request.name, request.kind);
        if (!file) return std::unexpected(std::move(file.error()));
        auto exists = legacy_file_exists(*folder / *file);
        if (!exists) return std::unexpected(std::move(exists.error()));
        // An error in looking for the file has already returned above, so an unreadable folder is
        // never taken for a free name.
        if (*exists) return ask_to_replace(view, request);
        return confirm_scheme_copy_save(view, now, request);
    }
    if (view.schemes.library && view.schemes.library->find(request.kind, request.name) != nullptr)
        return ask_to_replace(view, request);
    return confirm_scheme_copy_save(view, now, request);
}

std::expected<void, std::string> confirm_scheme_copy_save(const SchemeStorageView& view, const SchemeSaveSource& now,
                                                          const SchemeSaveRequest& request) {
    // Tested again because time may have passed while the question was open. start_scheme_save
    // reads the live draft and name rather than the request, so the two must be equal at this
    // point.
    if (!still_matches(request, view.schemes, now))
        return std::unexpected(std::string("Scheme, name or source changed. Previous user scheme retained."));
    start_scheme_save(view, request.kind, request.legacy);
    // start_scheme_save returns nothing, so an idle worker is the sign that no job began, and the
    // notice says why.
    if (view.host.worker.idle()) return std::unexpected(view.schemes.notice);
    return {};
}

// An open editor takes the payload as an undoable change; without one, a new editor is opened on
// it. Returns false with the reason in the notice if the bytes are refused, and the draft is then
// unchanged.
bool import_scheme_payload(const SchemeStorageView& view, SchemeKind kind, std::span<const std::uint8_t> payload) {
    std::expected<void, std::string> imported;
    if (kind == SchemeKind::Options && view.schemes.options)
        imported = view.schemes.options->import_document(payload);
    else if (kind == SchemeKind::Weapons && view.schemes.weapons)
        imported = view.schemes.weapons->import_document(payload);
    else
        return open_scheme_payload(view, kind, payload);
    if (!imported) view.schemes.notice = std::move(imported.error());
    return imported.has_value();
}

// Replaces the editor instead of importing into it, so the previous draft and its undo history are
// gone after success. The new editor is built completely before the old one is overwritten, so
// refused bytes leave the old one in place.
bool open_scheme_payload(const SchemeStorageView& view, SchemeKind kind, std::span<const std::uint8_t> payload) {
    if (kind == SchemeKind::Options) {
        auto editor = OptionEditor::from_bytes(payload);
        if (!editor) {
            view.schemes.notice = std::move(editor.error());
            return false;
        }
        view.schemes.options = std::move(*editor);
        return true;
    }
    if (auto ok = validate(kind, payload); !ok) {
        view.schemes.notice = std::move(ok.error());
        return false;
    }
    auto editor = weapon_editor::WeaponEditor::from_bytes(payload);
    if (!editor) {
        view.schemes.notice = std::move(editor.error());
        return false;
    }
    view.schemes.weapons = std::move(*editor);
    return true;
}

void open_scheme_copy(const SchemeStorageView& view, SchemeKind kind, const std::string& name) {
    // The pointer stays valid through the rest of the function, because opening a payload changes
    // the editors and not the library.
    const SchemeCopy* copy = view.schemes.library ? view.schemes.library->find(kind, name) : nullptr;
    if (copy == nullptr) {
        view.schemes.notice = "The saved scheme no longer exists. The library is unchanged.";
        return;
    }
    (view.schemes.scheme_copy_name) = copy->name;
    if (open_scheme_payload(view, kind, copy->payload))
        view.schemes.notice = fmt::format("User copy {} opened.", copy->name);
}

// Refuses to load over unapplied changes unless replacement was allowed beforehand, and refuses in
// any case while the back dialog is open.
void finish_option_read(SchemeStorage& schemes, bool back_dialog_open, std::span<const std::uint8_t> bytes) {
    // The permission is used up by this read whatever the outcome, so it can't carry over and let
    // a later read replace a draft unasked.
    const bool may_replace = std::exchange(schemes.replace_on_read, false);
    if (back_dialog_open || (scheme_draft_changed(schemes, SchemeKind::Options) && !may_replace)) {
        schemes.notice = "Unapplied option changes retained. Finish editing before loading another scheme.";
        return;
    }
    auto editor = OptionEditor::from_bytes(bytes);
    if (!editor) {
        schemes.notice = std::move(editor.error());
        return;
    }
    if (!schemes.options) {
        // With no editor open the parsed one is taken as it is; otherwise the raw bytes are
        // imported, so the earlier draft can be brought back with undo.
        schemes.options = std::move(*editor);
    } else if (auto imported = schemes.options->import_document(bytes); !imported) {
        schemes.notice = std::move(imported.error());
        return;
    }
    schemes.notice = "Option scheme loaded losslessly as an undoable preset.";
}

// Follows finish_option_read, but the document arrives already parsed. An open editor imports its
// saved bytes, while with none open the document is copied in whole.
void finish_weapon_read(SchemeStorage& schemes, bool back_dialog_open, const weapon_editor::WeaponEditor& document) {
    const bool may_replace = std::exchange(schemes.replace_on_read, false);
    if (back_dialog_open || (scheme_draft_changed(schemes, SchemeKind::Weapons) && !may_replace)) {
        schemes.notice = "Unapplied weapon changes retained. Load the other scheme again after finishing these edits.";
        return;
    }
    if (!schemes.weapons) {
        schemes.weapons = document;
    } else if (auto imported = schemes.weapons->import_document(document.saved()); !imported) {
        schemes.notice = std::move(imported.error());
        return;
    }
    schemes.notice = "Weapon scheme loaded as an undoable complete preset.";
}

// Returns true once the result has been dealt with, even if it turned out to be an error, and
// false if it belongs to someone else. In that second case the pending operation is left as it
// was.
bool finish_scheme_storage(const SchemeStorageView& view, const source::Inspection& inspection) {
    SchemeOperation& op = view.schemes.pending;
    if (op.kind == Kind::None) return false;
    auto result = library_result(inspection, op.label);
    if (!result) return false;
    const bool load =
        op.kind == Kind::LibraryLoad || op.kind == Kind::CopyAwaitingLibrary || op.kind == Kind::LegacyLoad;
    // A load needs a result that is not a save, and a save needs one that is. For a library load,
    // load is true, so a saved result of true has the same value and is refused. Past this line
    // the load cases can rely on a pointer to the bytes.
    if (result->saved == load) return false;  // a result of the other kind
    // Pending is emptied before the result is applied, because the waiting copy below may start a
    // new job that fills it again. Clearing it afterwards would wipe out that new operation.
    SchemeOperation finished = std::exchange(op, SchemeOperation{});

    switch (finished.kind) {
        case Kind::LibraryLoad:
        case Kind::CopyAwaitingLibrary: {
            SchemeLibrary loaded;
            // The bytes are optional inside the pointer: an empty optional means there was no
            // file. That is a normal first start and gives an empty library rather than an error.
            if (*result->bytes) {
                auto decoded = SchemeLibrary::decode(**result->bytes);
                if (!decoded) {
                    // Leaving here skips the assignment below, so the library in memory stays as
                    // it was, and a waiting copy is not saved over a file that could not be read.
                    view.schemes.notice = std::move(decoded.error());
                    return true;
                }
                loaded = std::move(*decoded);
                view.schemes.notice = "Saved schemes restored. Choose a preset explicitly; Setup is unchanged.";
            } else {
                view.schemes.notice = "No saved user scheme library yet.";
            }
            view.schemes.library = std::move(loaded);
            // The library must be in place first, as save_scheme_copy adds the waiting copy to
            // whatever is loaded. Its notice then replaces the one set above.
            if (finished.copy) save_scheme_copy(view, std::move(*finished.copy));
            return true;
        }
        case Kind::LibrarySave:
            // The library that travelled with the operation is taken over now that the file has
            // been written, so memory and disk agree without another load.
            view.schemes.library = std::move(finished.library);
            view.schemes.notice = "Complete user schemes saved for restart. Match selection is unchanged until Apply.";
            return true;
        case Kind::LegacySave:
            view.schemes.notice =
                fmt::format("Exact legacy bytes exported to user storage as {}; original untouched.", finished.label);
            return true;
        case Kind::LegacyLoad:
            if (!*result->bytes) {
                view.schemes.notice = "No legacy user copy with that name. Previous draft retained.";
                return true;
            }
            // The success text is set only if the import worked; otherwise the notice already
            // holds the reason it was refused.
            if (import_scheme_payload(view, finished.legacy_kind, **result->bytes))
                view.schemes.notice = "Legacy user copy loaded; explicit Apply selects it only from Setup.";
            return true;
        case Kind::None: break;
    }
    return false;
}

// The failure is shown; the operation stays pending until a scheme page
// drops it.
bool fail_library_job(SchemeStorage& schemes, const std::string& message) {
    if (schemes.pending.kind == SchemeOperation::Kind::None) return false;
    // The permission to replace ends with the failed job, so it can't apply to an unrelated read
    // later.
    schemes.replace_on_read = false;
    schemes.notice = message;
    return true;
}

// Acts only when the worker is idle but an operation is still pending. A finished result must be
// applied first: once pending is cleared, finish_scheme_storage no longer recognises it.
bool drop_stale_scheme_operation(SchemeStorage& schemes, bool worker_idle) {
    if (schemes.pending.kind == SchemeOperation::Kind::None || !worker_idle) return false;
    schemes.pending = SchemeOperation{};
    // The text is added to the notice instead of replacing it, so the reason a failed job gave
    // stays readable.
    schemes.notice += " Previous complete draft and selection retained.";
    return true;
}

}  // namespace kx::client::content
