// The saved terrain and the named terrain library as library jobs: the load
// of "terrain-v1.kxterrain", the read of "terrain-library-v1.kxterrains"
// (preparing one of its terrains by name), the library write, and the apply
// step that adopts a prepared value only when it belongs to the returned
// bytes and the editor still waits for it.
#include "kx/client/terrain_work/terrain_storage.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kx/base/ascii.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_work/family/family_retention.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"

namespace kx::client::desktop {
namespace {

using terrain_editor::Library;
using terrain_editor::LibraryEntry;
using terrain_editor::TerrainSave;
using TerrainKind = TerrainOperationKind;

constexpr std::string_view kSavedLoadingText = "Loading saved terrain…";
constexpr std::string_view kLibraryLoadingText = "Loading the named terrain library…";

content::LibraryFile saved_terrain_file() {
    return {kSavedTerrainFile, kSavedTerrainBytes, content::LibraryHeader{terrain_editor::kTerrainRecordMagic, 3},
            kTerrainStorageUnavailableText};
}

content::LibraryFile terrain_library_file() {
    return {terrain_editor::kTerrainLibraryFile, terrain_editor::kTerrainLibraryMaxBytes,
            content::LibraryHeader{terrain_editor::kTerrainLibraryMagic, terrain_editor::kTerrainLibraryVersion},
            kTerrainStorageUnavailableText};
}

// A file shorter than 32 bytes gives an all-zero digest instead of reading before its start. For a
// 100-byte record, bytes 68 to 99 are copied. The same function runs on the prepared record and on
// the returned bytes, so the two results can be compared directly.
base::Sha256Digest last_32(std::span<const std::uint8_t> bytes) {
    base::Sha256Digest out{};
    if (bytes.size() >= out.size()) std::memcpy(out.data(), bytes.data() + bytes.size() - out.size(), out.size());
    return out;
}

// One record decoded completely for the editor, on the job thread.
std::expected<TerrainRestore, std::string> restore_of(std::span<const std::uint8_t> record) {
    auto document = TerrainSave::decode(record);
    if (!document) return std::unexpected(std::move(document.error()));
    // The preview is made from the landscape inside the decoded document, so this has to happen
    // before the document is moved into the result. A landscape that gives no picture fails the
    // whole restore.
    auto picture = preview::decode_preview(*document->landscape, std::nullopt, 0);
    if (!picture) return std::unexpected(picture.error().to_string());
    TerrainRestore restore;
    // The identity is read while the document is still intact; after the move below it would be
    // asked of an emptied object.
    restore.identity = document->identity();
    restore.document = std::move(*document);
    restore.preview = std::make_shared<const preview::ResourcePreview>(std::move(*picture));
    // Length and tail describe the bytes this value came from. finish_saved_terrain_load compares
    // both with the bytes the worker hands back.
    restore.record_length = record.size();
    restore.record_checksum = last_32(record);
    return restore;
}

// The two loads run their own job: the worker's load form, whose work fills the slot.
struct SavedTerrainLoad {
    TerrainEditor* editor;
    // The slot carries the prepared value from the worker to the finish step. This job owns it
    // until started copies the pointer into the pending operation, which then keeps it alive.
    std::shared_ptr<TerrainPreparation> slot = std::make_shared<TerrainPreparation>();
    TerrainRequestKey key;

