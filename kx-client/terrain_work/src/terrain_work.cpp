// The terrain panel's drafts, the display's texture limit, and this build's
// stand-ins for the terrain pages' own operations, which go to the terrain
// editor model.
#include "kx/client/terrain_work/terrain_work.hpp"

#include <fmt/format.h>

#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/family.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/formats/landscape.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {

namespace tg = terrain_generation;

// Turns an import, a finished render or the start library into editor documents, chooser cards and
// drafts, and puts the terrain pages back to their opening state. An import passes two stages: the
// TerrainPages member reduces it to a TerrainResult, and the free function of the same name builds
// settings and a document from that, selects it in the editor, refreshes the drafts and installs
// the preview. Failures come back as text, and an import refused before the document is selected
// leaves the old terrain in place. The default draft here is also what a reset restores.
terrain_editor::TerrainSettings TerrainPanel::default_terrain_draft() {
    terrain_editor::TerrainSettings s;
    s.theme = "Data/LEVEL/CHEESE";
    s.water = "Data/Water/Purple";
    s.roughness_first = 50;
    s.roughness_second = 50;
    s.object_amount = 100;
    return s;
}

// Drops half-entered names, open overwrite and delete questions, and dialog drafts. The editor's
// document, the chooser family and the pending operation are not touched, so a caller that wants
// those gone must clear them itself.
void reset_terrain_pages(TerrainPanel& panel) {
    panel.initial_load_pending = false;
    panel.chooser_continuation = false;
    panel.files_page = {false, false};
    panel.committed_name.clear();
    panel.name_entry.clear();
    panel.name_error.reset();
    panel.name_field_open = false;
    panel.name_saves = false;
    panel.pending_overwrite.reset();
    panel.pending_delete.reset();
    panel.files_open = false;
    panel.files_job_pending = false;
    panel.code_dialog_draft.reset();
    panel.code_dialog_error.clear();
    panel.object_code_text.reset();
    panel.object_code_shown.reset();
    panel.draft = TerrainPanel::default_terrain_draft();
    // The code texts and the profile are parsed together with the draft when an import is
    // accepted, so they go back together with it; an old text would otherwise be read against the
    // new draft.
    panel.landscape_code_text = "0";
    panel.object_code_decimal = "0";
    panel.code_profile = terrain_editor::TerrainCodeProfile::Decimal;
    panel.mask = {};
}

// The landscape is moved into the editor, while the drawing is only lent as a raw pointer, so the
// draft must outlive the call.
std::expected<bool, std::string> accept_terrain_render(TerrainEditor& editor, TerrainRequestKey key,
                                                       TerrainBytes landscape, const TerrainDraft& draft,
                                                       bool preference_flag, std::uint8_t preference) {
    std::optional<terrain_editor::GenerationPreference> recorded;
    // Without the flag the optional stays empty, which is not the same as recording preference 0.
    if (preference_flag) recorded = static_cast<terrain_editor::GenerationPreference>(preference);
    // A drawing still held by the draft is passed on only in drawing mode; with the mode off the
    // editor gets null.
    const terrain::MonoImage* source = draft.settings.drawing_mode && draft.drawing ? draft.drawing.get() : nullptr;
    return editor.complete_render_with_preference(key, std::move(landscape), draft.settings, source, recorded);
}

// The limit is for one side in pixels; choice_preview compares width and height with it
// separately.
std::uint64_t texture_size_limit(const ui::Context& ctx) { return ctx.max_texture_side(); }

