// The appearance preview's caption by what the installed picture shows and
// whether it is out of date, the source drawing in its place, the fitted
// picture and the empty hint.
#include "kx/client/terrain_pages/landscape/appearance_preview.hpp"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::terrain_pages {
namespace {

using desktop::TerrainBytes;
using desktop::TerrainPanel;

// Checks the preview at two levels: the choice of texture and caption from panel state, and the
// frame that is really drawn. The first test starts each case from an installed picture and lets
// the case alter the panel before the caption is compared. The second runs a whole frame and looks
// at the accessible label and the painted mesh. Both build textures in a bare context, so no
// window or worker is needed.
ui::TextureHandle texture(ui::Context& ctx, std::size_t w, std::size_t h) {
    return ctx.add_named_texture("appearance-test", ui::ColorImage({w, h}, ui::Color32::kBlack), {});
}

// Each call allocates a new buffer, so two results hold equal bytes but never the same pointer.
TerrainBytes bytes() { return std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2}); }

// A document over `landscape`, as the editor holds one.
void with_document(TerrainPanel& p, TerrainBytes landscape) {
    desktop::TerrainDocument d;
    d.settings = TerrainPanel::default_terrain_draft();
    // The pointer is moved in and the bytes are not copied. Passing the preview's own landscape
    // makes document and preview share one buffer, which is what the "current" case depends on.
    d.landscape = std::move(landscape);
    d.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain_editor::kDrawingBytes, 0);
    p.editor.current = std::move(d);
}

