// The terrain editor's request state and codes, the display's texture limit,
// and this build's stand-ins for the terrain pages' own operations.
#include "kx/client/terrain_work/terrain_work.hpp"

#include <limits>

#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {

namespace tg = terrain_generation;

std::string canonical_code(const terrain_editor::TerrainSettings& settings) {
    return fmt::format("{:08X}{:02X}{:02X}", settings.shape, settings.roughness_first, settings.roughness_second);
}

[[nodiscard]] std::expected<std::string, std::string> parse_canonical_code(std::string_view text) {
    if (text.size() != 12) return std::unexpected(std::string(kCodeFormText));
    std::string code;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool upper = c >= 'A' && c <= 'F';
        const bool lower = c >= 'a' && c <= 'f';
        if (!digit && !upper && !lower) return std::unexpected(std::string(kCodeFormText));
        code.push_back(lower ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return code;
}

std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_generation() {
    if (request_counter == std::numeric_limits<std::uint64_t>::max())
        return std::unexpected(std::string(kIdentitiesExhaustedText));
    ++request_counter;
    pending = TerrainRequestKey{request_counter, revision};
    pending_code.reset();
    return *pending;
}

void TerrainEditor::edit_drawing() {
    ++revision;
    if (document) document->unrendered_edits = true;
}

std::expected<bool, std::string> TerrainEditor::complete_render_with_preference(
    TerrainRequestKey key, TerrainBytes landscape, const TerrainDraft& draft,
    std::shared_ptr<const terrain::Output> geometry, bool preference_flag, std::uint8_t preference) {
    if (pending != key || revision != key.revision) return false;
    // A landscape-code entry asked for this exact code; anything else is not its terrain.
    if (pending_code && *pending_code != canonical_code(draft.settings))
        return std::unexpected(std::string(kCodeDisagreesText));
    TerrainDocument next{draft, std::move(landscape), std::move(geometry), false};
    if (!preference_flag)
        next.draft.preference = document ? document->draft.preference : draft.preference;
    else
        next.draft.preference = preference;
    document = std::move(next);
    ++revision;
    clear_request();
    return true;
}

std::uint64_t texture_size_limit(const ui::Context& ctx) { return ctx.max_texture_side(); }

// The stand-in editor takes the imported terrain as its document; only a
// complete landscape has the bytes a match needs.
std::expected<void, std::string> TerrainPages::accept_terrain_result(DesktopShell& shell, const ui::Context& ctx,
                                                                     const tg::ImportedTerrainResult& result) {
    if (!result.terrain)
        return std::unexpected(std::string("The imported terrain is empty. Previous terrain retained."));
    const tg::ImportedTerrain& imported = *result.terrain;
    TerrainDocument document;
    document.draft.settings.theme = imported.theme_directory;
    document.draft.settings.water = imported.water_directory;
    document.draft.drawing = imported.image;
    document.landscape = imported.lnd;
    document.unrendered_edits = !imported.complete;
    TerrainEditor& editor = shell.terrain.editor;
    editor.clear_request();
    editor.document = std::move(document);
    ++editor.revision;
    const auto& picture = imported.preview.picture;
    return shell.install_terrain_preview(ctx, picture ? &*picture : nullptr, result.digest,
                                         imported.complete ? kPreviewComplete : kPreviewShape);
}

std::expected<ChoicePreviews, std::string> TerrainPages::choice_preview(
    DesktopShell&, const ui::Context& ctx, const std::optional<std::filesystem::path>& folder_path,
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
        card.draft.settings.roughness_first = static_cast<std::uint8_t>(choice.settings & 0xff);
        card.draft.settings.roughness_second = static_cast<std::uint8_t>(choice.settings >> 8 & 0xff);
        card.draft.settings.object_amount = static_cast<std::uint8_t>(choice.settings >> 16 & 0xff);
        card.draft.settings.cavern = (choice.settings >> 24 & 1) != 0;
        card.draft.settings.shape = choice.word1;
        card.draft.settings.object_code = choice.word2;
        card.draft.preference = choice.header[0];
        card.mask = choice.picture;
        const auto& picture = choice.preview.picture;
        if (!picture) continue;
        const std::uint64_t pixels = std::uint64_t{picture->width} * picture->height;
        if (pixels == 0 || pixels > 2'097'152 || picture->pixels.size() != pixels * 4)
            return std::unexpected(std::string("Original terrain preview has inconsistent dimensions."));
        if (picture->width > limit || picture->height > limit) continue;
        card.texture = ctx.add_named_texture(
            fmt::format("original-terrain-choice-{}", i),
            ui::ColorImage::from_rgba_unmultiplied({picture->width, picture->height}, picture->pixels),
            ui::TextureOptions::linear());
    }
    out.starting = out.cards.cards[0].draft;
    return out;
}

void TerrainPages::finish_terrain_type(DesktopShell&, const ui::Context&, ChoicePreviewRequest&,
                                       const tg::GeneratedTerrain&) {}

std::expected<void, std::string> TerrainPages::refresh_terrain_thumbnail(DesktopShell&, const tg::GeneratedTerrain&,
                                                                         ChoicePreviewRequest&, std::size_t) {
    return {};
}

void TerrainPages::run_terrain_chooser_step(DesktopShell&) {}

// The frontend stream's own step (a 32-bit linear congruential generator);
// the regenerated terrain takes a new shape and object seed from it.
TerrainDraft TerrainPages::regenerated_with_preference(const TerrainDraft& draft, std::uint32_t, std::uint8_t,
                                                       std::uint32_t& random_state) {
    auto next = [&] {
        random_state = random_state * 1'103'515'245u + 12'345u;
        return random_state;
    };
    TerrainDraft out = draft;
    out.settings.shape = next();
    out.settings.object_code = next();
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> TerrainPages::encode_terrain(const TerrainDocument&) {
    return std::unexpected(std::string("Saving terrain is not available in this build."));
}

std::expected<void, std::string> TerrainPages::check_saved_terrain(std::span<const std::uint8_t>) { return {}; }

}  // namespace kx::client::desktop
