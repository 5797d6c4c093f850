// The saved terrain and the named terrain library as library jobs: the load
// of "terrain-v1.kxterrain", the read of "terrain-library-v1.kxterrains"
// (preparing one of its terrains by name), the library write, and the apply
// step that adopts a prepared value only when it belongs to the returned
// bytes and the editor still waits for it.
#include "kx/client/terrain_work/terrain_storage.hpp"

#include <algorithm>
#include <cstring>

#include "kx/client/content/library_job.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"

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

base::Sha256Digest last_32(std::span<const std::uint8_t> bytes) {
    base::Sha256Digest out{};
    if (bytes.size() >= out.size()) std::memcpy(out.data(), bytes.data() + bytes.size() - out.size(), out.size());
    return out;
}

// One record decoded completely for the editor, on the job thread.
std::expected<TerrainRestore, std::string> restore_of(std::span<const std::uint8_t> record) {
    auto document = TerrainSave::decode(record);
    if (!document) return std::unexpected(std::move(document.error()));
    auto picture = preview::decode_preview(*document->landscape, std::nullopt, 0);
    if (!picture) return std::unexpected(picture.error().to_string());
    TerrainRestore restore;
    restore.identity = document->identity();
    restore.document = std::move(*document);
    restore.preview = std::make_shared<const preview::ResourcePreview>(std::move(*picture));
    restore.record_length = record.size();
    restore.record_checksum = last_32(record);
    return restore;
}

// The two loads run their own job: the worker's load form, whose work fills the slot.
struct SavedTerrainLoad {
    TerrainEditor* editor;
    std::shared_ptr<TerrainPreparation> slot = std::make_shared<TerrainPreparation>();
    TerrainRequestKey key;

    content::LibraryFile file() const { return saved_terrain_file(); }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
        auto begun = editor->begin_generation();
        if (!begun) return std::unexpected(std::move(begun.error()));
        key = *begun;
        std::weak_ptr<TerrainPreparation> cell = slot;
        return worker.load_content(
            std::move(store), std::string(kSavedTerrainFile),
            [cell](std::span<const std::uint8_t> bytes,
                   const source::JobContext&) -> std::expected<source::OwnedPayload, std::string> {
                auto restore = restore_of(bytes);
                if (!restore) return std::unexpected(std::move(restore.error()));
                const auto target = cell.lock();
                if (!target) return std::unexpected(std::string("Saved terrain preparation is unavailable."));
                target->put(std::move(*restore));
                return source::OwnedPayload{};
            });
    }
    void started(const TerrainJobs& s) const {
        TerrainOperation op;
        op.kind = TerrainKind::SavedLoad;
        op.request.key = key;
        op.slot = slot;
        s.terrain.operation = std::move(op);
        s.terrain.status = std::string(kSavedLoadingText);
    }
};

struct NamedLibraryRead {
    TerrainEditor* editor;
    std::optional<std::string> name;
    std::shared_ptr<TerrainPreparation> slot = std::make_shared<TerrainPreparation>();
    TerrainRequestKey key;

    content::LibraryFile file() const { return terrain_library_file(); }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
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
                auto library = Library::decode(bytes);
                if (!library) return std::unexpected(std::move(library.error()));
                ReadResult read;
                if (name) {
                    const LibraryEntry* entry = terrain_editor::find_terrain_entry(library->entries, *name);
                    if (!entry) return std::unexpected(std::string(kNamedTerrainGoneText));
                    auto restore = restore_of(*entry->record);
                    if (!restore) return std::unexpected(std::move(restore.error()));
                    read.terrain = std::move(*restore);
                }
                read.library = std::move(*library);
                read.file_digest = base::Sha256::digest(bytes);
                const auto target = cell.lock();
                if (!target) return std::unexpected(std::string("Terrain library preparation is unavailable."));
                target->put(std::move(read));
                return source::OwnedPayload{};
            });
    }
    void started(const TerrainJobs& s) const {
        TerrainOperation op;
        op.kind = TerrainKind::NamedRead;
        op.terrain_requested = name.has_value();
        if (name) op.request.key = key;
        op.slot = slot;
        s.terrain.operation = std::move(op);
        s.terrain.status = std::string(kLibraryLoadingText);
    }
};

