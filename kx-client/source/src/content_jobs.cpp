// The source worker's loads and saves of user files: the store does the file
// work (bounds, the folder checks, the atomic replace); the job adds the
// checkpoints, the load's own decoding and the save's check that the bytes
// read back before anything is written.
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {

std::expected<void, std::string> SourceWorker::load_content(std::shared_ptr<desktop::ContentStore> store,
                                                            std::string file, ContentWork work) {
    return start_context([store = std::move(store), file = std::move(file),
                          work = std::move(work)](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto loaded = store->load();
        if (!loaded) return JobResult{std::move(loaded.error())};
        inspection::ContentLoaded result{file, std::move(*loaded), nullptr};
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
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        if (auto saved = store->save_for_job(encoded, *context.cancelled); !saved)
            return JobResult{std::move(saved.error())};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        return JobResult{Inspection{inspection::ContentSaved{file}}};
    });
}

}  // namespace kx::client::source
