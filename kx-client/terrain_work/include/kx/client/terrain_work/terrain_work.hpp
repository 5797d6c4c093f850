// The desktop's terrain work: the one pending terrain operation every terrain
// result must answer, the installed preview and chooser cards, and the
// terrain pages' operations the results hand on to. The terrain itself lives
// in the terrain editor model (terrain_editor), which this work drives. The
// shell applies terrain results on the main thread only; the jobs share
// nothing with it but immutable buffers and the folder index.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/mask_texture.hpp"
#include "kx/client/terrain_editor/terrain_editor.hpp"
#include "kx/client/terrain_menu/live/live_picture.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/id.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::terrain {
struct GenerationRequest;
struct Output;
}  // namespace kx::terrain
namespace kx::ui {
class Context;
}
namespace kx::client::preview {
struct Picture;
}
namespace kx::client::terrain_editor {
struct Library;
}
namespace kx::client::terrain_generation {
struct GeneratedTerrain;
struct ImportedTerrainResult;
struct StartTerrainChoice;
}  // namespace kx::client::terrain_generation

namespace kx::client::desktop {

class TerrainPreparation;
struct TerrainJobs;

using TerrainBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using TerrainStartLibrary = std::shared_ptr<const std::array<terrain_generation::StartTerrainChoice, 5>>;

inline constexpr std::string_view kAdoptedLandscapePath = "UserTerrain/Selected.lnd";
inline constexpr std::string_view kSavedTerrainFile = "terrain-v1.kxterrain";
inline constexpr std::uint64_t kSavedTerrainBytes = 8'388'608;
inline constexpr std::int32_t kThumbnailRender = 4;
inline constexpr std::string_view kPreviewTextureName = "terrain-editor-appearance";
inline constexpr std::string_view kTerrainBusyText = "Wait for the current terrain operation or cancel it first.";
inline constexpr std::string_view kNoTerrainText = "Choose or generate terrain first.";
inline constexpr std::string_view kNoFolderText = "Choose your original game-data folder first.";

// Low byte of the installed preview's kind word.
inline constexpr std::uint64_t kPreviewComplete = 0;
inline constexpr std::uint64_t kPreviewShape = 2;
inline constexpr std::uint64_t kPreviewShapeThumbnail = 3;

// The settings a terrain is generated from, with its drawing (a one-bit
// 1920 x 696 image, when drawn) and its preference byte (0 random, 1 open,
// 2 cavern).
struct TerrainDraft {
    terrain_editor::TerrainSettings settings;
    terrain::SharedMonoImage drawing;
    std::uint8_t preference = 0;
    friend bool operator==(const TerrainDraft&, const TerrainDraft&) = default;
};

using terrain_editor::TerrainDocument;
using terrain_editor::TerrainEditor;
using terrain_editor::TerrainRequestKey;

// The request fields every terrain operation that reads the game data keeps.
struct TerrainRequestContext {
    TerrainRequestKey key;
    std::shared_ptr<const assets::NativeDirectory> folder;  // compared by identity
    std::optional<std::filesystem::path> folder_path;
};

// One of the five chooser cards: 0 the centre, 1 to 4 the outer cards.
// The draft's preference byte is the card's terrain type and its settings'
// border the top border; the label is the card's display label as raw bytes
// (empty for a card the family drew itself).
struct ChooserCard {
    std::optional<ui::TextureHandle> texture;
    TerrainDraft draft;
    terrain::SharedMonoImage mask;  // the card's one-bit silhouette
    std::string label;
};

struct ChooserCards {
    std::array<ChooserCard, 5> cards;
    std::optional<std::filesystem::path> folder_path;
    base::Sha256Digest source{};
    // The original start library the cards came from; none for a restored
    // or redrawn family.
    TerrainStartLibrary start_choices;
};

// What the chooser's previews of a start library give: the cards and the
// settings a regeneration starts from.
struct ChoicePreviews {
    ChooserCards cards;
    TerrainDraft starting;
};

// The family chooser's selection of an outer card: the card rendered as a
// complete terrain, then the replacement's thumbnail, under one request.
struct VariationRequest {
    std::size_t selected = 1;  // at most 4
    std::optional<ui::TextureHandle> selected_texture;
    TerrainDraft selected_draft;
    std::string selected_label;
    TerrainDraft replacement_draft;
    std::optional<ui::TextureHandle> replacement_texture;  // rendered in advance
    terrain::SharedMonoImage replacement_mask;
    std::uint32_t random_state = 0;
    TerrainRequestContext request;
    std::uint8_t preference = 0;
    std::shared_ptr<const terrain_generation::GeneratedTerrain> stored;  // phase one's complete render
};

// A family refresh or terrain type change in progress: the five cards
// rebuilt (textures and silhouettes with them), the theme and water every
// card takes on commit, the cards still to draw (`order` from `position`
// on, one silhouette job at a time), and for a type change the complete
// centre rendered last. `request` holds its identity, the folder index and
// the folder path it started with.
struct FamilyRefresh {
    TerrainRequestContext request;
    std::array<ChooserCard, 5> cards;
    std::string theme;
    std::string water;
    std::vector<std::uint8_t> order;
    std::size_t position = 0;
    std::uint32_t random_state = 0;  // after the draws
    bool centre_stage = false;
    bool centre_started = false;
};

// The follow-up of an accepted complete render.
enum class TerrainFollowUp : std::uint8_t {
    Nothing = 0,
    Apply = 1,
    Save = 2,
    Name = 3,
    KeepAndBack = 4,  // and every other value but 5
    PrepareForSetup = 5,
};

enum class TerrainOperationKind : std::uint8_t {
    Variations = 0,
    FamilyRefresh = 1,
    Generation = 2,
    EditorImport = 3,
    SetupLibraryImport = 4,
    Adoption = 5,
    SavedLoad = 6,
    Saving = 7,
    NamedWrite = 8,
    NamedRead = 9,
    FamilyRestore = 10,
    FamilySave = 11,
    None = 255,
};

// The shell's one pending terrain operation. Kinds 2 to 5 fill `request`;
// the other fields belong to the kinds named beside them.
struct PendingTerrainOperation {
    TerrainOperationKind kind = TerrainOperationKind::None;
    TerrainRequestContext request;
    // Generation.
    std::uint8_t follow_up = 0;
    bool preference_flag = false;
    std::uint8_t preference_value = 0;
    std::uint32_t random_changed = 0;  // also adoption
    std::uint32_t random_state = 0;    // also adoption
    TerrainDraft draft;
    // Start-library import for a setup regeneration.
    std::uint32_t preference = 0;
    std::optional<TerrainDraft> adopted;
    // Adoption and saving: the document sent to the job.
    std::optional<TerrainDocument> document;
    std::shared_ptr<VariationRequest> variations;
    std::shared_ptr<FamilyRefresh> refresh;
    // Saved terrain load and named library read: the slot the job prepares
    // its value in, and whether the read prepares a named terrain (under
    // `request.key`). Named library write: the library once written.
    std::shared_ptr<TerrainPreparation> slot;
    // Family restore: the data folder when it started.
    std::optional<std::filesystem::path> family_folder;
    bool terrain_requested = false;
    std::shared_ptr<const terrain_editor::Library> library;
    std::string written_name;  // named library write: the name written (with `document`)
    std::string imported_file;  // editor import from the data folder: the file's path