// An imported landscape or drawing becomes the editor's document.
std::expected<void, std::string> TerrainPages::accept_terrain_result(const TerrainJobs& jobs, const ui::Context& ctx,
                                                                     const tg::ImportedTerrainResult& result) {
    // Refused before anything is read or changed.
    if (!result.terrain)
        return std::unexpected(std::string("The imported terrain is empty. Previous terrain retained."));
    const tg::ImportedTerrain& imported = *result.terrain;
    TerrainResult accepted;
    // An incomplete import passes no landscape, even if it holds one, so the next stage falls back
    // to the drawing.
    accepted.landscape = imported.complete ? imported.lnd : nullptr;
    accepted.drawing = imported.image;
    accepted.theme = imported.theme_directory;
    accepted.water = imported.water_directory;
    // A record that does not parse leaves the override unset, and the cavern flag and border then
    // come from the settings alone.
    if (accepted.landscape) {
        // A landscape's border word says whether it is a cavern.
        if (auto record = formats::LandscapeRecord::parse(*accepted.landscape))
            accepted.cavern_override = record->border_word;
    }
    const auto& picture = imported.preview.picture;
    // Points into the caller's result rather than at a copy; it stays valid because result
    // outlives the call below.
    accepted.picture = picture ? &*picture : nullptr;
    accepted.identity = result.digest;
    accepted.preview_kind = imported.complete ? kPreviewComplete : kPreviewShape;
    // The qualified name is needed: inside this member the plain name would find the member first,
    // not the free function.
    return desktop::accept_terrain_result(jobs, ctx, accepted);
}

// Works out the settings and the document first and touches the editor only once both are good.
std::expected<void, std::string> accept_terrain_result(const TerrainJobs& jobs, const ui::Context& ctx,
                                                       const TerrainResult& result) {
    TerrainPanel& t = jobs.terrain;
    TerrainEditor& editor = t.editor;
    const TerrainPanel& panel = t;
    // Codes typed into the panel but not yet applied count for the import. If they do not parse,
    // the current document's settings are used, and without a document the draft's.
    auto parsed = terrain_editor::parse_terrain_code_input(panel.draft, panel.landscape_code_text, panel.code_profile,
                                                           panel.object_code_decimal,
                                                           editor.current ? editor.current->provenance : std::nullopt);
    terrain_editor::TerrainSettings settings = parsed           ? *parsed
                                               : editor.current ? editor.current->settings
                                                                : panel.draft;
    // Tests the base settings, before the imported theme, water and border are laid over them.
    if (auto valid = settings.validate(); !valid) return std::unexpected(std::move(valid.error()));
    if (!result.theme.empty()) settings.theme = result.theme;
    if (!result.water.empty()) settings.water = result.water;
    // Border words 0 and 1 also set the cavern flag and the lowest bit of shape, so the three
    // agree. With shape 6 and border 1, shape becomes 7 and cavern true; with shape 7 and border
    // 0, shape becomes 6 and cavern false.
    if (result.cavern_override && *result.cavern_override <= 1) {
        const bool cavern = *result.cavern_override == 1;
        settings.shape = (settings.shape & ~1u) | (cavern ? 1u : 0u);
        settings.cavern = cavern;
        settings.border = *result.cavern_override;
    } else if (result.cavern_override) {
        settings.border = *result.cavern_override;  // another border word is carried unchanged
    }
    settings.drawing_mode = true;
    // Starts out as the refusal, so a result with neither source falls through to this text.
    std::expected<TerrainDocument, std::string> document = std::unexpected(
        std::string("The imported terrain has neither a complete landscape nor a drawing. Previous terrain retained."));
    // The landscape wins when both are present; one with no bytes counts as absent.
    if (result.landscape && !result.landscape->empty())
        document = TerrainDocument::from_landscape(result.landscape, settings);
    else if (result.drawing)
        document = TerrainDocument::from_drawing(*result.drawing, settings);
    if (!document) return std::unexpected(std::move(document).error());
    // From here the old document is given up, so every refusal that promises to retain it has to
    // come earlier.
    editor.clear_request();
    // Must be read before select replaces the current document; the import itself brings no
    // preference.
    if (editor.current) document->preference = editor.current->preference;
    editor.select(std::move(*document));
    jobs.refresh_terrain_drafts();
    // Comes after the selection, so a failed preview is reported while the imported document stays
    // in the editor.
    return install_terrain_preview(jobs, ctx, result.picture, result.identity, result.preview_kind);
}

