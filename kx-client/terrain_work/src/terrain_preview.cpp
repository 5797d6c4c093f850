// The terrain pages' preview texture, refused when the display cannot show
// its size and never uploaded twice for the same picture, and the variation
// chooser's two jobs: the selected outer card rendered as the new complete
// terrain, then a replacement variation's thumbnail for that card.
#include <fmt/format.h>

#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_work/family/family_variations.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {

namespace {

namespace tg = terrain_generation;

// Four bytes for each of 9,280 pixels. The first factor is widened so the whole product is
// computed as size_t.
constexpr std::size_t kThumbnailBytes = std::size_t{kThumbnailWidth} * kThumbnailHeight * 4;  // 37,120

}  // namespace

// Shows a picture as the page's preview, or reports why it cannot. A null picture is allowed and
// counts as a failure. The image is an optional ready-made conversion of the same picture, used to
// avoid converting the pixels again.
std::expected<void, std::string> install_terrain_preview(const TerrainJobs& jobs, const ui::Context& ctx,
                                                         const preview::Picture* picture,
                                                         const base::Sha256Digest& identity, std::uint64_t kind,
                                                         std::shared_ptr<const ui::ColorImage> image) {
    InstalledTerrainPreview& shown = jobs.terrain.preview;
    shown.imported_from.clear();  // an import that installs its picture names its file afterwards
    // A failure removes the old picture too, so it cannot be taken for the newly loaded terrain.
    // The identity stays, but with installed false the reuse check below cannot match it, and the
    // next attempt uploads again.
    auto clear = [&](std::string_view text) -> std::expected<void, std::string> {
        shown.texture.reset();
        shown.installed = false;
        shown.landscape.reset();
        return std::unexpected(std::string(text));
    };
    // A picture whose bytes do not fill its size is no picture at all.
    if (!picture || picture->pixels.size() != std::size_t{picture->width} * picture->height * 4)
        return clear("Terrain loaded, but its visual preview is unavailable. Previous Setup retained.");
    const std::uint64_t limit = texture_size_limit(ctx);
    if (picture->width > limit || picture->height > limit)
        return clear("Terrain loaded, but this display cannot show its preview size. Previous Setup retained.");

    // Kind, revision and landscape are refreshed before the reuse check, because the same picture
    // may now stand for another editor revision.
    shown.kind = kind;
    shown.revision = jobs.terrain.editor.revision;
    // The low byte holds the preview's kind. finish_plain_generation packs roughness values and
    // the shape code into the bits above it, so a comparison of the whole number would miss.
    const bool complete = (kind & 0xff) == kPreviewComplete;
    // Only a complete preview is tied to the landscape it shows; a shape preview leaves this null.
    shown.landscape = complete && jobs.terrain.editor.current ? jobs.terrain.editor.current->landscape : nullptr;
    // The same picture is already on the display. The texture is kept and only the fields above
    // have changed.
    if (shown.installed && shown.identity == identity && shown.texture) return {};

    const ui::TextureOptions options =
        jobs.frontend_picture_flag ? ui::TextureOptions::linear() : ui::TextureOptions::nearest();
    // The supplied image is used only when its size agrees with the picture; otherwise it is built
    // from the raw pixels.
    const ui::ImageSize size{picture->width, picture->height};
    if (!image || image->size != size)
        image = std::make_shared<const ui::ColorImage>(ui::ColorImage::from_rgba_unmultiplied(size, picture->pixels));
    shown.texture = ctx.add_named_texture(std::string(kPreviewTextureName), std::move(image), options);
    shown.installed = true;
    shown.identity = identity;
    return {};
}