    content::LibraryFile file() const { return saved_terrain_file(); }
    // Opens an editor request first and queues the load only if that succeeds. The key is kept in
    // the member because started has to put it into the pending operation.
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
        auto begun = editor->begin_generation();
        if (!begun) return std::unexpected(std::move(begun.error()));
        key = *begun;
        // The worker's lambda gets a weak pointer so it does not keep the slot alive by itself.
        // Once the pending operation is dropped, lock returns null and the late result is refused.
        std::weak_ptr<TerrainPreparation> cell = slot;
        return worker.load_content(
            std::move(store), std::string(kSavedTerrainFile),
            [cell](std::span<const std::uint8_t> bytes,
                   const source::JobContext&) -> std::expected<source::OwnedPayload, std::string> {
                auto restore = restore_of(bytes);
                if (!restore) return std::unexpected(std::move(restore.error()));
                const auto target = cell.lock();
                // Fails both when the slot is gone and when it does not accept the value, so the
                // worker never reports a success that left nothing to pick up.
                if (!target || !target->put(std::move(*restore)))
                    return std::unexpected(std::string("Saved terrain preparation is unavailable."));
                // The payload stays empty because the decoded terrain travels through the slot.
                return source::OwnedPayload{};
            });
    }
    // Relies on start having run, since it copies the key that start stored. Writing the pending
    // operation here is what later lets the finish step recognise this load.
    void started(const TerrainJobs& s) const {
        PendingTerrainOperation op;
        op.kind = TerrainKind::SavedLoad;
        op.request.key = key;
        op.slot = slot;
        s.terrain.pending = std::move(op);
        s.terrain.notice = std::string(kSavedLoadingText);
    }
};

// Reads the library file, with or without one terrain to open. Without a name it only refreshes
// the list, so it begins no editor request and leaves the key at its default.
struct NamedLibraryRead {
    TerrainEditor* editor;
    std::optional<std::string> name;
    std::shared_ptr<TerrainPreparation> slot = std::make_shared<TerrainPreparation>();
    TerrainRequestKey key;

    content::LibraryFile file() const { return terrain_library_file(); }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
        // Only a read that will replace the edited terrain needs a request key; a plain list read
        // must not disturb the editor's request state.
        if (name) {
            auto begun = editor->begin_generation();
            if (!begun) return std::unexpected(std::move(begun.error()));
            key = *begun;
        }
        std::weak_ptr<TerrainPreparation> cell = slot;
        return worker.load_content(
            std::move(store), std::string(terrain_editor::kTerrainLibraryFile),
            [cell, name = name](std::span<const std::uint8_t> bytes,
                                const source::JobContext&) -> std::expected<source::OwnedPayload, std::string> {
                // The whole library is decoded even when one terrain is wanted, so a library that
                // does not decode fails the read before any entry is looked up.
                auto library = Library::decode(bytes);
                if (!library) return std::unexpected(std::move(library.error()));
                ReadResult read;
                if (name) {
                    // The entry points into library->entries, so it must be used up before the
                    // library is moved into the result below.
                    const LibraryEntry* entry = terrain_editor::find_terrain_entry(library->entries, *name);
                    // A name that is no longer in the file fails the whole read, and the list is
                    // not handed over either.
                    if (!entry) return std::unexpected(std::string(kNamedTerrainGoneText));
                    auto restore = restore_of(*entry->record);
                    if (!restore) return std::unexpected(std::move(restore.error()));
                    read.terrain = std::move(*restore);
                }
                read.library = std::move(*library);
                // The digest covers the raw file, not the decoded entries, so
                // install_named_library can tell whether the returned bytes are the ones prepared
                // here.
                read.file_digest = base::Sha256::digest(bytes);
                const auto target = cell.lock();
                if (!target || !target->put(std::move(read)))
                    return std::unexpected(std::string("Terrain library preparation is unavailable."));
                return source::OwnedPayload{};
            });
    }
    void started(const TerrainJobs& s) const {
        PendingTerrainOperation op;
        op.kind = TerrainKind::NamedRead;
        // Tells finish_library_read whether the key means anything. When false, the key check is
        // skipped.
        op.terrain_requested = name.has_value();
        if (name) op.request.key = key;
        op.slot = slot;
        s.terrain.pending = std::move(op);
        s.terrain.notice = std::string(kLibraryLoadingText);
    }
};

