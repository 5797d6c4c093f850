// The terrain pages' drafts and the family's centre card kept in step with
// the editor's current document, and the copy of the family's five cards
// that a family operation edits before it commits.
#pragma once

#include <array>

#include "kx/client/terrain_work/terrain_work.hpp"

namespace kx::client::desktop {

// The drafts take the current document's settings and code (its typed code
// under its profile, else the decimal shape code with the cavern bit), the
// centre card follows it, and the drawing texture is rebuilt. Without a
// document only the last two happen.
void refresh_terrain_drafts(TerrainPanel& terrain);

// The family's centre card takes the current document's settings, drawing
// (only a drawn one) and terrain type, unless it already has them; a change
// empties its texture and marks the family changed.
void sync_family_centre(TerrainPanel& terrain);

// The five cards with their values copied and their drawings and
// silhouettes shared; the textures stay with the family.
std::array<ChooserCard, 5> clone_family_cards(const std::array<ChooserCard, 5>& cards);

}  // namespace kx::client::desktop
