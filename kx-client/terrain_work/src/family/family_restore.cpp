// The restore job of the kept terrain family.
#include "kx/client/terrain_work/family/family_restore.hpp"

#include <utility>

#include "kx/client/preferences/content_store.hpp"
#include "kx/client/terrain_generation/chooser.hpp"
#include "kx/client/terrain_work/terrain_storage.hpp"
#include "kx/terrain/mono_image.hpp"

namespace kx::client::desktop {
namespace {

// Turns the stored bytes of a terrain family into a PreparedFamily for a later step to collect.
// The bytes are decoded, each picture present is checked and rendered as a chooser preview, and
// the result goes into the TerrainPreparation slot with a digest of those same bytes. A failure
// comes back as text and ends the job at once. The cancel flag is read before decoding, before
// each card and before the slot is filled.
std::unexpected<std::string> family_refusal(std::string_view text) { return std::unexpected(std::string(text)); }

bool family_job_cancelled(const std::atomic<bool>& cancelled) { return cancelled.load(std::memory_order_acquire); }

}  // namespace

std::expected<preview::ResourcePreview, std::string> family_chooser_picture(const terrain_editor::FamilyImage& picture,
                                                                            const std::atomic<bool>* cancelled) {
    const std::uint64_t w = picture.width, h = picture.height;
    // The sides are tested first, so the product is formed only for sides within the limit.
    if (w > terrain_generation::kChooserMaxSide || h > terrain_generation::kChooserMaxSide ||
        w * h > terrain_generation::kChooserMaxPixels)
        return family_refusal(kChooserTooLargeText);
    // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, so 10 by 3 needs
    // exactly 6. An empty picture is refused here too.
    if (w == 0 || h == 0 || picture.bits.size() != (w + 7) / 8 * h) return family_refusal(kChooserInvalidRowsText);
    auto image = terrain::MonoImage::create(picture.width, picture.height, picture.bits);
    if (!image) return family_refusal(kChooserInvalidRowsText);
    return terrain_generation::chooser_preview(*image, cancelled);
}

std::expected<void, std::string> prepare_terrain_family(std::span<const std::uint8_t> bytes,
                                                        const std::atomic<bool>& cancelled, TerrainPreparation& slot) {
    if (family_job_cancelled(cancelled)) return family_refusal(kJobCancelledText);
    auto family = terrain_editor::decode_terrain_family(bytes);
    if (!family) return std::unexpected(std::move(family.error()));
    PreparedFamily prepared;
    for (std::size_t i = 0; i < prepared.chooser.size(); ++i) {
        if (family_job_cancelled(cancelled)) return family_refusal(kJobCancelledText);
        // The chooser entry stays null at this index, and installation then gives the card no
        // texture.
        if (!family->pictures[i]) continue;
        auto picture = family_chooser_picture(*family->pictures[i], &cancelled);
        if (!picture) return std::unexpected(std::move(picture.error()));
        prepared.chooser[i] = std::make_shared<const preview::ResourcePreview>(std::move(*picture));
    }
    prepared.digest = base::Sha256::digest(bytes);
    prepared.family = std::move(*family);
    // Looked at before the slot is filled: a cancelled job leaves the slot as it was.
    if (family_job_cancelled(cancelled)) return family_refusal(kJobCancelledText);
    if (!slot.put(std::move(prepared))) return family_refusal(kFamilyPreparationUnavailableText);
    return {};
}

}  // namespace kx::client::desktop