    bool empty() const { return kind == TerrainOperationKind::None; }
};

// The single preview texture of the terrain pages.
struct InstalledTerrainPreview {
    std::optional<ui::TextureHandle> texture;
    bool installed = false;
    base::Sha256Digest identity{};
    std::uint64_t kind = 0;  // low byte kPreview*, bits 8-23 and 32-63 a shape render's two values
    std::uint64_t revision = 0;
    TerrainBytes landscape;  // complete previews only
    // The data-folder file the picture's terrain was imported from, until
    // another picture replaces it; empty for any other picture.
    std::string imported_from;
};

// A rendered preview held back until the adoption it belongs to succeeds.
struct HeldTerrainPreview {
    std::shared_ptr<const terrain_generation::GeneratedTerrain> result;
};

// The whole state of the terrain pages between frames; the shell owns one.
struct TerrainPanel {
    TerrainEditor editor;
    PendingTerrainOperation pending;
    // The pages' flags the results touch.
    bool initial_load_pending = false;
    bool chooser_continuation = false;
    std::array<bool, 2> files_page{false, false};
    std::string committed_name;
    std::string name_entry;
    std::optional<std::string> name_error;
    // The named-terrain name field: open while a name is typed, and whether
    // its Save stores the terrain (else it only names the page).
    bool name_field_open = false;
    bool name_saves = false;
    // A name already in the library, with the terrain to store under it,
    // until the user confirms the overwrite.
    std::optional<std::pair<std::string, TerrainDocument>> pending_overwrite;
    // The landscape code controls: the drafts they edit, the code as typed
    // and the profile it is read under, and the drawing's texture.
    terrain_editor::TerrainSettings draft = default_terrain_draft();
    std::string landscape_code_text = "0";
    std::string object_code_decimal = "0";
    terrain_editor::TerrainCodeProfile code_profile = terrain_editor::TerrainCodeProfile::Decimal;
    terrain_editor::MaskTexture mask;
    // The modern canvas's live picture, the complete terrain's decode and
    // the theme's soil it is built from.
    live::LivePreviews live;
    // The drawing canvas: the keyboard cursor in terrain pixels, the pointer
    // stroke running since its press, and the brush every stroke uses (the
    // Edit drawing tab's diameter, 90 while unset, sets the radius).
    terrain_editor::TerrainPoint drawing_cursor{960, 348};
    bool stroke_active = false;
    terrain_editor::TerrainPoint last_stroke_point;
    std::uint16_t brush_radius = 8;
    bool brush_erase = false;
    std::optional<std::uint16_t> brush_diameter;
    // The landscape viewport: the landscape pixel at the view's top-left
    // corner, and the pointer drags of the view and of its overview with
    // their last positions in whole points.
    terrain_editor::TerrainPoint view_offset;
    bool view_drag = false;
    terrain_editor::TerrainPoint view_drag_last;
    bool overview_drag = false;
    terrain_editor::TerrainPoint overview_drag_last;
    // The terrain pages' one-line notice.
    std::string notice =
        "Choose original text or the compatible decimal seed profile, or import terrain. Apply returns the checked "
        "landscape to Setup.";
    bool regeneration_pending = false;
    std::optional<ChooserCards> staged_family;
    std::optional<ChooserCards> family;
    std::optional<HeldTerrainPreview> staged_preview;
    InstalledTerrainPreview preview;
    std::uint32_t random_state = 1;  // the frontend random stream, seeded as the original seeds it
    std::optional<TerrainDocument> setup_terrain;
    std::optional<std::filesystem::path> setup_terrain_folder;
    // Whether the adopted terrain is an original terrain of the start
    // library, and the same for the preparation that will be adopted next.
    bool adopted_from_start_library = false;
    bool preparing_start_library = false;
    std::optional<TerrainDocument> retained_library_terrain;  // kept by a follow-up for the page Back returns to
    std::string resource_path = "Data/Gfx/Gfx.dir";           // the setup's selected terrain resource
    std::shared_ptr<const void> setup_resources;              // the adopted terrain's prepared match resources
    std::string setup_terrain_line;                           // the setup's line on its terrain
    bool setup_terrain_focus = false;
    std::optional<std::uint8_t> hub_focus;  // an EditorKind's value
    // The named terrain library as last read or written; null until read.
    std::shared_ptr<const terrain_editor::Library> named_library;
    bool named_library_requested = false;
    bool library_loaded = false;
    std::optional<std::string> selected_named_terrain;  // the name selected in the library list
    // The import the pages ask for: the entry's path (relative to the data
    // folder or to `import_folder`, empty for the data folder) and its
    // format (0 landscape, 1 drawing, 2 bitmap, 3 five-terrain start library).
    std::string import_name = "Data/land.dat";
    std::string import_folder;
    std::uint8_t import_format = 0;
    // The widget that held the focus when a page started a job, given back
    // once the job has ended.
    std::optional<ui::Id> focus_after_job;
    // Hidden themes ("-" names) are listed for the rest of the run.
    bool show_hidden_themes = false;
    bool saved_terrain_requested = false;  // once a run
    bool auto_import_requested = false;    // an import on the next idle frame
    bool initial_choices_requested = false;
    bool close_after_storage = false;  // go back when the storage job ends
    bool family_changed = false;       // since the family was last retained
    bool family_retention_refused = false;
    // The landscape code the frontend shows for the setup's landscape, when
    // it came with one; typing it again lists the hidden themes instead.
    std::optional<std::string> supplied_code;

