// Stateless: the picture is chosen again every frame from the panel and the
// editor. The complete picture counts as current only for the very landscape
// buffer it was made from; the preview keeps a share of that buffer, so its
// address cannot pass to another document while the picture is installed.
#include "kx/client/terrain_pages/landscape/appearance_preview.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/terrain_editor/mask_texture.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::terrain_pages {

namespace {

// Value of the low byte of a preview's kind that installed_caption reads as an imported drawing.
constexpr std::uint64_t kPreviewDrawing = 1;

// Unpacks a kind whose low byte has already been read by the caller: bits 8 to 15 hold the first
// roughness, bits 16 to 23 the second, and the upper 32 bits the code. A kind of
// 0x0000002A00030502 gives code 42, roughness 5/3.
std::string code_preview_caption(std::string_view what, std::uint64_t kind) {
    const auto code = static_cast<std::uint32_t>(kind >> 32);
    const auto first = static_cast<std::uint8_t>(kind >> 8 & 0xff);
    const auto second = static_cast<std::uint8_t>(kind >> 16 & 0xff);
    return fmt::format("{} preview from code {}, roughness {}/{}; complete landscape remains unchanged", what, code,
                       first, second);
}

// Words the caption from the installed picture's own record, so an outdated picture stays on show
// but is called "Previous". What counts as outdated depends on the kind: the landscape buffer for
// a complete picture, the editor revision for a drawing.
std::string installed_caption(const desktop::TerrainPanel& panel) {
    const desktop::InstalledTerrainPreview& p = panel.preview;
    const auto& current = panel.editor.current;
    switch (const std::uint64_t kind = p.kind & 0xff) {
        case desktop::kPreviewComplete:
            // The test for a non-null p.landscape matters: without it a preview and a document
            // that both lack a landscape would compare equal and be called current.
            if (current && !current->needs_update && p.landscape && p.landscape == current->landscape)
                return "Current complete landscape appearance";
            return "Previous landscape appearance; update preview for the edited drawing or controls";
        case kPreviewDrawing:
            if (p.revision == panel.editor.revision)
                return "Imported drawing preview; prepare complete terrain before Apply";
            return "Previous imported drawing preview; the drawing or controls changed";
        // Takes every other kind, and anything that is not a shape is captioned as a thumbnail. A
        // new kind needs its own case above this line.
        default: return code_preview_caption(kind == desktop::kPreviewShape ? "Shape" : "Thumbnail", p.kind);
    }
}

}  // namespace

// Returns the texture to draw together with its caption, or an empty result when there is nothing
// to show. Until a preview is installed the result is empty, even if the document has a drawing.
TerrainAppearance choose_terrain_appearance(desktop::TerrainPanel& panel, const ui::Context& ctx) {
    const desktop::InstalledTerrainPreview& p = panel.preview;
    if (!p.installed || !p.texture) return {};
    const auto& current = panel.editor.current;
    // True when the document is a drawing that still awaits its update and the installed picture
    // comes from another revision. If the revisions match, the installed picture already belongs
    // to this drawing and is kept.
    const bool unconverted =
        current && current->needs_update && current->settings.drawing_mode && p.revision != panel.editor.revision;
    // The mask texture is requested only for an unconverted drawing, because && stops early. If
    // the request fails, the installed picture is shown below with its own caption; if it succeeds
    // without a texture, the result is empty.
    if (unconverted && terrain_editor::terrain_editor_mask_texture(panel.editor, panel.mask, ctx)) {
        if (!panel.mask.texture) return {};
        return {panel.mask.texture, "Current terrain source drawing; prepare complete terrain before Apply"};
    }
    return {p.texture, installed_caption(panel)};
}

void terrain_appearance_preview(desktop::TerrainPanel& panel, ui::Ui& ui, ui::Rect rect) {
    frontend::paint_classic_bevel(ui.painter(), rect.expand(1.0f), true, ui::Color32::kBlack);
    const TerrainAppearance shown = choose_terrain_appearance(panel, ui.ctx());
    // The id is derived from the Ui passed in. landscape_page can call this twice in one frame,
    // once with its own Ui and once with the lower region's.
    const ui::Id id = ui::Id::with(ui.id(), std::string_view("original-terrain-appearance"));
    (void)ui.interact(rect, id, ui::Sense::hover());
    if (!shown.texture) {
        ui.ctx().register_widget(id, rect,
                                 ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(kNoAppearanceHint)));
        ui.ctx().edit_accessible_node(id, [](ui::AccessNode& n) { n.label = std::string(kNoAppearanceHint); });
        frontend::paint_text_no_wrap(ui.painter(), rect.center(), frontend::TextAnchor{1, true}, kNoAppearanceHint,
                                     frontend::frontend_ui::frontend_font(ui), ui::Color32::kWhite);
        return;
    }
    // Registered before the size test, so a picture with no area still reports its caption
    // although nothing is drawn.
    ui.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Image, true, shown.caption));
    const ui::ImageSize size = shown.texture->size();
    if (size.width == 0 || size.height == 0) return;
    // The smaller ratio keeps the whole picture inside the rectangle with its proportions. A 400
    // by 400 picture in a 200 by 100 rectangle gives 0.5 and 0.25, so it is drawn 100 by 100,
    // centred with 50 free on the left and right. Small pictures are enlarged by the same rule.
    const float scale =
        std::min(rect.width() / static_cast<float>(size.width), rect.height() / static_cast<float>(size.height));
    const ui::Vec2 fitted{static_cast<float>(size.width) * scale, static_cast<float>(size.height) * scale};
    const ui::Pos2 c = rect.center();
    const ui::Rect picture{{c.x - fitted.x / 2.0f, c.y - fitted.y / 2.0f},
                           {c.x + fitted.x / 2.0f, c.y + fitted.y / 2.0f}};
    ui.painter().image(shown.texture->id(), picture, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
}

}  // namespace kx::client::terrain_pages
