// The four steps both terrain job bodies share: checkpoint, work, checkpoint,
// checkpoint and post.
#include "kx/client/terrain_generation/terrain_jobs.hpp"

#include <kx/terrain/job.hpp>

namespace kx::client::terrain_generation {
std::expected<void, std::string> JobContext::checkpoint() const { return terrain::checkpoint_text(cancel.get()); }

// Takes the context by value so that its references can be dropped here before the result goes
// out. Checkpoint and work errors become posts just as a result does, so one send serves both
// outcomes.
void run_terrain_job(JobContext context, TerrainJobSender& sender, const TerrainJobWork& work) {
    TerrainJobPost post;
    if (auto c = context.checkpoint(); !c) {
        post = c.error();
    } else {
        auto result = work(*context.directory, context.cancel.get());
        if (!result) {
            post = std::move(result.error());
        } else if (auto after = context.checkpoint(); !after) {
            post = after.error();  // the finished result is dropped here
        } else {
            post = std::move(*result);
        }
    }
    // The directory goes before the last checkpoint, so a cancel raised while it is being released
    // still replaces the post, even one that already holds a result or an error from the work.
    context.directory.reset();
    if (auto c = context.checkpoint(); !c) post = c.error();
    // Dropped before the send, so that by the time the post is received this context no longer
    // holds these references.
    context.cancel.reset();
    context.preview_cache.reset();
    sender.send(std::move(post));
}

void run_generation_job(JobContext context, terrain::GenerationRequest request, TerrainJobSender& sender) {
    run_terrain_job(std::move(context), sender,
                    [&](const assets::NativeDirectory& directory,
                        const std::atomic<bool>* cancel) -> std::expected<TerrainJobPost, std::string> {
                        // generate_landscape takes the flag by reference, so a null pointer is
                        // replaced by a static flag that stays false.
                        static const std::atomic<bool> kNever{false};
                        // The request is moved out through the capture, so this lambda is good for
                        // one call; run_terrain_job makes at most one.
                        auto made = generate_landscape(directory, std::move(request), cancel ? *cancel : kNever);
                        if (!made) return std::unexpected(std::move(made.error()));
                        return std::make_unique<GeneratedTerrain>(std::move(*made));
                    });
}

void run_import_job(JobContext context, ImportRequest request, TerrainJobSender& sender) {
    run_terrain_job(std::move(context), sender,
                    [&](const assets::NativeDirectory& directory,
                        const std::atomic<bool>* cancel) -> std::expected<TerrainJobPost, std::string> {
                        auto imported = import_terrain_resource(directory, request, cancel);
                        if (!imported) return std::unexpected(std::move(imported.error()));
                        return std::make_unique<ImportResult>(std::move(*imported));
                    });
}

}  // namespace kx::client::terrain_generation