    // The original-look terrain window. Its mode is two flags (both clear:
    // Preview; `landscape_choice_tab`: Select landscape; `drawing_tab` alone:
    // Edit drawing) and lasts as long as the panel. The focus hand-backs are
    // one-shot flags the widget that takes the focus clears.
    bool drawing_tab = false;
    bool landscape_choice_tab = false;
    bool family_restore_tried = false;
    bool files_open = false;  // the Files and tools window
    bool focus_files_button = false;
    bool files_job_pending = false;  // a job started inside the Files and tools window
    // The Object code field's text between frames, and the code it was last
    // written from.
    std::optional<std::string> object_code_text;
    std::optional<std::uint32_t> object_code_shown;
    // The landscape-code dialog: open while its draft is there; OK reads the
    // text as Windows-1252 under profile 3, as original text otherwise.
    std::optional<std::string> code_dialog_draft;
    std::string code_dialog_error;
    bool focus_code_field = false;
    std::uint8_t code_dialog_profile = 2;
    bool focus_code_button = false;
    // The save dialog is `name_field_open` over `name_entry`; a refused name
    // (`name_error`) shows the attention dialog over it. The focus marks
    // each dialog leaves behind, and a deletion waiting for its confirmation
    // (a replacement waits in `pending_overwrite`).
    bool focus_name_field = false;
    bool focus_save_button = false;
    std::optional<std::string> pending_delete;