TEST(AppearancePreview, TheCaptionSaysWhatThePictureIsAndWhetherItIsCurrent) {
    struct Case {
        const char* name;
        std::function<void(TerrainPanel&)> set;
        std::string caption;
        std::uint64_t texture_side = 0;  // 0: the context's own
    };
    const std::vector<Case> cases = {
        {"the document's own landscape", [](TerrainPanel& p) { with_document(p, p.preview.landscape); },
         "Current complete landscape appearance"},
        {"an equal copy of the landscape",
         [](TerrainPanel& p) {
             // Same bytes in a new buffer, yet the caption says "Previous": the match goes by the
             // identity of the buffer and not by its contents.
             with_document(p, std::make_shared<const std::vector<std::uint8_t>>(*p.preview.landscape));
         },
         "Previous landscape appearance; update preview for the edited drawing or controls"},
        {"an edited document",
         [](TerrainPanel& p) {
             with_document(p, p.preview.landscape);
             // The landscape is still shared with the preview, so this flag alone turns the
             // caption from current to previous.
             p.editor.current->needs_update = true;
         },
         "Previous landscape appearance; update preview for the edited drawing or controls"},
        {"no document", [](TerrainPanel&) {},
         "Previous landscape appearance; update preview for the edited drawing or controls"},
        {"an imported drawing", [](TerrainPanel& p) { p.preview.kind = 1; },
         "Imported drawing preview; prepare complete terrain before Apply"},
        {"an imported drawing since changed",
         [](TerrainPanel& p) {
             p.preview.kind = 1;
             // The preview stays as it was while the editor moves on to revision 3, which is
             // enough to make the imported drawing count as changed.
             p.editor.revision = 3;
         },
         "Previous imported drawing preview; the drawing or controls changed"},
        {"a shape preview",
         [](TerrainPanel& p) {
             // One number carries the whole preview: 2 in the low byte, 40 from bit 8, 60 from bit
             // 16 and the code 77 from bit 32. The thumbnail case uses a code of 4000000000, which
             // would not survive a signed 32-bit reading.
             p.preview.kind = 2 | std::uint64_t{40} << 8 | std::uint64_t{60} << 16 | std::uint64_t{77} << 32;
         },
         "Shape preview from code 77, roughness 40/60; complete landscape remains unchanged"},
        {"a thumbnail preview", [](TerrainPanel& p) { p.preview.kind = 3 | std::uint64_t{4000000000u} << 32; },
         "Thumbnail preview from code 4000000000, roughness 0/0; complete landscape remains unchanged"},
        {"an unconverted drawing shows its source",
         [](TerrainPanel& p) {
             with_document(p, p.preview.landscape);
             p.editor.current->needs_update = true;
             // Together with needs_update this brings up the source drawing. The edited document
             // above lacks the drawing mode and keeps the previous appearance.
             p.editor.current->settings.drawing_mode = true;
             p.editor.revision = 5;
         },
         "Current terrain source drawing; prepare complete terrain before Apply"},
        {"an unconverted drawing on a display too small for its mask",
         [](TerrainPanel& p) {
             with_document(p, p.preview.landscape);
             p.editor.current->needs_update = true;
             // The panel is set exactly as in the case before; only the texture limit of 1024
             // differs, and the caption falls back to the previous appearance.
             p.editor.current->settings.drawing_mode = true;
             p.editor.revision = 5;
         },
         "Previous landscape appearance; update preview for the edited drawing or controls", 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Context ctx;
        // The limit reaches the context with a frame's input, so an empty frame has to run before
        // the appearance is chosen.
        if (c.texture_side) {
            ui::RawInput raw;
            raw.max_texture_side = c.texture_side;
            (void)ctx.run_ui(std::move(raw), [](ui::Ui&) {});
        }
        TerrainPanel panel;
        panel.preview.texture = texture(ctx, 8, 4);
        panel.preview.installed = true;
        panel.preview.landscape = bytes();
        // Runs after the preview is filled in, because several cases read its landscape to build
        // their document.
        c.set(panel);
        const TerrainAppearance shown = choose_terrain_appearance(panel, ctx);
        // Even the case with the small texture limit must still offer a picture, not just a
        // caption.
        EXPECT_TRUE(shown.texture);
        EXPECT_EQ(shown.caption, c.caption);
    }
    // Nothing installed: the empty state.
    ui::Context ctx;
    TerrainPanel panel;
    EXPECT_FALSE(choose_terrain_appearance(panel, ctx).texture);
}

TEST(AppearancePreview, ThePictureIsFittedAndCentredOrTheHintShown) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        ui::Context ctx;
        // Must be on before the frame runs, or there would be no accessibility update to look the
        // label up in.
        ctx.set_accessibility_active(true);
        TerrainPanel panel;
        if (installed) {
            panel.preview.texture = texture(ctx, 20, 10);
            panel.preview.installed = true;
        }
        // A placeholder: the preview's id derives from the root's, which is known only inside the
        // frame.
        ui::Id id = ui::Id::from_value(1);
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 300}};
        const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            id = ui::Id::with(root.id(), std::string_view("original-terrain-appearance"));
            terrain_appearance_preview(panel, root, ui::Rect{{10, 10}, {110, 110}});
        });
        ASSERT_TRUE(out.accessibility_update);
        const ui::AccessNode* node = out.accessibility_update->find(id);
        ASSERT_NE(node, nullptr);
        // No document is set, so the installed picture counts as a previous appearance; without a
        // picture the label is the hint itself.
        EXPECT_EQ(node->label, installed
                                   ? "Previous landscape appearance; update preview for the edited drawing or controls"
                                   : std::string(kNoAppearanceHint));
        // The square is 100 x 100 at 10, 10. A 20 x 10 picture fits at five times its size, 100 x
        // 50, leaving 25 above and below, so it spans 35 to 85 in height.
        bool fitted = false;
        for (const auto& s : out.shapes) {
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>()) {
                // Vertices 0 and 2 are compared as opposite corners, which fixes both the place
                // and the size of the quad.
                if (m->mesh->vertices.size() == 4 && m->mesh->vertices[0].pos == ui::Pos2{10, 35} &&
                    m->mesh->vertices[2].pos == ui::Pos2{110, 85})
                    fitted = true;  // 20 x 10 enlarged five times, centred
            }
        }
        // Checks both ways: the fitted quad must be there with a picture and must be missing
        // without one.
        EXPECT_EQ(fitted, installed);
    }
}

}  // namespace
}  // namespace kx::client::terrain_pages
