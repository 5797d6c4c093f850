// Apply puts the editor's complete terrain into the setup in two steps: the
// adoption job reads the match resources for that exact landscape, and its
// result, if it still answers the pending adoption, replaces the setup's
// terrain. The previous terrain, choices and frontend random state stay until
// that second step succeeds.
#include <fmt/format.h>

#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"

namespace kx::client::desktop {

namespace {

using TerrainKind = TerrainOperationKind;
using kx::client::shell::EditorKind;
using kx::client::shell::ShellPage;

constexpr std::string_view kOpenEditorText = "Finish loading and open the Setup terrain editor before applying.";

}  // namespace

void apply_terrain_to_setup(const TerrainJobs& jobs, std::uint32_t random_changed, std::uint32_t random_state) {
    TerrainPanel& t = jobs.terrain;
    if (!jobs.source_worker.idle()) {  // the running job's request stays the editor's
        t.notice = std::string(kTerrainBusyText);
        return;
    }
    auto refuse = [&](std::string text) {
        t.editor.clear_request();
        t.notice = std::move(text);
    };
    if (!t.editor.current || t.editor.current->landscape->empty()) return refuse(std::string(kNoTerrainText));
    if (t.editor.current->needs_update) return refuse("Update the edited terrain preview before applying or saving.");
    TerrainBytes landscape = t.editor.current->landscape;
    TerrainDocument copy = *t.editor.current;
    if (!jobs.data_directory) return refuse(std::string(kNoFolderText));
    TerrainRequestContext request{{}, jobs.data_directory, jobs.data_folder};
    auto key = t.editor.begin_generation();
    if (!key) return refuse(key.error());
    request.key = *key;
    if (auto begun = begin_terrain_adoption(jobs, key->identity, std::move(landscape)); !begun)
        return refuse(begun.error());
    PendingTerrainOperation op;
    op.kind = TerrainKind::Adoption;
    op.request = std::move(request);
    op.random_changed = random_changed;
    op.random_state = random_state;
    op.document = std::move(copy);
    t.pending = std::move(op);
    t.notice = "Preparing terrain for Setup… Previous terrain remains selected until preparation succeeds.";
}

std::expected<void, std::string> begin_terrain_adoption(const TerrainJobs& jobs, std::uint64_t identity,
                                                        TerrainBytes landscape) {
    const bool setup_editor =
        jobs.shell.page == ShellPage::SetupEditor && jobs.shell.editor_kind == EditorKind::Terrain;
    if ((!setup_editor && !setup_regenerating(jobs)) || !jobs.source_worker.idle() || jobs.match_preparing())
        return std::unexpected(std::string(kOpenEditorText));
    if (!jobs.data_directory) return std::unexpected(std::string(kNoFolderText));
    source::TerrainAdoptionRequest request{std::string(kAdoptedLandscapePath), jobs.terrain.resource_path,
                                           std::move(landscape), identity};
    if (auto started =
            jobs.source_worker.prepare_terrain_adoption(jobs.data_directory, std::move(request), jobs.match_resources);
        !started)
        return std::unexpected(started.error());
    jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
    jobs.data_job_running = true;
    return {};
}

std::expected<source::OwnedPayload, source::OwnedPayload> take_prepared_adoption(source::OwnedPayload& shared) {
    // The job moved its only reference into the result: a count of one is this holder's alone.
    if (shared && shared.use_count() == 1) return std::exchange(shared, nullptr);
    return std::unexpected(shared);
}

std::string prepared_adoption_shared_error(source::OwnedPayload shared) {
    shared.reset();
    return "The prepared terrain preview is still shared. Previous selection retained.";
}

std::expected<void, std::string> finish_terrain_adoption(const TerrainJobs& jobs, const ui::Context& ctx,
                                                         source::inspection::TerrainAdoption& result) {
    const bool setup_editor =
        jobs.shell.page == ShellPage::SetupEditor && jobs.shell.editor_kind == EditorKind::Terrain;
    if ((!setup_editor && !setup_regenerating(jobs)) || !jobs.source_worker.idle() || jobs.match_preparing())
        return std::unexpected(std::string(kOpenEditorText));
    if (!jobs.data_directory) return std::unexpected(std::string(kNoFolderText));
    if (result.landscape_path != kAdoptedLandscapePath || result.resource_path != jobs.terrain.resource_path)
        return std::unexpected(
            std::string("Terrain resource selection changed during preparation. Previous selection retained."));
    // The preview the setup will show must fit the display before anything changes.
    if (jobs.terrain.staged_preview && jobs.terrain.staged_preview->result &&
        jobs.terrain.staged_preview->result->preview.picture) {
        const preview::Picture& picture = *jobs.terrain.staged_preview->result->preview.picture;
        const std::uint64_t limit = texture_size_limit(ctx);
        if (picture.width > limit || picture.height > limit)
            return std::unexpected(fmt::format(
                "Terrain exceeds this display's {}-pixel texture limit. Previous selection retained.", limit));
    }
    auto prepared = take_prepared_adoption(result.resources);
    if (!prepared) return std::unexpected(prepared_adoption_shared_error(std::move(prepared.error())));
    // The setup's state machine takes the terrain on a copy: from the setup
    // screen during a regeneration the copy first opens the terrain editor,
    // so the edit is handed back the way the editor hands it.
    kx::client::shell::Shell inputs = jobs.clone_setup_inputs();
    if (setup_regenerating(jobs)) {
        if (auto opened = inputs.open_editor(EditorKind::Terrain); !opened)
            return std::unexpected(kx::client::shell::shell_error_string(opened.error()));
    }
    if (auto applied = inputs.apply_terrain_edits(); !applied) return applied;
    if (auto replaced = jobs.replace_match_engine(result.landscape_path, result.landscape); !replaced) return replaced;
    jobs.replace_setup_inputs(std::move(inputs));
    jobs.terrain.setup_resources = std::move(*prepared);
    // The setup plays the adopted landscape from now on, whatever it used before.
    jobs.scene_terrain = std::string(kAdoptedLandscapePath);
    jobs.terrain.setup_terrain_line = "User terrain selected for the next match and rematches.";
    jobs.upload_scene_preview(ctx);
    jobs.terrain.notice = "Terrain applied. Other setup choices retained.";
    return {};
}

void apply_adoption_result(const TerrainJobs& jobs, const ui::Context& ctx,
                           source::inspection::TerrainAdoption& result) {
    TerrainPanel& t = jobs.terrain;
    const PendingTerrainOperation& op = t.pending;
    const bool answers =
        terrain_result_page(jobs) && op.kind == TerrainKind::Adoption && result.request == op.request.key.identity &&
        t.editor.awaits(op.request.key) && t.editor.current && op.document && *t.editor.current == *op.document &&
        terrain_folder_matches(jobs, op.request) && result.landscape && result.landscape == op.document->landscape;
    if (!answers) return;

    const bool setup_mode = setup_regenerating(jobs);
    PendingTerrainOperation taken = std::exchange(t.pending, {});
    t.editor.clear_request();
    // Whatever the outcome, the page that asked is no longer the one shown.
    t.focus_after_job.reset();
    if (auto finished = finish_terrain_adoption(jobs, ctx, result); !finished) {
        t.regeneration_pending = false;
        t.preparing_start_library = false;
        t.staged_family.reset();
        t.staged_preview.reset();
        if (setup_mode) jobs.data_notice = finished.error();
        t.notice = finished.error();
        return;
    }
    t.setup_terrain = std::move(taken.document);
    t.setup_terrain_folder = jobs.data_folder;
    // The code the setup's landscape came from, as the frontend shows it;
    // typing it again in the editor lists the hidden themes instead.
    t.supplied_code.reset();
    if (t.setup_terrain->provenance && !t.setup_terrain->provenance->text.empty())
        t.supplied_code = t.setup_terrain->provenance->text;
    t.adopted_from_start_library = std::exchange(t.preparing_start_library, false);
    if (taken.random_changed) t.random_state = taken.random_state;
    if (t.staged_family) t.family = std::exchange(t.staged_family, std::nullopt);
    if (setup_mode) {
        jobs.refresh_terrain_drafts();
        if (auto held = std::exchange(t.staged_preview, std::nullopt); held && held->result) {
            const auto& picture = held->result->preview.picture;
            if (auto installed = install_terrain_preview(jobs, ctx, picture ? &*picture : nullptr,
                                                         held->result->identity, kPreviewComplete);
                !installed)
                t.notice = installed.error();
        }
        t.setup_terrain_focus = true;
    } else {
        t.hub_focus = static_cast<std::uint8_t>(EditorKind::Terrain);
    }
    t.regeneration_pending = false;
}

}  // namespace kx::client::desktop
