// Finished terrain imports and generations reach the shell here. Each one is
// applied only while it answers the pending terrain operation: the page that
// asked, the operation's kind, the request identity, the editor revision and
// the very folder index it was started against. A start library imported for
// the setup becomes a generation; an accepted complete render runs its
// follow-up (apply, save, name, or keep and go back).
#include <fmt/format.h>

#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/terrain/output.hpp"

namespace kx::client::desktop {

namespace {

namespace tg = terrain_generation;
using TerrainKind = TerrainOperationKind;
using kx::client::shell::ShellPage;

constexpr std::string_view kFiveChoicesText =
    "Five original terrain choices loaded. Choose one to prepare a complete landscape; Setup remains unchanged.";
constexpr std::string_view kImportedText = "Terrain imported into the editor. Setup remains unchanged until Apply.";
constexpr std::string_view kUnexpectedFormatText = "The starting terrain library returned an unexpected format.";
constexpr std::string_view kSourceChangedText =
    "The terrain source changed. Previous terrain and frontend random state retained.";
constexpr std::string_view kNoGeometryText =
    "Generated terrain has no retained source geometry. Previous terrain retained.";
constexpr std::string_view kPreviewReadyText =
    "Terrain preview ready. Apply uses these exact complete landscape bytes.";
constexpr std::string_view kShapeReadyText =
    "Shape preview ready. Generate complete terrain to include colors, objects and match placement.";
constexpr std::string_view kStorageUnavailableText =
    "User storage is unavailable. Terrain can still be used for this run.";
// regenerate_from_start_library keeps an adopted drawing only when it has exactly this size.
constexpr std::uint16_t kDrawingWidth = 1920;
constexpr std::uint16_t kDrawingHeight = 696;

// Whichever kind of import came back, its tag is the identity the request was started with. A null
// result counts as 0.
std::uint64_t import_identity(const source::inspection::TerrainImported& result) {
    return std::visit([](const auto& r) { return r ? r->tag : std::uint64_t{0}; }, result.result);
}

// The pointer leads into the result and is valid only as long as the result lives; null means no
// picture was rendered.
const preview::Picture* picture_of(const tg::GeneratedTerrain& g) {
    return g.preview.picture ? &*g.preview.picture : nullptr;
}

}  // namespace

// Translates a draft into the generator's request, either from its seeds or, for a complete
// landscape with a drawing, from that drawing.
terrain::GenerationRequest generation_request(const TerrainDraft& draft, std::int32_t kind, std::uint64_t identity) {
    terrain::GenerationRequest r;
    const terrain_editor::TerrainSettings& s = draft.settings;
    r.theme = s.theme;
    r.water = s.water;
    r.kind = kind;
    // The lowest bit of the shape seed carries the cavern choice, whatever the shape code holds:
    // 1234 becomes 1235 for a cavern, and 1235 becomes 1234 without one.
    r.shape_seed = s.cavern ? (s.shape | 1u) : (s.shape & ~1u);
    r.object_seed = s.object_code;
    r.short_roughness = s.roughness_first;
    r.long_roughness = s.roughness_second;
    r.object_amount = s.object_amount;
    r.request_id = identity;
    // Only a request for a complete landscape switches to the drawing. A thumbnail request for the
    // same draft keeps its own kind and does not pass the drawing on.
    if (kind == terrain::kKindLandscape && draft.drawing) {
        r.kind = terrain::kKindDrawing;
        r.drawing = draft.drawing;
        r.drawing_cavern = s.cavern ? 1 : 0;
    }
    return r;
}

bool setup_regenerating(ShellPage page, const TerrainPanel& terrain) {
    return page == ShellPage::Setup && terrain.regeneration_pending;
}

bool setup_regenerating(const TerrainJobs& jobs) { return setup_regenerating(jobs.shell.page, jobs.terrain); }

// Results are welcome on two occasions: while the terrain editor is open, or while the setup page
// itself regenerates its terrain.
bool terrain_result_page(bool editor_open, ShellPage page, const TerrainPanel& terrain) {
    return editor_open || setup_regenerating(page, terrain);
}

bool terrain_result_page(const TerrainJobs& jobs) {
    return terrain_result_page(jobs.terrain_editor_open(), jobs.shell.page, jobs.terrain);
}

// True only for the same path and the very same loaded index. The index is compared by pointer, so
// loading the same folder again into a new index ends the match. Without a loaded index nothing
// matches.
bool terrain_folder_matches(const TerrainRequestContext& request,
                            const std::optional<std::filesystem::path>& data_folder,
                            const std::shared_ptr<const assets::NativeDirectory>& data_directory) {
    // Both paths must be set or both absent; this also guards the comparison of the values below.
    if (request.folder_path.has_value() != data_folder.has_value()) return false;
    if (request.folder_path && *request.folder_path != *data_folder) return false;
    return data_directory && data_directory == request.folder;
}

bool terrain_folder_matches(const TerrainJobs& jobs, const TerrainRequestContext& request) {
    return terrain_folder_matches(request, jobs.data_folder, jobs.data_directory);
}

// The chooser's operations box their request: one that is no longer the
// editor's on its page, against its folder, ends with the editor no longer
// waiting, and without a word.
bool boxed_request_answers(const TerrainJobs& jobs, const TerrainRequestContext& request) {
    if (jobs.terrain_editor_open() && terrain_folder_matches(jobs, request) && jobs.terrain.editor.awaits(request.key))
        return true;
    jobs.terrain.editor.clear_request();
    return false;
}

// A failed or cancelled terrain job ends the operation it belonged to: the
// editor stops waiting and no half-finished regeneration stays behind.
void abandon_terrain_operation(const TerrainJobs& jobs) {
    // With nothing pending the function touches no state at all, so the flags and staged data stay
    // as they are.
    if (jobs.terrain.pending.empty()) return;
    jobs.terrain.pending = {};
    jobs.terrain.editor.clear_request();
    jobs.terrain.regeneration_pending = false;
    jobs.terrain.preparing_start_library = false;
    jobs.terrain.staged_family.reset();
    jobs.terrain.staged_preview.reset();
}

// Stops the job, drops what it had staged and returns the editor to the setup's terrain. The
// drafts are refreshed after the reopening because they follow the editor's terrain.
void cancel_terrain_regeneration(const TerrainJobs& jobs) {
    if (!jobs.source_worker.idle()) jobs.source_worker.cancel();
    abandon_terrain_operation(jobs);
    // Repeated here because abandon_terrain_operation returns early when nothing is pending, and
    // the regeneration must be over in that case too.
    jobs.terrain.regeneration_pending = false;
    jobs.terrain.staged_family.reset();
    jobs.terrain.staged_preview.reset();
    // The editor goes back to the terrain the setup uses, and the drafts with it.
    jobs.terrain.editor.reopen(jobs.terrain.setup_terrain);
    jobs.refresh_terrain_drafts();
    jobs.terrain.notice = "Terrain regeneration cancelled. Previous landscape retained.";
    jobs.data_notice = jobs.terrain.notice;
}

// Serves two users of the import. While the setup regenerates, the library is turned straight into
// a new generation. In the editor, a library fills the chooser's cards and a single terrain
// replaces the editor's. A result that does not match the pending kind and identity is ignored,
// and pending stays as it was.
void finish_terrain_import(const TerrainJobs& jobs, const ui::Context& ctx,
                           const source::inspection::TerrainImported& result) {
    TerrainPanel& t = jobs.terrain;
    const std::uint64_t identity = import_identity(result);
    if (setup_regenerating(jobs)) {
        if (t.pending.kind != TerrainKind::SetupLibraryImport || t.pending.request.key.identity != identity) return;
        PendingTerrainOperation op = std::exchange(t.pending, {});
        // Must be worked out before the request is cleared, because afterwards the editor no
        // longer awaits the key.
        const bool fresh = t.editor.awaits(op.request.key) && terrain_folder_matches(jobs, op.request);
        t.editor.clear_request();
        if (!fresh) {  // the user moved on: the regeneration ends without a word
            t.regeneration_pending = false;
            t.staged_family.reset();
            return;
        }
        auto regenerated =
            regenerate_from_start_library(jobs, ctx, result, op.adopted, op.preference, op.request.folder);
        if (!regenerated) {
            // The regeneration may have opened a new generation key before its start failed, so
            // the editor's request is cleared a second time.
            t.editor.clear_request();
            t.regeneration_pending = false;
            t.staged_family.reset();
            const std::string text =
                fmt::format("{} Previous Setup and frontend random state retained.", regenerated.error());
            t.notice = text;
            jobs.data_notice = text;
        }
        return;
    }
    if (!jobs.terrain_editor_open()) return;
    if (t.pending.kind != TerrainKind::EditorImport || t.pending.request.key.identity != identity ||
        !t.editor.awaits(t.pending.request.key))
        return;
    // The operation ends here whatever the outcome; only the file name is still needed, for an
    // accepted terrain.
    const std::string imported_file = std::exchange(t.pending, {}).imported_file;
    if (const auto* library = std::get_if<std::shared_ptr<const tg::StartLibraryResult>>(&result.result)) {
        // A library offers choices and does not become the editor's terrain, so the editor stops
        // waiting before the cards are installed.
        t.editor.clear_request();
        auto installed = (*library) ? install_start_choices(jobs, ctx, (*library)->digest, (*library)->choices)
                                    : std::expected<void, std::string>(std::unexpect, kUnexpectedFormatText);
        t.notice = installed ? std::string(kFiveChoicesText) : installed.error();
        if (t.chooser_continuation || (t.files_page[0] && t.files_page[1])) {
            t.chooser_continuation = false;
            jobs.pages->run_terrain_chooser_step(jobs);
        }
        return;
    }
    const auto& imported = std::get<std::shared_ptr<const tg::ImportedTerrainResult>>(result.result);
    auto accepted = imported ? jobs.pages->accept_terrain_result(jobs, ctx, *imported)
                             : std::expected<void, std::string>(std::unexpect, kUnexpectedFormatText);
    if (accepted) {
        t.notice = std::string(kImportedText);
        // The page's names belong to the terrain they named, which the
        // imported one replaced.
        t.selected_named_terrain.reset();
        t.name_entry.clear();
        // Set after the acceptance, since install_terrain_preview clears this name whenever it
        // runs.
        t.preview.imported_from = imported_file;
    } else {
        t.notice = accepted.error();
        t.editor.clear_request();
    }
}

// Picks the starting draft from the library, carries the adopted resources and drawing over,
// varies it by preference and starts the complete render. Errors are returned before the staged
// cards and the pending operation are written; the caller then clears the editor's request and the
// regeneration flag.
std::expected<void, std::string> regenerate_from_start_library(const TerrainJobs& jobs, const ui::Context& ctx,
                                                               const source::inspection::TerrainImported& result,
                                                               const std::optional<TerrainDraft>& adopted,
                                                               std::uint32_t preference,
                                                               std::shared_ptr<const assets::NativeDirectory> folder) {
    const auto* library = std::get_if<std::shared_ptr<const tg::StartLibraryResult>>(&result.result);
    if (!library || !*library) return std::unexpected(std::string(kUnexpectedFormatText));
    auto previews = jobs.pages->choice_preview(jobs, ctx, jobs.data_folder, (*library)->digest, (*library)->choices);
    if (!previews) return std::unexpected(previews.error());

    TerrainDraft starting = previews->starting;
    if (adopted) {
        starting.settings.theme = adopted->settings.theme;
        starting.settings.water = adopted->settings.water;
        // A drawing of another size is left behind, and the starting draft then keeps its own
        // shape while still taking the adopted theme and water.
        if (adopted->drawing && adopted->drawing->width() == kDrawingWidth &&
            adopted->drawing->height() == kDrawingHeight) {
            starting.drawing = adopted->drawing;
            starting.settings.drawing_mode = true;
        }
    }
    std::uint32_t random_state = jobs.terrain.random_state;  // committed only when the adoption succeeds
    // regenerated_with_preference works on the local random state. The result travels in
    // op.random_state until the finished render is applied, so a failure leaves the panel's state
    // as it was.
    TerrainDraft next =
        jobs.pages->regenerated_with_preference(starting, preference, starting.preference, random_state);
    if (auto valid = next.settings.validate(); !valid) return std::unexpected(valid.error());
    // The regenerated terrain keeps its canonical code as the code it came from.
    auto code = terrain_editor::TerrainCodeProvenance::parse_canonical(next.settings.canonical_code());
    if (!code) return std::unexpected(code.error());
    auto key = jobs.terrain.editor.begin_generation();
    if (!key) return std::unexpected(key.error());
    // Stored together with the key, so the code belongs to this generation and no other.
    jobs.terrain.editor.pending_code = terrain_editor::PendingCode{*key, std::move(*code)};
    if (auto started = jobs.source_worker.generate_terrain(
            folder, generation_request(next, terrain::kKindLandscape, key->identity));
        !started)
        return std::unexpected(started.error());

    jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
    jobs.data_job_running = true;
    // The new cards are only staged. The family now in use stays in place while the render can
    // still fail or be cancelled.
    jobs.terrain.staged_family = std::move(previews->cards);
    PendingTerrainOperation op;
    op.kind = TerrainKind::Generation;
    // The folder is moved only now because the worker call above still needed it.
    // finish_plain_generation later compares this index with the one then loaded.
    op.request = {*key, std::move(folder), jobs.data_folder};
    // Makes finish_plain_generation apply the finished terrain to the setup instead of showing it
    // in the editor.
    op.follow_up = static_cast<std::uint8_t>(TerrainFollowUp::PrepareForSetup);
    op.preference_flag = true;
    op.preference_value = starting.preference;
    op.random_changed = 1;
    op.random_state = random_state;
    op.draft = std::move(next);
    jobs.terrain.pending = std::move(op);
    return {};
}

// Fills the chooser with the library's cards. The present family is replaced only after the
// previews have succeeded.
std::expected<void, std::string> install_start_choices(const TerrainJobs& jobs, const ui::Context& ctx,
                                                       const base::Sha256Digest& source,
                                                       const TerrainStartLibrary& library) {
    // Both the digest and the folder must agree. The early return also keeps variations the user
    // has already made from these choices.
    if (jobs.terrain.family && jobs.terrain.family->source == source &&
        jobs.terrain.family->folder_path == jobs.data_folder)
        return {};  // the same library from the same folder is already there
    auto previews = jobs.pages->choice_preview(jobs, ctx, jobs.data_folder, source, library);
    if (!previews) return std::unexpected(previews.error());
    jobs.terrain.family = std::move(previews->cards);
    // Tells terrain_storage_action to keep the new family once nothing else runs.
    jobs.terrain.family_changed = true;
    jobs.terrain.initial_load_pending = false;
    return {};
}

// The pending operation's kind decides who takes the render. A result that arrives on any other
// page, or for a kind without a case, is dropped here without touching pending.
void finish_terrain_generation(const TerrainJobs& jobs, const ui::Context& ctx,
                               const source::inspection::TerrainGenerated& result) {
    if (!result.terrain || !terrain_result_page(jobs)) return;
    switch (jobs.terrain.pending.kind) {
        case TerrainKind::Variations: finish_variation_generation(jobs, ctx, result); return;
        case TerrainKind::FamilyRefresh: finish_family_refresh(jobs, ctx, result); return;
        case TerrainKind::Generation: finish_plain_generation(jobs, ctx, result); return;
        default: return;
    }
}

// Finishes a render in one of three ways: a preview only when there is no landscape, an
// application to the setup, or acceptance in the editor followed by the operation's follow-up.
void finish_plain_generation(const TerrainJobs& jobs, const ui::Context& ctx,
                             const source::inspection::TerrainGenerated& result) {
    TerrainPanel& t = jobs.terrain;
    const tg::GeneratedTerrain& g = *result.terrain;
    if (g.request_id != t.pending.request.key.identity || !t.editor.awaits(t.pending.request.key)) return;
    // The render answers the request but was made from another folder or index, so it is discarded
    // with a notice.
    if (!terrain_folder_matches(jobs, t.pending.request)) {
        t.pending = {};
        t.editor.clear_request();
        t.notice = std::string(kSourceChangedText);
        return;
    }
    // Taken out before anything else runs, because a follow-up may set a pending operation of its
    // own, as save_terrain does. Clearing it at the end would lose that one.
    const PendingTerrainOperation op = std::exchange(t.pending, {});
    if (!g.lnd) {  // a shape or thumbnail render: a preview only
        t.editor.clear_request();
        std::uint64_t kind = g.output && g.output->kind == kThumbnailRender ? kPreviewShapeThumbnail : kPreviewShape;
        // The code the preview was rendered from, as its caption names it:
        // the two roughness values and the shape code.
        const terrain_editor::TerrainSettings& code = op.draft.settings;
        // With roughness 5 and 3 and shape 10, the two lines add 0x500, 0x30000 and 0xA00000000,
        // giving 0xA00030500 above the low byte. The values are widened first because a 32-bit
        // number cannot be shifted by 32.
        kind |= std::uint64_t{code.roughness_first} << 8 | std::uint64_t{code.roughness_second} << 16;
        kind |= std::uint64_t{code.shape} << 32;
        auto installed = install_terrain_preview(jobs, ctx, picture_of(g), g.identity, kind, g.preview_image);
        t.notice = installed ? std::string(kShapeReadyText) : installed.error();
        return;
    }
    // The editor needs the source geometry as well as the landscape, so a render without it is
    // refused before acceptance.
    if (!g.output || !g.output->shape) {
        t.editor.clear_request();
        t.notice = std::string(kNoGeometryText);
        return;
    }
    auto accepted =
        accept_terrain_render(t.editor, op.request.key, g.lnd, op.draft, op.preference_flag, op.preference_value);
    if (!accepted) {
        t.editor.clear_request();
        t.notice = accepted.error();
        return;
    }
    if (!*accepted) return;
    // The setup's path does not install the preview here but holds it in staged_preview, and it
    // passes the random state on instead of committing it.
    if (op.follow_up == static_cast<std::uint8_t>(TerrainFollowUp::PrepareForSetup)) {
        t.staged_preview = HeldTerrainPreview{result.terrain};
        apply_terrain_to_setup(jobs, op.random_changed, op.random_state);
        return;
    }
    // Committed only after the editor has accepted the render, so a refused one leaves the random
    // sequence where it was.
    if (op.random_changed) t.random_state = op.random_state;
    jobs.refresh_terrain_drafts();
    auto installed = install_terrain_preview(jobs, ctx, picture_of(g), g.identity, kPreviewComplete, g.preview_image);
    t.notice = installed ? std::string(kPreviewReadyText) : installed.error();
    // Runs even when the preview could not be shown, since the terrain itself was accepted. It
    // comes last, so a notice such as the one for saving replaces the preview's.
    run_terrain_follow_up(jobs, op.follow_up);
}

// A refresh takes several results under one request. Until centre_started is set each one is a
// card's thumbnail; the one after that is the complete centre terrain, which finish_terrain_type
// accepts.
void finish_family_refresh(const TerrainJobs& jobs, const ui::Context& ctx,
                           const source::inspection::TerrainGenerated& result) {
    TerrainPanel& t = jobs.terrain;
    const tg::GeneratedTerrain& g = *result.terrain;
    PendingTerrainOperation op = std::exchange(t.pending, {});
    const std::shared_ptr<FamilyRefresh> request = op.refresh;
    if (!request || g.request_id != request->request.key.identity) {
        // The result belongs to another request, so the operation goes back untouched and keeps
        // waiting for its own.
        t.pending = std::move(op);
        return;
    }
    if (!boxed_request_answers(jobs, request->request)) return;
    if (request->centre_started) {
        finish_terrain_type(jobs, ctx, *request, g);
        return;
    }
    if (auto r = jobs.pages->refresh_terrain_thumbnail(jobs, ctx, g, request); !r) {
        t.editor.clear_request();
        t.notice = fmt::format("{} Previous terrain and variations retained.", r.error());
    }
}

// Accepts the rendered centre and only then replaces the cards, the random state and the preview,
// so that each refusal keeps the earlier terrain and family together.
void finish_terrain_type(const TerrainJobs& jobs, const ui::Context& ctx, FamilyRefresh& request,
                         const tg::GeneratedTerrain& result) {
    TerrainPanel& t = jobs.terrain;
    auto refuse = [&](std::string_view text) {
        t.editor.clear_request();
        t.notice = std::string(text);
    };
    if (!result.lnd || result.lnd->empty())
        return refuse("The new terrain type did not produce a complete landscape. Previous terrain retained.");
    if (!result.output || !result.output->shape)
        return refuse("The new terrain type has no editable source. Previous terrain retained.");
    const TerrainDraft& centre = request.cards[0].draft;
    // The preference is passed as valid only from 0 to 2; a centre with 3 goes in with the flag
    // false.
    auto completed = accept_terrain_render(t.editor, request.request.key, result.lnd, centre, centre.preference <= 2,
                                           centre.preference);
    if (!completed) return refuse(completed.error());
    if (!*completed) return;
    // The cards keep the silhouettes the change drew for them.
    if (t.family) {
        t.family->cards = request.cards;
        t.family->start_choices.reset();
    }
    t.random_state = request.random_state;
    t.family_changed = true;
    jobs.refresh_terrain_drafts();
    auto installed =
        install_terrain_preview(jobs, ctx, picture_of(result), result.identity, kPreviewComplete, result.preview_image);
    t.notice = installed ? "Terrain type selected. Seeds and roughness retained; all five silhouettes updated. Apply "
                           "selects the complete center for Setup."
                         : installed.error();
}

// Hands the centre card's draft to the setup, or the reason why there is none; both go through
// start_terrain_preparation. The same_folder helper reads t.family, so it may be called only after
// the null check.
void use_family_centre_for_setup(const TerrainJobs& jobs) {
    const TerrainPanel& t = jobs.terrain;
    auto same_folder = [&] {
        const auto& own = t.family->folder_path;
        const auto& current = jobs.data_folder;
        // Two absent folders count as the same one, and the paths are compared only when both are
        // present.
        return own.has_value() == current.has_value() && (!own || *own == *current);
    };
    if (!t.family)
        return jobs.start_terrain_preparation(std::unexpected("Load the original starting-terrain library first."));
    if (!same_folder())
        return jobs.start_terrain_preparation(
            std::unexpected("The starting-terrain library belongs to a different game-data folder."));
    // Card 0 is the centre. An empty theme there means that none of the choices has been selected
    // yet.
    const ChooserCard& centre = t.family->cards[0];
    if (centre.draft.settings.theme.empty())
        return jobs.start_terrain_preparation(std::unexpected("Choose one of the five original terrains."));
    jobs.start_terrain_preparation(centre.draft);  // the drawing stays shared
}

// Reached after an accepted render, or directly from commit_terrain_drafts when the terrain is
// already up to date.
void run_terrain_follow_up(const TerrainJobs& jobs, std::uint8_t action) {
    switch (action) {
        case static_cast<std::uint8_t>(TerrainFollowUp::Nothing): return;
        case static_cast<std::uint8_t>(TerrainFollowUp::Apply):
            // No new random state comes with this application, so the changed flag is 0 and the
            // present state is passed along.
            apply_terrain_to_setup(jobs, 0, jobs.terrain.random_state);
            return;
        case static_cast<std::uint8_t>(TerrainFollowUp::Save): save_terrain(jobs); return;
        case static_cast<std::uint8_t>(TerrainFollowUp::Name):
            jobs.terrain.name_entry = jobs.terrain.committed_name;
            jobs.terrain.name_error.reset();
            jobs.terrain.name_field_open = true;
            jobs.terrain.name_saves = true;  // the save dialog: its OK stores the terrain
            return;
        default:
            // Any value without a case above lands here: the editor's terrain is kept first, then
            // the page is left.
            jobs.terrain.retained_library_terrain = jobs.terrain.editor.current;
            jobs.go_back();
            return;
    }
}

// The first refusal sets the status line and ends the save.
void save_terrain(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (!jobs.source_worker.idle()) {
        t.notice = std::string(kTerrainBusyText);
        return;
    }
    if (!t.editor.current) {
        t.notice = std::string(kNoTerrainText);
        return;
    }
    // The same copy is encoded and then stored with the pending operation, so later edits in the
    // editor cannot change what this save stands for.
    TerrainDocument saved = *t.editor.current;
    if (saved.needs_update) {
        t.notice = "Update the edited terrain before saving.";
        return;
    }
    auto encoded = jobs.pages->encode_terrain(saved);
    if (!encoded) {
        t.notice = encoded.error();
        return;
    }
    // The text passed in is the one for a refusal. terrain_storage_action passes an empty text
    // because it only asks whether a folder exists.
    auto folder = jobs.storage.folder(kStorageUnavailableText);
    if (!folder) {
        t.notice = folder.error();
        return;
    }
    auto store =
        jobs.storage.stores.open_content(*folder, kSavedTerrainFile, kSavedTerrainBytes,
                                         {jobs.storage.original_roots(), ContentHeader::of({"KXTERR\x1A\0", 8}, 3)});
    // Opening can fail with an error or succeed without a store, and each case has its own text.
    if (!store || !*store) {
        t.notice = store ? std::string(kStorageUnavailableText) : store.error();
        return;
    }
    // Checked against the same limit the store was opened with, before a job is started.
    if (encoded->size() > kSavedTerrainBytes) {
        t.notice = "User content exceeds its storage limit.";
        return;
    }
    // Shared ownership lets the store live on with the worker's job after this function has
    // returned.
    std::shared_ptr<ContentStore> shared(std::move(*store));
    // Captures the pages pointer by value and not jobs, whose reference is good only for this
    // call. The pages must outlive the save.
    auto check = [pages = jobs.pages](std::span<const std::uint8_t> bytes) {
        return pages->check_saved_terrain(bytes);
    };
    if (auto started = jobs.source_worker.save_content(std::move(shared), std::string(kSavedTerrainFile),
                                                       std::move(*encoded), check);
        !started) {
        t.notice = started.error();
        return;
    }
    jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
    jobs.data_job_running = true;
    // Recorded only after the worker has accepted the save, so the refusals above leave no
    // operation pending.
    PendingTerrainOperation op;
    op.kind = TerrainKind::Saving;
    op.document = std::move(saved);
    t.pending = std::move(op);
    t.notice = "Saving terrain atomically in your user folder…";
}

}  // namespace kx::client::desktop
