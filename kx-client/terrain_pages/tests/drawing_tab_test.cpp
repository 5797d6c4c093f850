// The terrain window's Edit drawing tab: the canvas's labels, size and
// pixel mapping, clicks, drags and keys, the undo shortcuts, and the
// tab's brush diameter, landscape type and actions.
#include <gtest/gtest.h>

#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_pages/drawing/brush_tab.hpp"
#include "kx/client/terrain_pages/drawing/drawing_canvas.hpp"
#include "kx/client/terrain_work/terrain_strokes.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/testkit/sample_data.hpp"

#include "terrain_window_rig.hpp"

namespace kx::client::terrain_pages {
namespace {

using namespace window_testing;
namespace te = terrain_editor;

// The two sets differ in their third flag alone, which is Shift. The second and the last flag are
// both set in each, so a handler may test Ctrl or the platform's command key and get the same
// answer.
const ui::Modifiers kCtrl{false, true, false, false, true};
const ui::Modifiers kCtrlShift{false, true, true, false, true};

struct DrawingRig : WindowRig {
    // The tab flag is set before the first frame, so the very first layout already shows the
    // drawing tab.
    DrawingRig() { panel().drawing_tab = true; }
    // Makes a document from a full-size image whose bytes all equal fill, and selects it in the
    // editor with an empty undo history. It takes the panel's draft as it is at the call, so a
    // test that wants other settings in the document must change them first. A failed ASSERT
    // leaves only this helper, not the test.
    void with_blank_drawing(std::uint8_t fill = 0) {
        auto image = terrain::MonoImage::create(te::kDrawingWidth, te::kDrawingHeight,
                                                std::vector<std::uint8_t>(te::kDrawingBytes, fill));
        ASSERT_TRUE(image);
        auto document = desktop::TerrainDocument::from_drawing(*image, panel().draft);
        ASSERT_TRUE(document) << document.error();
        panel().editor.select(std::move(*document));
    }
    // Draws a frame first, so the bounds belong to the present layout. The canvas label exists
    // only while a document is shown; without one the expectation fails and an empty rectangle
    // comes back, instead of a read through a missing node.
    ui::Rect canvas() {
        frame();
        const auto n = node(kCanvasLabel);
        EXPECT_TRUE(n && n->second.bounds);
        if (!n || !n->second.bounds) return {};
        const ui::AccessBounds& b = *n->second.bounds;
        return {{static_cast<float>(b.left), static_cast<float>(b.top)},
                {static_cast<float>(b.right), static_cast<float>(b.bottom)}};
    }
    // Press and release come in separate frames, as from a real mouse, so the canvas lives through
    // a frame in which the button is held. That is where a stroke begins; the release ends it.
    void pointer_click(ui::Pos2 at) {
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
    void press_keys(std::vector<ui::Event> keys) { frame(std::move(keys)); }
    // Reads one pixel of the packed drawing, where the lowest bit of a byte is its leftmost pixel:
    // x = 10 in row 0 is bit 2 of byte 1. It dereferences the current document without a check, so
    // call it only after a drawing was selected.
    bool solid(int x, int y) const {
        const auto& bits = *shell->terrain.editor.current->drawing;
        return (bits[static_cast<std::size_t>(y) * te::kDrawingStride + static_cast<std::size_t>(x) / 8] >> (x % 8)) &
               1;
    }
    std::size_t undo_steps() const { return shell->terrain.editor.undo.size(); }
};

// Sends the press without a release, which is enough for the keys tested here.
ui::Event down(ui::Key k, ui::Modifiers m = {}) { return ui::Event::key(k, true, m); }

TEST(TerrainCanvas, WithoutADocumentOrOnASmallDisplayItIsALabel) {
    DrawingRig r;
    r.frame();
    EXPECT_TRUE(r.node(kCanvasNoDocumentText));
    EXPECT_FALSE(r.node(kCanvasLabel));

    r.with_blank_drawing();
    ui::RawInput raw;
    raw.screen_rect = r.screen;
    // One less than the drawing's width of 1920 pixels, so the drawing no longer fits into a
    // single texture. The input is built by hand here to carry that limit.
    raw.max_texture_side = 1919;
    r.last = r.ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*r.shell, u); });
    r.frame();
    EXPECT_TRUE(r.node(kCanvasTextureLimitText));
    EXPECT_FALSE(r.node(kCanvasLabel));
    EXPECT_TRUE(r.panel().editor.current) << "the document is kept";
}

