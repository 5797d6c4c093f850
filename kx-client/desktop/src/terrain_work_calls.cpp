// The shell's terrain members over the terrain jobs: each builds the view of
// the shell the jobs run over and hands on to the job of the same name.
#include "kx/client/desktop/terrain_work_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_demo.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"

namespace kx::client::desktop {

// Binds the terrain jobs to one shell. terrain_jobs gathers the shell's terrain state, worker,
// folders and notices, plus callbacks for shell actions, into a TerrainJobs; most members below
// build a new one for each call and pass it first to the free function of the same name. Queries
// that need only a few fields pass those fields directly instead. The callbacks hold a plain
// pointer to the shell, so a TerrainJobs must not be used once its shell is gone.
TerrainJobs terrain_jobs(DesktopShell& shell) {
    // Each callback captures this pointer by value, so it still works after this function has
    // returned and sees the shell as it is when the callback runs, not as it was when the bundle
    // was built.
    DesktopShell* s = &shell;
    // Designated initializers must follow the order in which TerrainJobs declares its members, so
    // a new entry has to go in at its declared place or this will not compile.
    return TerrainJobs{
        .terrain = shell.terrain,
        .pages = shell.terrain_pages,
        .source_worker = shell.source_worker,
        .data_directory = shell.data_directory,
        .data_folder = shell.data_folder,
        .shell = shell.shell,
        .data_job_running = shell.data_job_running,
        .data_notice = shell.data_notice,
        .frontend_picture_flag = shell.frontend_picture_flag,
        .scene_terrain = shell.file_names.scene_terrain,
        .match_resources = shell.match_resources,
        .storage = library_storage(shell),
        .terrain_editor_open = [s] { return s->terrain_editor_open(); },
        .match_preparing = [s] { return s->match_preparation.has_value(); },
        .setup_fingerprint = [s] { return s->setup_fingerprint(); },
        .note_job_started = [s] { s->note_job_started(); },
        .refresh_terrain_drafts = [s] { s->services->refresh_terrain_drafts(*s); },
        .request_frontend_cue = [s](std::uint8_t cue) { s->request_frontend_cue(cue); },
        .clock_word = [s] { return frontend::frontend_clock_word(*s); },
        .go_back = [s] { s->go_back(); },
        .upload_scene_preview = [s](const ui::Context& ctx) { s->services->upload_scene_preview(*s, ctx, true); },
        .replace_match_engine =
            [s](std::string name, TerrainBytes data) {
                // Both parameters belong to the lambda, so they can be moved on without touching
                // the job's own values.
                return s->replace_match_engine(std::move(name), std::move(data));
            },
        .clone_setup_inputs = [s] { return clone_setup_inputs(*s); },
        .replace_setup_inputs = [s](shell::Shell inputs) { s->shell = std::move(inputs); },
        .start_terrain_preparation =
            [s](std::expected<TerrainDraft, std::string> chosen) {
                // A failed choice ends here: the editor's request is cleared, the error text
                // becomes the terrain notice and no preparation starts. Only a draft that was
                // really chosen reaches the menu call below.
                if (!chosen) {
                    s->terrain.editor.clear_request();
                    s->terrain.notice = std::move(chosen.error());
                    return;
                }
                // The family's centre is the first of its original terrains.
                menu::start_terrain_preparation(*s, *chosen, {menu::TerrainPreparationLabel::Kind::Original, 1});
            },
        .retain_terrain_family = [s] { return s->services->retain_terrain_family(*s); }};
}

// The free functions down to generate_terrain_from_code share their names with overloads that take
// single fields. The argument types pick the overload: passing shell.data_directory, not the
// shell, is what keeps this one from calling itself.
std::vector<std::string> terrain_resource_choices(const DesktopShell& shell, std::string_view resource) {
    return terrain_resource_choices(shell.data_directory, resource);
}

// Hands on both the caller's include_hidden and the stored show_hidden_themes; how the two combine
// is settled in the overload that takes the directory.
std::vector<std::string> terrain_theme_choices(const DesktopShell& shell, bool include_hidden) {
    return terrain_theme_choices(shell.data_directory, include_hidden, shell.terrain.show_hidden_themes);
}

// The inner shell.shell supplies the page. A match preparation counts here only as present or
// absent, so its progress plays no part in the answer.
bool setup_terrain_idle(const DesktopShell& shell) {
    return setup_terrain_idle(shell.shell.page, shell.source_worker, shell.data_job_running,
                              shell.match_preparation.has_value(), shell.terrain);
}

bool setup_terrain_preparing(const DesktopShell& shell) { return setup_terrain_preparing(shell.terrain); }

// An error goes back to the caller as it is; nothing here turns it into a notice.
std::expected<void, std::string> generate_terrain_from_code(DesktopShell& shell, TerrainDraft draft,
                                                            std::uint32_t random_state, std::string_view status) {
    return generate_terrain_from_code(terrain_jobs(shell), std::move(draft), random_state, status);
}

// The pages a terrain result is for, and the request's folder.
bool DesktopShell::terrain_editor_open() const { return route().shows_editor(kx::client::shell::EditorKind::Terrain); }
// Inside a member, the plain name setup_regenerating finds the member first, so the desktop::
// prefix is needed to reach the free function, here and in the members below. Also, shell now
// means the inner shell member, while in the functions above it is the whole DesktopShell.
bool DesktopShell::setup_regenerating() const { return desktop::setup_regenerating(shell.page, terrain); }
bool DesktopShell::terrain_result_page() const {
    return desktop::terrain_result_page(terrain_editor_open(), shell.page, terrain);
}
// A const member cannot call terrain_jobs, which wants a mutable shell, so the const queries here
// pass single fields.
bool DesktopShell::terrain_folder_matches(const TerrainRequestContext& request) const {
    return desktop::terrain_folder_matches(request, data_folder, data_directory);
}
// Not const, unlike the queries above, because it builds the whole bundle from a mutable shell.
bool DesktopShell::boxed_request_answers(const TerrainRequestContext& request) {
    return desktop::boxed_request_answers(terrain_jobs(*this), request);
}

// Results and their follow-ups.
void DesktopShell::finish_terrain_import(const ui::Context& ctx, const source::inspection::TerrainImported& result) {
    // The bundle is a temporary that lives until this call returns. A job that leaves work for
    // later has to copy what it needs out of it.
    desktop::finish_terrain_import(terrain_jobs(*this), ctx, result);
}
// folder is a shared pointer taken by value, so the directory stays alive for the whole call even
// if its other holders let go of it. adopted may be empty and is passed on that way.
std::expected<void, std::string> DesktopShell::regenerate_from_start_library(
    const ui::Context& ctx, const source::inspection::TerrainImported& result,
    const std::optional<TerrainDraft>& adopted, std::uint32_t preference,
    std::shared_ptr<const assets::NativeDirectory> folder) {
    return desktop::regenerate_from_start_library(terrain_jobs(*this), ctx, result, adopted, preference,
                                                  std::move(folder));
}
std::expected<void, std::string> DesktopShell::install_start_choices(const ui::Context& ctx,
                                                                     const base::Sha256Digest& source,
                                                                     const TerrainStartLibrary& library) {
    return desktop::install_start_choices(terrain_jobs(*this), ctx, source, library);
}
// This member, the two after it and finish_variation_generation all take a TerrainGenerated. Which
// one suits a given result is not decided here, so the caller must pick the right one.
void DesktopShell::finish_terrain_generation(const ui::Context& ctx,
                                             const source::inspection::TerrainGenerated& result) {
    desktop::finish_terrain_generation(terrain_jobs(*this), ctx, result);
}
void DesktopShell::finish_plain_generation(const ui::Context& ctx, const source::inspection::TerrainGenerated& result) {
    desktop::finish_plain_generation(terrain_jobs(*this), ctx, result);
}
void DesktopShell::finish_family_refresh(const ui::Context& ctx, const source::inspection::TerrainGenerated& result) {
    desktop::finish_family_refresh(terrain_jobs(*this), ctx, result);
}
void DesktopShell::run_terrain_follow_up(std::uint8_t action) {
    desktop::run_terrain_follow_up(terrain_jobs(*this), action);
}
void DesktopShell::save_terrain() { desktop::save_terrain(terrain_jobs(*this)); }
void DesktopShell::abandon_terrain_operation() { desktop::abandon_terrain_operation(terrain_jobs(*this)); }
void DesktopShell::cancel_terrain_regeneration() { desktop::cancel_terrain_regeneration(terrain_jobs(*this)); }

// Preview or Generate on the terrain pages.
void DesktopShell::start_terrain_generation(std::int32_t render_kind, std::uint8_t follow_up) {
    desktop::start_terrain_generation(terrain_jobs(*this), render_kind, follow_up);
}

// Adoption into the setup.
void DesktopShell::apply_terrain_to_setup(std::uint32_t random_changed, std::uint32_t random_state) {
    // Both numbers have the same type, so the compiler will not notice a swap: random_changed
    // comes first, random_state second.
    desktop::apply_terrain_to_setup(terrain_jobs(*this), random_changed, random_state);
}
std::expected<void, std::string> DesktopShell::begin_terrain_adoption(std::uint64_t identity, TerrainBytes landscape) {
    return desktop::begin_terrain_adoption(terrain_jobs(*this), identity, std::move(landscape));
}
// The result is a mutable reference here and in apply_adoption_result, unlike the const results of
// the generation members. The job may change it, so a caller should not count on its contents
// afterwards.
std::expected<void, std::string> DesktopShell::finish_terrain_adoption(const ui::Context& ctx,
                                                                       source::inspection::TerrainAdoption& result) {
    return desktop::finish_terrain_adoption(terrain_jobs(*this), ctx, result);
}
void DesktopShell::apply_adoption_result(const ui::Context& ctx, source::inspection::TerrainAdoption& result) {
    desktop::apply_adoption_result(terrain_jobs(*this), ctx, result);
}

// The preview texture and the variation chooser.
std::expected<void, std::string> DesktopShell::install_terrain_preview(const ui::Context& ctx,
                                                                       const preview::Picture* picture,
                                                                       const base::Sha256Digest& identity,
                                                                       std::uint64_t kind) {
    // The picture is a plain pointer and goes on without a null test, so what a null picture means
    // is up to the job.
    return desktop::install_terrain_preview(terrain_jobs(*this), ctx, picture, identity, kind);
}
void DesktopShell::finish_variation_generation(const ui::Context& ctx,
                                               const source::inspection::TerrainGenerated& result) {
    desktop::finish_variation_generation(terrain_jobs(*this), ctx, result);
}
// The texture, which may be absent, and the mask are moved on to the job. The request stays with
// the caller and can be changed in place.
void DesktopShell::finish_variation_selection(const ui::Context& ctx, VariationRequest& request,
                                              std::optional<ui::TextureHandle> texture, terrain::SharedMonoImage mask) {
    desktop::finish_variation_selection(terrain_jobs(*this), ctx, request, std::move(texture), std::move(mask));
}
void DesktopShell::fail_terrain_variations(std::string_view text) {
    desktop::fail_terrain_variations(terrain_jobs(*this), text);
}

// The saved terrain and the named terrain library.
void DesktopShell::load_saved_terrain() { desktop::load_saved_terrain(terrain_jobs(*this)); }
void DesktopShell::read_named_terrains(std::optional<std::string> name) {
    desktop::read_named_terrains(terrain_jobs(*this), std::move(name));
}
std::expected<void, std::string> DesktopShell::write_named_terrain(std::string name,
                                                                   std::optional<TerrainDocument> document) {
    return desktop::write_named_terrain(terrain_jobs(*this), std::move(name), std::move(document));
}
void DesktopShell::prepare_named_terrain_entry() { desktop::prepare_named_terrain_entry(terrain_jobs(*this)); }
// The job's bool is the only answer the caller gets, here and in fail_terrain_storage, so it must
// be returned and not dropped.
bool DesktopShell::finish_terrain_storage(const ui::Context& ctx, const source::Inspection& inspection) {
    return desktop::finish_terrain_storage(terrain_jobs(*this), ctx, inspection);
}
bool DesktopShell::fail_terrain_storage(const std::string& message) {
    return desktop::fail_terrain_storage(terrain_jobs(*this), message);
}

}  // namespace kx::client::desktop
