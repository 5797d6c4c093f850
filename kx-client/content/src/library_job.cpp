// The starter steps every library shares and the matching of finished
// results to the library file they name.
#include "kx/client/content/library_job.hpp"

#include "kx/client/content/library_result.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::content {

// Steps run from cheapest to last: find the storage folder, refuse it if it fails the check
// against the original game data roots, then open the store bounded to the file's size limit. The
// first failure ends the call with its text, so no store is opened in a folder that failed the
// check.
std::expected<std::shared_ptr<desktop::ContentStore>, std::string> open_library_store(
    const LibraryStorage& storage, const LibraryFile& file) {
    auto folder = storage.folder(file.unavailable);
    if (!folder) return std::unexpected(std::move(folder.error()));
    const std::vector<std::filesystem::path> roots = storage.original_roots();
    if (auto outside = desktop::check_outside_game_data(*folder, roots); !outside)
        return std::unexpected(std::move(outside.error().text));
    desktop::ContentOptions options{roots, std::nullopt};
    // The header stays unset for a file that declares none, such as a legacy scheme copy, whose
    // bytes carry no library magic or version.
    if (file.header) options.header = desktop::ContentHeader::of(file.header->magic, file.header->version);
    auto store = storage.stores.open_content(*folder, file.name, file.bound, options);
    if (!store) return std::unexpected(std::move(store.error()));
    if (!*store) return std::unexpected(std::string(file.unavailable));  // this build keeps no user files
    return std::shared_ptr<desktop::ContentStore>(std::move(*store));
}

std::expected<void, std::string> refuse_second_job(const source::SourceWorker& worker) {
    if (!worker.idle()) return std::unexpected(std::string(source::kBusyText));
    return {};
}

// The verify step is moved into the job so it lives as long as the load does. A refusal becomes
// the job's error; success hands back no payload.
std::expected<void, std::string> spawn_load(source::SourceWorker& worker, std::shared_ptr<desktop::ContentStore> store,
                                            std::string label, Verify verify) {
    return worker.load_content(
        std::move(store), std::move(label),
        [verify = std::move(verify)](std::span<const std::uint8_t> bytes,
                                     const source::JobContext&) -> std::expected<source::OwnedPayload, std::string> {
            if (auto ok = verify(bytes); !ok) return std::unexpected(std::move(ok.error()));
            return nullptr;  // the apply step decodes the bytes again on the main thread
        });
}

std::expected<void, std::string> spawn_save(source::SourceWorker& worker, std::shared_ptr<desktop::ContentStore> store,
                                            std::string label, std::vector<std::uint8_t> bytes, Verify verify) {
    return worker.save_content(std::move(store), std::move(label), std::move(bytes), std::move(verify));
}

// Matches on the label as well as the result type, so another job's result gives nothing and its
// owner can still claim it. For a load, the returned pointer refers into the inspection and must
// not outlive it.
std::optional<LibraryResult> library_result(const source::Inspection& inspection, std::string_view label) {
    if (const auto* loaded = std::get_if<source::inspection::StoredContent>(&inspection)) {
        if (loaded->file == label) return LibraryResult{false, &loaded->bytes};
    }
    if (const auto* saved = std::get_if<source::inspection::ContentSaved>(&inspection)) {
        // A save has no bytes to hand over, so the pointer is null; callers must test the saved
        // flag before following it.
        if (saved->file == label) return LibraryResult{true, nullptr};
    }
    return std::nullopt;
}

}  // namespace kx::client::content
