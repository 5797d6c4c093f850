// The source worker's loads and saves of user files: the store does the file
// work (bounds, the folder checks, the atomic replace); the job adds the
// checkpoints, the load's own decoding and the save's check that the bytes
// read back before anything is written. Once the rename has replaced the
// file a save reports success even when it was cancelled meanwhile, so no
// page ever shows as unsaved a library that is in fact saved.
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {

std::optional<std::string> write_in_job(desktop::ContentStore& store, std::span<const std::uint8_t> bytes,
                                        const JobContext& context) {
    if (auto ok = context.checkpoint(); !ok) return ok.error();
    if (auto saved = store.save_for_job(bytes, *context.cancelled); !saved) return std::move(saved.error());
    return std::nullopt;
}

bool committed_save(const JobResult& result) {
    const auto* inspection = std::get_if<Inspection>(&result);
    return inspection != nullptr &&
           (std::holds_alternative<inspection::ContentSaved>(*inspection) ||
            std::holds_alternative<inspection::ProfileSaved>(*inspection) ||
            std::holds_alternative<inspection::MissionProgressSaved>(*inspection));
}

std::expected<void, std::string> SourceWorker::load_content(std::shared_ptr<desktop::ContentStore> store,
                                                            std::string file, ContentWork work) {
    return start_context([store = std::move(store), file = std::move(file),
                          work = std::move(work)](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto loaded = store->load();
        if (!loaded) return JobResult{std::move(loaded.error())};
        inspection::StoredContent result{file, std::move(*loaded), nullptr};
        if (result.bytes) {
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            auto decoded = work(*result.bytes, context);
            if (!decoded) return JobResult{std::move(decoded.error())};
            result.decoded = std::move(*decoded);
        }
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};  // the bytes go with it
        return JobResult{Inspection{std::move(result)}};
    });
}

std::expected<void, std::string> SourceWorker::save_content(std::shared_ptr<desktop::ContentStore> store,
                                                            std::string file, std::vector<std::uint8_t> encoded,
                                                            ContentCheck check) {
    return start_context([store = std::move(store), file = std::move(file), encoded = std::move(encoded),
                          check = std::move(check)](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        // No file is written that the program would refuse to read back.
        if (auto ok = check(encoded); !ok) return JobResult{std::move(ok.error())};
        if (auto failed = write_in_job(*store, encoded, context)) return JobResult{std::move(*failed)};
        return JobResult{Inspection{inspection::ContentSaved{file}}};
    });
}

}  // namespace kx::client::source
