// The canvas through whole frames: its size and the camera's viewport, drag
// and arrow panning, Alt+wheel zoom and what Shift suppresses, and the image
// canvas's Ctrl-click pick and painted texture.
#include "kx/client/viewer/canvas.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "viewer_frame.hpp"

namespace kx::client::viewer::presentation {
namespace {

using testing::kAlt;
using testing::kCtrl;
using testing::kShift;
using ui::Event;
using ui::Key;
using ui::PointerButton;

// The camera starts with a viewport 320 points high while the canvas is 480, so the first frame
// has to correct it. Nothing sets a scale here, so each test begins fitted and chooses its own.
struct Canvas : testing::ViewerFrame {
    ViewerCamera camera = ViewerCamera::create(1920, 696, *Viewport::create(640, 320, 1), ViewerMode::Adaptive);
    CanvasResponse drawn;
    float width = 640.0f;
    float height = 480.0f;

    // Each call runs one whole frame and overwrites the drawn response, so a test must read its
    // results before the next call.
    void frame(std::vector<Event> events, ui::Modifiers modifiers = {}, bool focused = true) {
        run(
            std::move(events),
            [&](ui::Ui& ui) {
                drawn = canvas_with_focus(ui, camera, "Match camera", kWorldBackground, true, true, width, height);
            },
            modifiers, focused);
    }
    // Press and release happen at one point within one frame, which gives the canvas keyboard
    // focus without dragging the image. The assertion inside ends only this helper, not the
    // calling test.
    void focus() {
        frame({Event::pointer_moved({600, 400}), Event::button({600, 400}, PointerButton::Primary, true),
               Event::button({600, 400}, PointerButton::Primary, false)});
        ASSERT_TRUE(drawn.response.has_focus());
    }
};

TEST(Canvas, AdoptsItsSizeAsTheViewportAndDegenerateSizesTakeOnePoint) {
    Canvas c;
    c.frame({});
    EXPECT_EQ(c.drawn.response.rect, (ui::Rect{{0, 0}, {640, 480}}));
    // The height went from 320 to 480, so the viewport was taken from the drawn canvas and not
    // left as created.
    EXPECT_EQ(c.camera.viewport, *Viewport::create(640, 480, 1));
    ASSERT_TRUE(c.node(ui::Role::Image));
    EXPECT_EQ(c.node(ui::Role::Image)->label, "Match camera");

    // Viewport::create refuses both a zero width and a NaN height, so each side has to be replaced
    // by one point before a viewport can be made.
    c.width = 0.0f;
    c.height = std::numeric_limits<float>::quiet_NaN();
    c.frame({});
    EXPECT_EQ(c.drawn.response.rect.size(), (ui::Vec2{1, 1}));
    EXPECT_EQ(c.camera.viewport, *Viewport::create(1, 1, 1));
}

TEST(Canvas, ADragMovesTheImageWithThePointer) {
    Canvas c;
    // At scale 1 the 1920 × 696 image exceeds the 640 × 480 view by 640 points on each side and by
    // 108 above and below. A fitted image has no such room, and clamping would undo the drag.
    c.camera.set_pixel_scale(1.0);
    c.frame({});
    const ViewPoint before = c.camera.source_center();
    // The press has a frame of its own, so the move in the next frame is measured from a button
    // already held at (100, 100).
    c.frame({Event::pointer_moved({100, 100}), Event::button({100, 100}, PointerButton::Primary, true)});
    c.frame({Event::pointer_moved({130, 90})});
    // The pointer goes 30 right and 10 up and the image follows it. At one point per image pixel
    // the view centre therefore moves 30 pixels left and 10 down.
    EXPECT_DOUBLE_EQ(c.camera.source_center().x, before.x - 30);
    EXPECT_DOUBLE_EQ(c.camera.source_center().y, before.y + 10);
}

TEST(Canvas, ArrowKeysPanOncePerFrameWithoutModifiersOnly) {
    struct Case {
        const char* name;
        std::vector<Event> keys;
        bool window_focused;
        double dx, dy;  // the offset's change
    };
    // One pan is 32 points, well inside the 108 points of vertical room, so clamping cannot hide a
    // wrong step. Left raises the offset: the image moves right and shows more of its left side.
    const Case cases[] = {
        {"left", {Event::key(Key::ArrowLeft, true)}, true, 32, 0},
        {"left twice pans once", {Event::key(Key::ArrowLeft, true), Event::key(Key::ArrowLeft, true)}, true, 32, 0},
        {"right and down", {Event::key(Key::ArrowRight, true), Event::key(Key::ArrowDown, true)}, true, -32, -32},
        {"up", {Event::key(Key::ArrowUp, true)}, true, 0, 32},
        {"shift held", {Event::key(Key::ArrowLeft, true, kShift)}, true, 0, 0},
        {"ctrl held", {Event::key(Key::ArrowLeft, true, kCtrl)}, true, 0, 0},
        {"window unfocused", {Event::key(Key::ArrowLeft, true)}, false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new canvas for each case keeps one pan from shifting the starting offset of the next.
        Canvas c;
        c.camera.set_pixel_scale(1.0);
        c.focus();
        // The offset is noted after the focusing click, so only the key frame can account for the
        // difference.
        const ViewPoint before = c.camera.offset;
        c.frame(k.keys, {}, k.window_focused);
        EXPECT_DOUBLE_EQ(c.camera.offset.x - before.x, k.dx);
        EXPECT_DOUBLE_EQ(c.camera.offset.y - before.y, k.dy);
    }
}

TEST(Canvas, AltWheelZoomsAndShiftLeavesTheScrollToOthers) {
    Canvas c;
    c.camera.set_pixel_scale(1.0);
    c.frame({Event::pointer_moved({320, 240})});
    // A wheel delta of 200 multiplies the scale by e, so 1.0 becomes about 2.718. That is below
    // the cap of 16, and Adaptive mode keeps the fraction.
    c.frame({Event::pointer_moved({320, 240}), testing::wheel(200, kAlt)}, kAlt);
    EXPECT_NEAR(*c.camera.pixel_scale, std::exp(1.0), 1e-12);

    const ui::Modifiers alt_shift{true, false, true, false, false};
    float left = 0.0f;
    // This frame is run directly because the remaining scroll has to be read inside the same
    // frame, after the canvas has had its chance to consume it.
    c.run(
        {Event::pointer_moved({320, 240}), testing::wheel(200, alt_shift)},
        [&](ui::Ui& ui) {
            canvas_with_focus(ui, c.camera, "Match camera", kWorldBackground, true, true, 640, 480);
            ui.ctx().with_input([&](ui::InputState& in) { left = in.scroll_delta.y; });
        },
        alt_shift);
    // With Shift added the scale stays at the value from the previous wheel turn, and the whole
    // delta of 200 is left over.
    EXPECT_NEAR(*c.camera.pixel_scale, std::exp(1.0), 1e-12);
    EXPECT_EQ(left, 200.0f);
}

TEST(ImageCanvas, ACtrlClickPicksTheImagePixelAndThePlainClickDoesNot) {
    testing::ViewerFrame f;
    ViewerCamera camera = ViewerCamera::create(1920, 696, *Viewport::create(640, 320, 1), ViewerMode::Classic);
    // The id is made up and no texture is uploaded for it; the test only looks for this id among
    // the painted shapes.
    const ui::TextureId texture = ui::TextureId::managed(7);
    ImageCanvasResponse drawn;
    const auto page = [&](ui::Ui& ui) {
        drawn = image_canvas(ui, ViewerMode::Classic, camera, texture, kResourceBackground,
                             "Resource image preview; arrow keys pan", 640, 480);
    };
    f.run({}, page);
    // The fit scale is 640 / 1920, a third, so the image is 232 points high and starts at (480 -
    // 232) / 2 = 124.
    EXPECT_EQ(drawn.image_rect, (ui::Rect{{0, 124}, {640, 356}}));
    const auto click = [&](ui::Pos2 at, ui::Modifiers m) {
        f.run({Event::pointer_moved(at), Event::button(at, PointerButton::Primary, true, m),
               Event::button(at, PointerButton::Primary, false, m)},
              page, m);
    };
    // The column is 639.9 × 3 = 1919.7, floored to 1919, and the row is (200 - 124) × 3 = 228.
    click({639.9f, 200}, kCtrl);
    EXPECT_EQ(drawn.pick, (PixelPick{1919, 228}));
    // This point also lies on the image, so the missing Ctrl alone explains the empty pick.
    click({300, 200}, {});
    EXPECT_FALSE(drawn.pick);
    click({300, 50}, kCtrl);  // inside the canvas, above the image
    EXPECT_FALSE(drawn.pick);

    // The texture is painted over the image rectangle.
    bool painted = false;
    // These are the shapes of the last click's frame; one mesh that carries the texture id is
    // enough.
    for (const auto& shape : f.last.shapes) {
        if (const auto* mesh = shape.shape.get_if<ui::Shape::Mesh>()) painted |= mesh->mesh->texture_id == texture;
    }
    EXPECT_TRUE(painted);
}

}  // namespace
}  // namespace kx::client::viewer::presentation
