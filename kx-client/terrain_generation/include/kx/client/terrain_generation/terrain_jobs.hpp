// The bodies of the source worker's terrain generation and import jobs: what
// they check, post and release between the worker's start and its result
// channel. A job whose cancel flag is set at any time before posting posts
// exactly the cancellation text, never a half-finished terrain.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "kx/assets/native.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"

namespace kx::client::terrain_generation {

// What a job is handed: the shared original-data folder, its cancel flag and
// the worker's preview cache (which these jobs leave alone).
struct JobContext {
    std::shared_ptr<const assets::NativeDirectory> directory;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<void> preview_cache;

    // "Loading cancelled. Previous resources retained." once the flag is set.
    [[nodiscard]] std::expected<void, std::string> checkpoint() const;
};

// The value a terrain job posts: its result in its own allocation, or a text.
using TerrainJobPost = std::variant<std::unique_ptr<GeneratedTerrain>, std::unique_ptr<ImportResult>, std::string>;

// The worker's result channel as the job bodies see it.
class TerrainJobSender {
public:
    virtual ~TerrainJobSender() = default;
    virtual void send(TerrainJobPost post) = 0;
};

// The steps both bodies share: checkpoint (a set flag posts the cancellation
// text without running the work), the work, a checkpoint that drops a finished
// result, a last checkpoint before posting; the context is released on the
// way. `work` returns the boxed result or a failure text.
using TerrainJobWork =
    std::function<std::expected<TerrainJobPost, std::string>(const assets::NativeDirectory&, const std::atomic<bool>*)>;
void run_terrain_job(JobContext context, TerrainJobSender& sender, const TerrainJobWork& work);

void run_generation_job(JobContext context, terrain::GenerationRequest request, TerrainJobSender& sender);
void run_import_job(JobContext context, ImportRequest request, TerrainJobSender& sender);

}  // namespace kx::client::terrain_generation