TEST(TerrainCanvas, ItsSizeKeepsTheDrawingsShapeAtMostAPointAPixel) {
    // The scale is the smallest of one point a pixel, the free width over 1920, and the height
    // over 696. With the height of 182 the spacing of 4 is taken off twice, leaving 174, a quarter
    // of 696, and so a width of 480. With 600 points of width the scale is 0.3125, and 696 becomes
    // 217.5.
    const struct {
        ui::Rect max;
        float available;
        ui::Vec2 size;
    } cases[] = {
        {{{0, 0}, {600, 300}}, 600, {600, 217.5f}},         // the width limits
        {{{0, 0}, {600, 182}}, 600, {480, 174}},            // the height less the spacing limits
        {{{0, 0}, {600, 300}}, 96, {96, 34.8f}},            // what is left of the row limits
        {{{0, 0}, {4000, 2000}}, 4000, {1920, 696}},        // one point a pixel at most
        {{{0, 0}, {600, 300}}, -5, {1, 696.0f / 1920.0f}},  // never below a point
    };
    for (const auto& c : cases) {
        // The last argument is the spacing, kept the same for all cases, so that only the
        // rectangle and the free width vary.
        const ui::Vec2 size = terrain_canvas_size(c.max, c.available, 4.0f);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.available;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.available;
    }
}

TEST(TerrainCanvas, PixelsMapInsideTheDrawingAtBothEdges) {
    // At this size one point spans four pixels. An offset of 0.24 points is pixel 0.96, cut down
    // to 0, while 0.26 is 1.04 and gives 1. The right edge itself would be pixel 1920, so it is
    // clamped to 1919, as are points far outside the canvas.
    const ui::Rect canvas{{10, 20}, {10 + 480, 20 + 174}};  // a quarter of the drawing's size
    const struct {
        ui::Pos2 at;
        te::TerrainPoint pixel;
    } cases[] = {{{10, 20}, {0, 0}},        {{10.24f, 20.24f}, {0, 0}},      {{10.26f, 20.26f}, {1, 1}},
                 {{490, 194}, {1919, 695}}, {{489.9f, 193.9f}, {1919, 695}}, {{-100, 500}, {0, 695}},
                 {{2000, -3}, {1919, 0}}};
    for (const auto& c : cases) {
        const te::TerrainPoint p = canvas_pixel(canvas, c.at);
        EXPECT_EQ(p.x, c.pixel.x) << c.at.x;
        EXPECT_EQ(p.y, c.pixel.y) << c.at.y;
    }
}

TEST(TerrainCanvas, AClickIsOneCommittedDabAndTheCursorFollows) {
    DrawingRig r;
    r.with_blank_drawing();
    const ui::Rect canvas = r.canvas();
    r.pointer_click(canvas.center());
    // The expected pixel comes from the same mapping that the canvas uses, so the test holds
    // whatever size the canvas was given in this window.
    const te::TerrainPoint at = canvas_pixel(canvas, canvas.center());
    EXPECT_TRUE(r.solid(at.x, at.y));
    // Press and release together make one step: the press paints, and the release closes the
    // stroke and commits it.
    EXPECT_EQ(r.undo_steps(), 1u);
    EXPECT_FALSE(r.panel().stroke_active);
    EXPECT_EQ(r.panel().drawing_cursor.x, at.x);
    EXPECT_EQ(r.panel().drawing_cursor.y, at.y);
    EXPECT_EQ(r.panel().notice, desktop::kDrawingEditedText);
    EXPECT_TRUE(r.panel().draft.drawing_mode);
    // The same dab again changes nothing and makes no step.
    r.pointer_click(canvas.center());
    EXPECT_EQ(r.panel().notice, desktop::kDrawingUnchangedText);
    EXPECT_EQ(r.undo_steps(), 1u);
}