    static terrain_editor::TerrainSettings default_terrain_draft();
};

// The terrain pages' own operations, which the results hand on to. The base
// class is this build's stand-in for the pages that are not there yet.
class TerrainPages {
public:
    virtual ~TerrainPages() = default;
    // Makes an imported landscape the editor's terrain and installs its preview.
    [[nodiscard]] virtual std::expected<void, std::string> accept_terrain_result(
        const TerrainJobs& jobs, const ui::Context& ctx, const terrain_generation::ImportedTerrainResult& result);
    // The chooser cards of a start library, each preview that fits uploaded.
    [[nodiscard]] virtual std::expected<ChoicePreviews, std::string> choice_preview(
        const TerrainJobs& jobs, const ui::Context& ctx, const std::optional<std::filesystem::path>& folder_path,
        const base::Sha256Digest& source, const TerrainStartLibrary& library);
    // A refresh's silhouette for the card at its position: kept with its
    // thumbnail texture, then the refresh goes on.
    [[nodiscard]] virtual std::expected<void, std::string> refresh_terrain_thumbnail(
        const TerrainJobs& jobs, const ui::Context& ctx, const terrain_generation::GeneratedTerrain& result,
        std::shared_ptr<FamilyRefresh> request);
    // The start library's choices are in: the setup's initial choice takes
    // the centre when it asked for one.
    virtual void run_terrain_chooser_step(const TerrainJobs& jobs);
    // New settings from the frontend random stream, which it advances.
    virtual TerrainDraft regenerated_with_preference(const TerrainDraft& draft, std::uint32_t preference,
                                                     std::uint8_t preference_byte, std::uint32_t& random_state);
    // The saved terrain record of a document, and its check before writing.
    [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, std::string> encode_terrain(
        const TerrainDocument& document);
    [[nodiscard]] virtual std::expected<void, std::string> check_saved_terrain(std::span<const std::uint8_t> bytes);
};

// A finished import or generation as the editor accepts it: a complete
// landscape or else the drawing, the folders it names, a cavern override
// (0 open, 1 cavern; other values are none) and its preview.
struct TerrainResult {
    TerrainBytes landscape;
    terrain::SharedMonoImage drawing;
    std::string theme;
    std::string water;
    std::optional<std::uint32_t> cavern_override;
    const preview::Picture* picture = nullptr;
    base::Sha256Digest identity{};
    std::uint64_t preview_kind = 0;
};

// The result becomes the current document, carrying the previous one's
// terrain type; the drafts follow it and its preview is installed.
[[nodiscard]] std::expected<void, std::string> accept_terrain_result(const TerrainJobs& jobs, const ui::Context& ctx,
                                                                     const TerrainResult& result);

// The generation job's request for a draft: a complete landscape (from the
// drawing when there is one), a shape render or a thumbnail render.
terrain::GenerationRequest generation_request(const TerrainDraft& draft, std::int32_t kind, std::uint64_t identity);

// A finished complete render handed to the editor model: the draft's
// settings, its drawing when it was drawn, and the preference to record
// (the flag's value, else the current document's).
[[nodiscard]] std::expected<bool, std::string> accept_terrain_render(TerrainEditor& editor, TerrainRequestKey key,
                                                                     TerrainBytes landscape, const TerrainDraft& draft,
                                                                     bool preference_flag, std::uint8_t preference);

// The pages' flags, drafts and code texts back to a fresh panel's; the
// editor, the pending operation and the setup's terrain stay.
void reset_terrain_pages(TerrainPanel& panel);

// The largest texture side the display accepts, read afresh each time.
std::uint64_t texture_size_limit(const ui::Context& ctx);

}  // namespace kx::client::desktop
