// The terrain jobs of the source worker: landscape generation and terrain
// import run the terrain subsystem's job bodies on the worker's thread and
// turn what they post into the worker's result; the user-terrain import first
// indexes the user's folder; the adoption prepares a finished terrain's match
// resources through a reader that honours the job's cancellation.
#include "kx/client/source/generation_jobs.hpp"

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/client/source/shell_routines.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/terrain_jobs.hpp"

namespace kx::client::source {

namespace tg = terrain_generation;

namespace {

JobResult to_result(tg::TerrainJobPost post) {
    if (auto* generated = std::get_if<std::unique_ptr<tg::GeneratedTerrain>>(&post)) {
        return Inspection{
            inspection::TerrainGenerated{std::shared_ptr<const tg::GeneratedTerrain>(std::move(*generated))}};
    }
    if (auto* imported = std::get_if<std::unique_ptr<tg::ImportResult>>(&post)) {
        inspection::TerrainImported result;
        if (auto* terrain = std::get_if<tg::ImportedTerrainResult>(imported->get())) {
            result.result = std::make_shared<const tg::ImportedTerrainResult>(std::move(*terrain));
        } else {
            result.result =
                std::make_shared<const tg::StartLibraryResult>(std::move(std::get<tg::StartLibraryResult>(**imported)));
        }
        return Inspection{std::move(result)};
    }
    return JobResult{std::move(std::get<std::string>(post))};
}

// The terrain bodies' channel end: keeps the one value they post.
class PostedResult final : public tg::TerrainJobSender {
public:
    std::optional<JobResult> result;
    void send(tg::TerrainJobPost post) override { result = to_result(std::move(post)); }
};

tg::JobContext terrain_context(std::shared_ptr<const assets::NativeDirectory> directory, const JobContext& context) {
    return tg::JobContext{std::move(directory), context.cancelled, context.preview_cache};
}

}  // namespace

// The adopted landscape's bytes stand in for the landscape path, which then
// only names the terrain; the resource path is the archive the match's
// sprites come from. No cluster landscape: adoption prepares no match yet.
std::expected<OwnedPayload, std::string> MatchResourceServices::load_match_resources(
    const assets::AssetSource& source, std::string_view landscape_path, std::string_view resource_path,
    std::span<const std::uint8_t> landscape) {
    auto prepared = hotseat_match::resources::load_match_resources(
        source, {std::string(landscape_path), std::string(resource_path)}, landscape, false,
        hotseat_match::presentation::theme_presentation());
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    return std::make_shared<const hotseat_match::resources::PreparedMatchResources>(std::move(*prepared));
}

std::expected<void, std::string> SourceWorker::generate_terrain(
    std::shared_ptr<const assets::NativeDirectory> directory, terrain::GenerationRequest request) {
    return start_context([directory = std::move(directory),
                          request = std::move(request)](const JobContext& context) mutable -> std::optional<JobResult> {
        PostedResult posted;
        tg::run_generation_job(terrain_context(std::move(directory), context), std::move(request), posted);
        return std::move(posted.result);
    });
}

std::expected<void, std::string> SourceWorker::import_terrain(std::shared_ptr<const assets::NativeDirectory> directory,
                                                              tg::ImportRequest request) {
    return start_context([directory = std::move(directory),
                          request = std::move(request)](const JobContext& context) mutable -> std::optional<JobResult> {
        PostedResult posted;
        tg::run_import_job(terrain_context(std::move(directory), context), std::move(request), posted);
        return std::move(posted.result);
    });
}

std::expected<void, std::string> SourceWorker::import_user_terrain(std::string folder, tg::ImportRequest request) {
    return start_context([folder = std::move(folder),
                          request = std::move(request)](const JobContext& context) mutable -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        // The user's folder gets the worker's tighter limits, so a large or
        // deep folder is refused before anything is read from it.
        auto directory = assets::NativeDirectory::open(std::filesystem::path(folder), assets::kSourceWorkerLimits);
        if (!directory) return JobResult{assets::to_string(directory.error())};
        PostedResult posted;
        tg::run_import_job(terrain_context(std::move(*directory), context), std::move(request), posted);
        return std::move(posted.result);
    });
}

std::expected<void, std::string> SourceWorker::prepare_terrain_adoption(
    std::shared_ptr<const assets::NativeDirectory> directory, TerrainAdoptionRequest request,
    std::shared_ptr<MatchResourceServices> resources) {
    return start_context(
        [directory = std::move(directory), request = std::move(request),
         resources = std::move(resources)](const JobContext& context) mutable -> std::optional<JobResult> {
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            if (!resources) resources = std::make_shared<MatchResourceServices>();
            const std::span<const std::uint8_t> landscape =
                request.landscape ? std::span<const std::uint8_t>(*request.landscape) : std::span<const std::uint8_t>();
            if (landscape.size() > kAdoptionLandscapeBytes) return JobResult{std::string(kAdoptionTooLargeText)};
            // Both paths are only checked; the reader takes the texts.
            if (auto p = assets::AssetPath::parse(request.landscape_path); !p)
                return JobResult{assets::to_string(p.error())};
            if (auto p = assets::AssetPath::parse(request.resource_path); !p)
                return JobResult{assets::to_string(p.error())};
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            std::expected<OwnedPayload, std::string> prepared = std::unexpected(std::string());
            {
                const desktop::CancellableSource source(*directory, context);
                prepared =
                    resources->load_match_resources(source, request.landscape_path, request.resource_path, landscape);
            }
            directory.reset();
            if (!prepared) return JobResult{std::move(prepared.error())};
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};  // the resources go with it
            JobResult result{Inspection{
                inspection::TerrainAdoption{std::move(request.landscape_path), std::move(request.resource_path),
                                            std::move(request.landscape), request.request, std::move(*prepared)}}};
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            return result;
        });
}

}  // namespace kx::client::source
