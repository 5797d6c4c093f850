// A stroke goes to the editor model, which does the pixel work and keeps
// the snapshot the stroke is undone to; here the drafts and the family's
// centre card follow the document and the notice says what happened.
#include "kx/client/terrain_work/terrain_strokes.hpp"

#include <string>

#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"

namespace kx::client::desktop {

void apply_terrain_stroke(TerrainPanel& terrain, terrain_editor::TerrainPoint from, terrain_editor::TerrainPoint to,
                          bool commit) {
    TerrainPanel& t = terrain;
    const std::uint64_t revision = t.editor.revision;
    auto stroked = t.editor.stroke(from, to, t.brush_radius, t.brush_erase);
    if (commit) t.editor.commit_pending_stroke();
    if (!stroked) {
        t.notice = std::move(stroked.error());
        return;
    }
    if (t.editor.current) t.draft.drawing_mode = t.editor.current->settings.drawing_mode;
    sync_family_centre(t);
    t.notice = std::string(t.editor.revision == revision ? kDrawingUnchangedText : kDrawingEditedText);
}

}  // namespace kx::client::desktop