struct NamedLibraryWrite {
    std::shared_ptr<const Library> library;
    content::LibraryFile file() const { return terrain_library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return Library::encode(library->entries); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        auto decoded = Library::decode(bytes);  // every record once more before the write
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return {};
    }
    void started(const TerrainJobs& s) const {
        TerrainOperation op;
        op.kind = TerrainKind::NamedWrite;
        op.library = library;
        s.terrain.operation = std::move(op);
        s.terrain.status = "Saving the named terrain library…";
    }
};

// A prepared terrain answers only the request its starter recorded, at that revision.
bool adopt_restore(TerrainEditor& editor, const TerrainRequestKey& key, TerrainRestore restore, bool saved) {
    if (!editor.awaits(key)) return false;
    editor.clear_request();
    if (saved)
        editor.restore_saved(std::move(restore.document));
    else
        editor.select(std::move(restore.document));
    return true;
}

}  // namespace

content::LibraryHost library_host(const TerrainJobs& jobs) {
    return content::LibraryHost{jobs.storage, jobs.source_worker, jobs.note_job_started};
}

void load_saved_terrain(const TerrainJobs& jobs) {
    if (!jobs.source_worker.idle()) {
        jobs.terrain.status = std::string(kTerrainBusyText);
        return;
    }
    if (auto started = content::start_library_job(
            jobs, SavedTerrainLoad{&jobs.terrain.editor, std::make_shared<TerrainPreparation>(), {}});
        !started) {
        jobs.terrain.editor.clear_request();
        jobs.terrain.status = std::move(started.error());
    }
}

void read_named_terrains(const TerrainJobs& jobs, std::optional<std::string> name) {
    if (!jobs.source_worker.idle() || !jobs.terrain.operation.empty()) return;
    jobs.terrain.named_library_requested = true;
    if (auto started = content::start_library_job(
            jobs, NamedLibraryRead{&jobs.terrain.editor, std::move(name), std::make_shared<TerrainPreparation>(), {}});
        !started) {
        jobs.terrain.editor.clear_request();
        jobs.terrain.status = std::move(started.error());
    }
}

std::expected<void, std::string> write_named_terrain(const TerrainJobs& jobs, std::string name,
                                                     TerrainDocument document) {
    if (!terrain_editor::valid_terrain_name(name))
        return std::unexpected(std::string("Use 1–32 letters or digits; spaces may follow the first character."));
    // Writing over a library never read would lose the terrains stored in it.
    if (!jobs.terrain.named_library)
        return std::unexpected(std::string("Read the named terrain library before saving to it."));
    auto record = TerrainSave::encode(document);
    if (!record) return std::unexpected(std::move(record.error()));
    auto next = std::make_shared<Library>(*jobs.terrain.named_library);
    auto same = std::ranges::find_if(
        next->entries, [&](const LibraryEntry& e) { return terrain_editor::same_terrain_name(e.name, name); });
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*record));
    if (same != next->entries.end()) {
        *same = {std::move(name), std::move(bytes)};
    } else {
        if (next->entries.size() >= terrain_editor::kTerrainLibraryMaxEntries)
            return std::unexpected(std::string("The terrain library already holds 64 terrains. Delete one first."));
        next->entries.push_back({std::move(name), std::move(bytes)});
    }
    std::ranges::stable_sort(next->entries, terrain_editor::terrain_name_less, &LibraryEntry::name);
    return content::start_library_job(jobs, NamedLibraryWrite{std::move(next)});
}