// A write of the whole library: after a save (with the name and the
// terrain written) or a deletion (neither).
struct NamedLibraryWrite {
    // The complete library to be written, already changed. It becomes the panel's library only
    // when the save is reported, so a failed write leaves the list as it was.
    std::shared_ptr<const Library> library;
    // Empty for a deletion; finish_terrain_storage then clears the selected name instead of
    // setting it.
    std::string name;
    // The terrain written under the name. On success it becomes the editor's saved document; a
    // deletion leaves that one alone.
    std::optional<TerrainDocument> document;
    content::LibraryFile file() const { return terrain_library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return Library::encode(library->entries); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        auto decoded = Library::decode(bytes);  // every record once more before the write
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return {};
    }
    void started(const TerrainJobs& s) const {
        PendingTerrainOperation op;
        op.kind = TerrainKind::NamedWrite;
        // Library, name and document wait in the pending operation until the outcome is known.
        // This method is const, so the document is copied, not moved.
        op.library = library;
        op.written_name = name;
        op.document = document;
        s.terrain.pending = std::move(op);
        s.terrain.notice = "Saving the named terrain library…";
    }
};

}  // namespace

content::LibraryHost library_host(const TerrainJobs& jobs) {
    return content::LibraryHost{jobs.storage, jobs.source_worker, jobs.note_job_started};
}

void load_saved_terrain(const TerrainJobs& jobs) {
    // A busy worker is reported in the notice here, while read_named_terrains returns without a
    // word in the same case.
    if (!jobs.source_worker.idle()) {
        jobs.terrain.notice = std::string(kTerrainBusyText);
        return;
    }
    if (auto started = content::start_library_job(
            jobs, SavedTerrainLoad{&jobs.terrain.editor, std::make_shared<TerrainPreparation>(), {}});
        !started) {
        // start may have opened an editor request before the load was refused. Without clearing it
        // the editor would go on waiting for a result that cannot come.
        jobs.terrain.editor.clear_request();
        jobs.terrain.notice = std::move(started.error());
    }
}

void read_named_terrains(const TerrainJobs& jobs, std::optional<std::string> name) {
    // Also refuses while an operation is pending, because started overwrites the pending operation
    // and the earlier result would lose its slot and key.
    if (!jobs.source_worker.idle() || !jobs.terrain.pending.empty()) return;
    // Set before the start is tried, so it stays set even if the job is refused.
    jobs.terrain.named_library_requested = true;
    if (auto started = content::start_library_job(
            jobs, NamedLibraryRead{&jobs.terrain.editor, std::move(name), std::make_shared<TerrainPreparation>(), {}});
        !started) {
        jobs.terrain.editor.clear_request();
        jobs.terrain.notice = std::move(started.error());
    }
}

