// The terrain jobs over the shell's terrain work: the starters of the
// generation, adoption, save and library jobs, and the finishers that apply
// their results while they still answer the pending terrain operation. They
// run over `TerrainJobs`, the fields of the shell they read and write and
// the few services of the shell they call; the shell builds it for each call
// (terrain_work_calls.hpp of the shell) and keeps its members of the same names.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/content/library_job.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/inspection.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Context;
}
namespace kx::client::preview {
struct Picture;
}
namespace kx::client::source {
class SourceWorker;
class MatchResourceServices;
}  // namespace kx::client::source

namespace kx::client::desktop {

// What the terrain jobs use of the shell.
struct TerrainJobs {
    TerrainPanel& terrain;
    std::shared_ptr<TerrainPages>& pages;  // the terrain pages' own operations
    source::SourceWorker& source_worker;
    // The data folder in use: its index and its path.
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    const std::optional<std::filesystem::path>& data_folder;
    const kx::client::shell::Shell& shell;  // the page and the editor shown
    bool& data_job_running;
    std::string& data_notice;
    const bool& frontend_picture_flag;  // frontend pictures sample smoothly
    std::string& scene_terrain;         // the landscape the setup plays
    const std::shared_ptr<source::MatchResourceServices>& match_resources;
    // The user storage folder, the original data roots and the stores.
    content::LibraryStorage storage;