TEST(TerrainCanvas, ADragLeavingTheCanvasPaintsAlongItsEdgeAsOneStep) {
    DrawingRig r;
    r.with_blank_drawing();
    const ui::Rect canvas = r.canvas();
    const float y = canvas.center().y;
    // The stroke starts inside the canvas, since it is the press that decides who owns the drag.
    // The later points all lie 60 points beyond the right edge.
    const ui::Pos2 start{canvas.max.x - 20.0f, y};
    r.frame({ui::Event::pointer_moved(start), ui::Event::button(start, ui::PointerButton::Primary, true)});
    // Each move gets its own frame, so the stroke grows by one segment at a time, from the last
    // clamped point to the next.
    for (const float dy : {0.0f, -40.0f, 40.0f}) {
        const ui::Pos2 p{canvas.max.x + 60.0f, y + dy};
        r.frame({ui::Event::pointer_moved(p)});
    }
    EXPECT_TRUE(r.panel().stroke_active);
    EXPECT_EQ(r.undo_steps(), 0u) << "not before the release";
    // The right edge of the canvas maps to the last column, where the points outside must have
    // been clamped.
    const te::TerrainPoint edge = canvas_pixel(canvas, {canvas.max.x, y});
    ASSERT_EQ(edge.x, 1919);
    EXPECT_TRUE(r.solid(1919, edge.y));
    // No pointer event named this row. It lies halfway between the moves to 0 and to -40, and is
    // solid because the points of a drag are joined into one stroke.
    EXPECT_TRUE(r.solid(1919, canvas_pixel(canvas, {canvas.max.x, y - 20.0f}).y)) << "along the clamped edge";
    // The button is released outside the canvas, and the stroke must still end and commit there.
    // Otherwise it would stay active with no button held.
    r.frame({ui::Event::button({canvas.max.x + 60.0f, y + 40.0f}, ui::PointerButton::Primary, false)});
    EXPECT_FALSE(r.panel().stroke_active);
    EXPECT_EQ(r.undo_steps(), 1u);

    // A drag released over the canvas ends as it was painted: no dab of
    // its own at the release, so the notice is the drag's.
    const ui::Pos2 inside{canvas.min.x + 40.0f, y};
    r.frame({ui::Event::pointer_moved(inside), ui::Event::button(inside, ui::PointerButton::Primary, true)});
    r.frame({ui::Event::pointer_moved(inside + ui::Vec2{30, 0})});
    r.frame({ui::Event::button(inside + ui::Vec2{30, 0}, ui::PointerButton::Primary, false)});
    EXPECT_EQ(r.panel().notice, desktop::kDrawingEditedText);
    EXPECT_EQ(r.undo_steps(), 2u);
    // Passing true undoes. Two calls take back both drags, the newest first, so the pixel painted
    // by the first drag is empty only after the second call.
    r.panel().editor.undo_redo(true);
    r.panel().editor.undo_redo(true);
    EXPECT_FALSE(r.solid(1919, edge.y));
}

TEST(TerrainCanvas, KeysMoveTheCursorOnceAFrameAndEnterPaints) {
    DrawingRig r;
    r.with_blank_drawing();
    r.frame();
    // The arrow and paint keys are meant for the focused canvas. It is drawn once beforehand, so
    // that its label can be found.
    r.focus(kCanvasLabel);
    r.frame();
    desktop::TerrainPanel& t = r.panel();
    // The cursor starts in the middle of the drawing, at half of 1920 by 696.
    const te::TerrainPoint start = t.drawing_cursor;
    ASSERT_EQ(start.x, 960);
    ASSERT_EQ(start.y, 348);
    r.press_keys({down(ui::Key::ArrowRight), down(ui::Key::ArrowRight), down(ui::Key::ArrowRight)});
    EXPECT_EQ(t.drawing_cursor.x, 961) << "a key counts once a frame";
    // Left and Right add up to nothing, while Up still counts in the same frame and takes the row
    // from 348 to 347.
    r.press_keys({down(ui::Key::ArrowLeft), down(ui::Key::ArrowRight), down(ui::Key::ArrowUp)});
    EXPECT_EQ(t.drawing_cursor.x, 961) << "opposite keys cancel";
    EXPECT_EQ(t.drawing_cursor.y, 347);
    r.press_keys({down(ui::Key::ArrowDown, ui::Modifiers::shift_only())});
    EXPECT_EQ(t.drawing_cursor.y, 355) << "Shift steps 8";
    // Placed less than one Shift step from the corner: 1915 + 8 would be 1923 and 2 - 8 would be
    // -6, so both axes have to clamp, to 1919 and 0.
    t.drawing_cursor = {1915, 2};
    r.press_keys(
        {down(ui::Key::ArrowRight, ui::Modifiers::shift_only()), down(ui::Key::ArrowUp, ui::Modifiers::shift_only())});
    EXPECT_EQ(t.drawing_cursor.x, 1919);
    EXPECT_EQ(t.drawing_cursor.y, 0);
    // Moving the cursor paints nothing; that takes a paint key.
    EXPECT_EQ(r.undo_steps(), 0u);
    r.press_keys({down(ui::Key::Enter)});
    EXPECT_TRUE(r.solid(1919, 0));
    EXPECT_EQ(r.undo_steps(), 1u) << "a key dab commits at once";
    EXPECT_EQ(t.notice, desktop::kDrawingEditedText);
}