// Runs once for each of up to two results of one request, and request->stored tells them apart.
// The first result is the complete terrain and is put aside there; the second is the thumbnail for
// the card that was chosen. A thumbnail rendered in advance skips the second job.
void finish_variation_generation(const TerrainJobs& jobs, const ui::Context& ctx,
                                 const source::inspection::TerrainGenerated& result) {
    const tg::GeneratedTerrain& g = *result.terrain;
    // The operation is taken out at once and put back in two cases only: the result belongs to
    // another request, or phase two has started. Every other exit leaves pending empty, which ends
    // the operation.
    PendingTerrainOperation op = std::exchange(jobs.terrain.pending, {});
    // A copy of the shared pointer, so the request stays alive after op is moved back or
    // destroyed.
    const std::shared_ptr<VariationRequest> request = op.variations;
    if (!request || g.request_id != request->request.key.identity) {
        jobs.terrain.pending = std::move(op);
        return;
    }
    if (!boxed_request_answers(jobs, request->request)) return;
    if (!request->stored) {  // phase one: the selected card as a complete terrain
        if (!g.lnd)
            return fail_terrain_variations(jobs, "The selected variation did not produce a complete landscape.");
        // The terrain is held here and not yet given to the editor, so a failure in phase two
        // still leaves the previous terrain and cards in place.
        request->stored = result.terrain;
        if (request->replacement_mask)  // its thumbnail was rendered in advance
            return finish_variation_selection(jobs, ctx, *request, request->replacement_texture, nullptr);
        // Phase two reuses the same identity. The editor's request is still open under it, so the
        // checks at the top serve both results.
        auto started = jobs.source_worker.generate_terrain(
            request->request.folder,
            generation_request(request->replacement_draft, kThumbnailRender, request->request.key.identity));
        if (!started) return fail_terrain_variations(jobs, started.error());
        jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
        jobs.data_job_running = true;
        jobs.terrain.pending = std::move(op);
        return;
    }
    // Phase two: the replacement's thumbnail.
    if (!g.output || g.output->kind != kThumbnailRender)
        return fail_terrain_variations(jobs, "The replacement variation did not produce a thumbnail.");
    // The collision image becomes the card's mask. It is copied because the result is shared and
    // const.
    auto mask = std::make_shared<const terrain::MonoImage>(g.output->collision);
    if (!g.preview.picture) return fail_terrain_variations(jobs, "The replacement variation has no preview image.");
    const preview::Picture& picture = *g.preview.picture;
    const std::uint64_t limit = texture_size_limit(ctx);
    // The size must be exactly that of a thumbnail, the bytes must fill it, and the display must
    // be able to hold it.
    if (picture.width != kThumbnailWidth || picture.height != kThumbnailHeight ||
        picture.pixels.size() != kThumbnailBytes || picture.width > limit || picture.height > limit)
        return fail_terrain_variations(jobs, "This display cannot show the replacement terrain thumbnail.");
    // The texture name joins request and card, so identity 7 with card 3 gives
    // "terrain-variation-7-3" and does not collide with another card's texture.
    ui::TextureHandle texture = ctx.add_named_texture(
        fmt::format("terrain-variation-{}-{}", request->request.key.identity, request->selected),
        ui::ColorImage::from_rgba_unmultiplied({picture.width, picture.height}, picture.pixels), ui::TextureOptions{});
    finish_variation_selection(jobs, ctx, *request, std::move(texture), std::move(mask));
}

// Hands the stored terrain to the editor, then moves the chosen card to the centre and gives its
// place to the replacement. Nothing in the chooser changes until the editor has accepted the
// render.
void finish_variation_selection(const TerrainJobs& jobs, const ui::Context& ctx, VariationRequest& request,
                                std::optional<ui::TextureHandle> texture, terrain::SharedMonoImage mask) {
    // Taking the terrain out means that a second call on the same request finds nothing and
    // returns.
    const std::shared_ptr<const tg::GeneratedTerrain> stored = std::exchange(request.stored, nullptr);
    if (!stored || !stored->lnd) return;
    if (!stored->output || !stored->output->shape)
        return fail_terrain_variations(jobs, "The selected variation has no editable source geometry.");
    auto accepted = accept_terrain_render(jobs.terrain.editor, request.request.key, stored->lnd, request.selected_draft,
                                          true, request.preference);
    if (!accepted) return fail_terrain_variations(jobs, accepted.error());
    // The editor reported no error but did not take the render, so the operation ends without a
    // notice.
    if (!*accepted) return;

    if (jobs.terrain.family && request.selected < jobs.terrain.family->cards.size()) {
        auto& cards = jobs.terrain.family->cards;
        ChooserCard& centre = cards[0];
        ChooserCard& chosen = cards[request.selected];
        // The centre takes the chosen card's mask before that card receives its replacement; the
        // other way round both would show the replacement.
        centre.mask = chosen.mask;
        if (mask) chosen.mask = std::move(mask);
        centre.draft = request.selected_draft;
        centre.texture = request.selected_texture;
        centre.label = request.selected_label;
        chosen.draft = request.replacement_draft;
        chosen.label.clear();
        chosen.texture = std::move(texture);
        // Card 0 is the centre, so the loop starts at 1. The outer cards take over the centre's
        // theme and water so that all cards agree.
        for (std::size_t i = 1; i < cards.size(); ++i) {
            cards[i].draft.settings.theme = centre.draft.settings.theme;
            cards[i].draft.settings.water = centre.draft.settings.water;
        }
    }
    if (jobs.terrain.family) jobs.terrain.family->start_choices.reset();
    // The random state reached while drawing the variations is committed only here, so a failed
    // selection does not use it up.
    jobs.terrain.random_state = request.random_state;
    jobs.terrain.family_changed = true;
    jobs.refresh_terrain_drafts();
    const auto& picture = stored->preview.picture;
    // A preview that cannot be shown does not undo the selection; it only replaces the success
    // notice.
    auto installed = install_terrain_preview(jobs, ctx, picture ? &*picture : nullptr, stored->identity,
                                             kPreviewComplete, stored->preview_image);
    jobs.terrain.notice = installed ? std::string(
                                          "Variation selected. The chosen outer card has been regenerated; Apply "
                                          "selects the complete landscape for Setup.")
                                    : installed.error();
}

// Expects the pending operation to have been taken out already and ends only the editor's wait.
// The text must be a full sentence, since a second one is appended to it.
void fail_terrain_variations(const TerrainJobs& jobs, std::string_view text) {
    jobs.terrain.editor.clear_request();
    jobs.terrain.notice = fmt::format("{} Previous terrain and variations retained.", text);
}

}  // namespace kx::client::desktop