    // The terrain editor is shown (from the setup or the library).
    std::function<bool()> terrain_editor_open;
    // A match is being prepared.
    std::function<bool()> match_preparing;
    // The fingerprint a started job's result is checked against.
    std::function<std::array<std::uint8_t, 32>()> setup_fingerprint;
    // The record of a started job.
    std::function<void()> note_job_started;
    // The services' refresh of the terrain pages' drafts.
    std::function<void()> refresh_terrain_drafts;
    std::function<void(std::uint8_t cue)> request_frontend_cue;
    // The frontend clock word (whole seconds as a 32-bit word), or why there is none.
    std::function<std::expected<std::uint32_t, std::string>()> clock_word;
    std::function<void()> go_back;
    // The scene preview's textures uploaded again for the adopted terrain.
    std::function<void(const ui::Context&)> upload_scene_preview;
    // The match engine's landscape replaced by these bytes under that name.
    std::function<std::expected<void, std::string>(std::string name, TerrainBytes data)> replace_match_engine;
    // A full copy of the setup inputs, and a copy put in their place: the
    // adoption edits the copy and commits it only once everything succeeded.
    std::function<kx::client::shell::Shell()> clone_setup_inputs;
    std::function<void(kx::client::shell::Shell)> replace_setup_inputs;
    // The setup's terrain preparation given a terrain, or the reason there is none.
    std::function<void(std::expected<TerrainDraft, std::string>)> start_terrain_preparation;
    // The changed family kept in the user storage folder; false when no job started.
    std::function<bool()> retain_terrain_family;
};

// The library jobs started on the terrain jobs: the shell's storage, its
// source worker and the record of a started job.
content::LibraryHost library_host(const TerrainJobs& jobs);

// The pages a terrain result is for.
bool setup_regenerating(kx::client::shell::ShellPage page, const TerrainPanel& terrain);
bool setup_regenerating(const TerrainJobs& jobs);
bool terrain_result_page(bool editor_open, kx::client::shell::ShellPage page, const TerrainPanel& terrain);
bool terrain_result_page(const TerrainJobs& jobs);
// The request was started against this very folder index at that path.
bool terrain_folder_matches(const TerrainRequestContext& request,
                            const std::optional<std::filesystem::path>& data_folder,
                            const std::shared_ptr<const assets::NativeDirectory>& data_directory);
bool terrain_folder_matches(const TerrainJobs& jobs, const TerrainRequestContext& request);
bool boxed_request_answers(const TerrainJobs& jobs, const TerrainRequestContext& request);

// Results and their follow-ups.
void finish_terrain_import(const TerrainJobs& jobs, const ui::Context& ctx,
                           const source::inspection::TerrainImported& result);
[[nodiscard]] std::expected<void, std::string> regenerate_from_start_library(
    const TerrainJobs& jobs, const ui::Context& ctx, const source::inspection::TerrainImported& result,
    const std::optional<TerrainDraft>& adopted, std::uint32_t preference,
    std::shared_ptr<const assets::NativeDirectory> folder);
[[nodiscard]] std::expected<void, std::string> install_start_choices(const TerrainJobs& jobs, const ui::Context& ctx,
                                                                     const base::Sha256Digest& source,
                                                                     const TerrainStartLibrary& library);
void finish_terrain_generation(const TerrainJobs& jobs, const ui::Context& ctx,
                               const source::inspection::TerrainGenerated& result);
void finish_plain_generation(const TerrainJobs& jobs, const ui::Context& ctx,
                             const source::inspection::TerrainGenerated& result);
void finish_family_refresh(const TerrainJobs& jobs, const ui::Context& ctx,
                           const source::inspection::TerrainGenerated& result);
void run_terrain_follow_up(const TerrainJobs& jobs, std::uint8_t action);
// A terrain type change's complete centre: the family takes the request's
// five cards and the editor the centre, or the previous terrain stays.
void finish_terrain_type(const TerrainJobs& jobs, const ui::Context& ctx, FamilyRefresh& request,
                         const terrain_generation::GeneratedTerrain& result);
// The family's centre card handed to the setup's terrain preparation, or the
// reason it cannot be.
void use_family_centre_for_setup(const TerrainJobs& jobs);
void save_terrain(const TerrainJobs& jobs);
void abandon_terrain_operation(const TerrainJobs& jobs);
void cancel_terrain_regeneration(const TerrainJobs& jobs);

// Preview or Generate on the terrain pages.
void start_terrain_generation(const TerrainJobs& jobs, std::int32_t render_kind, std::uint8_t follow_up);

// Adoption into the setup.
void apply_terrain_to_setup(const TerrainJobs& jobs, std::uint32_t random_changed, std::uint32_t random_state);
[[nodiscard]] std::expected<void, std::string> begin_terrain_adoption(const TerrainJobs& jobs, std::uint64_t identity,
                                                                      TerrainBytes landscape);
[[nodiscard]] std::expected<void, std::string> finish_terrain_adoption(const TerrainJobs& jobs, const ui::Context& ctx,
                                                                       source::inspection::TerrainAdoption& result);
void apply_adoption_result(const TerrainJobs& jobs, const ui::Context& ctx,
                           source::inspection::TerrainAdoption& result);
// The prepared match resources taken over when this is their last holder;
// else the shared value back, whose refusal text drops the share.
[[nodiscard]] std::expected<source::OwnedPayload, source::OwnedPayload> take_prepared_adoption(
    source::OwnedPayload& shared);
std::string prepared_adoption_shared_error(source::OwnedPayload shared);

// The preview texture and the variation chooser. `image`, when the worker
// prepared it at the picture's size, is the texture's image as it is.
[[nodiscard]] std::expected<void, std::string> install_terrain_preview(
    const TerrainJobs& jobs, const ui::Context& ctx, const preview::Picture* picture,
    const base::Sha256Digest& identity, std::uint64_t kind, std::shared_ptr<const ui::ColorImage> image = nullptr);
void finish_variation_generation(const TerrainJobs& jobs, const ui::Context& ctx,
                                 const source::inspection::TerrainGenerated& result);
void finish_variation_selection(const TerrainJobs& jobs, const ui::Context& ctx, VariationRequest& request,
                                std::optional<ui::TextureHandle> texture, terrain::SharedMonoImage mask);
void fail_terrain_variations(const TerrainJobs& jobs, std::string_view text);

// The saved terrain and the named terrain library.
void load_saved_terrain(const TerrainJobs& jobs);
void read_named_terrains(const TerrainJobs& jobs, std::optional<std::string> name);
// The library written with the terrain under the name (added, or replacing
// the entry of that name in any letter case), or without the entry of that
// name when no terrain is given. Every refusal leaves the panel, the file
// and the pending operation as they were.
[[nodiscard]] std::expected<void, std::string> write_named_terrain(const TerrainJobs& jobs, std::string name,
                                                                   std::optional<TerrainDocument> document);
// The library written again without the name (ASCII case ignored).
[[nodiscard]] std::expected<void, std::string> delete_named_terrain(const TerrainJobs& jobs, std::string_view name);
void prepare_named_terrain_entry(const TerrainJobs& jobs);
bool finish_terrain_storage(const TerrainJobs& jobs, const ui::Context& ctx, const source::Inspection& inspection);
// A loaded saved terrain installed from its prepared snapshot: true when
// restored, false when nothing is saved yet.
[[nodiscard]] std::expected<bool, std::string> finish_saved_terrain_load(
    const std::optional<std::vector<std::uint8_t>>& bytes, const std::shared_ptr<TerrainPreparation>& slot,
    const TerrainJobs& jobs, const ui::Context& ctx);
bool fail_terrain_storage(const TerrainJobs& jobs, const std::string& message);

}  // namespace kx::client::desktop