TEST(TerrainCanvas, CtrlZUndoesCtrlYAndCtrlShiftZRedo) {
    DrawingRig r;
    r.with_blank_drawing();
    r.frame();
    r.focus(kCanvasLabel);
    r.frame();
    // Space paints at the cursor just as Enter does, here at its starting place in the middle.
    r.press_keys({down(ui::Key::Space)});
    ASSERT_TRUE(r.solid(960, 348));
    r.press_keys({down(ui::Key::Z, kCtrl)});
    EXPECT_FALSE(r.solid(960, 348));
    r.press_keys({down(ui::Key::Y, kCtrl)});
    EXPECT_TRUE(r.solid(960, 348));
    // Undone once more, because the redo before it had emptied the redo history and the second
    // redo shortcut needs a step to bring back.
    r.press_keys({down(ui::Key::Z, kCtrl)});
    r.press_keys({down(ui::Key::Z, kCtrlShift)});
    EXPECT_TRUE(r.solid(960, 348));
    EXPECT_EQ(r.undo_steps(), 1u);
    // Without Ctrl a Z is no shortcut; Ctrl with Space is no dab.
    r.press_keys({down(ui::Key::Z), down(ui::Key::Space, kCtrl)});
    EXPECT_EQ(r.undo_steps(), 1u);
    EXPECT_TRUE(r.solid(960, 348));
}

TEST(TerrainStroke, RefusalsLeaveTheDrawingAndSayWhy) {
    DrawingRig r;
    desktop::TerrainPanel& t = r.panel();
    // Called directly on the panel, with no document selected yet, so the refusal comes from the
    // stroke itself and not from a missing canvas.
    desktop::apply_terrain_stroke(t, {5, 5}, {5, 5}, true);
    EXPECT_EQ(t.notice, "Choose terrain before painting.");
    r.with_blank_drawing();
    // One above the upper limit of 80. No frame may run between this line and the stroke, because
    // the drawing tab sets the radius from the diameter on every frame and would replace the 81.
    t.brush_radius = 81;
    desktop::apply_terrain_stroke(t, {5, 5}, {5, 5}, true);
    EXPECT_EQ(t.notice, "Brush radius must be 1–80 terrain pixels.");
    EXPECT_FALSE(r.solid(5, 5));
    EXPECT_EQ(r.undo_steps(), 0u);
}

// The tab.

TEST(TerrainBrushTab, TheDiameterSetsTheRadiusEveryFrame) {
    DrawingRig r;
    r.with_blank_drawing();
    r.panel().brush_radius = 3;  // as another page may leave it
    r.frame();
    // The diameter is the value that leads: 90 gives a radius of 45, and the 3 left in the radius
    // is overwritten.
    EXPECT_EQ(r.panel().brush_diameter, 90);
    EXPECT_EQ(r.panel().brush_radius, 45);
    r.frame();
    r.focus("Brush diameter");
    r.frame();
    // Home and End go to the ends of the slider, 20 and 160. Halved, these are radii of 10 and 80,
    // inside the range that a stroke accepts.
    r.key(ui::Key::Home);
    EXPECT_EQ(r.panel().brush_diameter, 20);
    EXPECT_EQ(r.panel().brush_radius, 10);
    r.key(ui::Key::End);
    EXPECT_EQ(r.panel().brush_diameter, 160);
    EXPECT_EQ(r.panel().brush_radius, 80);
    r.key(ui::Key::ArrowLeft);
    EXPECT_EQ(r.panel().brush_diameter, 159);
    // The halving drops the remainder, so an odd diameter of 159 gives 79.
    EXPECT_EQ(r.panel().brush_radius, 79);
    const auto preview = r.node("Brush diameter preview");
    ASSERT_TRUE(preview);
    r.frame();
    EXPECT_EQ(r.node("Brush diameter preview")->second.value, "159 pixels");
}

TEST(TerrainBrushTab, EraseAndPaintChooseTheBrush) {
    DrawingRig r;
    r.with_blank_drawing();
    r.frame();
    r.click("Erase terrain");
    // Both buttons set this one flag, so choosing either brush drops the other.
    EXPECT_TRUE(r.panel().brush_erase);
    r.click("Paint solid terrain");
    EXPECT_FALSE(r.panel().brush_erase);
}