// Fills one card for each library entry, in library order, and offers the first as the starting
// draft.
std::expected<ChoicePreviews, std::string> TerrainPages::choice_preview(
    const TerrainJobs&, const ui::Context& ctx, const std::optional<std::filesystem::path>& folder_path,
    const base::Sha256Digest& source, const TerrainStartLibrary& library) {
    if (!library) return std::unexpected(std::string("Load the original starting-terrain library first."));
    ChoicePreviews out;
    out.cards.folder_path = folder_path;
    out.cards.source = source;
    const std::uint64_t limit = texture_size_limit(ctx);
    for (std::size_t i = 0; i < library->size(); ++i) {
        const tg::StartTerrainChoice& choice = (*library)[i];
        ChooserCard& card = out.cards.cards[i];
        card.draft.settings.theme = choice.theme_directory;
        card.draft.settings.water = choice.water_directory;
        // The settings word is unpacked from its lowest byte up: two roughness values, the object
        // amount, then one cavern bit. For example 0x01643232 gives 50, 50, 100 and a cavern.
        card.draft.settings.roughness_first = static_cast<std::uint8_t>(choice.settings & 0xff);
        card.draft.settings.roughness_second = static_cast<std::uint8_t>(choice.settings >> 8 & 0xff);
        card.draft.settings.object_amount = static_cast<std::uint8_t>(choice.settings >> 16 & 0xff);
        card.draft.settings.cavern = (choice.settings >> 24 & 1) != 0;
        card.draft.settings.shape = choice.word1;
        card.draft.settings.object_code = choice.word2;
        card.draft.preference = choice.header[0];
        card.mask = choice.picture;
        card.label = choice.preview.description;
        // Returning drops the textures made so far with `out`.
        if (choice.preview.description.size() > terrain_editor::kFamilyLabelMaxBytes)
            return std::unexpected(std::string("Original terrain label exceeds its supported bound."));
        const auto& picture = choice.preview.picture;
        // A choice without a picture keeps its draft, mask and label and just has no texture.
        if (!picture) continue;
        const std::uint64_t pixels = std::uint64_t{picture->width} * picture->height;
        // Pixels are four bytes each, so 160 x 58 needs exactly 37,120 bytes. The product is taken
        // in 64 bits so it cannot wrap before the test. A mismatch refuses the whole library, not
        // just the card.
        if (pixels == 0 || pixels > 2'097'152 || picture->pixels.size() != pixels * 4)
            return std::unexpected(std::string("Original terrain preview has inconsistent dimensions."));
        // Too large for this display is no error: the card is kept without a texture.
        if (picture->width > limit || picture->height > limit) continue;
        card.texture = ctx.add_named_texture(
            fmt::format("original-terrain-choice-{}", i),
            ui::ColorImage::from_rgba_unmultiplied({picture->width, picture->height}, picture->pixels),
            ui::TextureOptions::linear());
    }
    out.cards.start_choices = library;
    out.starting = out.cards.cards[0].draft;
    return out;
}

// New settings from the frontend random stream: the clock word scales the
// draws and the preference byte chooses the kind.
TerrainDraft TerrainPages::regenerated_with_preference(const TerrainDraft& draft, std::uint32_t clock_word,
                                                       std::uint8_t preference_byte, std::uint32_t& random_state) {
    // Bytes 0 to 2 name a kind; a larger one, such as 7, is treated as Random.
    const auto preference = preference_byte <= 2 ? static_cast<terrain_editor::GenerationPreference>(preference_byte)
                                                 : terrain_editor::GenerationPreference::Random;
    // The copy carries the drawing and the preference over; only the settings are replaced.
    TerrainDraft out = draft;
    // The stream state is advanced in place, so a caller that may still abandon the draw should
    // pass a copy.
    out.settings = draft.settings.regenerated_with_preference(clock_word, preference, random_state);
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> TerrainPages::encode_terrain(const TerrainDocument& document) {
    return terrain_editor::TerrainSave::encode(document);
}

// The save job decodes the record once more before it writes: no file is
// written that a later load would refuse.
std::expected<void, std::string> TerrainPages::check_saved_terrain(std::span<const std::uint8_t> bytes) {
    // Only success or failure matters; the decoded document is dropped.
    auto decoded = terrain_editor::TerrainSave::decode(bytes);
    if (!decoded) return std::unexpected(std::move(decoded).error());
    return {};
}

}  // namespace kx::client::desktop
