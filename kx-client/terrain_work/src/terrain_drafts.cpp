/*
 * Brings the panel's editable drafts and the family's centre card back in line with the editor's
 * current document. The draft refresh copies settings and code text first, then runs the centre
 * sync, which can also be called alone. Both work on the same panel and leave the document itself
 * unchanged.
 */
#include "kx/client/terrain_work/terrain_drafts.hpp"

#include <algorithm>
#include <string>

#include "kx/client/terrain_editor/text_code.hpp"

namespace kx::client::desktop {

namespace {

namespace te = terrain_editor;

// Two nulls match, one null does not. Contents are compared because the sync builds a new image on
// each call, so equal drawings rarely share a pointer.
bool same_drawing(const terrain::SharedMonoImage& a, const terrain::SharedMonoImage& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->width() == b->width() && a->height() == b->height() && a->bits() == b->bits();
}

}  // namespace

// With no current document the drafts keep their values, but the mask revision is still cleared.
void refresh_terrain_drafts(TerrainPanel& terrain) {
    TerrainPanel& panel = terrain;
    if (const auto& current = terrain.editor.current) {
        const te::TerrainSettings& s = current->settings;
        panel.draft = s;
        if (current->provenance) {
            panel.landscape_code_text = current->provenance->text;
            panel.code_profile = current->provenance->profile;
        } else {
            // The cavern flag replaces the lowest bit of the shape: 6 with a cavern shows 7, and 7
            // without one shows 6.
            const std::uint32_t shape = (s.shape & ~1u) | (s.cavern ? 1u : 0u);
            panel.landscape_code_text = std::to_string(shape);
            panel.code_profile = te::TerrainCodeProfile::Decimal;
        }
        panel.object_code_decimal = std::to_string(s.object_code);
    }
    sync_family_centre(terrain);
    panel.mask.revision.reset();
}

void sync_family_centre(TerrainPanel& terrain) {
    const auto& current = terrain.editor.current;
    if (!current || !terrain.family) return;
    ChooserCard& centre = terrain.family->cards[0];
    terrain::SharedMonoImage drawing;
    if (current->settings.drawing_mode) drawing = std::make_shared<const terrain::MonoImage>(current->drawing_image());
    // A document without a preference keeps the card's own, so its absence never counts as a
    // change.
    const std::uint8_t preference =
        current->preference ? static_cast<std::uint8_t>(*current->preference) : centre.draft.preference;
    // Leaving here keeps the card's texture and does not raise the changed flag.
    if (centre.draft.settings == current->settings && same_drawing(centre.draft.drawing, drawing) &&
        centre.draft.preference == preference)
        return;
    centre.draft.settings = current->settings;
    centre.draft.drawing = std::move(drawing);
    centre.draft.preference = preference;
    centre.texture.reset();
    terrain.family_changed = true;
}

// The copies start without a texture.
std::array<ChooserCard, 5> clone_family_cards(const std::array<ChooserCard, 5>& cards) {
    std::array<ChooserCard, 5> out;
    std::ranges::transform(cards, out.begin(), [](const ChooserCard& card) {
        ChooserCard copy;
        copy.draft = card.draft;  // the drawing is shared, not copied
        copy.mask = card.mask;
        return copy;
    });
    return out;
}

}  // namespace kx::client::desktop