// Saves a terrain under a name, or deletes the name when no document is given. Both edit a copy of
// the loaded library and write the whole file; the panel's own library is untouched until
// finish_terrain_storage adopts the copy. An error means that no write was started.
std::expected<void, std::string> write_named_terrain(const TerrainJobs& jobs, std::string name,
                                                     std::optional<TerrainDocument> document) {
    // Holds name by reference, so each search with it must finish before name is moved into an
    // entry.
    const auto named = [&](const LibraryEntry& e) { return terrain_editor::same_terrain_name(e.name, name); };
    const std::shared_ptr<const Library>& read = jobs.terrain.named_library;
    // Stays empty on the deletion path, which is how the finish step tells a deletion from a save.
    std::string written;
    std::shared_ptr<Library> next;
    if (!document) {
        // Nothing can be chosen to delete from a library never read.
        if (!read) return std::unexpected(std::string(kSelectSavedTerrainText));
        // A copy, because the loaded library is shared as const and must stay valid if the write
        // fails.
        next = std::make_shared<Library>(*read);
        const auto gone = std::ranges::find_if(next->entries, named);
        if (gone == next->entries.end()) return std::unexpected(std::string(kSelectSavedTerrainText));
        next->entries.erase(gone);
    } else {
        if (!terrain_editor::valid_terrain_name(name)) return std::unexpected(std::string(kTerrainNameRuleText));
        // Writing over a library never read would lose the terrains stored in it.
        if (!read) return std::unexpected(std::string("Read the named terrain library before saving to it."));
        // Encoded before the library is copied or changed, so a terrain that cannot be encoded
        // ends the call with nothing to undo.
        auto record = TerrainSave::encode(*document);
        if (!record) return std::unexpected(std::move(record.error()));
        next = std::make_shared<Library>(*read);
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*record));
        // Taken before either branch below moves name away.
        written = name;
        // A name that is already present replaces its entry, so the count does not grow and a full
        // library can still be saved over. Only a new name meets the limit below: at the maximum
        // count it is refused, at one less it is added.
        if (const auto same = std::ranges::find_if(next->entries, named); same != next->entries.end()) {
            *same = {std::move(name), std::move(bytes)};  // the letter case given now is kept
        } else {
            if (next->entries.size() >= terrain_editor::kTerrainLibraryMaxEntries)
                return std::unexpected(std::string(kTerrainLibraryFullText));
            next->entries.push_back({std::move(name), std::move(bytes)});
        }
        // A new entry is appended at the end and a replaced one may change letter case, so the
        // order by name is restored before writing.
        std::ranges::stable_sort(next->entries, terrain_editor::terrain_name_less, &LibraryEntry::name);
    }
    return content::start_library_job(jobs,
                                      NamedLibraryWrite{std::move(next), std::move(written), std::move(document)});
}

std::expected<void, std::string> delete_named_terrain(const TerrainJobs& jobs, std::string_view name) {
    return write_named_terrain(jobs, std::string(name), std::nullopt);
}

// Commits the name typed in the panel. A valid name closes the field, and when the field was
// opened for saving it also leads to a write, an overwrite question or a notice.
void prepare_named_terrain_entry(const TerrainJobs& jobs) {
    TerrainPanel& panel = jobs.terrain;
    // Does nothing while the worker is busy, while an earlier name error still stands, or when the
    // field is not open. Nothing here clears name_error, so a rejected name has to be dealt with
    // before another attempt counts.
    if (!jobs.source_worker.idle() || panel.name_error || !panel.name_field_open) return;
    if (!terrain_editor::valid_terrain_name(panel.name_entry)) {
        jobs.request_frontend_cue(0);
        panel.name_error = "Use 1–32 letters or digits; spaces may follow the first character.";
        jobs.request_frontend_cue(15);
        return;
    }
    // The name is kept and the field closed before the save conditions are checked, so a refusal
    // below shows as a notice with the field already closed.
    panel.committed_name = panel.name_entry;
    panel.name_field_open = false;
    if (panel.name_saves) {
        // The order matters: there must be a current terrain before needs_update can be read, and
        // an outdated terrain is refused before the name is looked up.
        if (!jobs.terrain.editor.current) {
            jobs.terrain.notice = std::string(kNoTerrainText);
        } else if (jobs.terrain.editor.current->needs_update) {
            // The lookup needs a loaded library. Without one this branch is skipped and
            // write_named_terrain refuses the save with its own text.
            jobs.terrain.notice = "Update the edited terrain before saving.";
        } else if (jobs.terrain.named_library &&
                   terrain_editor::library_has_name(jobs.terrain.named_library->entries, panel.committed_name)) {
            // A taken name starts no write. The name and the current terrain are set aside in
            // pending_overwrite instead.
            panel.pending_overwrite.emplace(panel.committed_name, *jobs.terrain.editor.current);
        } else if (auto written = write_named_terrain(jobs, panel.committed_name, *jobs.terrain.editor.current);
                   !written) {
            jobs.terrain.notice = std::move(written.error());
        }
    }
    jobs.request_frontend_cue(0);
}