TEST(TerrainBrushTab, TheTypeRewritesADecimalCodesLowBitAndKeepsTheDrawing) {
    // In a decimal code the lowest bit carries the landscape type: 10 becomes 11 for a cavern, and
    // 11 becomes 10 for open terrain. The word has no such bit and must stay as it was typed.
    const struct {
        std::string code;
        bool cavern;
        std::string rewritten;
    } cases[] = {{"10", true, "11"}, {"11", false, "10"}, {"hills", true, "hills"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        DrawingRig r;
        r.with_blank_drawing();
        desktop::TerrainPanel& t = r.panel();
        t.code_profile = c.code == "hills" ? te::TerrainCodeProfile::OriginalText : te::TerrainCodeProfile::Decimal;
        t.landscape_code_text = c.code;
        // The drafts as the code gave them.
        auto code = te::TerrainCodeProvenance::parse_as(t.code_profile, c.code);
        ASSERT_TRUE(code);
        t.draft.shape = code->shape;
        if (code->roughness) {
            t.draft.roughness_first = code->roughness->first;
            t.draft.roughness_second = code->roughness->second;
        }
        // The draft begins as the opposite type, so that the pick is a real change in every case.
        t.draft.cavern = !c.cavern;
        r.frame();
        // The first click opens the list, and the frame after it lays out the rows that the next
        // click looks for.
        r.click("Drawing landscape type");
        r.frame();
        r.click(c.cavern ? "Cavern terrain" : "Open terrain");
        EXPECT_EQ(t.draft.cavern, c.cavern);
        // The pick must reach the document's own settings as well as the draft. Drawing mode stays
        // on there, so the painted drawing remains the source of the terrain.
        EXPECT_EQ(t.editor.current->settings.cavern, c.cavern) << t.notice;
        EXPECT_TRUE(t.editor.current->settings.drawing_mode);
        EXPECT_EQ(t.landscape_code_text, c.rewritten) << "other profiles leave the text alone";
    }
}

TEST(TerrainBrushTab, ActionsFollowTheHistoriesAndTheWorker) {
    DrawingRig r;
    r.frame();
    for (const char* action :
         {"Undo", "Redo", "Update preview", "Save terrain", "Clear drawing", "Fill drawing", "Invert terrain"})
        EXPECT_FALSE(r.enabled(action)) << action << " without a document";
    r.with_blank_drawing();
    r.frame();
    EXPECT_FALSE(r.enabled("Undo"));
    EXPECT_TRUE(r.enabled("Fill drawing"));
    r.click("Fill drawing");
    EXPECT_EQ(r.panel().notice, kDrawingFilledText);
    // Two opposite corners stand for the whole drawing, the first and the last pixel.
    EXPECT_TRUE(r.solid(0, 0) && r.solid(1919, 695));
    EXPECT_EQ(r.undo_steps(), 1u);
    r.click("Fill drawing");  // already full: the text, no step
    EXPECT_EQ(r.panel().notice, kDrawingFilledText);
    EXPECT_EQ(r.undo_steps(), 1u);
    r.frame();
    EXPECT_TRUE(r.enabled("Undo"));
    r.click("Clear drawing");
    EXPECT_EQ(r.panel().notice, kDrawingClearedText);
    EXPECT_FALSE(r.solid(0, 0));
    // Takes back the clear and not the fill, so the drawing is solid again and there is now a step
    // to redo.
    r.click("Undo");
    EXPECT_TRUE(r.solid(0, 0));
    r.frame();
    EXPECT_TRUE(r.enabled("Redo"));

    // With a request in flight neither clear nor fill acts.
    ASSERT_TRUE(r.panel().editor.begin_generation());
    // Called past the button, so that the function's own refusal is tested and not the button's
    // disabled state. The false asks for a clear, which would empty the solid corner.
    fill_terrain_drawing(desktop::terrain_jobs(*r.shell), false);
    EXPECT_TRUE(r.solid(0, 0));

    // Now the worker itself is occupied, which disables the buttons, the canvas and the diameter
    // slider together.
    r.busy();
    r.frame();
    for (const char* action : {"Undo", "Redo", "Update preview", "Fill drawing", "Invert terrain"})
        EXPECT_FALSE(r.enabled(action)) << action << " while a job runs";
    EXPECT_FALSE(r.enabled(kCanvasLabel));
    EXPECT_FALSE(r.enabled("Brush diameter"));
}

// The button's cue is a job of the one worker too: it waits for the
// generation, never the other way round.
TEST(TerrainBrushTab, UpdatePreviewGeneratesBeforeItsCue) {
    DrawingRig r;
    // The generation reads game data, so the sample files are written before the folder is opened.
    ASSERT_TRUE(testkit::write_sample_data(r.dir.path()));
    r.with_data_folder();
    r.with_blank_drawing();
    r.frame();
    r.click("Update preview");
    EXPECT_EQ(r.panel().pending.kind, desktop::TerrainOperationKind::Generation) << r.panel().notice;
    // The busy text would mean that the cue had taken the worker first and the generation had been
    // turned away.
    EXPECT_NE(r.panel().notice, desktop::kTerrainBusyText);
}

}  // namespace
}  // namespace kx::client::terrain_pages