void prepare_named_terrain_entry(const TerrainJobs& jobs) {
    TerrainPanel& panel = jobs.terrain.panel;
    if (!jobs.source_worker.idle() || panel.name_error || !panel.name_field_open) return;
    if (!terrain_editor::valid_terrain_name(panel.name_entry)) {
        jobs.request_frontend_cue(0);
        panel.name_error = "Use 1–32 letters or digits; spaces may follow the first character.";
        jobs.request_frontend_cue(15);
        return;
    }
    panel.committed_name = panel.name_entry;
    panel.name_field_open = false;
    if (panel.name_saves) {
        if (!jobs.terrain.editor.current) {
            jobs.terrain.status = std::string(kNoTerrainText);
        } else if (jobs.terrain.editor.current->needs_update) {
            jobs.terrain.status = "Update the edited terrain before saving.";
        } else if (jobs.terrain.named_library &&
                   terrain_editor::library_has_name(jobs.terrain.named_library->entries, panel.committed_name)) {
            panel.pending_overwrite.emplace(panel.committed_name, *jobs.terrain.editor.current);
        } else if (auto written = write_named_terrain(jobs, panel.committed_name, *jobs.terrain.editor.current);
                   !written) {
            jobs.terrain.status = std::move(written.error());
        }
    }
    jobs.request_frontend_cue(0);
}

bool finish_terrain_storage(const TerrainJobs& jobs, const source::Inspection& inspection) {
    TerrainWork& t = jobs.terrain;
    if (const auto* saved = std::get_if<source::inspection::ContentSaved>(&inspection)) {
        if (t.operation.kind != TerrainKind::NamedWrite || saved->file != terrain_editor::kTerrainLibraryFile)
            return false;
        t.named_library = std::exchange(t.operation, {}).library;
        t.status = "Named terrain saved in your user folder.";
        return true;
    }
    const auto* loaded = std::get_if<source::inspection::StoredContent>(&inspection);
    if (!loaded) return false;
    const bool saved_load = t.operation.kind == TerrainKind::SavedLoad && loaded->file == kSavedTerrainFile;
    const bool library_read =
        t.operation.kind == TerrainKind::NamedRead && loaded->file == terrain_editor::kTerrainLibraryFile;
    if (!saved_load && !library_read) return false;
    TerrainOperation op = std::exchange(t.operation, {});
    TerrainPreparation::Value prepared = op.slot ? op.slot->take() : TerrainPreparation::Value{};
    if (saved_load) {
        if (!loaded->bytes) {
            t.editor.clear_request();
            t.status = "No terrain is saved yet.";
            return true;
        }
        auto* restore = std::get_if<TerrainRestore>(&prepared);
        if (!restore || restore->record_length != loaded->bytes->size() ||
            restore->record_checksum != last_32(*loaded->bytes) ||
            !adopt_restore(t.editor, op.request.key, std::move(*restore), true)) {
            t.editor.clear_request();
            t.status = "The saved terrain changed while it loaded. Previous terrain retained.";
            return true;
        }
        t.status = "Saved terrain restored.";
        return true;
    }
    if (!loaded->bytes) {
        t.named_library = std::make_shared<const Library>();
        t.editor.clear_request();
        t.status =
            op.terrain_requested ? std::string(kNamedTerrainGoneText) : std::string("No named terrains are saved yet.");
        return true;
    }
    auto* read = std::get_if<ReadResult>(&prepared);
    if (!read || read->file_digest != base::Sha256::digest(*loaded->bytes)) {
        t.editor.clear_request();
        t.status = "The terrain library changed while it loaded. Previous library retained.";
        return true;
    }
    t.named_library = std::make_shared<const Library>(std::move(read->library));
    if (!op.terrain_requested) {
        t.status = "Named terrain library loaded.";
        return true;
    }
    if (!read->terrain || !adopt_restore(t.editor, op.request.key, std::move(*read->terrain), false)) {
        t.editor.clear_request();
        t.status = "The terrain changed while the named terrain loaded. Previous terrain retained.";
        return true;
    }
    t.status = "Named terrain restored.";
    return true;
}

bool fail_terrain_storage(const TerrainJobs& jobs, const std::string& message) {
    TerrainWork& t = jobs.terrain;
    if (t.operation.kind != TerrainKind::SavedLoad && t.operation.kind != TerrainKind::NamedRead &&
        t.operation.kind != TerrainKind::NamedWrite)
        return false;
    t.operation = {};  // a value left in the slot goes with it
    t.editor.clear_request();
    t.status = message;
    return true;
}

}  // namespace kx::client::desktop