// Letter case is ignored for ASCII, so "Ridge" still counts as present when the list holds
// "RIDGE". An empty list makes every name missing.
bool named_terrain_missing(const std::vector<LibraryEntry>& entries, std::string_view name) {
    return std::ranges::none_of(entries,
                                [&](const LibraryEntry& e) { return base::equal_ignoring_ascii_case(e.name, name); });
}

// Has three outcomes: false when there is no saved file, true when the terrain was restored, and
// an error text otherwise. The caller must already have checked that the editor still waits for
// this load.
std::expected<bool, std::string> finish_saved_terrain_load(const std::optional<std::vector<std::uint8_t>>& bytes,
                                                           const std::shared_ptr<TerrainPreparation>& slot,
                                                           const TerrainJobs& jobs, const ui::Context& ctx) {
    if (!bytes) return false;
    // take removes the value from the slot, so one preparation can be adopted once at most.
    std::optional<TerrainPreparation::Value> prepared = slot ? slot->take() : std::nullopt;
    if (!prepared) return std::unexpected(std::string("Saved terrain preparation is unavailable."));
    // The slot type can also hold a library read, so the kind of value is checked before use.
    auto* restore = std::get_if<TerrainRestore>(&*prepared);
    if (!restore) return std::unexpected(std::string("Saved terrain was not prepared by its current worker request."));
    // Both length and last 32 bytes must agree. A 500-byte preparation is refused for 501 returned
    // bytes even if the tails are equal.
    if (restore->record_length != bytes->size() || restore->record_checksum != last_32(*bytes))
        return std::unexpected(std::string("Saved terrain completion does not match its prepared snapshot."));
    TerrainPanel& t = jobs.terrain;
    t.auto_import_requested = false;
    t.editor.restore_saved(std::move(restore->document));
    jobs.refresh_terrain_drafts();
    // Points into the preview owned by the prepared value, which lives until this function
    // returns. A missing preview or picture is passed on as null.
    const preview::Picture* picture =
        restore->preview && restore->preview->picture ? &*restore->preview->picture : nullptr;
    if (auto installed = install_terrain_preview(jobs, ctx, picture, restore->identity, kPreviewComplete); !installed)
        return std::unexpected(std::move(installed.error()));
    return true;
}

namespace {

void close_after_storage(const TerrainJobs& jobs) {
    // Clears the flag before going back, so one request to close leads to one step back, even if
    // go_back comes through here again.
    if (!std::exchange(jobs.terrain.close_after_storage, false)) return;
    jobs.go_back();
}

// Steps 2 to 6 of the library read; a refusal's text is returned.
std::expected<void, std::string> install_named_library(const TerrainJobs& jobs, const ui::Context& ctx,
                                                       const std::optional<std::vector<std::uint8_t>>& bytes,
                                                       const std::shared_ptr<TerrainPreparation>& slot) {
    TerrainPanel& t = jobs.terrain;
    Library library;  // a user without a library file yet gets an empty one to save names in
    // Without bytes the slot is not consulted, and the empty library above is installed as a
    // loaded one.
    if (bytes) {
        std::optional<TerrainPreparation::Value> prepared = slot ? slot->take() : std::nullopt;
        if (!prepared) return std::unexpected(std::string("Terrain library preparation is unavailable."));
        auto* read = std::get_if<ReadResult>(&*prepared);
        if (!read) return std::unexpected(std::string("The terrain library was not prepared by this request."));
        // Hashes the returned file again and compares it with the digest from the worker, so a
        // list is not installed for bytes it was not decoded from.
        if (read->file_digest != base::Sha256::digest(*bytes))
            return std::unexpected(std::string("Terrain library completion changed after preparation."));
        if (read->terrain) {
            const TerrainRestore& selected = *read->terrain;
            const auto* picture = selected.preview && selected.preview->picture ? &*selected.preview->picture : nullptr;
            if (!picture) return std::unexpected(std::string("The selected terrain has no image."));
            // The longer side decides. With a limit of 8192, a 9000 by 4000 picture is refused.
            // The check stands before restore_saved so that a refusal leaves the edited terrain in
            // place.
            if (std::max<std::uint64_t>(picture->width, picture->height) > texture_size_limit(ctx))
                return std::unexpected(
                    std::string("This display cannot show the selected terrain. Previous terrain retained."));
            t.editor.restore_saved(selected.document);
            if (auto installed = install_terrain_preview(jobs, ctx, picture, selected.identity, kPreviewComplete);
                !installed)
                return std::unexpected(std::move(installed.error()));
            t.auto_import_requested = false;
            jobs.refresh_terrain_drafts();
        }
        library = std::move(read->library);
    }
    // Reached only after the terrain, if one was asked for, has been installed; an earlier refusal
    // keeps the previous list.
    t.named_library = std::make_shared<const Library>(std::move(library));
    t.library_loaded = true;
    // Checked against the list just installed, so the selection cannot name an entry that has
    // disappeared from the file.
    if (t.selected_named_terrain && named_terrain_missing(t.named_library->entries, *t.selected_named_terrain))
        t.selected_named_terrain.reset();
    return {};
}

// A named library read: the result of a read that holds a request must
// still match the editor, else it is dropped.
void finish_library_read(const TerrainJobs& jobs, const ui::Context& ctx, const PendingTerrainOperation& op,
                         const std::optional<std::vector<std::uint8_t>>& bytes) {
    TerrainPanel& t = jobs.terrain;
    // With the editor closed the result is dropped without a notice.
    if (!jobs.terrain_editor_open()) return;
    if (op.terrain_requested) {
        // A newer or cancelled request no longer matches this key, and the late terrain must not
        // replace what the editor now holds. The list read along with it is dropped too.
        if (!t.editor.awaits(op.request.key)) return;
        t.editor.clear_request();
    }
    if (auto installed = install_named_library(jobs, ctx, bytes, op.slot); !installed) {
        t.editor.clear_request();
        t.notice = std::move(installed.error());
        return;
    }
    t.notice = "Named terrain library loaded. Apply selects a loaded landscape for Setup.";
}

void finish_saved_load(const TerrainJobs& jobs, const ui::Context& ctx, const PendingTerrainOperation& op,
                       const std::optional<std::vector<std::uint8_t>>& bytes) {
    TerrainPanel& t = jobs.terrain;
    if (!jobs.terrain_editor_open() || !t.editor.awaits(op.request.key)) return;
    // The request is answered at this point whatever the restore gives, so the editor stops
    // waiting on failure as well.
    t.editor.clear_request();
    auto restored = finish_saved_terrain_load(bytes, op.slot, jobs, ctx);
    if (!restored)
        t.notice = std::move(restored.error());
    else
        t.notice = *restored ? "Saved terrain restored to the editor. Apply to use it in Setup."
                             : "No saved user terrain yet. Choose an original landscape or generate one.";
}

}  // namespace

// Routes a finished worker result by file name and pending kind. True means the result was used up
// here; false leaves it to the caller with the pending operation unchanged.
bool finish_terrain_storage(const TerrainJobs& jobs, const ui::Context& ctx, const source::Inspection& inspection) {
    TerrainPanel& t = jobs.terrain;
    const bool saved = std::holds_alternative<source::inspection::ContentSaved>(inspection);
    const auto* loaded = std::get_if<source::inspection::StoredContent>(&inspection);
    if (!saved && !loaded) return false;
    const std::string& file = saved ? std::get<source::inspection::ContentSaved>(inspection).file : loaded->file;
    // Copied out because the branches below reset the pending operation before they finish.
    const TerrainKind kind = t.pending.kind;
    if (file == kSavedTerrainFile) {
        if (saved && kind == TerrainKind::Saving) {
            // The pending operation is emptied before anything else runs, so the panel no longer
            // counts as busy when close_after_storage goes back.
            PendingTerrainOperation op = std::exchange(t.pending, {});
            t.editor.saved = std::move(op.document);
            t.notice = "Terrain saved. It can be restored after restarting.";
            close_after_storage(jobs);
            return true;
        }
        if (loaded && kind == TerrainKind::SavedLoad) {
            const PendingTerrainOperation op = std::exchange(t.pending, {});
            finish_saved_load(jobs, ctx, op, loaded->bytes);
            return true;
        }
        return false;
    }
    if (file == terrain_editor::kTerrainFamilyFile) {
        if (saved && kind == TerrainKind::FamilySave) {
            t.pending = {};  // a kept family says nothing
            return true;
        }
        if (!loaded || kind != TerrainKind::FamilyRestore) return false;
        const PendingTerrainOperation op = std::exchange(t.pending, {});
        auto installed =
            install_retained_family({op.family_folder, loaded->bytes, op.slot, ctx, t.family_changed, t.family});
        // A family that was restored ends here. Both other outcomes, nothing installed and an
        // error, go on to import the start terrains; only the error also sets the notice and the
        // refused flag.
        if (installed && *installed) {
            t.notice = std::string(kFamilyRestoredText);
            return true;
        }
        if (!installed) {
            t.notice = std::move(installed.error());
            t.family_retention_refused = true;
        }
        import_start_terrain_library(jobs);
        return true;
    }
    if (file != terrain_editor::kTerrainLibraryFile) return false;
    // A library file result without a library operation pending is not taken, and the pending
    // operation stays.
    if (kind != TerrainKind::NamedRead && kind != TerrainKind::NamedWrite) return false;
    PendingTerrainOperation op = std::exchange(t.pending, {});
    if (saved && kind == TerrainKind::NamedWrite) {
        // The copy that was written now becomes the panel's library, so list and file agree
        // without reading the file again.
        t.named_library = std::move(op.library);
        if (op.written_name.empty())
            t.selected_named_terrain.reset();
        else
            t.selected_named_terrain = std::move(op.written_name);
        if (op.document) t.editor.saved = std::move(op.document);
        t.notice = "Named terrain library saved.";
        close_after_storage(jobs);
        return true;
    }
    if (loaded && kind == TerrainKind::NamedRead) {
        finish_library_read(jobs, ctx, op, loaded->bytes);
        return true;
    }
    // Reached when the result and the operation disagree, such as a save reported while a read was
    // pending. The operation has already been dropped, so the editor's request is cleared with it.
    t.editor.clear_request();
    t.notice = "Terrain library completion has the wrong operation.";
    return true;
}

// Ends the pending storage operation after a worker failure. True means the failure was handled
// here; other kinds, such as Saving, return false and stay pending.
bool fail_terrain_storage(const TerrainJobs& jobs, const std::string& message) {
    TerrainPanel& t = jobs.terrain;
    // The failure message is not shown in this case; the start terrains are imported instead.
    if (t.pending.kind == TerrainKind::FamilyRestore) {
        t.pending = {};  // the start terrains stand in for a family that did not come back
        import_start_terrain_library(jobs);
        return true;
    }
    // The family itself is not touched, only its saving is given up, and the notice joins the
    // failure text with the suffix.
    if (t.pending.kind == TerrainKind::FamilySave) {
        t.pending = {};
        t.notice = message + std::string(kFamilyKeptForRunSuffix);
        t.family_retention_refused = true;
        return true;
    }
    if (t.pending.kind != TerrainKind::SavedLoad && t.pending.kind != TerrainKind::NamedRead &&
        t.pending.kind != TerrainKind::NamedWrite)
        return false;
    t.pending = {};  // a value left in the slot goes with it
    t.editor.clear_request();
    t.notice = message;
    return true;
}

}  // namespace kx::client::desktop
